#pragma once
// For levels of pickups and gates written into the loaded records and played in the booted
// "Gameplay" scene: what the hub tells about them (each use with the enemies dead at that moment,
// each gun change, what the gates asked of the clone formation and what it announced), and a
// fixture that holds the level, makes its events and watches it played as the summary does.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameHooks.h"
#include "e2e/GameplayFixture.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "game/powerups/WeaponPowerup.h"

namespace game::e2e {

class PickupRecorder {
public:
    explicit PickupRecorder(const FlowCounts& flow) : _flow(flow)
    {
        EventManager::OnPowerupConsumed.Add<&PickupRecorder::Consumed>(this);
        EventManager::OnWeaponChanged.Add<&PickupRecorder::WeaponChanged>(this);
        EventManager::OnCloneCountChangeRequested.Add<&PickupRecorder::CloneCountChangeRequested>(this);
        EventManager::OnFormationOperationRequested.Add<&PickupRecorder::FormationOperationRequested>(this);
        EventManager::OnClonesAdded.Add<&PickupRecorder::ClonesAdded>(this);
        EventManager::OnClonesRemoved.Add<&PickupRecorder::ClonesRemoved>(this);
    }
    ~PickupRecorder()
    {
        EventManager::OnPowerupConsumed.Remove<&PickupRecorder::Consumed>(this);
        EventManager::OnWeaponChanged.Remove<&PickupRecorder::WeaponChanged>(this);
        EventManager::OnCloneCountChangeRequested.Remove<&PickupRecorder::CloneCountChangeRequested>(this);
        EventManager::OnFormationOperationRequested.Remove<&PickupRecorder::FormationOperationRequested>(this);
        EventManager::OnClonesAdded.Remove<&PickupRecorder::ClonesAdded>(this);
        EventManager::OnClonesRemoved.Remove<&PickupRecorder::ClonesRemoved>(this);
    }
    PickupRecorder(const PickupRecorder&) = delete;
    PickupRecorder& operator=(const PickupRecorder&) = delete;

    struct Use {
        bool bomb = false;
        bool weapon = false;
        bool dynamicGate = false;
        bool staticGate = false;
        int enemiesDead = 0;
    };
    std::vector<Use> uses;
    std::vector<WeaponConfig*> weapons;
    std::vector<int32_t> cloneCountChanges;                          // what dynamic gates gave when met
    std::vector<std::pair<FormationOperation, float>> operations;    // what static gates asked for
    std::vector<int32_t> clonesAdded;                                // the formation's own notices
    std::vector<int32_t> clonesRemoved;

private:
    void Consumed(engine::GameObject& pickup)
    {
        uses.push_back({pickup.GetComponent<BombPowerup>() != nullptr, pickup.GetComponent<WeaponPowerup>() != nullptr,
                        pickup.GetComponent<ClonePowerup>() != nullptr,
                        pickup.GetComponent<ClonePowerupStatic>() != nullptr, _flow.enemiesDied});
    }
    void WeaponChanged(WeaponConfig* weapon) { weapons.push_back(weapon); }
    void CloneCountChangeRequested(int32_t delta) { cloneCountChanges.push_back(delta); }
    void FormationOperationRequested(FormationOperation op, float value) { operations.emplace_back(op, value); }
    void ClonesAdded(int32_t count) { clonesAdded.push_back(count); }
    void ClonesRemoved(int32_t count) { clonesRemoved.push_back(count); }
    const FlowCounts& _flow;
};

class PickupsFixture : public GameplayFixture {
protected:
    // An event of `type` at `slot` of the middle lane.
    static LevelConfig::LevelEvent Pickup(LevelEventType type, LaneSlot slot)
    {
        LevelConfig::LevelEvent e;
        e.eventType = type;
        e.lane = LaneId::Center;
        e.slot = slot;
        return e;
    }
    // A group of `count` enemies of `enemyKey` at `slot` of the middle lane, placed without randomness.
    static LevelConfig::LevelEvent Pack(LaneSlot slot, int32_t count, const char* enemyKey)
    {
        LevelConfig::LevelEvent e = Pickup(LevelEventType::EnemyGroup, slot);
        e.enemyGroupCount = count;
        e.enemyGroupRandomness = 0;
        e.enemyGroupPrefabs = {engine::AssetKey(enemyKey)};
        return e;
    }
    // Plays `level` as the first level (written into the loaded records before the level starts),
    // watched by the summary's observer, sampled after every frame StepUntil steps, and the recorder.
    void PlayAsFirstLevel()
    {
        Progression().levelConfigs[0] = &level;
        observer = std::make_unique<app::LevelObserver>();
        hooks = std::make_unique<app::GameHooks>(*world, *observer);
        pickups = std::make_unique<PickupRecorder>(recorder->counts);
        afterEachFrame = [this] { observer->EndFrame(Frame); };
    }
    void TearDown() override
    {
        afterEachFrame = nullptr;
        pickups.reset();
        hooks.reset();
        observer.reset();
        GameplayFixture::TearDown();
    }

    LevelConfig level;
    std::unique_ptr<app::LevelObserver> observer;
    std::unique_ptr<app::GameHooks> hooks;
    std::unique_ptr<PickupRecorder> pickups;
};

} // namespace game::e2e
