#include "game/squad/PlayerDragInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"

namespace game {

void PlayerDragInput::OnEnable()
{
    engine::Input& input = world().System<engine::Input>();
    input.SetMultiTouchEnabled(true);
    input.SetTouchSimulation(true);
    _fingerDownListener = input.OnFingerDown.AddListener([this](const engine::Touch& t) { HandleFingerDown(t); });
    _fingerUpListener = input.OnFingerUp.AddListener([this](const engine::Touch& t) { HandleFingerUp(t); });

    _subscriptions.Add<&PlayerDragInput::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&PlayerDragInput::HandleLevelEnded>(EventManager::OnLevelEnded, this);
    _subscriptions.Add<&PlayerDragInput::HandleSquadDied>(EventManager::OnSquadDied, this);

    _pointerActive = false;
    _moveAxis = 0;
    // Enabled mid-fight (a re-enabled squad), drag is accepted at once.
    const GameManager* root = GameManager::Instance();
    _inputEnabled = root != nullptr && root->IsFightActive();

    if (!(dragSensitivity > 0))
        engine::Log::Warning("PlayerDragInput on '" + gameObject().name + "': dragSensitivity is " +
                             std::to_string(dragSensitivity) + "; it must be above 0, so drags give no movement");
}

void PlayerDragInput::OnDisable()
{
    // Found, not created: at teardown the input service may be the only thing left to ask.
    if (engine::Input* input = world().FindSystem<engine::Input>()) {
        input->OnFingerDown.RemoveListener(_fingerDownListener);
        input->OnFingerUp.RemoveListener(_fingerUpListener);
        input->SetTouchSimulation(false);
        input->SetMultiTouchEnabled(false);
    }
    _fingerDownListener = _fingerUpListener = 0;
    _activeFinger.reset();
    _pointerActive = false;
    _moveAxis = 0;

    _subscriptions.Clear();
}

// Fingers are tracked whether or not drag is accepted, so a finger held through the fight button steers at once.
void PlayerDragInput::HandleFingerDown(const engine::Touch& touch)
{
    if (_activeFinger) return;
    const std::optional<engine::Touch> current = world().System<engine::Input>().FindTouch(touch.fingerId);
    if (!current) return;
    _activeFinger = touch.fingerId;
    _fingerPreviousX = current->position.x;
}

void PlayerDragInput::HandleFingerUp(const engine::Touch& touch)
{
    if (_activeFinger != touch.fingerId) return;
    _activeFinger.reset();
    _moveAxis = 0;
}

void PlayerDragInput::HandleFightStarted()
{
    _moveAxis = 0;
    _inputEnabled = true;
}

void PlayerDragInput::HandleLevelEnded(bool /*success*/) { RefuseDrag(); }

void PlayerDragInput::HandleSquadDied() { RefuseDrag(); }

void PlayerDragInput::RefuseDrag()
{
    _inputEnabled = false;
    _moveAxis = 0;
}

void PlayerDragInput::Update()
{
    if (!_inputEnabled) {
        _moveAxis = 0;
        return;
    }
    const engine::Input& input = world().System<engine::Input>();
    UpdatePointerState(input);

    std::optional<float> reading;
    if (_activeFinger) {
        if (const std::optional<engine::Touch> touch = input.FindTouch(*_activeFinger))
            reading = Read(_fingerPreviousX, touch->position.x);
        else
            _activeFinger.reset(); // its touch vanished without a finger-up: no axis from it this frame
    }
    // The mouse path is read only when the finger gave nothing, but its x is recorded every frame:
    // the mouse is also the simulated finger, and an x left at the press point would replay the
    // whole drag as soon as the mouse stops.
    const float mouseX = input.MousePosition().x;
    if (!reading && _pointerActive) reading = Read(_pointerPreviousX, mouseX);
    if (_pointerActive) _pointerPreviousX = mouseX;
    _moveAxis = reading.value_or(0.0f);
}

void PlayerDragInput::UpdatePointerState(const engine::Input& input)
{
    const bool mouse = input.MousePresent();
    if (mouse && input.GetMouseButtonDown()) {
        _pointerActive = true;
        _pointerPreviousX = input.MousePosition().x;
    } else if (!mouse || input.GetMouseButtonUp() || !input.GetMouseButton()) {
        _pointerActive = false;
    }
}

std::optional<float> PlayerDragInput::Read(float& previousX, float currentX) const
{
    const float delta = currentX - previousX;
    previousX = currentX;
    if (!(dragSensitivity > 0)) return std::nullopt;
    const float value = std::clamp(delta / dragSensitivity, -1.0f, 1.0f);
    if (std::abs(value) < axisDeadZone) return std::nullopt;
    return value;
}

} // namespace game
