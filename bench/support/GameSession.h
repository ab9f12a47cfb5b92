#pragma once
// The real game booted headless for one bench run: a fresh data folder of its own, a quiet log
// whose warnings and errors are counted, a fixed seed, fixed 1/60 s frames, and no network (each
// request fails in the frame it is sent), so nothing reaches the play by the wall clock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace game {
class ContentDatabase;
class Player;
} // namespace game

namespace bench {

inline constexpr double Frame = 1.0 / 60.0;
int FramesIn(double seconds);

// Writes the content folder the game boots from into the path given; returns what went wrong,
// empty when nothing did.
using ContentWriter = std::function<std::string(const std::filesystem::path&)>;

class GameSession {
public:
    // Boots the game straight into the "Gameplay" scene, from the shipped content or from what
    // `writeContent` writes; `edit` changes the freshly loaded records, which the scene built at
    // the first frame reads. `ok` false with `error` when the game could not boot.
    GameSession(std::uint32_t seed, const std::function<void(game::ContentDatabase&)>& edit,
                const ContentWriter& writeContent = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void Step(int frames = 1);
    // Steps until `done` holds, for at most `seconds` of game time; whether it holds.
    bool StepUntil(const std::function<bool()>& done, double seconds);
    // A finger on the button's centre, lifted on the next frame; false when it cannot be pressed.
    bool Tap(std::string_view name);

    engine::GameObject* Widget(std::string_view name) const; // the active UI object of that name
    bool FightReady() const; // the fight button is up and no loading panel covers it
    std::vector<game::Player*> LivingMembers() const;

    std::unique_ptr<engine::World> world;
    bool ok = false;
    std::string error;
    int warnings = 0;
    int errors = 0;

private:
    std::filesystem::path _folder;
    engine::Log::HookId _hook = 0;
};

} // namespace bench
