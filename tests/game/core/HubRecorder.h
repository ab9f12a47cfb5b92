/*
 * Turns six EventManager notices into strings in one list, so a test can compare what was raised,
 * with which argument and in what order, in a single check. An optional hook lets the test act in
 * the middle of a level start. Recording lasts from OnEnable to OnDisable.
 */
#pragma once
// Test helper: a component that writes down the level-flow and wallet notices it receives, in order.
// It subscribes when enabled and unsubscribes when disabled, so nothing stays on the process-wide hub.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/EventManager.h"

namespace game::testkit {

class HubRecorder : public engine::Component {
public:
    std::vector<std::string> notices;
    // May raise further events. Whatever they record lands after "LevelStarted", since that entry
    // is already in the list. Leave it empty for no effect.
    std::function<void()> onLevelStarted; // runs inside the OnLevelStarted delivery, after it is written down

    void Clear() { notices.clear(); }

protected:
    // Every handler added here needs its match in OnDisable, with the same method and object. One
    // left behind would keep the address of a component that may be gone.
    void OnEnable() override
    {
        EventManager::OnLevelStarted.Add<&HubRecorder::HandleLevelStarted>(this);
        EventManager::OnLevelEnded.Add<&HubRecorder::HandleLevelEnded>(this);
        EventManager::OnLevelCompleted.Add<&HubRecorder::HandleLevelCompleted>(this);
        EventManager::OnLevelFailed.Add<&HubRecorder::HandleLevelFailed>(this);
        EventManager::OnLevelCompletionResolved.Add<&HubRecorder::HandleLevelCompletionResolved>(this);
        EventManager::OnCurrencyChanged.Add<&HubRecorder::HandleCurrencyChanged>(this);
    }
    void OnDisable() override
    {
        EventManager::OnLevelStarted.Remove<&HubRecorder::HandleLevelStarted>(this);
        EventManager::OnLevelEnded.Remove<&HubRecorder::HandleLevelEnded>(this);
        EventManager::OnLevelCompleted.Remove<&HubRecorder::HandleLevelCompleted>(this);
        EventManager::OnLevelFailed.Remove<&HubRecorder::HandleLevelFailed>(this);
        EventManager::OnLevelCompletionResolved.Remove<&HubRecorder::HandleLevelCompletionResolved>(this);
        EventManager::OnCurrencyChanged.Remove<&HubRecorder::HandleCurrencyChanged>(this);
    }

private:
    void HandleLevelStarted()
    {
        notices.push_back("LevelStarted");
        if (onLevelStarted) onLevelStarted();
    }
    void HandleLevelEnded(bool success) { notices.push_back(success ? "LevelEnded(true)" : "LevelEnded(false)"); }
    void HandleLevelCompleted() { notices.push_back("LevelCompleted"); }
    void HandleLevelFailed() { notices.push_back("LevelFailed"); }
    void HandleLevelCompletionResolved(bool firstClear)
    {
        notices.push_back(firstClear ? "LevelCompletionResolved(true)" : "LevelCompletionResolved(false)");
    }
    // The signed amount is part of the text, so a change of 25 reads "CurrencyChanged(25)" and a
    // comparison checks the value too.
    void HandleCurrencyChanged(int32_t amount) { notices.push_back("CurrencyChanged(" + std::to_string(amount) + ")"); }
};

} // namespace game::testkit
