/*
 * Opens the first haptic device, prepares it for rumble and hands it to the engine as its
 * vibration backend. Each successful start of the haptic subsystem is matched by one quit, either
 * on the install's failure path or in the backend's destructor. When the install returns false,
 * the engine's current backend stays in place.
 */
#include "app/Vibration.h"

#include <SDL.h>

#include <memory>

#include "engine/audio/Vibration.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"

namespace app {

namespace {

constexpr float Strength = 0.6f;
constexpr Uint32 DefaultMilliseconds = 250;   // about a phone's default buzz

class HapticVibration final : public engine::VibrationBackend {
public:
    // Takes ownership of an open device already prepared for rumble; copying is deleted because a
    // second owner would close it again.
    explicit HapticVibration(SDL_Haptic* haptic) : _haptic(haptic) {}
    ~HapticVibration() override
    {
        SDL_HapticClose(_haptic);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    HapticVibration(const HapticVibration&) = delete;
    HapticVibration& operator=(const HapticVibration&) = delete;

    bool CanVibrate() const override { return true; }
    void Vibrate() override { SDL_HapticRumblePlay(_haptic, Strength, DefaultMilliseconds); }

private:
    SDL_Haptic* _haptic;
};

} // namespace

bool InstallVibration()
{
    if (!engine::DeviceInfo::Current().canVibrate) return false;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    SDL_Haptic* haptic = SDL_NumHaptics() > 0 ? SDL_HapticOpen(0) : nullptr;
    if (haptic == nullptr || SDL_HapticRumbleInit(haptic) != 0) {
        engine::Log::Info("Vibration: the device has no usable vibration motor");
        if (haptic) SDL_HapticClose(haptic);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        return false;
    }
    engine::SetVibrationBackend(std::make_shared<HapticVibration>(haptic));
    return true;
}

} // namespace app
