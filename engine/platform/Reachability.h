#pragma once
// What the device reports about its network before any request is sent: whether any network
// could carry one. A probe still decides whether the internet is really there.

namespace engine {

enum class NetworkReachability {
    NotReachable,
    ViaCarrierData,    // a mobile network
    ViaLocalAreaNetwork,
};

// Desktop: reachable when any interface other than loopback is up. Any thread.
NetworkReachability CurrentReachability();

// Tests: every later CurrentReachability() answers `reachability`; ResetReachability() goes back to
// asking the device.
void SetReachabilityForTests(NetworkReachability reachability);
void ResetReachability();

} // namespace engine
