#pragma once
// Shows muzzle and impact effects as simple flashes: an instance of the effect template placed at
// a pose for a lifetime, then hidden and kept for reuse. Each effect template is loaded once, on
// its first play (that play shows nothing); later plays copy the loaded template at once. One per
// process, kept across scene loads, reached through CombatEffects.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "game/combat/RingQueue.h"

namespace game {

class EffectFlashPlayer : public engine::Component {
public:
    // The live player, or nullptr.
    static EffectFlashPlayer* Instance() { return _kept.Get(); }

    // Shows `effect` at the world pose, under `parent` when given (nothing shown while the parent
    // is inactive). A lifetime of 0 or less keeps it up until its parent goes inactive.
    void PlayFlash(const engine::AssetKey& effect, engine::Vector3 position, engine::Quaternion rotation,
                   float lifetime, engine::GameObject* parent);

    // ---- state ----
    std::size_t PlayingCount() const { return _playing.size(); }
    std::size_t IdleCount(const engine::AssetKey& effect) const; // hidden flashes kept for `effect`

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Kind {
        engine::LoadHandle load; // started on the first play; released at destruction
        RingQueue<engine::Ref<engine::GameObject>> idle;
    };
    struct Flash {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::GameObject> parent;
        bool followsParent = false;
        bool timed = false;
        float remaining = 0; // game seconds left when timed
        Kind* kind = nullptr; // nodes of _kinds never move
    };

    engine::GameObject* TakeIdle(Kind& kind);
    void Hide(engine::GameObject& flash, Kind& kind);

    std::unordered_map<engine::AssetKey, Kind, engine::AssetKeyHash> _kinds;
    std::vector<Flash> _playing;
    static inline engine::KeptInstance<EffectFlashPlayer> _kept;
};

} // namespace game
