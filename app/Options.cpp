/*
 * Turns the argument list into AppOptions or one error sentence. ParseOptions reads the arguments
 * left to right, checking each value on its own, and only then checks how the options combine, so
 * their order on the command line does not matter. The first mistake ends the parse. A repeated
 * option overwrites its earlier value. The small parsers above it accept a text only if all of it
 * is a number.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace app {

namespace {

// Succeeds only when the number uses up the whole text: "12x" stops at the x and fails, though out
// already holds 12. Leading spaces and a plus sign are refused, and a value too large for T comes
// back as an error code.
template <class T>
bool ParseNumber(const std::string& text, T& out)
{
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseSeconds(const std::string& text, double& out)
{
    // from_chars for double is missing from older standard libraries; strtod with a full-match check.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite refuses these.
    // The end check refuses trailing text such as "0.1s".
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// "1-3" gives 1 and 3, and "4" gives 4 and 4. The split is at the first dash, so "-2" has an empty
// first half and fails, while "1--2" yields 1 and -2, which the caller refuses as ending before it
// starts.
bool ParseLevels(const std::string& text, int& first, int& last)
{
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseNumber(text, first)) return false;
        last = first;
        return true;
    }
    return ParseNumber(text.substr(0, dash), first) && ParseNumber(text.substr(dash + 1), last);
}

std::string SecondsText(double seconds)
{
    char text[32];
    // %g keeps six significant digits at most and drops trailing zeros, so 0.1 prints as "0.1" and
    // the text fits the buffer easily.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

// The frame limit is built in from LongestFrameSeconds, the same constant ParseOptions checks
// against, so the help and the check cannot drift apart.
std::string UsageText()
{
    return "usage: squadlanes [options]\n"
           "\n"
           "Plays the game in a window. Without a display, and without --headless or --offscreen, it plays\n"
           "levels 1-3 offscreen with the autopilot and writes screenshots and a summary to the data folder.\n"
           "\n"
           "modes:\n"
           "  --headless             no window and no rendering: the game logic alone\n"
           "  --offscreen            render without a display (SDL's offscreen driver)\n"
           "  --autoplay             a bot plays, tapping the real buttons and dragging\n"
           "  --levels A-B           with --autoplay: play levels A to B (1-based) in order, one try each,\n"
           "                         then quit; the player's saved level stays where it was\n"
           "\n"
           "time:\n"
           "  --frames N             stop after N frames\n"
           "  --fixed-dt S           every frame lasts S seconds, at most " + SecondsText(LongestFrameSeconds) + " (deterministic; the default\n"
           "                         offscreen and headless is 1/60)\n"
           "  --seed N               seed of the game's random numbers\n"
           "\n"
           "files:\n"
           "  --data-dir DIR         prefs, cache and reports (default: the per-user data folder)\n"
           "  --screenshot FILE      PNG of the last frame\n"
           "  --screenshot-dir DIR   with --screenshot-every N: a PNG every N frames (the frames of an\n"
           "                         earlier run in DIR are removed first)\n"
           "  --screenshot-every N\n"
           "  --summary FILE         JSON with one entry per level played\n"
           "  --help                 this text\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    AppOptions& o = parsed.options;
    // Returns a copy of parsed, so the options read before the mistake come along with the error
    // text.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    bool headless = false, offscreen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string v;
        // Takes the next argument and moves i onto it, so the loop does not read the value as an
        // option. Anything starting with "--" counts as the next option: "--frames --seed 5"
        // reports a missing number. A single dash passes, so "--frames -5" reaches the range
        // check.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
            out = args[++i];
            return true;
        };
        // An empty path would quietly mean the default; it is a mistake in the command line instead.
        auto path = [&](std::filesystem::path& out, const char* needs) -> std::optional<std::string> {
            if (!value(v)) return arg + " needs " + needs;
            if (v.empty()) return arg + " needs " + needs + ", got an empty one";
            out = v;
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--offscreen") {
            offscreen = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--levels") {
            if (!value(v)) return fail("--levels needs a range, e.g. --levels 1-3");
            if (!ParseLevels(v, o.firstLevel, o.lastLevel))
                return fail("--levels takes A-B with whole numbers, got \"" + v + "\"");
            // Refusing 0 keeps firstLevel 0 free to mean that no range was given, which
            // HasLevelRange relies on.
            if (o.firstLevel < 1) return fail("--levels starts at level 1, got \"" + v + "\"");
            if (o.lastLevel < o.firstLevel) return fail("--levels " + v + " ends before it starts");
        } else if (arg == "--frames") {
            std::int64_t n = 0;
            if (!value(v)) return fail("--frames needs a number of frames");
            if (!ParseNumber(v, n) || n < 1) return fail("--frames takes a whole number of at least 1, got \"" + v + "\"");
            o.frames = n;
        } else if (arg == "--fixed-dt") {
            double s = 0;
            if (!value(v)) return fail("--fixed-dt needs seconds per frame, e.g. 0.0166667");
            if (!ParseSeconds(v, s) || s <= 0 || s > LongestFrameSeconds)
                return fail("--fixed-dt takes seconds above 0 and at most " + SecondsText(LongestFrameSeconds) +
                            " (the game's longest frame), got \"" + v + "\"");
            o.fixedDt = s;
        } else if (arg == "--seed") {
            std::uint32_t n = 0;
            if (!value(v)) return fail("--seed needs a number");
            // The unsigned 32-bit type does the range check: "-1" and "4294967296" both fail to
            // parse.
            if (!ParseNumber(v, n)) return fail("--seed takes a whole number from 0 to 4294967295, got \"" + v + "\"");
            o.seed = n;
        } else if (arg == "--data-dir") {
            if (auto error = path(o.dataDir, "a folder")) return fail(*error);
        } else if (arg == "--screenshot") {
            if (auto error = path(o.screenshot, "a file name")) return fail(*error);
        } else if (arg == "--screenshot-dir") {
            if (auto error = path(o.screenshotDir, "a folder")) return fail(*error);
        } else if (arg == "--screenshot-every") {
            if (!value(v)) return fail("--screenshot-every needs a number of frames");
            // Parsed straight into the option, where 0 means not given; the checks after the loop
            // depend on that.
            if (!ParseNumber(v, o.screenshotEvery) || o.screenshotEvery < 1)
                return fail("--screenshot-every takes a whole number of at least 1, got \"" + v + "\"");
        } else if (arg == "--summary") {
            if (auto error = path(o.summary, "a file name")) return fail(*error);
        } else {
            return fail("unknown option \"" + arg + "\" (see --help)");
        }
    }
    // Help skips the combination checks, so "--help --levels 1-2" works without --autoplay. A bad
    // or unknown option anywhere on the line has already failed by now.
    if (o.help) return parsed;
    if (headless && offscreen) return fail("--headless and --offscreen exclude each other");
    // Recorded separately because mode is Window both by default and when no mode option was
    // given.
    o.modeGiven = headless || offscreen;
    o.mode = headless ? RunMode::Headless : offscreen ? RunMode::Offscreen : RunMode::Window;
    if (o.HasLevelRange() && !o.autoplay) return fail("--levels needs --autoplay");
    // The folder and the interval are useless alone, so each one demands the other.
    if (!o.screenshotDir.empty() && o.screenshotEvery == 0) return fail("--screenshot-dir needs --screenshot-every N");
    if (o.screenshotEvery > 0 && o.screenshotDir.empty()) return fail("--screenshot-every needs --screenshot-dir DIR");
    if (headless && (!o.screenshot.empty() || !o.screenshotDir.empty()))
        return fail("screenshots need rendering: use --offscreen instead of --headless");
    return parsed;
}

} // namespace app
