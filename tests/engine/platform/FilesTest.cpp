/*
 * Checks file reading, atomic replacement and the choice of data folder against real files. An
 * atomic write fills a temp beside the target and then renames it over the target, so readers and
 * crashes meet only a whole old or new file. The tests observe this through a hook called at each
 * step, which they use to list temps, record the order or kill the process midway. The hook and
 * the data folder are process-wide settings, so tests that change them in this process put them
 * back.
 */
#include "engine/platform/Files.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

using platform_test::KilledBy;
using platform_test::RunInChild;
using platform_test::TempDir;

// Writes a file directly, bypassing the code under test.
void PutFile(const std::filesystem::path& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only; the calling test goes on, already marked as
    // failed.
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

TEST(FilesTest, TempFilesAreTheTargetsNameWithATmpSuffixInItsFolder)
{
    struct Case {
        const char* candidate;
        bool isTemp;
    };
    // The suffix must end at `.tmp` or go on with a dash, so `.tmpx` is refused; the same name in
    // another folder, or another file's temp in this folder, doesn't count either.
    const Case cases[] = {
        {"/data/game/prefs.json.tmp-123-1", true},
        {"/data/game/prefs.json.tmp", true}, // an older build's fixed name
        {"/data/game/prefs.json", false},
        {"/data/game/prefs.json.last-good", false},
        {"/data/game/prefs.json.tmpx", false},
        {"/data/other/prefs.json.tmp-123-1", false},
        {"/data/game/cache.json.tmp-123-1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTempFileOf(c.candidate, "/data/game/prefs.json"), c.isTemp) << c.candidate;
}

TEST(FilesTest, EachWriteGoesThroughATempOfItsOwn)
{
    TempDir dir;
    const auto path = dir / "file.txt";
    std::vector<std::filesystem::path> temps;
    SetAtomicWriteHookForTests([&](AtomicWriteStep step, const std::filesystem::path&) {
        // At TempSynced the temp is complete but not yet renamed, so it can still be found on
        // disk; at(0) throws if there is none.
        if (step == AtomicWriteStep::TempSynced) temps.push_back(TempFilesOf(path).at(0));
    });
    ASSERT_TRUE(WriteTextFileAtomic(path, "one"));
    ASSERT_TRUE(WriteTextFileAtomic(path, "two"));
    // The hook refers to this test's locals, so it must be gone before they are.
    SetAtomicWriteHookForTests(nullptr);

    ASSERT_EQ(temps.size(), 2u);
    EXPECT_NE(temps[0], temps[1]);
    // The process id keeps two processes apart, while the check above covers two writes within one
    // process.
    EXPECT_NE(temps[0].filename().string().find(std::to_string(::getpid())), std::string::npos) << temps[0];
}

TEST(FilesTest, ReadGivesTheExactBytes)
{
    TempDir dir;
    // Larger than one read chunk, with a NUL and bytes that are not UTF-8.
    std::string text(200'000, 'x');
    text[10] = '\0';
    text[20] = '\xff';
    text.back() = '\n';
    PutFile(dir / "big.bin", text);

    const std::optional<std::string> read = ReadTextFile(dir / "big.bin");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, text);

    PutFile(dir / "empty.txt", "");
    // Comparing with an optional that holds "" tells an empty file, which is a successful read,
    // from a failed one, which gives no value.
    EXPECT_EQ(ReadTextFile(dir / "empty.txt"), std::optional<std::string>(""));
}

TEST(FilesTest, ReadOfMissingFileOrFolderGivesNothingAndAReason)
{
    TempDir dir;
    // Linux lets a folder be opened for reading and fails only the read itself, so the two paths
    // can fail at different points.
    for (const std::filesystem::path& path : {dir / "missing.txt", dir.Path()}) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_FALSE(ReadTextFile(path, &error));
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
}

TEST(FilesTest, AtomicWriteCreatesFoldersReplacesContentAndLeavesNoTemp)
{
    TempDir dir;
    const auto path = dir / "a" / "b" / "file.json";
    ASSERT_TRUE(WriteTextFileAtomic(path, "first version, longer than the second"));
    EXPECT_EQ(ReadTextFile(path), std::optional<std::string>("first version, longer than the second"));

    // The new text is shorter than the old, so writing over the old bytes without truncation would
    // leave a tail that shows here.
    ASSERT_TRUE(WriteTextFileAtomic(path, "second"));
    EXPECT_EQ(ReadTextFile(path), std::optional<std::string>("second"));

    ASSERT_TRUE(WriteTextFileAtomic(path, ""));
    EXPECT_EQ(ReadTextFile(path), std::optional<std::string>(""));
    EXPECT_TRUE(TempFilesOf(path).empty());
}

TEST(FilesTest, AtomicWriteLeavesAnotherWritersTempAlone)
{
    TempDir dir;
    const auto path = dir / "file.txt";
    // The leftover carries this process's own id, as can happen when the system reuses the id of a
    // crashed process, so the id alone doesn't make a temp name free.
    const auto stale = dir / ("file.txt.tmp-" + std::to_string(::getpid()) + "-1");
    PutFile(stale, "garbage from a crash that is longer than the new text");
    ASSERT_TRUE(WriteTextFileAtomic(path, "new"));
    EXPECT_EQ(ReadTextFile(path), std::optional<std::string>("new"));
    EXPECT_EQ(TempFilesOf(path), std::vector<std::filesystem::path>{stale}) << "another writer's temp is not touched";
}

TEST(FilesTest, AtomicWriteFailuresReportAReasonAndLeaveNoTemp)
{
    TempDir dir;
    PutFile(dir / "plain-file", "I am not a folder");
    std::filesystem::create_directories(dir / "occupied");
    PutFile(dir / "occupied" / "inside", "keeps the folder non-empty");

    struct Case {
        const char* name;
        std::filesystem::path target;
    };
    // The first target fails because no folder can be made below a plain file. The second has a
    // usable parent, so the write can get as far as the rename, which cannot put a file over a
    // folder; by then a temp may exist that has to be removed.
    const Case cases[] = {
        {"parent is a file", dir / "plain-file" / "prefs.json"},
        {"target is a folder", dir / "occupied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(WriteTextFileAtomic(c.target, "text", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(TempFilesOf(c.target).empty());
    }
    EXPECT_EQ(ReadTextFile(dir / "plain-file"), std::optional<std::string>("I am not a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "occupied"));
}

TEST(FilesTest, WritesFromSeveralThreadsToOneFileEachLandWhole)
{
    TempDir dir;
    const auto path = dir / "shared.txt";
    std::vector<std::string> texts;
    // Each text has its own letter and length, from 10,000 times 'a' to 17,000 times 'h', so a cut
    // or mixed file equals none of them. The threads hold references to these elements, so the
    // vector must not grow once they start.
    for (int i = 0; i < 8; ++i) texts.push_back(std::string(10'000 + i * 1000, static_cast<char>('a' + i)));

    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const std::string& text : texts)
        writers.emplace_back([&path, &text, &failures] {
            for (int round = 0; round < 5; ++round)
                if (!WriteTextFileAtomic(path, text)) ++failures;
        });
    for (std::thread& t : writers) t.join();

    EXPECT_EQ(failures.load(), 0);
    const std::optional<std::string> final = ReadTextFile(path);
    ASSERT_TRUE(final);
    // Which writer renames last is up to the scheduler, so any one of the texts is right as long
    // as it is whole.
    EXPECT_NE(std::find(texts.begin(), texts.end(), *final), texts.end()) << "a torn or mixed file";
    EXPECT_TRUE(TempFilesOf(path).empty());
}

// A process killed inside an atomic write leaves the whole old file or the whole new one.
TEST(FilesTest, ProcessKilledDuringAtomicWriteLeavesOldOrNewFileWhole)
{
    struct Case {
        AtomicWriteStep killAt;
        bool expectNew;
        bool expectTempLeft;
    };
    // Until the rename the target is untouched, so the first two kills leave the old text and an
    // orphaned temp. After the rename the temp has become the target, so the new text is there and
    // no temp remains.
    const Case cases[] = {
        {AtomicWriteStep::TempPartlyWritten, false, true},
        {AtomicWriteStep::TempSynced, false, true},
        {AtomicWriteStep::Renamed, true, false},
    };
    const std::string oldText = "{\"version\": 1}";
    const std::string newText = "{\"version\": 2, \"padding\": \"make the new text longer than the old\"}";

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.killAt));
        TempDir dir;
        const auto path = dir / "state.json";
        ASSERT_TRUE(WriteTextFileAtomic(path, oldText));

        // The hook is set inside the child and ends with it, so the parent's own writes run
        // without one.
        const int status = RunInChild([&] {
            SetAtomicWriteHookForTests([&](AtomicWriteStep step, const std::filesystem::path& target) {
                // SIGKILL can't be caught, so no destructor or cleanup code gets to tidy up, just
                // as in a real crash.
                if (step == c.killAt && target == path) std::raise(SIGKILL);
            });
            WriteTextFileAtomic(path, newText);
        });
        // Without this check, a child that never reached the hook would finish its write and still
        // pass the file checks of the Renamed case.
        ASSERT_TRUE(KilledBy(status, SIGKILL)) << "the child was not stopped at the hook, status " << status;

        EXPECT_EQ(ReadTextFile(path), std::optional<std::string>(c.expectNew ? newText : oldText));
        EXPECT_EQ(!TempFilesOf(path).empty(), c.expectTempLeft);

        // The next write goes through whatever the crash left.
        ASSERT_TRUE(WriteTextFileAtomic(path, "after"));
        EXPECT_EQ(ReadTextFile(path), std::optional<std::string>("after"));
    }
}

TEST(FilesTest, HookSeesEveryStepInOrder)
{
    TempDir dir;
    const auto path = dir / "file.txt";
    std::vector<AtomicWriteStep> steps;
    SetAtomicWriteHookForTests([&](AtomicWriteStep step, const std::filesystem::path& target) {
        // The hook is given the final path, not the temp's, at each step.
        EXPECT_EQ(target, path);
        steps.push_back(step);
    });
    // The result is kept and checked after the hook is removed, so a failed check can't leave a
    // hook that refers to dead locals.
    const bool ok = WriteTextFileAtomic(path, "text");
    SetAtomicWriteHookForTests(nullptr);

    EXPECT_TRUE(ok);
    EXPECT_EQ(steps, (std::vector<AtomicWriteStep>{AtomicWriteStep::TempPartlyWritten, AtomicWriteStep::TempSynced,
                                                   AtomicWriteStep::Renamed}));
}

TEST(FilesTest, DataFolderIsSetByTheAppAndFallsBackToAPerUserDefault)
{
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv; later the pointer
    // serves only to tell whether the variable was set.
    const std::string saved = savedXdg ? savedXdg : "";

    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    // An empty path drops the app's choice, so the folder comes from the environment again.
    SetDataFolder({});
    EXPECT_EQ(DataFolder(), std::filesystem::path("/xdg/data/squadlanes"));

    SetDataFolder("/games/custom");
    EXPECT_EQ(DataFolder(), std::filesystem::path("/games/custom"));

    ::unsetenv("XDG_DATA_HOME");
    SetDataFolder({});
    // Without the variable the default depends on the user, so only its last part is compared,
    // along with the old value being gone.
    EXPECT_EQ(DataFolder().filename(), std::filesystem::path("squadlanes"));
    EXPECT_NE(DataFolder(), std::filesystem::path("/xdg/data/squadlanes"));

    // If the variable was unset at the start, the unsetenv above has already restored that state.
    if (savedXdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    SetDataFolder({});
}

} // namespace
} // namespace engine
