#include "engine/platform/Prefs.h"

#include "engine/platform/Files.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <optional>
#include <string>

namespace engine {
namespace {

using platform_test::KilledBy;
using platform_test::LogCapture;
using platform_test::RunInChild;
using platform_test::TempDir;

class PrefsTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return _dir / "prefs.json"; }
    void PutFile(const std::string& text) const { ASSERT_TRUE(WriteTextFileAtomic(File(), text)); }

    TempDir _dir;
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
    EXPECT_EQ(reloaded.GetString("Empty", "fallback"), "");
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, UnsavedChangesAreNotOnDisk)
{
    Prefs prefs(File());
    prefs.SetInt("Coins", 5);
    ASSERT_TRUE(prefs.Save());
    prefs.SetInt("Coins", 6);
    EXPECT_EQ(Prefs(File()).GetInt("Coins"), 5);
}

TEST_F(PrefsTest, AKeyHoldsOneValueOfOneType)
{
    Prefs prefs(File());
    prefs.SetString("Key", "text");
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

TEST_F(PrefsTest, ReadsTheDocumentedFileFormat)
{
    PutFile(R"({"ints": {"Coins": 42, "Neg": -3}, "strings": {"Name": "abc"}, "future": [1, 2]})");
    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("Coins"), 42);
    EXPECT_EQ(prefs.GetInt("Neg"), -3);
    EXPECT_EQ(prefs.GetString("Name"), "abc");
    EXPECT_TRUE(_log.Errors().empty());

    PutFile("{}");
    EXPECT_FALSE(Prefs(File()).HasKey("Coins")) << "both sections may be absent";
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideLoggedAndReplacedByDefaults)
{
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"bad JSON", "{\"ints\": {\"Coins\": 12"},
        {"not an object", "[1, 2, 3]"},
        {"ints not an object", R"({"ints": 5})"},
        {"strings not an object", R"({"strings": "abc"})"},
        {"int is a text", R"({"ints": {"Coins": "12"}})"},
        {"int is a real", R"({"ints": {"Coins": 1.5}})"},
        {"int above int32", R"({"ints": {"Coins": 2147483648}})"},
        {"int below int32", R"({"ints": {"Coins": -2147483649}})"},
        {"string is a number", R"({"strings": {"Name": 3}})"},
        {"key in both sections", R"({"ints": {"K": 1}, "strings": {"K": "x"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_NE(errors[0].text.find(file.string()), std::string::npos) << errors[0].text;
        EXPECT_EQ(ReadTextFile(dir / "prefs.json.damaged-1"), std::optional<std::string>(c.text));
        EXPECT_FALSE(std::filesystem::exists(file));

        // The store works normally afterwards.
        prefs.SetInt("Coins", 3);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(Prefs(file).GetInt("Coins"), 3);
    }
}

TEST_F(PrefsTest, EachDamagedFileGetsItsOwnKeptCopy)
{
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
    ASSERT_TRUE(WriteTextFileAtomic(TempFileFor(File()), R"({"ints": {"Coins": 999}})"));

    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("Coins"), 10);
    EXPECT_FALSE(std::filesystem::exists(TempFileFor(File())));
    EXPECT_TRUE(_log.Errors().empty());
    EXPECT_EQ(_log.Lines(LogLevel::Warning).size(), 1u);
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
        SetAtomicWriteHookForTests([](AtomicWriteStep step, const std::filesystem::path&) {
            if (step == AtomicWriteStep::TempSynced) std::raise(SIGKILL);
        });
        Prefs prefs(file);
        prefs.SetInt("Coins", 5000);
        prefs.SetString("UnlockedPlayerIds", "hero,scout,tank");
        prefs.Save();
    });
    ASSERT_TRUE(KilledBy(status, SIGKILL)) << "the child was not stopped at the hook, status " << status;
    ASSERT_TRUE(std::filesystem::exists(TempFileFor(File()))) << "the child died with its temp file written";

    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("Coins"), 100);
    EXPECT_EQ(prefs.GetString("UnlockedPlayerIds"), "hero");
    EXPECT_FALSE(std::filesystem::exists(TempFileFor(File())));
    EXPECT_TRUE(_log.Errors().empty());
}

TEST_F(PrefsTest, FailedSaveLogsTheFileAndKeepsValuesInMemory)
{
    WriteTextFileAtomic(_dir / "blocker", "a file where a folder should be");
    const auto file = _dir / "blocker" / "prefs.json";
    Prefs prefs(file);
    prefs.SetInt("Coins", 8);

    EXPECT_FALSE(prefs.Save());
    const auto errors = _log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(file.string()), std::string::npos) << errors[0].text;
    EXPECT_EQ(prefs.GetInt("Coins"), 8);
}

TEST_F(PrefsTest, InvalidUtf8TextDoesNotFailTheSave)
{
    Prefs prefs(File());
    prefs.SetString("Bad", "ok\xff\xfe");
    prefs.SetInt("Coins", 1);
    ASSERT_TRUE(prefs.Save());

    Prefs reloaded(File());
    EXPECT_EQ(reloaded.GetInt("Coins"), 1);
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

    Prefs::SetDefaultFile(File());
    EXPECT_EQ(store.GetInt("Coins"), 33);

    Prefs::SetDefaultFile(other / "prefs.json");
}

} // namespace
} // namespace engine
