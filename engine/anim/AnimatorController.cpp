#include "engine/anim/AnimatorController.h"

#include "engine/platform/Log.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

struct HashNames {
    std::mutex mutex; // hashes are usually made while static ints are initialised
    std::unordered_map<int, std::string> names;
};

HashNames& Names()
{
    static HashNames names;
    return names;
}

bool IsTriggerOrBool(AnimatorParameterType t)
{
    return t == AnimatorParameterType::Trigger || t == AnimatorParameterType::Bool;
}

bool IsNumber(AnimatorParameterType t) { return t == AnimatorParameterType::Int || t == AnimatorParameterType::Float; }

// Whether a condition of `mode` can test a parameter of `type`.
bool Fits(AnimatorConditionMode mode, AnimatorParameterType type)
{
    switch (mode) {
    case AnimatorConditionMode::If: return IsTriggerOrBool(type);
    case AnimatorConditionMode::IfNot: return type == AnimatorParameterType::Bool;
    case AnimatorConditionMode::Greater:
    case AnimatorConditionMode::Less: return IsNumber(type);
    case AnimatorConditionMode::Equals:
    case AnimatorConditionMode::NotEqual: return type == AnimatorParameterType::Int;
    }
    return false;
}

} // namespace

int AnimatorStringToHash(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    const int hash = static_cast<int>(h);
    HashNames& n = Names();
    std::lock_guard lock(n.mutex);
    n.names.try_emplace(hash, name);
    return hash;
}

std::string AnimatorHashName(int hash)
{
    HashNames& n = Names();
    std::lock_guard lock(n.mutex);
    auto it = n.names.find(hash);
    return it != n.names.end() ? it->second : "#" + std::to_string(hash);
}

const char* AnimatorParameterTypeName(AnimatorParameterType type)
{
    switch (type) {
    case AnimatorParameterType::Float: return "Float";
    case AnimatorParameterType::Int: return "Int";
    case AnimatorParameterType::Bool: return "Bool";
    case AnimatorParameterType::Trigger: return "Trigger";
    }
    return "?";
}

// ---- conditions ----

AnimatorCondition AnimatorCondition::If(std::string_view p) { return {AnimatorConditionMode::If, AnimatorStringToHash(p), 0}; }
AnimatorCondition AnimatorCondition::IfNot(std::string_view p) { return {AnimatorConditionMode::IfNot, AnimatorStringToHash(p), 0}; }
AnimatorCondition AnimatorCondition::Greater(std::string_view p, float t) { return {AnimatorConditionMode::Greater, AnimatorStringToHash(p), t}; }
AnimatorCondition AnimatorCondition::Less(std::string_view p, float t) { return {AnimatorConditionMode::Less, AnimatorStringToHash(p), t}; }
AnimatorCondition AnimatorCondition::Equals(std::string_view p, int v)
{
    return {AnimatorConditionMode::Equals, AnimatorStringToHash(p), static_cast<float>(v)};
}
AnimatorCondition AnimatorCondition::NotEqual(std::string_view p, int v)
{
    return {AnimatorConditionMode::NotEqual, AnimatorStringToHash(p), static_cast<float>(v)};
}

// ---- controller ----

const AnimationClip& AnimatorController::ClipOf(int globalStateIndex) const
{
    if (globalStateIndex >= 0 && globalStateIndex < static_cast<int>(_clips.size())) return *_clips[static_cast<std::size_t>(globalStateIndex)];
    static const AnimationClip none{"", 1, true};
    return none;
}

int AnimatorController::FindState(int layer, int nameHash) const
{
    if (layer < 0 || layer >= static_cast<int>(_stateIndex.size())) return -1;
    return _stateIndex[static_cast<std::size_t>(layer)].Find(nameHash);
}

void AnimatorController::HashIndex::Insert(int hash, int index)
{
    if (2 * (_count + 1) > _slots.size()) {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.empty() ? 8 : 2 * old.size(), Slot{});
        _mask = _slots.size() - 1;
        _count = 0;
        for (const Slot& s : old)
            if (s.index >= 0) Insert(s.hash, s.index);
    }
    std::size_t i = Home(hash);
    while (_slots[i].index >= 0 && _slots[i].hash != hash) i = (i + 1) & _mask;
    if (_slots[i].index < 0) ++_count;
    _slots[i] = {hash, index};
}

// ---- builder ----

AnimatorController::Builder::Builder(std::string name) : _name(std::move(name)) {}

AnimatorController::Builder& AnimatorController::Builder::AddParameter(std::string_view name, AnimatorParameterType type,
                                                                       float f, int i, bool b)
{
    const int hash = AnimatorStringToHash(name);
    for (const AnimatorParameter& p : _parameters)
        if (p.nameHash == hash) {
            Log::Error("AnimatorController \"" + _name + "\": parameter \"" + std::string(name) + "\" declared twice; the second is ignored");
            return *this;
        }
    _parameters.push_back({std::string(name), hash, type, f, i, b});
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::Trigger(std::string_view name)
{
    return AddParameter(name, AnimatorParameterType::Trigger, 0, 0, false);
}
AnimatorController::Builder& AnimatorController::Builder::Bool(std::string_view name, bool value)
{
    return AddParameter(name, AnimatorParameterType::Bool, 0, 0, value);
}
AnimatorController::Builder& AnimatorController::Builder::Int(std::string_view name, int value)
{
    return AddParameter(name, AnimatorParameterType::Int, 0, value, false);
}
AnimatorController::Builder& AnimatorController::Builder::Float(std::string_view name, float value)
{
    return AddParameter(name, AnimatorParameterType::Float, value, 0, false);
}

AnimatorLayer& AnimatorController::Builder::CurrentLayer()
{
    if (_layers.empty()) Layer("Base Layer");
    return _layers.back();
}

AnimatorController::Builder& AnimatorController::Builder::Layer(std::string_view name, float weight)
{
    AnimatorLayer layer;
    layer.name = std::string(name);
    layer.defaultWeight = weight;
    _layers.push_back(std::move(layer));
    _lastState = nullptr; // the vector of layers may have moved
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::State(std::string_view name, AnimationClip clip)
{
    AnimatorLayer& layer = CurrentLayer();
    AnimatorState s;
    s.name = std::string(name);
    s.nameHash = AnimatorStringToHash(name);
    s.clip = std::move(clip);
    for (const AnimatorState& other : layer.states)
        if (other.nameHash == s.nameHash) {
            Log::Error("AnimatorController \"" + _name + "\": state \"" + s.name + "\" declared twice in layer \"" + layer.name +
                       "\"; the second is ignored");
            _lastState = nullptr;
            return *this;
        }
    layer.states.push_back(std::move(s));
    if (layer.defaultState < 0) layer.defaultState = 0;
    _lastState = &layer.states.back();
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::Speed(float speed)
{
    if (_lastState) _lastState->speed = speed;
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::SpeedParameter(std::string_view floatParameter)
{
    if (_lastState) _lastState->speedParameter = AnimatorStringToHash(floatParameter);
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::Default()
{
    if (!_lastState) return *this;
    AnimatorLayer& layer = CurrentLayer();
    layer.defaultState = static_cast<int>(_lastState - layer.states.data());
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::Transition(std::string_view from, std::string_view to,
                                                                     std::initializer_list<AnimatorCondition> when)
{
    CurrentLayer();
    PendingTransition t;
    t.layer = static_cast<int>(_layers.size()) - 1;
    t.from = std::string(from);
    t.to = std::string(to);
    t.transition.conditions.assign(when.begin(), when.end());
    _transitions.push_back(std::move(t));
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::AnyState(std::string_view to, std::initializer_list<AnimatorCondition> when)
{
    return Transition("", to, when);
}

AnimatorController::Builder& AnimatorController::Builder::When(AnimatorCondition condition)
{
    if (!_transitions.empty()) _transitions.back().transition.conditions.push_back(condition);
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::ExitTime(float normalizedTime)
{
    if (!_transitions.empty()) {
        _transitions.back().transition.hasExitTime = true;
        _transitions.back().transition.exitTime = normalizedTime;
    }
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::Offset(float normalizedTime)
{
    if (!_transitions.empty()) _transitions.back().transition.offset = normalizedTime;
    return *this;
}

AnimatorController::Builder& AnimatorController::Builder::CanTransitionToSelf(bool can)
{
    if (!_transitions.empty()) _transitions.back().transition.canTransitionToSelf = can;
    return *this;
}

std::shared_ptr<const AnimatorController> AnimatorController::Builder::Build()
{
    std::shared_ptr<AnimatorController> c(new AnimatorController());
    c->_name = _name;
    c->_parameters = _parameters;
    c->_layers = _layers;
    for (std::size_t i = 0; i < c->_parameters.size(); ++i) c->_parameterIndex.Insert(c->_parameters[i].nameHash, static_cast<int>(i));
    int first = 0;
    c->_stateIndex.resize(c->_layers.size());
    for (std::size_t l = 0; l < c->_layers.size(); ++l) {
        AnimatorLayer& layer = c->_layers[l];
        layer.firstStateIndex = first;
        first += static_cast<int>(layer.states.size());
        for (std::size_t s = 0; s < layer.states.size(); ++s) c->_stateIndex[l].Insert(layer.states[s].nameHash, static_cast<int>(s));
        if (layer.states.empty()) Log::Error("AnimatorController \"" + _name + "\": layer \"" + layer.name + "\" has no states");
        for (AnimatorState& s : layer.states)
            if (s.speedParameter != 0) {
                const int p = c->FindParameter(s.speedParameter);
                if (p < 0 || c->_parameters[static_cast<std::size_t>(p)].type != AnimatorParameterType::Float) {
                    Log::Error("AnimatorController \"" + _name + "\": state \"" + s.name + "\" speed parameter \"" +
                               AnimatorHashName(s.speedParameter) + "\" is not a Float parameter; ignored");
                    s.speedParameter = 0;
                } else {
                    s.speedParameterIndex = p;
                }
            }
    }
    c->_stateCount = first;
    for (const AnimatorLayer& layer : c->_layers)
        for (const AnimatorState& s : layer.states) c->_clips.push_back(&s.clip);

    for (PendingTransition& p : _transitions) {
        const std::string where = "AnimatorController \"" + _name + "\": transition " + (p.from.empty() ? "Any State" : "\"" + p.from + "\"") +
                                  " -> \"" + p.to + "\"";
        AnimatorLayer& layer = c->_layers[static_cast<std::size_t>(p.layer)];
        const int to = c->FindState(p.layer, AnimatorStringToHash(p.to));
        const int from = p.from.empty() ? -1 : c->FindState(p.layer, AnimatorStringToHash(p.from));
        if (to < 0 || (!p.from.empty() && from < 0)) {
            Log::Error(where + " names a state missing from layer \"" + layer.name + "\"; skipped");
            continue;
        }
        bool valid = true;
        for (AnimatorCondition& cond : p.transition.conditions) {
            const int idx = c->FindParameter(cond.parameter);
            if (idx < 0) {
                Log::Error(where + " tests the undeclared parameter \"" + AnimatorHashName(cond.parameter) + "\"; skipped");
                valid = false;
            } else if (!Fits(cond.mode, c->_parameters[static_cast<std::size_t>(idx)].type)) {
                Log::Error(where + " tests the " + AnimatorParameterTypeName(c->_parameters[static_cast<std::size_t>(idx)].type) +
                           " parameter \"" + AnimatorHashName(cond.parameter) + "\" with a condition that does not fit it; skipped");
                valid = false;
            } else {
                cond.parameterIndex = idx;
                cond.parameterType = c->_parameters[static_cast<std::size_t>(idx)].type;
            }
        }
        if (p.transition.conditions.empty() && (p.from.empty() || !p.transition.hasExitTime)) {
            Log::Error(where + " has neither a condition nor an exit time; skipped");
            valid = false;
        }
        if (!valid) continue;
        p.transition.destination = to;
        if (from < 0) {
            p.transition.hasExitTime = false; // any-state transitions have no source state to time
            layer.anyStateTransitions.push_back(p.transition);
        } else {
            layer.states[static_cast<std::size_t>(from)].transitions.push_back(p.transition);
        }
    }
    return c;
}

// ---- override controller ----

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base, std::string name)
    : _base(std::move(base)), _name(std::move(name))
{
    if (!_base) {
        Log::Error("AnimatorOverrideController \"" + _name + "\" needs a base controller");
        _base = AnimatorController::Builder(_name).Build();
    }
    _clips.reserve(static_cast<std::size_t>(_base->StateCount()));
    for (int i = 0; i < _base->StateCount(); ++i) _clips.push_back(_base->ClipOf(i));
}

const AnimationClip& AnimatorOverrideController::ClipOf(int globalStateIndex) const
{
    if (globalStateIndex < 0 || globalStateIndex >= static_cast<int>(_clips.size())) return _base->ClipOf(globalStateIndex);
    return _clips[static_cast<std::size_t>(globalStateIndex)];
}

AnimatorOverrideController& AnimatorOverrideController::Override(std::string_view baseClipName, AnimationClip replacement)
{
    bool found = false;
    for (int i = 0; i < _base->StateCount(); ++i)
        if (_base->ClipOf(i).name == baseClipName) {
            _clips[static_cast<std::size_t>(i)] = replacement;
            found = true;
        }
    if (!found)
        Log::Error("AnimatorOverrideController \"" + _name + "\": base controller \"" + _base->Name() + "\" has no clip \"" +
                   std::string(baseClipName) + "\"");
    return *this;
}

} // namespace engine
