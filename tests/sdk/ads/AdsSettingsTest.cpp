// ads.json: what it sets, what it refuses, and the local network answering from it.
#include "sdk/ads/AdsSettings.h"
#include "sdk/ads/LocalAdNetwork.h"

#include "engine/platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace sdk::ads {
namespace {

// The second argument is the name that each problem line starts with.
LoadedAdsSettings Parse(const std::string& text) { return ParseAdsSettings(text, "ads.json"); }

TEST(AdsSettingsTest, AFullFileSetsEveryValue)
{
    const LoadedAdsSettings loaded = Parse(R"({
        "load_seconds": 2.5, "outcome": "no_fill", "rewarded_seconds": 3, "consent": "required",
        "units": {
            "slow": {"load_seconds": 9, "outcome": "fill"},
            "broken": {"outcome": "error", "error_code": 2, "error_message": "Network error."},
            "empty": {"outcome": "no_fill"}
        }})");
    // The streamed front() is evaluated only if the expectation fails, and then the list has an
    // entry, so an empty list is not read.
    EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
    const AdsSettings& s = loaded.settings;
    EXPECT_DOUBLE_EQ(s.rewardedSeconds, 3);
    EXPECT_TRUE(s.consentRequired);

    struct Case {
        const char* unit;
        double latency;
        std::optional<int> errorCode;
        const char* message;
    };
    // A unit's own value comes first, then the file's. So slow fills after 9 seconds although the
    // file says no_fill, while broken sets no time and takes the file's 2.5. Sample units ignore
    // the file's outcome but still take its loading time.
    const Case cases[] = {
        {"slow", 9, std::nullopt, ""},
        {"broken", 2.5, 2, "Network error."},
        {"empty", 2.5, 3, "No fill."},
        {"unlisted", 2.5, 3, "No fill."},                     // the file's outcome
        {sample_units::Interstitial, 2.5, std::nullopt, ""},  // samples always fill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const LoadPlan plan = s.PlanFor(c.unit);
        EXPECT_DOUBLE_EQ(plan.latencySeconds, c.latency);
        // Asserted rather than expected, because the code below dereferences the case's error code
        // whenever the plan has an error.
        ASSERT_EQ(plan.error.has_value(), c.errorCode.has_value());
        if (plan.error) {
            EXPECT_EQ(plan.error->code, *c.errorCode);
            EXPECT_EQ(plan.error->message, c.message);
        }
    }
}

// Each text holds exactly one fault, so exactly one problem line is expected, and the checks after
// it show that the refused value has left the default in place.
TEST(AdsSettingsTest, BadValuesAreNamedAndFallBackToTheirDefaults)
{
    struct Case {
        const char* text;
        const char* problem; // a part of the one problem line
    };
    const Case cases[] = {
        {R"({"load_seconds": -1})", "\"load_seconds\" must be a number of seconds from 0 to 60"},
        {R"({"load_seconds": 61})", "\"load_seconds\" must be a number"},
        {R"({"load_seconds": "1"})", "\"load_seconds\" must be a number"},
        {R"({"rewarded_seconds": 0.5})", "\"rewarded_seconds\" must be a number of seconds from 1 to 120"},
        {R"({"outcome": "maybe"})", "\"outcome\" must be \"fill\", \"no_fill\" or \"error\""},
        {R"({"consent": true})", "\"consent\" must be \"required\" or \"not_required\""},
        {R"({"colour": 1})", "unknown key \"colour\" is ignored"},
        {R"({"units": []})", "\"units\" must be an object"},
        {R"({"units": {"u": 3}})", "\"units\".\"u\" must be an object"},
        {R"({"units": {"": {}}})", "is not a unit id"},
        {R"({"units": {"a\tb": {}}})", "is not a unit id"},
        {R"({"units": {"u": {"outcome": 1}}})", "\"units\".\"u\".\"outcome\" must be"},
        {R"({"units": {"u": {"error_code": -2}}})", "\"error_code\" must be a whole number from 0 to 9999"},
        {R"({"units": {"u": {"error_code": 1.5}}})", "\"error_code\" must be a whole number"},
        {R"({"units": {"u": {"error_message": ""}}})", "\"error_message\" must be a line"},
        {R"({"units": {"u": {"speed": 1}}})", "unknown key \"units\".\"u\".\"speed\""},
        {R"({"units": {"sample-rewarded": {"outcome": "error"}}})", "sample units always fill"},
        {R"([1, 2])", "is not a JSON object; the defaults apply"},
        {R"({"load_seconds": )", "is not a JSON object"},
        {"", "is not a JSON object"},
        {R"({"a": [[[[[[[[[[1]]]]]]]]]]})", "nests deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LoadedAdsSettings loaded = Parse(c.text);
        ASSERT_EQ(loaded.problems.size(), 1u);
        EXPECT_NE(loaded.problems[0].find(c.problem), std::string::npos) << loaded.problems[0];
        // Searching backwards from position 0 can only match at the very start, so this checks a
        // prefix.
        EXPECT_EQ(loaded.problems[0].rfind("ads.json: ", 0), 0u) << "names its file";
        const AdsSettings defaults;
        EXPECT_DOUBLE_EQ(loaded.settings.loadSeconds, defaults.loadSeconds);
        EXPECT_DOUBLE_EQ(loaded.settings.rewardedSeconds, defaults.rewardedSeconds);
        EXPECT_EQ(loaded.settings.outcome, LoadOutcome::Fill);
        // Holds for the case that tries to make the sample unit fail as well: the entry is
        // reported and the unit still fills.
        EXPECT_FALSE(loaded.settings.PlanFor(sample_units::Rewarded).error);
    }
}

TEST(AdsSettingsTest, TooManyUnitsAndTooLargeFilesAreRefused)
{
    std::string units;
    // The bound is inclusive on purpose and writes one unit too many: u0 to u256 make 257 for a
    // limit of 256. The first 256 are kept and the surplus gives one problem line.
    for (std::size_t i = 0; i <= AdsSettings::MaxUnits; ++i) units += (i ? "," : "") + ("\"u" + std::to_string(i) + "\": {}");
    const LoadedAdsSettings many = Parse("{\"units\": {" + units + "}}");
    EXPECT_EQ(many.settings.units.size(), AdsSettings::MaxUnits);
    ASSERT_EQ(many.problems.size(), 1u);
    EXPECT_NE(many.problems[0].find("more than 256 units"), std::string::npos);

    // Well-formed JSON that is refused for its length alone, and as a whole, unlike the surplus
    // unit above.
    const LoadedAdsSettings huge = Parse("{\"x\": \"" + std::string(70000, 'a') + "\"}");
    ASSERT_EQ(huge.problems.size(), 1u);
    EXPECT_NE(huge.problems[0].find("the defaults apply"), std::string::npos);
}

class AdsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so two tests of this fixture do not share
        // files.
        folder = std::filesystem::temp_directory_path() /
                 ("squadlanes-ads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an interrupted earlier run may have left, since a leftover settings file
        // would change the result of the missing-file test.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before anything reads it.
    void Write(const std::string& text) { std::ofstream(folder / AdsSettingsFileName) << text; }

    std::filesystem::path folder;
};

TEST_F(AdsFolderTest, AMissingFileGivesTheDefaultsWithoutAProblem)
{
    const LoadedAdsSettings loaded = LoadAdsSettings(folder);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_DOUBLE_EQ(loaded.settings.loadSeconds, 1.0);
    EXPECT_FALSE(loaded.settings.consentRequired);
}

TEST_F(AdsFolderTest, AnUnreadableFileIsNamed)
{
    // The path exists but cannot be read as a file, which separates this case from a missing file,
    // where no problem is reported.
    std::filesystem::create_directories(folder / AdsSettingsFileName); // a folder where the file should be
    const LoadedAdsSettings loaded = LoadAdsSettings(folder);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_NE(loaded.problems[0].find((folder / AdsSettingsFileName).string()), std::string::npos);
}

TEST_F(AdsFolderTest, TheLocalNetworkAnswersEachUnitAsTheFileSays)
{
    Write(R"({"load_seconds": 0.5, "consent": "required", "rewarded_seconds": 2,
              "units": {"late": {"load_seconds": 3}, "none": {"outcome": "no_fill"},
                        "down": {"outcome": "error", "error_code": 7, "error_message": "Server down."}}})");
    // The data folder is shared by the whole process. It points at the test's folder only while
    // the network is constructed, which is when the settings are read, and it is put back before
    // the first expectation.
    const std::filesystem::path previous = engine::DataFolder();
    engine::SetDataFolder(folder);
    const auto network = std::make_shared<LocalAdNetwork>();
    engine::SetDataFolder(previous);
    EXPECT_DOUBLE_EQ(network->RewardedSeconds(), 2);

    std::mutex mutex;
    std::vector<std::string> answers;
    // The unit name is captured by value because the loop variable has moved on when the answer
    // arrives. The mutex and the list are captured by reference, so they have to outlive the
    // pending loads. An answer without an ad is taken to carry an error, which is dereferenced
    // only then.
    for (const char* unit : {"late", "none", "down", "other", sample_units::Rewarded})
        network->LoadRewarded(unit, {}, [&, unit](std::shared_ptr<IRewardedAd> ad, std::optional<AdError> error) {
            std::lock_guard lock(mutex);
            answers.push_back(std::string(unit) + (ad ? " filled" : " " + std::to_string(error->code) + " " + error->message));
        });
    // Half a second is the file's loading time, so the four units without a time of their own
    // answer now, in the order they were requested. The unit late needs 3 seconds and comes with
    // the next advance, as 0.5 + 2.5 = 3.
    network->Advance(0.5);
    EXPECT_EQ(answers, (std::vector<std::string>{"none 3 No fill.", "down 7 Server down.", "other filled",
                                                  "sample-rewarded filled"}));
    network->Advance(2.5);
    EXPECT_EQ(answers.back(), "late filled");

    network->Consent().Update({}, {});
    // Advancing by zero delivers the consent update without moving the clock; the status is read
    // after that.
    network->Advance(0);
    EXPECT_EQ(network->Consent().GetConsentStatus(), ConsentStatus::Required);
}

} // namespace
} // namespace sdk::ads
