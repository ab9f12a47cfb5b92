/*
 * Passes a component's switching and routine requests to its World, reached through _gameObject,
 * which is null until the component is attached, so none of these calls may be made from a
 * constructor.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return _gameObject->transform(); }
World& Component::world() const { return _gameObject->world(); }

void Component::SetEnabled(bool enabled)
{
    if (_enabledSelf == enabled) return;
    _enabledSelf = enabled;
    world().RefreshComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    if (!_gameObject->ActiveInHierarchy() || !_enabledSelf || _gameObject->IsBeingDestroyed()) {
        Log::Warning("StartRoutine on \"" + _gameObject->name + "\": the component is inactive; the routine is not started");
        return {};
    }
    // Set before Start, because the routine's first step runs inside that call and may itself
    // disable the component.
    _routinesStarted = true;
    return world().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) { world().Routines().Stop(handle); }

void Component::StopAllRoutines() { world().Routines().StopAllOwnedBy(*this); }

} // namespace engine
