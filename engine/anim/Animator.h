#pragma once
// The Animator component: plays a controller's state machines on one object. Parameters are
// addressed by name hash (Animator::StringToHash, computed once by callers); the
// AnimationSystem advances every enabled Animator in FramePhase::Animate, so a trigger set
// in Update moves the state machine in the same frame. Main thread only.
//
// Crowds: every change of a parameter's value, a state, a layer weight or the controller takes a
// new Version(); time passing does not. A frame in which nothing changed since the last one that
// took no transition checks only the current states' exit-time transitions (the others would fail
// again on the same values), and readers such as figures re-read only when the version moved.

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/SlotList.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class AnimationSystem;

enum class AnimatorUpdateMode {
    Normal,       // game time: freezes at time scale 0
    UnscaledTime, // real time: keeps playing while the game is paused
};

// A snapshot of a layer's current state, cheap enough to take per figure per frame.
// The texts view the controller and are valid while the Animator keeps that controller.
struct AnimatorStateInfo {
    int nameHash = 0;
    std::string_view name;     // "" when the layer has no state
    std::string_view clipName; // after overrides
    float length = 0;          // clip seconds at speed 1
    bool loop = false;
    float normalizedTime = 0;  // 0 at the start, 1 at the end of the first play; counts on across loops

    // Position in the clip, in [0, 1]: wrapped for a looping clip, held at 1 at the end of one that doesn't.
    float Phase() const;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    // ---- authored settings ----
    float speed = 1;                                    // multiplies every state's speed
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = false;                    // off: disabling goes back to the defaults (Rebind)

    // ---- controller ----
    // Plays `controller` (a controller or an override set; nullptr: nothing). A controller with the
    // same state machine as the current one (its override set, or back to the base) keeps the
    // current states, their normalized times and the parameters; another one starts from its defaults.
    void SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller);
    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController() const { return _controller; }
    bool HasController() const { return _machine != nullptr; }
    // Parameters back to their defaults and every layer at its default state, from its start.
    void Rebind();

    // ---- parameters (unknown names and wrong kinds warn once per name and controller) ----
    void SetTrigger(int hash);           // stays set until a transition consumes it or it is reset
    void ResetTrigger(int hash);
    bool IsTriggerSet(int hash) const;
    void SetBool(int hash, bool value);
    bool GetBool(int hash) const;
    void SetInteger(int hash, int value);
    int GetInteger(int hash) const;
    void SetFloat(int hash, float value);
    float GetFloat(int hash) const;      // 0 when unknown
    bool HasParameter(int hash) const;   // no warning

    // Raw values by index into the state machine's Parameters(), for readers that resolved the
    // index and checked the type themselves (when the controller changed): no lookup, no warning.
    // A Bool's or a Trigger's value; a Float's value.
    bool BoolValueAt(int parameterIndex) const { return _values[static_cast<std::size_t>(parameterIndex)].b; }
    float FloatValueAt(int parameterIndex) const { return _values[static_cast<std::size_t>(parameterIndex)].f; }

    // Taken anew at every change of a parameter's value, a state, a layer weight or the controller,
    // never by time passing; unique across all animators, so a reader that kept the version it last
    // read knows whether anything it read could differ now.
    std::uint64_t Version() const { return _version; }

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

    // ---- states ----
    // Jumps to a state at `normalizedTime` (0: its start), at once; triggers stay as they are.
    // Layer -1: the first layer that has the state. An unknown state warns and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = 0);

    int LayerCount() const { return static_cast<int>(_layers.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool IsInState(int layer, std::string_view stateName) const;
    bool IsInState(int layer, int stateNameHash) const;
    std::string_view GetCurrentStateName(int layer) const; // "" for a missing layer or state
    float GetCurrentNormalizedTime(int layer) const
    {
        if (!_machine || layer < 0 || layer >= LayerCount()) return 0;
        const LayerState& l = _layers[static_cast<std::size_t>(layer)];
        return l.state < 0 ? 0.0f : l.normalizedTime;
    }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The clip of a layer's state (after overrides), or nullptr without one. It stays at this
    // address until the Version() moves; an override set changes it in place.
    const AnimationClip* GetCurrentClip(int layer) const
    {
        return _machine && layer >= 0 && layer < LayerCount() ? _layers[static_cast<std::size_t>(layer)].clip : nullptr;
    }

    // Advances every layer by `seconds` and takes at most one transition per layer.
    // The AnimationSystem calls it each frame with the time of `updateMode`.
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct Value {
        float f = 0;
        int i = 0;
        bool b = false; // bools and triggers
    };
    struct LayerState {
        int state = -1;
        float normalizedTime = 0;
        float weight = 1;
        const AnimationClip* clip = nullptr; // what the state plays; refreshed with the state or the controller
    };

    // The value slot of a parameter of `type`, or nullptr after warning about it.
    const Value* Lookup(int hash, AnimatorParameterType type, const char* operation) const;
    Value* Lookup(int hash, AnimatorParameterType type, const char* operation);
    const AnimationClip& ClipOf(int layer, int state) const;
    void EnterState(std::size_t layer, int state, float normalizedTime);
    bool Holds(const AnimatorTransition& t, const LayerState& l, const AnimationClip& clip) const;
    void Take(std::size_t layer, const AnimatorTransition& t);
    void Touch(); // takes a new version
    static std::uint64_t NextVersion();
    void WarnNoController() const;

    std::shared_ptr<const RuntimeAnimatorController> _controller;
    const AnimatorController* _machine = nullptr; // the state machine of _controller
    std::vector<Value> _values;                   // parallel to the controller's parameters
    std::vector<LayerState> _layers;
    std::size_t _systemSlot = NoSlot;
    std::uint64_t _version = NextVersion();
    // The version at the start of the last Advance (0: none yet): still the version only while
    // nothing has changed since, which means that Advance took no transition.
    std::uint64_t _quietVersion = 0;
    mutable bool _warnedNoController = false;
};

} // namespace engine
