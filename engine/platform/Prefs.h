#pragma once
// The device's preference store: 32-bit integers and texts by key, kept in one JSON file.
//
// Changes live in memory until Save(), which replaces the file atomically (see WriteTextFileAtomic),
// so a crash loses at most the unsaved changes and never the saved ones. A key holds one value:
// setting an integer over a text replaces it, and reading it with the other type gives the default.
//
// File: {"ints": {"Coins": 120}, "strings": {"UnlockedPlayerIds": "a,b"}}; other top-level
// members are ignored (and not written back). A file that is not such an object — bad JSON, a
// value of the wrong type, an integer outside int32, a key in both sections — is damaged: it is
// logged as an error, moved aside to "<name>.damaged-<n>" (a free n, so no earlier copy is lost)
// and the store starts empty. A missing file is a first run: empty store, no log.
//
// Thread-safe; the game uses it from the main thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Prefs {
public:
    static constexpr std::string_view DefaultFileName = "prefs.json";

    explicit Prefs(std::filesystem::path file);                          // loads the file now
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;        // default when absent or a text
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const; // default when absent or an integer
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;                             // true for either type
    void DeleteKey(std::string_view key);                                // no-op when absent
    void DeleteAll();                                                    // empties the store (the file changes at Save)

    // Writes every value to the file. False, with an error logged that names the file, when the
    // file cannot be replaced; the values stay in memory and the old file stays as it was.
    bool Save();

    const std::filesystem::path& File() const { return _file; }

    // The game's store, in DataFolder()/prefs.json unless SetDefaultFile chose another file.
    // The reference stays valid for the whole process.
    static Prefs& Default();
    // Points the game's store at `file` and reloads it from there now; unsaved changes are
    // dropped. Tests call it with a file in a temp folder to start from a known store.
    static void SetDefaultFile(std::filesystem::path file);

private:
    using Value = std::variant<int, std::string>;

    void LoadLocked();                    // replaces _values from _file
    void KeepDamagedFileAside(const std::string& reason);

    mutable std::mutex _mutex;
    std::filesystem::path _file;
    std::map<std::string, Value, std::less<>> _values;
};

} // namespace engine
