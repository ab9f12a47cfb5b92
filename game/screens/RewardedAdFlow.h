#pragma once
// The one rewarded-ad flow of the screens, behind the double reward and the skip:
//
//   ShowRewardedAdFor(*this, _skipAdPending, "Rewarded ad not available for skip level.",
//                     "Skip rewarded ad failed or closed. Staying on level failed panel.",
//                     [this] { LeaveForTheNextLevel(); });
//
// Nothing happens while `pending` is set. Without an ad to show it logs `unavailableMessage` and
// stops. Otherwise it sets `pending` and shows one; when the ad closes, and only while `owner`
// still exists (the ad may close after its screen is gone): `pending` is cleared, then
// `notEarnedMessage` is logged when the reward was not earned, else `onEarned` runs. The close can
// come inside this call or in a later frame.

#include <functional>

#include "engine/core/Component.h"

namespace game {

// `pending` must be a member of `owner`, so it lives exactly as long as the check on `owner` allows.
void ShowRewardedAdFor(const engine::Component& owner, bool& pending, const char* unavailableMessage,
                       const char* notEarnedMessage, std::function<void()> onEarned);

} // namespace game
