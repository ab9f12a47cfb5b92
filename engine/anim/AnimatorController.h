#pragma once
// Animator controllers: parameters and one small state machine per layer, built in code and
// shared (read-only) by every Animator that uses them. An override controller keeps a base
// controller's state machine and swaps some of its clips (a weapon's own idle, run and fire).

#include "engine/anim/AnimationClip.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

// Stable 32-bit FNV-1a hash of a parameter or state name, as an int. Callers compute it once
// and keep it in a static int; the name is remembered so warnings can show it.
int AnimatorStringToHash(std::string_view name);
// The name behind a hash made by AnimatorStringToHash, or "#<hash>" when never seen.
std::string AnimatorHashName(int hash);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode {
    If,       // bool true, or trigger set (the trigger is consumed when the transition fires)
    IfNot,    // bool false
    Greater,  // int or float above the threshold
    Less,     // int or float below the threshold
    Equals,   // int equal to the threshold
    NotEqual, // int not equal to the threshold
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = 0; // name hash
    float threshold = 0;
    // Set by Build(): the parameter's index into Parameters() and its type, so a step reads it directly.
    int parameterIndex = -1;
    AnimatorParameterType parameterType = AnimatorParameterType::Trigger;

    static AnimatorCondition If(std::string_view parameter);
    static AnimatorCondition IfNot(std::string_view parameter);
    static AnimatorCondition Greater(std::string_view parameter, float threshold);
    static AnimatorCondition Less(std::string_view parameter, float threshold);
    static AnimatorCondition Equals(std::string_view parameter, int value);
    static AnimatorCondition NotEqual(std::string_view parameter, int value);
};

struct AnimatorTransition {
    int destination = 0;                       // state index in the same layer
    std::vector<AnimatorCondition> conditions; // all must hold
    bool hasExitTime = false;
    // Normalized time of the source state from which it may fire. At 1 or more: once the state's
    // time has reached it. Below 1 on a looping state: in the tail of every loop.
    float exitTime = 1;
    float offset = 0;                 // normalized time at which the destination starts
    bool canTransitionToSelf = true;  // any-state transitions only: may restart the current state
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    AnimationClip clip;
    float speed = 1;
    int speedParameter = 0; // float parameter hash multiplying the speed; 0: none
    int speedParameterIndex = -1; // set by Build(): its index into Parameters(), -1 for none
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions; // checked before the current state's own
    int defaultState = -1;  // -1 only for a layer without states
    float defaultWeight = 1;
    int firstStateIndex = 0; // index of states[0] among all states of the controller
};

class AnimatorController;

// What an Animator plays: a controller, or an override set on top of one.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    virtual const std::string& Name() const = 0;
    // The state machine (the base controller for an override set).
    virtual const AnimatorController& StateMachine() const = 0;
    // The clip played for a state, by its index among all states of the state machine.
    virtual const AnimationClip& ClipOf(int globalStateIndex) const = 0;
};

class AnimatorController final : public RuntimeAnimatorController {
public:
    class Builder;
    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

    const std::string& Name() const override { return _name; }
    const AnimatorController& StateMachine() const override { return *this; }
    const AnimationClip& ClipOf(int globalStateIndex) const override;

    const std::vector<AnimatorParameter>& Parameters() const { return _parameters; }
    const std::vector<AnimatorLayer>& Layers() const { return _layers; }
    int StateCount() const { return _stateCount; }
    // Index into Parameters(), or -1. Cheap enough for every read: one probe of a small table.
    int FindParameter(int nameHash) const { return _parameterIndex.Find(nameHash); }
    // State index within the layer, or -1.
    int FindState(int layer, int nameHash) const;

    // True the first time it is asked about `nameHash`: callers warn once per name and controller.
    bool FirstWarningFor(int nameHash) const { return _warned.insert(nameHash).second; }

private:
    AnimatorController() = default;

    // Name hash -> index, open addressing in a power-of-two table at most half full: a lookup is a
    // multiply, a mask and usually one compare, with no node to chase.
    class HashIndex {
    public:
        void Insert(int hash, int index);
        int Find(int hash) const
        {
            if (_slots.empty()) return -1;
            for (std::size_t i = Home(hash);; i = (i + 1) & _mask) {
                const Slot& s = _slots[i];
                if (s.index < 0 || s.hash == hash) return s.index;
            }
        }

    private:
        struct Slot {
            int hash = 0;
            int index = -1; // -1: empty
        };
        std::size_t Home(int hash) const { return (static_cast<std::uint32_t>(hash) * 2654435769u >> 8) & _mask; }
        std::vector<Slot> _slots;
        std::size_t _mask = 0;
        std::size_t _count = 0;
    };

    std::string _name;
    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorLayer> _layers;
    HashIndex _parameterIndex;
    std::vector<HashIndex> _stateIndex; // per layer
    std::vector<const AnimationClip*> _clips;               // by global state index, into _layers
    int _stateCount = 0;
    mutable std::unordered_set<int> _warned; // main thread only, like every Animator
};

// Describes a controller in a few lines. States and transitions may name states declared later;
// Build() resolves them and reports (and drops) any transition that names an unknown state or
// parameter, or whose condition does not fit the parameter's type.
//
//   auto c = AnimatorController::Builder("Soldier")
//       .Trigger("Fire").Int("WeaponType").Float("Strafe")
//       .State("Pistol Idle", {"pistol_idle", 1.2f, true})
//       .State("Pistol Fire", {"pistol_fire", 0.3f, false})
//       .Transition("Pistol Idle", "Pistol Fire", {AnimatorCondition::If("Fire")})
//       .Transition("Pistol Fire", "Pistol Idle").ExitTime(1)
//       .Build();
class AnimatorController::Builder {
public:
    explicit Builder(std::string name);

    // ---- parameters ----
    Builder& Trigger(std::string_view name);
    Builder& Bool(std::string_view name, bool value = false);
    Builder& Int(std::string_view name, int value = 0);
    Builder& Float(std::string_view name, float value = 0);

    // ---- layers and states ----
    // Starts a new layer; states before the first call go to an implicit "Base Layer".
    Builder& Layer(std::string_view name, float weight = 1);
    // Adds a state to the current layer; the first state of a layer is its default.
    Builder& State(std::string_view name, AnimationClip clip);
    // Settings of the state added last.
    Builder& Speed(float speed);
    Builder& SpeedParameter(std::string_view floatParameter);
    Builder& Default();

    // ---- transitions, in the current layer ----
    Builder& Transition(std::string_view from, std::string_view to, std::initializer_list<AnimatorCondition> when = {});
    Builder& AnyState(std::string_view to, std::initializer_list<AnimatorCondition> when = {});
    // Settings of the transition added last.
    Builder& When(AnimatorCondition condition);
    Builder& ExitTime(float normalizedTime);
    Builder& Offset(float normalizedTime);
    Builder& CanTransitionToSelf(bool can);

    std::shared_ptr<const AnimatorController> Build();

private:
    struct PendingTransition {
        int layer = 0;
        std::string from; // empty: any state
        std::string to;
        AnimatorTransition transition;
    };
    AnimatorLayer& CurrentLayer();
    Builder& AddParameter(std::string_view name, AnimatorParameterType type, float f, int i, bool b);

    std::string _name;
    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorLayer> _layers;
    std::vector<PendingTransition> _transitions;
    AnimatorState* _lastState = nullptr; // into _layers; cleared when a layer is added
};

// A base controller's state machine with some clips replaced, matched by the base clip's name.
// Set the overrides before handing it to an Animator; later changes apply from then on.
class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    AnimatorOverrideController(std::shared_ptr<const AnimatorController> base, std::string name);

    const std::string& Name() const override { return _name; }
    const AnimatorController& StateMachine() const override { return *_base; }
    const AnimationClip& ClipOf(int globalStateIndex) const override;

    // Every state playing the base clip `baseClipName` plays `replacement` instead.
    // Unknown clip names are reported and ignored.
    AnimatorOverrideController& Override(std::string_view baseClipName, AnimationClip replacement);
    const std::shared_ptr<const AnimatorController>& Base() const { return _base; }

private:
    std::shared_ptr<const AnimatorController> _base;
    std::string _name;
    std::vector<AnimationClip> _clips; // per global state index
};

} // namespace engine
