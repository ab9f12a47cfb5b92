#pragma once
// The clone soldier of the formation (under the clones' `key`): a smaller figure in the clones'
// colours with a gun slot, CloneHealth and ClonePlayer, tagged "Clone" on the clone layer.

#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// Registers the clone soldier; its gun slot sits where a member's does (`members.gunSlot`).
void RegisterCloneSoldier(const CloneLooks& clones, const MemberLooks& members);

} // namespace game::templates
