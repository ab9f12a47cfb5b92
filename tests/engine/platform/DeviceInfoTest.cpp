/*
 * Checks the description of the desktop machine, the replaceable current description, and the
 * mapping from locale strings to language names. DesktopDefaults gives a value to alter, and
 * SetCurrent makes the altered value what Current returns until ResetCurrent. That state outlives
 * a test body, so the test that sets it also resets it.
 */
#include "engine/platform/DeviceInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(DeviceInfoTest, DesktopDefaultsDescribeThisMachine)
{
    const DeviceInfo info = DeviceInfo::DesktopDefaults();
    EXPECT_EQ(info.platform, "Linux");
    EXPECT_EQ(info.deviceModel, "desktop");
    EXPECT_FALSE(info.canVibrate);
    EXPECT_FALSE(info.isMobilePlatform);
    EXPECT_FALSE(info.appVersion.empty());
    EXPECT_FALSE(info.engineVersion.empty());
    // rfind from position 0 can match only at the start, so this is a prefix check: text after
    // "Linux" is allowed.
    EXPECT_EQ(info.operatingSystem.rfind("Linux", 0), 0u) << info.operatingSystem;
#ifdef NDEBUG
    EXPECT_FALSE(info.isDebugBuild);
#else
    EXPECT_TRUE(info.isDebugBuild);
#endif
    ASSERT_EQ(info.buildGuid.size(), 32u);
    // npos means that no character lies outside the lowercase hex digits, so dashes or capitals
    // fail.
    EXPECT_EQ(info.buildGuid.find_first_not_of("0123456789abcdef"), std::string::npos) << info.buildGuid;
    EXPECT_EQ(DeviceInfo::DesktopDefaults().buildGuid, info.buildGuid) << "one build, one id";
}

TEST(DeviceInfoTest, CurrentCanBeReplacedAndReset)
{
    DeviceInfo phone = DeviceInfo::DesktopDefaults();
    phone.platform = "Android";
    phone.deviceModel = "test phone";
    phone.isMobilePlatform = true;
    phone.canVibrate = true;
    DeviceInfo::SetCurrent(phone);
    EXPECT_EQ(DeviceInfo::Current().platform, "Android");
    EXPECT_TRUE(DeviceInfo::Current().canVibrate);

    DeviceInfo::ResetCurrent();
    EXPECT_EQ(DeviceInfo::Current().platform, "Linux");
    EXPECT_FALSE(DeviceInfo::Current().canVibrate);
}

TEST(DeviceInfoTest, LanguageNameFromLocale)
{
    struct Case {
        const char* locale;
        const char* name;
    };
    // Territory, encoding and modifier don't affect the name, as `de_DE.UTF-8@euro` shows, while
    // "english" must not match by its first two letters.
    const Case cases[] = {
        {"en_US.UTF-8", "English"}, {"de_DE.UTF-8@euro", "German"}, {"fr", "French"},
        {"pt_BR", "Portuguese"},    {"zh_CN.GB18030", "Chinese"},   {"nn_NO", "Norwegian"},
        {"C", "Unknown"},           {"C.UTF-8", "Unknown"},         {"POSIX", "Unknown"},
        {"", "Unknown"},            {"xx_YY", "Unknown"},           {"english", "Unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageNameFromLocale(c.locale), c.name) << c.locale;
}

} // namespace
} // namespace engine
