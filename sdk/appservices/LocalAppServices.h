#pragma once
// The desktop implementation of the app-services platform. The start-up check always finds what
// it needs. Analytics events go to "analytics.jsonl" and crash reports to "crash_reports.jsonl" in
// the data folder, each rotated at the settings' size. Remote values are a JSON object fetched
// over HTTP from the settings' URL; with none set every fetch fails, so the game settles on its
// cache and built-in defaults. Fetched values are data only: nothing here takes a path, an address
// or a command from them.

#include "sdk/appservices/AppServices.h"
#include "sdk/appservices/ServicesSettings.h"

#include <filesystem>
#include <map>

namespace sdk::appservices {

inline constexpr const char* AnalyticsFileName = "analytics.jsonl";
inline constexpr const char* CrashReportsFileName = "crash_reports.jsonl";

class LocalAppServices final : public IAppServices, IAnalytics, ICrashReporting, IRemoteConfig {
public:
    // The data folder and its services.json; a refused setting is said as a warning.
    LocalAppServices();
    LocalAppServices(std::filesystem::path folder, ServicesSettings settings);
    ~LocalAppServices() override;

    const ServicesSettings& Settings() const;

    void CheckAndFixDependencies(std::function<void(DependencyCheckResult)> done) override;
    std::shared_ptr<const App> DefaultApp() const override;
    IAnalytics& Analytics() override { return *this; }
    ICrashReporting& CrashReporting() override { return *this; }
    IRemoteConfig& RemoteConfig() override { return *this; }

    using IAnalytics::LogEvent;
    void LogEvent(std::string_view name, std::optional<AnalyticsParameter> parameter) override;

    // Reports are written only while collection is on; keys and the user id are kept either way.
    void SetCollectionEnabled(bool enabled) override;
    void SetCustomKey(std::string_view key, std::string_view value) override;
    void SetUserId(std::string_view id) override;
    void Log(std::string_view line) override;
    void RecordNonFatal(std::string_view message) override;

    engine::AsyncOperation SetDefaults(RemoteDefaults defaults) override;
    engine::AsyncOperation Fetch(int64_t cacheExpirySeconds) override;
    engine::AsyncOperation Activate() override;
    RemoteValue GetValue(std::string_view key) const override;

    // The most custom keys and pending log lines a report carries; more keys are ignored, older
    // lines dropped.
    static constexpr std::size_t MaxCustomKeys = 64;
    static constexpr std::size_t MaxLogLines = 64;

private:
    struct State;
    std::shared_ptr<State> _state; // shared with answers still on their way to the main thread
};

// The remote values of a fetched body: a JSON object whose strings are kept as they are, bools
// and numbers as their text, arrays and objects as compact JSON; nulls are left out. Fails on a
// body over the outside-input limits or one that is not an object. Any thread.
struct ParsedRemoteValues {
    std::map<std::string, std::string, std::less<>> values;
    std::string error;
};
ParsedRemoteValues ParseRemoteValues(std::string_view body);

} // namespace sdk::appservices
