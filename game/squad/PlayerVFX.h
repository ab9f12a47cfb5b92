#pragma once
// A squad member's one-shot effects: restarts an effect object when clones join or leave, the
// squad's gun changes or its bullet changes. An effect restarts by being switched off and on
// again, so whatever it plays on activation plays from its start. Every member with effects shows
// them, each at itself.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class PlayerVFX : public engine::Component {
public:
    // ---- effect objects, set on the member template; an empty slot plays nothing ----
    engine::Ref<engine::GameObject> addCloneEffect;     // clones joined the formation
    engine::Ref<engine::GameObject> removeCloneEffect;  // clones left the formation
    engine::Ref<engine::GameObject> weaponChangeEffect; // the squad's gun changed
    engine::Ref<engine::GameObject> bulletChangeEffect; // the squad's bullet changed

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleClonesAdded(int32_t amount);
    void HandleClonesRemoved(int32_t amount);
    void HandleWeaponChanged(WeaponConfig* weapon);
    void HandleProjectileOverrideRequested(ProjectileConfig* projectile);

    static void PlayEffect(const engine::Ref<engine::GameObject>& effect);
    engine::Subscriptions _subscriptions;
};

} // namespace game
