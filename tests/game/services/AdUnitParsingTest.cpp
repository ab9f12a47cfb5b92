/*
 * Checks how the text of an ad configuration becomes sorted lists of ad units. A text first passes
 * a length check that may swap in the built-in default, then is parsed with that default as the
 * fallback, then has its lists cleaned and sorted, and is finally searched by format key. The
 * stages are tested alone and chained through a small helper that parses before it normalizes.
 * Throughout, a list that is missing is kept apart from one that is present but empty, because
 * lookup treats the two differently.
 */
#include "game/services/AdUnitParsing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace game {
namespace {

// std::getline yields no extra empty line for a line feed at the very end, so the line count
// cannot reveal one. The default text therefore needs its own check of the last character.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Ids(const std::vector<AdEntry>& entries)
{
    std::vector<std::string> ids;
    for (const AdEntry& e : entries) ids.push_back(e.id);
    return ids;
}

// The fallback flag is dropped here, so a mistyped text in a test would silently give the default
// lists. Tests that care about the flag call the parser directly.
AdmobConfig Parsed(const std::string& text)
{
    ParsedAdmobConfig parsed = ParseAdmobConfigOrDefaultWorker(text, DefaultAdmobConfigJson());
    NormalizeAndSort(parsed.config);
    return parsed.config;
}

TEST(AdUnitParsingTest, DefaultTextIsTwentyLinesOfEmptyListsWithoutAFinalLineFeed)
{
    const std::string& text = DefaultAdmobConfigJson();
    // The twenty lines hold 527 characters and the 19 line feeds between them make 546. Carriage
    // returns, tabs for spaces or a final line feed would change the sum.
    EXPECT_EQ(text.size(), 546u);
    EXPECT_NE(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], std::string(12, ' ') + "\"android\": {");
    EXPECT_EQ(lines[2], std::string(16, ' ') + "\"appOpen\": [],");
    EXPECT_EQ(lines[8], std::string(16, ' ') + "\"nativeOverlay\": []");
    EXPECT_EQ(lines[9], std::string(12, ' ') + "},");
    EXPECT_EQ(lines[10], std::string(12, ' ') + "\"ios\": {");
    EXPECT_EQ(lines[17], lines[8]);
    EXPECT_EQ(lines[18], std::string(12, ' ') + "}");
    EXPECT_EQ(lines[19], std::string(8, ' ') + "}");

    const AdmobConfig config = Parsed(text);
    // The assertion must come first, because the lines below dereference both platform records.
    ASSERT_TRUE(config.android && config.ios);
    EXPECT_TRUE(config.android->rewarded && config.android->rewarded->empty()) << "every list present and empty";
    EXPECT_EQ(*config.android, *config.ios);
}

// In UTF-8 these characters take two, three and four bytes, but in UTF-16 they count as one, one
// and two units. The size limit is measured in those units, not in bytes.
TEST(AdUnitParsingTest, Utf16LengthCountsSurrogatePairsAsTwo)
{
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("\xC3\xA9"), 1u);         // é
    EXPECT_EQ(Utf16Length("\xE2\x82\xAC"), 1u);     // €
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u); // an emoji beyond the basic plane
}

TEST(AdUnitParsingTest, AcceptanceReplacesEmptyAndOverLongTextsOnly)
{
    struct Case {
        const char* name;
        std::string text;
        bool usedDefault;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string emojiAtLimit;
    // Each emoji counts as two units, so half the limit in emoji fills it exactly, although the
    // text has twice that many bytes. This relies on an even limit: with an odd one the pairs
    // would stop one short and the added "x" would still fit.
    for (std::size_t i = 0; i < MaxAdmobConfigPayloadChars / 2; ++i) emojiAtLimit += emoji;
    const Case cases[] = {
        {"empty", "", true},
        {"at the limit", std::string(MaxAdmobConfigPayloadChars, ' '), false},
        {"one over", std::string(MaxAdmobConfigPayloadChars + 1, ' '), true},
        {"pairs at the limit", emojiAtLimit, false},
        {"pairs one over", emojiAtLimit + "x", true},
        {"not JSON is still accepted", "not json", false},
    };
    for (const Case& c : cases) {
        bool usedDefault = false;
        const std::string accepted = AcceptAdmobConfigText(c.text, usedDefault);
        EXPECT_EQ(usedDefault, c.usedDefault) << c.name;
        // An accepted text comes back unchanged, even when it is not JSON. This stage looks at
        // length alone and leaves the content to the parser.
        EXPECT_EQ(accepted, c.usedDefault ? DefaultAdmobConfigJson() : c.text) << c.name;
    }
}

TEST(AdUnitParsingTest, UnusableTextsFallBackToTheBuiltInListsWithTheFlag)
{
    struct Case {
        const char* name;
        std::string text;
        bool usedDefault;
    };
    // The flag is about the text, not the result: an exact "{}" counts as the default, while " {}
    // " parses as an object without platforms and leaves the flag off. One bad value inside a
    // known list rejects the whole text, but the contents of unknown keys are not checked, so
    // "banner": 1 under "web" does no harm. 4294967296 is 2 to the power of 32, one more than any
    // 32-bit integer can hold.
    const Case cases[] = {
        {"empty", "", true},
        {"empty object", "{}", true},
        {"empty object with spaces", " {} ", false},
        {"not JSON", "{\"android\": ", true},
        {"not an object", "[1, 2]", true},
        {"null", "null", true},
        {"a list that is not an array", R"({"android": {"banner": 3}})", true},
        {"an id that is not a string", R"({"android": {"banner": [{"id": 5}]}})", true},
        {"a priority beyond 32 bits", R"({"android": {"banner": [{"id": "a", "priority": 4294967296}]}})", true},
        {"nested deeper than the limit", R"({"x": )" + std::string(70, '[') + std::string(70, ']') + "}", true},
        {"unknown keys are ignored", R"({"web": {"banner": 1}, "android": {"other": 2}})", false},
    };
    for (const Case& c : cases) {
        const ParsedAdmobConfig parsed = ParseAdmobConfigOrDefaultWorker(c.text, DefaultAdmobConfigJson());
        EXPECT_EQ(parsed.usedDefault, c.usedDefault) << c.name;
        // Both platform records must exist in every row, including those that gave no platform or
        // just one, so later code can read either of them.
        EXPECT_TRUE(parsed.config.android && parsed.config.ios) << c.name << ": both platforms present";
    }
}

TEST(AdUnitParsingTest, EqualPrioritiesKeepTheirOrderInTheText)
{
    // Long enough that an unstable sort reorders equal entries; the ad manager compares lists by
    // their order, so a reordered but unchanged list would restart its format.
    std::string text = R"({"android": {"interstitial": [)";
    std::vector<std::string> low, high;
    // Priorities alternate between 0 and 1, giving two groups of twenty: unit-0, unit-2 and so on
    // up to unit-38, then unit-1 to unit-39. The expected list is the first group followed by the
    // second, each in text order.
    for (int i = 0; i < 40; ++i) {
        const std::string id = "unit-" + std::to_string(i);
        text += (i ? ", " : "") + std::string(R"({"id": ")") + id + R"(", "priority": )" + std::to_string(i % 2) + "}";
        (i % 2 ? high : low).push_back(id);
    }
    text += "]}}";
    std::vector<std::string> expected = low;
    expected.insert(expected.end(), high.begin(), high.end());
    const AdmobConfig config = Parsed(text);
    EXPECT_EQ(Ids(LookupAdUnits(&config, "interstitial")), expected);
}

TEST(AdUnitParsingTest, ListsAreCleanedAndSortedAndMissingListsToldApartFromEmptyOnes)
{
    // The entry with priority -1 has no id, so it is dropped and does not sort first; the blank id
    // and the null go too. Of the rest, "c" counts as priority 0, "a" has 1 and "b" has 2, which
    // gives c, a, b although the text lists b first.
    const AdmobConfig config = Parsed(R"({"android": {"banner": [
        {"id": "b", "priority": 2}, {"id": "a", "priority": 1}, {"id": "   ", "priority": 0},
        {"priority": -1}, null, {"id": "c"}]}})");
    ASSERT_TRUE(config.android);
    EXPECT_EQ(Ids(LookupAdUnits(&config, "banner")), (std::vector<std::string>{"c", "a", "b"}))
        << "blank and missing ids dropped; a missing priority sorts as 0";
    EXPECT_EQ(Ids(LookupAdUnits(&config, "banner2")), Ids(LookupAdUnits(&config, "banner"))) << "banner2 missing: banner's";
    EXPECT_TRUE(LookupAdUnits(&config, "rewarded").empty());
    EXPECT_FALSE(config.android->rewarded) << "a list the text does not give stays missing";
    ASSERT_TRUE(config.ios);
    EXPECT_EQ(*config.ios, PlatformAdConfig{}) << "a missing platform becomes an empty record";

    // The counterpart of the case above: only a missing banner2 borrows the banner list. Giving an
    // empty array is thus the way to have no banner2 units while banner keeps its own.
    const AdmobConfig withEmpty = Parsed(R"({"android": {"banner": [{"id": "a"}], "banner2": []}})");
    EXPECT_TRUE(LookupAdUnits(&withEmpty, "banner2").empty()) << "a present empty banner2 is not replaced";
}

TEST(AdUnitParsingTest, LookupMatchesEveryFormatKeyInAnyCase)
{
    // Every list holds a different id, so a key wired to the wrong list fails by its id. The iOS
    // entry would show up if the lookup read the other platform.
    const AdmobConfig config = Parsed(R"({"android": {
        "appOpen": [{"id": "o"}], "banner": [{"id": "b"}], "banner2": [{"id": "b2"}], "rectBanner": [{"id": "r"}],
        "interstitial": [{"id": "i"}], "rewarded": [{"id": "w"}], "nativeOverlay": [{"id": "n"}]},
        "ios": {"banner": [{"id": "ios-only"}]}})");
    struct Case {
        const char* key;
        const char* id; // nullptr: nothing found
    };
    // Only letter case is ignored. An underscore makes another key, and an unknown or empty key
    // finds an empty list instead of failing.
    const Case cases[] = {
        {"appopen", "o"}, {"AppOpen", "o"}, {"banner", "b"}, {"BANNER2", "b2"}, {"rectbanner", "r"},
        {"interstitial", "i"}, {"Rewarded", "w"}, {"nativeoverlay", "n"}, {"app_open", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<AdEntry>& list = LookupAdUnits(&config, c.key);
        if (c.id == nullptr) {
            EXPECT_TRUE(list.empty()) << c.key;
        } else {
            ASSERT_EQ(list.size(), 1u) << c.key;
            EXPECT_EQ(list[0].id, c.id) << c.key;
        }
    }
    EXPECT_TRUE(LookupAdUnits(nullptr, "banner").empty());
    // This configuration has not been through the parser, which would have added the record, so
    // the lookup itself has to cope with its absence.
    const AdmobConfig noAndroid;
    EXPECT_TRUE(LookupAdUnits(&noAndroid, "banner").empty()) << "no android record";
}

} // namespace
} // namespace game
