#pragma once
// The simulated ad network both stand-ins share: the ScriptedAds double of the tests and the
// LocalAdNetwork of the desktop game differ only in how each load is answered and how the consent
// facility starts out.
//
// Time: the network keeps a clock of its own, moved only by Advance(seconds), which the app calls
// once a frame with the frame's real length and tests call as a pump. Load latencies, the rewarded
// countdown and every callback are due on that clock; Advance hands the callbacks that fell due to
// the network's callback thread, in the order they fell due, and returns once they have run. So a
// callback never runs inside the call that asked for it, always on another thread than the
// caller's, and a run stepped with the same lengths sees the same callbacks at the same frames.
//
// The screen: Screen(width, height) is what the network shows now (banners, the native overlay, a
// full-screen ad, the consent form), laid out for a canvas of that size; Press answers a press of
// one of its buttons as the user's tap.
//
// Threads: Advance, Screen and Press on the driving thread (the main thread); everything of
// IMobileAds, IConsentInformation and the ad objects from any thread, also from inside a callback.
// Create with std::make_shared: ad objects hold the network weakly, and do nothing once it is gone.

#include "sdk/ads/AdScreen.h"
#include "sdk/ads/MobileAds.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sdk::ads {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen, NativeOverlay };
const char* AdFormatName(AdFormat format); // "banner", "interstitial", "rewarded", "app open", "native overlay"

// How the network answers one load.
struct LoadPlan {
    double latencySeconds = 0;    // on the network's clock; 0 answers at the next Advance
    std::optional<AdError> error; // none: the load fills
};

// How the network answers one show of a full-screen ad; a default plan shows it.
struct ShowPlan {
    // A rewarded ad watched to the end raises its close before its reward, as a platform may.
    bool closeBeforeReward = false;
    // The show throws std::runtime_error with this text and shows nothing, as a binding's show may.
    std::optional<std::string> throwMessage;

    static ShowPlan CloseBeforeReward() { return {true, std::nullopt}; }
    static ShowPlan Throwing(std::string message) { return {false, std::move(message)}; }
};

// What a load asked for, in order of the calls.
struct RecordedLoad {
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    AdRequest request;
};

class SimulatedAds : public IMobileAds, public IConsentInformation, public std::enable_shared_from_this<SimulatedAds> {
public:
    ~SimulatedAds() override; // stops the callback thread; callbacks not yet due are dropped
    SimulatedAds(const SimulatedAds&) = delete;
    SimulatedAds& operator=(const SimulatedAds&) = delete;

    // ---- driving (main thread) ----
    void Advance(double seconds);     // see "Time" above; negative counts as 0
    double Now() const;               // the network's clock, seconds since it was made
    AdScreen Screen(float canvasWidth, float canvasHeight) const;
    // The user's tap on a button of the screen; false when that button is no longer there.
    bool Press(const AdButton& button);
    // The first button of that kind on the screen now, pressed; false when there is none.
    bool Press(AdButtonAction action);
    // The app went to the background or came back: AppStateChanged is raised on the callback thread.
    void NotifyAppState(AppState state);

    // ---- records (any thread) ----
    int LiveAdCount() const;                     // ad objects and banner views made and not destroyed
    std::vector<RecordedLoad> Loads() const;
    int InitializeCalls() const;
    bool RaisesAdEventsOnMainThread() const;
    std::thread::id CallbackThreadId() const;    // where completions and events run
    double RewardedSeconds() const;

    // ---- IMobileAds ----
    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    void SetRequestConfiguration(RequestConfiguration configuration) override;
    RequestConfiguration GetRequestConfiguration() const override;
    void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
    AdEvent<AppState>& AppStateChanged() override { return _appStateChanged; }
    IConsentInformation& Consent() override { return *this; }
    std::shared_ptr<IBannerView> CreateBannerView(std::string adUnitId, AdSize size, AdPosition position) override;
    void LoadInterstitial(std::string adUnitId, AdRequest request, LoadCallback<IInterstitialAd> done) override;
    void LoadRewarded(std::string adUnitId, AdRequest request, LoadCallback<IRewardedAd> done) override;
    void LoadAppOpen(std::string adUnitId, AdRequest request, LoadCallback<IAppOpenAd> done) override;
    void LoadNativeOverlay(std::string adUnitId, AdRequest request, NativeAdOptions options,
                           LoadCallback<INativeOverlayAd> done) override;

    // ---- IConsentInformation ----
    void Update(ConsentRequestParameters parameters, ConsentCallback done) override;
    ConsentStatus GetConsentStatus() const override;
    bool CanRequestAds() const override;
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override;
    void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
    void ShowPrivacyOptionsForm(ConsentCallback dismissed) override;
    void Reset() override;

    // How the consent facility answers; read at each Update.
    struct ConsentSetup {
        bool required = false;               // the user is where consent must be asked
        std::optional<FormError> updateError; // Update answers this and leaves the status as it was
        std::optional<FormError> formError;   // the form fails to load with this instead of showing
        double latencySeconds = 0;
    };

protected:
    explicit SimulatedAds(double rewardedSeconds);

    // How to answer a load of `adUnitId`; called under the network's lock, so it must not call back.
    virtual LoadPlan PlanLoad(AdFormat format, const std::string& adUnitId) = 0;
    virtual ConsentSetup PlanConsent() = 0;          // under the lock too
    virtual InitializationStatus PlanInitialization(double& latencySeconds) = 0; // under the lock too
    // How to answer a show of `adUnitId`'s ad (under the lock too); by default every show goes ahead
    // and a reward is raised before the close.
    virtual ShowPlan PlanShow(AdFormat /*format*/, const std::string& /*adUnitId*/) { return {}; }

private:
    struct State;
    class CallbackThread;
    template <class Interface, class EventsT>
    class AdObject;
    template <class Interface>
    class FullScreenAd;
    class InterstitialAd;
    class RewardedAd;
    class AppOpenAd;
    class BannerView;
    class NativeOverlayAd;

    template <class Impl, class Interface>
    void LoadFullScreen(AdFormat format, std::string adUnitId, AdRequest request, LoadCallback<Interface> done);
    void Schedule(double delaySeconds, bool adEvent, std::function<void()> call); // under the lock
    void ScheduleImpression(std::uint64_t id);                                     // under the lock
    void ScheduleReward(std::uint64_t id, std::function<void(const Reward&)> onReward); // under the lock
    std::function<void()> RaiseIfAlive(std::uint64_t id, std::function<void()> raise);

    // What the ad objects ask of the network.
    bool CanShow(std::uint64_t id) const;
    void ShowFullScreen(std::uint64_t id, std::function<void(const Reward&)> onReward);
    void DestroyAd(std::uint64_t id);
    void LoadBanner(std::uint64_t id, AdRequest request);
    void SetHidden(std::uint64_t id, bool hidden);
    void RenderNative(std::uint64_t id, NativeTemplateStyle style, AdPosition position);

    std::unique_ptr<State> _state;
    std::unique_ptr<CallbackThread> _thread;
    AdEvent<AppState> _appStateChanged;
};

} // namespace sdk::ads
