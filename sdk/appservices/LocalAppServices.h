#pragma once
// The desktop implementation of the app-services platform: the start-up check always finds what
// it needs; analytics and crash reports are JSON lines in the data folder; remote values come from
// the URL of the services settings, and with none set every fetch fails, so the game settles on
// its cache and built-in defaults.

#include "sdk/appservices/AppServices.h"

#include <mutex>

namespace sdk::appservices {

class LocalAppServices final : public IAppServices, IAnalytics, ICrashReporting, IRemoteConfig {
public:
    LocalAppServices();
    ~LocalAppServices() override;

    void CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done) override;
    std::shared_ptr<const App> DefaultApp() const override;
    IAnalytics& Analytics() override { return *this; }
    ICrashReporting& CrashReporting() override { return *this; }
    IRemoteConfig& RemoteConfig() override { return *this; }

    using IAnalytics::LogEvent;
    void LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter) override;

    void SetCollectionEnabled(bool enabled) override;
    void SetCustomKey(std::string_view key, std::string_view value) override;
    void SetUserId(std::string_view id) override;
    void Log(std::string_view line) override;
    void RecordNonFatal(std::string_view message) override;

    engine::AsyncOperation SetDefaults(RemoteDefaults defaults) override;
    engine::AsyncOperation Fetch(int64_t cacheExpirySeconds) override;
    engine::AsyncOperation Activate() override;
    RemoteValue GetValue(std::string_view key) const override;

private:
    struct State;
    std::shared_ptr<State> _state; // shared with answers still in the main-thread queue
};

} // namespace sdk::appservices
