// The consent facility of the simulated network: the update, the form on screen and its answers.
#include "sdk/ads/ScriptedAds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace sdk::ads {
namespace {

using Plan = SimulatedAds::ConsentSetup;

// Fixture that turns each consent callback into a line of text, so a test can compare a whole run
// of answers at once. The list has a lock because an answer may arrive on another thread than the
// one running the test. Time moves when a test pumps, so a test decides when an answer falls due.
class ConsentTest : public ::testing::Test {
protected:
    // The returned callback keeps the raw pointer and the fixture's address, so both must outlive
    // the answer; string literals do. An error adds its message and leaves out its code:
    // Record("update") given FormError{2, "offline"} stores "update error: offline".
    ConsentCallback Record(const char* what)
    {
        return [this, what](std::optional<FormError> error) {
            std::lock_guard lock(mutex);
            answers.push_back(std::string(what) + (error ? " error: " + error->message : " ok"));
        };
    }
    // Hands over the lines and empties the list under one lock, so each check sees just what came
    // since the last one. A bare call throws away answers a test has no interest in.
    std::vector<std::string> Answers()
    {
        std::lock_guard lock(mutex);
        return std::exchange(answers, {});
    }
    // Scripts the setup before the update that is to use it, then pumps one second, which is
    // enough for the zero latencies passed here. The update's own answer stays in the list, so a
    // test that compares later answers must drain it first.
    void UpdateWith(Plan setup)
    {
        ads->ScriptConsent(std::move(setup));
        ads->Consent().Update({}, Record("update"));
        ads->Pump(1);
    }

    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
    std::mutex mutex;
    std::vector<std::string> answers;
};

TEST_F(ConsentTest, TheStatusIsUnknownUntilTheFirstUpdateAnswers)
{
    IConsentInformation& consent = ads->Consent();
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(consent.CanRequestAds());
    EXPECT_EQ(consent.GetPrivacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Unknown);
    // In order: whether consent is asked for, the update's error, the form's error and the latency
    // in seconds.
    ads->ScriptConsent({false, std::nullopt, std::nullopt, 0.5});
    consent.Update({}, Record("update"));
    ads->Pump(0.4);
    EXPECT_TRUE(Answers().empty());
    // 0.4 + 0.1 reaches the latency of 0.5 exactly, so an answer is due when the clock meets its
    // time, not a step later.
    ads->Pump(0.1);
    EXPECT_EQ(Answers(), std::vector<std::string>{"update ok"});
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::NotRequired);
    EXPECT_TRUE(consent.CanRequestAds());
    EXPECT_EQ(consent.GetPrivacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::NotRequired);
}

TEST_F(ConsentTest, TheFormAnswersOnceTheUserHasChosen)
{
    struct Case {
        const char* name;
        bool consent;
        ConsentStatus after;
        bool canRequestAds;
    };
    const Case cases[] = {
        {"consent", true, ConsentStatus::Obtained, true},
        {"do not consent", false, ConsentStatus::Required, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the consent obtained in the first case would hold into the second, and its
        // form would not come up.
        ads->Consent().Reset();
        UpdateWith({true, std::nullopt, std::nullopt, 0});
        Answers();
        EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Required);
        ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
        ads->Pump(10);
        EXPECT_TRUE(Answers().empty()) << "the form waits for the user";
        const AdScreen screen = ads->Screen(1080, 1920);
        ASSERT_TRUE(screen.Shows(AdPanelKind::ConsentForm));
        EXPECT_TRUE(screen.fullScreen);
        ASSERT_TRUE(ads->AnswerConsentForm(c.consent));
        // The form leaves the screen within the answering call, while its callback waits for the
        // next pump.
        EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
        ads->Pump();
        // A refusal is no error: both cases answer "form ok", and the choice is read from the
        // status.
        EXPECT_EQ(Answers(), std::vector<std::string>{"form ok"});
        EXPECT_EQ(ads->Consent().GetConsentStatus(), c.after);
        EXPECT_EQ(ads->Consent().CanRequestAds(), c.canRequestAds);
    }
}

TEST_F(ConsentTest, AnObtainedConsentHoldsAcrossUpdatesUntilReset)
{
    UpdateWith({true, std::nullopt, std::nullopt, 0});
    ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
    ads->AnswerConsentForm(true);
    // The setup asks for consent again, yet the choice already made wins over it.
    UpdateWith({true, std::nullopt, std::nullopt, 0});
    EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Obtained);
    ads->Consent().LoadAndShowConsentFormIfRequired(Record("again"));
    ads->Pump();
    EXPECT_FALSE(ads->Screen(1080, 1920).Shows(AdPanelKind::ConsentForm));
    ads->Consent().Reset();
    UpdateWith({true, std::nullopt, std::nullopt, 0});
    EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(ConsentTest, NoFormIsShownWhenNoneIsNeeded)
{
    UpdateWith({false, std::nullopt, std::nullopt, 0});
    Answers();
    ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
    EXPECT_TRUE(Answers().empty()) << "never inside the call";
    ads->Pump();
    EXPECT_EQ(Answers(), std::vector<std::string>{"form ok"});
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
}

TEST_F(ConsentTest, ErrorsOfTheUpdateAndOfTheFormAreAnswered)
{
    UpdateWith({true, FormError{2, "offline"}, std::nullopt, 0});
    EXPECT_EQ(Answers(), std::vector<std::string>{"update error: offline"});
    // The setup says consent is required, but that part is not taken over when the update fails.
    EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Unknown) << "a failed update changes nothing";

    // This time the update succeeds, so the status becomes Required and the error waits for the
    // form.
    UpdateWith({true, std::nullopt, FormError{5, "form unavailable"}, 0});
    Answers();
    ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
    ads->Pump();
    EXPECT_EQ(Answers(), std::vector<std::string>{"form error: form unavailable"});
    EXPECT_TRUE(ads->Screen(1080, 1920).Empty());
    EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(ConsentTest, TheFormCanBeAskedForFromInsideTheUpdatesCallback)
{
    ads->ScriptConsent({true, std::nullopt, std::nullopt, 0});
    // The callback calls back into the consent object during the pump, which would hang if the
    // network held a plain lock around its callbacks.
    ads->Consent().Update({}, [this](std::optional<FormError>) {
        ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
    });
    ads->Pump();
    EXPECT_TRUE(ads->Screen(1080, 1920).Shows(AdPanelKind::ConsentForm));
}

TEST_F(ConsentTest, PrivacyOptionsReopenTheFormOnlyWhereConsentIsAsked)
{
    UpdateWith({false, std::nullopt, std::nullopt, 0});
    Answers();
    ads->Consent().ShowPrivacyOptionsForm(Record("options"));
    ads->Pump();
    EXPECT_EQ(Answers(), std::vector<std::string>{"options error: Privacy options are not required for this user."});

    UpdateWith({true, std::nullopt, std::nullopt, 0});
    Answers();
    ads->Consent().ShowPrivacyOptionsForm(Record("options"));
    // Read before any pump: the form is up as soon as the call returns.
    const AdScreen screen = ads->Screen(1080, 1920);
    ASSERT_TRUE(screen.Shows(AdPanelKind::ConsentForm));
    EXPECT_TRUE(std::any_of(screen.shapes.begin(), screen.shapes.end(),
                            [](const AdShape& s) { return s.text == "Privacy options"; }));
    ads->AnswerConsentForm(true);
    ads->Pump();
    EXPECT_EQ(Answers(), std::vector<std::string>{"options ok"});
    EXPECT_EQ(ads->Consent().GetConsentStatus(), ConsentStatus::Obtained);
}

TEST_F(ConsentTest, TheFormCoversAnAdAndTakesThePressesFirst)
{
    std::shared_ptr<IInterstitialAd> ad;
    ads->LoadInterstitial("i", {}, [&ad](std::shared_ptr<IInterstitialAd> loaded, std::optional<AdError>) { ad = loaded; });
    ads->Pump();
    ad->Show();
    UpdateWith({true, std::nullopt, std::nullopt, 0});
    ads->Consent().LoadAndShowConsentFormIfRequired(Record("form"));
    const AdScreen screen = ads->Screen(1080, 1920);
    ASSERT_EQ(screen.panels.size(), 2u);
    // Panels run from bottom to top, so the last one is what the user can press.
    EXPECT_EQ(screen.panels.back().kind, AdPanelKind::ConsentForm);
    EXPECT_FALSE(ads->CloseAd()) << "the ad's close button lies under the form";
    EXPECT_TRUE(ads->AnswerConsentForm(false));
    // A refusal uncovers the ad too, and its close button works again.
    EXPECT_TRUE(ads->CloseAd());
}

} // namespace
} // namespace sdk::ads
