/*
 * Checks the crash reporter, whose readiness and waiting actions are static and so outlive any one
 * component. Actions may be called before a component exists, and from any thread; they wait in a
 * bounded queue until a successful start, which switches collection on, sets the keys and user id,
 * and runs the queue in order. From then on errors logged on the main thread are forwarded as
 * well, with repeats held back by a throttle. Most tests create a component first, then raise the
 * start-up event, because only a listening component can react to it.
 */
#include "game/services/FirebaseCrashlyticsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace game::services_test {
namespace {

// A platform whose crash reporting logs an error of its own with every report, as a binding
// that complains through the engine's log would.
class ComplainingServices final : public sdk::appservices::IAppServices, sdk::appservices::ICrashReporting {
public:
    // The inner platform is shared with the fixture, so reports that pass through this wrapper
    // still show up in the record the tests read.
    explicit ComplainingServices(std::shared_ptr<sdk::appservices::ScriptedAppServices> inner) : _inner(std::move(inner)) {}
    void CheckAndFixDependencies(std::function<void(sdk::appservices::DependencyCheckResult)> done) override
    {
        _inner->CheckAndFixDependencies(std::move(done));
    }
    std::shared_ptr<const sdk::appservices::App> DefaultApp() const override { return _inner->DefaultApp(); }
    sdk::appservices::IAnalytics& Analytics() override { return _inner->Analytics(); }
    // Crash reporting is the one service answered by the wrapper itself. It is a private base, so
    // this conversion works only inside the class.
    sdk::appservices::ICrashReporting& CrashReporting() override { return *this; }
    sdk::appservices::IRemoteConfig& RemoteConfig() override { return _inner->RemoteConfig(); }

    void SetCollectionEnabled(bool enabled) override { _inner->SetCollectionEnabled(enabled); }
    void SetCustomKey(std::string_view key, std::string_view value) override { _inner->SetCustomKey(key, value); }
    void SetUserId(std::string_view id) override { _inner->SetUserId(id); }
    void Log(std::string_view line) override { _inner->Log(line); }
    void RecordNonFatal(std::string_view message) override
    {
        // The report is recorded before the complaint is logged. That error is raised while the
        // reporter is still inside its own call, which is the situation the test needs.
        _inner->RecordNonFatal(message);
        engine::Log::Error("report failed to upload: " + std::string(message));
    }

private:
    std::shared_ptr<sdk::appservices::ScriptedAppServices> _inner;
};

class FirebaseCrashlyticsManagerTest : public ServicesFixture {
protected:
    FirebaseCrashlyticsManager& CreateReporter()
    {
        return world->CreateObject("Crashlytics").AddComponent<FirebaseCrashlyticsManager>();
    }
    void StartService() { FirebaseInitializer::OnInitializationCompleted.Raise(true); }
    std::vector<std::string> NonFatals() const { return services->Crashes().nonFatals; }
    // Real seconds of frames.
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / testing_support::FrameSeconds + 0.5)); }
};

TEST_F(FirebaseCrashlyticsManagerTest, TheStartSwitchesCollectionOnAndSetsTheKeysAndAStableUserId)
{
    engine::DeviceInfo device = engine::DeviceInfo::DesktopDefaults();
    device.appVersion = "1.2.3";
    device.engineVersion = "engine 9";
    // The replaced device is shared by the whole process, so it has to stay in place through the
    // start.
    engine::DeviceInfo::SetCurrent(device);
    FirebaseCrashlyticsManager& reporter = CreateReporter();
    EXPECT_FALSE(FirebaseCrashlyticsManager::IsReady());
    StartService();
    // Restored before the checks, because a failing ASSERT leaves the test early and would hand
    // this device to the tests that follow.
    engine::DeviceInfo::ResetCurrent();

    const sdk::appservices::CrashRecord record = services->Crashes();
    EXPECT_TRUE(record.collectionEnabled);
    EXPECT_EQ(record.customKeys.at("app_version"), "1.2.3");
    EXPECT_EQ(record.customKeys.at("engine_version"), "engine 9");
    for (const char* key : {"build_guid", "platform", "device_model", "operating_system", "system_language"})
        EXPECT_TRUE(record.customKeys.contains(key)) << key;
    ASSERT_EQ(record.userId.size(), 32u);
    EXPECT_EQ(record.userId.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The file is opened anew instead of asking the shared store, so an id that was only held in
    // memory would not pass.
    EXPECT_EQ(engine::Prefs(dataFolder / "prefs.json").GetString(FirebaseCrashlyticsManager::InstallIdPrefsKey), record.userId)
        << "saved at once";

    // A later start of the same install keeps the id.
    FirebaseCrashlyticsManager::ResetForTests();
    // The start has already run once, so the static state is reset first and the component is then
    // switched off and on to take part in a new start. The new platform has an empty record, which
    // means the matching id can only come from what the install saved.
    reporter.SetEnabled(false);
    reporter.SetEnabled(true);
    auto fresh = std::make_shared<sdk::appservices::ScriptedAppServices>();
    sdk::appservices::SetCurrent(fresh);
    StartService();
    EXPECT_EQ(fresh->Crashes().userId, record.userId);
}

// An error logged before the start is neither forwarded nor kept for later, unlike actions called
// on the reporter, which wait.
TEST_F(FirebaseCrashlyticsManagerTest, ErrorsAreForwardedOnlyOnceStartedAndOncePerWindow)
{
    CreateReporter();
    engine::Log::Error("before the start");
    StartService();
    engine::Log::Warning("a warning");
    engine::Log::Info("an info line");
    engine::Log::Error("boom");
    engine::Log::Error("boom");
    // At 4.9 s "boom" is still held back, while "bang" is another message and passes. The next
    // step reaches 5.1 s after the first report, so "boom" passes again. If the repeat at 4.9 s
    // had restarted the window, it would have lasted until 9.9 s.
    StepSeconds(4.9);
    engine::Log::Error("boom");
    engine::Log::Error("bang");
    EXPECT_EQ(NonFatals(), (std::vector<std::string>{"boom", "bang"}));
    StepSeconds(0.2);
    engine::Log::Error("boom");
    EXPECT_EQ(NonFatals().size(), 3u) << "5 s after the first report, not after the last repeat";
}

TEST_F(FirebaseCrashlyticsManagerTest, OnlyTheMainThreadsErrorsAreForwarded)
{
    CreateReporter();
    StartService();
    // Joining before the check means the error has certainly been logged, so an empty list is a
    // real result and not a matter of timing.
    std::thread([] { engine::Log::Error("from a worker"); }).join();
    EXPECT_TRUE(NonFatals().empty());
}

TEST_F(FirebaseCrashlyticsManagerTest, AReportThatLogsAnErrorDoesNotComeBackThroughTheHook)
{
    // The wrapper is set before the reporter is created and started, so every report of this test
    // goes through it.
    sdk::appservices::SetCurrent(std::make_shared<ComplainingServices>(services));
    CreateReporter();
    StartService();
    engine::Log::Error("first");
    // Without a guard, the complaint about "first" would itself be reported, log another complaint
    // and go on without end. The next line proves that the complaint did reach the log, so it was
    // held back at the hook.
    EXPECT_EQ(NonFatals(), std::vector<std::string>{"first"});
    EXPECT_TRUE(Logged("report failed to upload: first", engine::LogLevel::Error));
}

TEST_F(FirebaseCrashlyticsManagerTest, TheThrottleTrimsOldKeysOncePastItsSize)
{
    AutoReportThrottle throttle;
    EXPECT_FALSE(throttle.IsThrottled("Error|a|", 0.0));
    EXPECT_TRUE(throttle.IsThrottled("Error|a|", 4.9));
    EXPECT_FALSE(throttle.IsThrottled("Assert|a|", 4.9)) << "another type is another key";
    EXPECT_FALSE(throttle.IsThrottled("Error|a|trace", 4.9)) << "another stack is another key";
    // Three keys exist already: one from 0.0 and two from 4.9. These 253 bring the count to
    // exactly 256, which does not trim yet. The time is passed in by the caller, so the test can
    // go back to 0.4 and make them 5.1 s old at 5.5.
    for (int i = 0; i < 253; ++i) throttle.IsThrottled("old " + std::to_string(i), 0.4);
    EXPECT_EQ(throttle.Count(), 256u);
    EXPECT_FALSE(throttle.IsThrottled("recent", 5.5));
    // At 5.5 the key from 0.0 and the 253 from 0.4 are past five seconds, while the two from 4.9
    // are 0.6 s old. A held-back repeat does not renew its key: had the one at 4.9 done so, four
    // keys would remain.
    EXPECT_EQ(throttle.Count(), 3u) << "the 257th key trims keys older than 5 s; those of 4.9 s and the new one stay";
    EXPECT_FALSE(throttle.IsThrottled("Error|a|", 5.5)) << "trimmed";
}

TEST_F(FirebaseCrashlyticsManagerTest, ActionsWaitForTheStartAndRunInOrder)
{
    CreateReporter();
    FirebaseCrashlyticsManager::SetCustomKey("level", 7);
    // A float has to be written in its own short form. Widened to double first, 0.1f would come
    // out as about 0.10000000149.
    FirebaseCrashlyticsManager::SetCustomKey("speed", 0.1f);
    FirebaseCrashlyticsManager::SetCustomKey("muted", true);
    // In C++ a string literal converts to bool ahead of std::string, so a missing overload would
    // store "true" here. The check for "squad" below would catch that.
    FirebaseCrashlyticsManager::SetCustomKey("name", "squad");
    FirebaseCrashlyticsManager::SetCustomKey("", "ignored");
    FirebaseCrashlyticsManager::ReportNonFatal("lost", "at Level()");
    // The two kinds of report use their second argument differently: a stack is joined to the
    // message by a line feed, while the context of an exception becomes a log line and only its
    // what() text is the report.
    FirebaseCrashlyticsManager::ReportNonFatal(std::make_exception_ptr(std::runtime_error("thrown")), "while loading");
    FirebaseCrashlyticsManager::ReportNonFatal(std::string(), "no message: nothing queued");
    FirebaseCrashlyticsManager::ReportNonFatal(std::exception_ptr(), "no exception: nothing queued");
    FirebaseCrashlyticsManager::SetUserId("");
    EXPECT_EQ(FirebaseCrashlyticsManager::PendingActionCount(), 8u);
    // Nothing may reach the platform before the start, even though a component is already
    // listening.
    EXPECT_TRUE(services->Crashes().nonFatals.empty());

    StartService();
    const sdk::appservices::CrashRecord record = services->Crashes();
    EXPECT_EQ(record.customKeys.at("level"), "7");
    EXPECT_EQ(record.customKeys.at("speed"), "0.1");
    EXPECT_EQ(record.customKeys.at("muted"), "true");
    EXPECT_EQ(record.customKeys.at("name"), "squad");
    EXPECT_FALSE(record.customKeys.contains(""));
    EXPECT_EQ(record.nonFatals, (std::vector<std::string>{"lost\nat Level()", "thrown"}));
    EXPECT_EQ(record.logLines, std::vector<std::string>{"while loading"});
    EXPECT_EQ(FirebaseCrashlyticsManager::PendingActionCount(), 0u);

    FirebaseCrashlyticsManager::ReportNonFatal("later", "");
    EXPECT_EQ(services->Crashes().nonFatals.back(), "later") << "run at once once started";
}

TEST_F(FirebaseCrashlyticsManagerTest, TheWaitingActionsAreBoundedAndDropTheOldestSayingSoOnce)
{
    // No component exists yet, which shows that the queue belongs to the class. Two reports too
    // many push out "report 0" and "report 1", so "report 2" is the first to be sent, and both
    // losses share one warning.
    for (std::size_t i = 0; i < FirebaseCrashlyticsManager::MaxPendingActions + 2; ++i)
        FirebaseCrashlyticsManager::ReportNonFatal("report " + std::to_string(i), "");
    EXPECT_EQ(FirebaseCrashlyticsManager::PendingActionCount(), FirebaseCrashlyticsManager::MaxPendingActions);
    int warnings = 0;
    for (const auto& line : logLines) warnings += line.text.find("dropping the oldest") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    CreateReporter();
    StartService();
    const std::vector<std::string> sent = NonFatals();
    ASSERT_EQ(sent.size(), FirebaseCrashlyticsManager::MaxPendingActions);
    EXPECT_EQ(sent.front(), "report 2");
}

// The start empties the queue while four threads are still adding to it, so some reports wait and
// others run directly. Each must arrive once, whichever way it takes: 4 threads of 20 reports make
// 80. The queue limit must not be below 80, since the threads may finish before the start and a
// full queue drops its oldest.
TEST_F(FirebaseCrashlyticsManagerTest, ActionsFromManyThreadsAreEachRunOnce)
{
    CreateReporter();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // The thread number is captured by value because the loop variable changes while the
            // thread runs. A thread repeats one message twenty times and all of them count, so
            // direct reports do not pass through the throttle for logged errors.
            for (int i = 0; i < 20; ++i) FirebaseCrashlyticsManager::ReportNonFatal("t" + std::to_string(t), "");
        });
    StartService(); // while they report
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(NonFatals().size(), 80u);
    EXPECT_EQ(FirebaseCrashlyticsManager::PendingActionCount(), 0u);
}

TEST_F(FirebaseCrashlyticsManagerTest, AnExceptionOfAnyTypeIsReported)
{
    CreateReporter();
    StartService();
    // An int is not a std::exception and has no what() text, so a fixed message stands in for it.
    // The second report shows that the reporter still works afterwards.
    FirebaseCrashlyticsManager::ReportNonFatal(std::make_exception_ptr(42), "");
    FirebaseCrashlyticsManager::ReportNonFatal("after", "");
    EXPECT_EQ(NonFatals(), (std::vector<std::string>{"unknown exception", "after"}));
}

TEST_F(FirebaseCrashlyticsManagerTest, ASecondComponentRemovesOnlyItselfAndDisablingStopsTheForwarding)
{
    FirebaseCrashlyticsManager& first = CreateReporter();
    engine::GameObject& other = world->CreateObject("Other");
    other.AddComponent<FirebaseCrashlyticsManager>();
    engine::Ref<engine::GameObject> otherObject(&other);
    // The removal takes effect by the end of a frame. The reference is taken before that step so
    // the test can tell a removed component from a destroyed object.
    Step();
    EXPECT_TRUE(otherObject) << "its object stays";
    EXPECT_EQ(other.GetComponent<FirebaseCrashlyticsManager>(), nullptr);

    StartService();
    first.SetEnabled(false);
    engine::Log::Error("after disabling");
    EXPECT_TRUE(NonFatals().empty());
    // Switching the component back on does not resume forwarding, because that is set up by the
    // start and the start does not run again.
    first.SetEnabled(true);
    engine::Log::Error("enabled again");
    EXPECT_TRUE(NonFatals().empty()) << "the start runs once per process";
}

TEST_F(FirebaseCrashlyticsManagerTest, AFailedStartUpLeavesItInactiveAndSaysSoWhenVerbose)
{
    FirebaseCrashlyticsManager& reporter = CreateReporter();
    reporter.verboseLogging = true;
    FirebaseCrashlyticsManager::ReportNonFatal("waiting", "");
    FirebaseInitializer::OnInitializationCompleted.Raise(false);
    EXPECT_TRUE(Logged("Crashlytics remains inactive.", engine::LogLevel::Warning));
    // A failed start leaves waiting actions in the queue, whereas the analytics component throws
    // its waiting events away. Errors logged afterwards are not added to them.
    EXPECT_EQ(FirebaseCrashlyticsManager::PendingActionCount(), 1u);
    engine::Log::Error("not forwarded");
    EXPECT_TRUE(NonFatals().empty());
}

} // namespace
} // namespace game::services_test
