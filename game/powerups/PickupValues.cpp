/*
 * Carries a pickup's settings from level data to the component that uses them. A single pickup's
 * event is first copied into a LanePowerupEntry by PickupValuesOf, a lane has its entry already,
 * and ApplyPickupValues then picks the component by eventType and calls its ApplyConfig.
 * PickupTemplate answers the earlier question of which template to place. The functions keep no
 * state, and a new pickup kind needs a case in both switches as well as its fields in the copy.
 */
#include "game/powerups/PickupValues.h"

#include "game/powerups/AddPlayerPowerup.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/BulletChangePowerup.h"
#include "game/powerups/BulletMultiplierGate.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/FighterJetPowerup.h"
#include "game/powerups/WeaponPowerup.h"

namespace game {

namespace {

// Looks for T on the pickup object itself and calls apply with it. A template that lacks the
// component is passed over silently, so the pickup then keeps the values it was made with.
template <class T, class Apply>
void With(engine::GameObject& pickup, Apply apply)
{
    if (T* component = pickup.GetComponent<T>()) apply(*component);
}

} // namespace

LanePowerupEntry PickupValuesOf(const LevelConfig::LevelEvent& e)
{
    // The fields of every kind are copied, whatever eventType says, since ApplyPickupValues reads
    // only those of the one kind. Numbers pass through unchanged: a hit point count of 0 stays 0,
    // and its meaning is left to the ApplyConfig that receives it.
    LanePowerupEntry v;
    v.eventType = e.eventType;
    v.weaponConfig = e.weaponConfig;
    v.weaponDisplayPrefab = e.weaponDisplayPrefab;
    v.weaponHitPoints = e.weaponHitPoints;
    v.bulletProjectileConfig = e.bulletProjectileConfig;
    v.bulletPowerupHitPoints = e.bulletPowerupHitPoints;
    v.bulletMultiplier = e.bulletMultiplier;
    v.dynamicCloneStartPoints = e.dynamicCloneStartPoints;
    v.staticOperation = e.staticCloneOperation;
    v.staticOperationValue = e.staticCloneOperationValue;
    v.staticStartPoints = e.staticCloneStartPoints;
    v.emptyHitPoints = e.emptyPowerupHitPoints;
    v.addPlayerId = e.addPlayerId;
    v.addPlayerHitPoints = e.addPlayerHitPoints;
    v.keepAddedPlayerOnWin = e.keepAddedPlayerOnWin;
    v.bombHitPoints = e.bombHitPoints;
    v.bombExplosionRadius = e.bombExplosionRadius;
    v.fighterJetHitPoints = e.fighterJetHitPoints;
    v.fighterJetExplosionRadius = e.fighterJetExplosionRadius;
    return v;
}

void ApplyPickupValues(engine::GameObject& pickup, const LanePowerupEntry& s)
{
    // Each ApplyConfig has its own rule for values that are out of range. EmptyPowerup, for one,
    // takes hit points only above 0, so an entry with 0 leaves the authored number in force, while
    // an entry with 8 replaces it.
    switch (s.eventType) {
    case LevelEventType::WeaponPowerup:
        With<WeaponPowerup>(pickup, [&](WeaponPowerup& p) { p.ApplyConfig(s.weaponConfig, s.weaponHitPoints, s.weaponDisplayPrefab); });
        return;
    case LevelEventType::BulletPowerup:
        With<BulletChangePowerup>(pickup, [&](BulletChangePowerup& p) { p.ApplyConfig(s.bulletProjectileConfig, s.bulletPowerupHitPoints); });
        return;
    case LevelEventType::BulletMultiplierGate:
        // Both placers keep the gate's own spacing.
        With<BulletMultiplierGate>(pickup, [&](BulletMultiplierGate& p) { p.ApplyConfig(s.bulletMultiplier, 0.0f); });
        return;
    case LevelEventType::ClonePowerup:
        With<ClonePowerup>(pickup, [&](ClonePowerup& p) { p.ApplyConfig(s.dynamicCloneStartPoints); });
        return;
    case LevelEventType::ClonePowerupStatic:
        With<ClonePowerupStatic>(pickup, [&](ClonePowerupStatic& p) {
            p.ApplyConfig(s.staticOperation, s.staticOperationValue, s.staticStartPoints);
        });
        return;
    case LevelEventType::EmptyPowerup:
        With<EmptyPowerup>(pickup, [&](EmptyPowerup& p) { p.ApplyConfig(s.emptyHitPoints); });
        return;
    case LevelEventType::AddPlayerPowerup:
        With<AddPlayerPowerup>(pickup, [&](AddPlayerPowerup& p) {
            p.ApplyConfig(s.addPlayerId, s.addPlayerHitPoints, s.keepAddedPlayerOnWin);
        });
        return;
    case LevelEventType::BombPowerup:
        With<BombPowerup>(pickup, [&](BombPowerup& p) { p.ApplyConfig(s.bombHitPoints, s.bombExplosionRadius); });
        return;
    case LevelEventType::FighterJetPowerup:
        With<FighterJetPowerup>(pickup, [&](FighterJetPowerup& p) {
            p.ApplyConfig(s.fighterJetHitPoints, s.fighterJetExplosionRadius);
        });
        return;
    // Events of other kinds carry no pickup values, so the object is left as it is.
    default: return;
    }
}

const engine::AssetKey* PickupTemplate(const LevelConfig& config, LevelEventType kind)
{
    // The pointer leads into config and is good only as long as config lives. A result other than
    // nullptr says that the kind is a pickup, not that the level assigned a template: the key may
    // still be invalid, which the lane checks with IsValid before it spawns.
    switch (kind) {
    case LevelEventType::WeaponPowerup: return &config.weaponPowerupPrefab;
    case LevelEventType::BulletPowerup: return &config.bulletPowerupPrefab;
    case LevelEventType::BulletMultiplierGate: return &config.bulletMultiplierGatePrefab;
    case LevelEventType::ClonePowerup: return &config.clonePowerupPrefab;
    case LevelEventType::ClonePowerupStatic: return &config.clonePowerupStaticPrefab;
    case LevelEventType::EmptyPowerup: return &config.emptyPowerupPrefab;
    case LevelEventType::AddPlayerPowerup: return &config.addPlayerPowerupPrefab;
    case LevelEventType::BombPowerup: return &config.bombPowerupPrefab;
    case LevelEventType::FighterJetPowerup: return &config.fighterJetPowerupPrefab;
    default: return nullptr;
    }
}

} // namespace game
