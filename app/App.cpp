#include "app/App.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/AudioOutput.h"
#include "app/Autopilot.h"
#include "app/GameHooks.h"
#include "app/ProgressStore.h"
#include "app/Vibration.h"
#include "app/WindowEvents.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/SceneRenderer.h"
#include "game/scenes/GameBoot.h"

namespace app {

namespace {

constexpr double DefaultFrameSeconds = 1.0 / 60.0;
constexpr double MaxRealFrameSeconds = 0.1;   // a hitch longer than this is played as this
constexpr int FallbackScreenshotEvery = 120;

// Wall-clock frame lengths for the window, capped so that a stall does not jump the game ahead.
class RealClock final : public engine::Clock {
public:
    RealClock() : _last(SDL_GetPerformanceCounter()) {}
    double NextFrameSeconds() override
    {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double seconds = static_cast<double>(now - _last) / static_cast<double>(SDL_GetPerformanceFrequency());
        _last = now;
        return std::min(seconds, MaxRealFrameSeconds);
    }

private:
    Uint64 _last;
};

void Say(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void Complain(const std::string& line)
{
    std::fprintf(stderr, "squadlanes: %s\n", line.c_str());
    std::fflush(stderr);
}

bool HasDisplay()
{
#if defined(__linux__) && !defined(__ANDROID__)
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && v[0] != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

std::filesystem::path DefaultDataFolder()
{
    char* path = SDL_GetPrefPath("", "squadlanes");
    if (path == nullptr) return engine::DataFolder();
    std::filesystem::path folder(path);
    SDL_free(path);
    return folder;
}

// Without a display and without a mode asked for, the run shows what the game does instead:
// a few levels played offscreen with pictures and a summary left in the data folder.
void UseNoDisplayFallback(AppOptions& o, const std::string& why)
{
    o.mode = RunMode::Offscreen;
    o.autoplay = true;
    if (!o.HasLevelRange()) {
        o.firstLevel = 1;
        o.lastLevel = 3;
    }
    const std::filesystem::path data = engine::DataFolder();
    if (o.screenshotDir.empty()) {
        o.screenshotDir = data / "screenshots";
        o.screenshotEvery = FallbackScreenshotEvery;
    }
    if (o.screenshot.empty()) o.screenshot = o.screenshotDir / "last.png";
    if (o.summary.empty()) o.summary = data / "summary.json";
    Say("squadlanes: " + why + "; playing levels " + std::to_string(o.firstLevel) + "-" + std::to_string(o.lastLevel) +
        " offscreen with the autopilot");
}

std::string FrameFileName(std::int64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

bool EnsureFolder(const std::filesystem::path& folder, const char* what)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Complain(std::string("cannot create the ") + what + " folder " + folder.string() + ": " + error.message());
    return !error;
}

} // namespace

int RunApp(AppOptions o)
{
    // ---- files: before anything reads a preference ----
    if (o.dataDir.empty()) o.dataDir = DefaultDataFolder();
    if (!EnsureFolder(o.dataDir, "data")) return 1;
    engine::SetDataFolder(o.dataDir);
    if (const std::string refused = OpenProgressStore(o.dataDir); !refused.empty()) {
        Complain(refused);
        return 1;
    }
    if (o.seed) engine::Random::Seed(*o.seed);

    bool fallback = false;
    if (!o.modeGiven && !HasDisplay()) {
        UseNoDisplayFallback(o, "no display (DISPLAY and WAYLAND_DISPLAY are unset)");
        fallback = true;
    }

    // ---- rendering ----
    std::unique_ptr<engine::GraphicsContext> context;
    if (o.Renders()) {
        engine::GraphicsOptions graphics;
        graphics.title = "Squad Lanes";
        graphics.offscreen = o.mode == RunMode::Offscreen;
        // Screenshots are how the game is shown, so offscreen frames are multisampled like a window's.
        graphics.msaaSamples = 4;
        auto created = engine::GraphicsContext::Create(graphics);
        if (!created && o.mode == RunMode::Window && !o.modeGiven) {
            UseNoDisplayFallback(o, "no display (" + created.Error() + ")");
            fallback = true;
            graphics.offscreen = true;
            created = engine::GraphicsContext::Create(graphics);
        }
        if (!created) {
            Complain("cannot render: " + created.Error());
            return 1;
        }
        context = std::move(created).Value();
    }
    if (!o.screenshotDir.empty() && !EnsureFolder(o.screenshotDir, "screenshot")) return 1;

    // ---- the world and the platform around it ----
    engine::World world;
    std::unique_ptr<engine::SceneRenderer> renderer;
    std::unique_ptr<WindowEvents> events;
    if (context) {
        renderer = std::make_unique<engine::SceneRenderer>(*context);
        events = std::make_unique<WindowEvents>(*context);
        events->SyncScreenSize(world);
        world.System<engine::Input>().SetMousePresent(o.mode == RunMode::Window);
    }
    AudioOutput audio(/*silent=*/o.mode != RunMode::Window);
    audio.LoadClips(std::filesystem::path(SQUADLANES_CONTENT_DIR) / "audio");
    InstallVibration();

    LevelObserver levels;
    levels.onLevelEnded = [](const LevelRecord& r) {
        Say("level " + std::to_string(r.level) + (r.won ? " won" : " lost"));
    };
    GameHooks hooks(world, levels);
    if (o.autoplay && o.HasLevelRange()) GameHooks::StartAtLevel(o.firstLevel);

    const game::BootResult boot = game::BootGame(world, {});
    if (!boot.ok) {
        Complain("the game could not start: " + boot.error);
        return 1;
    }

    std::optional<Autopilot> autopilot;
    if (o.autoplay) {
        autopilot.emplace(world, levels, o.firstLevel, o.lastLevel);
        for (AutopilotRule& rule : GameRules()) autopilot->AddRule(std::move(rule));
    }

    std::unique_ptr<engine::Clock> clock;
    if (o.fixedDt) clock = std::make_unique<engine::FixedClock>(*o.fixedDt);
    else if (o.mode == RunMode::Window) clock = std::make_unique<RealClock>();
    else clock = std::make_unique<engine::FixedClock>(DefaultFrameSeconds);

    // ---- the loop ----
    int exitCode = 0;
    bool quitSent = false;
    std::int64_t frame = 0;
    for (;;) {
        if (events && !events->Pump(world)) {
            quitSent = true;
            break;
        }
        if (autopilot) autopilot->Step();
        world.Step(clock->NextFrameSeconds());
        levels.EndFrame(world.time().deltaTime);
        audio.Update(world);
        ++frame;
        if (renderer) {
            // A minimised window does not wait for the display; keep the loop from spinning.
            if (o.mode == RunMode::Window && (SDL_GetWindowFlags(context->Window()) & SDL_WINDOW_MINIMIZED) != 0)
                SDL_Delay(16);
            renderer->Draw(world);
            if (o.screenshotEvery > 0 && frame % o.screenshotEvery == 0)
                context->WritePng((o.screenshotDir / FrameFileName(frame)).string());
        }
        if (world.IsQuitRequested()) break;
        if (o.frames && frame >= *o.frames) break;
        if (autopilot && autopilot->Finished()) break;
    }
    if (!quitSent) world.SendApplicationQuit();
    if (const std::string lost = CloseProgressStore(); !lost.empty()) {
        Complain(lost);
        exitCode = exitCode != 0 ? exitCode : ExitProgressNotSaved;
    }

    // ---- what the run leaves behind ----
    if (!o.screenshot.empty() && context) {
        if (!o.screenshot.parent_path().empty()) EnsureFolder(o.screenshot.parent_path(), "screenshot");
        if (!context->WritePng(o.screenshot.string())) {
            Complain("cannot write the screenshot " + o.screenshot.string());
            exitCode = 1;
        }
    }
    if (autopilot && autopilot->GaveUp()) {
        if (autopilot->Failure().empty()) Say("autoplay: " + autopilot->GaveUpReason());
        else {
            Complain("autoplay failed: " + autopilot->Failure());
            exitCode = 1;
        }
    }
    if (!o.summary.empty()) {
        std::string error;
        if (!o.summary.parent_path().empty()) EnsureFolder(o.summary.parent_path(), "summary");
        if (!engine::WriteTextFileAtomic(o.summary, SummaryJson(levels.Records()), &error)) {
            Complain("cannot write the summary " + o.summary.string() + ": " + error);
            exitCode = 1;
        }
    }
    if (fallback) {
        Say("screenshots: " + o.screenshotDir.string());
        Say("summary: " + o.summary.string());
    }
    return exitCode;
}

} // namespace app
