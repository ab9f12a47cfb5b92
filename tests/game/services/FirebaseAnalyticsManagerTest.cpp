/*
 * Drives the analytics component through the game's event hub and compares what reaches a
 * recording platform. Until the start-up result arrives, events wait in a bounded queue together
 * with the level number they had when raised. A success sends the queue in order and lets later
 * events through at once; a failure empties it and drops what follows. Tests raise the start-up
 * event by hand, except where a real initializer has to succeed before the component exists.
 */
#include "game/services/FirebaseAnalyticsManager.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Prefs.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalDataManager.h"

namespace game::services_test {
namespace {

using sdk::appservices::AnalyticsParameter;
using sdk::appservices::RecordedEvent;

// The number is the one the player sees, counted from one. The parameter holds a 64-bit integer,
// so the helper takes that type and the comparison with recorded events stays exact.
RecordedEvent Level(const char* name, int64_t number)
{
    return {name, AnalyticsParameter{"level_number", number}};
}

class FirebaseAnalyticsManagerTest : public ServicesFixture {
protected:
    FirebaseAnalyticsManager& CreateAnalytics()
    {
        return world->CreateObject("Analytics").AddComponent<FirebaseAnalyticsManager>();
    }
    // Stores the index, which counts from zero: storing 2 makes later events carry level number 3.
    void SetStoredLevel(int index) { engine::Prefs::Default().SetInt("CurrentLevelIndex", index); }
};

TEST_F(FirebaseAnalyticsManagerTest, EventsBeforeTheStartUpWaitAndGoInOrderWithTheirOwnNumbers)
{
    CreateAnalytics();
    SetStoredLevel(2);
    EventManager::OnFightStarted.Raise();
    EventManager::OnLevelCompleted.Raise();
    // The stored level moves on while events are waiting. The first two must still go out with 3
    // and the last with 4; reading the number only when the queue is sent would give 4 for all
    // three.
    SetStoredLevel(3);
    EventManager::OnLevelCompleteNextClicked.Raise();
    EXPECT_TRUE(services->Events().empty());

    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    EXPECT_EQ(services->Events(), (std::vector<RecordedEvent>{Level("level_started", 3), Level("level_completed", 3),
                                                               Level("next_click", 4)}));
    EXPECT_TRUE(Logged("QMT: FirebaseAnalytics: next_click (level_number=4)"));

    EventManager::OnLevelFailed.Raise();
    EXPECT_EQ(services->Events().back(), Level("level_failed", 4)) << "sent at once once ready";
}

// With nothing stored and no progress object, every level event carries number 1. The two scene
// events carry no parameter at all.
TEST_F(FirebaseAnalyticsManagerTest, EveryHubEventHasItsAnalyticsEvent)
{
    CreateAnalytics();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    EventManager::OnMainMenuSceneShown.Raise();
    EventManager::OnGameplaySceneShown.Raise();
    EventManager::OnFightStarted.Raise();
    EventManager::OnLevelCompleted.Raise();
    EventManager::OnLevelFailed.Raise();
    EventManager::OnLevelCompleteNextClicked.Raise();
    EventManager::OnLevelCompleteX2Clicked.Raise();
    EventManager::OnLevelFailedRetryClicked.Raise();
    EventManager::OnLevelFailedHomeClicked.Raise();
    EXPECT_EQ(services->Events(),
              (std::vector<RecordedEvent>{{"scene_main_menu", std::nullopt}, {"scene_gameplay", std::nullopt},
                                          Level("level_started", 1), Level("level_completed", 1), Level("level_failed", 1),
                                          Level("next_click", 1), Level("x2_click", 1), Level("retry_click", 1),
                                          Level("fail_home_click", 1)}));
}

// The menu event is raised four times: twice while waiting, once after the start and once after
// the component was switched off and on. One copy may go out, so the mark that it was sent has to
// count queued events and survive disabling.
TEST_F(FirebaseAnalyticsManagerTest, SceneEventsGoOnceInTheComponentsLife)
{
    FirebaseAnalyticsManager& analytics = CreateAnalytics();
    EventManager::OnMainMenuSceneShown.Raise();
    EventManager::OnMainMenuSceneShown.Raise();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    EventManager::OnMainMenuSceneShown.Raise();
    analytics.SetEnabled(false);
    analytics.SetEnabled(true);
    EventManager::OnMainMenuSceneShown.Raise();
    EventManager::OnGameplaySceneShown.Raise();
    EventManager::OnGameplaySceneShown.Raise();
    EXPECT_EQ(services->Events(),
              (std::vector<RecordedEvent>{{"scene_main_menu", std::nullopt}, {"scene_gameplay", std::nullopt}}));
}

TEST_F(FirebaseAnalyticsManagerTest, TheLevelNumberComesFromTheProgressElseTheStoreAndIsAtLeastOne)
{
    struct Case {
        const char* name;
        bool progress;
        int index;
        int64_t number;
    };
    // The index -100 is this table's own mark for storing nothing. A stored -3 would give -2 by
    // adding one, so the number is raised to 1.
    const Case cases[] = {
        {"progress at index 4", true, 4, 5},
        {"stored index 4", false, 4, 5},
        {"nothing stored", false, -100, 1},
        {"a negative stored index", false, -3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the fixture by hand for each row keeps the progress object and the stored
        // index of one row from answering in the next.
        TearDown();
        SetUp();
        // When a progress object exists the store gets 0, so an answer of 5 can only have come
        // from the progress.
        if (c.index != -100) SetStoredLevel(c.progress ? 0 : c.index);
        if (c.progress) {
            auto& progress = world->CreateObject("Progress").AddComponent<GlobalDataManager>();
            progress.SyncLevelData(c.index, c.index);
            ASSERT_EQ(progress.CurrentLevelIndex(), c.index);
        }
        EXPECT_EQ(FirebaseAnalyticsManager::GetCurrentLevelNumber(), c.number);
    }
}

TEST_F(FirebaseAnalyticsManagerTest, AFailedStartUpDropsWhatWaitsWithOneWarningAndLaterEventsQuietly)
{
    FirebaseAnalyticsManager& analytics = CreateAnalytics();
    EventManager::OnFightStarted.Raise();
    EventManager::OnLevelFailed.Raise();
    FirebaseInitializer::OnInitializationCompleted.Raise(false);
    EXPECT_TRUE(Logged("Firebase init failed. Dropping 2 queued analytics events.", engine::LogLevel::Warning));
    EventManager::OnLevelFailedRetryClicked.Raise();
    // After a failed start each later event is dropped without a message unless verbose logging is
    // on, so a long session does not fill the log.
    EXPECT_FALSE(Logged("Skipping analytics event"));
    analytics.verboseLogging = true;
    EventManager::OnLevelFailedRetryClicked.Raise();
    EXPECT_TRUE(Logged("Skipping analytics event 'retry_click' because Firebase failed to initialize.", engine::LogLevel::Warning));
    EXPECT_EQ(analytics.PendingCount(), 0u);
    EXPECT_TRUE(services->Events().empty());
}

TEST_F(FirebaseAnalyticsManagerTest, EnabledAfterASuccessItSendsAtOnceAndAfterAFailureItWaits)
{
    // The component learns of a failure only by hearing the event. One created afterwards cannot
    // tell a past failure from a start still under way, so it queues.
    FirebaseInitializer::OnInitializationCompleted.Raise(false); // nobody listens yet
    FirebaseAnalyticsManager& waiting = CreateAnalytics();
    EventManager::OnFightStarted.Raise();
    EXPECT_EQ(waiting.PendingCount(), 1u) << "a failure it did not hear leaves it waiting";
    // The first component has to be gone before the second part, or it would hear the coming
    // success and send its own queued event as well.
    world->Destroy(waiting.gameObject());
    Step();

    http->Script({Answered(204)});
    world->CreateObject("FirebaseInitializer").AddComponent<FirebaseInitializer>();
    // The second component also missed the event, but a success can be asked for through
    // IsInitialized, so it starts out ready and sends without queueing.
    ASSERT_TRUE(StepUntil([] { return FirebaseInitializer::IsInitialized(); }));
    CreateAnalytics();
    EventManager::OnFightStarted.Raise();
    EXPECT_EQ(services->Events(), std::vector<RecordedEvent>{Level("level_started", 1)});
}

TEST_F(FirebaseAnalyticsManagerTest, TheWaitingQueueIsBoundedAndDropsTheOldestSayingSoOnce)
{
    FirebaseAnalyticsManager& analytics = CreateAnalytics();
    const std::size_t extra = 3;
    // The stored index grows with each event, so the numbers run from 1 to the limit plus 3. The
    // queue loses 1, 2 and 3, leaving 4 in front and the newest at the back.
    for (std::size_t i = 0; i < FirebaseAnalyticsManager::MaxPendingEvents + extra; ++i) {
        SetStoredLevel(static_cast<int>(i));
        EventManager::OnFightStarted.Raise();
    }
    EXPECT_EQ(analytics.PendingCount(), FirebaseAnalyticsManager::MaxPendingEvents);
    int warnings = 0;
    // The comparison adds one for each matching line. Three events are dropped but a single
    // warning is expected, so a full queue does not flood the log.
    for (const auto& line : logLines) warnings += line.text.find("dropping the oldest") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    const std::vector<RecordedEvent> sent = services->Events();
    ASSERT_EQ(sent.size(), FirebaseAnalyticsManager::MaxPendingEvents);
    EXPECT_EQ(sent.front(), Level("level_started", static_cast<int64_t>(extra) + 1)) << "the oldest went";
    EXPECT_EQ(sent.back(), Level("level_started", static_cast<int64_t>(FirebaseAnalyticsManager::MaxPendingEvents + extra)));
}

} // namespace
} // namespace game::services_test
