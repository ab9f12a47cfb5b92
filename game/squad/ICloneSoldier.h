#pragma once
// A clone soldier's gun as the formation hands it the squad's gun; the clone of the weapons
// implements it, so the squad never includes what sits above it.

#include "game/core/Records.h"

namespace game {

class ICloneSoldier {
public:
    virtual ~ICloneSoldier() = default;
    // Arms the clone with `config` (nullptr: unarmed); a later call supersedes an earlier one.
    virtual void SetWeapon(WeaponConfig* config) = 0;
};

} // namespace game
