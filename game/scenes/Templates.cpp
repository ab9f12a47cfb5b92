/*
 * Registers the game's templates and finds the keys named by the content that still have none.
 * RegisterGameTemplates hands each part of the looks to the function for its kind.
 * MissingTemplateKeys walks the content and asks the template library, or the gun animation sets,
 * about the keys it meets, so its answer is useful only after registration.
 */
#include "game/scenes/Templates.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "game/combat/GunAnimationSets.h"
#include "game/scenes/TemplatesCharacters.h"
#include "game/scenes/TemplatesClones.h"
#include "game/scenes/TemplatesCombat.h"
#include "game/scenes/TemplatesEnemies.h"
#include "game/scenes/TemplatesPickups.h"
#include "game/scenes/TemplatesScenery.h"

namespace game::templates {

void RegisterGameTemplates(const ContentDatabase& content, const TemplateLooks& looks)
{
    // The looks must have passed LoadTemplateLooks: a character without a look of its own relies
    // on there being at least one member look and one spare shirt.
    RegisterCharacters(content.Characters(), looks.members);
    RegisterCloneSoldier(looks.clones, looks.members);
    RegisterGunAnimationSets(content);
    RegisterEnemies(looks.enemies);
    RegisterProjectiles(looks.projectiles);
    RegisterEffects(looks.effects);
    RegisterGuns(looks.guns);
    RegisterPickups(looks.pickups);
    RegisterCloneGates();
    RegisterSceneries(looks.sceneries);
}

std::vector<std::string> MissingTemplateKeys(const ContentDatabase& content)
{
    std::vector<std::string> missing;
    // Skips unset keys, which name nothing. Searching the list before adding keeps the order of
    // first mention, so two weapons with the same missing gun give one entry.
    auto check = [&missing](const engine::AssetKey& key) {
        if (!key.IsValid() || engine::TemplateLibrary::Contains(key)) return;
        if (std::find(missing.begin(), missing.end(), key.key) == missing.end()) missing.push_back(key.key);
    };
    for (int i = 0; i < content.Projectiles().Count(); ++i) {
        const ProjectileConfig& p = *content.Projectiles().At(i);
        check(p.projectileReference);
        check(p.muzzleVfx);
        check(p.impactVfx);
    }
    for (int i = 0; i < content.Weapons().Count(); ++i) {
        const WeaponConfig& w = *content.Weapons().At(i);
        check(w.gunModelReference);
        // Animation sets are kept in GunAnimationSets and not in the template library, so `check`
        // does not fit here and its rule against repeats is written out again.
        if (w.animatorOverride.IsValid() && GunAnimationSets::Find(w.animatorOverride) == nullptr &&
            std::find(missing.begin(), missing.end(), w.animatorOverride.key) == missing.end())
            missing.push_back(w.animatorOverride.key);
    }
    for (const PlayerData& c : content.Characters().characters) {
        check(c.prefab);
        check(c.icon);
    }
    for (int i = 0; i < content.Stages().Count(); ++i) check(content.Stages().At(i)->environmentPrefab);
    for (int i = 0; i < content.Levels().Count(); ++i) {
        const LevelConfig& l = *content.Levels().At(i);
        for (const engine::AssetKey* k : {&l.weaponPowerupPrefab, &l.clonePowerupPrefab, &l.clonePowerupStaticPrefab,
                                          &l.bulletPowerupPrefab, &l.bulletMultiplierGatePrefab,
                                          &l.addPlayerPowerupPrefab, &l.bombPowerupPrefab,
                                          &l.fighterJetPowerupPrefab, &l.emptyPowerupPrefab})
            check(*k);
        for (const LevelConfig::LevelEvent& e : l.events) {
            check(e.weaponDisplayPrefab);
            for (const engine::AssetKey& k : e.enemyGroupPrefabs) check(k);
            for (const engine::AssetKey& k : e.enemyWavePrefabs) check(k);
            for (const LanePowerupEntry& entry : e.lanePowerups) check(entry.weaponDisplayPrefab);
        }
    }
    return missing;
}

} // namespace game::templates
