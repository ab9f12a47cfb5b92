#pragma once
// Where the level runner and the wave spawner get their enemies, without knowing the pool that
// makes them. The enemy pool implements it and keeps itself here when it becomes the kept pool.

#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Math.h"

namespace game {

class IEnemyPool {
public:
    virtual ~IEnemyPool() = default;

    // The kept enemy pool, or nullptr (also once its object has been destroyed).
    static IEnemyPool* Instance() { return _keptPool.Get(); }

    // An active enemy of `reference` at the pose, or nullptr when none is ready yet (the pool then
    // creates one, which appears on its own). Valid for this frame.
    virtual engine::GameObject* GetEnemy(const engine::AssetKey& reference, engine::Vector3 position,
                                         engine::Quaternion rotation) = 0;
    // The same with the pool's default enemy.
    virtual engine::GameObject* GetEnemy(engine::Vector3 position, engine::Quaternion rotation) = 0;

protected:
    // Kept by the implementation once it has claimed its own instance; released when it goes.
    static inline engine::KeptInstance<IEnemyPool> _keptPool;
};

} // namespace game
