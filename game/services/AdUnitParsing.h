#pragma once
// The `admob_config` text: its built-in default, how a received text is accepted, parsed and
// normalised into sorted lists, and the lookup of one format's list. Everything but the lookup
// touches no shared state and is safe on a worker thread.
//
// The text: {"android": {...}, "ios": {...}}, each platform an object of the seven lists
// ("appOpen", "banner", "banner2", "rectBanner", "interstitial", "rewarded", "nativeOverlay"), each
// list an array of {"id": string, "priority": integer}. Other keys are ignored; a missing key
// leaves its field at its default (missing list, empty id, priority 0).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/AdUnitLists.h"

namespace game {

// The longest accepted text, in UTF-16 units.
inline constexpr std::size_t MaxAdmobConfigPayloadChars = 200000;

// Both platforms with every list present and empty: the remote default, the fallback of every
// parse, and what the cache stores in place of an empty or over-long text.
const std::string& DefaultAdmobConfigJson();

// The length of UTF-8 `text` in UTF-16 units (a character beyond the basic plane counts two).
std::size_t Utf16Length(std::string_view text);

// The text that goes on to the parse and into the cache: `text` itself, or the built-in default
// when it is empty or over MaxAdmobConfigPayloadChars (then `usedDefault` is set).
std::string AcceptAdmobConfigText(std::string_view text, bool& usedDefault);

struct ParsedAdmobConfig {
    AdmobConfig config;       // both platforms present
    bool usedDefault = false; // the text was unusable and `defaultText` was read instead
};

// Reads `text` as an AdmobConfig; empty, "{}", text that is not JSON, not an object, nested over
// the outside-input depth or not of the format above falls back to `defaultText`.
ParsedAdmobConfig ParseAdmobConfigOrDefaultWorker(std::string_view text, std::string_view defaultText);

// Drops entries whose id is empty or only white space and sorts each present list by priority
// (equal priorities in no defined order); missing platforms become empty records.
void SortAndSanitizeEntries(std::vector<AdEntry>& entries);
void NormalizeAndSortPlatform(PlatformAdConfig& platform);
void NormalizeAndSort(AdmobConfig& config);

// The android list for a format key, matched in any letter case ("appopen", "banner", "banner2"
// (the banner list when banner2 is missing), "rectbanner", "interstitial", "rewarded",
// "nativeoverlay"). A missing list or an unknown key gives an empty list. The reference stays valid
// until `config` changes.
const std::vector<AdEntry>& LookupAdUnits(const AdmobConfig* config, std::string_view formatKey);

} // namespace game
