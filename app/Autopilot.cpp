#include "app/Autopilot.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {
constexpr int BotFinger = 0;   // the finger a player's first touch gets
}

// ---- observer ----

void LevelObserver::LevelStarted(int level)
{
    if (_inLevel) LevelEnded(false);
    _inLevel = true;
    _anyStarted = true;
    _sinceChange = 0;
    _current = {};
    _current.level = level;
}

void LevelObserver::LevelEnded(bool won)
{
    if (!_inLevel) return;
    _inLevel = false;
    _sinceChange = 0;
    _current.won = won;
    _records.push_back(_current);
    if (onLevelEnded) onLevelEnded(_records.back());
}

void LevelObserver::EnemyKilled()
{
    if (_inLevel) ++_current.enemiesKilled;
}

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
    _sinceChange += gameDeltaSeconds;
    if (!_inLevel) return;
    _current.gameSeconds += gameDeltaSeconds;
    ++_current.frames;
    if (!_countSource) return;
    const SceneCounts now = _countSource();
    SceneCounts& peak = _current.peak;
    peak.members = std::max(peak.members, now.members);
    peak.clones = std::max(peak.clones, now.clones);
    peak.enemies = std::max(peak.enemies, now.enemies);
    peak.projectiles = std::max(peak.projectiles, now.projectiles);
    _current.peakCrowd = std::max(_current.peakCrowd, now.Crowd());
}

std::string SummaryJson(const std::vector<LevelRecord>& records)
{
    nlohmann::json list = nlohmann::json::array();
    for (const LevelRecord& r : records) {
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
    engine::GameObject* object = FindButton(buttonName);
    const auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (rect == nullptr) return false;
    TapAt(rect->GetScreenRect().Center());
    return true;
}

void AutopilotContext::TapAt(engine::Vector2 at)
{
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Began), at});
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Ended), at});
}

void AutopilotContext::Drag(engine::Vector2 from, engine::Vector2 to, int frames)
{
    frames = std::max(frames, 1);
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Began), from});
    for (int i = 1; i <= frames; ++i)
        _gesture.push_back({static_cast<int>(engine::TouchPhase::Moved),
                            from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames))});
    _gesture.push_back({static_cast<int>(engine::TouchPhase::Ended), to});
}

// ---- autopilot ----

Autopilot::Autopilot(engine::World& world, LevelObserver& levels, int firstLevel, int lastLevel)
    : _context(world, levels, firstLevel, lastLevel)
{
}

void Autopilot::AddRule(AutopilotRule rule) { _rules.push_back(std::move(rule)); }

void Autopilot::Step()
{
    ++_context._frame;
    CheckProgress();
    if (!_context._gesture.empty()) {
        const auto touch = _context._gesture.front();
        _context._gesture.erase(_context._gesture.begin());
        _context._world.System<engine::Input>().InjectTouch(BotFinger, static_cast<engine::TouchPhase>(touch.phase),
                                                            touch.position);
        return;
    }
    for (AutopilotRule& rule : _rules)
        if (rule.step && rule.step(_context)) break;
}

bool Autopilot::Finished() const
{
    if (_gaveUp) return true;
    if (_context._lastLevel <= 0) return false;
    const auto& records = _context._levels.Records();
    return std::any_of(records.begin(), records.end(),
                       [&](const LevelRecord& r) { return r.level >= _context._lastLevel; });
}

void Autopilot::CheckProgress()
{
    if (_gaveUp || _context._lastLevel <= 0) return;
    const LevelObserver& levels = _context._levels;
    const double quiet = levels.SecondsSinceLastChange();
    if (!levels.AnyLevelStarted()) {
        if (quiet >= NoLevelSeconds) {
            _gaveUp = true;
            _gaveUpReason = "the game started no level in " + std::to_string(static_cast<int>(NoLevelSeconds)) +
                            " s of game time: nothing to play yet";
        }
        return;
    }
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
