#pragma once
// A fresh World for the app services: the scripted platform and HTTP client in force, the device
// reported online, and the process-wide start-up state of the services back to a fresh process.

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/HttpScripted.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/WorkerPool.h"
#include "game/services/FirebaseCrashlyticsManager.h"
#include "game/services/FirebaseInitializer.h"
#include "game/services/FirebaseManager.h"
#include "game/services/InternetCheckManager.h"
#include "sdk/appservices/ScriptedAppServices.h"
#include "support/WorldFixture.h"

namespace game::services_test {

// Records every raise of a bool notice.
class BoolNoticeRecorder {
public:
    explicit BoolNoticeRecorder(engine::Notice<bool>& notice) : _notice(notice) { _notice.Add<&BoolNoticeRecorder::Record>(this); }
    ~BoolNoticeRecorder() { _notice.Remove<&BoolNoticeRecorder::Record>(this); }
    BoolNoticeRecorder(const BoolNoticeRecorder&) = delete;
    BoolNoticeRecorder& operator=(const BoolNoticeRecorder&) = delete;

    std::vector<bool> values;

private:
    void Record(bool value) { values.push_back(value); }
    engine::Notice<bool>& _notice;
};

inline engine::HttpResponse Answered(int status)
{
    engine::HttpResponse response;
    response.status = status;
    return response;
}

inline engine::HttpResponse Failed(engine::HttpError error)
{
    engine::HttpResponse response;
    response.error = error;
    return response;
}

class ServicesFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        services = std::make_shared<sdk::appservices::ScriptedAppServices>();
        sdk::appservices::SetCurrent(services);
        http = std::make_shared<engine::HttpScriptedClient>();
        engine::SetHttpClient(http);
        engine::SetReachabilityForTests(engine::NetworkReachability::ViaLocalAreaNetwork);
        DropLeftovers();
        FirebaseInitializer::ResetForTests();
        FirebaseCrashlyticsManager::ResetForTests();
        FirebaseManager::interstitialAdLevelCompleteCounter = 2;
        FirebaseManager::interstitialAdBackToHomeCounter = 2;
        FirebaseManager::interstitialAdLevelFailedCounter = 1;
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        DropLeftovers();
        FirebaseCrashlyticsManager::ResetForTests();
        FirebaseInitializer::ResetForTests();
        engine::ResetReachability();
        engine::SetHttpClient(nullptr);
        sdk::appservices::SetCurrent(nullptr);
    }

    // Answers an earlier test left on their way to the main thread would land in this one.
    static void DropLeftovers()
    {
        engine::WorkerPool::Shared().WaitIdleForTests();
        while (engine::MainThreadQueue::Main().Drain() > 0) {
        }
    }

    // Steps frames until `done` holds, at most `frames` of them, letting the shared worker pool finish
    // its work before each; true when it held.
    template <class Condition>
    bool StepUntil(Condition done, int frames = 600)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            engine::WorkerPool::Shared().WaitIdleForTests();
            Step();
        }
        return done();
    }

    std::shared_ptr<sdk::appservices::ScriptedAppServices> services;
    std::shared_ptr<engine::HttpScriptedClient> http;
};

} // namespace game::services_test
