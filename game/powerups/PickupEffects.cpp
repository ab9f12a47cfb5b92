#include "game/powerups/PickupEffects.h"

#include <algorithm>

#include "engine/anim/Tweens.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyPoolManager.h"

namespace game {

void DestroyAfter(engine::GameObject& object, float seconds)
{
    if (seconds <= 0.0f) return;
    engine::World& world = object.world();
    const engine::Ref<engine::GameObject> target(&object);
    // A tween with the object as its target dies with it, so an effect destroyed by something
    // else first leaves nothing waiting.
    world.System<engine::Tweens>()
        .Delay(seconds, [target, &world] {
            if (engine::GameObject* o = target.Get()) world.Destroy(*o);
        })
        .SetTarget(object);
}

void ReleaseEffect(engine::GameObject& effect, float lifetime)
{
    effect.transform().SetParent(nullptr, true);
    effect.SetActive(true);
    DestroyAfter(effect, lifetime);
}

void PlayEffectAt(engine::World& world, const engine::AssetKey& effect, engine::Vector3 position, float lifetime)
{
    if (!effect.IsValid()) return;
    const engine::Template found = engine::TemplateLibrary::Find(effect);
    if (!found) return;
    engine::GameObject* instance =
        world.System<engine::Assets>().Instantiate(found, position, engine::Quaternion::Identity());
    if (instance != nullptr) DestroyAfter(*instance, lifetime);
}

bool KillEnemiesInRadius(engine::Vector3 centre, float radius, std::vector<EnemyHealth*>& buffer)
{
    EnemyPoolManager* pool = EnemyPoolManager::Instance();
    if (pool == nullptr) return false;
    pool->GetActiveEnemyHealth(&buffer);
    const float r = std::max(0.0f, radius);
    const float r2 = r * r;
    // A kill can end the level inside this loop; the loop still finishes.
    for (EnemyHealth* enemy : buffer) {
        if (enemy == nullptr) continue;
        if ((enemy->transform().GetPosition() - centre).SqrLength() <= r2) enemy->TakeDamage(BlastDamage);
    }
    return true;
}

} // namespace game
