/*
 * Carries the squad from stored ids to spawned members. Awake restores the selection or fills in a
 * default; SetSpawner, selection changes, purchases and level starts then go through RefreshSquad,
 * which hands the spawner one list. Players added during a level stay outside the selection, in
 * two id lists: one is cleared at each level start, the other survives until a level fails. Deaths
 * update a list of living members, and the squad is declared dead when that list is empty.
 */
#include "game/squad/PlayerSquadManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "game/squad/SquadSelectionManager.h"

namespace game {

namespace {

// Appends the entries of `from` that have a template while `players` holds fewer than `most`.
void AppendWithTemplate(PlayerList& players, const PlayerList& from, std::size_t most)
{
    for (const PlayerData* player : from) {
        // The limit covers what the list already holds: with one entry present and a limit of 3,
        // two more fit.
        if (players.size() >= most) return;
        if (player != nullptr && player->prefab.IsValid()) players.push_back(player);
    }
}

bool Contains(const std::vector<std::string>& ids, std::string_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// ---- lifecycle ----

void PlayerSquadManager::Awake()
{
    // When the claim fails nothing below runs, so this instance leaves the roster and the stored
    // selection alone.
    if (!_kept.Claim(*this)) return;
    _keptRoster.Keep(*this);
    world().KeepOnLoad(gameObject());

    if (!unlockManager) unlockManager = gameObject().GetComponent<PlayerUnlockManager>();
    if (!selectionManager) selectionManager = gameObject().GetComponent<SquadSelectionManager>();
    PlayerUnlockManager* unlock = unlockManager.Get();
    // Catalogue and unlock manager are handed over before any id is added: the loading and the
    // default below both go through the selection's TryAdd.
    if (unlock != nullptr && playerConfigs != nullptr) unlock->SetPlayerConfigs(playerConfigs);
    if (SquadSelectionManager* selection = selectionManager.Get()) selection->Configure(unlock, playerConfigs);

    // The order matters: the default applies only if loading left the selection empty, and storing
    // last writes back the ids the selection really holds, without those it refused.
    LoadStoredSelection();
    ApplyDefaultSelection();
    StoreSelection();

    if (!squadSpawner) squadSpawner = gameObject().GetComponent<SquadPlayerSpawner>();
    if (SquadPlayerSpawner* spawner = squadSpawner.Get(); spawner != nullptr && squadLayoutConfig != nullptr)
        spawner->SetLayoutConfig(squadLayoutConfig);
}

void PlayerSquadManager::OnEnable()
{
    _subscriptions.Add<&PlayerSquadManager::HandleAddPlayerRequested>(EventManager::OnAddPlayerRequested, this);
    _subscriptions.Add<&PlayerSquadManager::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&PlayerSquadManager::HandleLevelFailed>(EventManager::OnLevelFailed, this);
    _subscriptions.Add<&PlayerSquadManager::HandlePlayerDied>(EventManager::OnPlayerDied, this);
    // Bound to the selection manager known at this moment; one assigned later is not heard until
    // the next enable.
    if (SquadSelectionManager* selection = selectionManager.Get())
        _subscriptions.Add<&PlayerSquadManager::HandleSelectionChanged>(selection->OnSelectionChanged, this, selection);
}

void PlayerSquadManager::OnDisable()
{
    _subscriptions.Clear();
}

void PlayerSquadManager::OnDestroy()
{
    _keptRoster.Release(*this);
    _kept.Release(*this);
}

// ---- the squad ----

void PlayerSquadManager::SetSpawner(SquadPlayerSpawner* spawner)
{
    // Passing the current spawner again must not spawn the members anew.
    if (squadSpawner.Get() == spawner) return;
    squadSpawner = spawner;
    if (spawner == nullptr) return;
    // The layout is set before RefreshSquad, so the spawn request already finds it.
    if (squadLayoutConfig != nullptr) spawner->SetLayoutConfig(squadLayoutConfig);
    // A replacement spawner only needs the squad spawned; the default and the storing below belong
    // to the first one.
    if (_initialized) {
        RefreshSquad();
        return;
    }
    // _initialized is still false here, so a selection change announced while the default is
    // filled in does not spawn the squad; the single refresh below does.
    ApplyDefaultSelection();
    RefreshSquad();
    _initialized = true;
    StoreSelection();
}

void PlayerSquadManager::RefreshSquad()
{
    SquadPlayerSpawner* spawner = squadSpawner.Get();
    if (spawner == nullptr) return;
    const SquadSelectionManager* selection = selectionManager.Get();
    PlayerList players = selection != nullptr ? selection->GetSelectedPlayers() : PlayerList{};
    // With nothing selected, the squad comes from characters the player owns.
    if (players.empty()) players = OwnedFallbackPlayers();
    // Carried-over players follow the selected ones, and no size limit is applied to them here.
    // Entries are compared by their address in the catalogue: with a and b selected and b and c
    // carried over, the list is a, b, c. An id the catalogue does not know is skipped.
    for (const std::string& id : _carryoverIds) {
        const PlayerData* entry = FindPlayer(id);
        if (entry != nullptr && std::find(players.begin(), players.end(), entry) == players.end())
            players.push_back(entry);
    }
    spawner->SpawnFromPlayers(players);
}

// ---- catalogue and selection ----

const std::vector<PlayerData>& PlayerSquadManager::GetAllPlayers() const
{
    // The result is a reference, so the empty answer must outlive the call; the other getters
    // returning references do the same.
    static const std::vector<PlayerData> none;
    return playerConfigs != nullptr ? playerConfigs->characters : none;
}

const PlayerList& PlayerSquadManager::GetUnlockedPlayers() const
{
    static const PlayerList none;
    const PlayerUnlockManager* unlock = unlockManager.Get();
    return unlock != nullptr ? unlock->UnlockedPlayers() : none;
}

PlayerList PlayerSquadManager::GetLockedPlayers() const
{
    // The pointers lead into the catalogue's own vector and hold only while it is unchanged.
    // Without an unlock manager every character counts as locked.
    PlayerList locked;
    const PlayerUnlockManager* unlock = unlockManager.Get();
    for (const PlayerData& character : GetAllPlayers())
        if (unlock == nullptr || !unlock->IsUnlocked(character.id)) locked.push_back(&character);
    return locked;
}

const std::vector<std::string>& PlayerSquadManager::GetCurrentSelectionIds() const
{
    static const std::vector<std::string> none;
    const SquadSelectionManager* selection = selectionManager.Get();
    return selection != nullptr ? selection->SelectedIds() : none;
}

int32_t PlayerSquadManager::GetMaxSquadSize() const
{
    const SquadSelectionManager* selection = selectionManager.Get();
    // Without a selection manager the size is 1, which still lets the fallback lists hold one
    // character.
    return selection != nullptr ? selection->MaxSquadSize() : 1;
}

bool PlayerSquadManager::TryAddToSquad(std::string_view id)
{
    SquadSelectionManager* selection = selectionManager.Get();
    // The squad is not refreshed here; HandleSelectionChanged does that when the selection
    // announces a change.
    return selection != nullptr && selection->TryAdd(id);
}

bool PlayerSquadManager::RemoveFromSquad(std::string_view id)
{
    SquadSelectionManager* selection = selectionManager.Get();
    return selection != nullptr && selection->Remove(id);
}

bool PlayerSquadManager::TryPurchaseCharacter(std::string_view id)
{
    PlayerUnlockManager* unlock = unlockManager.Get();
    if (unlock == nullptr || !unlock->TryPurchaseCharacter(id)) return false;
    // Matters when the selection was empty, since the new character may now fill it. An existing
    // selection stays as it is, so buying a character does not by itself add it to the squad.
    ApplyDefaultSelection();
    RefreshSquad();
    StoreSelection();
    return true;
}

bool PlayerSquadManager::IsUnlocked(std::string_view id) const
{
    const PlayerUnlockManager* unlock = unlockManager.Get();
    return unlock != nullptr && unlock->IsUnlocked(id);
}

bool PlayerSquadManager::IsInCurrentSquad(std::string_view id) const
{
    const SquadSelectionManager* selection = selectionManager.Get();
    // Looks at the selection alone; players added during a level are not in it, so
    // TryAddPowerupPlayer checks its two lists as well.
    return !id.empty() && selection != nullptr && Contains(selection->SelectedIds(), id);
}

const PlayerData* PlayerSquadManager::FindPlayer(std::string_view id) const
{
    return id.empty() ? nullptr : FindPlayerData(playerConfigs, id);
}

bool PlayerSquadManager::TryAddPowerupPlayer(std::string_view id, bool keepOnWin)
{
    // Both lists are needed: a level start clears the level's list, but carried-over players are
    // spawned again by RefreshSquad and must not be added twice.
    if (TrimWhiteSpace(id).empty() || IsInCurrentSquad(id) || Contains(_carryoverIds, id) || Contains(_levelAddedIds, id))
        return false;
    const PlayerData* entry = FindPlayer(id);
    if (entry == nullptr) {
        engine::Log::Warning("PlayerSquadManager could not find player id '" + std::string(id) + "'.");
        return false;
    }
    SquadPlayerSpawner* spawner = squadSpawner.Get();
    if (spawner == nullptr) {
        engine::Log::Warning("PlayerSquadManager cannot add player because SquadPlayerSpawner is missing.");
        return false;
    }
    if (!spawner->SpawnAdditionalPlayer(entry)) return false;
    // Recorded only after the spawn succeeded, so a failed attempt can be repeated in the same
    // level.
    _levelAddedIds.emplace_back(id);
    if (keepOnWin) _carryoverIds.emplace_back(id);
    return true;
}

// ---- handlers ----

void PlayerSquadManager::HandleSelectionChanged()
{
    // Until SetSpawner has finished its first setup, a change is stored but not spawned.
    if (_initialized) RefreshSquad();
    StoreSelection();
}

void PlayerSquadManager::HandleAddPlayerRequested(const std::string& id, bool keepOnWin)
{
    TryAddPowerupPlayer(id, keepOnWin);
}

void PlayerSquadManager::HandleLevelStarted()
{
    // The refresh builds on the selection and the carry-over list, so extras that were not kept
    // drop out, and their ids may be added again in this level.
    _levelAddedIds.clear();
    RefreshSquad();
    // Usually empty now: the respawn is still in progress; later members join at the next death.
    _alivePlayers.clear();
    TrackLivingMembers();
}

void PlayerSquadManager::HandleLevelFailed()
{
    _levelAddedIds.clear();
    // A failed level also forfeits the players meant to be kept. Nothing respawns here; the next
    // RefreshSquad leaves them out.
    _carryoverIds.clear();
}

void PlayerSquadManager::HandlePlayerDied(engine::Ref<Player> player)
{
    Player* member = player.Get();
    if (member == nullptr) return;
    // The dead member leaves the spawner's list before the living ones are gathered from it.
    if (SquadPlayerSpawner* spawner = squadSpawner.Get()) spawner->UnregisterPlayer(member);
    // Picks up members that finished spawning after the level start. Without this the list could
    // be empty at the first death and declare the squad dead while others live.
    TrackLivingMembers();
    // An earlier pass may have listed this member while it was alive, so it is removed explicitly.
    // With a, b and c in the squad, the death of a leaves b and c, and the squad lives on.
    std::erase(_alivePlayers, player);
    HideMember(player);
    if (_alivePlayers.empty()) EventManager::TriggerSquadDied();
}

// ---- helpers ----

void PlayerSquadManager::LoadStoredSelection()
{
    SquadSelectionManager* selection = selectionManager.Get();
    const engine::Prefs& prefs = engine::Prefs::Default();
    // Without a stored selection the current one is left untouched, before the clearing below.
    if (selection == nullptr || !prefs.HasKey(SelectionKey)) return;
    const std::string stored = prefs.GetString(SelectionKey, "");
    if (stored.empty()) return;
    selection->ClearSelection(true);
    // Pieces are not trimmed: a stored " a" names no character and is dropped like any unknown id.
    for (std::string_view piece : SplitIds(stored))
        if (!piece.empty()) selection->TryAdd(piece);
}

void PlayerSquadManager::ApplyDefaultSelection()
{
    SquadSelectionManager* selection = selectionManager.Get();
    // Only an empty selection gets a default; a choice smaller than the squad size is not topped
    // up.
    if (selection == nullptr || !selection->SelectedIds().empty()) return;
    const PlayerList fallback = FallbackPlayers();
    if (!fallback.empty()) {
        selection->ClearSelection(true);
        for (const PlayerData* player : fallback) selection->TryAdd(player->id);
    }
    // The fallback may name only characters still to be bought; the squad then comes from what the player owns.
    if (selection->SelectedIds().empty())
        for (const PlayerData* player : OwnedFallbackPlayers()) selection->TryAdd(player->id);
}

void PlayerSquadManager::StoreSelection() const
{
    const SquadSelectionManager* selection = selectionManager.Get();
    if (selection == nullptr) return;
    engine::Prefs& prefs = engine::Prefs::Default();
    prefs.SetString(SelectionKey, JoinIds(selection->SelectedIds()));
    prefs.Save();
}

// Tries three sources, each only when the ones before gave nothing: characters with unlockLevel up
// to 1, unlocked characters, then the whole catalogue; all need a valid template. With a limit of
// 2, a catalogue of a, a, b at level 1 gives a, b. The result can name characters the player does
// not own, which OwnedFallbackPlayers filters out.
PlayerList PlayerSquadManager::FallbackPlayers() const
{
    const std::size_t most = static_cast<std::size_t>(GetMaxSquadSize());
    const std::vector<PlayerData>& catalogue = GetAllPlayers();
    PlayerList players;
    for (const PlayerData& character : catalogue) {
        if (players.size() >= most) break;
        if (!character.prefab.IsValid() || character.unlockLevel > 1) continue;
        // Not the same character twice, even when the catalogue lists an id twice.
        const bool taken = std::any_of(players.begin(), players.end(),
                                       [&character](const PlayerData* p) { return p->id == character.id; });
        if (!taken) players.push_back(&character);
    }
    if (!players.empty()) return players;
    AppendWithTemplate(players, GetUnlockedPlayers(), most);
    if (!players.empty()) return players;
    for (const PlayerData& character : catalogue) {
        if (players.size() >= most) break;
        if (character.prefab.IsValid()) players.push_back(&character);
    }
    return players;
}

PlayerList PlayerSquadManager::OwnedFallbackPlayers() const
{
    PlayerList players = FallbackPlayers();
    const PlayerUnlockManager* unlock = unlockManager.Get();
    if (unlock == nullptr) return players; // nothing tells what the player owns
    std::erase_if(players, [unlock](const PlayerData* p) { return !unlock->IsUnlocked(p->id); });
    // Unlocked characters step in only when the filter left nobody: a fallback of a and b with
    // only a owned stays a alone, even if c is unlocked too.
    if (players.empty())
        AppendWithTemplate(players, unlock->UnlockedPlayers(), static_cast<std::size_t>(GetMaxSquadSize()));
    return players;
}

void PlayerSquadManager::TrackLivingMembers()
{
    // A member destroyed without dying (a respawn) counts as gone, so it cannot hold off the squad's death.
    std::erase_if(_alivePlayers, [](const engine::Ref<Player>& member) { return !member; });
    const SquadPlayerSpawner* spawner = squadSpawner.Get();
    if (spawner == nullptr) return;
    for (const engine::Ref<Player>& member : spawner->ActivePlayers()) {
        const Player* player = member.Get();
        if (player == nullptr) continue;
        const PlayerHealth* health = player->Health();
        // A member without health could not report a death and would keep the squad alive for
        // good, so it is not counted.
        if (health == nullptr || health->IsDead()) continue;
        // The list is added to, not rebuilt, so repeated calls must not enter a member twice: a
        // second entry would outlast a single pass only by chance of how it is removed.
        if (std::find(_alivePlayers.begin(), _alivePlayers.end(), member) == _alivePlayers.end())
            _alivePlayers.push_back(member);
    }
}

void PlayerSquadManager::HideMember(const engine::Ref<Player>& member)
{
    // A delay of 0 or less hides the member at once, within the death event and before the squad's
    // death is announced.
    if (playerDeathDisableDelay <= 0) {
        if (Player* player = member.Get()) player->gameObject().SetActive(false);
        return;
    }
    StartRoutine(HideMemberAfterDelay(member, playerDeathDisableDelay));
}

// The member is taken by value because the routine outlives the call that started it; a reference
// to the handler's argument would dangle after the wait.
engine::Routine PlayerSquadManager::HideMemberAfterDelay(engine::Ref<Player> member, float seconds)
{
    co_await engine::WaitForSeconds(seconds);
    // A respawn may destroy the member during the wait; the reference is then empty and nothing is
    // hidden.
    if (Player* player = member.Get()) player->gameObject().SetActive(false);
}

} // namespace game
