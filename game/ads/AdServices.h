#pragma once
// What the ad manager reads from the app services, which sit beside it: the remote switches and
// ad-unit lists, and the connectivity monitor. The scene builders install the real one; with none
// installed the game behaves as one without app services (ads on, configuration never ready,
// connectivity told by the device's reachability).

#include "engine/core/Notice.h"
#include "game/core/AdUnitLists.h"

#include <optional>
#include <string_view>
#include <vector>

namespace game {

// The remote configuration's state as the ads use it.
struct AdRemoteSwitches {
    bool isReady = false;               // a configuration has been settled
    bool isRemoteConfigSettled = false;
    bool adsEnabled = true;
    bool requireInternet = true;
    bool appOpen = true;
    bool smartBanner1 = true;
    bool smartBanner2 = true;
};

// The connectivity monitor's last word.
struct AdConnectivity {
    bool hasResolvedInitialStatus = false;
    bool isInternetAvailable = false;
};

class IAdServices {
public:
    virtual ~IAdServices() = default;
    // The remote configuration's switches; nullopt when the game has no configuration manager.
    virtual std::optional<AdRemoteSwitches> Config() const = 0;
    // The sorted unit list of a format key ("banner", "interstitial", ...); empty when none.
    virtual std::vector<AdEntry> GetAdUnits(std::string_view formatKey) const = 0;
    // The monitor's state; nullopt when there is none. `create` makes one first when missing.
    virtual std::optional<AdConnectivity> Connectivity(bool create) = 0;
    virtual void RequestImmediateCheck() = 0;
    // Raised with true when the monitor finds the internet again, false when it is lost.
    virtual engine::Notice<bool>& InternetAvailabilityChanged() = 0;
};

} // namespace game
