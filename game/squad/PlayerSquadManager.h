#pragma once
// The roster: decides which characters make up the squad. One object for the whole process
// (kept across scene loads; a later copy destroys its own object) carrying this coordinator, a
// PlayerUnlockManager and a SquadSelectionManager. It loads and stores the selection, hands the
// list of characters to spawn to the gameplay scene's spawner at each level start, adds the
// characters that pickups grant during a level (keeping those granted with keep-after-win until
// a level is lost), and keeps the set of living members to tell when the whole squad has died.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/ISquadRoster.h"
#include "game/core/Records.h"
#include "game/squad/PlayerUnlockManager.h"

namespace game {

class Player;
class SquadPlayerSpawner;
class SquadSelectionManager;

class PlayerSquadManager : public engine::Component, public ISquadRoster {
public:
    static constexpr const char* SelectionKey = "PlayerSquadManager_Selection"; // the selected ids, joined with ","

    // ---- scene wiring, set before creation ----
    const PlayerConfigs* playerConfigs = nullptr;          // the catalogue (content database record)
    const SquadLayoutConfig* squadLayoutConfig = nullptr;  // member layouts, handed to the spawner
    engine::Ref<PlayerUnlockManager> unlockManager;        // unset: the one on this object
    engine::Ref<SquadSelectionManager> selectionManager;   // unset: the one on this object
    engine::Ref<SquadPlayerSpawner> squadSpawner;          // unset at creation: the one on this object; see SetSpawner
    float playerDeathDisableDelay = 1.5f;                  // seconds of game time a dead member stays visible

    // The live coordinator, or nullptr (also once its object has been destroyed).
    static PlayerSquadManager* Instance() { return _kept.Get(); }

    // ---- the two components, for the squad panel's subscriptions: nullptr when absent ----
    SquadSelectionManager* SelectionManager() const { return selectionManager.Get(); }
    PlayerUnlockManager* UnlockManager() const { return unlockManager.Get(); }

    // Takes the gameplay scene's spawner; the first one with a spawner selects the default squad.
    void SetSpawner(SquadPlayerSpawner* spawner) override;
    // Hands the selected (or fallback) characters plus the carried-over ones to the living spawner.
    void RefreshSquad();

    // ---- the catalogue and the selection, for the squad panel ----
    const std::vector<PlayerData>& GetAllPlayers() const;  // the catalogue's list; empty without one
    const PlayerList& GetUnlockedPlayers() const;          // empty without an unlock component
    PlayerList GetLockedPlayers() const;                   // catalogue order
    const std::vector<std::string>& GetCurrentSelectionIds() const; // empty without a selection component
    int32_t GetMaxSquadSize() const;                       // 1 without a selection component
    bool TryAddToSquad(std::string_view id);
    bool RemoveFromSquad(std::string_view id);
    // Buys a character; on success also fills an empty selection, refreshes the squad and stores the selection.
    bool TryPurchaseCharacter(std::string_view id);
    bool IsUnlocked(std::string_view id) const;
    bool IsInCurrentSquad(std::string_view id) const;
    const PlayerData* FindPlayer(std::string_view id) const; // nullptr for an empty or unknown id

    // Adds a character granted by a pickup to this level's squad (and, with keepOnWin, to every
    // later refresh until a level is lost). False for a blank id, one already in the squad or granted, or an unknown id.
    bool TryAddPowerupPlayer(std::string_view id, bool keepOnWin);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleSelectionChanged();
    void HandleAddPlayerRequested(const std::string& id, bool keepOnWin);
    void HandleLevelStarted();
    void HandleLevelFailed();
    void HandlePlayerDied(engine::Ref<Player> player);

    void LoadStoredSelection();
    void ApplyDefaultSelection();
    void StoreSelection() const;
    // Up to MaxSquadSize characters with a template: level-1 characters, else the unlocked ones, else any.
    PlayerList FallbackPlayers() const;
    // FallbackPlayers limited to characters the player owns; when none is owned, the unlocked ones.
    PlayerList OwnedFallbackPlayers() const;
    void TrackLivingMembers();
    void HideMember(const engine::Ref<Player>& member);
    engine::Routine HideMemberAfterDelay(engine::Ref<Player> member, float seconds);

    bool _initialized = false;
    std::vector<std::string> _carryoverIds;  // a set, in insertion order
    std::vector<std::string> _levelAddedIds; // a set, in insertion order
    std::vector<engine::Ref<Player>> _alivePlayers;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<PlayerSquadManager> _kept;
};

} // namespace game
