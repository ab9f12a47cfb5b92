/*
 * Stores float properties by id in a small list and ties a renderer's place in the VisualSystem to
 * its being enabled. The first enable looks the system up and keeps the pointer, which later
 * enables and disables reuse.
 */
#include "engine/visual/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/visual/VisualSystem.h"

#include <algorithm>

namespace engine {

void MaterialPropertyBlock::SetFloat(int id, float value)
{
    for (auto& [key, v] : _floats)
        if (key == id) {
            v = value;
            return;
        }
    // Reached only when the id is absent, so each id keeps one entry and lookups can stop at the
    // first match.
    _floats.emplace_back(id, value);
}

float MaterialPropertyBlock::GetFloat(int id) const
{
    for (const auto& [key, v] : _floats)
        if (key == id) return v;
    return 0.0f;
}

bool MaterialPropertyBlock::HasFloat(int id) const
{
    // Tells a stored 0 from an absent id, which GetFloat reports alike.
    return std::any_of(_floats.begin(), _floats.end(), [id](const auto& p) { return p.first == id; });
}

void Renderer::SetFloat(int id, float value) { _properties.SetFloat(id, value); }
float Renderer::GetFloat(int id) const { return _properties.GetFloat(id); }
bool Renderer::HasFloat(int id) const { return _properties.HasFloat(id); }

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const { out._floats = _properties._floats; }
void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) { _properties._floats = block._floats; }

void Renderer::OnEnable()
{
    if (_visuals == nullptr) FindVisuals();
    _visuals->Add(*this);
}

[[gnu::noinline]] void Renderer::FindVisuals() { _visuals = &world().System<VisualSystem>(); }

// Every object goes before the World's systems do, so a renderer switched on once finds its system.
void Renderer::OnDisable()
{
    // The pointer stays null until the first enable, and before that there is nothing to remove.
    if (_visuals != nullptr) _visuals->Remove(*this);
}

} // namespace engine
