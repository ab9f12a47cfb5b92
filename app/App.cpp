#include "app/App.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "app/AdOverlayView.h"
#include "app/AudioOutput.h"
#include "app/Autopilot.h"
#include "app/FramePacer.h"
#include "app/GameHooks.h"
#include "app/ProgressStore.h"
#include "app/QuitSignals.h"
#include "app/Vibration.h"
#include "app/WindowEvents.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Random.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/SceneRenderer.h"
#include "game/core/LevelProgressionManager.h"
#include "game/scenes/GameBoot.h"
#include "sdk/ads/LocalAdNetwork.h"

namespace app {

namespace {

constexpr double DefaultFrameSeconds = 1.0 / 60.0;
constexpr int FallbackScreenshotEvery = 120;
constexpr int ExitFailed = 1;
constexpr int ExitRefused = 2; // as for a bad command line: nothing was played

// Wall-clock frame lengths for the window, cut so that a stall does not jump the game ahead.
class RealClock final : public engine::Clock {
public:
    RealClock() : _last(SDL_GetPerformanceCounter()) {}
    double NextFrameSeconds() override
    {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double seconds = static_cast<double>(now - _last) / static_cast<double>(SDL_GetPerformanceFrequency());
        _last = now;
        return std::min(seconds, LongestFrameSeconds);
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

bool EnsureFolder(const std::filesystem::path& folder, const char* what)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Complain(std::string("cannot create the ") + what + " folder " + folder.string() + ": " + error.message());
    return !error;
}

// Whether the run will be able to write `file` at its end: its folder exists or can be made, and the
// file can be opened for writing. A file that was not there before is not left behind.
bool CheckWritable(const std::filesystem::path& file, const char* what)
{
    if (!file.parent_path().empty() && !EnsureFolder(file.parent_path(), what)) return false;
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored)) {
        Complain(std::string("cannot write the ") + what + " " + file.string() + ": it is a folder");
        return false;
    }
    const bool existed = std::filesystem::exists(file, ignored);
    const bool writable = std::ofstream(file, std::ios::app).good();
    if (!existed) std::filesystem::remove(file, ignored);
    if (!writable) Complain(std::string("cannot write the ") + what + " " + file.string());
    return writable;
}

std::string FrameFileName(std::int64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

// The series this run writes must not mix with an older run's: the frames it would own go first.
bool ClearOldFrames(const std::filesystem::path& folder)
{
    static const std::regex frameName(R"(frame_\d{6,}\.png)");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || !std::regex_match(entry.path().filename().string(), frameName)) continue;
        if (!std::filesystem::remove(entry.path(), error)) break;
    }
    if (error) Complain("cannot clear the old frames in " + folder.string() + ": " + error.message());
    return !error;
}

// One run, in the order RunApp takes its steps. Members are declared in the order they must be
// torn down in reverse: the World goes before the renderer's context.
class AppRun {
public:
    explicit AppRun(AppOptions options) : _o(std::move(options)) {}
    ~AppRun() { sdk::ads::SetCurrent(nullptr); } // the network goes with the run, after the World

    std::optional<int> Prepare();
    std::optional<int> CreateContext();
    std::optional<int> PrepareOutputs();
    std::optional<int> StartGame();
    void RunLoop();
    int WriteOutputs();

private:
    void UseNoDisplayFallback(const std::string& why);
    void PaceWindow();

    AppOptions _o;
    bool _fallback = false;
    std::unique_ptr<engine::GraphicsContext> _context;
    std::shared_ptr<sdk::ads::LocalAdNetwork> _ads;
    std::unique_ptr<engine::World> _world; // made once the data folder is set
    std::unique_ptr<engine::SceneRenderer> _renderer;
    std::unique_ptr<WindowEvents> _events;
    std::optional<FramePacer> _pacer;
    std::optional<AudioOutput> _audio;
    LevelObserver _levels;
    std::optional<GameHooks> _hooks;
    std::optional<Autopilot> _autopilot;
    std::unique_ptr<engine::Clock> _clock;
    bool _quitSent = false;
};

// Without a display and without a mode asked for, the run shows what the game does instead:
// a few levels played offscreen with pictures and a summary left in the data folder.
void AppRun::UseNoDisplayFallback(const std::string& why)
{
    _fallback = true;
    _o.mode = RunMode::Offscreen;
    _o.autoplay = true;
    if (!_o.HasLevelRange()) {
        _o.firstLevel = 1;
        _o.lastLevel = 3;
    }
    const std::filesystem::path data = engine::DataFolder();
    if (_o.screenshotDir.empty()) {
        _o.screenshotDir = data / "screenshots";
        _o.screenshotEvery = FallbackScreenshotEvery;
    }
    if (_o.screenshot.empty()) _o.screenshot = _o.screenshotDir / "last.png";
    if (_o.summary.empty()) _o.summary = data / "summary.json";
    Say("squadlanes: " + why + "; playing levels " + std::to_string(_o.firstLevel) + "-" + std::to_string(_o.lastLevel) +
        " offscreen with the autopilot");
}

// The data folder, before anything reads a preference; the seed; what to do without a display.
std::optional<int> AppRun::Prepare()
{
    if (_o.dataDir.empty()) _o.dataDir = DefaultDataFolder();
    if (!EnsureFolder(_o.dataDir, "data")) return ExitFailed;
    engine::SetDataFolder(_o.dataDir);
    if (const std::string refused = OpenProgressStore(_o.dataDir); !refused.empty()) {
        Complain(refused);
        return ExitFailed;
    }
    if (_o.seed) engine::Random::Seed(*_o.seed);
    if (!_o.modeGiven && !HasDisplay()) UseNoDisplayFallback("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    return std::nullopt;
}

// The window or the offscreen context, and what reads and draws through it. A headless run has
// none, but the game sees the same screen an offscreen run's window gives it, so that both
// modes play the same game from the same seed.
std::optional<int> AppRun::CreateContext()
{
    _world = std::make_unique<engine::World>();
    engine::GraphicsOptions graphics;
    engine::Input& input = _world->System<engine::Input>();
    if (!_o.Renders()) {
        input.SetScreenSize({static_cast<float>(graphics.width), static_cast<float>(graphics.height)});
        return std::nullopt;
    }
    graphics.title = "Squad Lanes";
    graphics.offscreen = _o.mode == RunMode::Offscreen;
    // Screenshots are how the game is shown, so offscreen frames are multisampled like a window's.
    graphics.msaaSamples = 4;
    auto created = engine::GraphicsContext::Create(graphics);
    if (!created && _o.mode == RunMode::Window && !_o.modeGiven) {
        UseNoDisplayFallback("no display (" + created.Error() + ")");
        graphics.offscreen = true;
        created = engine::GraphicsContext::Create(graphics);
    }
    if (!created) {
        Complain("cannot render: " + created.Error());
        return ExitFailed;
    }
    _context = std::move(created).Value();
    _renderer = std::make_unique<engine::SceneRenderer>(*_context);
    _events = std::make_unique<WindowEvents>(*_context);
    _events->SyncScreenSize(*_world);
    input.SetMousePresent(_o.mode == RunMode::Window);
    if (_o.mode == RunMode::Window) {
        SDL_DisplayMode display{};
        const int refresh = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(_context->Window()), &display) == 0
                                ? display.refresh_rate
                                : 0;
        if (const std::optional<double> period = PacedFramePeriod(SDL_GL_GetSwapInterval() != 0, refresh))
            _pacer.emplace(*period);
    }
    return std::nullopt;
}

// Every file the run writes at its end is checked now, so a bad path costs no run.
std::optional<int> AppRun::PrepareOutputs()
{
    if (!_o.screenshotDir.empty() && (!EnsureFolder(_o.screenshotDir, "screenshot") || !ClearOldFrames(_o.screenshotDir)))
        return ExitRefused;
    if (!_o.screenshot.empty() && !CheckWritable(_o.screenshot, "screenshot")) return ExitRefused;
    if (!_o.summary.empty() && !CheckWritable(_o.summary, "summary")) return ExitRefused;
    return std::nullopt;
}

// Sound, the game's hooks, the game itself, and the autopilot with its levels.
std::optional<int> AppRun::StartGame()
{
    _audio.emplace(/*silent=*/_o.mode != RunMode::Window);
    _audio->LoadClips(std::filesystem::path(SQUADLANES_CONTENT_DIR) / "audio");
    InstallVibration();

    _levels.onLevelEnded = [](const LevelRecord& r) {
        Say("level " + std::to_string(r.level) + (r.won ? " won" : " lost"));
    };
    _hooks.emplace(*_world, _levels);

    // The ads stand in for the platform's from the start, so the game finds them when it boots.
    _ads = std::make_shared<sdk::ads::LocalAdNetwork>();
    sdk::ads::SetCurrent(_ads);
    AdOverlayView::Install(*_world, _ads);

    game::BootOptions boot;
    if (_o.autoplay && _o.HasLevelRange()) boot.levelRun = game::LevelRun::Of(_o.firstLevel - 1, _o.lastLevel - 1);
    const game::BootResult booted = game::BootGame(*_world, boot);
    if (booted.levelRunRefused) {
        Complain("--levels " + std::to_string(_o.firstLevel) + "-" + std::to_string(_o.lastLevel) + ": " + booted.error);
        return ExitRefused;
    }
    if (!booted.ok) {
        Complain("the game could not start: " + booted.error);
        return ExitFailed;
    }

    if (_o.autoplay) {
        _autopilot.emplace(*_world, _levels, _o.firstLevel, _o.lastLevel);
        for (AutopilotRule& rule : AdRules()) _autopilot->AddRule(std::move(rule));
        for (AutopilotRule& rule : MenuRules(_o.HasLevelRange())) _autopilot->AddRule(std::move(rule));
        for (AutopilotRule& rule : GameRules()) _autopilot->AddRule(std::move(rule));
    }
    if (_o.fixedDt) _clock = std::make_unique<engine::FixedClock>(*_o.fixedDt);
    else if (_o.mode == RunMode::Window) _clock = std::make_unique<RealClock>();
    else _clock = std::make_unique<engine::FixedClock>(DefaultFrameSeconds);
    return std::nullopt;
}

// A minimised window does not wait for the display, and a window whose swaps do not wait for it
// keeps to the display's rate itself; neither spins.
void AppRun::PaceWindow()
{
    if (_o.mode != RunMode::Window) return;
    if ((SDL_GetWindowFlags(_context->Window()) & SDL_WINDOW_MINIMIZED) != 0) SDL_Delay(16);
    else if (_pacer) {
        const double now = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
        if (const double wait = _pacer->SecondsToWait(now); wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
}

void AppRun::RunLoop()
{
    std::int64_t frame = 0;
    while (!QuitSignalled()) {
        if (_events && !_events->Pump(*_world)) {
            _quitSent = true;
            break;
        }
        if (_autopilot) _autopilot->Step();
        _world->Step(_clock->NextFrameSeconds());
        _levels.EndFrame(_world->time().deltaTime);
        _audio->Update(*_world);
        ++frame;
        if (_renderer) {
            PaceWindow();
            _renderer->Draw(*_world);
            if (_o.screenshotEvery > 0 && frame % _o.screenshotEvery == 0)
                _context->WritePng((_o.screenshotDir / FrameFileName(frame)).string());
        }
        if (_world->IsQuitRequested()) break;
        if (_o.frames && frame >= *_o.frames) break;
        if (_autopilot && _autopilot->Finished()) break;
    }
    if (!_quitSent) _world->SendApplicationQuit();
}

// What the run leaves behind: the saved progress, the last picture, the autopilot's verdict and the summary.
int AppRun::WriteOutputs()
{
    int exitCode = 0;
    if (const std::string lost = CloseProgressStore(); !lost.empty()) {
        Complain(lost);
        exitCode = ExitProgressNotSaved;
    }
    if (!_o.screenshot.empty() && _context && !_context->WritePng(_o.screenshot.string())) {
        Complain("cannot write the screenshot " + _o.screenshot.string());
        exitCode = ExitFailed;
    }
    if (_autopilot && _autopilot->GaveUp()) {
        if (_autopilot->Failure().empty()) Say("autoplay: " + _autopilot->GaveUpReason());
        else {
            Complain("autoplay failed: " + _autopilot->Failure());
            exitCode = ExitFailed;
        }
    }
    if (!_o.summary.empty()) {
        std::string error;
        if (!engine::WriteTextFileAtomic(_o.summary, SummaryJson(_levels.Records()), &error)) {
            Complain("cannot write the summary " + _o.summary.string() + ": " + error);
            exitCode = ExitFailed;
        }
    }
    if (_fallback) {
        Say("screenshots: " + _o.screenshotDir.string());
        Say("summary: " + _o.summary.string());
    }
    return exitCode;
}

} // namespace

int RunApp(AppOptions options)
{
    InstallQuitSignals();
    AppRun run(std::move(options));
    if (auto refused = run.Prepare()) return *refused;
    if (auto refused = run.CreateContext()) return *refused;
    if (auto refused = run.PrepareOutputs()) return *refused;
    if (auto refused = run.StartGame()) return *refused;
    run.RunLoop();
    return run.WriteOutputs();
}

} // namespace app
