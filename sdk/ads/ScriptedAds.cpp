/*
 * Answers the network's planning calls from scripts queued beforehand. Loads and shows keep a
 * queue for each ad unit, while consent and start-up hold one value that stays until it is
 * replaced. _mutex guards all of it and is taken inside the base's state lock for loads and shows,
 * so nothing here may call back into the base while holding it.
 */
#include "sdk/ads/ScriptedAds.h"

namespace sdk::ads {

ScriptedAds::ScriptedAds(double rewardedSeconds)
    : SimulatedAds(rewardedSeconds), _initialization{{"ScriptedAdapter", {AdapterState::Ready, "Ready", 0}}}
{
}

void ScriptedAds::ScriptLoad(const std::string& adUnitId, LoadPlan plan)
{
    std::lock_guard lock(_mutex);
    _loads[adUnitId].next.push_back(std::move(plan));
}

void ScriptedAds::ScriptShow(const std::string& adUnitId, ShowPlan plan)
{
    std::lock_guard lock(_mutex);
    _shows[adUnitId].next.push_back(std::move(plan));
}

template <class Plan>
Plan ScriptedAds::NextPlan(UnitScripts<Plan>& scripts, const std::string& adUnitId)
{
    const auto it = scripts.find(adUnitId);
    if (it == scripts.end()) return {};
    UnitScript<Plan>& unit = it->second;
    // With A and B queued, three calls give A, B and B: the plan taken is kept in last, which
    // answers once the queue is empty.
    if (!unit.next.empty()) {
        unit.last = std::move(unit.next.front());
        unit.next.pop_front();
    }
    return unit.last;
}

void ScriptedAds::ScriptConsent(ConsentSetup setup)
{
    std::lock_guard lock(_mutex);
    _consent = std::move(setup);
}

void ScriptedAds::ScriptInitialization(InitializationStatus status, double latencySeconds)
{
    std::lock_guard lock(_mutex);
    _initialization = std::move(status);
    _initializationLatency = latencySeconds;
}

LoadPlan ScriptedAds::PlanLoad(AdFormat /*format*/, const std::string& adUnitId)
{
    std::lock_guard lock(_mutex);
    return NextPlan(_loads, adUnitId);
}

ShowPlan ScriptedAds::PlanShow(AdFormat /*format*/, const std::string& adUnitId)
{
    std::lock_guard lock(_mutex);
    return NextPlan(_shows, adUnitId);
}

SimulatedAds::ConsentSetup ScriptedAds::PlanConsent()
{
    std::lock_guard lock(_mutex);
    return _consent;
}

InitializationStatus ScriptedAds::PlanInitialization(double& latencySeconds)
{
    std::lock_guard lock(_mutex);
    latencySeconds = _initializationLatency;
    return _initialization;
}

} // namespace sdk::ads
