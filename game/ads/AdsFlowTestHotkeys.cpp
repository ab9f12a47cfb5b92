#include "game/ads/AdsFlowTestHotkeys.h"

#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "game/ads/AdmobManager.h"
#include "game/core/EventManager.h"

#include <algorithm>

namespace game {
namespace {

constexpr float MinLoopIntervalSeconds = 0.1f;

const char* StateName(AdsFlowTestHotkeys::FakeOrderState state)
{
    switch (state) {
    case AdsFlowTestHotkeys::FakeOrderState::Complete: return "Complete";
    case AdsFlowTestHotkeys::FakeOrderState::Fail: return "Fail";
    case AdsFlowTestHotkeys::FakeOrderState::None: break;
    }
    return "None";
}

const char* ResultName(bool result) { return result ? "True" : "False"; }

} // namespace

void AdsFlowTestHotkeys::Awake()
{
    // Results may come later, from the ad's close: they only log, so a gone tester is simply skipped.
    const engine::Ref<AdsFlowTestHotkeys> self(this);
    _interstitialResultCallback = [self](bool result) {
        if (AdsFlowTestHotkeys* tester = self.Get()) tester->HandleInterstitialResult(result);
    };
    _rewardedResultCallback = [self](bool result) {
        if (AdsFlowTestHotkeys* tester = self.Get()) tester->HandleRewardedResult(result);
    };
}

bool AdsFlowTestHotkeys::IsAllowedBuild() { return engine::DeviceInfo::Current().isDebugBuild; }

void AdsFlowTestHotkeys::Update()
{
    if (!enableTester || !IsAllowedBuild()) return;
    const engine::Input& input = world().System<engine::Input>();
    if (input.GetKeyDown(toggleLoopKey)) {
        ToggleLoop();
        return;
    }
    if (input.GetKeyDown(completeOrderKey)) RunCompleteOrderQuick();
    if (input.GetKeyDown(failOrderKey)) RunFailOrderQuick();
    if (input.GetKeyDown(interstitialOnlyKey)) TestInterstitialOnly();
    if (input.GetKeyDown(rewardedOnlyKey)) TestRewardedOnly();
}

void AdsFlowTestHotkeys::RunCompleteOrderQuick()
{
    _currentState = FakeOrderState::Complete;
    if (triggerUiButtonEventBeforeAd) EventManager::TriggerUiButtonClicked();
    ShowInterstitialWithContext("Complete Order");
}

void AdsFlowTestHotkeys::RunFailOrderQuick()
{
    _currentState = FakeOrderState::Fail;
    if (triggerUiButtonEventBeforeAd) EventManager::TriggerUiButtonClicked();
    ShowInterstitialWithContext("Fail Order");
}

void AdsFlowTestHotkeys::TestInterstitialOnly()
{
    _currentState = FakeOrderState::None;
    ShowInterstitialWithContext("Interstitial Only");
}

void AdsFlowTestHotkeys::TestRewardedOnly()
{
    _currentState = FakeOrderState::None;
    ShowRewardedWithContext("Rewarded Only");
}

void AdsFlowTestHotkeys::ShowInterstitialWithContext(const std::string& label)
{
    AdmobManager* ads = AdmobManager::instance();
    if (ads == nullptr) {
        engine::Log::Warning("AdsFlowTestHotkeys: AdmobManager.instance is null.");
        return;
    }
    if (!ads->canShowInterstitialAd()) {
        LogVerbose("AdsFlowTestHotkeys: Interstitial not available (" + label + ").");
        return;
    }
    _pendingInterstitialContext = label;
    LogVerbose("AdsFlowTestHotkeys: Requesting interstitial (" + label + ").");
    ads->showInterstitialAd(_interstitialResultCallback);
}

void AdsFlowTestHotkeys::ShowRewardedWithContext(const std::string& label)
{
    AdmobManager* ads = AdmobManager::instance();
    if (ads == nullptr) {
        engine::Log::Warning("AdsFlowTestHotkeys: AdmobManager.instance is null.");
        return;
    }
    if (!ads->isRewardedAdAvailable()) {
        LogVerbose("AdsFlowTestHotkeys: Rewarded not available (" + label + ").");
        return;
    }
    _pendingRewardedContext = label;
    LogVerbose("AdsFlowTestHotkeys: Requesting rewarded (" + label + ").");
    ads->showRewardedAd(_rewardedResultCallback);
}

void AdsFlowTestHotkeys::HandleInterstitialResult(bool result)
{
    LogVerbose(std::string("AdsFlowTestHotkeys: Interstitial result=") + ResultName(result) +
               " context=" + _pendingInterstitialContext + " state=" + StateName(_currentState));
}

void AdsFlowTestHotkeys::HandleRewardedResult(bool result)
{
    LogVerbose(std::string("AdsFlowTestHotkeys: Rewarded result=") + ResultName(result) + " context=" +
               _pendingRewardedContext + " state=" + StateName(_currentState));
}

void AdsFlowTestHotkeys::ToggleLoop()
{
    if (_loopRunning) {
        StopLoop();
        LogVerbose("AdsFlowTestHotkeys: Loop stopped.");
        return;
    }
    _loopRunning = true;
    _loopRoutine = StartRoutine(LoopRoutine());
    LogVerbose("AdsFlowTestHotkeys: Loop started.");
}

void AdsFlowTestHotkeys::StopLoop()
{
    _loopRunning = false;
    if (_loopRoutine.IsRunning()) StopRoutine(_loopRoutine);
    _loopRoutine.Reset();
}

engine::Routine AdsFlowTestHotkeys::LoopRoutine()
{
    while (true) {
        if (!_loopRunning) break;
        RunCompleteOrderQuick();
        co_await engine::WaitForSeconds(std::max(MinLoopIntervalSeconds, loopIntervalSeconds));
        if (!_loopRunning) break;
        RunFailOrderQuick();
        co_await engine::WaitForSeconds(std::max(MinLoopIntervalSeconds, loopIntervalSeconds));
    }
    _loopRoutine.Reset();
}

void AdsFlowTestHotkeys::LogVerbose(std::string_view message) const
{
    if (logVerbose) engine::Log::Info(message);
}

} // namespace game
