#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float MinimumClipLength = 0.001f;
}

float AnimatorStateInfo::Phase() const
{
    if (loop) return normalizedTime - std::floor(normalizedTime);
    return std::clamp(normalizedTime, 0.0f, 1.0f);
}

// ---- controller ----

void Animator::SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller)
{
    const AnimatorController* machine = controller ? &controller->StateMachine() : nullptr;
    const bool sameMachine = machine && machine == _machine;
    _controller = std::move(controller);
    _machine = machine;
    if (!sameMachine) Rebind();
}

void Animator::Rebind()
{
    _values.clear();
    _layers.clear();
    if (!_machine) return;
    for (const AnimatorParameter& p : _machine->Parameters()) _values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const AnimatorLayer& layer : _machine->Layers()) _layers.push_back({layer.defaultState, 0, layer.defaultWeight});
}

void Animator::WarnNoController() const
{
    if (_warnedNoController) return;
    _warnedNoController = true;
    Log::Warning("Animator on \"" + gameObject().name + "\" has no controller; its parameters and states do nothing");
}

// ---- parameters ----

const Animator::Value* Animator::Lookup(int hash, AnimatorParameterType type, const char* operation) const
{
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
    return const_cast<Value*>(static_cast<const Animator*>(this)->Lookup(hash, type, operation));
}

bool Animator::HasParameter(int hash) const { return _machine && _machine->FindParameter(hash) >= 0; }

void Animator::SetTrigger(int hash)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, "SetTrigger")) v->b = true;
}

void Animator::ResetTrigger(int hash)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, "ResetTrigger")) v->b = false;
}

bool Animator::IsTriggerSet(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Trigger, "IsTriggerSet");
    return v && v->b;
}

void Animator::SetBool(int hash, bool value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Bool, "SetBool")) v->b = value;
}

bool Animator::GetBool(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Bool, "GetBool");
    return v && v->b;
}

void Animator::SetInteger(int hash, int value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Int, "SetInteger")) v->i = value;
}

int Animator::GetInteger(int hash) const
{
    const Value* v = Lookup(hash, AnimatorParameterType::Int, "GetInteger");
    return v ? v->i : 0;
}

void Animator::SetFloat(int hash, float value)
{
    if (Value* v = Lookup(hash, AnimatorParameterType::Float, "SetFloat")) v->f = value;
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
    const int first = layer < 0 ? 0 : layer;
    const int last = layer < 0 ? LayerCount() - 1 : std::min(layer, LayerCount() - 1);
    for (int l = first; l <= last; ++l) {
        const int state = _machine->FindState(l, stateNameHash);
        if (state < 0) continue;
        _layers[static_cast<std::size_t>(l)].state = state;
        _layers[static_cast<std::size_t>(l)].normalizedTime = normalizedTime;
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
    if (layer >= 0 && layer < LayerCount()) _layers[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::IsInState(int layer, std::string_view stateName) const { return GetCurrentStateName(layer) == stateName; }

bool Animator::IsInState(int layer, int stateNameHash) const { return GetCurrentAnimatorStateInfo(layer).nameHash == stateNameHash; }

std::string_view Animator::GetCurrentStateName(int layer) const { return GetCurrentAnimatorStateInfo(layer).name; }

float Animator::GetCurrentNormalizedTime(int layer) const { return GetCurrentAnimatorStateInfo(layer).normalizedTime; }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const
{
    AnimatorStateInfo info;
    if (!_machine || layer < 0 || layer >= LayerCount()) return info;
    const LayerState& l = _layers[static_cast<std::size_t>(layer)];
    if (l.state < 0) return info;
    const AnimatorState& s = _machine->Layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)];
    const AnimationClip& clip = ClipOf(layer, l.state);
    info.nameHash = s.nameHash;
    info.name = s.name;
    info.clipName = clip.name;
    info.length = clip.length;
    info.loop = clip.loop;
    info.normalizedTime = l.normalizedTime;
    return info;
}

const AnimationClip& Animator::ClipOf(int layer, int state) const
{
    return _controller->ClipOf(_machine->Layers()[static_cast<std::size_t>(layer)].firstStateIndex + state);
}

// ---- stepping ----

bool Animator::Holds(const AnimatorTransition& t, const LayerState& l, const AnimationClip& clip) const
{
    if (t.hasExitTime) {
        if (t.exitTime >= 1 || !clip.loop) {
            if (l.normalizedTime < t.exitTime) return false;
        } else if (l.normalizedTime - std::floor(l.normalizedTime) < t.exitTime) {
            return false;
        }
    }
    for (const AnimatorCondition& c : t.conditions) {
        const int index = _machine->FindParameter(c.parameter); // checked when the controller was built
        const Value& v = _values[static_cast<std::size_t>(index)];
        const bool isFloat = _machine->Parameters()[static_cast<std::size_t>(index)].type == AnimatorParameterType::Float;
        const float number = isFloat ? v.f : static_cast<float>(v.i);
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If: ok = v.b; break;
        case AnimatorConditionMode::IfNot: ok = !v.b; break;
        case AnimatorConditionMode::Greater: ok = number > c.threshold; break;
        case AnimatorConditionMode::Less: ok = number < c.threshold; break;
        case AnimatorConditionMode::Equals: ok = v.i == static_cast<int>(c.threshold); break;
        case AnimatorConditionMode::NotEqual: ok = v.i != static_cast<int>(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Take(const AnimatorTransition& t, LayerState& l)
{
    for (const AnimatorCondition& c : t.conditions) {
        const int index = _machine->FindParameter(c.parameter);
        if (_machine->Parameters()[static_cast<std::size_t>(index)].type == AnimatorParameterType::Trigger)
            _values[static_cast<std::size_t>(index)].b = false;
    }
    l.state = t.destination;
    l.normalizedTime = t.offset;
}

void Animator::Advance(float seconds)
{
    if (!_machine) return;
    const auto& layers = _machine->Layers();
    for (std::size_t i = 0; i < _layers.size(); ++i) {
        LayerState& l = _layers[i];
        if (l.state < 0) continue;
        const int layer = static_cast<int>(i);
        const AnimatorState& state = layers[i].states[static_cast<std::size_t>(l.state)];
        const AnimationClip& clip = ClipOf(layer, l.state);
        float rate = speed * state.speed;
        if (state.speedParameter != 0) rate *= _values[static_cast<std::size_t>(_machine->FindParameter(state.speedParameter))].f;
        l.normalizedTime += seconds * rate / std::max(clip.length, MinimumClipLength);

        // One transition per layer and frame: any-state ones first, then the state's own, in order.
        const AnimatorTransition* taken = nullptr;
        for (const AnimatorTransition& t : layers[i].anyStateTransitions) {
            if (!t.canTransitionToSelf && t.destination == l.state) continue;
            if (Holds(t, l, clip)) {
                taken = &t;
                break;
            }
        }
        if (!taken)
            for (const AnimatorTransition& t : state.transitions)
                if (Holds(t, l, clip)) {
                    taken = &t;
                    break;
                }
        if (taken) Take(*taken, l);
    }
}

// ---- lifecycle ----

void Animator::OnEnable() { world().System<AnimationSystem>().Add(*this); }

void Animator::OnDisable()
{
    if (AnimationSystem* system = world().FindSystem<AnimationSystem>()) system->Remove(*this);
    if (!keepStateOnDisable) Rebind();
}

} // namespace engine
