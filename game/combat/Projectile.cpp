#include "game/combat/Projectile.h"

#include <array>
#include <cstdint>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "game/combat/CombatEffects.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/IDamageable.h"

namespace game {

namespace {

constexpr float MinDirectionLength = 0.00001f;

// The IDamageable of each object hit, kept while the object's components stay as they were: a
// crowd is hit again and again, and searching the components takes a cast for each one. A version
// is never given twice, so an entry can only match the object and component list it was made for.
// Only a receiver on the hit object itself is kept; one found on a parent is searched each time,
// since the parent may change.
class DamageReceivers {
public:
    IDamageable* Find(const engine::GameObject& hit)
    {
        Entry& entry = _entries[hit.GetHandle().index % _entries.size()];
        if (entry.version == hit.ComponentsVersion()) return entry.receiver.Get();
        if (IDamageable* own = hit.GetComponent<IDamageable>()) {
            entry = {hit.ComponentsVersion(), own};
            return own;
        }
        return hit.GetComponentInParent<IDamageable>();
    }

private:
    struct Entry {
        std::uint64_t version = 0; // no object has version 0
        engine::Ref<IDamageable> receiver;
    };
    std::array<Entry, 1024> _entries{};
};

DamageReceivers& Receivers()
{
    static DamageReceivers receivers;
    return receivers;
}

} // namespace

void Projectile::Awake()
{
    engine::Rigidbody* body = rigidbodyRef.Get();
    if (body == nullptr) {
        engine::Log::Error("Projectile on " + gameObject().name + " requires its rigidbodyRef (the physics body) to be set.");
        SetEnabled(false);
        return;
    }
    // Only its velocity moves it.
    body->useGravity = false;
    body->isKinematic = false;
}

void Projectile::Initialize(ProjectileConfig* config, engine::Vector3 direction)
{
    _config = config;
    const float length = direction.Length();
    if (length == 0.0f)
        _direction = transform().Forward();
    else if (length <= MinDirectionLength)
        _direction = engine::Vector3::Zero();
    else
        _direction = direction / length;
    _lifeTimer = 0;
    _isActive = true;
    gameObject().SetActive(true);
    if (engine::Rigidbody* body = rigidbodyRef.Get(); body != nullptr && config != nullptr)
        body->velocity = _direction * config->speed;
}

void Projectile::Update()
{
    if (!_isActive || _config == nullptr) return;
    _lifeTimer += world().time().deltaTime;
    if (_lifeTimer >= _config->lifeTime) ReturnToPool();
}

void Projectile::OnTriggerEnter(engine::Collider& other)
{
    if (!_isActive || _config == nullptr) return;
    const engine::GameObject& hit = other.gameObject();
    if (hit.CompareTag(GlobalConstants::Player) || hit.CompareTag(GlobalConstants::Clone) ||
        hit.CompareTag(GlobalConstants::Projectile))
        return;
    if (IDamageable* target = Receivers().Find(hit)) target->TakeDamage(_config->damage);
    SpawnImpact(other);
    // Any contact that counts ends the flight, whether or not something took damage.
    ReturnToPool();
}

void Projectile::SpawnImpact(engine::Collider& other) const
{
    if (!_config->impactVfx.IsValid() || !CombatEffects::IsAvailable()) return;
    // Every collider shape here is convex, so its own closest point is exact.
    const engine::Vector3 point = other.ClosestPoint(transform().GetPosition());
    const engine::Quaternion rotation = engine::Quaternion::LookRotation(_direction, engine::Vector3::Up());
    CombatEffects::Play(_config->impactVfx, point, rotation, _config->impactVfxLifetime, nullptr);
}

void Projectile::ReturnToPool()
{
    if (!_isActive) return;
    _isActive = false;
    if (engine::Rigidbody* body = rigidbodyRef.Get()) body->velocity = engine::Vector3::Zero();
    if (ProjectilePoolManager* pool = ProjectilePoolManager::Instance()) pool->ReleaseProjectile(this);
}

} // namespace game
