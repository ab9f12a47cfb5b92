#pragma once
// The settings of the local app services: a small JSON file, "services.json", in the data folder.
// Every key is optional; without the file the game runs on its built-in defaults and cache.
//
//   {
//     "remote_config_url": "http://127.0.0.1:8080/remote.json",
//     "remote_config_timeout_seconds": 10,
//     "probe_url": "https://connectivitycheck.gstatic.com/generate_204",
//     "report_file_max_bytes": 1048576
//   }

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sdk::appservices {

inline constexpr const char* ServicesSettingsFileName = "services.json";

struct ServicesSettings {
    std::string remoteConfigUrl;            // http(s) address of a JSON object of remote values; empty: none
    int remoteConfigTimeoutSeconds = 10;    // whole seconds, 1 to 120
    std::string probeUrl = "https://connectivitycheck.gstatic.com/generate_204"; // connectivity check
    std::size_t reportFileMaxBytes = std::size_t{1} << 20; // an analytics or crash file is rotated past this
};

struct LoadedServicesSettings {
    ServicesSettings settings;
    // One line per refused key or value, with the file and the key: each falls back to its default.
    std::vector<std::string> problems;
};

// Reads `folder`/services.json. A missing file gives the defaults without a problem.
LoadedServicesSettings LoadServicesSettings(const std::filesystem::path& folder);

} // namespace sdk::appservices
