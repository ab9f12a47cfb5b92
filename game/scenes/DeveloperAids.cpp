/*
 * Adds the debug keys to enemies, the squad and the ad manager. AddWeaponKeys makes one tester per
 * gun key and leaves their weaponHandler to WeaponKeysWiring, which fills it in Update once a
 * squad member exists and again after that member is gone. The functions that add keys do not
 * check for a debug build themselves: callers ask DeveloperAidsEnabled first.
 */
#include "game/scenes/DeveloperAids.h"

#include <iterator>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/DeviceInfo.h"
#include "game/ads/AdsFlowTestHotkeys.h"
#include "game/combat/DebugDamageTester.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/combat/WeaponChangeTester.h"
#include "game/squad/Player.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace game {

namespace {

constexpr engine::Key GunKeys[] = {engine::Key::Alpha1, engine::Key::Alpha2, engine::Key::Alpha3,
                                   engine::Key::Alpha4, engine::Key::Alpha5, engine::Key::Alpha6,
                                   engine::Key::Alpha7, engine::Key::Alpha8, engine::Key::Alpha9};

// Points every gun key at the squad's first standing member while the one they hold is gone.
class WeaponKeysWiring : public engine::Component {
public:
    engine::Ref<SquadPlayerSpawner> squad;
    std::vector<engine::Ref<WeaponChangeTester>> testers;

protected:
    void Update() override
    {
        // All testers are given the same handler together, so the first one speaks for the rest.
        // While its handler lives, the frame's work ends here.
        if (testers.empty() || !testers.front() || testers.front()->weaponHandler) return;
        const SquadPlayerSpawner* spawner = squad.Get();
        if (spawner == nullptr) return;
        for (const engine::Ref<Player>& member : spawner->ActivePlayers()) {
            PlayerWeaponHandler* handler = member ? member->gameObject().GetComponent<PlayerWeaponHandler>() : nullptr;
            // Empty references and members without a gun handler are passed over. If nobody
            // qualifies, the testers stay as they are and the next Update searches again.
            if (handler == nullptr) continue;
            for (const engine::Ref<WeaponChangeTester>& tester : testers)
                if (tester) tester->weaponHandler = handler;
            return;
        }
    }
};

} // namespace

bool DeveloperAidsEnabled() { return engine::DeviceInfo::Current().isDebugBuild; }

void AddEnemyDamageKey(engine::GameObject& enemy) { enemy.AddComponent<DebugDamageTester>(); }

void AddWeaponKeys(engine::Transform& parent, RecordTable<WeaponConfig>& weapons, SquadPlayerSpawner& squad)
{
    parent.gameObject().world().CreateObject("DeveloperAids", &parent, [&](engine::GameObject& aids) {
        auto& wiring = aids.AddComponent<WeaponKeysWiring>();
        wiring.squad = &squad;
        // Stops at the shorter of the two lists: 12 weapon records give nine testers, while 3
        // records use only Alpha1 to Alpha3.
        for (int i = 0; i < weapons.Count() && i < static_cast<int>(std::size(GunKeys)); ++i) {
            auto& tester = aids.AddComponent<WeaponChangeTester>();
            tester.weaponToEquip = weapons.At(i);
            tester.equipKey = GunKeys[i];
            // The wiring sees only the testers listed here; one left out would never be given a
            // handler.
            wiring.testers.emplace_back(&tester);
        }
    });
}

void AddAdFlowKeys(engine::GameObject& adManager) { adManager.AddComponent<AdsFlowTestHotkeys>(); }

} // namespace game
