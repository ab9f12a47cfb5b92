#pragma once
// The set of unlocked characters, kept in the preference store. Characters unlock as starters
// (level 1, free), by winning their unlock level, or by being bought with coins; nothing is ever
// locked again. One of the three components of the roster object (see PlayerSquadManager).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Notice.h"
#include "engine/core/Subscriptions.h"
#include "game/core/GlobalConstants.h"
#include "game/core/Records.h"

namespace game {

// Characters picked from a catalogue: pointers to its entries, valid while the catalogue's
// list is left unchanged.
using PlayerList = std::vector<const PlayerData*>;

// The first entry of `configs` whose id equals `id` exactly, or nullptr (also for no catalogue).
const PlayerData* FindPlayerData(const PlayerConfigs* configs, std::string_view id);
// The ids joined with "," as they are stored: no spaces, no trailing separator.
std::string JoinIds(const std::vector<std::string>& ids);
// The pieces between the "," of a stored list, untrimmed, empty ones included; views into `text`.
std::vector<std::string_view> SplitIds(std::string_view text);
// `text` without the white space at either end.
std::string_view TrimWhiteSpace(std::string_view text);

class PlayerUnlockManager : public engine::Component {
public:
    static constexpr const char* UnlockedKey = GlobalConstants::PrefsUnlockedPlayerIds; // the stored ids, joined with ","

    // Raised by every rebuild (also when nothing changed) with UnlockedPlayers; the list is valid during the call.
    engine::Notice<const PlayerList&> OnUnlockedPlayersChanged;

    // Unlocked characters that have a template, in catalogue order.
    const PlayerList& UnlockedPlayers() const { return _unlockedPlayers; }
    // The catalogue (owned by the content database), or nullptr.
    const ::game::PlayerConfigs* PlayerConfigs() const { return playerConfigs; }

    // Takes a new catalogue: reads the stored ids once, adds the starters and rebuilds. The same catalogue: nothing.
    void SetPlayerConfigs(const ::game::PlayerConfigs* configs);
    // True for a non-empty unlocked id.
    bool IsUnlocked(std::string_view id) const;
    // Buys a locked character with a positive cost through the wallet; true when it was paid and unlocked.
    bool TryPurchaseCharacter(std::string_view id);
    // Unlocks every character that a win of 1-based level `levelNumber` earns; true when any was new.
    bool UnlockByLevel(int32_t levelNumber);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleLevelCompleted();

    void LoadStoredIds();
    void AddStarters();
    bool AddId(const std::string& id); // true when it was new
    void StoreIds() const;
    void Rebuild();

    const ::game::PlayerConfigs* playerConfigs = nullptr; // set only through SetPlayerConfigs
    PlayerList _unlockedPlayers;
    std::vector<std::string> _unlockedIds; // a set, in the order first unlocked
    bool _loaded = false;
    engine::Subscriptions _subscriptions;
};

} // namespace game
