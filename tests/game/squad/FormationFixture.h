#pragma once
// Test helpers for the clone formation: a squad root with a spawner and scene-made members at
// chosen layout offsets, a formation on it, a clone template (tagged "Clone", with CloneHealth and a
// soldier that writes down the weapons it is handed) counted per build, and a recorder of the
// formation's announcements.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SquadFixture.h"
#include "engine/assets/Template.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/squad/CloneHealth.h"
#include "game/squad/ICloneSoldier.h"
#include "game/squad/PlayerFormationManager.h"
#include "game/squad/SquadPlayerDamageReceiver.h"
#include "engine/physics/Collider.h"

namespace game::testkit {

// Writes down the weapons the formation hands a clone.
class RecordingSoldier : public engine::Component, public ICloneSoldier {
public:
    std::vector<WeaponConfig*> weapons;
    void SetWeapon(WeaponConfig* config) override { weapons.push_back(config); }
};

// "Added(n)" / "Removed(n)" for each announcement, in order, for as long as it lives.
class CloneNotices {
public:
    std::vector<std::string> log;
    CloneNotices()
    {
        EventManager::OnClonesAdded.Add<&CloneNotices::Added>(this);
        EventManager::OnClonesRemoved.Add<&CloneNotices::Removed>(this);
    }
    ~CloneNotices()
    {
        EventManager::OnClonesAdded.Remove<&CloneNotices::Added>(this);
        EventManager::OnClonesRemoved.Remove<&CloneNotices::Removed>(this);
    }
    CloneNotices(const CloneNotices&) = delete;
    CloneNotices& operator=(const CloneNotices&) = delete;

private:
    void Added(int32_t n) { log.push_back("Added(" + std::to_string(n) + ")"); }
    void Removed(int32_t n) { log.push_back("Removed(" + std::to_string(n) + ")"); }
};

class FormationFixture : public SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        static std::atomic<int> counter{0};
        cloneKey = engine::AssetKey("test/formation/" + std::to_string(counter++) + "/clone");
        engine::TemplateLibrary::Register(cloneKey, [this](engine::GameObject& root) {
            ++cloneBuilds;
            root.tag = GlobalConstants::Clone;
            root.AddComponent<CloneHealth>();
            root.AddComponent<RecordingSoldier>();
        });
    }

    void TearDown() override
    {
        SquadFixture::TearDown();
        engine::TemplateLibrary::Unregister(cloneKey);
    }

    // The squad root at the origin with one member per z offset (member i at x = i), a formation
    // on it and clones that complete inside the call that asks for them.
    PlayerFormationManager& BuildSquad(const std::vector<float>& memberZ = {0.0f}, int32_t maxClones = 12)
    {
        Assets().SetCompleteInsideCall(true);
        members.clear();
        SquadLayout layout;
        layout.characterCount = static_cast<int32_t>(memberZ.size());
        for (std::size_t i = 0; i < memberZ.size(); ++i)
            layout.characterOffsets.push_back({static_cast<float>(i), 0.0f, memberZ[i]});
        layouts.layouts = {layout};
        spawner = &CreateSpawner({}, 10, 0);
        spawner->squadLayoutConfig = &layouts;
        for (std::size_t i = 0; i < memberZ.size(); ++i) {
            world->CreateObject("m" + std::to_string(i), &spawner->MovementRoot().transform(), [&](engine::GameObject& o) {
                o.tag = GlobalConstants::Player;
                Player& player = o.AddComponent<Player>();
                player.playerHealth = &o.AddComponent<PlayerHealth>();
                members.push_back(&player);
            });
        }
        formation = &spawner->gameObject().AddComponent<PlayerFormationManager>();
        formation->cloneReference = cloneKey;
        formation->maxClones = maxClones;
        return *formation;
    }

    // Asks for `n` more clones and steps until each has been created (one per frame).
    void Grow(int32_t n)
    {
        formation->ApplyOperation(FormationOperation::Add, static_cast<float>(n));
        Step(n + 2);
    }

    // Clone objects under the squad root that are not on their way out.
    int LiveCloneObjects() const
    {
        int n = 0;
        for (const engine::Transform* child : spawner->MovementRoot().transform().Children())
            if (child->gameObject().CompareTag(GlobalConstants::Clone) && !child->gameObject().IsBeingDestroyed()) ++n;
        return n;
    }

    engine::Vector3 ClonePosition(std::size_t i) const { return formation->Clones()[i]->transform().localPosition; }

    engine::AssetKey cloneKey;
    int cloneBuilds = 0;
    SquadPlayerSpawner* spawner = nullptr;
    PlayerFormationManager* formation = nullptr;
    std::vector<Player*> members;
};

} // namespace game::testkit
