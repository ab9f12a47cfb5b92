// Runs the built executable as a player or a script would, and checks what it leaves behind.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Prefs.h"
#include "game/core/GlobalConstants.h"

namespace {

namespace fs = std::filesystem;

// Starts the built game as a separate process and judges it by its exit status, its two output
// streams and the files it writes. SmokeTest gives a test its own folder; Run sends the streams
// there, and the tests read them back next to the summary, the pictures and the saved progress.
// Where a run may have to render, SKIP_WITHOUT_CONTEXT comes before the other checks on its
// result. QuitSignalTest forks the game itself instead of calling Run, because Run waits for the
// end and yields no process id to signal.
const std::string Binary = SQUADLANES_BINARY_DIR "/app/squadlanes";

struct RunResult {
    // Stays -1 when no normal exit was seen, which matches none of the statuses the tests expect.
    int code = -1;
    std::string out;
    std::string err;
};

// A file that does not exist reads as empty text, not as an error. QuitSignalTest leans on this
// when it polls for output the child may not have created yet.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value has to be exactly "true": CI=1 counts as a local machine. The null test comes first
// because strcmp must not get an unset variable.
bool RunningInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

class SmokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // The process id keeps test programs running side by side apart, and the counter does so
        // for tests within one program. Ids are reused in time, so a leftover folder of the same
        // name is cleared first.
        dir = fs::temp_directory_path() / ("squadlanes-smoke-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        // Makes the folder itself but no "data" inside it, so a test that finds "data" afterwards
        // knows the game created it.
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failed cleanup without throwing, so it cannot
        // change the test's result.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Runs the game with `arguments`; `environment` is put before the command (e.g. "env -u DISPLAY").
    RunResult Run(const std::string& arguments, const std::string& environment = "") const
    {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        // Binary and the two stream paths are quoted here, but `arguments` reaches the shell as it
        // stands. Callers quote their own paths, and a case such as --summary '' arrives at the
        // game as an empty argument. Input comes from /dev/null, so the game can never wait on a
        // terminal.
        const std::string command = environment + (environment.empty() ? "" : " ") + "'" + Binary + "' " + arguments +
                                    " > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
        const int status = std::system(command.c_str());
        RunResult r;
        // system() returns a wait status, not the exit code: on Linux an exit with 2 comes back as
        // 512 and has to be unpacked. A game killed by a signal shows up as -1 or as the shell's
        // 128 plus the signal number.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    std::string DataDir() const { return "--data-dir '" + (dir / "data").string() + "'"; }
    std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

    // Parses with exceptions off: missing or broken text gives a discarded value, for which
    // is_array() is false, so the callers' assertions fail in words instead of a throw.
    static nlohmann::json ReadJson(const fs::path& file) { return nlohmann::json::parse(ReadFile(file), nullptr, false); }
    // Moves on by the length of `part`, so matches do not overlap: "aa" is found twice in "aaaa".
    // `part` must not be empty, or the search would stay in place for ever.
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    // Compares the eight signature bytes and wants at least one byte after them; the picture
    // itself is not decoded.
    static bool IsPng(const fs::path& file)
    {
        const std::string bytes = ReadFile(file);
        return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    }

    // An offscreen run that could not get a GL context is skipped here, and fails under CI.
    bool NoContext(const RunResult& r) const { return r.code == 1 && r.err.find("cannot render") != std::string::npos; }

    fs::path dir;
};

// Has to be a macro: FAIL and GTEST_SKIP return from the function they stand in, and from a helper
// they would leave just the helper. The do-while makes it one statement, so it can follow an `if`.
// Use it before asserting on the exit code, since a run without a context exits with 1.
#define SKIP_WITHOUT_CONTEXT(result)                                                            \
    do {                                                                                        \
        if (NoContext(result)) {                                                                \
            if (RunningInCi()) FAIL() << "CI always renders: " << (result).err;                 \
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine: " << (result).err;         \
        }                                                                                       \
    } while (false)

TEST_F(SmokeTest, RunsHeadlessForAFewHundredFrames)
{
    const RunResult r = Run("--headless --frames 300 --fixed-dt 0.0166667 --seed 7 " + DataDir());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(dir / "data"));
}

TEST_F(SmokeTest, HelpListsTheOptions)
{
    const RunResult r = Run("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* option : {"--headless", "--offscreen", "--autoplay", "--levels", "--frames", "--fixed-dt", "--seed",
                               "--data-dir", "--screenshot", "--screenshot-dir", "--screenshot-every", "--summary"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(SmokeTest, BadOptionsExitWithAMessage)
{
    // `says` must occur exactly once in the error output. Where it is a bare option name such as
    // "--frames", a message that named the option twice would fail too.
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option"},
        {"--levels 3-1 --autoplay --headless", "ends before it starts"},
        {"--levels 0-2 --autoplay --headless", "starts at level 1"},
        {"--levels two --autoplay --headless", "--levels"},
        {"--levels 1-2 --headless", "needs --autoplay"},
        {"--frames -5 --headless", "--frames"},
        {"--frames abc --headless", "--frames"},
        {"--frames", "--frames needs"},
        {"--fixed-dt 0 --headless", "--fixed-dt"},
        {"--fixed-dt fast --headless", "--fixed-dt"},
        {"--seed -1 --headless", "--seed"},
        {"--headless --offscreen", "exclude each other"},
        {"--headless --screenshot shot.png", "need rendering"},
        {"--fixed-dt 0.25 --headless", "at most 0.1 (the game's longest frame)"},
        {"--fixed-dt 1 --headless", "at most 0.1"},
        {"--headless --data-dir ''", "--data-dir needs a folder, got an empty one"},
        {"--offscreen --screenshot ''", "--screenshot needs a file name, got an empty one"},
        {"--offscreen --screenshot-every 5 --screenshot-dir ''", "--screenshot-dir needs a folder, got an empty one"},
        {"--headless --summary ''", "--summary needs a file name, got an empty one"},
        {"--headless --autoplay --levels 1000-1000", "--levels 1000-1000: there is no level 1000"},
        {"--headless --autoplay --levels 1-999", "there is no level 999: the content has levels 1 to"},
        {"--offscreen --screenshot-dir shots", "--screenshot-every"},
        {"--offscreen --screenshot-every 0 --screenshot-dir shots", "--screenshot-every"},
    };
    for (const auto& c : cases) {
        // The data folder goes first so that the case's own arguments end the line: a lone
        // --frames then really has no value after it, and an empty --data-dir comes after the good
        // one.
        const RunResult r = Run(DataDir() + " " + c.arguments);
        // Status 2 stands for a refused command line, apart from the 1 that NoContext looks for.
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_EQ(Count(r.err, c.says), 1u) << c.arguments << ": said once: " << r.err;
        EXPECT_EQ(r.out.find("level "), std::string::npos) << c.arguments << ": nothing plays";
        EXPECT_NE(r.err.find("squadlanes: "), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
    }
}

TEST_F(SmokeTest, WritesAnEmptySummaryWhenNoLevelWasPlayed)
{
    // The "out" folder does not exist yet, so the game has to create it to write the summary.
    const fs::path summary = dir / "out" / "summary.json";
    const RunResult r = Run("--headless --autoplay --frames 90 --summary '" + summary.string() + "' " + DataDir());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto parsed = nlohmann::json::parse(ReadFile(summary), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << ReadFile(summary);
    ASSERT_TRUE(parsed.is_array());
    // An empty array passes without a turn of this loop; a record that is there must carry the
    // full set of keys.
    for (const auto& level : parsed) {
        for (const char* key : {"level", "result", "gameSeconds", "frames", "enemiesKilled", "pickupsTaken", "gatesPassed",
                                "peakCrowd", "peakMembers", "peakClones", "peakEnemies", "peakProjectiles"})
            EXPECT_TRUE(level.contains(key)) << key;
    }
}

TEST_F(SmokeTest, OffscreenRunWritesScreenshots)
{
    const fs::path shot = dir / "shot.png";
    const fs::path series = dir / "series";
    fs::create_directories(series);
    // Frame 999 lies beyond the 30 frames played, so this run cannot overwrite it. It can be gone
    // afterwards only if old frames were cleared, while notes.txt shows that other files are
    // spared.
    std::ofstream(series / "frame_000999.png") << "an older run's frame";
    std::ofstream(series / "notes.txt") << "not a frame";
    const RunResult r = Run("--offscreen --frames 30 --screenshot '" + shot.string() + "' --screenshot-dir '" +
                            series.string() + "' --screenshot-every 10 " + DataDir());
    SKIP_WITHOUT_CONTEXT(r);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsPng(shot));
    std::vector<std::string> files;
    // A directory is listed in no particular order, hence the sort before comparing. Thirty frames
    // with a picture every 10 give 10, 20 and 30.
    for (const auto& entry : fs::directory_iterator(series)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame_000010.png", "frame_000020.png", "frame_000030.png", "notes.txt"}))
        << "this run's frames alone, and nothing but frames removed";
    for (const char* frame : {"frame_000010.png", "frame_000020.png", "frame_000030.png"})
        EXPECT_TRUE(IsPng(series / frame)) << frame;
}

TEST_F(SmokeTest, WithoutADisplayItPlaysOffscreenAndSaysWhereThePicturesAre)
{
    // Taking both variables away gives the same start on a desktop as on a server. No mode, level
    // range or output path is passed, so what is checked below are the game's own defaults.
    const RunResult r = Run("--frames 20 " + DataDir(), "env -u DISPLAY -u WAYLAND_DISPLAY");
    SKIP_WITHOUT_CONTEXT(r);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("levels 1-3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("screenshots: " + (dir / "data" / "screenshots").string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("summary: " + (dir / "data" / "summary.json").string()), std::string::npos) << r.out;
    EXPECT_TRUE(IsPng(dir / "data" / "screenshots" / "last.png"));
    EXPECT_TRUE(fs::exists(dir / "data" / "summary.json"));
}

TEST_F(SmokeTest, OutputsThatCannotBeWrittenAreRefusedBeforeAnythingPlays)
{
    // A regular file used as a parent folder makes creation fail even for root, which permission
    // bits would not.
    std::ofstream(dir / "a-file") << "in the way";
    fs::create_directories(dir / "a-folder");
    const struct {
        std::string arguments;
        std::string says;
        bool renders;
    } cases[] = {
        {"--summary " + Quoted(dir / "a-file" / "summary.json"), "cannot create the summary folder", false},
        {"--summary " + Quoted(dir / "a-folder"), "cannot write the summary " + (dir / "a-folder").string() + ": it is a folder", false},
        {"--offscreen --screenshot " + Quoted(dir / "a-file" / "shot.png"), "cannot create the screenshot folder", true},
        {"--offscreen --screenshot-every 10 --screenshot-dir " + Quoted(dir / "a-file"), "cannot create the screenshot folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The frame count is far more than the test needs: a run that noticed the bad path only at
        // its end would play levels first and print them, which the check on "level " below
        // catches.
        const RunResult r = Run((c.renders ? "" : "--headless ") + c.arguments + " --autoplay --frames 100000 " + DataDir());
        if (c.renders) SKIP_WITHOUT_CONTEXT(r);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(Count(r.err, c.says), 1u) << "said once, at the start: " << r.err;
        EXPECT_EQ(r.out.find("level "), std::string::npos) << "nothing plays: " << r.out;
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "a-file")) << "nothing is written over";
}

TEST_F(SmokeTest, ALevelRunPlaysItsLevelsAndLeavesThePlayersPlace)
{
    const fs::path data = dir / "data";
    const fs::path prefsFile = data / engine::Prefs::DefaultFileName;
    using game::GlobalConstants;
    const struct {
        const char* name;
        int current, highest; // -1: a fresh save
    } saves[] = {
        {"an advanced save", 9, 12},
        {"a fresh save", -1, -1},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        // Both saves share one folder, so the first round's progress must go before the second, or
        // the fresh save would not be fresh.
        fs::remove_all(data);
        fs::create_directories(data);
        if (save.current >= 0) {
            engine::Prefs prefs(prefsFile);
            prefs.SetInt(GlobalConstants::PrefsCurrentLevel, save.current);
            prefs.SetInt(GlobalConstants::PrefsHighestLevelUnlocked, save.highest);
            ASSERT_TRUE(prefs.Save());
        }
        const fs::path summary = dir / "summary.json";
        const RunResult r = Run("--headless --autoplay --levels 3-4 --seed 7 --summary " + Quoted(summary) + " " + DataDir());
        ASSERT_EQ(r.code, 0) << r.err;
        const nlohmann::json played = ReadJson(summary);
        ASSERT_TRUE(played.is_array() && played.size() == 2) << played.dump();
        // Records follow the range asked for, so the first one is level 3 and not level 1.
        EXPECT_EQ(played[0]["level"], 3) << "named by the level that ran";
        EXPECT_EQ(played[1]["level"], 4);
        EXPECT_NE(r.out.find("level 3 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("level 4 "), std::string::npos) << r.out;

        const engine::Prefs after(prefsFile);
        // For the fresh save the default of -1 equals save.current, so the check holds when the
        // run left the key unwritten. For the advanced save it must still read 9.
        EXPECT_EQ(after.GetInt(GlobalConstants::PrefsCurrentLevel, -1), save.current) << "the player's place stays";
        // The fresh save's -1 becomes 0 here, the same as the default for a missing key; the
        // advanced save must keep its 12.
        EXPECT_EQ(after.GetInt(GlobalConstants::PrefsHighestLevelUnlocked, 0), std::max(save.highest, 0))
            << "levels 3 and 4 are not the player's to unlock";
    }
}

TEST_F(SmokeTest, HeadlessAndOffscreenPlayTheSameGameFromTheSameSeed)
{
    nlohmann::json summaries[2];
    const char* modes[] = {"--headless", "--offscreen"};
    for (int i = 0; i < 2; ++i) {
        const fs::path summary = dir / (std::string("summary") + std::to_string(i) + ".json");
        // A data folder per mode keeps the second run from starting with the first one's progress,
        // and the fixed step makes the game's time independent of how fast frames are drawn.
        const RunResult r = Run(std::string(modes[i]) + " --autoplay --levels 1-2 --seed 7 --fixed-dt 0.0166667 --summary " +
                                Quoted(summary) + " --data-dir " + Quoted(dir / ("data" + std::to_string(i))));
        SKIP_WITHOUT_CONTEXT(r);
        ASSERT_EQ(r.code, 0) << modes[i] << ": " << r.err;
        summaries[i] = ReadJson(summary);
        ASSERT_TRUE(summaries[i].is_array() && summaries[i].size() == 2) << modes[i] << ": " << summaries[i].dump();
    }
    // Compares the whole summaries, so one differing count or time in either level fails the test.
    EXPECT_EQ(summaries[0], summaries[1]) << "headless:\n" << summaries[0].dump(1) << "\noffscreen:\n" << summaries[1].dump(1);
}

// A run started as a script would start it, stopped by a signal once it plays.
class QuitSignalTest : public SmokeTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignalTest, EndsAHeadlessRunWithItsSummaryAndProgress)
{
    const fs::path out = dir / "stdout.txt", summary = dir / "summary.json", data = dir / "data";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        // Opened for both reading and writing because the one descriptor serves as input and as
        // error output.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        // Without --levels the autopilot plays until it is stopped.
        ::execl(Binary.c_str(), Binary.c_str(), "--headless", "--autoplay", "--seed", "7", "--data-dir", data.c_str(),
                "--summary", summary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits for the first finished level, however slow the machine (a cap only against a hang).
    bool played = false;
    // At most 1200 waits of 100 ms, so about two minutes before the run is taken for hung.
    for (int i = 0; i < 1200 && !played; ++i) {
        // The space after the number keeps "level 10" from passing for level 1. Waiting for this
        // line means there is a finished level to save when the signal arrives.
        played = ReadFile(out).find("level 1 ") != std::string::npos;
        if (!played) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(child, played ? GetParam() : SIGKILL);
    int status = 0;
    // The child is collected before `played` is asserted, so a failed test leaves no process
    // behind; a run that never finished a level has been sent SIGKILL just above, so this wait
    // ends.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(played) << "the run never finished a level";
    // A signal left to its default action ends the process without a normal exit, so this holds
    // only if the game caught it and shut itself down.
    ASSERT_TRUE(WIFEXITED(status)) << "the signal killed the run instead of ending it";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const nlohmann::json levels = ReadJson(summary);
    ASSERT_TRUE(levels.is_array() && !levels.empty()) << ReadFile(summary);
    EXPECT_EQ(levels[0]["level"], 1);
    // The data folder started out empty, so the key can only come from this run. Unlike a run with
    // --levels, this one does move the player's progress.
    EXPECT_TRUE(engine::Prefs(data / engine::Prefs::DefaultFileName).HasKey(game::GlobalConstants::PrefsHighestLevelUnlocked))
        << "the progress of the finished level is saved";
}

// The name generator gives readable test names that end in Sigint or Sigterm instead of an index.
INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == SIGINT ? "Sigint" : "Sigterm"; });

} // namespace
