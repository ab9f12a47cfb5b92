/*
 * Finds the damage target once at creation and polls the key each frame. Update fetches the target
 * through its Ref each time, so one destroyed meanwhile is skipped.
 */
#include "game/combat/DebugDamageTester.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace game {

void DebugDamageTester::Awake()
{
    _damageable = gameObject().GetComponent<IDamageable>();
    if (_damageable) return;
    engine::Log::Warning("DebugDamageTester requires an IDamageable component.");
    SetEnabled(false);
}

void DebugDamageTester::Update()
{
    if (IDamageable* target = _damageable.Get(); target != nullptr && world().System<engine::Input>().GetKeyDown(damageKey))
        target->TakeDamage(damageAmount);
}

} // namespace game
