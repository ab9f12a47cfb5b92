#include "game/combat/ProjectileVfx.h"

#include <utility>

#include "engine/core/GameObject.h"

namespace game {

void ProjectileVfx::Configure(std::string_view key, ReleaseCallback releaseCallback)
{
    _poolKey.assign(key);
    _releaseCallback = std::move(releaseCallback);
}

void ProjectileVfx::Play(float lifetime)
{
    StopRoutine(_returnRoutine);
    _returnRoutine.Reset();
    _waiting = false;
    gameObject().SetActive(true);
    if (!IsActiveAndEnabled()) {
        Release();
        return;
    }
    if (lifetime <= 0.0f) return;
    _waiting = true;
    _returnRoutine = StartRoutine(ReturnAfter(lifetime));
}

engine::Routine ProjectileVfx::ReturnAfter(float lifetime)
{
    co_await engine::WaitForSeconds(lifetime);
    _waiting = false;
    _returnRoutine.Reset();
    Release();
}

void ProjectileVfx::Release()
{
    StopRoutine(_returnRoutine);
    _returnRoutine.Reset();
    _waiting = false;
    // A copy: the callback may configure this effect again.
    if (ReleaseCallback callback = _releaseCallback) callback(*this);
}

void ProjectileVfx::OnDisable()
{
    // Put away mid-flash (or destroyed with its parent): back to the pool now, not when it reappears.
    if (_waiting) Release();
}

void ProjectileVfx::OnDestroy()
{
    if (ReleaseCallback callback = std::exchange(_releaseCallback, {})) callback(*this);
}

} // namespace game
