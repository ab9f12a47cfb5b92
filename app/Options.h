#pragma once
// The command line of the executable: what to run (a window, offscreen or headless), for how long,
// and where its files go.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The longest frame the game plays: a window's hitch is cut to it, and --fixed-dt may not exceed it.
inline constexpr double LongestFrameSeconds = 0.1;

enum class RunMode {
    Window,      // a window on the display, real-time clock
    Offscreen,   // rendered without a display (SDL's offscreen driver)
    Headless,    // no window and no GL: the logic alone
};

struct AppOptions {
    RunMode mode = RunMode::Window;
    bool modeGiven = false;                   // --headless or --offscreen was on the command line
    bool autoplay = false;                    // a bot plays through the real input
    int firstLevel = 0;                       // --levels A-B (1-based); 0 when not given; checked against the content at boot
    int lastLevel = 0;
    std::optional<std::int64_t> frames;       // stop after this many frames
    std::optional<double> fixedDt;            // seconds per frame, at most LongestFrameSeconds; a fixed clock
    std::optional<std::uint32_t> seed;        // the game's random seed
    std::filesystem::path dataDir;            // empty: the per-user folder
    std::filesystem::path screenshot;         // PNG of the last frame
    std::filesystem::path screenshotDir;      // PNG every screenshotEvery frames
    int screenshotEvery = 0;
    std::filesystem::path summary;            // JSON of the levels played
    bool help = false;

    bool Renders() const { return mode != RunMode::Headless; }
    bool HasLevelRange() const { return firstLevel > 0; }
};

struct ParsedOptions {
    AppOptions options;
    std::string error;                        // empty when the command line is good
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);   // without the program name
std::string UsageText();

} // namespace app
