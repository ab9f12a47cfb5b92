/*
 * Connects the ad manager to the app services and creates the ads' objects where they are missing.
 * BuildAdManagers places the dispatcher first, then hands AdmobManager an adapter that turns the
 * state of the configuration and connectivity managers into plain values. Absent managers are
 * reported as nullopt or an empty list, so the ad code needs no pointers to them.
 */
#include "game/scenes/AdManagers.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ads/AdmobManager.h"
#include "game/ads/MainThreadDispatcher.h"
#include "game/scenes/DeveloperAids.h"
#include "game/services/FirebaseManager.h"
#include "game/services/InternetCheckManager.h"

#include <memory>

namespace game {
namespace {

// The app services as the ad manager reads them. It holds nothing of its own: each call asks the
// live managers, so a manager that comes or goes later is seen at once.
class AppServicesForAds final : public IAdServices {
public:
    std::optional<AdRemoteSwitches> Config() const override
    {
        const FirebaseManager* config = FirebaseManager::Instance();
        if (config == nullptr) return std::nullopt;
        // Designated initializers must follow the order in which AdRemoteSwitches declares its
        // fields, so reordering that struct means reordering these lines.
        return AdRemoteSwitches{
            .isReady = config->isReady,
            .isRemoteConfigSettled = config->IsRemoteConfigSettled(),
            .adsEnabled = config->AdsEnabled,
            .requireInternet = config->RequireInternet,
            .appOpen = config->App_Open,
            .smartBanner1 = config->SmartBanner1,
            .smartBanner2 = config->SmartBanner2,
        };
    }

    std::vector<AdEntry> GetAdUnits(std::string_view formatKey) const override
    {
        const FirebaseManager* config = FirebaseManager::Instance();
        return config != nullptr ? config->GetAdUnits(formatKey) : std::vector<AdEntry>{};
    }

    std::optional<AdConnectivity> Connectivity(bool create) override
    {
        // With `create` false this only looks for a monitor and answers nullopt when there is
        // none; with true it goes through EnsureInstance, whose result is still checked for null.
        const InternetCheckManager* monitor = create ? InternetCheckManager::EnsureInstance() : InternetCheckManager::Instance();
        if (monitor == nullptr) return std::nullopt;
        return AdConnectivity{.hasResolvedInitialStatus = monitor->HasResolvedInitialStatus(),
                              .isInternetAvailable = monitor->IsInternetAvailable()};
    }

    void RequestImmediateCheck() override
    {
        if (InternetCheckManager* monitor = InternetCheckManager::Instance()) monitor->RequestImmediateCheck();
    }

    // The notice is a static member, so it can be joined before a monitor object exists.
    engine::Notice<bool>& InternetAvailabilityChanged() override { return InternetCheckManager::OnInternetAvailabilityChanged; }
};

} // namespace

void BuildAdManagers(engine::World& world)
{
    // Both objects are looked for before they are created, so building another scene adds no
    // second one while the first lives.
    if (world.FindObjectOfType<MainThreadDispatcher>(true) == nullptr)
        world.CreateObject("MainThreadDispatcher", nullptr, [](engine::GameObject& o) { o.AddComponent<MainThreadDispatcher>(); });
    if (AdmobManager::instance() == nullptr) {
        // Installed before the manager's first enable, which joins the connectivity notice.
        AdmobManager::SetServices(std::make_shared<AppServicesForAds>());
        world.CreateObject("AdmobManager", nullptr, [](engine::GameObject& o) {
            o.AddComponent<AdmobManager>();
            if (DeveloperAidsEnabled()) AddAdFlowKeys(o);
        });
    }
}

} // namespace game
