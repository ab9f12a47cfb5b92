#include "game/ads/AdGateway.h"

#include <utility>

namespace game {

namespace {
IAdShowBackend* g_backend = nullptr;
}

AdGateway::ScopedBackend::ScopedBackend(IAdShowBackend& backend) : _previous(g_backend) { g_backend = &backend; }

AdGateway::ScopedBackend::~ScopedBackend() { g_backend = _previous; }

bool AdGateway::IsRewardedAdAvailable() { return g_backend != nullptr && g_backend->IsRewardedAdAvailable(); }

void AdGateway::ShowRewarded(std::function<void(bool earned)> onDone)
{
    if (g_backend != nullptr) {
        g_backend->ShowRewarded(std::move(onDone));
        return;
    }
    // Nothing to show: the flow ends at once without a reward.
    if (onDone) onDone(false);
}

bool AdGateway::CanShowInterstitial() { return g_backend != nullptr && g_backend->CanShowInterstitial(); }

void AdGateway::ShowInterstitial(std::function<void(bool)> onDone)
{
    if (g_backend != nullptr) {
        g_backend->ShowInterstitial(std::move(onDone));
        return;
    }
    // An interstitial never holds the game up, shown or not.
    if (onDone) onDone(true);
}

} // namespace game
