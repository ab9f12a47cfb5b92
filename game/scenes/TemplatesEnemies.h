#pragma once
// The enemy templates: undead figures with the enemy's state, march, swing and health.

#include <memory>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetKey.h"

namespace game::templates {

struct EnemyLook;

// The enemies' state machine: "Idle" (default), "Run", "Attack", "Die", driven by the triggers
// "Idle", "Run", "Attack", "Die", "ExitIdle", "ExitRun" and the variant indices. Built once.
std::shared_ptr<const engine::AnimatorController> EnemyAnimatorController();

// The enemy pool's default enemy (prewarmed after each level start).
inline const engine::AssetKey DefaultEnemy{"enemy/zombie"};

// Registers one enemy template per look (the sample content: "enemy/zombie" steady, "enemy/runner"
// fast and frail, "enemy/brute" slow, tough and hitting hard).
void RegisterEnemies(const std::vector<EnemyLook>& kinds);

} // namespace game::templates
