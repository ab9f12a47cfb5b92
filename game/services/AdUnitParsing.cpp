/*
 * Turns ad configuration text into per-platform lists of entries and serves one list by format
 * key. AcceptAdmobConfigText checks a text's length, and ParseAdmobConfigOrDefaultWorker reads it
 * through Read, ReadPlatform, ReadList and ReadEntry, turning to the default text when that fails.
 * The parse does not run NormalizeAndSort, so freshly parsed lists still hold blank ids and stand
 * in text order. LookupAdUnits reads the android side alone.
 */
#include "game/services/AdUnitParsing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sdk/appservices/JsonLimits.h"

namespace game {

namespace {

using Json = nlohmann::json;

// The reader refuses a text that is not of the format; the caller falls back to the default.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

AdEntry ReadEntry(const Json& json)
{
    AdEntry entry;
    if (json.is_null()) return entry; // a missing element: dropped by the normalisation
    if (!json.is_object()) throw FormatError("an ad entry is not an object");
    if (auto it = json.find("id"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) throw FormatError("an ad entry's id is not a string");
        entry.id = it->get<std::string>();
    }
    if (auto it = json.find("priority"); it != json.end() && !it->is_null()) {
        // A number written with a fraction is refused too: 1.0 is held as a float, not as an
        // integer.
        if (!it->is_number_integer()) throw FormatError("an ad entry's priority is not an integer");
        // The parser keeps non-negative integers as unsigned, so each kind is compared in its own
        // type. 18446744073709551615 cast to int64_t first would turn into -1 and pass; here it is
        // refused, as is 2147483648, while 2147483647 fits.
        const bool fits = it->is_number_unsigned()
                              ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                              : it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    it->get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) throw FormatError("an ad entry's priority is out of range");
        entry.priority = static_cast<int32_t>(it->get<int64_t>());
    }
    return entry;
}

void ReadList(const Json& platform, const char* key, AdEntryList& list)
{
    auto it = platform.find(key);
    if (it == platform.end() || it->is_null()) return;
    if (!it->is_array()) throw FormatError(std::string("\"") + key + "\" is not an array");
    // Made present before it is filled, so [] gives a present, empty list while an absent or null
    // key leaves it missing. For banner2 that difference decides whether LookupAdUnits falls back
    // to banner.
    list.emplace();
    list->reserve(it->size());
    for (const Json& element : *it) list->push_back(ReadEntry(element));
}

std::optional<PlatformAdConfig> ReadPlatform(const Json& root, const char* key)
{
    auto it = root.find(key);
    if (it == root.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) throw FormatError(std::string("\"") + key + "\" is not an object");
    PlatformAdConfig platform;
    ReadList(*it, "appOpen", platform.appOpen);
    ReadList(*it, "banner", platform.banner);
    ReadList(*it, "banner2", platform.banner2);
    ReadList(*it, "rectBanner", platform.rectBanner);
    ReadList(*it, "interstitial", platform.interstitial);
    ReadList(*it, "rewarded", platform.rewarded);
    ReadList(*it, "nativeOverlay", platform.nativeOverlay);
    return platform;
}

// Nothing when the text is not a JSON object of the format.
std::optional<AdmobConfig> Read(std::string_view text)
{
    if (!sdk::appservices::JsonWithinLimits(text)) return std::nullopt;
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    try {
        // One bad entry on either platform refuses the whole text, so no half-read config gets
        // out.
        return AdmobConfig{ReadPlatform(root, "android"), ReadPlatform(root, "ios")};
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

bool IsBlank(const std::string& id)
{
    // An empty id counts as blank because all_of is true on an empty range. The unsigned char
    // parameter matters: isspace is undefined for most negative values, which UTF-8 bytes give
    // where char is signed.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void NormalizeList(AdEntryList& list)
{
    if (list) SortAndSanitizeEntries(*list);
}

} // namespace

const std::string& DefaultAdmobConfigJson()
{
    // Built once, on the first call, even when several threads arrive together; the returned
    // reference stays good afterwards.
    static const std::string text = [] {
        const char* const lists[] = {"appOpen", "banner", "banner2", "rectBanner", "interstitial", "rewarded", "nativeOverlay"};
        // The caller passes the closing text because android needs a comma after its brace and
        // ios, the last member, must not have one.
        auto platform = [&](const char* name, const char* close) {
            std::string block = std::string(12, ' ') + "\"" + name + "\": {\n";
            for (std::size_t i = 0; i < std::size(lists); ++i)
                block += std::string(16, ' ') + "\"" + lists[i] + "\": []" + (i + 1 < std::size(lists) ? "," : "") + "\n";
            return block + std::string(12, ' ') + close + "\n";
        };
        return "{\n" + platform("android", "},") + platform("ios", "}") + std::string(8, ' ') + "}";
    }();
    return text;
}

// Counts lead bytes and does not check that the UTF-8 is well formed. An "a", a two-byte letter
// and a four-byte emoji make 7 bytes and give 1 + 1 + 2 = 4 units.
std::size_t Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte belongs to the character before
        units += byte >= 0xF0 ? 2 : 1;        // four-byte sequences are surrogate pairs in UTF-16
    }
    return units;
}

std::string AcceptAdmobConfigText(std::string_view text, bool& usedDefault)
{
    // Exactly MaxAdmobConfigPayloadChars units still pass. The flag is set to true here and
    // otherwise left alone, so the caller has to start it at false.
    if (text.empty() || Utf16Length(text) > MaxAdmobConfigPayloadChars) {
        usedDefault = true;
        return DefaultAdmobConfigJson();
    }
    return std::string(text);
}

ParsedAdmobConfig ParseAdmobConfigOrDefaultWorker(std::string_view text, std::string_view defaultText)
{
    ParsedAdmobConfig parsed;
    if (text.empty() || text == "{}") {
        text = defaultText;
        parsed.usedDefault = true;
    }
    std::optional<AdmobConfig> read = Read(text);
    if (!read) {
        parsed.usedDefault = true;
        // If the default text cannot be read either, the config keeps its initial state and the
        // two emplace calls below still make both platforms present.
        read = Read(defaultText);
    }
    if (read) parsed.config = std::move(*read);
    if (!parsed.config.android) parsed.config.android.emplace();
    if (!parsed.config.ios) parsed.config.ios.emplace();
    return parsed;
}

// Lower numbers come first: a with priority 2, b with 1 and c with 1 come out as b, c, a.
void SortAndSanitizeEntries(std::vector<AdEntry>& entries)
{
    std::erase_if(entries, [](const AdEntry& e) { return IsBlank(e.id); });
    // Stable: an unchanged list must come out in the same order, or its format would restart.
    std::stable_sort(entries.begin(), entries.end(), [](const AdEntry& a, const AdEntry& b) { return a.priority < b.priority; });
}

void NormalizeAndSortPlatform(PlatformAdConfig& platform)
{
    NormalizeList(platform.appOpen);
    NormalizeList(platform.banner);
    NormalizeList(platform.banner2);
    NormalizeList(platform.rectBanner);
    NormalizeList(platform.interstitial);
    NormalizeList(platform.rewarded);
    NormalizeList(platform.nativeOverlay);
}

void NormalizeAndSort(AdmobConfig& config)
{
    // Both platforms must be present before the dereferences below.
    if (!config.android) config.android.emplace();
    if (!config.ios) config.ios.emplace();
    NormalizeAndSortPlatform(*config.android);
    NormalizeAndSortPlatform(*config.ios);
}

const std::vector<AdEntry>& LookupAdUnits(const AdmobConfig* config, std::string_view formatKey)
{
    // Static, so the reference returned for a missing list or an unknown key outlives the call.
    static const std::vector<AdEntry> none;
    if (formatKey.empty() || config == nullptr || !config->android) return none;
    std::string key(formatKey);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const PlatformAdConfig& android = *config->android;
    // Stays null for an unknown key. A missing banner2 falls back to banner, but a present, empty
    // one is used as it is.
    const AdEntryList* list = nullptr;
    if (key == "appopen") list = &android.appOpen;
    else if (key == "banner") list = &android.banner;
    else if (key == "banner2") list = android.banner2 ? &android.banner2 : &android.banner;
    else if (key == "rectbanner") list = &android.rectBanner;
    else if (key == "interstitial") list = &android.interstitial;
    else if (key == "rewarded") list = &android.rewarded;
    else if (key == "nativeoverlay") list = &android.nativeOverlay;
    return list != nullptr && *list ? **list : none;
}

} // namespace game
