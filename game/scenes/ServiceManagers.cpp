/*
 * Adds the app-service managers to a world, each behind its own check that none exists yet, so
 * repeated calls add no second copy while the first is found. Managers with a static Instance are
 * checked through it; the others are looked up by type in the world. Each one becomes a root
 * object holding a single component, added in the creation callback.
 */
#include "game/scenes/ServiceManagers.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Files.h"
#include "game/services/FirebaseAnalyticsManager.h"
#include "game/services/FirebaseCrashlyticsManager.h"
#include "game/services/FirebaseInitializer.h"
#include "game/services/FirebaseManager.h"
#include "game/services/InternetCheckManager.h"
#include "game/services/ProductionLogSettings.h"
#include "sdk/appservices/ServicesSettings.h"

namespace game {

void BuildServiceManagers(engine::World& world)
{
    // Debug builds keep their info lines for the developer.
    if (!engine::DeviceInfo::Current().isDebugBuild && world.FindObjectOfType<ProductionLogSettings>(true) == nullptr)
        world.CreateObject("ProductionLogSettings", nullptr, [](engine::GameObject& o) { o.AddComponent<ProductionLogSettings>(); });

    if (InternetCheckManager::Instance() == nullptr) {
        world.CreateObject("InternetCheckManager", nullptr, [](engine::GameObject& o) {
            auto& monitor = o.AddComponent<InternetCheckManager>();
            // The settings are read only when a monitor is created. One that already exists keeps
            // its address, so a later call doesn't pick up a changed services.json.
            monitor.probeUrl = sdk::appservices::LoadServicesSettings(engine::DataFolder()).settings.probeUrl;
        });
    }
    if (FirebaseInitializer::Instance() == nullptr)
        world.CreateObject("FirebaseInitializer", nullptr, [](engine::GameObject& o) { o.AddComponent<FirebaseInitializer>(); });
    if (FirebaseManager::Instance() == nullptr)
        world.CreateObject("FirebaseManager", nullptr, [](engine::GameObject& o) { o.AddComponent<FirebaseManager>(); });
    if (world.FindObjectOfType<FirebaseCrashlyticsManager>(true) == nullptr)
        world.CreateObject("FirebaseCrashlyticsManager", nullptr,
                           [](engine::GameObject& o) { o.AddComponent<FirebaseCrashlyticsManager>(); });
    // Analytics sends each scene event once in its life, so one copy lives for the whole run.
    if (world.FindObjectOfType<FirebaseAnalyticsManager>(true) == nullptr) {
        engine::GameObject& analytics = world.CreateObject("FirebaseAnalyticsManager", nullptr, [](engine::GameObject& o) {
            o.AddComponent<FirebaseAnalyticsManager>();
        });
        // Without this the object would go with its scene, the check above would find nothing in
        // the next one, and a fresh copy would send its once-only scene events again.
        world.KeepOnLoad(analytics);
    }
}

} // namespace game
