/*
 * Reads the ad simulation's settings from JSON and works out how each ad unit's load will go.
 * LoadAdsSettings reads the file, ParseAdsSettings checks its limits and parses it, and Reader
 * copies the accepted values over the defaults. A bad value does not stop the reading: it adds a
 * line to the problem list and its default stays. PlanFor later combines the general settings with
 * those of one unit into a delay and an optional error.
 */
#include "sdk/ads/AdsSettings.h"

#include "engine/platform/Files.h"
#include "sdk/appservices/JsonLimits.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sdk::ads {
namespace {

using Json = nlohmann::json;

// 64 KiB, or 65536 bytes. Both limits are checked on the raw text before it is parsed.
constexpr std::size_t MaxSettingsBytes = std::size_t{64} << 10;
constexpr int MaxSettingsDepth = 8;

// Gives the number when it lies within the limits, both included, and nothing for any other value
// or JSON type. The caller reports the problem, as it knows the key.
std::optional<double> Seconds(const Json& value, double low, double high)
{
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    // The finite test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(v) || v < low || v > high) return std::nullopt;
    return v;
}

std::optional<LoadOutcome> Outcome(const Json& value)
{
    // The type is checked first because get_ref throws when the value is not a string.
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "fill") return LoadOutcome::Fill;
    if (text == "no_fill") return LoadOutcome::NoFill;
    if (text == "error") return LoadOutcome::Error;
    return std::nullopt;
}

bool PrintableLine(const std::string& text, std::size_t maxLength)
{
    if (text.empty() || text.size() > maxLength) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string Range(double low, double high)
{
    // std::to_string writes six decimals, so the trailing zeros are cut and then a bare point:
    // "0.500000" becomes "0.5" and "30.000000" becomes "30". The point stops the first cut, so the
    // zero of 30 survives.
    auto number = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    return number(low) + " to " + number(high);
}

// Copies one parsed document into the result it was given. It keeps references to the result and
// the name, so both must outlive it.
class Reader {
public:
    Reader(LoadedAdsSettings& loaded, const std::string& name) : _loaded(loaded), _name(name) {}

    void Problem(const std::string& where, const std::string& text) { _loaded.problems.push_back(_name + ": " + where + " " + text); }

    void Top(const Json& json)
    {
        AdsSettings& s = _loaded.settings;
        for (const auto& [key, value] : json.items()) {
            const std::string where = "\"" + key + "\"";
            if (key == "load_seconds") {
                if (const auto v = Seconds(value, 0, AdsSettings::MaxLoadSeconds)) s.loadSeconds = *v;
                else Problem(where, "must be a number of seconds from " + Range(0, AdsSettings::MaxLoadSeconds) + "; the default applies");
            } else if (key == "outcome") {
                if (const auto v = Outcome(value)) s.outcome = *v;
                else Problem(where, "must be \"fill\", \"no_fill\" or \"error\"; the default applies");
            } else if (key == "rewarded_seconds") {
                if (const auto v = Seconds(value, AdsSettings::MinRewardedSeconds, AdsSettings::MaxRewardedSeconds))
                    s.rewardedSeconds = *v;
                else
                    Problem(where, "must be a number of seconds from " +
                                       Range(AdsSettings::MinRewardedSeconds, AdsSettings::MaxRewardedSeconds) +
                                       "; the default applies");
            } else if (key == "consent") {
                // A value that is not a string compares unequal to both words and ends in the
                // problem branch, so no type check is needed here.
                if (value == "required") s.consentRequired = true;
                else if (value == "not_required") s.consentRequired = false;
                else Problem(where, "must be \"required\" or \"not_required\"; the default applies");
            } else if (key == "units") {
                Units(value);
            } else {
                Problem("unknown key " + where, "is ignored");
            }
        }
    }

private:
    void Units(const Json& units)
    {
        if (!units.is_object()) {
            Problem("\"units\"", "must be an object of unit ids; no unit settings apply");
            return;
        }
        for (const auto& [id, value] : units.items()) {
            const std::string where = "\"units\".\"" + id + "\"";
            // Tested before each entry, so a full map is reported once, and only when a further
            // entry follows. Entries refused below are not stored and do not count towards the
            // limit.
            if (_loaded.settings.units.size() >= AdsSettings::MaxUnits) {
                Problem("\"units\"", "holds more than " + std::to_string(AdsSettings::MaxUnits) + " units; the rest are ignored");
                return;
            }
            if (!PrintableLine(id, AdsSettings::MaxUnitIdLength)) {
                Problem(where, "is not a unit id (1 to " + std::to_string(AdsSettings::MaxUnitIdLength) +
                                   " printable characters); it is ignored");
                continue;
            }
            if (!value.is_object()) {
                Problem(where, "must be an object; it is ignored");
                continue;
            }
            _loaded.settings.units[id] = Unit(id, where, value);
        }
    }

    AdUnitSettings Unit(const std::string& id, const std::string& where, const Json& json)
    {
        AdUnitSettings unit;
        // These remember which error fields were accepted, so that the no-fill defaults further
        // down replace only the ones left out.
        bool codeGiven = false, messageGiven = false;
        for (const auto& [key, value] : json.items()) {
            const std::string at = where + ".\"" + key + "\"";
            if (key == "load_seconds") {
                if (const auto v = Seconds(value, 0, AdsSettings::MaxLoadSeconds)) unit.loadSeconds = v;
                else Problem(at, "must be a number of seconds from " + Range(0, AdsSettings::MaxLoadSeconds) + "; the default applies");
            } else if (key == "outcome") {
                const auto v = Outcome(value);
                if (!v) Problem(at, "must be \"fill\", \"no_fill\" or \"error\"; the default applies");
                else if (*v != LoadOutcome::Fill && IsSampleUnit(id)) Problem(at, "is refused: sample units always fill");
                else unit.outcome = v;
            } else if (key == "error_code") {
                // A number with a fraction part, even 3.0, is not an integer to the JSON library
                // and is refused. The range is checked in 64 bits before narrowing to int.
                if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() <= 9999) {
                    unit.errorCode = value.get<int>();
                    codeGiven = true;
                } else {
                    Problem(at, "must be a whole number from 0 to 9999; the default applies");
                }
            } else if (key == "error_message") {
                if (value.is_string() && PrintableLine(value.get<std::string>(), AdsSettings::MaxErrorMessageLength)) {
                    unit.errorMessage = value.get<std::string>();
                    messageGiven = true;
                } else {
                    Problem(at, "must be a line of 1 to " + std::to_string(AdsSettings::MaxErrorMessageLength) +
                                    " printable characters; the default applies");
                }
            } else {
                Problem("unknown key " + at, "is ignored");
            }
        }
        // Decided after the loop because the error keys may be read before the outcome. A unit
        // with outcome "no_fill" and only its own message keeps that message and gets the no-fill
        // code.
        if (unit.outcome == LoadOutcome::NoFill) {
            if (!codeGiven) unit.errorCode = static_cast<int>(AdErrorCode::NoFill);
            if (!messageGiven) unit.errorMessage = "No fill.";
        }
        return unit;
    }

    LoadedAdsSettings& _loaded;
    const std::string& _name;
};

} // namespace

// Works from the general to the particular: the general delay and outcome first, with sample units
// set to fill, then whatever the unit's own entry gives. The error is prepared early but enters
// the plan only if the final outcome is not a fill.
LoadPlan AdsSettings::PlanFor(std::string_view adUnitId) const
{
    LoadPlan plan{loadSeconds, std::nullopt};
    LoadOutcome result = IsSampleUnit(adUnitId) ? LoadOutcome::Fill : outcome;
    AdError error{static_cast<int>(AdErrorCode::InternalError), "Internal error."};
    if (result == LoadOutcome::NoFill) error = {static_cast<int>(AdErrorCode::NoFill), "No fill."};
    if (const auto it = units.find(adUnitId); it != units.end()) {
        const AdUnitSettings& unit = it->second;
        if (unit.loadSeconds) plan.latencySeconds = *unit.loadSeconds;
        // The unit's code and message are used only together with its own outcome. With a general
        // "no_fill" and a unit set to "fill", the plan carries no error; a unit that gives only a
        // delay keeps the general outcome.
        if (unit.outcome) {
            result = *unit.outcome;
            error = {unit.errorCode, unit.errorMessage};
        }
    }
    if (result != LoadOutcome::Fill) plan.error = error;
    return plan;
}

LoadedAdsSettings ParseAdsSettings(std::string_view text, const std::string& name)
{
    LoadedAdsSettings loaded;
    std::string error;
    // Runs before the parser, so text that is too large or too deeply nested is never turned into
    // a JSON tree.
    if (!appservices::JsonWithinLimits(text, &error, MaxSettingsBytes, MaxSettingsDepth)) {
        loaded.problems.push_back(name + ": " + error + "; the defaults apply");
        return loaded;
    }
    // With exceptions turned off, malformed text gives a discarded value. That is not an object
    // either, so the next check covers both cases with one message.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) {
        loaded.problems.push_back(name + ": is not a JSON object; the defaults apply");
        return loaded;
    }
    Reader(loaded, name).Top(json);
    return loaded;
}

LoadedAdsSettings LoadAdsSettings(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / AdsSettingsFileName;
    std::error_code ec;
    // A missing file is normal and gives the defaults with no problem listed, unlike a file that
    // exists but cannot be read. The error_code overload reports failures without throwing.
    if (!std::filesystem::exists(path, ec)) return {};
    std::string error;
    const std::optional<std::string> text = engine::ReadTextFile(path, &error);
    if (!text) {
        LoadedAdsSettings loaded;
        loaded.problems.push_back(path.string() + ": cannot be read (" + error + "); the defaults apply");
        return loaded;
    }
    return ParseAdsSettings(*text, path.string());
}

} // namespace sdk::ads
