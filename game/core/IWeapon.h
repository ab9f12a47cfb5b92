#pragma once
// A fire clock that turns elapsed game time into volleys.

namespace engine {
class GameObject;
}

namespace game {

class IWeapon {
public:
    virtual ~IWeapon() = default;
    virtual void Tick(float deltaTime) = 0;                  // advance by `deltaTime` game seconds
    virtual void StartFiring() = 0;                          // volleys may come from now on
    virtual void StopFiring() = 0;                           // no volleys until started again
    virtual void SetOwner(engine::GameObject* firePoint) = 0; // where the weapon's own volleys leave (nullptr: none)
};

} // namespace game
