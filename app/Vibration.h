#pragma once
// The device's vibration through SDL's haptic rumble, installed only on a device that can
// vibrate (a phone); on a desktop the engine's default backend answers that it cannot.

namespace app {

// Opens the first haptic device when DeviceInfo says the device vibrates; returns whether it did.
// The backend lives until the process ends or another backend is installed.
bool InstallVibration();

} // namespace app
