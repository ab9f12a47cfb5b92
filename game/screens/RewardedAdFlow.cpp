/*
 * Runs one rewarded ad request at a time for each caller's flag, and calls onEarned only when the
 * reward was earned.
 */
#include "game/screens/RewardedAdFlow.h"

#include <utility>

#include "engine/core/Ref.h"
#include "engine/platform/Log.h"
#include "game/ads/AdGateway.h"

namespace game {

void ShowRewardedAdFor(const engine::Component& owner, bool& pending, const char* unavailableMessage,
                       const char* notEarnedMessage, std::function<void()> onEarned)
{
    if (pending) return;
    if (!AdGateway::IsRewardedAdAvailable()) {
        engine::Log::Info(unavailableMessage);
        return;
    }
    // Raised before the call, so a result delivered at once can still lower it.
    pending = true;
    AdGateway::ShowRewarded([alive = engine::Ref<const engine::Component>(&owner), pending = &pending,
                             notEarnedMessage, onEarned = std::move(onEarned)](bool earned) {
        // The flag is held by address and expected to live as long as the owner, so the owner is
        // checked before the flag is written.
        if (!alive) return;
        *pending = false;
        if (!earned) {
            engine::Log::Info(notEarnedMessage);
            return;
        }
        if (onEarned) onEarned();
    });
}

} // namespace game
