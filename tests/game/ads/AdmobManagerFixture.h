#pragma once
// A World with the ad manager, its dispatcher, a scripted ads platform and scripted app services.
// Play(seconds) moves the platform's clock and the World together, frame by frame, so a callback
// that falls due is posted and then taken by the dispatcher in the following frames.

#include "engine/core/GameObject.h"
#include "engine/platform/DeviceInfo.h"
#include "game/ads/AdmobManager.h"
#include "game/ads/MainThreadDispatcher.h"
#include "game/core/EventManager.h"
#include "sdk/ads/ScriptedAds.h"
#include "tests/support/WorldFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::testing {

struct ScriptedAdServices final : IAdServices {
    std::optional<AdRemoteSwitches> config = AdRemoteSwitches{.isReady = true, .isRemoteConfigSettled = true};
    std::map<std::string, std::vector<AdEntry>, std::less<>> units;
    std::optional<AdConnectivity> monitor = AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true};
    engine::Notice<bool> internetChanged;
    int immediateChecks = 0;

    std::optional<AdRemoteSwitches> Config() const override { return config; }
    std::vector<AdEntry> GetAdUnits(std::string_view key) const override
    {
        auto it = units.find(key);
        return it == units.end() ? std::vector<AdEntry>{} : it->second;
    }
    std::optional<AdConnectivity> Connectivity(bool) override { return monitor; }
    void RequestImmediateCheck() override { ++immediateChecks; }
    engine::Notice<bool>& InternetAvailabilityChanged() override { return internetChanged; }
};

class AdmobManagerFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::DeviceInfo device = engine::DeviceInfo::Current();
        device.isDebugBuild = false; // real unit lists, not the sample units alone
        engine::DeviceInfo::SetCurrent(device);
        sdk::ads::SetCurrent(ads);
        AdmobManager::SetServices(services);
        world->CreateObject("MainThreadDispatcher").AddComponent<MainThreadDispatcher>();
    }

    void TearDown() override
    {
        // Let every posted callback land (on a live or a gone manager) before the next test.
        if (world) {
            for (int i = 0; i < 200 && MainThreadDispatcher::PendingCount() > 0; ++i) Step();
            world.reset();
        }
        AdmobManager::SetServices(nullptr);
        sdk::ads::SetCurrent(nullptr);
        engine::DeviceInfo::ResetCurrent();
        WorldFixture::TearDown();
    }

    // A fresh World, platform and services, for one more case of a table.
    void Restart()
    {
        TearDown();
        logLines.clear(); // each case of a table reads only its own lines
        ads = std::make_shared<sdk::ads::ScriptedAds>();
        services = std::make_shared<ScriptedAdServices>();
        SetUp();
    }

    AdmobManager& CreateManager()
    {
        manager = &world->CreateObject("AdmobManager").AddComponent<AdmobManager>();
        return *manager;
    }

    // Creates the manager, lets it start the ads and shows `scene`, then plays until the refresh applied.
    AdmobManager& StartedIn(engine::Notice<>& sceneShown)
    {
        CreateManager();
        Play(0.2);
        sceneShown.Raise();
        Play(0.5);
        return *manager;
    }

    // Moves the platform and the World on together, `seconds` in frames of FrameSeconds.
    void Play(double seconds)
    {
        const int frames = static_cast<int>(seconds / testing_support::FrameSeconds + 0.5);
        for (int i = 0; i < frames; ++i) {
            ads->Pump(testing_support::FrameSeconds);
            Step();
        }
    }

    std::vector<std::string> LoadedUnits() const
    {
        std::vector<std::string> ids;
        for (const auto& load : ads->Loads()) ids.push_back(load.adUnitId);
        return ids;
    }

    int LoadsOf(const std::string& unit) const
    {
        int count = 0;
        for (const auto& load : ads->Loads()) count += load.adUnitId == unit;
        return count;
    }

    std::shared_ptr<sdk::ads::ScriptedAds> ads = std::make_shared<sdk::ads::ScriptedAds>();
    std::shared_ptr<ScriptedAdServices> services = std::make_shared<ScriptedAdServices>();
    AdmobManager* manager = nullptr;
};

} // namespace game::testing
