// The executable with a data folder it cannot have to itself or cannot write: the stored progress
// stays as it was, the player is told in words, and the exit status says progress was not saved.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Prefs.h"

namespace {

namespace fs = std::filesystem;

const std::string Binary = SQUADLANES_BINARY_DIR "/app/squadlanes";
constexpr int ProgressNotSaved = 3;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& words)
{
    int n = 0;
    for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
    return n;
}

class ProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() / ("squadlanes-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(data());
        engine::Prefs earned(data() / "prefs.json");
        earned.SetInt("Coins", 1234);
        earned.SetInt("HighestLevelUnlocked", 1);
        ASSERT_TRUE(earned.Save());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path data() const { return dir / "data"; }

    // Runs one autoplayed level through `sh -c`, after `prelude` (limits, mounts).
    struct Run {
        int code = -1;
        std::string output;
    };
    Run PlayOneLevel(const std::string& prelude = "", const std::string& shell = "sh -c") const
    {
        const fs::path out = dir / "output.txt";
        const std::string game = "'" + Binary + "' --headless --autoplay --levels 1-1 --fixed-dt 0.0166667 --data-dir '" +
                                 data().string() + "'";
        const std::string script = prelude + (prelude.empty() ? "" : "; ") + "exec " + game;
        // Through a pipe, so a file-size limit inside the script does not cut the output short.
        const std::string command = "(" + shell + " \"" + script + "\" < /dev/null 2>&1; echo \"exit=$?\") | cat > '" +
                                    out.string() + "'";
        std::system(command.c_str());
        Run r;
        r.output = ReadFile(out);
        if (const auto at = r.output.rfind("exit="); at != std::string::npos) r.code = std::atoi(r.output.c_str() + at + 5);
        return r;
    }
    int StoredCoins() const { return engine::Prefs(data() / "prefs.json").GetInt("Coins", -1); }

    fs::path dir;
};

TEST_F(ProgressStoreTest, ASecondGameOnTheSameFolderIsRefusedAndTouchesNothing)
{
    auto held = engine::DataFolderLock::Acquire(data());
    ASSERT_TRUE(held) << held.Error();
    const std::string before = ReadFile(data() / "prefs.json");

    const Run r = PlayOneLevel();
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("is in use by another game (process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("level 1"), std::string::npos) << "a refused game plays nothing\n" << r.output;
    EXPECT_EQ(ReadFile(data() / "prefs.json"), before);
}

// A file-size limit of zero stands in for a full disk: no save can land.
TEST_F(ProgressStoreTest, AFullDiskKeepsTheStoredProgressAndTheExitStatusSaysItWasNotSaved)
{
    const Run r = PlayOneLevel("trap '' XFSZ; ulimit -f 0");
    EXPECT_EQ(r.code, ProgressNotSaved) << r.output;
    EXPECT_EQ(Count(r.output, "progress cannot be saved"), 1) << "said once\n" << r.output;
    EXPECT_NE(r.output.find("progress was not saved to"), std::string::npos) << r.output;
    EXPECT_EQ(StoredCoins(), 1234);
}

// As root a read-only directory is still writable, so the folder is a read-only mount in a mount
// namespace of the game's own.
TEST_F(ProgressStoreTest, AReadOnlyFolderIsSaidOnceAtStartAndTheExitStatusSaysProgressWasNotSaved)
{
    if (std::system("unshare -m true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespaces here";
    const std::string folder = data().string();
    const Run r = PlayOneLevel("mount --make-rprivate / && mount --bind '" + folder + "' '" + folder +
                                   "' && mount -o remount,bind,ro '" + folder + "'",
                               "unshare -m sh -c");
    if (r.output.find("mount:") != std::string::npos) GTEST_SKIP() << "no read-only bind mount here: " << r.output;
    EXPECT_EQ(r.code, ProgressNotSaved) << r.output;
    EXPECT_EQ(Count(r.output, "progress cannot be saved"), 1) << "said once\n" << r.output;
    EXPECT_NE(r.output.find("Read-only file system"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level 1 won"), std::string::npos) << "the game is still played\n" << r.output;
    EXPECT_EQ(StoredCoins(), 1234);
}

} // namespace
