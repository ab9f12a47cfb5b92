/*
 * Turns the JSON settings file of a data folder into a complete ServicesSettings value, whatever
 * the file holds. The result starts at the built-in defaults, and a file that is missing,
 * unreadable, over the JSON limits or not an object returns with them at once. Otherwise each key
 * is checked on its own and overwrites its default only when its value is valid, so one bad value
 * does not cost the others. Every refusal adds a line to the problems list for the caller to
 * report.
 */
#include "sdk/appservices/ServicesSettings.h"

#include "engine/platform/Files.h"
#include "sdk/appservices/JsonLimits.h"

#include <nlohmann/json.hpp>

namespace sdk::appservices {
namespace {

constexpr std::size_t minReportBytes = 4096;
constexpr std::size_t maxReportBytes = std::size_t{64} << 20;

bool IsWebAddress(const std::string& url)
{
    return (url.rfind("http://", 0) == 0 && url.size() > 7) || (url.rfind("https://", 0) == 0 && url.size() > 8);
}

} // namespace

LoadedServicesSettings LoadServicesSettings(const std::filesystem::path& folder)
{
    LoadedServicesSettings loaded;
    const std::filesystem::path path = folder / ServicesSettingsFileName;
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined counts as missing
    // and gives the defaults without a problem line.
    if (!std::filesystem::exists(path, ec)) return loaded;
    const std::string name = path.string();
    auto problem = [&](const std::string& text) { loaded.problems.push_back(name + ": " + text); };

    std::string error;
    const std::optional<std::string> text = engine::ReadTextFile(path, &error);
    if (!text) {
        problem("cannot be read (" + error + "); the defaults apply");
        return loaded;
    }
    if (!JsonWithinLimits(*text, &error)) {
        problem(error + "; the defaults apply");
        return loaded;
    }
    // With exceptions off, a syntax error gives a discarded value, which is not an object either,
    // so the next test catches both.
    const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        problem("is not a JSON object; the defaults apply");
        return loaded;
    }
    ServicesSettings& s = loaded.settings;
    for (const auto& [key, value] : json.items()) {
        if (key == "remote_config_url" || key == "probe_url") {
            if (!value.is_string() || !(value.get<std::string>().empty() || IsWebAddress(value.get<std::string>()))) {
                problem("\"" + key + "\" must be an http:// or https:// address; the default applies");
                continue;
            }
            (key == "remote_config_url" ? s.remoteConfigUrl : s.probeUrl) = value.get<std::string>();
        } else if (key == "remote_config_timeout_seconds") {
            // The range is tested at 64 bits before the value is narrowed to int: 4294967306 is
            // refused here instead of becoming 10. A value written as 10.0 is a float to the
            // parser and is refused too.
            if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 120) {
                problem("\"remote_config_timeout_seconds\" must be a whole number from 1 to 120; the default applies");
                continue;
            }
            s.remoteConfigTimeoutSeconds = value.get<int>();
        } else if (key == "report_file_max_bytes") {
            if (!value.is_number_integer() || value.get<int64_t>() < static_cast<int64_t>(minReportBytes) ||
                value.get<int64_t>() > static_cast<int64_t>(maxReportBytes)) {
                problem("\"report_file_max_bytes\" must be a whole number from " + std::to_string(minReportBytes) + " to " +
                        std::to_string(maxReportBytes) + "; the default applies");
                continue;
            }
            s.reportFileMaxBytes = value.get<std::size_t>();
        } else {
            problem("unknown key \"" + key + "\" is ignored");
        }
    }
    return loaded;
}

} // namespace sdk::appservices
