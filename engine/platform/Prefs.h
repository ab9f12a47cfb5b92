#pragma once
// The device's preference store: 32-bit integers and texts by key, kept in one JSON file.
//
// Changes live in memory until Save(), which replaces the file atomically (see WriteTextFileAtomic),
// so a crash loses at most the unsaved changes and never the saved ones. A key holds one value:
// setting an integer over a text replaces it, and reading it with the other type gives the default.
//
// File, written compact: {"ints":{"Coins":120},"strings":{"UnlockedPlayerIds":"a,b"},"checksum":"<16 hex>"}.
// The checksum covers the two sections as written; a file without one (an older build's) is read as
// it stands. Every key is kept through a save, known to the game or not.
//
// Damage: a file that is not exactly that shape (bad JSON, a missing or unknown section, a duplicate
// key, a value of the wrong type, an integer outside int32, a key in both sections, a checksum that
// does not match) or that is over MaxFileSize is damaged and never half-read. Each save first moves
// the previous good file to "<name>.last-good", so a damaged file is recovered from that copy (the
// save before the last one), and defaults are used only when both are gone. The log says which was
// used; a damaged file is moved aside to "<name>.damaged-<n>" (a free n, so no earlier copy is lost).
// A missing file without a copy is a first run: empty store, no log.
//
// Writing: only the process holding the folder's DataFolderLock saves. The store takes the lock when
// it loads, and only then removes the temp files that an interrupted save left behind. A failed save
// keeps the changes pending in memory; the next Save() (at the next change, and at quit) tries again.
// SaveProblem() says why progress is not being saved, logged once per problem rather than per save.
//
// Thread-safe; the game uses it from the main thread.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class DataFolderLock;

class Prefs {
public:
    static constexpr std::string_view DefaultFileName = "prefs.json";
    static constexpr std::size_t MaxFileSize = 1024 * 1024; // a larger file is damaged, a larger store not saved

    explicit Prefs(std::filesystem::path file);                          // loads the file now
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;        // default when absent or a text
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const; // default when absent or an integer
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;                             // true for either type
    void DeleteKey(std::string_view key);                                // no-op when absent
    void DeleteAll();                                                    // empties the store (the file changes at Save)

    // Writes every value to the file. False when the file cannot be replaced (or another game holds
    // the folder): the values stay in memory as pending changes, the file on disk stays as it was,
    // and SaveProblem() says why. The first failure of a kind is logged as an error naming the file.
    bool Save();
    // True while there are changes (or a recovered copy) that no save has written yet.
    bool HasUnsavedChanges() const;
    // Why progress cannot be saved: the last failed save or, before any save, a folder found
    // unwritable or locked at load. Empty when saving works.
    std::string SaveProblem() const;
    bool HasSaveProblem() const;                                         // !SaveProblem().empty(), without a copy
    bool HeldByAnotherGame() const;                                      // the problem is another process holding the folder

    const std::filesystem::path& File() const { return _file; }
    std::filesystem::path LastGoodFile() const; // "<file>.last-good"

    // The game's store, in DataFolder()/prefs.json unless SetDefaultFile chose another file.
    // The reference stays valid for the whole process.
    static Prefs& Default();
    // Points the game's store at `file` and reloads it from there now; unsaved changes are
    // dropped. Tests call it with a file in a temp folder to start from a known store.
    static void SetDefaultFile(std::filesystem::path file);

private:
    using Value = std::variant<int, std::string>;
    using ValueMap = std::map<std::string, Value, std::less<>>;

    void LoadLocked();                     // replaces _values from _file or its last-good copy
    bool TakeLockLocked();                 // true when this process may write the folder
    void RemoveLeftoversLocked();
    void KeepAsideLocked(const std::filesystem::path& file, const std::string& reason);
    void ReportProblemLocked(std::string problem);
    bool SaveLocked();
    bool KeepLastGoodLocked();

    mutable std::mutex _mutex;
    std::filesystem::path _file;
    ValueMap _values;
    std::shared_ptr<DataFolderLock> _lock; // held while this store may write
    bool _fileIsGood = false;              // _file holds a good store, safe to keep as the last-good copy
    bool _unsaved = false;
    bool _heldElsewhere = false;
    std::string _problem;
};

} // namespace engine
