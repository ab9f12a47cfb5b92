#pragma once
// The desktop implementation of the ads platform: simulated ads whose load time, no-fill and
// errors come from ads.json in the data folder (AdsSettings.h), the network's sample units always
// filling. What it shows is its Screen(), which the app draws over the game; the app moves its
// clock with each frame's real length and hands it the player's taps.

#include "sdk/ads/AdsSettings.h"
#include "sdk/ads/SimulatedAds.h"

namespace sdk::ads {

class LocalAdNetwork final : public SimulatedAds {
public:
    // The data folder's ads.json; a refused setting is said as a warning.
    LocalAdNetwork();
    explicit LocalAdNetwork(AdsSettings settings);

    const AdsSettings& Settings() const { return _settings; }

    // How long the start-up takes on the network's clock.
    static constexpr double InitializationSeconds = 0.2;

protected:
    LoadPlan PlanLoad(AdFormat format, const std::string& adUnitId) override;
    ConsentSetup PlanConsent() override;
    InitializationStatus PlanInitialization(double& latencySeconds) override;

private:
    const AdsSettings _settings;
};

} // namespace sdk::ads
