#include "game/combat/GunVisual.h"

#include "engine/platform/Log.h"

namespace game {

void GunVisual::OnValidate() const
{
    if (!firePoint) engine::Log::Warning("GunVisual on " + gameObject().name + " is missing a firePoint reference.");
}

} // namespace game
