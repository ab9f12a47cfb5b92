/*
 * Plays effects from reusable instances, held per template in _kinds. PlayFlash takes an idle
 * instance or makes one and lists it in _playing; Update moves it back to the idle queue through
 * Hide when its time is up or its parent is gone or inactive.
 */
#include "game/combat/EffectFlashPlayer.h"

#include "engine/assets/Assets.h"
#include "engine/core/World.h"

namespace game {

void EffectFlashPlayer::Awake()
{
    if (!_kept.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
}

void EffectFlashPlayer::OnDestroy()
{
    for (auto& [key, kind] : _kinds)
        if (kind.load.IsValid()) kind.load.Release();
    // Flashes under a gun are not children of this object and would outlive it.
    for (const Flash& flash : _playing)
        if (engine::GameObject* object = flash.object.Get(); object != nullptr && !object->IsBeingDestroyed())
            world().Destroy(*object);
    // Each flash points at a Kind inside _kinds, so the list goes before the map that owns them.
    _playing.clear();
    _kinds.clear();
    _kept.Release(*this);
}

std::size_t EffectFlashPlayer::IdleCount(const engine::AssetKey& effect) const
{
    const auto it = _kinds.find(effect);
    return it == _kinds.end() ? 0 : it->second.idle.Size();
}

void EffectFlashPlayer::PlayFlash(const engine::AssetKey& effect, engine::Vector3 position,
                                  engine::Quaternion rotation, float lifetime, engine::GameObject* parent)
{
    if (!effect.IsValid()) return;
    Kind& kind = _kinds[effect];
    // One load per template, never retried: a failed one has been reported by the loader.
    if (kind.load.Status() == engine::AssetStatus::None) kind.load = world().System<engine::Assets>().LoadTemplateAsync(effect);
    // A play that comes before the template is loaded is dropped, not queued.
    const engine::Template loaded = kind.load.Result();
    if (!loaded) return;

    engine::GameObject* flash = TakeIdle(kind);
    if (flash == nullptr) flash = world().System<engine::Assets>().Instantiate(loaded, &transform());
    if (flash == nullptr) return;
    // The instance just taken or made is not wasted: it goes to the idle queue for a later play.
    if (parent != nullptr && !parent->ActiveInHierarchy()) {
        Hide(*flash, kind);
        return;
    }
    // Parent first, then the world pose, then activation, so the flash does not appear where it
    // was last used.
    engine::Transform& t = flash->transform();
    t.SetParent(parent != nullptr ? &parent->transform() : &transform(), true);
    t.SetPositionAndRotation(position, rotation);
    flash->SetActive(true);
    _playing.push_back({flash, parent, parent != nullptr, lifetime > 0.0f, lifetime, &kind});
}

engine::GameObject* EffectFlashPlayer::TakeIdle(Kind& kind)
{
    // Instances destroyed while idle are dropped here until a live one turns up.
    while (!kind.idle.Empty())
        if (engine::GameObject* object = kind.idle.PopFront().Get(); object != nullptr && !object->IsBeingDestroyed())
            return object;
    return nullptr;
}

void EffectFlashPlayer::Hide(engine::GameObject& flash, Kind& kind)
{
    flash.SetActive(false);
    // Leaves the gun, which would otherwise take the idle flash with it when destroyed.
    flash.transform().SetParent(&transform(), true);
    kind.idle.PushBack(&flash);
}

void EffectFlashPlayer::Update()
{
    const float dt = world().time().deltaTime;
    for (std::size_t i = 0; i < _playing.size();) {
        Flash& flash = _playing[i];
        engine::GameObject* object = flash.object.Get();
        bool done = object == nullptr || object->IsBeingDestroyed();
        // A flash under a gun that was put away goes back at once rather than reappear with the gun.
        if (!done && flash.followsParent && (!flash.parent || !object->ActiveInHierarchy())) done = true;
        if (!done && flash.timed) {
            // A lifetime of 0.5 at 0.2 per frame leaves 0.3, 0.1, then -0.1, so it ends on the
            // third update.
            flash.remaining -= dt;
            done = flash.remaining <= 0.0f;
        }
        if (!done) {
            ++i;
            continue;
        }
        if (object != nullptr && !object->IsBeingDestroyed()) Hide(*object, *flash.kind);
        // The last flash fills the gap and i stays, so the moved one is still checked this frame.
        // Hide must come first, as this overwrites the slot.
        _playing[i] = _playing.back();
        _playing.pop_back();
    }
}

} // namespace game
