// The managed inventory: which formats the current scene wants, refreshed 0.25 s of real time
// after the requests that ask for it, and the cleanup and teardown that release a format.

#include "game/ads/AdmobManager.h"

#include "engine/core/GameObject.h"
#include "game/ads/AdServices.h"

#include <algorithm>
#include <utility>

namespace game {
void AdmobManager::SetAdSceneProfileFromSceneName(std::string_view sceneName)
{
    // This records the profile without asking for a refresh; the next snapshot to be built picks
    // it up.
    _activeAdSceneProfile = AdSceneProfileFromSceneName(sceneName);
}

void AdmobManager::HandleMainMenuSceneShown()
{
    _activeAdSceneProfile = AdSceneProfile::MainMenu;
    ScheduleAdInventoryRefresh();
}

void AdmobManager::HandleGameplaySceneShown()
{
    _activeAdSceneProfile = AdSceneProfile::Gameplay;
    ScheduleAdInventoryRefresh();
}

void AdmobManager::ScheduleAdInventoryRefresh()
{
    // Requests collapse into this flag: a routine that is already running tests it at the end of
    // its round and goes round once more, so no second routine is started.
    _refreshRequested = true;
    if (!hasCompletedMobileAdsInitialization) {
        // Before initialization nothing is started from here. The queued flag keeps the request,
        // and CoalescedRefreshRoutine takes either flag as a reason to run.
        _queuedRefreshUntilInitialization = true;
        return;
    }
    if (!_coalescedRefreshRoutine.IsRunning()) _coalescedRefreshRoutine = StartRoutine(CoalescedRefreshRoutine());
}

void AdmobManager::StopCoalescedRefreshRoutine()
{
    if (_coalescedRefreshRoutine.IsRunning()) StopRoutine(_coalescedRefreshRoutine);
    _coalescedRefreshRoutine.Reset();
    // The flag for requests queued before initialization is left as it is, so such a request still
    // counts for the next routine.
    _refreshRequested = false;
}

engine::Routine AdmobManager::CoalescedRefreshRoutine()
{
    while (_refreshRequested || _queuedRefreshUntilInitialization) {
        const float debounce = std::max(0.0f, inventoryRefreshDebounceSeconds);
        // Both flags are cleared before the wait, not after it: a request made 0.1 s into a 0.25 s
        // wait sets its flag again and gets a second round, ending at about 0.5 s, instead of
        // being lost.
        _refreshRequested = false;
        _queuedRefreshUntilInitialization = false;
        if (debounce > 0) co_await engine::WaitForSecondsRealtime(debounce);
        ApplyManagedInventoryDiff();
    }
}

void AdmobManager::ApplyManagedInventoryDiff()
{
    ManagedAdSnapshot desired = BuildDesiredManagedSnapshot();
    for (AdFormat format : ManagedAdFormats) {
        switch (DiffManagedFormat(SnapshotEnabled(desired, format), SnapshotSignature(desired, format), _hasManagedSnapshot,
                                  SnapshotEnabled(_lastManagedSnapshot, format),
                                  SnapshotSignature(_lastManagedSnapshot, format))) {
        case ManagedFormatChange::Cleanup: CleanupFormat(format); break;
        case ManagedFormatChange::Start: StartFormat(format); break;
        case ManagedFormatChange::Keep: break;
        }
    }
    // Stored after the loop, because the loop compares against the previous snapshot. It records
    // what was wanted, not what has loaded.
    _lastManagedSnapshot = std::move(desired);
    _hasManagedSnapshot = true;
}

AdmobManager::ManagedAdSnapshot AdmobManager::BuildDesiredManagedSnapshot() const
{
    AdInventorySwitches switches;
    switches.adsEnabled = IsAdsEnabled();
    if (const std::shared_ptr<IAdServices> services = Services()) {
        if (const std::optional<AdRemoteSwitches> config = services->Config()) {
            switches.appOpen = config->appOpen;
            switches.smartBanner1 = config->smartBanner1;
            switches.smartBanner2 = config->smartBanner2;
        }
    }
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it.
    return game::BuildDesiredManagedSnapshot(_activeAdSceneProfile, switches,
                                             [this](AdFormat format) { return ResolveAdEntriesForFormat(format); });
}

std::vector<AdEntry> AdmobManager::ResolveAdEntriesForFormat(AdFormat format) const
{
    std::vector<AdEntry> remote;
    bool ready = false;
    if (const std::shared_ptr<IAdServices> services = Services()) {
        const std::optional<AdRemoteSwitches> config = services->Config();
        ready = config && config->isReady;
        if (ready) remote = services->GetAdUnits(Traits(format).unitListKey);
    }
    // A null list says that the remote configuration is not ready, which the callee can tell apart
    // from a ready configuration whose list is empty.
    return game::ResolveAdEntriesForFormat(TestMode, ready ? &remote : nullptr, BuildFallbackEntries(format),
                                           SampleUnitId(format));
}

std::vector<AdEntry> AdmobManager::BuildFallbackEntries(AdFormat format) const
{
    // Dereferenced after the switch, so a format added to the enum needs its own case here.
    const std::string* editorId = nullptr;
    switch (format) {
    case AdFormat::Banner: editorId = &admobAndroidBannerID; break;
    case AdFormat::Banner2: editorId = &admobAndroidBannerID2; break;
    case AdFormat::RectBanner: editorId = &admobAndroidRectBannerID; break;
    case AdFormat::Interstitial: editorId = &admobAndroidInterstitialID; break;
    case AdFormat::Rewarded: editorId = &admobAndroidRewardedID; break;
    case AdFormat::AppOpen: editorId = &admobAndroidAppOpenID; break;
    case AdFormat::NativeOverlay: editorId = &admobAndroidNativeOverlayID; break;
    }
    return BuildFallbackAdEntries(*editorId, SampleUnitId(format));
}

// ---- disposal ----

void AdmobManager::CleanupFormat(AdFormat format)
{
    // Retries go first, so that none of them can start a load for a format that is being emptied.
    CancelAllRetries(format);
    std::vector<AdObject> stored = TakeStoredAdsForCleanup(St(format));
    // Done while `stored` still owns the ads, because a show is recognised by the address of its
    // ad; the next step moves them into the destroy queue.
    EndShowsOfCleanedUpAds(format, stored);
    for (AdObject& ad : stored) _destroyQueue.EnqueueAdDestroyAction([ad = std::move(ad)] { DestroyAdObject(ad); });
}

void AdmobManager::RequestHardAdTeardown()
{
    // Cleaning up can end a pending show, which runs the caller's callback; if that callback asks
    // for a teardown again, the nested call returns here.
    if (_cleanupInProgress) return;
    _cleanupInProgress = true;
    for (AdFormat format : AllAdFormats) CleanupFormat(format);
    _cleanupInProgress = false;
    _destroyQueue.EnsureAdDestroyRoutine();
}

} // namespace game
