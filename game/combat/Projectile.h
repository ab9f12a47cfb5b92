#pragma once
// One pooled bullet in flight: a physics body moving at constant velocity. Its flight ends after
// its kind's lifetime or at its first trigger contact with anything but a squad member, a clone or
// another projectile; that contact damages the first IDamageable on the hit object or its parents,
// shows an impact effect, and the projectile goes back to its pool.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/Records.h"

namespace engine {
class Collider;
class Rigidbody;
} // namespace engine

namespace game {

class Projectile : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rigidbodyRef; // the body that carries it; required

    // Starts a flight of `config` along `direction` (zero: its own forward axis) and activates it.
    void Initialize(ProjectileConfig* config, engine::Vector3 direction);
    // Ends the flight and hands it back to the pool; nothing when not in flight.
    void ReturnToPool();

    ProjectileConfig* Config() const { return _config; } // the kind of the current flight; its pool
    engine::Vector3 Direction() const { return _direction; } // unit length, or zero: it does not move
    bool IsInFlight() const { return _isActive; }
    float LifeTimer() const { return _lifeTimer; }        // game seconds of this flight

    void OnTriggerEnter(engine::Collider& other) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void SpawnImpact(engine::Collider& other) const;

    ProjectileConfig* _config = nullptr;
    engine::Vector3 _direction;
    float _lifeTimer = 0;
    bool _isActive = false;
};

} // namespace game
