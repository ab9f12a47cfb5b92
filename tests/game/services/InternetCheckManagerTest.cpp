/*
 * Exercises the connectivity monitor against scripted HTTP answers: when it probes, what counts as
 * online, when it raises its event, and how it pauses and resumes the game. Answers are scripted
 * before the monitor is created, because its first probe leaves as soon as it is enabled. Frames
 * then carry the loop through its waits, and the number of recorded requests shows whether a probe
 * was sent. The later tests cut a probe short by disabling the monitor or removing the world, and
 * check that the request is released and the monitor can probe again.
 */
#include "game/services/InternetCheckManager.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"

namespace game::services_test {
namespace {

using engine::HttpError;

class InternetCheckManagerTest : public ServicesFixture {
protected:
    // A monitor built with `setup` applied before it is enabled; its first probe leaves at once.
    template <class Setup>
    InternetCheckManager& CreateMonitor(Setup setup)
    {
        InternetCheckManager* created = nullptr;
        world->CreateObject("Monitor", nullptr, [&](engine::GameObject& o) {
            created = &o.AddComponent<InternetCheckManager>();
            setup(*created);
        });
        return *created;
    }
    InternetCheckManager& CreateMonitor()
    {
        return CreateMonitor([](InternetCheckManager&) {});
    }
    // Real seconds of frames.
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / testing_support::FrameSeconds + 0.5)); }
};

TEST_F(InternetCheckManagerTest, TheEventMarksTheFirstResultAndEveryChangeOnly)
{
    BoolNoticeRecorder changes(InternetCheckManager::OnInternetAvailabilityChanged);
    http->Script({Failed(HttpError::Connect)});
    http->Script({Answered(204)});
    http->Script({Answered(204)});
    InternetCheckManager& monitor = CreateMonitor();
    // Separates "no result yet" from "offline", which a plain availability flag cannot do.
    EXPECT_FALSE(monitor.HasResolvedInitialStatus());

    Step(2);
    EXPECT_TRUE(monitor.HasResolvedInitialStatus());
    EXPECT_FALSE(monitor.IsInternetAvailable());
    // The first result is raised even when it is offline, so listeners learn of it without a
    // change having taken place.
    EXPECT_EQ(changes.values, std::vector<bool>{false});

    // 5.1 s takes the loop past one wait and lets the next answer arrive; done twice, it gives
    // three requests in all.
    StepSeconds(5.1);
    EXPECT_TRUE(monitor.IsInternetAvailable());
    StepSeconds(5.1);
    EXPECT_EQ(http->Requests().size(), 3u);
    EXPECT_EQ(changes.values, (std::vector<bool>{false, true})) << "a second online result raises nothing";
}

TEST_F(InternetCheckManagerTest, AnswersCountAsOnlineUnlessTheyFailOrCarryAnErrorStatus)
{
    struct Case {
        const char* name;
        engine::HttpResponse response;
        bool online;
    };
    // Any answer with a status that is not an error will do, whatever page it carries: 302 still
    // counts as online, 404 no longer does. A transport failure has no useful status and counts as
    // offline.
    const Case cases[] = {
        {"204", Answered(204), true},
        {"a portal's 200", Answered(200), true},
        {"a followed redirect", Answered(302), true},
        {"404", Answered(404), false},
        {"500", Answered(500), false},
        {"time-out", Failed(HttpError::Timeout), false},
        {"refused", Failed(HttpError::Connect), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http->Script({c.response});
        InternetCheckManager& monitor = CreateMonitor();
        Step(2);
        EXPECT_TRUE(monitor.HasResolvedInitialStatus());
        EXPECT_EQ(monitor.IsInternetAvailable(), c.online);
        // The monitor must be gone before the next row, or the new one would be the duplicate that
        // gets removed.
        world->Destroy(monitor.gameObject());
        Step();
    }
}

TEST_F(InternetCheckManagerTest, ADeviceWithoutNetworkIsOfflineAtOnceWithoutARequest)
{
    engine::SetReachabilityForTests(engine::NetworkReachability::NotReachable);
    BoolNoticeRecorder changes(InternetCheckManager::OnInternetAvailabilityChanged);
    InternetCheckManager& monitor = CreateMonitor();
    // No frame has been stepped: without a network the result is settled during creation.
    EXPECT_TRUE(monitor.HasResolvedInitialStatus());
    EXPECT_EQ(changes.values, std::vector<bool>{false});
    EXPECT_TRUE(http->Requests().empty());
}

TEST_F(InternetCheckManagerTest, IntervalAndTimeOutHaveTheirFloors)
{
    http->Script({Answered(204)});
    CreateMonitor([](InternetCheckManager& m) {
        m.checkIntervalSeconds = 0.1f;
        m.probeTimeoutSeconds = 0;
        m.probeUrl = "http://probe.test/generate_204";
    });
    Step(2);
    ASSERT_EQ(http->Requests().size(), 1u);
    EXPECT_EQ(http->Requests()[0].timeoutSeconds, 1);
    EXPECT_EQ(http->Requests()[0].method, engine::HttpMethod::Head);
    EXPECT_EQ(http->Requests()[0].url, "http://probe.test/generate_204");
    // 0.4 s stays below the floor of 0.5 s; the 0.2 s that follow bring the wait to 0.6 s and let
    // the second probe out.
    StepSeconds(0.4);
    EXPECT_EQ(http->Requests().size(), 1u) << "waits 0.5 s, not 0.1 s";
    StepSeconds(0.2);
    EXPECT_EQ(http->Requests().size(), 2u);
}

TEST_F(InternetCheckManagerTest, TheLoopWaitsOnRealTimeWhilePaused)
{
    http->Script({Answered(204)});
    CreateMonitor();
    Step(2);
    // The offline pause sets this same scale to 0, so a wait on scaled time would never end and
    // the monitor could not find out that the network is back.
    world->time().timeScale = 0;
    StepSeconds(5.1);
    EXPECT_EQ(http->Requests().size(), 2u);
}

TEST_F(InternetCheckManagerTest, TheOfflinePauseSavesTheScaleOnceAndRestoresItOnline)
{
    http->Script({Failed(HttpError::Connect)});
    http->Script({Failed(HttpError::Connect)});
    http->Script({Answered(204)});
    engine::GameObject& message = world->CreateObject("NoInternet");
    InternetCheckManager& monitor = CreateMonitor([&](InternetCheckManager& m) {
        m.pauseGameplayOnInternetLoss = true;
        m.noInternetMessage = &message;
    });
    // Set after creation but before the first result, which shows that the scale is saved when the
    // pause begins, not when the monitor is built.
    world->time().timeScale = 0.5f;
    Step(2);
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_TRUE(message.ActiveSelf());

    // Saving again on the second offline result would store 0.75 and bring that back. Instead the
    // scale goes 0.5, 0, 0.75, 0 and returns to 0.5.
    world->time().timeScale = 0.75f; // other code while offline
    message.SetActive(false);
    StepSeconds(5.1);
    EXPECT_EQ(world->time().timeScale, 0.0f) << "overwritten by the next offline result";
    EXPECT_TRUE(message.ActiveSelf()) << "set on every result, not only on changes";

    StepSeconds(5.1);
    EXPECT_TRUE(monitor.IsInternetAvailable());
    EXPECT_EQ(world->time().timeScale, 0.5f) << "the scale in force before the first offline result";
    EXPECT_FALSE(message.ActiveSelf());
}

TEST_F(InternetCheckManagerTest, DestroyingThePausedMonitorRestoresTheScale)
{
    http->Script({Failed(HttpError::Connect)});
    InternetCheckManager& monitor = CreateMonitor([](InternetCheckManager& m) { m.pauseGameplayOnInternetLoss = true; });
    Step(2);
    ASSERT_EQ(world->time().timeScale, 0.0f);
    // Nothing else holds the saved scale, so the monitor has to give it back as it goes, or the
    // game would stay at 0.
    world->Destroy(monitor.gameObject());
    Step();
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_EQ(InternetCheckManager::Instance(), nullptr);
}

TEST_F(InternetCheckManagerTest, EnsureInstanceCreatesOneMonitorAndAnImmediateCheckBesideItsProbeSendsNothing)
{
    // The answer is delayed, so the first probe is still open when the immediate check is asked
    // for.
    http->Script({Answered(204), 3});
    InternetCheckManager* monitor = InternetCheckManager::EnsureInstance();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->gameObject().name, "InternetCheckManager");
    monitor->RequestImmediateCheck();
    EXPECT_EQ(InternetCheckManager::EnsureInstance(), monitor);
    Step(5);
    // The request made beside the open probe is dropped, not queued: no second one follows when
    // the first ends.
    EXPECT_EQ(http->Requests().size(), 1u);
    EXPECT_TRUE(monitor->IsInternetAvailable());

    monitor->RequestImmediateCheck();
    Step(2);
    EXPECT_EQ(http->Requests().size(), 2u) << "once the probe has ended an immediate check sends one";
}

TEST_F(InternetCheckManagerTest, NoImmediateCheckWhileDisabledOrQuittingAndASecondMonitorGoes)
{
    http->Script({Answered(204)});
    InternetCheckManager& monitor = CreateMonitor();
    Step(2);
    InternetCheckManager& second = CreateMonitor();
    Step();
    EXPECT_EQ(InternetCheckManager::Instance(), &monitor);
    (void)second;

    monitor.SetEnabled(false);
    monitor.RequestImmediateCheck();
    // Longer than one wait of the loop, so a loop still running would have sent a probe.
    StepSeconds(6);
    EXPECT_EQ(http->Requests().size(), 1u) << "disabled: neither the loop nor an immediate check";

    monitor.SetEnabled(true); // the loop starts again with a probe
    Step(2);
    EXPECT_EQ(http->Requests().size(), 2u);
    world->SendApplicationQuit();
    monitor.RequestImmediateCheck();
    StepSeconds(6);
    EXPECT_EQ(http->Requests().size(), 2u) << "no probe starts once the app quits";
}

TEST_F(InternetCheckManagerTest, AStoppedProbeReleasesItsRequestAndLeavesTheMonitorReady)
{
    // The last value holds the answer back, leaving the request open until the test acts.
    http->Script({Answered(204), 0, true});
    InternetCheckManager& monitor = CreateMonitor();
    Step();
    EXPECT_EQ(http->OpenRequests(), 1);
    // Disabling stops the probe before its answer, so the clean-up cannot sit behind the wait for
    // it. The request is released within this call, with no frame stepped.
    monitor.SetEnabled(false);
    EXPECT_EQ(http->OpenRequests(), 0) << "the request under way is released";
    http->Script({Answered(204)});
    monitor.SetEnabled(true);
    Step(2);
    EXPECT_EQ(http->Requests().size(), 2u) << "the flag was cleared, so the next probe runs";
    EXPECT_TRUE(monitor.IsInternetAvailable());
}

TEST_F(InternetCheckManagerTest, AnAnswerArrivingAfterTheWorldIsGoneTouchesNothing)
{
    // Lives outside the world, so it can still record a notice raised after the world has gone.
    BoolNoticeRecorder changes(InternetCheckManager::OnInternetAvailabilityChanged);
    http->Script({Answered(204), 0, true});
    CreateMonitor();
    Step();
    ASSERT_EQ(http->OpenRequests(), 1);
    world.reset(); // the monitor and its probe's routine go with it
    EXPECT_EQ(http->OpenRequests(), 0) << "the teardown released the request under way";
    EXPECT_EQ(InternetCheckManager::Instance(), nullptr);

    // Lets the held answer go now that its receiver no longer exists.
    http->ReleaseHeld();
    // Drained until nothing is left, because handling one entry may queue another.
    while (engine::MainThreadQueue::Main().Drain() > 0) {
    }
    EXPECT_TRUE(changes.values.empty()) << "the late answer reached no monitor";
    world = std::make_unique<engine::World>(); // for the fixture's teardown
}

} // namespace
} // namespace game::services_test
