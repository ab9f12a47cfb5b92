/*
 * Drives the services' start-up with scripted network and dependency-check answers, and pins when
 * the check starts, how its outcome is told and which instance listens. A test scripts its answers
 * first, creates the initializer, then steps frames so that the monitor's probe can report. What
 * happened is read from the number of check calls, the static IsInitialized state, the completion
 * event and the log. The online notice is also raised by hand where a test needs one that the
 * monitor would not send.
 */
#include "game/services/FirebaseInitializer.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scenes.h"

namespace game::services_test {
namespace {

using engine::HttpError;
using sdk::appservices::DependencyCheckResult;
using sdk::appservices::DependencyStatus;

class FirebaseInitializerTest : public ServicesFixture {
protected:
    FirebaseInitializer& CreateInitializer(bool persist = true)
    {
        FirebaseInitializer* created = nullptr;
        // The fields are set inside the creation callback so that they are in place before the
        // component is enabled. The callback must have run when CreateObject returns, as `created`
        // is dereferenced right after.
        world->CreateObject("FirebaseInitializer", nullptr, [&](engine::GameObject& o) {
            created = &o.AddComponent<FirebaseInitializer>();
            created->persistBetweenScenes = persist;
            created->verboseLogging = true;
        });
        return *created;
    }
    // Adding 0.5 rounds to the nearest frame: a quotient of 305.9999 gives 306 steps, where plain
    // truncation would lose one.
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / testing_support::FrameSeconds + 0.5)); }
};

TEST_F(FirebaseInitializerTest, TheStartUpBeginsWithTheFirstOnlineResultAndRunsOnce)
{
    BoolNoticeRecorder outcome(FirebaseInitializer::OnInitializationCompleted);
    http->Script({Failed(HttpError::Connect)});
    http->Script({Answered(204)});
    CreateInitializer();
    Step(3);
    EXPECT_EQ(services->CheckCalls(), 0) << "offline: nothing starts";

    // Long enough for the monitor's next probe, which takes the second scripted answer and brings
    // the first online result.
    StepSeconds(5.1);
    EXPECT_EQ(services->CheckCalls(), 1);
    Step(2);
    EXPECT_TRUE(FirebaseInitializer::IsInitialized());
    EXPECT_EQ(outcome.values, std::vector<bool>{true});
    EXPECT_TRUE(Logged("Firebase initialized successfully."));

    // Raised by hand because the monitor itself stays silent on a second online result.
    InternetCheckManager::OnInternetAvailabilityChanged.Raise(true);
    StepSeconds(5.1);
    EXPECT_EQ(services->CheckCalls(), 1) << "later online results start nothing";
    EXPECT_EQ(outcome.values.size(), 1u);
}

TEST_F(FirebaseInitializerTest, TwoOnlineResultsWhileTheCheckRunsStartOneCheck)
{
    // The last value holds the check open until ReleaseHeld, so the second online notice meets a
    // check that has started but not ended. Blocking on IsInitialized alone would not do, as it is
    // still false here.
    services->ScriptCheck({DependencyCheckResult::Available(), 0, true});
    http->Script({Answered(204)});
    CreateInitializer();
    Step(3);
    InternetCheckManager::OnInternetAvailabilityChanged.Raise(true);
    EXPECT_EQ(services->CheckCalls(), 1);
    EXPECT_FALSE(FirebaseInitializer::IsInitialized());
    services->ReleaseHeld();
    Step();
    EXPECT_TRUE(FirebaseInitializer::IsInitialized());
}

TEST_F(FirebaseInitializerTest, AFailedCheckIsSaidOnceAndIsFinal)
{
    struct Case {
        DependencyCheckResult result;
        const char* line;
    };
    const Case cases[] = {
        {DependencyCheckResult::Unavailable(DependencyStatus::UnavailableMissing),
         "Firebase dependencies are not available: UnavailableMissing"},
        {DependencyCheckResult::Failure("no play services"), "Firebase initialization failed: no play services"},
        {DependencyCheckResult::Cancelled(), "Firebase initialization was canceled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The framework has already run SetUp before the body, so each row tears down first; the
        // framework's own TearDown then closes the last row.
        TearDown();
        SetUp();
        logLines.clear();
        BoolNoticeRecorder outcome(FirebaseInitializer::OnInitializationCompleted);
        services->ScriptCheck({c.result});
        http->Script({Answered(204)});
        CreateInitializer();
        Step(4);
        EXPECT_TRUE(Logged(c.line, engine::LogLevel::Error));
        EXPECT_FALSE(FirebaseInitializer::IsInitialized());
        EXPECT_EQ(outcome.values, std::vector<bool>{false});
        // A failure uses up the single start just as a success does: another online notice leaves
        // the count at 1.
        InternetCheckManager::OnInternetAvailabilityChanged.Raise(true);
        Step(2);
        EXPECT_EQ(services->CheckCalls(), 1) << "never retried";
    }
}

TEST_F(FirebaseInitializerTest, AMonitorAlreadyOnlineStartsItAtCreation)
{
    http->Script({Answered(204)});
    // The monitor gets its result before the initializer exists, so the change event has already
    // gone by. The initializer has to read the monitor's present state, and does so during
    // creation: no frame is stepped before the count is checked.
    InternetCheckManager::EnsureInstance();
    Step(2);
    CreateInitializer();
    EXPECT_EQ(services->CheckCalls(), 1);
}

TEST_F(FirebaseInitializerTest, ASecondInitializerGoesAndTheFirstKeepsListening)
{
    http->Script({Failed(HttpError::Connect)});
    http->Script({Answered(204)});
    FirebaseInitializer& first = CreateInitializer();
    FirebaseInitializer& second = CreateInitializer();
    engine::Ref<engine::GameObject> secondObject(&second.gameObject());
    Step(3);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(FirebaseInitializer::Instance(), &first);
    // The duplicate's removal must not take the first one's subscription with it; the online
    // answer that arrives now still has to start the check.
    StepSeconds(5.1);
    EXPECT_EQ(services->CheckCalls(), 1);
}

TEST_F(FirebaseInitializerTest, OneLeftInItsSceneStopsListeningAndTheStartUpWaitsForAnother)
{
    world->Scenes().Register("A", [](engine::World&) {});
    world->Scenes().Register("B", [](engine::World&) {});
    ASSERT_TRUE(world->Scenes().LoadScene("A"));
    Step(3);
    http->Script({Failed(HttpError::Connect)});
    // Without persistence the object belongs to scene A and goes when B loads.
    CreateInitializer(false);
    Step(2);
    ASSERT_TRUE(world->Scenes().LoadScene("B"));
    Step(3);
    EXPECT_EQ(FirebaseInitializer::Instance(), nullptr);
    ASSERT_NE(InternetCheckManager::Instance(), nullptr) << "the monitor keeps itself";

    InternetCheckManager::OnInternetAvailabilityChanged.Raise(true);
    Step();
    EXPECT_EQ(services->CheckCalls(), 0) << "nobody listens";

    http->Script({Answered(204)});
    // Brings the monitor online without waiting out its interval, so the new initializer finds an
    // online state when it is created.
    InternetCheckManager::Instance()->RequestImmediateCheck();
    Step(2);
    CreateInitializer();
    EXPECT_EQ(services->CheckCalls(), 1);
}

} // namespace
} // namespace game::services_test
