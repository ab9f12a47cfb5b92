#pragma once
// The device's single default vibration, behind a backend the app (or a test) installs.
// The default backend asks DeviceInfo whether the device can vibrate (not on a desktop) and
// vibrates nothing. Main thread only.

#include <memory>

namespace engine {

class VibrationBackend {
public:
    virtual ~VibrationBackend() = default;
    virtual bool CanVibrate() const = 0;
    virtual void Vibrate() = 0; // one vibration of the device's default length
};

// Installs the backend; nullptr goes back to the default one.
void SetVibrationBackend(std::shared_ptr<VibrationBackend> backend);

bool DeviceCanVibrate(); // the device has a vibration motor
void Vibrate();          // one default vibration; handed to the backend, which may do nothing

} // namespace engine
