/*
 * Runs the file-backed app services in a fresh temporary folder and, for remote values, against a
 * loopback HTTP server, then checks what landed on disk or was requested. The early tests take the
 * pieces alone: the raw-text JSON limits, the rotating line file, the settings loader and the
 * remote value parser. The later ones build LocalAppServices on the fixture's folder and drive it
 * as analytics, crash reporting and remote config. A remote test awaits Fetch and then Activate
 * before it expects new values, and Await drains the main-thread queue so those operations can
 * finish.
 */
#include "sdk/appservices/LocalAppServices.h"

#include "engine/platform/Files.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/WorkerPool.h"
#include "sdk/appservices/JsonLimits.h"
#include "sdk/appservices/JsonLinesFile.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace sdk::appservices {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Owns a folder for the length of a scope. The path depends only on the test name and the process
// id, so two of these alive at once in one test would share a folder and the first to go would
// delete it for both.
class TempFolder {
public:
    TempFolder()
    {
        // Non-null only while a test is running; a fixture's members are built within that time,
        // so this also works as a member.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = fs::temp_directory_path() / ("squadlanes-services-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
        // Process ids get reused, so a run that was killed may have left a folder of the same
        // name.
        fs::remove_all(_path);
        fs::create_directories(_path);
    }
    ~TempFolder() { fs::remove_all(_path); }
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

// Parses each line as its own JSON document. A torn or blank line makes json::parse throw, which
// fails the calling test; a missing file gives an empty list.
std::vector<json> ReadLines(const fs::path& path)
{
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// Steps main-thread drains until `op` is done; the bound only keeps a fault from hanging the suite.
void Await(const engine::AsyncOperation& op)
{
    // 3000 rounds of at least 2 ms give about 6 seconds, which leaves room for the 2 second fetch
    // timeout the fixture sets.
    for (int i = 0; i < 3000 && !op.IsDone(); ++i) {
        engine::MainThreadQueue::Main().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A fatal assertion returns from this helper only, so the calling test carries on after a
    // timeout and its own checks run too.
    ASSERT_TRUE(op.IsDone());
}

TEST(JsonLimitsTest, SizeAndDepthAreCheckedOnTheRawText)
{
    struct Case {
        std::string text;
        bool within;
    };
    // Both bounds are inclusive: 64 open brackets pass and 65 do not, and a text of exactly
    // MaxOutsideJsonBytes passes. The texts of spaces are not valid JSON, which shows that the
    // check measures the text without parsing it.
    const Case cases[] = {
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {"{\"a\":\"" + std::string(200, '[') + "\"}", true},          // brackets in a string
        {"{\"a\":\"\\\"" + std::string(200, '{') + "\"}", true},      // after an escaped quote
        {std::string(MaxOutsideJsonBytes, ' '), true},
        {std::string(MaxOutsideJsonBytes + 1, ' '), false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(JsonWithinLimits(c.text, &why), c.within) << c.text.substr(0, 40);
        // The reason must stay empty on a pass and be filled in on a refusal.
        EXPECT_EQ(why.empty(), c.within);
    }
}

TEST(JsonLinesFileTest, RotatesBeforeALineWouldPassTheBound)
{
    TempFolder folder;
    JsonLinesFile file(folder.Path() / "log.jsonl", 64);
    // A line is 24 or 25 bytes plus its newline, so two fit in 64 bytes and a third does not.
    // Twenty appends therefore end with 18 and 19 in the current file and 16 and 17 in the rotated
    // one.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(file.Append("{\"n\":" + std::to_string(i) + ",\"pad\":\"xxxxxxxx\"}"));
    EXPECT_LE(fs::file_size(file.Path()), 64u);
    EXPECT_LE(fs::file_size(file.RotatedPath()), 64u);
    const auto current = ReadLines(file.Path());
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back()["n"], 19);
    // The last rotated number must directly precede the first current one, 17 before 18, or a line
    // was lost or doubled at the rotation.
    EXPECT_EQ(ReadLines(file.RotatedPath()).back()["n"].get<int>() + 1, current.front()["n"].get<int>());
}

TEST(JsonLinesFileTest, AnExistingFileCountsTowardsTheBound)
{
    TempFolder folder;
    const fs::path path = folder.Path() / "log.jsonl";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // JsonLinesFile sees the path. Adding "{}" and a newline would make 66 bytes, over the bound
    // of 64.
    std::ofstream(path) << std::string(62, 'x') << '\n'; // 63 bytes: room for no line of 2
    JsonLinesFile file(path, 64);
    ASSERT_TRUE(file.Append("{}"));
    // The row of x is not JSON, so this read would throw if that line were still in the current
    // file.
    EXPECT_EQ(ReadLines(path).size(), 1u);
    EXPECT_TRUE(fs::exists(file.RotatedPath()));
}

TEST(JsonLinesFileTest, AnUnwritableFolderFailsWithoutThrowing)
{
    TempFolder folder;
    // A regular file stands where the parent folder would have to be. Unlike a permission bit,
    // this stops the write even when the tests run as root.
    std::ofstream(folder.Path() / "file") << "not a folder";
    JsonLinesFile file(folder.Path() / "file" / "log.jsonl", 1024);
    EXPECT_FALSE(file.Append("{}"));
}

TEST(ServicesSettingsTest, EachKeyIsCheckedAndABadOneFallsBackAlone)
{
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: no file at all
        std::string url;
        int timeout;
        std::size_t reportBytes;
        std::size_t problems;
    };
    // Expected fallbacks are read from a default-constructed object, so changing a default does
    // not break the table.
    const ServicesSettings d;
    // Rows with two keys show that they are judged apart: the file address falls back to an empty
    // URL while 8192 beside it is still taken. Two values out of range give two problems, and a
    // misspelt key counts as one.
    const Case cases[] = {
        {"no file", std::nullopt, "", d.remoteConfigTimeoutSeconds, d.reportFileMaxBytes, 0},
        {"all good",
         R"({"remote_config_url":"http://127.0.0.1:9/r.json","remote_config_timeout_seconds":3,"report_file_max_bytes":8192})",
         "http://127.0.0.1:9/r.json", 3, 8192, 0},
        {"not json", "{remote", "", d.remoteConfigTimeoutSeconds, d.reportFileMaxBytes, 1},
        {"not an object", "[]", "", d.remoteConfigTimeoutSeconds, d.reportFileMaxBytes, 1},
        {"a file address", R"({"remote_config_url":"file:///etc/passwd","report_file_max_bytes":8192})", "",
         d.remoteConfigTimeoutSeconds, 8192, 1},
        {"out of range", R"({"remote_config_timeout_seconds":0,"report_file_max_bytes":10})", "", d.remoteConfigTimeoutSeconds,
         d.reportFileMaxBytes, 2},
        {"unknown key", R"({"remote_config_uri":"http://x/"})", "", d.remoteConfigTimeoutSeconds, d.reportFileMaxBytes, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so a settings file from the row before cannot reach the "no
        // file" kind of case.
        TempFolder folder;
        if (c.file) std::ofstream(folder.Path() / ServicesSettingsFileName) << *c.file;
        const LoadedServicesSettings loaded = LoadServicesSettings(folder.Path());
        EXPECT_EQ(loaded.settings.remoteConfigUrl, c.url);
        EXPECT_EQ(loaded.settings.remoteConfigTimeoutSeconds, c.timeout);
        EXPECT_EQ(loaded.settings.reportFileMaxBytes, c.reportBytes);
        ASSERT_EQ(loaded.problems.size(), c.problems);
        // Each message has to name the settings file, so that a reader of the log knows where to
        // look.
        for (const std::string& p : loaded.problems) EXPECT_NE(p.find(ServicesSettingsFileName), std::string::npos) << p;
    }
}

TEST(ParseRemoteValuesTest, ValuesBecomeTextAndOnlyAnObjectIsAccepted)
{
    // 4294967298 is 2^32 + 2 and would come out as 2 if it passed through 32 bits. The null entry
    // is missing from the expected map because a null is dropped, not turned into text.
    const ParsedRemoteValues parsed =
        ParseRemoteValues(R"({"s":"text","b":true,"i":4294967298,"o":{"android":{}},"n":null,"f":1.5})");
    ASSERT_EQ(parsed.error, "");
    const std::map<std::string, std::string, std::less<>> expected{
        {"s", "text"}, {"b", "true"}, {"i", "4294967298"}, {"o", R"({"android":{}})"}, {"f", "1.5"}};
    EXPECT_EQ(parsed.values, expected);

    // A refusal is all or nothing: an error is set and no values come back. The last text is one
    // level deeper than the limit of 64.
    for (const std::string& bad : std::vector<std::string>{"[1]", "\"text\"", "{", "", std::string(65, '[') + std::string(65, ']')}) {
        const ParsedRemoteValues refused = ParseRemoteValues(bad);
        EXPECT_FALSE(refused.error.empty()) << bad.substr(0, 20);
        EXPECT_TRUE(refused.values.empty());
    }
}

class LocalAppServicesTest : public ::testing::Test {
protected:
    // An empty URL means there is no remote source. The short timeout keeps a stuck request well
    // inside the time Await allows.
    ServicesSettings Settings(std::string url = {})
    {
        ServicesSettings s;
        s.remoteConfigUrl = std::move(url);
        s.remoteConfigTimeoutSeconds = 2;
        return s;
    }
    // Outlives the services object each test declares in its body, so the folder is removed only
    // after that object is gone.
    TempFolder folder;
};

TEST_F(LocalAppServicesTest, AnalyticsEventsAreJsonLinesInTheDataFolder)
{
    LocalAppServices services(folder.Path(), Settings());
    services.Analytics().LogEvent("scene_main_menu");
    services.Analytics().LogEvent("level_started", "level_number", 5);
    services.Analytics().LogEvent("../../escape \"quoted\"");
    const auto lines = ReadLines(folder.Path() / AnalyticsFileName);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "scene_main_menu");
    EXPECT_FALSE(lines[0].contains("params"));
    EXPECT_EQ(lines[1]["params"]["level_number"], 5);
    EXPECT_EQ(lines[2]["event"], "../../escape \"quoted\"");
    // One directory entry in all: the event name with "../" in it is plain data and made no second
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(LocalAppServicesTest, CrashReportsWaitForCollectionAndCarryKeysUserAndLog)
{
    LocalAppServices services(folder.Path(), Settings());
    ICrashReporting& crashes = services.CrashReporting();
    crashes.SetCustomKey("platform", "Linux");
    crashes.SetUserId("0123456789abcdef0123456789abcdef");
    // Collection is off until it is enabled, so this log line and report are dropped, while the
    // key and user id set above are kept for later reports.
    crashes.Log("dropped while off");
    crashes.RecordNonFatal("dropped while off");
    EXPECT_FALSE(fs::exists(folder.Path() / CrashReportsFileName));

    crashes.SetCollectionEnabled(true);
    crashes.Log("loading level 3");
    // These two bytes are not valid UTF-8, which the JSON library refuses to dump by default. The
    // report must still be written as a parseable line; only the prefix is compared, leaving open
    // how the bad bytes are replaced.
    crashes.RecordNonFatal("bad \xff\xfe bytes");
    crashes.RecordNonFatal("second");
    const auto lines = ReadLines(folder.Path() / CrashReportsFileName);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "non_fatal");
    EXPECT_EQ(lines[0]["keys"]["platform"], "Linux");
    EXPECT_EQ(lines[0]["user_id"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(lines[0]["log"], json::array({"loading level 3"}));
    EXPECT_EQ(lines[0]["message"].get<std::string>().substr(0, 4), "bad ");
    EXPECT_EQ(lines[1]["log"], json::array()) << "log lines go with one report";
}

TEST_F(LocalAppServicesTest, KeysAndPendingLogLinesAreBounded)
{
    LocalAppServices services(folder.Path(), Settings());
    ICrashReporting& crashes = services.CrashReporting();
    crashes.SetCollectionEnabled(true);
    for (std::size_t i = 0; i < LocalAppServices::MaxCustomKeys + 5; ++i) crashes.SetCustomKey("k" + std::to_string(i), "v");
    // Setting a key that is already held must change its value at the cap without adding to the
    // count.
    crashes.SetCustomKey("k0", "changed");
    for (std::size_t i = 0; i < LocalAppServices::MaxLogLines + 5; ++i) crashes.Log("line " + std::to_string(i));
    crashes.RecordNonFatal("report");
    const json report = ReadLines(folder.Path() / CrashReportsFileName).at(0);
    EXPECT_EQ(report["keys"].size(), LocalAppServices::MaxCustomKeys);
    EXPECT_EQ(report["keys"]["k0"], "changed");
    ASSERT_EQ(report["log"].size(), LocalAppServices::MaxLogLines);
    // The newest line has to survive, so the five lines over the limit are lost from the old end.
    EXPECT_EQ(report["log"].back(), "line " + std::to_string(LocalAppServices::MaxLogLines + 4));
}

TEST_F(LocalAppServicesTest, CrashReportsFromManyThreadsAreWholeLines)
{
    LocalAppServices services(folder.Path(), Settings());
    services.CrashReporting().SetCollectionEnabled(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                services.CrashReporting().SetCustomKey("thread", std::to_string(t));
                services.CrashReporting().Log("before " + std::to_string(i));
                services.CrashReporting().RecordNonFatal("report " + std::to_string(t) + "/" + std::to_string(i));
            }
        });
    for (std::thread& t : threads) t.join();
    // 4 threads with 25 reports each make 100 lines, and two writes mixed together would fail to
    // parse.
    EXPECT_EQ(ReadLines(folder.Path() / CrashReportsFileName).size(), 100u);
}

TEST_F(LocalAppServicesTest, WithoutASourceEveryFetchSucceedsWithNothingAndDefaultsAreRead)
{
    LocalAppServices services(folder.Path(), Settings());
    Await(services.SetDefaults({{"ads_enabled", true}}));
    const engine::AsyncOperation fetch = services.Fetch(0);
    Await(fetch);
    EXPECT_TRUE(fetch.Succeeded()) << fetch.Error();
    Await(services.Activate());
    EXPECT_EQ(services.GetValue("ads_enabled").Source(), ValueSource::Default);
}

class LocalRemoteFetchTest : public LocalAppServicesTest {
protected:
    // Runs while the server and the folder still exist, since members are destroyed after
    // TearDown. Waiting here keeps a pool job from outliving what it uses.
    void TearDown() override { engine::WorkerPool::Shared().WaitIdleForTests(); }
    testsupport::LoopbackHttpServer server;
};

TEST_F(LocalRemoteFetchTest, FetchedValuesApplyOnActivateAndAFailedFetchKeepsThem)
{
    server.Route("/remote.json", {200, {}, R"({"ads_enabled":false,"interstitial_level_failed_counter":4294967298})", false});
    LocalAppServices services(folder.Path(), Settings(server.Url("/remote.json")));
    // The default of ads_enabled is the opposite of the fetched value, so each read below tells
    // which of the two is in force.
    Await(services.SetDefaults({{"ads_enabled", true}, {"app_open", false}}));
    Await(services.Fetch(0));
    EXPECT_TRUE(services.GetValue("ads_enabled").BooleanValue()) << "not before activation";
    Await(services.Activate());
    EXPECT_FALSE(services.GetValue("ads_enabled").BooleanValue());
    EXPECT_EQ(services.GetValue("interstitial_level_failed_counter").LongValue(), 4294967298);
    EXPECT_EQ(services.GetValue("app_open").Source(), ValueSource::Default);

    struct Case {
        const char* name;
        testsupport::LoopbackRoute route;
    };
    // The 500 answer carries a valid object, so the status alone must fail it. The deep one nests
    // 70 arrays in an object, 71 levels against a limit of 64.
    const Case failures[] = {
        {"error status", {500, {}, "{}", false}},
        {"not an object", {200, {}, "[true]", false}},
        {"too deep", {200, {}, "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", false}},
        {"too large", {200, {}, std::string(MaxOutsideJsonBytes + 10, ' '), false}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        server.Route("/remote.json", c.route);
        const engine::AsyncOperation fetch = services.Fetch(0);
        Await(fetch);
        EXPECT_FALSE(fetch.Succeeded());
        // Activating after a failed fetch must not swap in an empty set; that would bring back the
        // default, true.
        Await(services.Activate());
        EXPECT_FALSE(services.GetValue("ads_enabled").BooleanValue()) << "the last good values stay";
    }
}

TEST_F(LocalRemoteFetchTest, AFetchWithinTheExpiryStaysOffTheNetwork)
{
    server.Route("/remote.json", {200, {}, "{}", false});
    LocalAppServices services(folder.Path(), Settings(server.Url("/remote.json")));
    Await(services.Fetch(0));
    const engine::AsyncOperation cached = services.Fetch(3600);
    Await(cached);
    EXPECT_TRUE(cached.Succeeded());
    // The server records a request before it answers, so the count is settled once the fetch is
    // done. An expiry of 0 below forces a second request.
    EXPECT_EQ(server.Requests().size(), 1u);
    Await(services.Fetch(0));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(LocalRemoteFetchTest, RemoteValuesNeverBecomeAnAddressOrAPath)
{
    testsupport::LoopbackHttpServer elsewhere;
    elsewhere.Route("/evil", {200, {}, "{}", false});
    const json hostile{{"remote_config_url", elsewhere.Url("/evil")},
                       {"probe_url", elsewhere.Url("/evil")},
                       {"data_dir", "../../outside"},
                       {"report_file", "/tmp/owned.jsonl"},
                       {"command", "rm -rf ~"}};
    server.Route("/remote.json", {200, {}, hostile.dump(), false});
    LocalAppServices services(folder.Path(), Settings(server.Url("/remote.json")));
    Await(services.Fetch(0));
    Await(services.Activate());
    EXPECT_EQ(services.GetValue("data_dir").StringValue(), "../../outside"); // data, kept as read

    // This second fetch comes after activation, so it is the one that would go elsewhere if a
    // remote value could replace the configured address.
    Await(services.Fetch(0));
    services.Analytics().LogEvent("after");
    services.CrashReporting().SetCollectionEnabled(true);
    services.CrashReporting().RecordNonFatal("after");

    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(elsewhere.Requests().empty());
    EXPECT_EQ(services.Settings().remoteConfigUrl, server.Url("/remote.json"));
    EXPECT_EQ(services.Settings().probeUrl, ServicesSettings{}.probeUrl);
    EXPECT_TRUE(fs::exists(folder.Path() / AnalyticsFileName));
    EXPECT_TRUE(fs::exists(folder.Path() / CrashReportsFileName));
    // Where "../../outside" would lead if it were resolved against the data folder.
    EXPECT_FALSE(fs::exists(folder.Path().parent_path().parent_path() / "outside"));
}

} // namespace
} // namespace sdk::appservices
