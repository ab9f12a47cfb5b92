#pragma once
// A developer aid that drives the ad manager's interstitial and rewarded flows from the keyboard,
// as the result panels would after a won level (a complete order) or a lost one (a fail order),
// and can repeat a complete and a fail order in a loop. Inert unless the build is a debug build
// and `enableTester` is on.
//
//   C  complete order: button-click notice, then an interstitial ("Complete Order")
//   F  fail order:     button-click notice, then an interstitial ("Fail Order")
//   I  an interstitial only;  R  a rewarded ad only;  L  start or stop the loop

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"

#include <functional>
#include <string>
#include <string_view>

namespace game {

class AdsFlowTestHotkeys : public engine::Component {
public:
    enum class FakeOrderState { None = 0, Complete = 1, Fail = 2 };

    bool enableTester = true;
    bool logVerbose = true;                   // log requests, refusals, results and loop changes
    bool triggerUiButtonEventBeforeAd = true; // the click notice before an order's ad request
    engine::Key completeOrderKey = engine::Key::C;
    engine::Key failOrderKey = engine::Key::F;
    engine::Key interstitialOnlyKey = engine::Key::I;
    engine::Key rewardedOnlyKey = engine::Key::R;
    engine::Key toggleLoopKey = engine::Key::L;
    float loopIntervalSeconds = 2.0f;         // game seconds between loop steps; at least 0.1

    FakeOrderState CurrentState() const { return _currentState; }
    bool IsLoopRunning() const { return _loopRunning; }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override { StopLoop(); }

private:
    static bool IsAllowedBuild();
    void RunCompleteOrderQuick();
    void RunFailOrderQuick();
    void TestInterstitialOnly();
    void TestRewardedOnly();
    void ShowInterstitialWithContext(const std::string& label);
    void ShowRewardedWithContext(const std::string& label);
    void HandleInterstitialResult(bool result);
    void HandleRewardedResult(bool result);
    void ToggleLoop();
    void StopLoop();
    engine::Routine LoopRoutine();
    void LogVerbose(std::string_view message) const;

    FakeOrderState _currentState = FakeOrderState::None;
    bool _loopRunning = false;
    engine::RoutineHandle _loopRoutine;
    std::string _pendingInterstitialContext = "Interstitial";
    std::string _pendingRewardedContext = "Rewarded";
    std::function<void(bool)> _interstitialResultCallback;
    std::function<void(bool)> _rewardedResultCallback;
};

} // namespace game
