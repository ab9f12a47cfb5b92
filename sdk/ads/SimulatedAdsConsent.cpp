/*
 * Answers consent questions from a status, a privacy requirement and a form error, kept in the
 * shared state under its one mutex. Update schedules the step that sets all three, so the form
 * calls depend on it having run. Those calls either queue their callback on the form in the state
 * or schedule an answer for the next Advance.
 */
#include "sdk/ads/SimulatedAds.h"

#include "sdk/ads/SimulatedAdsState.h"

namespace sdk::ads {

// The consent facility of the simulated network: its update, the form and the privacy options.

void SimulatedAds::Update(ConsentRequestParameters /*parameters*/, ConsentCallback done)
{
    std::lock_guard lock(_state->mutex);
    const ConsentSetup setup = PlanConsent();
    // The plan is fixed now, not when the answer falls due; the weak pointer keeps a queued answer
    // from extending the network's life.
    Schedule(setup.latencySeconds, false, [weak = weak_from_this(), setup, done = std::move(done)] {
        const auto self = weak.lock();
        if (!self) return;
        {
            // This scope ends before done runs, because done may call back into the network and
            // the mutex is not recursive.
            std::lock_guard lock(self->_state->mutex);
            State& s = *self->_state;
            if (!setup.updateError) {
                // Not required overwrites even Obtained, while required keeps an earlier Obtained.
                if (!setup.required) s.consent = ConsentStatus::NotRequired;
                else if (s.consent != ConsentStatus::Obtained) s.consent = ConsentStatus::Required;
                s.privacy = setup.required ? PrivacyOptionsRequirementStatus::Required
                                           : PrivacyOptionsRequirementStatus::NotRequired;
                s.formError = setup.formError;
            }
        }
        if (done) done(setup.updateError);
    });
}

ConsentStatus SimulatedAds::GetConsentStatus() const
{
    std::lock_guard lock(_state->mutex);
    return _state->consent;
}

bool SimulatedAds::CanRequestAds() const
{
    // Takes no lock here, since GetConsentStatus locks the same mutex.
    const ConsentStatus status = GetConsentStatus();
    return status == ConsentStatus::NotRequired || status == ConsentStatus::Obtained;
}

PrivacyOptionsRequirementStatus SimulatedAds::GetPrivacyOptionsRequirementStatus() const
{
    std::lock_guard lock(_state->mutex);
    return _state->privacy;
}

void SimulatedAds::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed)
{
    std::lock_guard lock(_state->mutex);
    State& s = *_state;
    std::optional<FormError> answer;
    if (s.consent == ConsentStatus::Required && s.formError) answer = s.formError;
    else if (s.consent == ConsentStatus::Required) {
        if (!s.form) s.form = State::ConsentForm{};
        s.form->waiting.push_back(std::move(dismissed));
        return;
    }
    // With consent not Required, answer is empty, so the caller hears of no error.
    Schedule(0, false, [dismissed = std::move(dismissed), answer] {
        if (dismissed) dismissed(answer);
    });
}

void SimulatedAds::ShowPrivacyOptionsForm(ConsentCallback dismissed)
{
    std::lock_guard lock(_state->mutex);
    State& s = *_state;
    if (s.privacy != PrivacyOptionsRequirementStatus::Required) {
        Schedule(0, false, [dismissed = std::move(dismissed)] {
            if (dismissed) dismissed(FormError{1, "Privacy options are not required for this user."});
        });
        return;
    }
    // A form already up keeps its kind, and this caller just joins its waiting list.
    if (!s.form) s.form = State::ConsentForm{{}, true};
    s.form->waiting.push_back(std::move(dismissed));
}

void SimulatedAds::Reset()
{
    std::lock_guard lock(_state->mutex);
    // A form already up stays, and an Update still pending can set these again.
    _state->consent = ConsentStatus::Unknown;
    _state->privacy = PrivacyOptionsRequirementStatus::Unknown;
    _state->formError.reset();
}

} // namespace sdk::ads
