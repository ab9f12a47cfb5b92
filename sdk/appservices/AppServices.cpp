/*
 * Keeps the process-wide pointer to the platform in force and converts remote values between text
 * and typed form. Current() builds a LocalAppServices when it finds the pointer empty, and
 * SetCurrent() replaces or empties it, both under one mutex. RemoteDefaultText writes defaults in
 * the form BooleanValue and LongValue read back, so these conversions must change together.
 */
#include "sdk/appservices/AppServices.h"

#include "sdk/appservices/LocalAppServices.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <mutex>

namespace sdk::appservices {
namespace {

struct CurrentState {
    std::mutex mutex;
    std::shared_ptr<IAppServices> services;
};

CurrentState& State()
{
    static CurrentState state;
    return state;
}

} // namespace

std::string_view DependencyStatusName(DependencyStatus status)
{
    switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

bool RemoteValue::BooleanValue() const
{
    std::string lower(_text);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> truthy{"1", "true", "t", "yes", "y", "on"};
    return std::find(truthy.begin(), truthy.end(), lower) != truthy.end();
}

int64_t RemoteValue::LongValue() const
{
    std::string_view text(_text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    // from_chars takes a minus but no plus, hence the strip above. It must also consume the whole
    // text: "12abc" stops early and gives 0, and "9223372036854775808" is out of range and gives
    // 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return value;
}

std::string RemoteDefaultText(const RemoteDefault& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    return std::to_string(std::get<int64_t>(value));
}

std::shared_ptr<IAppServices> Current()
{
    CurrentState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.services) return s.services;
    }
    // Made outside the lock: it may log, and a log hook may ask for the platform.
    auto local = std::make_shared<LocalAppServices>();
    std::lock_guard lock(s.mutex);
    // Tested again because another thread may have installed services while the lock was free;
    // theirs stays and the one built here is dropped.
    if (!s.services) s.services = std::move(local);
    return s.services;
}

void SetCurrent(std::shared_ptr<IAppServices> services)
{
    CurrentState& s = State();
    std::lock_guard lock(s.mutex);
    s.services = std::move(services);
}

} // namespace sdk::appservices
