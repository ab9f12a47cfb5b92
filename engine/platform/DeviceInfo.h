#pragma once
// Facts about the app build and the device that services report (crash keys, analytics) and
// that decide device features (vibration). One process-wide copy; tests replace it.

#include <string>
#include <string_view>

namespace engine {

struct DeviceInfo {
    std::string appVersion;        // the game's version text, e.g. "0.1.0"
    std::string buildGuid;         // unique id of this build, 32 lowercase hex digits
    std::string engineVersion;     // version text of this engine
    std::string platform;          // "Linux", "Android", ...
    std::string systemLanguage;    // language name in English, e.g. "English"; "Unknown" if not known
    std::string operatingSystem;   // kernel name, release and machine, e.g. "Linux 6.1.0 x86_64"
    std::string deviceModel;       // "desktop" on a computer
    bool isDebugBuild = false;     // built without NDEBUG
    bool isMobilePlatform = false; // a phone or tablet build
    bool canVibrate = false;       // the device has a vibration motor (false on desktop)

    // The facts of this desktop process: uname, $LC_ALL / $LC_MESSAGES / $LANG, NDEBUG.
    static DeviceInfo DesktopDefaults();

    // A copy of the process-wide facts: the desktop defaults until SetCurrent. Any thread.
    static DeviceInfo Current();
    // The current facts' isMobilePlatform, without a copy of the rest. Any thread.
    static bool CurrentIsMobilePlatform();
    static void SetCurrent(DeviceInfo info);
    static void ResetCurrent();    // back to DesktopDefaults()
};

// The English name of the language of a POSIX locale such as "de_DE.UTF-8"; "Unknown" for
// "C", "POSIX", empty or unlisted languages.
std::string LanguageNameFromLocale(std::string_view locale);

} // namespace engine
