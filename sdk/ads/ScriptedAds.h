#pragma once
// A stand-in of the ads platform that tests drive: each unit's loads answer as scripted, the
// consent facility answers as scripted, and nothing happens until the test pumps the network's
// clock. Callbacks run on the network's callback thread inside Pump, which returns once they ran.
//
//   auto ads = std::make_shared<sdk::ads::ScriptedAds>();
//   ads->ScriptLoad("unit-a", {2.0, sdk::ads::AdError{3, "No fill."}}); // fails after 2 s
//   ads->ScriptLoad("unit-a", {0.5, std::nullopt});                    // then fills after 0.5 s
//   sdk::ads::SetCurrent(ads);
//   ...
//   ads->Pump(0.5); // moves the clock and runs what fell due
//
//   ads->ScriptShow("unit-r", sdk::ads::ShowPlan::CloseBeforeReward()); // its close comes first
//   ads->ScriptShow("unit-i", sdk::ads::ShowPlan::Throwing("gone"));    // its next show throws...
//   ads->ScriptShow("unit-i", {});                                      // ...and the one after shows
//
// What the network shows (Screen) and the user's taps (Press) are those of every SimulatedAds.

#include "sdk/ads/SimulatedAds.h"

#include <deque>
#include <map>

namespace sdk::ads {

class ScriptedAds final : public SimulatedAds {
public:
    explicit ScriptedAds(double rewardedSeconds = 5);

    // ---- script: each load of the unit takes the next plan; with none left the last one repeats
    // (a unit never scripted fills at the next pump) ----
    void ScriptLoad(const std::string& adUnitId, LoadPlan plan);
    // The same for each show of the unit's ads (a unit never scripted shows as every network does).
    void ScriptShow(const std::string& adUnitId, ShowPlan plan);
    // Every later consent update answers so (default: consent not required, no latency).
    void ScriptConsent(ConsentSetup setup);
    // Every later Initialize answers so (default: one ready adapter, no latency).
    void ScriptInitialization(InitializationStatus status, double latencySeconds = 0);

    // ---- driving ----
    void Pump(double seconds = 0) { Advance(seconds); }
    bool AnswerConsentForm(bool consent) { return Press(consent ? AdButtonAction::ConsentAccept : AdButtonAction::ConsentDecline); }
    bool CloseAd() { return Press(AdButtonAction::Close); }   // the full-screen ad on screen
    bool ClickAd() { return Press(AdButtonAction::Click); }   // the topmost ad on screen

protected:
    LoadPlan PlanLoad(AdFormat format, const std::string& adUnitId) override;
    ConsentSetup PlanConsent() override;
    InitializationStatus PlanInitialization(double& latencySeconds) override;
    ShowPlan PlanShow(AdFormat format, const std::string& adUnitId) override;

private:
    template <class Plan>
    struct UnitScript {
        std::deque<Plan> next;
        Plan last;
    };
    template <class Plan>
    using UnitScripts = std::map<std::string, UnitScript<Plan>, std::less<>>;

    template <class Plan>
    static Plan NextPlan(UnitScripts<Plan>& scripts, const std::string& adUnitId);

    std::mutex _mutex; // the script may be changed while callbacks run
    UnitScripts<LoadPlan> _loads;
    UnitScripts<ShowPlan> _shows;
    ConsentSetup _consent;
    InitializationStatus _initialization;
    double _initializationLatency = 0;
};

} // namespace sdk::ads
