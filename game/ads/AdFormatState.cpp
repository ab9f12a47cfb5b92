/*
 * Bookkeeping on one format's state: ordered sets of unit ids, the automatic-retry budget, and two
 * operations that empty part of the state and return what it held. The functions change only the
 * state passed in and start or stop no routine.
 */
#include "game/ads/AdFormatState.h"

#include <algorithm>

namespace game {

bool UnitIdSet::Contains(std::string_view id) const { return std::find(_ids.begin(), _ids.end(), id) != _ids.end(); }

void UnitIdSet::Add(std::string_view id)
{
    if (!Contains(id)) _ids.emplace_back(id);
}

void UnitIdSet::Remove(std::string_view id)
{
    if (auto it = std::find(_ids.begin(), _ids.end(), id); it != _ids.end()) _ids.erase(it);
}

bool AdFormatState::InPlan(std::string_view id) const
{
    return std::find(priorityOrder.begin(), priorityOrder.end(), id) != priorityOrder.end();
}

bool TryConsumeAutoRetryBudget(AdFormatState& state, std::string_view id)
{
    if (id.empty()) return false;
    // The insertion reports true only for a new id: the first call gets the retry, later ones are
    // refused until a reset erases the id.
    return state.autoRetryConsumed.emplace(id).second;
}

void ResetAutoRetryBudget(AdFormatState& state, std::string_view id)
{
    if (!id.empty()) state.autoRetryConsumed.erase(std::string(id));
}

std::vector<std::string> ConsumePendingRetryUnits(AdFormatState& state)
{
    std::vector<std::string> units;
    // Offline a, b and background b, c give a, b, c. The ids are copied, so clearing the sets
    // below cannot touch the result.
    for (const UnitIdSet* set : {&state.retryPendingOffline, &state.retryPendingBackground})
        for (const std::string& id : set->Ids())
            if (!id.empty() && std::find(units.begin(), units.end(), id) == units.end()) units.push_back(id);
    state.retryPendingOffline.Clear();
    state.retryPendingBackground.Clear();
    return units;
}

std::vector<AdObject> TakeStoredAdsForCleanup(AdFormatState& state)
{
    std::vector<AdObject> stored;
    stored.reserve(state.adMap.size());
    // Each object is moved out before the map is cleared, so the caller receives the stored
    // references and decides when to destroy them.
    for (auto& [id, ad] : state.adMap) stored.push_back(std::move(ad));
    state.adMap.clear();
    state.activeUnitId.reset();
    state.loadingUnitIds.clear();
    state.loadedUnitIds.clear();
    state.priorityOrder.clear();
    state.appOpenAdExpireTimes.clear();
    state.isVisible = false;
    return stored;
}

} // namespace game
