#pragma once
// Test helpers for the squad: a fresh World with a character catalogue and layouts that outlive
// it, member templates registered under keys of this test only (removed again afterwards), a
// gameplay root that holds the spawner, the roster object, and a recorder of the squad notices.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/Records.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/PlayerSquadManager.h"
#include "game/squad/PlayerUnlockManager.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "game/squad/SquadSelectionManager.h"
#include "support/WorldFixture.h"

namespace game::testkit {

using Names = std::vector<std::string>;

// Writes down the squad notices of the hub, in order, for as long as it lives.
class SquadNotices {
public:
    std::vector<std::string> log;

    SquadNotices()
    {
        EventManager::OnPlayerHealthChanged.Add<&SquadNotices::Health>(this);
        EventManager::OnPlayerDied.Add<&SquadNotices::Died>(this);
        EventManager::OnSquadDied.Add<&SquadNotices::SquadDied>(this);
    }
    ~SquadNotices()
    {
        EventManager::OnPlayerHealthChanged.Remove<&SquadNotices::Health>(this);
        EventManager::OnPlayerDied.Remove<&SquadNotices::Died>(this);
        EventManager::OnSquadDied.Remove<&SquadNotices::SquadDied>(this);
    }
    SquadNotices(const SquadNotices&) = delete;
    SquadNotices& operator=(const SquadNotices&) = delete;

    static std::string NameOf(const engine::Ref<Player>& p) { return p ? p->gameObject().name : "<none>"; }

private:
    void Health(engine::Ref<Player> p, int32_t current, int32_t max)
    {
        log.push_back("Health(" + NameOf(p) + "," + std::to_string(current) + "," + std::to_string(max) + ")");
    }
    void Died(engine::Ref<Player> p) { log.push_back("Died(" + NameOf(p) + ")"); }
    void SquadDied() { log.push_back("SquadDied"); }
};

// The three components of the roster object.
struct Roster {
    PlayerSquadManager* squad = nullptr;
    PlayerUnlockManager* unlock = nullptr;
    SquadSelectionManager* selection = nullptr;
};

struct RosterOptions {
    bool withUnlock = true;
    bool withSelection = true;
    bool withCatalogue = true;
    int32_t maxSquadSize = 3;
    std::vector<std::string> initialSelectionIds;
    float playerDeathDisableDelay = 1.5f;
};

class SquadFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        static std::atomic<int> counter{0};
        _keyPrefix = "test/squad/" + std::to_string(counter++) + "/";
        catalogue.characters.reserve(64); // entries are pointed at; they must not move
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        for (const engine::AssetKey& key : _keys) engine::TemplateLibrary::Unregister(key);
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    engine::Assets& Assets() { return world->System<engine::Assets>(); }

    // Starts over with a new World and an empty store, for one case of a table.
    void FreshWorld()
    {
        world.reset();
        engine::Prefs::Default().DeleteAll();
        world = std::make_unique<engine::World>();
    }

    // A member template: a "Player"-tagged root named `name` with a Player and its PlayerHealth.
    // Each build is counted in builds[name].
    engine::AssetKey MemberTemplate(const std::string& name, int32_t maxHealth = 100)
    {
        engine::AssetKey key(_keyPrefix + name);
        engine::TemplateLibrary::Register(
            key,
            [this, name, maxHealth](engine::GameObject& root) {
                ++builds[name];
                root.tag = GlobalConstants::Player;
                Player& player = root.AddComponent<Player>(); // before its health: the wiring must not depend on order
                PlayerHealth& health = root.AddComponent<PlayerHealth>();
                health.maxHealth = maxHealth;
                player.playerHealth = &health;
            },
            name);
        _keys.push_back(key);
        return key;
    }

    // A catalogue character with a member template of its own name (or none).
    const PlayerData& AddCharacter(const std::string& id, int32_t unlockLevel = 1, int32_t currencyCost = 0,
                                   bool withTemplate = true)
    {
        PlayerData data;
        data.id = id;
        data.displayName = id;
        data.unlockLevel = unlockLevel;
        data.currencyCost = currencyCost;
        if (withTemplate) data.prefab = MemberTemplate(id);
        catalogue.characters.push_back(data);
        return catalogue.characters.back();
    }

    const PlayerData* Character(const std::string& id) const { return FindPlayerData(&catalogue, id); }

    PlayerList Characters(const Names& ids) const
    {
        PlayerList list;
        for (const std::string& id : ids) list.push_back(Character(id));
        return list;
    }

    // One layout per squad size from 1 to 6: member i at x = i.
    void UseLineLayouts()
    {
        layouts.layouts.clear();
        for (int32_t count = 1; count <= 6; ++count) {
            SquadLayout layout;
            layout.characterCount = count;
            for (int32_t i = 0; i < count; ++i) layout.characterOffsets.push_back({static_cast<float>(i), 0, 0});
            layouts.layouts.push_back(layout);
        }
    }

    // The gameplay scene's spawner at `position`, and the scene root that holds it.
    SquadPlayerSpawner& CreateSpawner(engine::Vector3 position = {}, int32_t budget = 2, int32_t delayFrames = 1,
                                      bool withSceneRoot = true)
    {
        SquadPlayerSpawner* spawner = nullptr;
        world->CreateObject("Squad", nullptr, [&](engine::GameObject& o) {
            o.transform().localPosition = position;
            spawner = &o.AddComponent<SquadPlayerSpawner>();
            spawner->spawnBudgetPerFrame = budget;
            spawner->spawnStartDelayFrames = delayFrames;
        });
        if (withSceneRoot) SceneRoot().squadSpawner = spawner;
        return *spawner;
    }

    GameManager& SceneRoot()
    {
        if (GameManager* live = GameManager::Instance()) return *live;
        return world->CreateObject("GameManager").AddComponent<GameManager>();
    }

    Roster CreateRoster(const RosterOptions& options = {}, const std::string& name = "Roster")
    {
        Roster r;
        world->CreateObject(name, nullptr, [&](engine::GameObject& o) {
            r.squad = &o.AddComponent<PlayerSquadManager>();
            if (options.withUnlock) r.unlock = &o.AddComponent<PlayerUnlockManager>();
            if (options.withSelection) {
                r.selection = &o.AddComponent<SquadSelectionManager>();
                r.selection->maxSquadSize = options.maxSquadSize;
                r.selection->initialSelectionIds = options.initialSelectionIds;
            }
            r.squad->playerConfigs = options.withCatalogue ? &catalogue : nullptr;
            r.squad->squadLayoutConfig = &layouts;
            r.squad->playerDeathDisableDelay = options.playerDeathDisableDelay;
        });
        return r;
    }

    static Names NamesOf(const std::vector<engine::Ref<Player>>& members)
    {
        Names names;
        for (const engine::Ref<Player>& m : members) names.push_back(m ? m->gameObject().name : "<gone>");
        return names;
    }

    static Names IdsOf(const PlayerList& players)
    {
        Names ids;
        for (const PlayerData* p : players) ids.push_back(p ? p->id : "<null>");
        return ids;
    }

    // Every member instance under the squad root, in child order (also inactive ones).
    static Names MembersUnder(const SquadPlayerSpawner& spawner)
    {
        Names names;
        for (const engine::Transform* child : spawner.MovementRoot().transform().Children())
            if (child->gameObject().GetComponent<Player>() != nullptr && !child->gameObject().IsBeingDestroyed())
                names.push_back(child->gameObject().name);
        return names;
    }

    static std::string Stored(const char* key) { return engine::Prefs::Default().GetString(key, "<absent>"); }
    // What the file holds: proves a value was saved, not only set in memory.
    std::string StoredOnDisk(const char* key) const
    {
        engine::Prefs onDisk(dataFolder / "prefs.json");
        return onDisk.GetString(key, "<absent>");
    }

    int LogCount(std::string_view text) const
    {
        int n = 0;
        for (const auto& line : logLines)
            if (line.text.find(text) != std::string::npos) ++n;
        return n;
    }

    PlayerConfigs catalogue;
    SquadLayoutConfig layouts;
    std::map<std::string, int> builds;

private:
    std::string _keyPrefix;
    std::vector<engine::AssetKey> _keys;
};

} // namespace game::testkit
