/*
 * Checks that vibration requests go to an installed backend, and that without one the answer comes
 * from the current device facts. Both the backend and the device facts are global.
 */
#include "engine/audio/Vibration.h"
#include "engine/platform/DeviceInfo.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct CountingVibration final : VibrationBackend {
    bool can = true;
    int calls = 0;
    bool CanVibrate() const override { return can; }
    void Vibrate() override { ++calls; }
};

class VibrationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Puts back the default backend and device facts, so that nothing a test installed or
        // changed reaches the next one.
        SetVibrationBackend(nullptr);
        DeviceInfo::ResetCurrent();
    }
};

TEST_F(VibrationTest, TheDefaultBackendFollowsTheDeviceFactsAndVibratesNothing)
{
    DeviceInfo::ResetCurrent();
    EXPECT_FALSE(DeviceCanVibrate()) << "a desktop has no motor";
    Vibrate();
    DeviceInfo phone = DeviceInfo::Current();
    phone.canVibrate = true;
    DeviceInfo::SetCurrent(phone);
    EXPECT_TRUE(DeviceCanVibrate());
}

TEST_F(VibrationTest, AnInstalledBackendReceivesEveryVibrationUntilRemoved)
{
    auto fake = std::make_shared<CountingVibration>();
    SetVibrationBackend(fake);
    EXPECT_TRUE(DeviceCanVibrate());
    Vibrate();
    Vibrate();
    EXPECT_EQ(fake->calls, 2);
    // Null brings back the default, so the fake's count stays at 2 and the answer follows the
    // device facts again.
    SetVibrationBackend(nullptr);
    Vibrate();
    EXPECT_EQ(fake->calls, 2);
    EXPECT_FALSE(DeviceCanVibrate());
}

} // namespace
