/*
 * Answers from one atomic override when a test has set it, and otherwise walks the system's
 * interface list afresh on every call.
 */
#include "engine/platform/Reachability.h"

#include <atomic>

#include <ifaddrs.h>
#include <net/if.h>

namespace engine {
namespace {

// Outside the enum's values, which start at 0, so it can't be mistaken for a forced answer.
constexpr int askDevice = -1;
std::atomic<int> overridden{askDevice};

NetworkReachability FromInterfaces()
{
    ifaddrs* list = nullptr;
    // Without the list we cannot tell: let the probe decide rather than claim there is no network.
    if (getifaddrs(&list) != 0) return NetworkReachability::ViaLocalAreaNetwork;
    bool up = false;
    // Stops at the first match. Entries without an address don't count, so an interface with none
    // isn't a network.
    for (const ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next)
        up = a->ifa_addr != nullptr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

} // namespace

NetworkReachability CurrentReachability()
{
    const int value = overridden.load();
    return value == askDevice ? FromInterfaces() : static_cast<NetworkReachability>(value);
}

void SetReachabilityForTests(NetworkReachability reachability) { overridden = static_cast<int>(reachability); }
void ResetReachability() { overridden = askDevice; }

} // namespace engine
