/*
 * Routes each ad request to one of three places: the backend set by a scoped guard, else the live
 * manager, else an immediate default answer. The callback is moved into whichever target takes the
 * show, and the function returns right after, so the default answer cannot follow as a second
 * call.
 */
#include "game/ads/AdGateway.h"

#include "game/ads/AdmobManager.h"

#include <utility>

namespace game {

namespace {
// Null unless a ScopedBackend is alive. It is a plain pointer without locking.
IAdShowBackend* g_backend = nullptr;
}

// The old pointer is saved before the new one replaces it. Guards must end in reverse order of
// creation, or a restored pointer could name a backend whose guard has already ended.
AdGateway::ScopedBackend::ScopedBackend(IAdShowBackend& backend) : _previous(g_backend) { g_backend = &backend; }

AdGateway::ScopedBackend::~ScopedBackend() { g_backend = _previous; }

bool AdGateway::IsRewardedAdAvailable()
{
    if (g_backend != nullptr) return g_backend->IsRewardedAdAvailable();
    AdmobManager* manager = AdmobManager::instance();
    return manager != nullptr && manager->isRewardedAdAvailable();
}

void AdGateway::ShowRewarded(std::function<void(bool earned)> onDone)
{
    if (g_backend != nullptr) {
        g_backend->ShowRewarded(std::move(onDone));
        return;
    }
    if (AdmobManager* manager = AdmobManager::instance()) {
        manager->showRewardedAd(std::move(onDone));
        return;
    }
    // Nothing to show: the flow ends at once without a reward.
    if (onDone) onDone(false);
}

bool AdGateway::CanShowInterstitial()
{
    if (g_backend != nullptr) return g_backend->CanShowInterstitial();
    AdmobManager* manager = AdmobManager::instance();
    return manager != nullptr && manager->canShowInterstitialAd();
}

void AdGateway::ShowInterstitial(std::function<void(bool)> onDone)
{
    if (g_backend != nullptr) {
        g_backend->ShowInterstitial(std::move(onDone));
        return;
    }
    if (AdmobManager* manager = AdmobManager::instance()) {
        manager->showInterstitialAd(std::move(onDone));
        return;
    }
    // An interstitial never holds the game up, shown or not.
    if (onDone) onDone(true);
}

} // namespace game
