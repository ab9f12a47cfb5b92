/*
 * Routes both vibration calls to one process-wide backend, which is the default one until
 * SetVibrationBackend replaces it.
 */
#include "engine/audio/Vibration.h"

#include "engine/platform/DeviceInfo.h"

namespace engine {
namespace {

class DefaultVibration final : public VibrationBackend {
public:
    bool CanVibrate() const override { return DeviceInfo::Current().canVibrate; }
    void Vibrate() override {}
};

std::shared_ptr<VibrationBackend>& Backend()
{
    static std::shared_ptr<VibrationBackend> backend = std::make_shared<DefaultVibration>();
    return backend;
}

} // namespace

void SetVibrationBackend(std::shared_ptr<VibrationBackend> backend)
{
    // Null is replaced here, so the stored pointer is never null and the calls below need no
    // check.
    Backend() = backend ? std::move(backend) : std::make_shared<DefaultVibration>();
}

bool DeviceCanVibrate() { return Backend()->CanVibrate(); }

void Vibrate() { Backend()->Vibrate(); }

} // namespace engine
