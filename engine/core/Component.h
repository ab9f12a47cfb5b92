#pragma once
// The base of every behaviour attached to a GameObject, and the lifecycle the World calls.

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;
class Rigidbody;

class Component : public Object {
public:
    // What the physics world looks for on an object, said by its own components, so it never
    // casts every component to find them.
    enum class PhysicsRole : std::uint8_t { None, Collider, Body };

    Component() = default;
    ~Component() override;

    // ---- identity ----
    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    World& world() const;

    // ---- enabling ----
    // A disabled component gets no updates and no trigger notices; its routines stop.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return _enabledSelf; }
    // Enabled and on an object active in the hierarchy (OnEnable delivered, OnDisable not yet).
    // An object marked for destruction stays so until the end of the frame.
    bool IsActiveAndEnabled() const { return _lifecycleEnabled; }

    // ---- routines ----
    // Starts `routine`, owned by this component. Its first step runs inside this call.
    // The routine stops when this component is disabled or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    // Stops the routine (its locals are destroyed); harmless on a handle that has ended.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Components with a lower order update first; ties go by the order in which they were enabled.
    virtual int ExecutionOrder() const { return 0; }

    PhysicsRole GetPhysicsRole() const { return _physicsRole; }

protected:
    // ---- lifecycle, called by the World ----
    virtual void Awake() {}      // once, when the object is first active in the hierarchy
    virtual void OnEnable() {}   // each time the component becomes active and enabled
    virtual void Start() {}      // once, on the frame after it was first enabled, before its first Update
    // Each frame; a component that overrides neither is called once and then left out of the
    // frame's update lists (most components, shapes and colliders, have nothing to do there).
    virtual void Update() { _updateEmpty = true; }
    virtual void LateUpdate() { _lateUpdateEmpty = true; } // each frame, after routines and tweens
    virtual void OnDisable() {}  // each time it stops being active and enabled (also before OnDestroy)
    virtual void OnDestroy() {}  // once, when its object is destroyed, if it was awoken
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTransformParentChanged() {} // its object or a parent of it was given another parent

public:
    // Trigger contacts, delivered by the physics world to the components of both objects.
    // The collider reference is valid only during the call. As with Update, a handler that is
    // Component's own is found out at its first call and not called again.
    virtual void OnTriggerEnter(Collider& /*other*/) { _triggerEnterEmpty = true; }
    virtual void OnTriggerExit(Collider& /*other*/) { _triggerExitEmpty = true; }
    // False once the handler turned out to be Component's own.
    bool HearsTriggerEnter() const { return !_triggerEnterEmpty; }
    bool HearsTriggerExit() const { return !_triggerExitEmpty; }

private:
    friend class GameObject;
    friend class Transform;
    friend class World;
    friend class Collider;
    friend class Rigidbody;
    explicit Component(PhysicsRole role) : _physicsRole(role) {} // for those two alone

    GameObject* _gameObject = nullptr;
    bool _enabledSelf = true;
    bool _awoken = false;
    bool _started = false;
    bool _lifecycleEnabled = false; // OnEnable delivered and OnDisable not yet
    bool _pendingStart = false;
    bool _updateEmpty = false;     // Update is Component's own: found at its first call
    bool _lateUpdateEmpty = false; // the same for LateUpdate
    bool _triggerEnterEmpty = false; // the same for OnTriggerEnter
    bool _triggerExitEmpty = false;  // and OnTriggerExit
    bool _routinesStarted = false;   // StartRoutine ran once: only then has a switch-off routines to stop
    PhysicsRole _physicsRole = PhysicsRole::None;
    int _updateBucket = 0;
    std::size_t _updateSlot = static_cast<std::size_t>(-1);
};

} // namespace engine
