#pragma once
// Test helpers for pickups and gates: the enemy fixture's World (loads complete inside the call,
// an enemy pool and a squad on request), a log of the pickup notices, and pickups made from
// templates of this test only.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/MeshRenderer.h"
#include "engine/visual/WorldLabel.h"
#include "game/combat/EnemyTestFixture.h"
#include "game/core/EventManager.h"
#include "game/core/Records.h"

namespace game::testkit {

// Writes down the notices a pickup raises, for as long as it lives.
class PickupNotices {
public:
    std::vector<engine::GameObject*> consumed;
    std::vector<std::pair<std::string, bool>> addPlayer;
    std::vector<ProjectileConfig*> bulletOverrides;
    std::vector<WeaponConfig*> weaponChanges;
    std::vector<std::string> order; // "Consumed", "EnemyDied", in arrival order

    PickupNotices()
    {
        EventManager::OnPowerupConsumed.Add<&PickupNotices::Consumed>(this);
        EventManager::OnAddPlayerRequested.Add<&PickupNotices::AddPlayer>(this);
        EventManager::OnProjectileOverrideRequested.Add<&PickupNotices::Bullet>(this);
        EventManager::OnWeaponChangeRequested.Add<&PickupNotices::Weapon>(this);
        EventManager::OnEnemyDied.Add<&PickupNotices::EnemyDied>(this);
    }
    ~PickupNotices()
    {
        EventManager::OnPowerupConsumed.Remove<&PickupNotices::Consumed>(this);
        EventManager::OnAddPlayerRequested.Remove<&PickupNotices::AddPlayer>(this);
        EventManager::OnProjectileOverrideRequested.Remove<&PickupNotices::Bullet>(this);
        EventManager::OnWeaponChangeRequested.Remove<&PickupNotices::Weapon>(this);
        EventManager::OnEnemyDied.Remove<&PickupNotices::EnemyDied>(this);
    }
    PickupNotices(const PickupNotices&) = delete;
    PickupNotices& operator=(const PickupNotices&) = delete;

private:
    void Consumed(engine::GameObject& o)
    {
        consumed.push_back(&o);
        order.emplace_back("Consumed");
    }
    void AddPlayer(const std::string& id, bool keep) { addPlayer.emplace_back(id, keep); }
    void Bullet(ProjectileConfig* p) { bulletOverrides.push_back(p); }
    void Weapon(WeaponConfig* w) { weaponChanges.push_back(w); }
    void EnemyDied() { order.emplace_back("EnemyDied"); }
};

class PowerupsFixture : public EnemyFixture {
protected:
    void SetUp() override
    {
        EnemyFixture::SetUp();
        static std::atomic<int> counter{0};
        _prefix = "test/pickup/" + std::to_string(counter++) + "/";
        notices = std::make_unique<PickupNotices>();
    }
    void TearDown() override
    {
        world->DestroySceneObjects();
        Step();
        notices.reset();
        for (const engine::AssetKey& key : _own) engine::TemplateLibrary::Unregister(key);
        EnemyFixture::TearDown();
    }

    // Registers a template for this test only.
    engine::AssetKey Register(const std::string& name, engine::ObjectBuilder build)
    {
        engine::AssetKey key(_prefix + name);
        engine::TemplateLibrary::Register(key, std::move(build), name);
        _own.push_back(key);
        return key;
    }

    // A pickup of kind T on a box trigger with a points label, configured by `setup` before its
    // Awake (so its reset sees the template's values).
    template <class T>
    T& MakePickup(std::function<void(T&)> setup = {}, engine::Vector3 position = {})
    {
        T* made = nullptr;
        world->CreateObject("Pickup", nullptr, [&](engine::GameObject& o) {
            o.transform().localPosition = position;
            o.AddComponent<engine::BoxCollider>().isTrigger = true;
            o.AddComponent<engine::MeshRenderer>();
            engine::WorldLabel* label = nullptr;
            world->CreateObject("Points", &o.transform(), [&](engine::GameObject& l) { label = &l.AddComponent<engine::WorldLabel>(); });
            made = &o.AddComponent<T>();
            made->pointsLabel = label;
            if (setup) setup(*made);
        });
        return *made;
    }

    static std::string LabelOf(const engine::Component& c)
    {
        const engine::Transform* points = c.gameObject().transform().Find("Points");
        return points != nullptr ? points->gameObject().GetComponent<engine::WorldLabel>()->text : "";
    }

    static bool Alive(const engine::Ref<engine::GameObject>& o) { return o && !o->IsBeingDestroyed(); }

    std::unique_ptr<PickupNotices> notices;

private:
    std::string _prefix;
    std::vector<engine::AssetKey> _own;
};

} // namespace game::testkit
