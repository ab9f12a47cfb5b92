#pragma once
// What the ad manager keeps for one ad format: the stored platform objects per unit, the priority
// plan, the loading and loaded units, the active unit, and the retry state (pending retry routines,
// units put off while offline or in the background, and the one automatic retry each unit has).
// One instance per format; AdFormatTraits says which format it is.

#include "game/ads/AdFormats.h"

#include "engine/core/Routine.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Unit ids in the order they were added, each once (the pending sets are resumed in that order).
class UnitIdSet {
public:
    bool Contains(std::string_view id) const;
    void Add(std::string_view id);    // nothing when already there
    void Remove(std::string_view id); // nothing when absent
    void Clear() { _ids.clear(); }
    bool Empty() const { return _ids.empty(); }
    const std::vector<std::string>& Ids() const { return _ids; }

private:
    std::vector<std::string> _ids;
};

struct AdFormatState {
    // ---- loader ----
    std::map<std::string, AdObject> adMap;          // unit -> its platform object (a view from the start of its load)
    engine::RoutineHandle initializationRoutine;    // the wait for the configuration before a prepare
    std::optional<std::string> activeUnitId;        // the unit a show tries first
    std::set<std::string> loadingUnitIds;           // loads in flight
    std::set<std::string> loadedUnitIds;            // banner family: units whose current view has loaded
    std::vector<std::string> priorityOrder;         // the plan: distinct trimmed ids in list order
    bool isVisible = false;                         // banner family and native overlay: last show or hide
    std::map<std::string, std::chrono::system_clock::time_point> appOpenAdExpireTimes; // app open only

    // ---- retries ----
    std::map<std::string, engine::RoutineHandle> retryCoroutines; // at most one pending retry per unit
    UnitIdSet retryPendingOffline;
    UnitIdSet retryPendingBackground;
    std::set<std::string> autoRetryConsumed;        // units that have used their automatic retry

    bool InPlan(std::string_view id) const;
};

// The automatic-retry budget: one retry per unit until a success, a deferral, a demand reload or
// a cleanup gives it back. An empty id is refused and changes nothing.
bool TryConsumeAutoRetryBudget(AdFormatState& state, std::string_view id); // false when already used
void ResetAutoRetryBudget(AdFormatState& state, std::string_view id);

// The units put off while offline, then those put off in the background, each once; both sets are emptied.
std::vector<std::string> ConsumePendingRetryUnits(AdFormatState& state);

// Empties the format's loader state and hands back its stored objects, in map order, for the destroy
// queue: the loaded set and the app-open expiry times go too, and a visible flag is cleared.
// The retry state is the caller's to cancel (its routines belong to the manager).
std::vector<AdObject> TakeStoredAdsForCleanup(AdFormatState& state);

} // namespace game
