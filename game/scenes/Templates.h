#pragma once
// Every template the game draws from, registered under the asset keys the content names.

#include <string>
#include <vector>

#include "game/core/ContentDatabase.h"
#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// Registers (or replaces) the members, icons, enemies, projectiles, effects, guns, gun animation
// sets, pickups and sceneries for `content`, drawn from `looks` (loaded and checked against `content`
// by LoadTemplateLooks). Process-wide; main thread.
void RegisterGameTemplates(const ContentDatabase& content, const TemplateLooks& looks);

// The keys that `content` names as templates (or gun animation sets) and that nothing registered,
// each once, in the order first named. Empty when the content can be played as it is.
std::vector<std::string> MissingTemplateKeys(const ContentDatabase& content);

} // namespace game::templates
