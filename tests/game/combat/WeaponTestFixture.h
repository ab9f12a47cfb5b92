#pragma once
// Test helpers for the squad's guns and projectiles: a fresh World with bullet, gun-model and
// effect templates registered under keys of this test only (removed afterwards), weapon and
// bullet records that outlive the World, and a recorder of the weapon notices. Every test ends
// with every object destroyed, no load handle outstanding and no handler left on the hub.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/combat/GunVisual.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/combat/ProjectileVfx.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/IDamageable.h"
#include "game/core/Records.h"
#include "support/WorldFixture.h"

namespace game::weapontest {

// Writes down the weapon notices of the hub for as long as it lives.
class WeaponNotices {
public:
    std::vector<WeaponConfig*> fired;
    std::vector<WeaponConfig*> changed;
    std::vector<WeaponConfig*> changeRequested;

    WeaponNotices()
    {
        EventManager::OnWeaponFired.Add<&WeaponNotices::Fired>(this);
        EventManager::OnWeaponChanged.Add<&WeaponNotices::Changed>(this);
        EventManager::OnWeaponChangeRequested.Add<&WeaponNotices::ChangeRequested>(this);
    }
    ~WeaponNotices()
    {
        EventManager::OnWeaponFired.Remove<&WeaponNotices::Fired>(this);
        EventManager::OnWeaponChanged.Remove<&WeaponNotices::Changed>(this);
        EventManager::OnWeaponChangeRequested.Remove<&WeaponNotices::ChangeRequested>(this);
    }
    WeaponNotices(const WeaponNotices&) = delete;
    WeaponNotices& operator=(const WeaponNotices&) = delete;

private:
    void Fired(WeaponConfig* w) { fired.push_back(w); }
    void Changed(WeaponConfig* w) { changed.push_back(w); }
    void ChangeRequested(WeaponConfig* w) { changeRequested.push_back(w); }
};

// Something that can be shot: counts the damage it takes.
class DamageTarget : public engine::Component, public IDamageable {
public:
    std::vector<int> hits;
    void TakeDamage(int amount) override { hits.push_back(amount); }
};

class WeaponFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        WeaponFireUtility::ResetFrameBudgets();
        notices = std::make_unique<WeaponNotices>();
        static std::atomic<int> counter{0};
        _prefix = "weapontest/" + std::to_string(counter++) + "/";
        bulletKey = Key("bullet");
        heavyBulletKey = Key("heavy-bullet");
        gunKey = Key("gun");
        rifleKey = Key("rifle");
        bareGunKey = Key("bare-gun");
        muzzleKey = Key("muzzle");
        impactKey = Key("impact");
        RegisterBullet(bulletKey);
        RegisterBullet(heavyBulletKey);
        RegisterGun(gunKey);
        RegisterGun(rifleKey);
        Register(bareGunKey, [](engine::GameObject&) {});
        Register(muzzleKey, [](engine::GameObject& root) { root.AddComponent<ProjectileVfx>(); });
        Register(impactKey, [](engine::GameObject& root) { root.AddComponent<ProjectileVfx>(); });

        bullet.projectileReference = bulletKey;
        bullet.muzzleVfx = muzzleKey;
        bullet.impactVfx = impactKey;
        heavyBullet.projectileReference = heavyBulletKey;
        heavyBullet.damage = 25;
        pistol.projectileConfig = &bullet;
        pistol.gunModelReference = gunKey;
        rifle.weaponType = WeaponType::Rifle;
        rifle.projectileConfig = &heavyBullet;
        rifle.gunModelReference = rifleKey;
    }

    void TearDown() override
    {
        DestroyEverything();
        EXPECT_EQ(assets().OutstandingHandles(), 0u) << "a pool left a load handle behind";
        for (const engine::AssetKey& key : _registered) engine::TemplateLibrary::Unregister(key);
        WeaponFireUtility::ResetFrameBudgets();
        notices.reset();
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a handler stayed on the hub";
    }

    engine::Assets& assets() { return world->System<engine::Assets>(); }

    engine::AssetKey Key(const std::string& name) const { return engine::AssetKey(_prefix + name); }

    // Registers a template for this test only.
    void Register(const engine::AssetKey& key, engine::ObjectBuilder build)
    {
        _registered.push_back(key);
        engine::TemplateLibrary::Register(key, std::move(build));
    }

    // A bullet: tagged "Projectile", a body and a small trigger sphere.
    void RegisterBullet(const engine::AssetKey& key)
    {
        Register(key, [](engine::GameObject& root) {
            root.tag = GlobalConstants::Projectile;
            auto& body = root.AddComponent<engine::Rigidbody>();
            auto& sphere = root.AddComponent<engine::SphereCollider>();
            sphere.isTrigger = true;
            sphere.radius = 0.1f;
            root.AddComponent<Projectile>().rigidbodyRef = &body;
        });
    }

    // A gun model whose fire point sits half a unit ahead of its root.
    void RegisterGun(const engine::AssetKey& key)
    {
        Register(key, [](engine::GameObject& root) {
            engine::GameObject& muzzle = root.world().CreateObject("Muzzle", &root.transform());
            muzzle.transform().localPosition = {0, 0, 0.5f};
            root.AddComponent<GunVisual>().firePoint = &muzzle;
        });
    }

    ProjectilePoolManager& MakePool(int32_t initialSize = 16)
    {
        engine::GameObject& o = world->CreateObject("ProjectilePool");
        auto& pool = o.AddComponent<ProjectilePoolManager>();
        pool.initialPoolSize = initialSize;
        return pool;
    }

    // A pool whose kind is ready now (loads complete inside the call for the preload).
    ProjectilePoolManager& MakeReadyPool(ProjectileConfig& kind, int32_t initialSize = 16)
    {
        ProjectilePoolManager& pool = MakePool(initialSize);
        const bool inside = assets().CompletesInsideCall();
        assets().SetCompleteInsideCall(true);
        pool.preloadCreateBudgetPerFrame = initialSize > 0 ? initialSize : 1;
        pool.RequestConfigPreload(&kind);
        assets().SetCompleteInsideCall(inside);
        EXPECT_TRUE(pool.IsReady(&kind));
        return pool;
    }

    ProjectileVfxPoolManager& MakeEffects()
    {
        return world->CreateObject("Effects").AddComponent<ProjectileVfxPoolManager>();
    }

    engine::GameObject& MakeFirePoint(engine::Vector3 position = {}, engine::Quaternion rotation = {})
    {
        engine::GameObject& o = world->CreateObject("FirePoint");
        o.transform().SetPositionAndRotation(position, rotation);
        return o;
    }

    // The projectiles of the pool that are in flight now.
    std::vector<Projectile*> InFlight() const
    {
        std::vector<Projectile*> all;
        for (engine::GameObject* root : world->RootObjects())
            if (root != nullptr) root->GetComponentsInChildren<Projectile>(all, true);
        std::vector<Projectile*> flying;
        for (Projectile* p : all)
            if (p->IsInFlight()) flying.push_back(p);
        return flying;
    }

    void DestroyEverything()
    {
        for (engine::GameObject* root : std::vector<engine::GameObject*>(world->RootObjects()))
            if (root != nullptr && !root->IsBeingDestroyed()) world->Destroy(*root);
        Step();
    }

    int CountLogged(std::string_view text, engine::LogLevel level) const
    {
        int n = 0;
        for (const auto& l : logLines)
            if (l.level == level && l.text.find(text) != std::string::npos) ++n;
        return n;
    }

    engine::AssetKey bulletKey, heavyBulletKey, gunKey, rifleKey, bareGunKey, muzzleKey, impactKey;
    ProjectileConfig bullet;
    ProjectileConfig heavyBullet;
    WeaponConfig pistol;
    WeaponConfig rifle;
    std::unique_ptr<WeaponNotices> notices; // the weapon notices of this test

private:
    std::string _prefix;
    std::vector<engine::AssetKey> _registered;
};

} // namespace game::weapontest
