#include "game/scenes/AdManagers.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ads/AdmobManager.h"
#include "game/ads/MainThreadDispatcher.h"

namespace game {

void BuildAdManagers(engine::World& world)
{
    if (world.FindObjectOfType<MainThreadDispatcher>(true) == nullptr)
        world.CreateObject("MainThreadDispatcher", nullptr, [](engine::GameObject& o) { o.AddComponent<MainThreadDispatcher>(); });
    if (AdmobManager::instance() == nullptr)
        world.CreateObject("AdmobManager", nullptr, [](engine::GameObject& o) { o.AddComponent<AdmobManager>(); });
}

} // namespace game
