/*
 * Checks a key-value store of ints and strings against real files in a temporary folder. Many
 * tests set values in memory, call Save and build a second store on the same path, so that what
 * comes back was read from disk and not from the first store's memory. Others plant a file by hand
 * before building the store, because loading, recovery and clean-up happen in the constructor. A
 * log capture runs alongside, so tests can check how often a problem is reported as well as what
 * the store did. The last two tests use the shared default store, which outlives a single test and
 * is therefore pointed at a folder first.
 */
#include "engine/platform/Prefs.h"

#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Files.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <optional>
#include <regex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {
namespace {

using platform_test::KilledBy;
using platform_test::LogCapture;
using platform_test::RunInChild;
using platform_test::TempDir;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and its
// own captured log. Nothing is written to the folder here; a test that needs a file plants or
// saves one itself.
class PrefsTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return _dir / "prefs.json"; }
    // Replaces the store's file with exactly this text, bypassing Prefs. A failed ASSERT_TRUE
    // returns from this helper only, so the calling test would carry on, already marked as failed.
    void PutFile(const std::string& text) const { ASSERT_TRUE(WriteTextFileAtomic(File(), text)); }

    TempDir _dir;
    // Declared after the folder, so it is destroyed before it, as members go in reverse order.
    LogCapture _log;
};

TEST_F(PrefsTest, FreshStoreGivesDefaults)
{
    Prefs prefs(File());
    EXPECT_FALSE(prefs.HasKey("Coins"));
    EXPECT_EQ(prefs.GetInt("Coins"), 0);
    EXPECT_EQ(prefs.GetInt("SfxVolume", 10), 10);
    EXPECT_EQ(prefs.GetString("UnlockedPlayerIds"), "");
    EXPECT_EQ(prefs.GetString("UnlockedPlayerIds", "starter"), "starter");
    EXPECT_TRUE(_log.Errors().empty()) << "a missing file is a first run, not an error";
    EXPECT_FALSE(std::filesystem::exists(File())) << "loading must not create the file";
}

TEST_F(PrefsTest, SavedValuesComeBackInANewInstance)
{
    {
        Prefs prefs(File());
        prefs.SetInt("Coins", 120);
        prefs.SetInt("Min", INT_MIN);
        prefs.SetInt("Max", INT_MAX);
        prefs.SetString("UnlockedPlayerIds", "hero,scout");
        // A newline and quotes have to be escaped in JSON, and the last two bytes are one UTF-8
        // character, so this value breaks if either escaping or encoding is lossy.
        prefs.SetString("Quote", "line\n\"quoted\" \xc3\xa9");
        prefs.SetString("Empty", "");
        ASSERT_TRUE(prefs.Save());
    }
    Prefs reloaded(File());
    EXPECT_EQ(reloaded.GetInt("Coins"), 120);
    EXPECT_EQ(reloaded.GetInt("Min"), INT_MIN);
    EXPECT_EQ(reloaded.GetInt("Max"), INT_MAX);
    EXPECT_EQ(reloaded.GetString("UnlockedPlayerIds"), "hero,scout");
    EXPECT_EQ(reloaded.GetString("Quote"), "line\n\"quoted\" \xc3\xa9");
    EXPECT_TRUE(reloaded.HasKey("Empty"));
    // An empty string is a stored value, not an absent one: the fallback must not take its place.
    EXPECT_EQ(reloaded.GetString("Empty", "fallback"), "");
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, UnsavedChangesAreNotOnDisk)
{
    Prefs prefs(File());
    prefs.SetInt("Coins", 5);
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("Coins", 6);
    // The temporary store reads the file while the first store is still alive with 6 in memory. It
    // sees 5, the value at the last Save.
    EXPECT_EQ(Prefs(File()).GetInt("Coins"), 5);
}

TEST_F(PrefsTest, AKeyHoldsOneValueOfOneType)
{
    Prefs prefs(File());
    prefs.SetString("Key", "text");
    // Setting the other type replaces the value instead of adding a second one under the same
    // name. A read with the old type then behaves as if the key were absent and gives the caller's
    // default.
    prefs.SetInt("Key", 7);
    EXPECT_EQ(prefs.GetInt("Key"), 7);
    EXPECT_EQ(prefs.GetString("Key", "default"), "default");

    prefs.SetString("Key", "again");
    EXPECT_EQ(prefs.GetInt("Key", -1), -1);
    EXPECT_EQ(prefs.GetString("Key"), "again");

    ASSERT_TRUE(prefs.Save());
    Prefs reloaded(File());
    EXPECT_EQ(reloaded.GetString("Key"), "again");
    EXPECT_EQ(reloaded.GetInt("Key", -1), -1);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllReachTheFileOnSave)
{
    Prefs prefs(File());
    prefs.SetInt("A", 1);
    prefs.SetInt("B", 2);
    prefs.SetString("C", "c");
    ASSERT_TRUE(prefs.Save());

    prefs.DeleteKey("A");
    // Deleting a key that was never set is allowed and leaves the others as they are.
    prefs.DeleteKey("NotThere");
    EXPECT_FALSE(prefs.HasKey("A"));
    EXPECT_EQ(prefs.GetInt("A", 9), 9);
    EXPECT_TRUE(Prefs(File()).HasKey("A")) << "deletion is in memory until saved";
    ASSERT_TRUE(prefs.Save());
    {
        Prefs reloaded(File());
        EXPECT_FALSE(reloaded.HasKey("A"));
        EXPECT_EQ(reloaded.GetInt("B"), 2);
    }

    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("B"));
    EXPECT_FALSE(prefs.HasKey("C"));
    ASSERT_TRUE(prefs.Save());
    Prefs reloaded(File());
    EXPECT_FALSE(reloaded.HasKey("B"));
    EXPECT_FALSE(reloaded.HasKey("C"));
}

TEST_F(PrefsTest, ReadsAnOlderFileAsItStandsAndKeepsEveryKeyThroughASave)
{
    // This text has spaces, a line break and no checksum, yet must load without an error. A
    // checksum is therefore verified when present but not required, or players with such files
    // would lose their progress.
    PutFile(R"({"ints": {"Coins": 42, "Neg": -3, "FromANewerBuild": 9},
                "strings": {"Name": "abc", "AlsoUnknown": "kept"}})");
    {
        Prefs prefs(File());
        EXPECT_EQ(prefs.GetInt("Coins"), 42);
        EXPECT_EQ(prefs.GetInt("Neg"), -3);
        EXPECT_EQ(prefs.GetString("Name"), "abc");
        EXPECT_TRUE(_log.Errors().empty());
        prefs.SetInt("Coins", 43);
        ASSERT_TRUE(prefs.Save());
    }
    Prefs reloaded(File());
    EXPECT_EQ(reloaded.GetInt("Coins"), 43);
    // The store keeps keys that nobody asked for. Saving rewrites the whole file, so a key dropped
    // at load would be gone for good after the save at Coins 43.
    EXPECT_EQ(reloaded.GetInt("FromANewerBuild"), 9);
    EXPECT_EQ(reloaded.GetString("AlsoUnknown"), "kept");
}

TEST_F(PrefsTest, SavesCompactWithTheSectionsFirstAndAChecksumLast)
{
    Prefs prefs(File());
    prefs.SetInt("Coins", 2000);
    prefs.SetString("UnlockedPlayerIds", "a,b");
    ASSERT_TRUE(prefs.Save());

    const std::string text = ReadTextFile(File()).value_or("");
    // Fixes the byte layout: no whitespace, ints before strings, then 16 lowercase hex digits and
    // one closing newline. A change to this layout changes what is written to players' disks.
    const std::regex expected(R"(\{"ints":\{"Coins":2000\},"strings":\{"UnlockedPlayerIds":"a,b"\},"checksum":"[0-9a-f]{16}"\}\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;

    PutFile(text.substr(0, text.size() - 3) + (text[text.size() - 3] == '0' ? "1" : "0") + "\"}\n");
    EXPECT_FALSE(Prefs(File()).HasKey("Coins")) << "a checksum that does not match is damage";
}

TEST_F(PrefsTest, DamagedFileWithoutACopyIsKeptAsideLoggedAndReplacedByDefaults)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text breaks one rule of the format. Most carry Coins 12, so a loader that kept the
    // readable part would be caught by the HasKey check. 2147483648 and -2147483649 lie one step
    // outside int32. The last text is well-formed JSON whose string alone is MaxFileSize long, so
    // the characters around it push the file over the cap.
    const Case cases[] = {
        {"empty file", ""},
        {"bad JSON", "{\"ints\": {\"Coins\": 12"},
        {"not an object", "[1, 2, 3]"},
        {"no sections", "{}"},
        {"a section missing", R"({"ints": {"Coins": 12}})"},
        {"a misspelt section", R"({"intz": {"Coins": 12}, "strings": {}})"},
        {"an unknown section", R"({"ints": {"Coins": 12}, "strings": {}, "future": [1]})"},
        {"a section twice", R"({"ints": {"Coins": 12}, "strings": {}, "ints": {}})"},
        {"a key twice", R"({"ints": {"Coins": 12, "Coins": 3000}, "strings": {}})"},
        {"ints not an object", R"({"ints": 5, "strings": {}})"},
        {"strings not an object", R"({"ints": {}, "strings": "abc"})"},
        {"int is a text", R"({"ints": {"Coins": "12"}, "strings": {}})"},
        {"int is a real", R"({"ints": {"Coins": 1.5}, "strings": {}})"},
        {"int above int32", R"({"ints": {"Coins": 2147483648}, "strings": {}})"},
        {"int below int32", R"({"ints": {"Coins": -2147483649}, "strings": {}})"},
        {"string is a number", R"({"ints": {}, "strings": {"Name": 3}})"},
        {"key in both sections", R"({"ints": {"K": 1}, "strings": {"K": "x"}})"},
        {"checksum not a text", R"({"ints": {"Coins": 12}, "strings": {}, "checksum": 7})"},
        {"checksum that does not match", R"({"ints": {"Coins": 12}, "strings": {}, "checksum": "0000000000000000"})"},
        {"over the size cap",
         R"({"ints": {"Coins": 12}, "strings": {"Big": ")" + std::string(Prefs::MaxFileSize, 'x') + "\"}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and log per case keep the cases apart: the kept copy is number 1 each time,
        // and the count of one error belongs to this load alone.
        TempDir dir;
        LogCapture log;
        const auto file = dir / "prefs.json";
        ASSERT_TRUE(WriteTextFileAtomic(file, c.text));

        Prefs prefs(file);
        EXPECT_FALSE(prefs.HasKey("Coins"));
        EXPECT_FALSE(prefs.HasKey("K"));
        EXPECT_EQ(prefs.GetInt("Coins", 7), 7);

        const auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(file.string() + " is damaged"), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find("started from defaults"), std::string::npos) << errors[0].text;
        // The kept copy must equal the planted text byte for byte, including the empty one, so
        // that nothing is lost when the store starts over.
        EXPECT_EQ(ReadTextFile(dir / "prefs.json.damaged-1"), std::optional<std::string>(c.text));
        // The damaged file was moved, not copied. Its place stays empty until the next Save.
        EXPECT_FALSE(std::filesystem::exists(file));

        // The store works normally afterwards.
        prefs.SetInt("Coins", 3);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(Prefs(file).GetInt("Coins"), 3);
    }
}

// Two saves, so the file holds the second and its last-good copy the first.
class PrefsLastGoodTest : public PrefsTest {
protected:
    // Runs before each test, and the recovery test also calls it again for each case. It ends the
    // same way after a recovery: the file holds 2000 and the copy 100, two different numbers that
    // show which one a load used.
    void SetUp() override
    {
        Prefs prefs(File());
        prefs.SetInt("Coins", 100);
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("Coins", 2000);
        ASSERT_TRUE(prefs.Save());
    }
    std::filesystem::path LastGood() const { return _dir / "prefs.json.last-good"; }
    // Looks for the words in warnings and errors and leaves out info lines, so a recovery
    // mentioned at info level does not count. The log is a parameter because some tests search a
    // capture of their own.
    static bool Logged(const LogCapture& log, const std::string& words)
    {
        for (const LogLevel level : {LogLevel::Warning, LogLevel::Error})
            for (const auto& line : log.Lines(level))
                if (line.text.find(words) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PrefsLastGoodTest, EachSaveKeepsThePreviousFileAsTheLastGoodCopy)
{
    EXPECT_EQ(Prefs(File()).GetInt("Coins"), 2000);
    EXPECT_EQ(Prefs(File()).LastGoodFile(), LastGood());
    // The copy is a complete store file, so it can be opened as a store in its own right.
    EXPECT_EQ(Prefs(LastGood()).GetInt("Coins"), 100);
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsLastGoodTest, ADamagedOrMissingFileIsRecoveredFromTheCopyAndSaid)
{
    struct Case {
        const char* name;
        std::optional<std::string> file; // nothing: the file is gone
        const char* said;
    };
    // The damaged text still contains 2000 under a misspelt section name. Reading 100 afterwards
    // proves that the copy was used and the damaged file was not partly read.
    const Case cases[] = {
        {"damaged", R"({"intz": {"Coins": 2000}, "strings": {}})", "is damaged"},
        {"missing", std::nullopt, "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left 100 in both files, so the starting state has to be rebuilt.
        SetUp();
        // Created after SetUp, so it starts without the lines of the two preparing saves.
        LogCapture log;
        if (c.file)
            PutFile(*c.file);
        else
            std::filesystem::remove(File());
        {
            Prefs prefs(File());
            EXPECT_EQ(prefs.GetInt("Coins"), 100);
            EXPECT_TRUE(prefs.HasUnsavedChanges()) << "the recovered values are not in the file yet";
            EXPECT_TRUE(Logged(log, File().string() + " " + c.said));
            EXPECT_TRUE(Logged(log, "loaded the last good copy " + LastGood().string()));
            ASSERT_TRUE(prefs.Save());
        }
        EXPECT_EQ(Prefs(File()).GetInt("Coins"), 100);
        // Had the save turned the damaged or missing file into the new copy, this would not read
        // 100. After a recovery, file and copy hold the same values.
        EXPECT_EQ(Prefs(LastGood()).GetInt("Coins"), 100) << "damage never becomes the copy";
    }
}

TEST_F(PrefsLastGoodTest, BothDamagedGiveDefaultsAndKeepBothAside)
{
    PutFile("damaged file");
    ASSERT_TRUE(WriteTextFileAtomic(LastGood(), "damaged copy"));

    Prefs prefs(File());
    EXPECT_FALSE(prefs.HasKey("Coins"));
    EXPECT_TRUE(Logged(_log, "its last good copy is damaged too"));
    EXPECT_TRUE(Logged(_log, "started from defaults"));
    EXPECT_EQ(ReadTextFile(_dir / "prefs.json.damaged-1"), std::optional<std::string>("damaged file"));
    // The kept name is built from the copy's own file name, so the two damaged files cannot
    // overwrite each other.
    EXPECT_EQ(ReadTextFile(_dir / "prefs.json.last-good.damaged-1"), std::optional<std::string>("damaged copy"));
}

TEST_F(PrefsTest, EachDamagedFileGetsItsOwnKeptCopy)
{
    // Building the store is enough to move the damage aside; no Save is involved. The second load
    // finds number 1 taken and must use number 2 instead of overwriting it.
    PutFile("first damage");
    { Prefs prefs(File()); }
    PutFile("second damage");
    { Prefs prefs(File()); }

    EXPECT_EQ(ReadTextFile(_dir / "prefs.json.damaged-1"), std::optional<std::string>("first damage"));
    EXPECT_EQ(ReadTextFile(_dir / "prefs.json.damaged-2"), std::optional<std::string>("second damage"));
    EXPECT_EQ(_log.Errors().size(), 2u);
}

TEST_F(PrefsTest, LeftoverTempFromACrashIsIgnoredAndRemoved)
{
    {
        Prefs prefs(File());
        prefs.SetInt("Coins", 10);
        ASSERT_TRUE(prefs.Save());
    }
    // Covers two forms of temp name, the plain one and one with two numbers. Both files are valid
    // stores holding 999, so a loader that picked one up would show 999 instead of 10.
    for (const char* name : {"prefs.json.tmp", "prefs.json.tmp-4242-1"})
        ASSERT_TRUE(WriteTextFileAtomic(_dir / name, R"({"ints": {"Coins": 999}, "strings": {}})"));

    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("Coins"), 10);
    EXPECT_TRUE(TempFilesOf(File()).empty());
    EXPECT_TRUE(_log.Errors().empty());
    // One warning for each leftover: removing them is reported, but it is not an error.
    EXPECT_EQ(_log.Lines(LogLevel::Warning).size(), 2u);
}

// The real crash: a child process saves new values and is killed after the temp file is complete
// but before it replaces the store. The parent must still read the old values.
TEST_F(PrefsTest, SaveKilledBeforeTheRenameKeepsThePreviousValues)
{
    {
        Prefs prefs(File());
        prefs.SetInt("Coins", 100);
        prefs.SetString("UnlockedPlayerIds", "hero");
        ASSERT_TRUE(prefs.Save());
    }

    const std::filesystem::path file = File();
    const int status = RunInChild([&file] {
        // The hook is set inside the child, so it does not affect the parent's own writes. SIGKILL
        // cannot be caught, so no destructor or clean-up runs after it, as in a real kill.
        SetAtomicWriteHookForTests([](AtomicWriteStep step, const std::filesystem::path&) {
            if (step == AtomicWriteStep::TempSynced) std::raise(SIGKILL);
        });
        Prefs prefs(file);
        prefs.SetInt("Coins", 5000);
        prefs.SetString("UnlockedPlayerIds", "hero,scout,tank");
        prefs.Save();
    });
    ASSERT_TRUE(KilledBy(status, SIGKILL)) << "the child was not stopped at the hook, status " << status;
    // Proves that the child got as far as the temp file. Without this check, a child that died
    // before writing anything would pass the test too.
    ASSERT_FALSE(TempFilesOf(File()).empty()) << "the child died with its temp file written";

    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("Coins"), 100);
    EXPECT_EQ(prefs.GetString("UnlockedPlayerIds"), "hero");
    // Loading the store in the parent has cleared the child's temp file, without logging an error.
    EXPECT_TRUE(TempFilesOf(File()).empty());
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, AFailedSaveStaysPendingIsSaidOnceAndIsWrittenByTheNextSaveThatCan)
{
    // A regular file sits where the store's folder should be, so no folder can be made there.
    // Unlike permission bits, this also stops a test that runs as root.
    WriteTextFileAtomic(_dir / "blocker", "a file where a folder should be");
    const auto file = _dir / "blocker" / "prefs.json";
    Prefs prefs(file);
    EXPECT_FALSE(prefs.SaveProblem().empty()) << "a folder that cannot be written is found at load";
    prefs.SetInt("Coins", 8);
    EXPECT_FALSE(prefs.Save());
    prefs.SetInt("Coins", 9);
    EXPECT_FALSE(prefs.Save());

    // Three things failed by now: the check at load and two saves. They share one error line, so a
    // game that saves often does not flood its log.
    const auto errors = _log.Errors();
    ASSERT_EQ(errors.size(), 1u) << "said once, not at every save";
    EXPECT_NE(errors[0].text.find(file.string()), std::string::npos) << errors[0].text;
    EXPECT_TRUE(prefs.HasUnsavedChanges());
    EXPECT_EQ(prefs.GetInt("Coins"), 9);

    // With the blocker gone, the next Save has to create the folder itself. It writes 9, the
    // latest value, not the 8 of the first failed save.
    std::filesystem::remove(_dir / "blocker");
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(prefs.SaveProblem().empty());
    EXPECT_FALSE(prefs.HasUnsavedChanges());
    EXPECT_EQ(Prefs(file).GetInt("Coins"), 9);
    EXPECT_EQ(_log.Lines(LogLevel::Info).size(), 1u) << "saving again is said too";
}

TEST_F(PrefsTest, AStoreOverTheSizeCapIsNotSavedAndTheFileStaysAsItWas)
{
    Prefs prefs(File());
    prefs.SetInt("Coins", 5);
    ASSERT_TRUE(prefs.Save());
    // The value alone is as long as the whole file may be, so the text with its keys and braces
    // must exceed the cap.
    prefs.SetString("Big", std::string(Prefs::MaxFileSize, 'x'));
    EXPECT_FALSE(prefs.Save());
    EXPECT_NE(prefs.SaveProblem().find("larger than"), std::string::npos) << prefs.SaveProblem();
    EXPECT_EQ(Prefs(File()).GetInt("Coins"), 5);

    // Removing the big value brings the same store back under the cap. It can save again without
    // being reloaded.
    prefs.DeleteKey("Big");
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Prefs(File()).GetInt("Coins"), 5);
}

TEST_F(PrefsTest, InvalidUtf8TextDoesNotFailTheSave)
{
    Prefs prefs(File());
    // The bytes 0xff and 0xfe never occur in valid UTF-8, which JSON text requires. One bad string
    // must not block saving the rest of the progress.
    prefs.SetString("Bad", "ok\xff\xfe");
    prefs.SetInt("Coins", 1);
    ASSERT_TRUE(prefs.Save());

    Prefs reloaded(File());
    EXPECT_EQ(reloaded.GetInt("Coins"), 1);
    // Checks just the readable start; what stands in for the two bad bytes is left open.
    EXPECT_EQ(reloaded.GetString("Bad").substr(0, 2), "ok");
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, DefaultStoreFollowsSetDefaultFileAndKeepsItsAddress)
{
    TempDir other;
    Prefs::SetDefaultFile(File());
    Prefs& store = Prefs::Default();
    EXPECT_EQ(store.File(), File());
    store.SetInt("Coins", 33);
    ASSERT_TRUE(store.Save());

    Prefs::SetDefaultFile(other / "prefs.json");
    EXPECT_EQ(&Prefs::Default(), &store) << "references held by the game stay valid";
    EXPECT_FALSE(store.HasKey("Coins")) << "reloaded from the new, empty file";

    // Pointing the store back loads the old file again, so 33 comes from disk: the switch in
    // between had emptied the memory.
    Prefs::SetDefaultFile(File());
    EXPECT_EQ(store.GetInt("Coins"), 33);

    Prefs::SetDefaultFile(other / "prefs.json");
}

// A store moved to another folder no longer holds the old folder: another game may write it.
TEST_F(PrefsTest, SetDefaultFileReleasesTheOldFoldersLock)
{
    TempDir other;
    Prefs::SetDefaultFile(File());
    Prefs& store = Prefs::Default();
    store.SetInt("Coins", 1);
    ASSERT_TRUE(store.Save());
    const std::filesystem::path lockFile = File().parent_path() / DataFolderLock::FileName;
    // Plays another game by trying the lock without waiting. An flock lock belongs to the open
    // file description, so a fresh open conflicts with the store's lock even within one process.
    // The file is opened without O_CREAT, so a missing lock file also gives false.
    auto otherHolderCanLock = [&] {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Closing drops the lock if it was obtained, so the probe does not hold the folder against
        // a later caller.
        if (fd >= 0) ::close(fd);
        return locked;
    };
    EXPECT_FALSE(otherHolderCanLock()) << "held while the store writes there";

    Prefs::SetDefaultFile(other / "prefs.json");
    // True requires both that the lock file is still there and that nobody holds it, so the store
    // let go when it moved, not at some later save.
    EXPECT_TRUE(otherHolderCanLock());
    store.SetInt("Coins", 2);
    EXPECT_TRUE(store.Save()) << "the new folder's lock is taken by the save";
}

} // namespace
} // namespace engine
