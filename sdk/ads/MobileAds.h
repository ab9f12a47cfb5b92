#pragma once
// The ads platform the game talks to: start-up with its adapters, request settings, banner views,
// interstitial, rewarded, app-open and native-overlay ads with their events, and the consent
// facility. A real binding implements IMobileAds; the game reaches the one in force through
// Current(), so tests swap in a ScriptedAds and the desktop build runs the LocalAdNetwork.
//
// Threads: every completion (start-up, loads, consent) and every ad event arrives on a thread of
// the platform, never inside the call that asked for it. SetRaiseAdEventsOnMainThread(true) moves
// the ad objects' events (a banner's load result and a rewarded ad's reward among them, not the
// completions of Initialize, the full-screen loads or consent) onto the engine's main-thread
// queue, drained by World::Step. A handler must not block on the main thread; it hands its work
// to it (engine::MainThreadQueue::Main().Post). The calls themselves are safe from any thread.

#include "sdk/ads/AdEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::ads {

// ---- requests and results ----

// What a load asks for; "npa" = "1" asks for non-personalised ads only.
struct AdRequest {
    std::map<std::string, std::string> extras;
};

enum class TagForChildDirectedTreatment { Unspecified, True, False };

// Settings that apply to every request from now on.
struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
};

enum class AdErrorCode {
    InternalError = 0,
    InvalidRequest = 1,
    NetworkError = 2,
    NoFill = 3,
    NotReady = 4,          // show: the ad has not loaded or has expired
    AdAlreadyUsed = 5,     // show: a full-screen ad shows once
    AnotherAdShowing = 6,  // show: something else covers the screen
    Destroyed = 7,         // the ad was destroyed
};

// Why a load or a show failed.
struct AdError {
    int code = 0;          // an AdErrorCode, or a code of the network's own
    std::string message;
};

// What an impression earned, reported by the paid event.
struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    int64_t valueMicros = 0;       // millionths of the currency unit
    std::string currencyCode;      // "USD"
    Precision precision = Precision::Unknown;
};

// What a rewarded ad pays when its user has watched to the end.
struct Reward {
    std::string type;
    double amount = 0;
};

// ---- start-up ----

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
    AdapterState state = AdapterState::NotReady;
    std::string description;
    int latencyMillis = 0;
};

// Adapter name -> its status, in name order.
using InitializationStatus = std::map<std::string, AdapterStatus>;

enum class AppState { Background, Foreground };
std::string_view AppStateName(AppState state); // "Background", "Foreground"

// ---- banner views ----

struct AdSize {
    static constexpr int FullWidth = -1; // the whole width of the screen

    int width = 320;   // density-independent pixels; FullWidth stretches
    int height = 50;

    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    // The anchored adaptive banner for a landscape-or-portrait screen `width` wide (FullWidth: the
    // whole screen): its height follows the width, from 50 to 90.
    static AdSize LandscapeAnchoredAdaptive(int width);
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct BannerViewEvents {
    AdEvent<> Loaded;
    AdEvent<const AdError&> LoadFailed;
    AdEvent<const AdValue&> Paid;
    AdEvent<> Clicked;
    AdEvent<> Impression;
    AdEvent<> FullScreenContentOpened;  // a click opened the advertiser's page
    AdEvent<> FullScreenContentClosed;
};

// One banner slot on screen. It shows what it loaded unless hidden; a new Load replaces it.
class IBannerView {
public:
    virtual ~IBannerView() = default;
    virtual const std::string& AdUnitId() const = 0;
    virtual AdSize Size() const = 0;
    virtual AdPosition Position() const = 0;
    virtual void Load(AdRequest request) = 0; // answers through Loaded or LoadFailed
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;               // the view is gone: no more events, every call a no-op
    virtual BannerViewEvents& Events() = 0;
};

// ---- full-screen ads ----

struct FullScreenContentEvents {
    AdEvent<> Opened;
    AdEvent<> Closed;
    AdEvent<const AdError&> FailedToShow;
    AdEvent<const AdValue&> Paid;
    AdEvent<> Clicked;
    AdEvent<> Impression;
};

// A loaded ad that covers the screen once when shown.
class IFullScreenAd {
public:
    virtual ~IFullScreenAd() = default;
    virtual const std::string& AdUnitId() const = 0;
    virtual bool CanShowAd() const = 0; // loaded, not shown yet, not destroyed
    virtual void Destroy() = 0;         // also takes it off the screen, without further events
    virtual FullScreenContentEvents& Events() = 0;
};

class IInterstitialAd : public IFullScreenAd {
public:
    virtual void Show() = 0; // answers through Opened ... Closed, or FailedToShow
};

class IRewardedAd : public IFullScreenAd {
public:
    // `onUserEarnedReward` runs once, when the user has watched to the end (a close before the end
    // pays nothing); it may be raised before or after Closed.
    virtual void Show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
    virtual Reward RewardItem() const = 0;
};

class IAppOpenAd : public IFullScreenAd {
public:
    virtual void Show() = 0;
};

// ---- native overlay ----

enum class NativeTemplateStyle { Small, Medium };
std::string_view NativeTemplateStyleName(NativeTemplateStyle style); // "small", "medium"

struct NativeAdOptions {
    bool startVideoMuted = true;
};

struct NativeOverlayEvents {
    AdEvent<const AdValue&> Paid;
    AdEvent<> Clicked;
    AdEvent<> Impression;
    AdEvent<> FullScreenContentOpened;
    AdEvent<> FullScreenContentClosed;
};

// A native ad the platform draws itself from a template, over the game.
class INativeOverlayAd {
public:
    virtual ~INativeOverlayAd() = default;
    virtual const std::string& AdUnitId() const = 0;
    virtual void RenderTemplate(NativeTemplateStyle style, AdPosition position) = 0; // before Show
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual NativeOverlayEvents& Events() = 0;
};

// ---- consent ----

enum class ConsentStatus { Unknown = 0, Required = 1, NotRequired = 2, Obtained = 3 };
std::string_view ConsentStatusName(ConsentStatus status); // "Unknown", "Required", ...

enum class PrivacyOptionsRequirementStatus { Unknown, Required, NotRequired };

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

struct FormError {
    int code = 0;
    std::string message;
};

// Answers with no error, or the error that stopped it.
using ConsentCallback = std::function<void(std::optional<FormError>)>;

class IConsentInformation {
public:
    virtual ~IConsentInformation() = default;
    // Asks the facility whether this user must be asked; the status below is current once done.
    virtual void Update(ConsentRequestParameters parameters, ConsentCallback done) = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    virtual bool CanRequestAds() const = 0; // status NotRequired or Obtained
    virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const = 0;
    // Shows the consent form when the status is Required, and answers once it is dismissed (at
    // once, with no error, when no form is needed).
    virtual void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) = 0;
    // Lets the user change the answer; an error when privacy options are not required.
    virtual void ShowPrivacyOptionsForm(ConsentCallback dismissed) = 0;
    virtual void Reset() = 0; // forgets the answer: the next Update asks again
};

// ---- the platform ----

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class IMobileAds {
public:
    virtual ~IMobileAds() = default;

    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual void SetRequestConfiguration(RequestConfiguration configuration) = 0;
    virtual RequestConfiguration GetRequestConfiguration() const = 0;
    virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    // The app went to the background or came back; on the platform's thread.
    virtual AdEvent<AppState>& AppStateChanged() = 0;
    virtual IConsentInformation& Consent() = 0;

    virtual std::shared_ptr<IBannerView> CreateBannerView(std::string adUnitId, AdSize size, AdPosition position) = 0;
    // Each load answers once with an ad, or with no ad and the error.
    virtual void LoadInterstitial(std::string adUnitId, AdRequest request, LoadCallback<IInterstitialAd> done) = 0;
    virtual void LoadRewarded(std::string adUnitId, AdRequest request, LoadCallback<IRewardedAd> done) = 0;
    virtual void LoadAppOpen(std::string adUnitId, AdRequest request, LoadCallback<IAppOpenAd> done) = 0;
    virtual void LoadNativeOverlay(std::string adUnitId, AdRequest request, NativeAdOptions options,
                                   LoadCallback<INativeOverlayAd> done) = 0;
};

// The network's sample units: they always fill, whatever the settings say.
namespace sample_units {
inline constexpr const char* Banner = "sample-banner";
inline constexpr const char* Interstitial = "sample-interstitial";
inline constexpr const char* Rewarded = "sample-rewarded";
inline constexpr const char* AppOpen = "sample-app-open";
inline constexpr const char* NativeOverlay = "sample-native";
} // namespace sample_units
bool IsSampleUnit(std::string_view adUnitId);

// The platform in force; any thread. A fresh process uses a LocalAdNetwork on the data folder.
std::shared_ptr<IMobileAds> Current();
// Replaces it (tests install a ScriptedAds, the app its LocalAdNetwork). Null goes back to the default.
void SetCurrent(std::shared_ptr<IMobileAds> ads);

} // namespace sdk::ads
