// The store under the faults a phone meets: processes killed mid-save, damaged bytes on disk,
// a second game on the same folder, a full disk and a folder that cannot be written.
#include "engine/platform/Prefs.h"

#include "engine/platform/Files.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using platform_test::LogCapture;
using platform_test::MemoryBackedTempBase;
using platform_test::TempDir;

void PutBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool AnyLineHas(const LogCapture& log, const std::string& words)
{
    for (const LogLevel level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        for (const auto& line : log.Lines(level))
            if (line.text.find(words) != std::string::npos) return true;
    return false;
}

// Runs `body` in a forked child; what it writes to its report comes back as "key=value" lines.
// The body must not use test assertions.
struct ChildRun {
    int status = -1;
    std::map<std::string, std::string> report;
};

ChildRun RunReportingChild(const std::function<void(std::map<std::string, std::string>&)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::map<std::string, std::string> report;
        body(report);
        std::string text;
        for (const auto& [key, value] : report) text += key + "=" + value + "\n";
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ChildRun run;
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) run.report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

// A child saves progress that only grows and reports each save as it is acknowledged; it is killed
// at a random instant, a thousand times. After each kill the store holds at least the last
// acknowledged save, whole (both values from one save), and nothing was ever found damaged.
TEST(PrefsCrashTest, KilledAtRandomInstantsTheStoreNeverLosesAnAcknowledgedSave)
{
    TempDir dir(MemoryBackedTempBase());
    LogCapture log;
    const fs::path file = dir / "prefs.json";
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> waitMicros(0, 3000);
    int acknowledged = 0;
    int killsDuringPlay = 0;

    for (int kill = 0; kill < 1000; ++kill) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Prefs prefs(file);
            const int ready = -1;
            if (::write(fds[1], &ready, sizeof ready) != sizeof ready) ::_exit(1);
            for (int progress = prefs.GetInt("Progress") + 1;; ++progress) {
                prefs.SetInt("Progress", progress);
                prefs.SetString("Trail", "level " + std::to_string(progress));
                if (prefs.Save() && ::write(fds[1], &progress, sizeof progress) != sizeof progress) ::_exit(1);
            }
        }
        ::close(fds[1]);
        int ready = 0;
        ASSERT_EQ(::read(fds[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
        int progress = 0;
        bool any = false;
        while (::read(fds[0], &progress, sizeof progress) == sizeof progress) {
            acknowledged = progress;
            any = true;
        }
        ::close(fds[0]);
        if (any) ++killsDuringPlay;

        Prefs prefs(file);
        const int stored = prefs.GetInt("Progress");
        ASSERT_GE(stored, acknowledged) << "kill " << kill << " lost an acknowledged save";
        ASSERT_EQ(prefs.GetString("Trail"), stored == 0 ? "" : "level " + std::to_string(stored)) << "kill " << kill;
    }
    EXPECT_GT(killsDuringPlay, 500) << "most kills must land while the child is saving";
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front().text;
}

// Every truncation and every single-bit flip of a real save loads without a crash, and either
// reads exactly the saved values or recovers the last good copy and says so. A load is compared
// by saving it again: the saved text is canonical, so equal text is equal values, keys included.
TEST(PrefsCrashTest, EveryTruncationAndBitFlipOfARealSaveIsReadExactlyOrRecoveredAndSaid)
{
    TempDir dir(MemoryBackedTempBase());
    const fs::path file = dir / "prefs.json";
    struct Progress {
        int level, coins, stars;
        const char* unlocked;
    };
    {
        Prefs prefs(file);
        for (const Progress& p : {Progress{3, 1000, 3, "soldier_a,soldier_b"}, Progress{4, 2000, 2, "soldier_a,sniper"}}) {
            prefs.SetInt("CurrentLevelIndex", p.level);
            prefs.SetInt("HighestLevelUnlocked", p.level);
            prefs.SetInt("Coins", p.coins);
            prefs.SetInt("LevelStars_" + std::to_string(p.level), p.stars);
            prefs.SetString("UnlockedPlayerIds", p.unlocked);
            ASSERT_TRUE(prefs.Save());
        }
    }
    const std::string saved = ReadTextFile(file).value();
    const std::string lastGood = ReadTextFile(dir / "prefs.json.last-good").value();

    std::vector<std::string> damaged;
    for (size_t length = 0; length < saved.size(); ++length) damaged.push_back(saved.substr(0, length));
    for (size_t byte = 0; byte < saved.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = saved;
            flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
            damaged.push_back(flipped);
        }

    int exact = 0;
    int recovered = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("damaged file " + std::to_string(i) + ": " + damaged[i]);
        const fs::path folder = dir / std::to_string(i);
        fs::create_directories(folder);
        PutBytes(folder / "prefs.json", damaged[i]);
        PutBytes(folder / "prefs.json.last-good", lastGood);

        LogCapture log;
        Prefs prefs(folder / "prefs.json");
        ASSERT_TRUE(prefs.Save());
        const std::string loaded = ReadTextFile(folder / "prefs.json").value();
        if (loaded == saved) {
            ++exact;
        } else {
            ASSERT_EQ(loaded, lastGood) << "a silent change of the stored values";
            ASSERT_TRUE(AnyLineHas(log, "loaded the last good copy")) << "recovered without saying so";
            ++recovered;
        }
        fs::remove_all(folder);
    }
    EXPECT_EQ(exact + recovered, static_cast<int>(damaged.size()));
    EXPECT_GT(recovered, 0);
}

// The game holding the folder keeps writing it; a second game on it is told so and saves nothing,
// and leaves the first game's temp files alone.
TEST(PrefsCrashTest, ASecondGameOnTheFolderIsRefusedAndTheFirstGamesProgressStays)
{
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    int ready[2];
    int quit[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(quit), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        Prefs prefs(file);
        prefs.SetInt("Coins", 100);
        const char ok = prefs.Save() ? '1' : '0';
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &ok, 1);
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(quit[0], &byte, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    const fs::path othersTemp = dir / ("prefs.json.tmp-" + std::to_string(first) + "-99");
    PutBytes(othersTemp, "the first game is writing this");

    {
        LogCapture log;
        Prefs second(file);
        EXPECT_EQ(second.GetInt("Coins"), 100) << "the second game still reads the progress";
        const std::string words = "is in use by another game (process " + std::to_string(first) + ")";
        EXPECT_NE(second.SaveProblem().find(words), std::string::npos) << second.SaveProblem();
        EXPECT_TRUE(second.HeldByAnotherGame());
        second.SetInt("Coins", 5);
        EXPECT_FALSE(second.Save());
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].text.find(words), std::string::npos) << log.Errors()[0].text;
        EXPECT_TRUE(fs::exists(othersTemp)) << "a temp file of a live writer was removed";
    }

    const char bye = 'q';
    ASSERT_EQ(::write(quit[1], &bye, 1), 1);
    int status = 0;
    ::waitpid(first, &status, 0);
    for (int fd : {ready[0], ready[1], quit[0], quit[1]}) ::close(fd);

    LogCapture log;
    Prefs after(file);
    EXPECT_EQ(after.GetInt("Coins"), 100);
    EXPECT_TRUE(after.SaveProblem().empty()) << after.SaveProblem();
    EXPECT_FALSE(after.HeldByAnotherGame());
    EXPECT_FALSE(fs::exists(othersTemp)) << "once nobody owns the folder, a leftover is removed";
}

// A file-size limit stands in for a full disk: the save fails, the old file stays, the failure is
// said once, and the pending progress is written by the first save after space comes back.
TEST(PrefsCrashTest, AFullDiskKeepsTheOldFileSaysSoOnceAndSavesWhenSpaceComesBack)
{
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    {
        Prefs prefs(file);
        prefs.SetInt("Coins", 100);
        ASSERT_TRUE(prefs.Save());
    }
    const ChildRun run = RunReportingChild([&](std::map<std::string, std::string>& report) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of ending the process
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit full{4096, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &full);

        LogCapture log;
        Prefs prefs(file);
        prefs.SetInt("Coins", 200);
        prefs.SetString("Journal", std::string(8000, 'j'));
        report["firstSave"] = prefs.Save() ? "ok" : "failed";
        prefs.SetInt("Coins", 300);
        report["secondSave"] = prefs.Save() ? "ok" : "failed";
        report["errors"] = std::to_string(log.Errors().size());
        report["problem"] = prefs.SaveProblem();
        report["onDisk"] = std::to_string(Prefs(file).GetInt("Coins"));

        ::setrlimit(RLIMIT_FSIZE, &limit);
        prefs.SetInt("Coins", 301);
        report["afterSpace"] = prefs.Save() ? "ok" : "failed";
        report["pending"] = prefs.HasUnsavedChanges() ? "yes" : "no";
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    const auto& r = run.report;
    EXPECT_EQ(r.at("firstSave"), "failed");
    EXPECT_EQ(r.at("secondSave"), "failed");
    EXPECT_EQ(r.at("errors"), "1");
    EXPECT_NE(r.at("problem").find("File too large"), std::string::npos) << r.at("problem");
    EXPECT_EQ(r.at("onDisk"), "100");
    EXPECT_EQ(r.at("afterSpace"), "ok");
    EXPECT_EQ(r.at("pending"), "no");

    Prefs after(file);
    EXPECT_EQ(after.GetInt("Coins"), 301);
    EXPECT_EQ(after.GetString("Journal"), std::string(8000, 'j'));
}

// As root a read-only directory is still writable, so the folder is a read-only mount in a mount
// namespace of the child's own. The progress reads, the folder is found unwritable at load and
// said once, and nothing in it is touched or claimed to be.
TEST(PrefsCrashTest, AReadOnlyFolderIsFoundAtLoadSaidOnceAndLeftAsItWas)
{
    TempDir dir;
    const fs::path folder = dir / "readonly";
    fs::create_directories(folder);
    const ChildRun run = RunReportingChild([&](std::map<std::string, std::string>& report) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
            report["skip"] = std::string("no private read-only mount here: ") + std::strerror(errno);
            return;
        }
        {
            Prefs prefs(folder / "prefs.json");
            prefs.SetInt("Coins", 100);
            prefs.Save();
        }
        PutBytes(folder / "prefs.json.tmp-1-1", "left by a save that did not finish");
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            report["skip"] = std::string("cannot remount read-only: ") + std::strerror(errno);
            return;
        }
        LogCapture log;
        Prefs prefs(folder / "prefs.json");
        report["coins"] = std::to_string(prefs.GetInt("Coins"));
        report["problemAtLoad"] = prefs.SaveProblem();
        prefs.SetInt("Coins", 200);
        report["save"] = prefs.Save() ? "ok" : "failed";
        prefs.SetInt("Coins", 300);
        prefs.Save();
        report["errors"] = std::to_string(log.Errors().size());
        report["leftoverKept"] = fs::exists(folder / "prefs.json.tmp-1-1") ? "yes" : "no";
        report["claimedRemoved"] = AnyLineHas(log, "removed") ? "yes" : "no";
        report["onDisk"] = ReadTextFile(folder / "prefs.json").value_or("").find("\"Coins\":100") != std::string::npos
                               ? "100"
                               : "changed";
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    const auto& r = run.report;
    if (r.contains("skip")) GTEST_SKIP() << r.at("skip");
    EXPECT_EQ(r.at("coins"), "100");
    EXPECT_NE(r.at("problemAtLoad").find("cannot be written: Read-only file system"), std::string::npos)
        << r.at("problemAtLoad");
    EXPECT_EQ(r.at("save"), "failed");
    EXPECT_EQ(r.at("errors"), "1");
    EXPECT_EQ(r.at("leftoverKept"), "yes");
    EXPECT_EQ(r.at("claimedRemoved"), "no");
    EXPECT_EQ(r.at("onDisk"), "100");
}

} // namespace
} // namespace engine
