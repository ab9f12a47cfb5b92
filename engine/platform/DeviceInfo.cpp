/*
 * Gathers facts about the build and the machine and keeps one process-wide copy of them. Build
 * facts come from preprocessor macros, the language from the locale variables, the system text
 * from uname. The copy is an optional behind a mutex: a read that finds it empty fills it from
 * DesktopDefaults, SetCurrent overwrites it, and ResetCurrent empties it so that the next read
 * gathers again. Readers get values, not references, so the shared copy is touched only under the
 * lock.
 */
#include "engine/platform/DeviceInfo.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/utsname.h>

#ifndef SQUADLANES_APP_VERSION
#define SQUADLANES_APP_VERSION "0.1.0"
#endif
#ifndef SQUADLANES_ENGINE_VERSION
#define SQUADLANES_ENGINE_VERSION "0.1.0"
#endif

namespace engine {
namespace {

struct LanguageName {
    std::string_view code;
    std::string_view name;
};

// The length must match the entries: a spare one would have an empty code, and a locale with no
// language part would match it and get an empty name instead of "Unknown".
constexpr std::array<LanguageName, 30> languages{{
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},
    {"cs", "Czech"},     {"da", "Danish"},     {"de", "German"},     {"el", "Greek"},
    {"en", "English"},   {"es", "Spanish"},    {"et", "Estonian"},   {"fi", "Finnish"},
    {"fr", "French"},    {"he", "Hebrew"},     {"hu", "Hungarian"},  {"id", "Indonesian"},
    {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"nl", "Dutch"},
    {"nb", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"zh", "Chinese"},
}};

std::string OperatingSystemText()
{
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

// A variable set to nothing is skipped like an unset one: with LC_ALL empty, LC_MESSAGES unset and
// LANG=de_DE.UTF-8, the LANG text is returned.
std::string LocaleFromEnvironment()
{
    // The precedence POSIX gives the message locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

// A stand-in build id until the build stamps SQUADLANES_BUILD_GUID: stable for a given version
// and build type, so crash reports of one build group together.
std::string DerivedBuildGuid(std::string_view seedText)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    // Each start value gives one 64-bit hash of the same text, written as 16 digits, so the id has
    // 32.
    for (uint64_t basis : {uint64_t{14695981039346656037ull}, uint64_t{0x84222325cbf29ce4ull}}) {
        uint64_t hash = basis; // FNV-1a
        for (char c : seedText) {
            // Without the cast, a byte above 127 in a signed char would be sign-extended and flip
            // the upper bits too.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        // Highest four bits first; leading zeros are written as well, which keeps the length
        // fixed.
        for (int shift = 60; shift >= 0; shift -= 4) id.push_back(digits[(hash >> shift) & 0xF]);
    }
    return id;
}

struct CurrentState {
    std::mutex mutex;
    std::optional<DeviceInfo> info;
};

CurrentState& State()
{
    static CurrentState state;
    return state;
}

} // namespace

std::string LanguageNameFromLocale(std::string_view locale)
{
    // "de_DE.UTF-8@euro": the language is what comes before the territory, codeset or modifier.
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
    for (const LanguageName& l : languages)
        if (l.code == code) return std::string(l.name);
    // "nb" is found in the table; these two codes share its name.
    if (code == "no" || code == "nn") return "Norwegian";
    return "Unknown";
}

DeviceInfo DeviceInfo::DesktopDefaults()
{
    DeviceInfo info;
    info.appVersion = SQUADLANES_APP_VERSION;
    info.engineVersion = SQUADLANES_ENGINE_VERSION;
#ifdef NDEBUG
    info.isDebugBuild = false;
#else
    info.isDebugBuild = true;
#endif
#ifdef SQUADLANES_BUILD_GUID
    info.buildGuid = SQUADLANES_BUILD_GUID;
#else
    info.buildGuid = DerivedBuildGuid(info.appVersion + "/" + info.engineVersion + (info.isDebugBuild ? "/debug" : "/release"));
#endif
    info.platform = "Linux";
    info.systemLanguage = LanguageNameFromLocale(LocaleFromEnvironment());
    info.operatingSystem = OperatingSystemText();
    info.deviceModel = "desktop";
    info.isMobilePlatform = false;
    info.canVibrate = false;
    return info;
}

DeviceInfo DeviceInfo::Current()
{
    CurrentState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.info) s.info = DesktopDefaults();
    return *s.info;
}

bool DeviceInfo::CurrentIsMobilePlatform()
{
    CurrentState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.info) s.info = DesktopDefaults();
    return s.info->isMobilePlatform;
}

void DeviceInfo::SetCurrent(DeviceInfo info)
{
    CurrentState& s = State();
    std::lock_guard lock(s.mutex);
    s.info = std::move(info);
}

void DeviceInfo::ResetCurrent()
{
    CurrentState& s = State();
    std::lock_guard lock(s.mutex);
    s.info.reset();
}

} // namespace engine
