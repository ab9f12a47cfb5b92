#pragma once
// The character roster as the gameplay root uses it: each gameplay scene hands it that scene's
// squad spawner. The roster implements it and keeps itself here when it becomes the kept roster.

#include "engine/core/KeptInstance.h"

namespace game {

class SquadPlayerSpawner; // handed through untouched: core never calls it

class ISquadRoster {
public:
    virtual ~ISquadRoster() = default;

    // The kept roster, or nullptr (also once its object has been destroyed).
    static ISquadRoster* Instance() { return _keptRoster.Get(); }

    // The spawner of the gameplay scene that has just started; spawns the stored selection through it.
    virtual void SetSpawner(SquadPlayerSpawner* spawner) = 0;

protected:
    // Kept by the implementation once it has claimed its own instance; released when it goes.
    static inline engine::KeptInstance<ISquadRoster> _keptRoster;
};

} // namespace game
