#include "engine/platform/Prefs.h"

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using ValueMap = std::map<std::string, std::variant<int, std::string>, std::less<>>;

std::optional<int> AsInt32(const json& value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// The values of a prefs file, or nothing with `reason` saying what is wrong with it.
std::optional<ValueMap> ParsePrefs(const std::string& text, std::string& reason)
{
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        reason = "not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    ValueMap values;
    if (const auto ints = root.find("ints"); ints != root.end()) {
        if (!ints->is_object()) {
            reason = "\"ints\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, value] : ints->items()) {
            const std::optional<int> v = AsInt32(value);
            if (!v) {
                reason = "\"ints\".\"" + key + "\" is not a 32-bit integer";
                return std::nullopt;
            }
            values.emplace(key, *v);
        }
    }
    if (const auto strings = root.find("strings"); strings != root.end()) {
        if (!strings->is_object()) {
            reason = "\"strings\" is not an object";
            return std::nullopt;
        }
        for (const auto& [key, value] : strings->items()) {
            if (!value.is_string()) {
                reason = "\"strings\".\"" + key + "\" is not a text";
                return std::nullopt;
            }
            if (!values.emplace(key, value.get<std::string>()).second) {
                reason = "\"" + key + "\" is both an integer and a text";
                return std::nullopt;
            }
        }
    }
    return values;
}

struct DefaultStore {
    std::mutex mutex;
    std::optional<Prefs> prefs;
};

DefaultStore& Defaults()
{
    static DefaultStore store;
    return store;
}

} // namespace

Prefs::Prefs(fs::path file) : _file(std::move(file))
{
    std::lock_guard lock(_mutex);
    LoadLocked();
}

int Prefs::GetInt(std::string_view key, int defaultValue) const
{
    std::lock_guard lock(_mutex);
    const auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void Prefs::SetInt(std::string_view key, int value)
{
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(std::string(key), value);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const
{
    std::lock_guard lock(_mutex);
    const auto it = _values.find(key);
    if (it == _values.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void Prefs::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(std::string(key), std::string(value));
}

bool Prefs::HasKey(std::string_view key) const
{
    std::lock_guard lock(_mutex);
    return _values.find(key) != _values.end();
}

void Prefs::DeleteKey(std::string_view key)
{
    std::lock_guard lock(_mutex);
    if (const auto it = _values.find(key); it != _values.end()) _values.erase(it);
}

void Prefs::DeleteAll()
{
    std::lock_guard lock(_mutex);
    _values.clear();
}

bool Prefs::Save()
{
    std::lock_guard lock(_mutex);
    json ints = json::object();
    json strings = json::object();
    for (const auto& [key, value] : _values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else
            strings[key] = std::get<std::string>(value);
    }
    const json root = {{"ints", std::move(ints)}, {"strings", std::move(strings)}};
    // Texts are bytes to the game; invalid UTF-8 is written as U+FFFD rather than failing the save.
    const std::string text = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string error;
    if (!WriteTextFileAtomic(_file, text, &error)) {
        Log::Error("Prefs: could not save " + _file.string() + ": " + error);
        return false;
    }
    return true;
}

void Prefs::LoadLocked()
{
    _values.clear();
    std::error_code ec;
    const fs::path temp = TempFileFor(_file);
    if (fs::exists(temp, ec)) {
        fs::remove(temp, ec);
        Log::Warning("Prefs: removed " + temp.string() + ", left by a save that did not finish");
    }
    if (!fs::exists(_file, ec)) return;

    std::string error;
    const std::optional<std::string> text = ReadTextFile(_file, &error);
    if (!text) {
        Log::Error("Prefs: could not read " + _file.string() + " (" + error + "); using defaults");
        return;
    }
    std::string reason;
    std::optional<ValueMap> values = ParsePrefs(*text, reason);
    if (!values) {
        KeepDamagedFileAside(reason);
        return;
    }
    _values = std::move(*values);
}

void Prefs::KeepDamagedFileAside(const std::string& reason)
{
    const std::string prefix = "Prefs: " + _file.string() + " is damaged (" + reason + "); ";
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = _file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        const bool taken = fs::exists(aside, ec);
        if (ec) break;
        if (taken) continue;
        fs::rename(_file, aside, ec);
        if (ec) break;
        Log::Error(prefix + "kept it as " + aside.string() + " and started from defaults");
        return;
    }
    Log::Error(prefix + "could not keep a copy; started from defaults");
}

Prefs& Prefs::Default()
{
    DefaultStore& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (!d.prefs) d.prefs.emplace(DataFolder() / DefaultFileName);
    return *d.prefs;
}

void Prefs::SetDefaultFile(fs::path file)
{
    DefaultStore& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (!d.prefs) {
        d.prefs.emplace(std::move(file));
        return;
    }
    Prefs& prefs = *d.prefs;
    std::lock_guard prefsLock(prefs._mutex);
    prefs._file = std::move(file);
    prefs.LoadLocked();
}

} // namespace engine
