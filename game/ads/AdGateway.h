#pragma once
// The screens' one door to the ads: whether a rewarded ad or an interstitial can be shown now, and
// showing one with a one-shot result. Each show calls its callback at most once, on the main
// thread, either inside the show call (the request ended at once) or later; a null callback is
// allowed and simply not called.
//
// The calls go to the live ad manager. Without one nothing is available: a rewarded show answers
// false and an interstitial show answers true, both at once.

#include <functional>

namespace game {

// Something that can stand in for the ad manager behind AdGateway (tests, ad-flow harnesses).
class IAdShowBackend {
public:
    virtual ~IAdShowBackend() = default;
    virtual bool IsRewardedAdAvailable() = 0;
    virtual void ShowRewarded(std::function<void(bool earned)> onDone) = 0;
    virtual bool CanShowInterstitial() = 0;
    virtual void ShowInterstitial(std::function<void(bool)> onDone) = 0;
};

class AdGateway {
public:
    AdGateway() = delete;

    static bool IsRewardedAdAvailable();                                // a rewarded ad can be shown now
    static void ShowRewarded(std::function<void(bool earned)> onDone);  // true only when the reward was earned
    static bool CanShowInterstitial();                                  // an interstitial can be shown now
    static void ShowInterstitial(std::function<void(bool)> onDone);     // always true: the caller may go on

    // Sends every call to `backend` (not owned) for as long as this guard lives; main thread.
    // Guards nest: the innermost backend answers, and the previous one is restored on destruction.
    class ScopedBackend {
    public:
        explicit ScopedBackend(IAdShowBackend& backend);
        ~ScopedBackend();
        ScopedBackend(const ScopedBackend&) = delete;
        ScopedBackend& operator=(const ScopedBackend&) = delete;

    private:
        IAdShowBackend* _previous;
    };
};

} // namespace game
