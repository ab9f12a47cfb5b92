/*
 * Plays the game by injecting touches and keeps a record of each level played. LevelObserver turns
 * start, end, kill and pickup reports into LevelRecords, and its clock of game time since the last
 * start or end is what the stall check reads. The context's queue holds touch events that rules
 * append, and Step drains it one event per call, asking the rules only once it is empty. The menu
 * rules share one MenuMemory, so the squad panel visit, the trip home and the tap cooldown are
 * coordinated between them. Step belongs before each World step and EndFrame after it.
 */
#include "app/Autopilot.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EconomyManager.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/SoundScreens.h"
#include "game/screens/LevelItemUI.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/MainMenuUIManager.h"
#include "game/screens/PlayerCardUI.h"
#include "game/screens/PlayerSelectionUIManager.h"
#include "game/squad/PlayerSquadManager.h"

namespace app {

namespace {
constexpr int BotFinger = 0;   // the finger a player's first touch gets
}

// ---- observer ----

void LevelObserver::LevelStarted(int level)
{
    // Must come before the reset below, which would otherwise wipe the unfinished level's counts
    // without leaving a record.
    if (_inLevel) LevelEnded(false);
    _inLevel = true;
    _anyStarted = true;
    _sinceChange = 0;
    _current = {};
    _current.level = level;
}

void LevelObserver::LevelEnded(bool won)
{
    // A second end report for the same level stops here, so a level gives one record per start.
    if (!_inLevel) return;
    _inLevel = false;
    _sinceChange = 0;
    _current.won = won;
    // Stored as a copy, so the next LevelStarted can reset _current. The callback gets a reference
    // into _records, which holds only until the vector grows again.
    _records.push_back(_current);
    if (onLevelEnded) onLevelEnded(_records.back());
}

void LevelObserver::EnemyKilled()
{
    // Stricter than pickups and gates: a kill reported after the level has ended is dropped, even
    // in the same frame.
    if (_inLevel) ++_current.enemiesKilled;
}

// LevelEnded sets _sinceChange to exactly 0 and EndFrame adds the frame's time, so the last record
// stays open until the first EndFrame with a non-zero delta. The pointer is for immediate use, as
// it may point into _records.
LevelRecord* LevelObserver::CountingRecord()
{
    if (_inLevel) return &_current;
    // A bomb that kills the last enemy wins the level before the bomb is announced as used.
    return !_records.empty() && _sinceChange == 0 ? &_records.back() : nullptr;
}

void LevelObserver::PickupTaken()
{
    if (LevelRecord* record = CountingRecord()) ++record->pickupsTaken;
}

void LevelObserver::GatePassed()
{
    if (LevelRecord* record = CountingRecord()) ++record->gatesPassed;
}

void LevelObserver::SetCountSource(std::function<SceneCounts()> source) { _countSource = std::move(source); }

void LevelObserver::EndFrame(double gameDeltaSeconds)
{
    // Advances between levels too, because the autopilot's timeouts also cover the wait for a
    // level to start.
    _sinceChange += gameDeltaSeconds;
    if (!_inLevel) return;
    _current.gameSeconds += gameDeltaSeconds;
    ++_current.frames;
    if (!_countSource) return;
    const SceneCounts now = _countSource();
    // Each peak is taken on its own and may come from a different frame, so the crowd needs its
    // own maximum. With 5 members and 0 clones, then 3 and 4, the peaks are 5 and 4 but peakCrowd
    // is 7, not 9.
    SceneCounts& peak = _current.peak;
    peak.members = std::max(peak.members, now.members);
    peak.clones = std::max(peak.clones, now.clones);
    peak.enemies = std::max(peak.enemies, now.enemies);
    peak.projectiles = std::max(peak.projectiles, now.projectiles);
    _current.peakCrowd = std::max(_current.peakCrowd, now.Crowd());
}

std::string SummaryJson(const std::vector<LevelRecord>& records)
{
    // An explicit array makes an empty record list come out as [] rather than null.
    nlohmann::json list = nlohmann::json::array();
    for (const LevelRecord& r : records) {
        // Seconds are rounded to milliseconds: 12.34567 becomes 12345.67, rounds to 12346 and is
        // written as 12.346.
        list.push_back({
            {"level", r.level},
            {"result", r.won ? "won" : "lost"},
            {"gameSeconds", std::round(r.gameSeconds * 1000.0) / 1000.0},
            {"frames", r.frames},
            {"enemiesKilled", r.enemiesKilled},
            {"pickupsTaken", r.pickupsTaken},
            {"gatesPassed", r.gatesPassed},
            {"peakCrowd", r.peakCrowd},
            {"peakMembers", r.peak.members},
            {"peakClones", r.peak.clones},
            {"peakEnemies", r.peak.enemies},
            {"peakProjectiles", r.peak.projectiles},
        });
    }
    return list.dump(2) + "\n";
}

// ---- context ----

engine::GameObject* AutopilotContext::FindButton(std::string_view objectName) const
{
    auto* ui = _world.FindSystem<engine::UiSystem>();
    engine::GameObject* object = ui ? ui->FindActiveObject(objectName) : nullptr;
    if (object == nullptr) return nullptr;
    const auto* button = object->GetComponent<engine::Button>();
    return button && button->IsInteractable() ? object : nullptr;
}

bool AutopilotContext::Tap(std::string_view buttonName)
{
    // Checks only that the button is active and interactable. Something lying over it can still
    // receive the touch, which TapIfReachable rules out.
    engine::GameObject* object = FindButton(buttonName);
    const auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (rect == nullptr) return false;
    TapAt(rect->GetScreenRect().Center());
    return true;
}

bool AutopilotContext::TapIfReachable(const engine::Button& button)
{
    const auto* rect = button.gameObject().GetComponent<engine::RectTransform>();
    const auto* ui = _world.FindSystem<engine::UiSystem>();
    if (rect == nullptr || ui == nullptr || !button.IsInteractable()) return false;
    const engine::Vector2 centre = rect->GetScreenRect().Center();
    const engine::GameObject* hit = ui->Raycast(centre);
    // The ray may hit a child of the button, such as its label, so the owning button is looked up
    // through the parents and compared by identity.
    if (hit == nullptr || hit->GetComponentInParent<engine::Button>() != &button) return false;
    TapAt(centre);
    return true;
}

void AutopilotContext::TapAt(engine::Vector2 at)
{
    // Two queued events take two Step calls, so press and release reach the input in separate
    // frames.
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Began), at});
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Ended), at});
}

void AutopilotContext::Drag(engine::Vector2 from, engine::Vector2 to, int frames)
{
    // At least one move keeps the division below valid. A drag from x 100 to 200 over 4 frames
    // moves to 125, 150, 175 and 200, then lifts at 200: six events with the press and release.
    frames = std::max(frames, 1);
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Began), from});
    for (int i = 1; i <= frames; ++i)
        _gesture.push_back({static_cast<int>(engine::TouchPhase::Moved),
                            from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames))});
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Ended), to});
}

// ---- the main menu ----

namespace {

namespace menu = game::menu_names;

constexpr std::int64_t MenuTapCooldownFrames = 20; // a press that did not take effect is tried again after this

struct MenuMemory {
    enum class Squad { ToOpen, Opened, Visited };
    enum class Home { Waiting, Paused, Done };
    Squad squad = Squad::ToOpen;      // the squad panel is opened and closed once
    Home home = Home::Waiting;        // home from the pause panel once, during the first win message
    // Starting one full cooldown in the past lets the very first tap through.
    std::int64_t lastTapFrame = -MenuTapCooldownFrames;
};

bool TapMenuButton(AutopilotContext& c, MenuMemory& memory, std::string_view name)
{
    // The cooldown is shared by all menu buttons, so a tap on one also holds back the others while
    // the screen reacts.
    if (c.Frame() - memory.lastTapFrame < MenuTapCooldownFrames) return false;
    engine::GameObject* object = c.FindButton(name);
    const auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    if (button == nullptr || !c.TapIfReachable(*button)) return false;
    memory.lastTapFrame = c.Frame();
    return true;
}

// The buy button of the cheapest locked character the coins cover, or nullptr.
const engine::Button* AffordableBuyButton(const engine::World& world)
{
    const game::PlayerSquadManager* roster = game::PlayerSquadManager::Instance();
    const game::EconomyManager* wallet = game::EconomyManager::Instance();
    const auto* panel = world.FindObjectOfType<game::PlayerSelectionUIManager>();
    if (roster == nullptr || wallet == nullptr || panel == nullptr) return nullptr;
    const game::PlayerData* cheapest = nullptr;
    // Free characters are passed over, and on equal prices the first in the roster wins. With 500
    // coins and locked characters at 300, 800 and 200, the one at 200 is chosen.
    for (const game::PlayerData& player : roster->GetAllPlayers())
        if (player.currencyCost > 0 && player.currencyCost <= wallet->Coins() && !roster->IsUnlocked(player.id) &&
            (cheapest == nullptr || player.currencyCost < cheapest->currencyCost))
            cheapest = &player;
    const game::PlayerCardUI* card = cheapest != nullptr ? panel->CardFor(cheapest->id) : nullptr;
    return card != nullptr ? card->buyButton.Get() : nullptr;
}

// On the open squad panel: buy what the coins cover (not in a level run), then close it.
bool UseSquadPanel(AutopilotContext& c, MenuMemory& memory, bool levelRun)
{
    // Only the panel the bot opened: the menu's own first frame shows it before hiding it.
    if (memory.squad != MenuMemory::Squad::Opened || c.FindButton(menu::CloseSquadButton) == nullptr) return false;
    if (c.Frame() - memory.lastTapFrame < MenuTapCooldownFrames) return false;
    // One purchase per cooldown: the next pass looks again with the coins then left. When nothing
    // is affordable, or the buy button cannot be reached, control falls through to closing the
    // panel.
    if (const engine::Button* buy = levelRun ? nullptr : AffordableBuyButton(c.World()); buy && c.TapIfReachable(*buy)) {
        memory.lastTapFrame = c.Frame();
        return true;
    }
    // The state moves to Visited only once the closing tap is queued, so a blocked tap is tried
    // again in a later frame.
    if (!TapMenuButton(c, memory, menu::CloseSquadButton)) return false;
    memory.squad = MenuMemory::Squad::Visited;
    return true;
}

// The row of the furthest level unlocked, when it is on the list's screen.
const engine::Button* FrontierRow(const engine::World& world)
{
    // Only active rows of the pool are considered. When none shows the highest unlocked level the
    // result is nullptr, and StartFromMenu falls back to the play button.
    const auto* rules = world.FindObjectOfType<game::MainMenuManager>();
    const auto* screen = world.FindObjectOfType<game::MainMenuUIManager>();
    if (rules == nullptr || screen == nullptr) return nullptr;
    for (std::size_t slot = 0; slot < screen->PoolSize(); ++slot) {
        const game::LevelItemUI* row = screen->PoolRow(slot);
        if (row != nullptr && row->gameObject().ActiveInHierarchy() && row->LevelIndex() == rules->HighestUnlockedLevel())
            return row->selectButton.Get();
    }
    return nullptr;
}

// While the first win is announced (the level is already won and paid): pause, then home.
bool GoHomeOnce(AutopilotContext& c, MenuMemory& memory)
{
    namespace screens = game::screen_names;
    if (memory.home == MenuMemory::Home::Done || c.Frame() - memory.lastTapFrame < MenuTapCooldownFrames) return false;
    // Handled before the win message is looked for, so the second tap does not depend on the
    // message still being up.
    if (memory.home == MenuMemory::Home::Paused) {
        if (!TapMenuButton(c, memory, screens::PauseHomeButton)) return false;
        memory.home = MenuMemory::Home::Done;
        return true;
    }
    const auto* ui = c.World().FindSystem<engine::UiSystem>();
    if (ui == nullptr || ui->FindActiveObject(screens::WinMessage) == nullptr) return false;
    if (!TapMenuButton(c, memory, screens::PauseButton)) return false;
    memory.home = MenuMemory::Home::Paused;
    return true;
}

bool StartFromMenu(AutopilotContext& c, MenuMemory& memory, bool levelRun)
{
    // An available play button is taken as the sign that the menu is showing.
    if (c.FindButton(menu::PlayButton) == nullptr) return false;
    if (memory.squad == MenuMemory::Squad::ToOpen) {
        if (!TapMenuButton(c, memory, menu::SquadButton)) return false;
        memory.squad = MenuMemory::Squad::Opened;
        return true;
    }
    // While the state is Opened, starting a level waits until UseSquadPanel has closed the panel.
    if (memory.squad != MenuMemory::Squad::Visited) return false;
    if (c.Frame() - memory.lastTapFrame < MenuTapCooldownFrames) return false;
    if (const engine::Button* row = levelRun ? nullptr : FrontierRow(c.World()); row && c.TapIfReachable(*row)) {
        memory.lastTapFrame = c.Frame();
        return true;
    }
    return TapMenuButton(c, memory, menu::PlayButton);
}

} // namespace

std::vector<AutopilotRule> MenuRules(bool levelRun)
{
    // The lambdas hold the same shared memory, which lives as long as any of them does. Every call
    // to MenuRules starts with a fresh one.
    auto memory = std::make_shared<MenuMemory>();
    return {
        {"squad panel", [memory, levelRun](AutopilotContext& c) { return UseSquadPanel(c, *memory, levelRun); }},
        {"play from the menu", [memory, levelRun](AutopilotContext& c) { return StartFromMenu(c, *memory, levelRun); }},
        {"home once", [memory](AutopilotContext& c) { return GoHomeOnce(c, *memory); }},
    };
}

// ---- autopilot ----

Autopilot::Autopilot(engine::World& world, LevelObserver& levels, int firstLevel, int lastLevel)
    : _context(world, levels, firstLevel, lastLevel)
{
}

// The order of the calls is the priority: Step asks earlier rules first.
void Autopilot::AddRule(AutopilotRule rule) { _rules.push_back(std::move(rule)); }

void Autopilot::Step()
{
    ++_context._frame;
    // Runs before the gesture is played, so a stall is noticed even while touches are still
    // queued.
    CheckProgress();
    // While events remain no rule is asked, so a rule never acts in the middle of a tap or drag.
    if (!_context._gesture.empty()) {
        const auto touch = _context._gesture.front();
        _context._gesture.erase(_context._gesture.begin());
        _context._world.System<engine::Input>().InjectTouch(BotFinger, static_cast<engine::TouchPhase>(touch.phase),
                                                            touch.position);
        return;
    }
    // The first rule that returns true ends the round. A rule without a step function is skipped.
    for (AutopilotRule& rule : _rules)
        if (rule.step && rule.step(_context)) break;
}

bool Autopilot::Finished() const
{
    if (_gaveUp) return true;
    // Without a level range the bot has no end of its own and plays until stopped.
    if (_context._lastLevel <= 0) return false;
    const auto& records = _context._levels.Records();
    // A lost level counts as well as a won one, and so does a level past the last: with a last
    // level of 5, a record for level 6 also finishes the run.
    return std::any_of(records.begin(), records.end(),
                       [&](const LevelRecord& r) { return r.level >= _context._lastLevel; });
}

void Autopilot::CheckProgress()
{
    if (_gaveUp || _context._lastLevel <= 0) return;
    const LevelObserver& levels = _context._levels;
    const double quiet = levels.SecondsSinceLastChange();
    // Giving up here leaves _failure empty, which lets a caller tell "nothing to play" from a real
    // stall.
    if (!levels.AnyLevelStarted()) {
        if (quiet >= NoLevelSeconds) {
            _gaveUp = true;
            _gaveUpReason = "the game started no level in " + std::to_string(static_cast<int>(NoLevelSeconds)) +
                            " s of game time: nothing to play yet";
        }
        return;
    }
    // Only a level's start or end resets this clock, so kills and pickups do not extend the limit.
    // If level 3 is still running after 300 s, the text reads "level 3 has not ended after 300 s
    // of game time".
    if (quiet >= StallSeconds) {
        _gaveUp = true;
        _failure = levels.InLevel()
                       ? "level " + std::to_string(levels.CurrentLevel()) + " has not ended after " +
                             std::to_string(static_cast<int>(StallSeconds)) + " s of game time"
                       : "no level started in " + std::to_string(static_cast<int>(StallSeconds)) +
                             " s of game time after the last one ended";
        _gaveUpReason = _failure;
    }
}

} // namespace app
