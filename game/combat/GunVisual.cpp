/*
 * Checks gun models for their muzzle point at registration, by building one copy of the template
 * and running the check on the GunVisuals found in it.
 */
#include "game/combat/GunVisual.h"

#include <utility>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/platform/Log.h"

namespace game {

void GunVisual::OnValidate() const
{
    if (!firePoint) engine::Log::Warning("GunVisual on " + gameObject().name + " is missing a firePoint reference.");
}

void RegisterGunTemplate(const engine::AssetKey& key, engine::ObjectBuilder build, std::string name)
{
    engine::TemplateLibrary::Register(key, std::move(build), std::move(name));
    const engine::Template gun = engine::TemplateLibrary::Find(key);
    if (!gun) return;
    // Local to this call, so the trial copy stays out of the game's own World.
    engine::World scratch;
    const engine::GameObject* copy = scratch.System<engine::Assets>().Instantiate(gun);
    if (copy == nullptr) return;
    std::vector<GunVisual*> visuals;
    copy->GetComponentsInChildren<GunVisual>(visuals, true);
    for (const GunVisual* visual : visuals) visual->OnValidate();
}

} // namespace game
