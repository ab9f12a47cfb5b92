/*
 * Answers the simulated network's planning calls from settings read once at construction. Load and
 * consent plans come from that constant copy, so an edited ads.json counts only for a newly built
 * object.
 */
#include "sdk/ads/LocalAdNetwork.h"

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace sdk::ads {
namespace {

AdsSettings SettingsOfDataFolder()
{
    LoadedAdsSettings loaded = LoadAdsSettings(engine::DataFolder());
    for (const std::string& problem : loaded.problems) engine::Log::Warning(problem);
    return std::move(loaded.settings);
}

} // namespace

LocalAdNetwork::LocalAdNetwork() : LocalAdNetwork(SettingsOfDataFolder()) {}

// The base is initialised before _settings, so rewardedSeconds is read from the parameter before
// the move takes its contents.
LocalAdNetwork::LocalAdNetwork(AdsSettings settings)
    : SimulatedAds(settings.rewardedSeconds), _settings(std::move(settings))
{
}

LoadPlan LocalAdNetwork::PlanLoad(AdFormat /*format*/, const std::string& adUnitId) { return _settings.PlanFor(adUnitId); }

SimulatedAds::ConsentSetup LocalAdNetwork::PlanConsent()
{
    ConsentSetup setup;
    setup.required = _settings.consentRequired;
    return setup;
}

InitializationStatus LocalAdNetwork::PlanInitialization(double& latencySeconds)
{
    latencySeconds = InitializationSeconds;
    return {{"LocalAdNetwork", {AdapterState::Ready, "Simulated ads from ads.json", 0}}};
}

} // namespace sdk::ads
