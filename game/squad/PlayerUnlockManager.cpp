/*
 * Keeps the unlocked ids in memory in step with their stored text, and derives from them the
 * catalogue entries that have a template. Ids arrive from storage, the starter rule, level wins
 * and purchases, and AddId keeps the list free of duplicates. When the set grows it is stored
 * first, then Rebuild derives the public list again and notifies subscribers. The stored text has
 * to be read before anything is added, because reading clears the list and an earlier store would
 * overwrite the saved progress.
 */
#include "game/squad/PlayerUnlockManager.h"

#include <algorithm>

#include "engine/platform/Prefs.h"
#include "game/core/EconomyManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelProgressionManager.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string_view TrimWhiteSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

const PlayerData* FindPlayerData(const PlayerConfigs* configs, std::string_view id)
{
    if (configs == nullptr) return nullptr;
    const auto& list = configs->characters;
    const auto it = std::find_if(list.begin(), list.end(), [id](const PlayerData& p) { return p.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// Ids must hold no comma and no white space at their ends: loading cuts at each comma and trims
// the pieces, so such an id would come back changed.
std::string JoinIds(const std::vector<std::string>& ids)
{
    std::string joined;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) joined += ',';
        joined += ids[i];
    }
    return joined;
}

std::vector<std::string_view> SplitIds(std::string_view text)
{
    std::vector<std::string_view> pieces;
    // The last piece has no comma after it, so substr runs to the end. "a,,b" gives "a", "" and
    // "b"; an empty text gives one empty piece.
    while (true) {
        const std::size_t comma = text.find(',');
        pieces.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

void PlayerUnlockManager::OnEnable()
{
    _subscriptions.Add<&PlayerUnlockManager::HandleLevelCompleted>(EventManager::OnLevelCompleted, this);
    if (!_loaded) LoadStoredIds();
    AddStarters();
    Rebuild();
}

void PlayerUnlockManager::OnDisable()
{
    _subscriptions.Clear();
}

void PlayerUnlockManager::SetPlayerConfigs(const ::game::PlayerConfigs* configs)
{
    if (configs == playerConfigs) return;
    playerConfigs = configs;
    if (!_loaded) LoadStoredIds();
    AddStarters();
    Rebuild();
}

bool PlayerUnlockManager::IsUnlocked(std::string_view id) const
{
    return !id.empty() && std::find(_unlockedIds.begin(), _unlockedIds.end(), id) != _unlockedIds.end();
}

bool PlayerUnlockManager::TryPurchaseCharacter(std::string_view id)
{
    if (id.empty() || IsUnlocked(id)) return false;
    const PlayerData* character = FindPlayerData(playerConfigs, id);
    // Free characters can't be bought; they come from AddStarters or UnlockByLevel.
    if (character == nullptr || character->currencyCost <= 0) return false;
    EconomyManager* wallet = EconomyManager::Instance();
    // Payment is the last condition, so no later check can fail once the coins are gone.
    if (wallet == nullptr || !wallet->TrySpendCoins(character->currencyCost)) return false;
    AddId(character->id);
    StoreIds();
    Rebuild();
    return true;
}

bool PlayerUnlockManager::UnlockByLevel(int32_t levelNumber)
{
    if (levelNumber <= 0) return false;
    if (!_loaded) LoadStoredIds();
    if (playerConfigs == nullptr) return false;
    bool grew = false;
    for (const PlayerData& character : playerConfigs->characters) {
        if (character.id.empty()) continue;
        // Level 0 means "not earned by levels": only a free one qualifies. Reaching the level also
        // unlocks a character that could be bought.
        const bool qualifies = character.unlockLevel <= 0 ? character.currencyCost <= 0
                                                          : levelNumber >= character.unlockLevel;
        // A win of level 5 also brings in a still locked character with unlockLevel 3, since 5 >=
        // 3. AddId runs only for qualifying characters and returns false for those already
        // unlocked.
        if (qualifies && AddId(character.id)) grew = true;
    }
    if (!grew) return false;
    StoreIds();
    Rebuild();
    return true;
}

void PlayerUnlockManager::HandleLevelCompleted()
{
    // The progression still names the level just won here.
    int32_t levelNumber = 1;
    // The index counts from 0, so index 4 is level 5. Without a game manager or a progression the
    // win counts as level 1.
    if (GameManager* root = GameManager::Instance())
        if (LevelProgressionManager* progression = root->LevelProgression())
            levelNumber = SaturatingAdd(progression->CurrentLevelIndex(), 1);
    UnlockByLevel(levelNumber);
}

void PlayerUnlockManager::LoadStoredIds()
{
    _unlockedIds.clear();
    const std::string stored = engine::Prefs::Default().GetString(UnlockedKey, "");
    for (std::string_view piece : SplitIds(stored)) {
        piece = TrimWhiteSpace(piece);
        // Skips the single empty piece that an empty text yields. The copy is needed because the
        // piece is a view into the local text.
        if (!piece.empty()) AddId(std::string(piece));
    }
    _loaded = true;
}

void PlayerUnlockManager::AddStarters()
{
    if (playerConfigs == nullptr) return;
    bool grew = false;
    for (const PlayerData& character : playerConfigs->characters)
        if (!character.id.empty() && character.unlockLevel <= 1 && character.currencyCost == 0 && AddId(character.id))
            grew = true;
    if (grew) StoreIds();
}

bool PlayerUnlockManager::AddId(const std::string& id)
{
    if (IsUnlocked(id)) return false;
    _unlockedIds.push_back(id);
    return true;
}

void PlayerUnlockManager::StoreIds() const
{
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetString(UnlockedKey, JoinIds(_unlockedIds));
    prefs.Save();
}

void PlayerUnlockManager::Rebuild()
{
    _unlockedPlayers.clear();
    // An unlocked id that the catalogue lacks, or whose character has no template, is left out
    // here but stays in the id list and in storage.
    if (playerConfigs != nullptr)
        for (const PlayerData& character : playerConfigs->characters)
            if (character.prefab.IsValid() && IsUnlocked(character.id)) _unlockedPlayers.push_back(&character);
    OnUnlockedPlayersChanged.Raise(_unlockedPlayers);
}

} // namespace game
