#pragma once
// The three layers of remote values an implementation keeps: defaults, what the last fetch
// brought, and what activation made current. Not locked: its owner guards it.

#include "sdk/appservices/AppServices.h"

#include <map>
#include <string>

namespace sdk::appservices {

struct RemoteStore {
    RemoteDefaults defaults;
    std::map<std::string, std::string, std::less<>> fetched;
    std::map<std::string, std::string, std::less<>> active;

    // The activated value, else the default, else an empty Static value.
    RemoteValue Get(std::string_view key) const
    {
        if (auto it = active.find(key); it != active.end()) return {it->second, ValueSource::Remote};
        if (auto it = defaults.find(key); it != defaults.end()) return {RemoteDefaultText(it->second), ValueSource::Default};
        return {};
    }
};

} // namespace sdk::appservices
