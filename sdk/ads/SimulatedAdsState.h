#pragma once
// The simulated network's state behind its one lock, shared by the files of SimulatedAds.

#include "sdk/ads/SimulatedAds.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace sdk::ads {

struct SimulatedAds::State {
    struct Delivery {
        double due = 0;
        std::uint64_t order = 0;
        bool adEvent = false; // an event of an ad object: moves to the main thread when asked
        std::function<void()> call;
    };

    enum class Phase { Idle, Loading, Loaded, Failed, OnScreen, Used };

    struct Record {
        AdFormat format = AdFormat::Banner;
        std::string adUnitId;
        Phase phase = Phase::Idle;
        std::uint64_t loadTicket = 0;  // a banner's latest load; older answers are dropped
        bool hidden = false;           // banner: hidden; native overlay: not shown yet
        bool rendered = false;         // native overlay: a template is set
        bool impressionDone = false;   // of the current load
        AdSize size;
        AdPosition position = AdPosition::Bottom;
        std::weak_ptr<BannerViewEvents> bannerEvents;
        std::weak_ptr<FullScreenContentEvents> fullScreenEvents;
        std::weak_ptr<NativeOverlayEvents> nativeEvents;
    };

    struct OnScreen {
        std::uint64_t id = 0;
        double rewardDue = 0;
        bool rewardEarned = false;
        bool closeBeforeReward = false; // an earned reward waits for the close and follows it
        std::function<void(const Reward&)> onReward;
    };

    struct ConsentForm {
        std::vector<ConsentCallback> waiting;
        bool privacyOptions = false;
    };

    explicit State(double rewarded) : rewardedSeconds(rewarded) {}

    mutable std::mutex mutex;
    const double rewardedSeconds;
    double now = 0;
    std::uint64_t nextOrder = 0;
    std::uint64_t nextAdId = 1;
    std::vector<Delivery> pending;
    std::map<std::uint64_t, Record> ads; // the live ones: made and not destroyed
    std::optional<OnScreen> onScreen;
    std::optional<ConsentForm> form;

    ConsentStatus consent = ConsentStatus::Unknown;
    PrivacyOptionsRequirementStatus privacy = PrivacyOptionsRequirementStatus::Unknown;
    std::optional<FormError> formError;

    RequestConfiguration configuration;
    bool eventsOnMainThread = false;
    std::vector<RecordedLoad> loads;
    int initializeCalls = 0;

    Record* Find(std::uint64_t id)
    {
        auto it = ads.find(id);
        return it == ads.end() ? nullptr : &it->second;
    }
    const Record* Find(std::uint64_t id) const
    {
        auto it = ads.find(id);
        return it == ads.end() ? nullptr : &it->second;
    }
    bool Covered() const { return onScreen.has_value() || form.has_value(); }
};

} // namespace sdk::ads
