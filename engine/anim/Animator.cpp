/*
 * Runs a controller's state machine, one current state per layer. Setters write parameter values;
 * Advance moves each layer's time and takes at most one transition whose conditions hold; Play and
 * transitions both enter a state through EnterState. The values and layers are kept in the same
 * order as the controller's parameters and layers, so its indices work on them directly, and
 * Rebind rebuilds both. A change to a value, weight or state takes a new version, by which Advance
 * knows when it can skip most checks.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

namespace engine {

namespace {
// Keeps the division in Advance finite for a clip of length 0.
constexpr float MinimumClipLength = 0.001f;

// Whether storing `value` changes the slot (floats by their bits, so -0 and NaN count too).
template <class T>
bool Store(T& slot, T value)
{
    bool changed;
    // With != a NaN stored again would count as a change every time, and going from 0 to -0 would
    // not count at all.
    if constexpr (std::is_same_v<T, float>)
        changed = std::bit_cast<std::uint32_t>(slot) != std::bit_cast<std::uint32_t>(value);
    else
        changed = slot != value;
    slot = value;
    return changed;
}
} // namespace

float AnimatorStateInfo::Phase() const
{
    // Keeps the fraction of the current loop: 2.25 gives 0.25, and -0.25 gives 0.75 because floor
    // rounds down.
    if (loop) return normalizedTime - std::floor(normalizedTime);
    return std::clamp(normalizedTime, 0.0f, 1.0f);
}

// ---- controller ----

std::uint64_t Animator::NextVersion()
{
    // One clock serves all animators, so no two changes share a version, even on different
    // animators, and 0 is never handed out.
    static std::uint64_t clock = 0; // main thread only, like every Animator
    return ++clock;
}

void Animator::Touch() { _version = NextVersion(); }

void Animator::SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller)
{
    const AnimatorController* machine = controller ? &controller->StateMachine() : nullptr;
    // The state machines are compared, not the controllers: a different controller over the same
    // machine keeps parameters, states and times. A null controller never matches, so it clears
    // everything through Rebind.
    const bool sameMachine = machine && machine == _machine;
    // This may release the last hold on the old controller and its clips, so the layers' clip
    // addresses must be renewed or dropped before anything reads them.
    _controller = std::move(controller);
    _machine = machine;
    if (!sameMachine) {
        Rebind();
        return;
    }
    // The same states, playing the new set's clips.
    for (std::size_t i = 0; i < _layers.size(); ++i)
        if (_layers[i].state >= 0) _layers[i].clip = &ClipOf(static_cast<int>(i), _layers[i].state);
    Touch();
}

// Puts parameters and layers back to the controller's defaults. ClipOf reads both _controller and
// _machine, so both must be set before this runs.
void Animator::Rebind()
{
    _values.clear();
    _layers.clear();
    Touch();
    if (!_machine) return;
    for (const AnimatorParameter& p : _machine->Parameters()) _values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const AnimatorLayer& layer : _machine->Layers()) {
        // The size before the push is the index of the layer about to be added. A layer with no
        // default state gets a null clip, and Advance skips it.
        const int l = static_cast<int>(_layers.size());
        _layers.push_back({layer.defaultState, 0, layer.defaultWeight, layer.defaultState >= 0 ? &ClipOf(l, layer.defaultState) : nullptr});
    }
}

void Animator::WarnNoController() const
{
    // Parameters may be set every frame, so the warning is given once per animator.
    if (_warnedNoController) return;
    _warnedNoController = true;
    Log::Warning("Animator on \"" + gameObject().name + "\" has no controller; its parameters and states do nothing");
}

// ---- parameters ----

const Animator::Value* Animator::Lookup(int hash, AnimatorParameterType type, const char* operation) const
{
    // Null comes back for a missing controller, an unknown hash or a parameter of another type.
    // Setters then do nothing, and getters return false or 0.
    if (!_machine) {
        WarnNoController();
        return nullptr;
    }
    const int index = _machine->FindParameter(hash);
    if (index < 0) {
        if (_machine->FirstWarningFor(hash))
            Log::Warning(std::string("Animator.") + operation + ": parameter \"" + AnimatorHashName(hash) + "\" does not exist in controller \"" +
                         _machine->Name() + "\" (on \"" + gameObject().name + "\")");
        return nullptr;
    }
    const AnimatorParameter& p = _machine->Parameters()[static_cast<std::size_t>(index)];
    if (p.type != type) {
        if (_machine->FirstWarningFor(hash))
            Log::Warning(std::string("Animator.") + operation + ": parameter \"" + p.name + "\" of controller \"" + _machine->Name() + "\" is a " +
                         AnimatorParameterTypeName(p.type) + ", not a " + AnimatorParameterTypeName(type));
        return nullptr;
    }
    return &_values[static_cast<std::size_t>(index)];
}

Animator::Value* Animator::Lookup(int hash, AnimatorParameterType type, const char* operation)
{
    // Casting const away is allowed because this overload runs on a non-const animator, whose
    // values are its own.
    return const_cast<Value*>(static_cast<const Animator*>(this)->Lookup(hash, type, operation));
}

bool Animator::HasParameter(int hash) const { return _machine && _machine->FindParameter(hash) >= 0; }

void Animator::SetTrigger(int hash)
{
    // A trigger is a bool that stays set until a transition conditioned on it is taken, or it is
    // reset or rebound. Setting it again meanwhile changes nothing and takes no new version.
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, "SetTrigger"); v && Store(v->b, true)) Touch();
}

void Animator::ResetTrigger(int hash)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, "ResetTrigger"); v && Store(v->b, false)) Touch();
}

bool Animator::IsTriggerSet(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Trigger, "IsTriggerSet");
    return v && v->b;
}

void Animator::SetBool(int hash, bool value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Bool, "SetBool"); v && Store(v->b, value)) Touch();
}

bool Animator::GetBool(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Bool, "GetBool");
    return v && v->b;
}

void Animator::SetInteger(int hash, int value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Int, "SetInteger"); v && Store(v->i, value)) Touch();
}

int Animator::GetInteger(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Int, "GetInteger");
    return v ? v->i : 0;
}

void Animator::SetFloat(int hash, float value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Float, "SetFloat"); v && Store(v->f, value)) Touch();
}

float Animator::GetFloat(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Float, "GetFloat");
    return v ? v->f : 0.0f;
}

// ---- states ----

void Animator::Play(std::string_view stateName, int layer, float normalizedTime)
{
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime)
{
    if (!_machine) {
        WarnNoController();
        return;
    }
    // A negative layer searches from layer 0 up and stops at the first that has the state. A layer
    // past the end leaves the range empty: 5 of 3 layers gives first 5 and last 2, so only the
    // warning follows.
    const int first = layer < 0 ? 0 : layer;
    const int last = layer < 0 ? LayerCount() - 1 : std::min(layer, LayerCount() - 1);
    for (int l = first; l <= last; ++l) {
        const int state = _machine->FindState(l, stateNameHash);
        if (state < 0) continue;
        EnterState(static_cast<std::size_t>(l), state, normalizedTime);
        return;
    }
    Log::Warning("Animator.Play: no state \"" + AnimatorHashName(stateNameHash) + "\" in " +
                 (layer < 0 ? std::string("any layer") : "layer " + std::to_string(layer)) + " of controller \"" + _machine->Name() +
                 "\" (on \"" + gameObject().name + "\")");
}

float Animator::GetLayerWeight(int layer) const
{
    return layer >= 0 && layer < LayerCount() ? _layers[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    // The weight is clamped before it is compared, so setting 1.5 on a layer already at 1 is no
    // change.
    if (layer >= 0 && layer < LayerCount() && Store(_layers[static_cast<std::size_t>(layer)].weight, std::clamp(weight, 0.0f, 1.0f))) Touch();
}

bool Animator::IsInState(int layer, std::string_view stateName) const { return GetCurrentStateName(layer) == stateName; }

bool Animator::IsInState(int layer, int stateNameHash) const { return GetCurrentAnimatorStateInfo(layer).nameHash == stateNameHash; }

std::string_view Animator::GetCurrentStateName(int layer) const { return GetCurrentAnimatorStateInfo(layer).name; }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const
{
    AnimatorStateInfo info;
    if (!_machine || layer < 0 || layer >= LayerCount()) return info;
    const LayerState& l = _layers[static_cast<std::size_t>(layer)];
    // A layer has a clip whenever it has a state, so this test also guards the dereference below.
    if (l.state < 0) return info;
    const AnimatorState& s = _machine->Layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)];
    const AnimationClip& clip = *l.clip;
    info.nameHash = s.nameHash;
    info.name = s.name;
    info.clipName = clip.name;
    info.length = clip.length;
    info.loop = clip.loop;
    info.normalizedTime = l.normalizedTime;
    return info;
}

// The controller numbers states across all layers: in a layer whose first index is 4, state 2 uses
// clip 6.
const AnimationClip& Animator::ClipOf(int layer, int state) const
{
    // Controllers hand out clips that stay where they are for their lifetime (an override set
    // replaces a clip in place), so a layer may keep the address.
    return _controller->ClipOf(_machine->Layers()[static_cast<std::size_t>(layer)].firstStateIndex + state);
}

// Entering the state the layer is already in restarts it at the given time. The layer's weight is
// left alone.
void Animator::EnterState(std::size_t layer, int state, float normalizedTime)
{
    LayerState& l = _layers[layer];
    l.state = state;
    l.normalizedTime = normalizedTime;
    l.clip = &ClipOf(static_cast<int>(layer), state);
    Touch();
}

// ---- stepping ----

bool Animator::Holds(const AnimatorTransition& t, const LayerState& l, const AnimationClip& clip) const
{
    if (t.hasExitTime) {
        // An exit time of 1 or more counts whole plays, so 1.5 waits for one and a half. Below 1
        // on a looping clip it is tested within the current loop: with 0.75, a time of 2.5 fails
        // (0.5) and 2.8 passes (0.8).
        if (t.exitTime >= 1 || !clip.loop) {
            if (l.normalizedTime < t.exitTime) return false;
        } else if (l.normalizedTime - std::floor(l.normalizedTime) < t.exitTime) {
            return false;
        }
    }
    // All conditions must hold; with none, the exit time alone decides.
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = _values[static_cast<std::size_t>(c.parameterIndex)]; // resolved when the controller was built
        const bool isFloat = c.parameterType == AnimatorParameterType::Float;
        const float number = isFloat ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If: ok = v.b; break;
        case AnimatorConditionMode::IfNot: ok = !v.b; break;
        case AnimatorConditionMode::Greater: ok = number > c.threshold; break;
        case AnimatorConditionMode::Less: ok = number < c.threshold; break;
        // Thresholds are floats, cut to an integer here so that integer parameters compare
        // exactly.
        case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(c.threshold); break;
        case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Take(std::size_t layer, const AnimatorTransition& t)
{
    // Triggers are used up only when a transition is taken, so one whose other conditions fail
    // stays set for later frames. Layers share the values: a trigger used by one layer is already
    // clear for the layers after it in the same step.
    for (const AnimatorCondition& c : t.conditions)
        if (c.parameterType == AnimatorParameterType::Trigger) _values[static_cast<std::size_t>(c.parameterIndex)].b = false;
    EnterState(layer, t.destination, t.offset);
}

void Animator::Advance(float seconds)
{
    if (!_machine) return;
    // Nothing changed since a step that took no transition: every transition without an exit time
    // failed then on these same values and would fail again; only exit times can have come due.
    const std::uint64_t start = _version;
    // If a step at version 7 takes nothing, the next is quiet while the version is still 7; a
    // SetBool that changes its value makes it 8 and brings back the full check.
    const bool quiet = _quietVersion == start;
    const auto& layers = _machine->Layers();
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        LayerState& l = _layers[i];
        if (l.state < 0) continue;
        const AnimatorState& state = layers[i].states[static_cast<std::size_t>(l.state)];
        const AnimationClip& clip = *l.clip;
        float rate = speed * state.speed;
        // The parameter multiplies the speeds and does not replace them; at 0 the state stands
        // still.
        if (state.speedParameterIndex >= 0) rate *= _values[static_cast<std::size_t>(state.speedParameterIndex)].f;
        // Time is counted in plays of the clip, not seconds: 0.5 s at rate 2 on a 4 s clip adds
        // 0.25. It is not wrapped, which lets exit times above 1 count loops.
        l.normalizedTime += seconds * rate / std::max(clip.length, MinimumClipLength);

        // One transition per layer and frame: any-state ones first, then the state's own, in order.
        // (Any-state transitions never have an exit time.)
        const AnimatorTransition* taken = nullptr;
        if (!quiet)
            for (const AnimatorTransition& t : layers[i].anyStateTransitions) {
                // Without this, a condition that stays true would enter the same state again every
                // frame and hold it at its start.
                if (!t.canTransitionToSelf && t.destination == l.state) continue;
                if (Holds(t, l, clip)) {
                    taken = &t;
                    break;
                }
            }
        if (!taken)
            for (const AnimatorTransition& t : state.transitions)
                if ((!quiet || t.hasExitTime) && Holds(t, l, clip)) {
                    taken = &t;
                    break;
                }
        // The new state starts at the transition's offset; time the old state ran past its exit is
        // not carried over.
        if (taken) Take(i, *taken);
    }
    _quietVersion = start; // a transition taken above took a new version, so the next step checks all
}

// ---- lifecycle ----

void Animator::OnEnable() { world().System<AnimationSystem>().Add(*this); }

void Animator::OnDisable()
{
    // Leaving the list comes first, and a world without the system is accepted. The Rebind then
    // also resets parameters, so a reused object starts again from its defaults.
    if (AnimationSystem* system = world().FindSystem<AnimationSystem>()) system->Remove(*this);
    if (!keepStateOnDisable) Rebind();
}

} // namespace engine
