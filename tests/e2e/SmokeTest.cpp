// Runs the built executable as a player or a script would, and checks what it leaves behind.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string Binary = SQUADLANES_BINARY_DIR "/app/squadlanes";

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
        dir = fs::temp_directory_path() / ("squadlanes-smoke-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Runs the game with `arguments`; `environment` is put before the command (e.g. "env -u DISPLAY").
    RunResult Run(const std::string& arguments, const std::string& environment = "") const
    {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string command = environment + (environment.empty() ? "" : " ") + "'" + Binary + "' " + arguments +
                                    " > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
        const int status = std::system(command.c_str());
        RunResult r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    std::string DataDir() const { return "--data-dir '" + (dir / "data").string() + "'"; }

    static bool IsPng(const fs::path& file)
    {
        const std::string bytes = ReadFile(file);
        return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    }

    // An offscreen run that could not get a GL context is skipped here, and fails under CI.
    bool NoContext(const RunResult& r) const { return r.code == 1 && r.err.find("cannot render") != std::string::npos; }

    fs::path dir;
};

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
        {"--offscreen --screenshot-dir shots", "--screenshot-every"},
        {"--offscreen --screenshot-every 0 --screenshot-dir shots", "--screenshot-every"},
    };
    for (const auto& c : cases) {
        const RunResult r = Run(std::string(c.arguments) + " " + DataDir());
        EXPECT_EQ(r.code, 2) << c.arguments;
        EXPECT_NE(r.err.find("squadlanes: "), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.arguments << ": " << r.err;
    }
}

TEST_F(SmokeTest, WritesAnEmptySummaryWhenNoLevelWasPlayed)
{
    const fs::path summary = dir / "out" / "summary.json";
    const RunResult r = Run("--headless --autoplay --frames 90 --summary '" + summary.string() + "' " + DataDir());
    ASSERT_EQ(r.code, 0) << r.err;
    const auto parsed = nlohmann::json::parse(ReadFile(summary), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << ReadFile(summary);
    ASSERT_TRUE(parsed.is_array());
    for (const auto& level : parsed) {
        for (const char* key : {"level", "result", "gameSeconds", "frames", "enemiesKilled", "peakMembers", "peakClones",
                                "peakEnemies", "peakProjectiles"})
            EXPECT_TRUE(level.contains(key)) << key;
    }
}

TEST_F(SmokeTest, OffscreenRunWritesScreenshots)
{
    const fs::path shot = dir / "shot.png";
    const fs::path series = dir / "series";
    const RunResult r = Run("--offscreen --frames 30 --screenshot '" + shot.string() + "' --screenshot-dir '" +
                            series.string() + "' --screenshot-every 10 " + DataDir());
    SKIP_WITHOUT_CONTEXT(r);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsPng(shot));
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(series)) {
        EXPECT_TRUE(IsPng(entry.path())) << entry.path();
        ++pictures;
    }
    EXPECT_EQ(pictures, 3);
    EXPECT_TRUE(fs::exists(series / "frame_000030.png"));
}

TEST_F(SmokeTest, WithoutADisplayItPlaysOffscreenAndSaysWhereThePicturesAre)
{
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

} // namespace
