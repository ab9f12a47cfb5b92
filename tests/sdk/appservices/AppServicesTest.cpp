/*
 * Checks how remote values read as bool, number and text, and how the scripted app services answer
 * dependency checks, remote configuration, analytics and crash calls. Answers travel through the
 * main thread's queue, so a test makes a call, runs frames and then looks at the result. Latencies
 * are counted in frames: a step with a latency of n answers on frame n + 1. Remote values pass
 * through a fixed order, from defaults over a fetch to an activation, and a fetched value is not
 * read before the last of these. Analytics and crash calls are recorded at once and need no frame.
 */
#include "sdk/appservices/ScriptedAppServices.h"

#include "engine/platform/MainThread.h"

#include <gtest/gtest.h>

namespace sdk::appservices {
namespace {

// One drain stands for one frame of the game.
void Frame() { engine::MainThreadQueue::Main().Drain(); }

TEST(RemoteValueTest, TypedReadsOfTheText)
{
    struct Case {
        const char* text;
        bool asBool;
        int64_t asLong;
    };
    // A number counts only if the whole text is one, so "12 " and "1e3" read as 0, as does a value
    // one past INT64_MAX. 4294967298 is 2^32 + 2 and would come out as 2 if cut to 32 bits. For a
    // bool, "1" is true but "2" is not.
    const Case cases[] = {
        {"true", true, 0},        {"TRUE", true, 0},  {"on", true, 0},    {"1", true, 1},
        {"false", false, 0},      {"", false, 0},     {"2", false, 2},    {"-7", false, -7},
        {"+12", false, 12},       {"12 ", false, 0},  {"1e3", false, 0},  {"0x10", false, 0},
        {"9223372036854775807", false, INT64_MAX},    {"9223372036854775808", false, 0}, // out of range
        {"4294967298", false, 4294967298},
    };
    for (const Case& c : cases) {
        const RemoteValue value(c.text, ValueSource::Remote);
        EXPECT_EQ(value.BooleanValue(), c.asBool) << '"' << c.text << '"';
        EXPECT_EQ(value.LongValue(), c.asLong) << '"' << c.text << '"';
        EXPECT_EQ(value.StringValue(), c.text);
    }
}

TEST(RemoteValueTest, DefaultsAreHeldAsText)
{
    // The text is in the form the typed reads accept: "true" reads back as true and "-3" as -3.
    EXPECT_EQ(RemoteDefaultText(RemoteDefault{true}), "true");
    EXPECT_EQ(RemoteDefaultText(RemoteDefault{int64_t{-3}}), "-3");
    EXPECT_EQ(RemoteDefaultText(RemoteDefault{std::string("{}")}), "{}");
}

TEST(DependencyStatusTest, EveryStatusHasItsName)
{
    EXPECT_EQ(DependencyStatusName(DependencyStatus::Available), "Available");
    EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableUpdating), "UnavailableUpdating");
}

class ScriptedAppServicesTest : public ::testing::Test {
protected:
    // The queue outlives the fixture, and a step still waiting in it would run in the next test
    // against services that are gone.
    void TearDown() override
    {
        while (engine::MainThreadQueue::Main().PendingCount() > 0) Frame();
    }
    ScriptedAppServices services;
};

TEST_F(ScriptedAppServicesTest, CheckAnswersAfterItsLatencyWithTheScriptedOutcome)
{
    struct Case {
        DependencyCheckResult result;
        bool appExpected;
    };
    const Case cases[] = {
        {DependencyCheckResult::Available(), true},
        {DependencyCheckResult::Unavailable(DependencyStatus::UnavailableMissing), false},
        {DependencyCheckResult::Failure("no service"), false},
        {DependencyCheckResult::Cancelled(), false},
    };
    for (const Case& c : cases) {
        // A new object for each case, or the app made by the successful first check would still be
        // there in the failing ones.
        ScriptedAppServices fresh;
        fresh.ScriptCheck({c.result, 2});
        std::optional<DependencyCheckResult> answer;
        fresh.CheckAndFixDependencies([&](DependencyCheckResult r) { answer = r; });
        // With a latency of 2 these two frames pass without an answer, and the third brings it.
        Frame();
        Frame();
        EXPECT_FALSE(answer) << "answered before its latency";
        Frame();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->outcome, c.result.outcome);
        EXPECT_EQ(answer->status, c.result.status);
        EXPECT_EQ(answer->error, c.result.error);
        EXPECT_EQ(fresh.DefaultApp() != nullptr, c.appExpected);
    }
}

TEST_F(ScriptedAppServicesTest, HeldStepsWaitForTheirRelease)
{
    // No latency, but held: the five frames below show that time alone does not free the step.
    services.ScriptCheck({DependencyCheckResult::Available(), 0, true});
    bool answered = false;
    services.CheckAndFixDependencies([&](DependencyCheckResult) { answered = true; });
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(answered);
    EXPECT_EQ(services.HeldCount(), 1);
    services.ReleaseHeld();
    Frame();
    EXPECT_TRUE(answered);
}

TEST_F(ScriptedAppServicesTest, RemoteReadsGoFromStaticToDefaultToFetchedOnlyAfterActivate)
{
    // Changes the server's side alone; a read still finds neither a default nor a fetched value
    // and reports Static.
    services.SetServerValue("ads_enabled", "false");
    EXPECT_EQ(services.GetValue("ads_enabled").Source(), ValueSource::Static);

    engine::AsyncOperation defaults = services.SetDefaults({{"ads_enabled", true}, {"counter", int64_t{2}}});
    Frame();
    ASSERT_TRUE(defaults.Succeeded());
    EXPECT_TRUE(services.GetValue("ads_enabled").BooleanValue());

    engine::AsyncOperation fetch = services.Fetch(0);
    Frame();
    ASSERT_TRUE(fetch.Succeeded());
    // The server says "false", so true here proves the read still comes from the default.
    EXPECT_TRUE(services.GetValue("ads_enabled").BooleanValue()) << "fetched values wait for activation";

    engine::AsyncOperation activate = services.Activate();
    Frame();
    ASSERT_TRUE(activate.Succeeded());
    EXPECT_FALSE(services.GetValue("ads_enabled").BooleanValue());
    EXPECT_EQ(services.GetValue("ads_enabled").Source(), ValueSource::Remote);
    EXPECT_EQ(services.GetValue("counter").LongValue(), 2) << "a key the server lacks reads its default";
    // The expiry passed to Fetch() is recorded as given.
    EXPECT_EQ(services.FetchExpiries(), std::vector<int64_t>{0});
}

TEST_F(ScriptedAppServicesTest, AFailedFetchKeepsThePreviousValues)
{
    // Fails with a latency of one frame: still pending after the first, done after the second.
    services.ScriptFetch({"server unreachable", 1});
    services.SetServerValue("k", "new");
    engine::AsyncOperation fetch = services.Fetch(0);
    Frame();
    EXPECT_FALSE(fetch.IsDone());
    Frame();
    ASSERT_TRUE(fetch.IsDone());
    EXPECT_EQ(fetch.Error(), "server unreachable");
    // Activating after the failure has nothing new to apply. The key has no default either, so it
    // stays Static, and "new" would show up as Remote.
    engine::AsyncOperation activate = services.Activate();
    Frame();
    EXPECT_EQ(services.GetValue("k").Source(), ValueSource::Static);
}

TEST_F(ScriptedAppServicesTest, RecordsAnalyticsAndCrashCalls)
{
    services.Analytics().LogEvent("scene_main_menu");
    services.Analytics().LogEvent("level_started", "level_number", 5);
    // An event logged without a parameter holds nullopt, not an empty parameter.
    const std::vector<RecordedEvent> expected{{"scene_main_menu", std::nullopt},
                                              {"level_started", AnalyticsParameter{"level_number", 5}}};
    EXPECT_EQ(services.Events(), expected);

    ICrashReporting& crashes = services.CrashReporting();
    crashes.SetCollectionEnabled(true);
    crashes.SetCustomKey("platform", "Linux");
    crashes.SetUserId("abc");
    crashes.Log("context");
    crashes.RecordNonFatal("boom");
    const CrashRecord record = services.Crashes();
    EXPECT_TRUE(record.collectionEnabled);
    EXPECT_EQ(record.customKeys.at("platform"), "Linux");
    EXPECT_EQ(record.userId, "abc");
    EXPECT_EQ(record.logLines, std::vector<std::string>{"context"});
    EXPECT_EQ(record.nonFatals, std::vector<std::string>{"boom"});
}

TEST_F(ScriptedAppServicesTest, CurrentIsReplaceableAndFallsBackToTheLocalPlatform)
{
    auto scripted = std::make_shared<ScriptedAppServices>();
    SetCurrent(scripted);
    EXPECT_EQ(Current(), scripted);
    // Null removes the replacement, and Current() then gives a platform of its own instead of
    // null. As the setting is shared by the process, this also keeps the scripted one from later
    // tests.
    SetCurrent(nullptr);
    EXPECT_NE(Current(), nullptr);
    EXPECT_NE(Current(), scripted);
}

} // namespace
} // namespace sdk::appservices
