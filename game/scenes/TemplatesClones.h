#pragma once
// The clone soldier of the formation (under the clones' `key`): a smaller figure in the clones'
// colours with a gun slot, CloneHealth and ClonePlayer, tagged "Clone" on the clone layer. And the
// two clone gates, the pickups' gate looks with their behaviour: the dynamic gate shows its signed
// value ("+5", "0", "-3") and turns red below zero; the static gate shows its operation ("+5",
// "x2") over the hits it still needs.

#include "engine/assets/AssetKey.h"
#include "game/scenes/TemplateLooks.h"

namespace game::templates {

inline const engine::AssetKey DynamicCloneGateKey{"pickup/clone"};
inline const engine::AssetKey StaticCloneGateKey{"pickup/clone_static"};

// Gives the two gate looks, as the pickups registered them, their behaviour; call after them.
void RegisterCloneGates();

// Registers the clone soldier; its gun slot sits where a member's does (`members.gunSlot`).
void RegisterCloneSoldier(const CloneLooks& clones, const MemberLooks& members);

} // namespace game::templates
