#pragma once
// The bot that plays the game through the real input: each frame it either continues a gesture
// (a tap on a button's screen centre, a drag) or asks its rules, in order, whether one wants to act.
// It finds widgets through the engine's UI by object name and presses them only through
// engine::Input injection, so it exercises exactly what a player's finger does.
//
// The LevelObserver is the small interface the game side feeds (see GameHooks.h): level start and
// end, kills, and per-frame counts. It prints one line per finished level and keeps the records
// for the summary file.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Button;
class GameObject;
class Input;
class UiSystem;
class World;
} // namespace engine

namespace app {

// Things in the scene at one moment; the summary keeps each level's peaks.
struct SceneCounts {
    int members = 0;
    int clones = 0;
    int enemies = 0;
    int projectiles = 0;
    int Crowd() const { return members + clones; } // soldiers standing, clones included
};

struct LevelRecord {
    int level = 0;               // 1-based
    bool won = false;
    double gameSeconds = 0;      // game time from the level's start to its end
    std::int64_t frames = 0;
    int enemiesKilled = 0;
    int pickupsTaken = 0;        // pickups shot down (obstacles not counted)
    int gatesPassed = 0;         // gates the squad met
    int peakCrowd = 0;           // most soldiers standing at once, clones included
    SceneCounts peak;
};

class LevelObserver {
public:
    // ---- fed by the game side ----
    void LevelStarted(int level);             // 1-based; a level still running is ended as lost first
    void LevelEnded(bool won);                // ignored outside a level
    void EnemyKilled();                       // counted for the running level
    void PickupTaken();                       // likewise, also in the frame the level ended
    void GatePassed();                        // likewise
    void SetCountSource(std::function<SceneCounts()> source);   // sampled once a frame during a level

    // ---- fed by the app loop ----
    void EndFrame(double gameDeltaSeconds);   // after each World step

    // ---- read by the autopilot and the summary ----
    bool InLevel() const { return _inLevel; }
    int CurrentLevel() const { return _inLevel ? _current.level : 0; }
    const std::vector<LevelRecord>& Records() const { return _records; }
    bool AnyLevelStarted() const { return _anyStarted; }
    double SecondsSinceLastChange() const { return _sinceChange; }   // game seconds since a level started or ended
    std::function<void(const LevelRecord&)> onLevelEnded;          // the app prints "level 3 won"

private:
    LevelRecord* CountingRecord(); // the running level's, or the one that ended this frame; nullptr

    bool _inLevel = false;
    bool _anyStarted = false;
    double _sinceChange = 0;
    LevelRecord _current;
    std::vector<LevelRecord> _records;
    std::function<SceneCounts()> _countSource;
};

// The JSON array of the records: level, result "won"/"lost", gameSeconds, frames, enemiesKilled,
// pickupsTaken, gatesPassed, peakCrowd, peakMembers, peakClones, peakEnemies, peakProjectiles.
std::string SummaryJson(const std::vector<LevelRecord>& records);

class Autopilot;

// What a rule sees and may do. Gestures are queued and play out over the next frames.
class AutopilotContext {
public:
    AutopilotContext(engine::World& world, LevelObserver& levels, int firstLevel, int lastLevel)
        : _world(world), _levels(levels), _firstLevel(firstLevel), _lastLevel(lastLevel) {}

    engine::World& World() const { return _world; }
    LevelObserver& Levels() const { return _levels; }
    int FirstLevel() const { return _firstLevel; }   // 0 without a level range
    int LastLevel() const { return _lastLevel; }
    std::int64_t Frame() const { return _frame; }    // frames the autopilot has run

    // An active, interactable button with this object name on a screen-space canvas, or nullptr.
    engine::GameObject* FindButton(std::string_view objectName) const;
    // Taps the button's screen-rect centre; false (and nothing queued) when FindButton finds none.
    bool Tap(std::string_view buttonName);
    // Taps `button` when a finger can press it now: active, interactable and the topmost thing
    // under its centre (not behind a panel or the loading overlay); false (nothing queued) otherwise.
    bool TapIfReachable(const engine::Button& button);
    void TapAt(engine::Vector2 screenPixels);                       // pixels from the bottom-left
    void Drag(engine::Vector2 from, engine::Vector2 to, int frames); // finger down, moved over `frames`, up
    bool Busy() const { return !_gesture.empty(); }                 // a gesture is still playing

private:
    friend class Autopilot;
    struct Touch {
        int phase;   // engine::TouchPhase
        engine::Vector2 position;
    };

    engine::World& _world;
    LevelObserver& _levels;
    int _firstLevel, _lastLevel;
    std::int64_t _frame = 0;
    std::vector<Touch> _gesture;   // one touch event per frame, front first
};

// One small behaviour: runs when no gesture is playing; returns true when it acted this frame, which
// keeps the rules after it waiting for the next frame. E.g. {"fight", [](auto& c) { return c.Tap("FightButton"); }}.
struct AutopilotRule {
    std::string name;
    std::function<bool(AutopilotContext&)> step;
};

// The rules the game's screens need, in priority order (AutopilotRules.cpp).
std::vector<AutopilotRule> GameRules();

// The rules of the ads (AutopilotAds.cpp), before every other: a full-screen ad is watched to its
// end and closed (a rewarded one once it has paid), the consent form accepted, and lost levels are
// retried and skipped after a rewarded ad in turn.
std::vector<AutopilotRule> AdRules();

// The rules of the main menu (Autopilot.cpp): open the squad panel once, buy the cheapest character
// the coins cover, close it, then play: the furthest unlocked level's row in open play, the play
// button in a level run (which chooses its own levels and must leave the player's coins and place
// alone). Once, during the first win's message, it pauses and goes home, and plays on from the menu.
std::vector<AutopilotRule> MenuRules(bool levelRun);

class Autopilot {
public:
    // firstLevel / lastLevel: the levels to play (1-based); 0, 0: play until stopped.
    Autopilot(engine::World& world, LevelObserver& levels, int firstLevel, int lastLevel);

    void AddRule(AutopilotRule rule);
    void Step();                                  // before each World step
    bool Finished() const;                        // the last planned level has ended
    // Why the bot gave up (a stall), or empty. With no level started at all it gives up without a failure.
    const std::string& Failure() const { return _failure; }
    bool GaveUp() const { return _gaveUp; }
    const std::string& GaveUpReason() const { return _gaveUpReason; }

    static constexpr double NoLevelSeconds = 20.0;       // without any level started by then: nothing to play
    static constexpr double StallSeconds = 300.0;        // a level longer than this, or no next level in this time

private:
    void CheckProgress();

    AutopilotContext _context;
    std::vector<AutopilotRule> _rules;
    bool _gaveUp = false;
    std::string _gaveUpReason;
    std::string _failure;
};

} // namespace app
