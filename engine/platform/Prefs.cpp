#include "engine/platform/Prefs.h"

#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

using ValueMap = std::map<std::string, std::variant<int, std::string>, std::less<>>;

// FNV-1a, 64 bits: any change of one byte changes the sum, and other damage passes unseen only
// once in 2^64. It guards against damage, not against someone editing the file on purpose.
std::string Checksum(std::string_view bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The two sections exactly as a save writes them; the checksum is taken over this text.
std::string Sections(const ValueMap& values)
{
    json ints = json::object();
    json strings = json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else
            strings[key] = std::get<std::string>(value);
    }
    const json root = {{"ints", std::move(ints)}, {"strings", std::move(strings)}};
    // Texts are bytes to the game; invalid UTF-8 is written as U+FFFD rather than failing the save.
    return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string FileText(const ValueMap& values)
{
    std::string text = Sections(values);
    const std::string sum = Checksum(text);
    text.pop_back(); // the closing brace, put back after the checksum
    return text + ",\"checksum\":\"" + sum + "\"}\n";
}

// Reads a store file straight into values, refusing anything but the exact shape, so a damaged
// section name or a duplicate key is never read as a smaller store.
class StoreReader : public nlohmann::json_sax<json> {
public:
    ValueMap values;
    std::optional<std::string> checksum;
    std::string reason;

    bool Finished()
    {
        if (!reason.empty()) return false;
        if (!_seen.contains("ints")) return Fail("the \"ints\" section is missing");
        if (!_seen.contains("strings")) return Fail("the \"strings\" section is missing");
        return true;
    }

    bool null() override { return Value("null"); }
    bool boolean(bool) override { return Value("true or false"); }
    bool number_integer(number_integer_t v) override
    {
        const bool inRange = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        return Integer(inRange, inRange ? static_cast<int>(v) : 0);
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        const bool inRange = v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        return Integer(inRange, inRange ? static_cast<int>(v) : 0);
    }
    bool number_float(number_float_t, const string_t&) override { return Value("a real number"); }
    bool binary(binary_t&) override { return Value("binary"); }
    bool string(string_t& text) override
    {
        if (_at == At::Strings) return Store(text);
        if (_at == At::Root && _key == "checksum") {
            checksum = text;
            return true;
        }
        return Value("a text");
    }
    bool start_object(std::size_t) override
    {
        if (_at == At::Start) {
            _at = At::Root;
            return true;
        }
        if (_at == At::Root && (_key == "ints" || _key == "strings")) {
            _at = _key == "ints" ? At::Ints : At::Strings;
            return true;
        }
        return Value("an object");
    }
    bool key(string_t& name) override
    {
        _key = name;
        if (_at != At::Root) return true;
        if (name != "ints" && name != "strings" && name != "checksum") return Fail("unknown section \"" + name + "\"");
        if (!_seen.insert(name).second) return Fail("the \"" + name + "\" section appears twice");
        return true;
    }
    bool end_object() override
    {
        _at = _at == At::Root ? At::Done : At::Root;
        _key.clear();
        return true;
    }
    bool start_array(std::size_t) override { return Value("an array"); }
    bool end_array() override { return true; } // never reached: every array is refused at its start
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        return Fail("not valid JSON at byte " + std::to_string(position));
    }

private:
    enum class At { Start, Root, Ints, Strings, Done };

    bool Fail(std::string why)
    {
        if (reason.empty()) reason = std::move(why);
        return false;
    }
    // A value of a type that has no place where it stands.
    bool Value(const char* what)
    {
        if (_at == At::Start) return Fail("not a JSON object");
        if (_at == At::Root) return Fail("\"" + _key + "\" holds " + what);
        return Fail("\"" + std::string(_at == At::Ints ? "ints" : "strings") + "\".\"" + _key + "\" holds " + what);
    }
    bool Integer(bool inRange, int v)
    {
        if (_at != At::Ints) return Value("a number");
        if (!inRange) return Fail("\"ints\".\"" + _key + "\" is not a 32-bit integer");
        return Store(v);
    }
    bool Store(std::variant<int, std::string> value)
    {
        if (!values.emplace(_key, std::move(value)).second) return Fail("the key \"" + _key + "\" appears twice");
        return true;
    }

    At _at = At::Start;
    std::string _key;
    std::set<std::string> _seen;
};

// What one store file holds.
struct StoreFile {
    enum class State { Missing, Good, Damaged } state = State::Missing;
    ValueMap values;
    std::string reason; // why it is damaged
};

StoreFile ReadStoreFile(const fs::path& file)
{
    StoreFile result;
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    if (!exists && !ec) return result;
    result.state = StoreFile::State::Damaged;
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > Prefs::MaxFileSize) {
        result.reason = "larger than " + std::to_string(Prefs::MaxFileSize / 1024) + " KiB";
        return result;
    }
    std::string error;
    const std::optional<std::string> text = ReadTextFile(file, &error);
    if (!text) {
        result.reason = "unreadable: " + error;
        return result;
    }
    StoreReader reader;
    if (!json::sax_parse(*text, &reader) || !reader.Finished()) {
        result.reason = reader.reason.empty() ? "not valid JSON" : reader.reason;
        return result;
    }
    if (reader.checksum && *reader.checksum != Checksum(Sections(reader.values))) {
        result.reason = "its checksum does not match its content";
        return result;
    }
    result.state = StoreFile::State::Good;
    result.values = std::move(reader.values);
    return result;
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

Prefs::~Prefs() = default;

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
    _unsaved = true;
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
    _unsaved = true;
}

bool Prefs::HasKey(std::string_view key) const
{
    std::lock_guard lock(_mutex);
    return _values.find(key) != _values.end();
}

void Prefs::DeleteKey(std::string_view key)
{
    std::lock_guard lock(_mutex);
    if (const auto it = _values.find(key); it != _values.end()) {
        _values.erase(it);
        _unsaved = true;
    }
}

void Prefs::DeleteAll()
{
    std::lock_guard lock(_mutex);
    if (!_values.empty()) _unsaved = true;
    _values.clear();
}

bool Prefs::Save()
{
    std::lock_guard lock(_mutex);
    return SaveLocked();
}

bool Prefs::HasUnsavedChanges() const
{
    std::lock_guard lock(_mutex);
    return _unsaved;
}

std::string Prefs::SaveProblem() const
{
    std::lock_guard lock(_mutex);
    return _problem;
}

bool Prefs::HasSaveProblem() const
{
    std::lock_guard lock(_mutex);
    return !_problem.empty();
}

bool Prefs::HeldByAnotherGame() const
{
    std::lock_guard lock(_mutex);
    return _heldElsewhere;
}

fs::path Prefs::LastGoodFile() const
{
    fs::path copy = _file;
    copy += ".last-good";
    return copy;
}

bool Prefs::SaveLocked()
{
    const std::string text = FileText(_values);
    if (text.size() > MaxFileSize) {
        ReportProblemLocked("the store is larger than " + std::to_string(MaxFileSize / 1024) + " KiB");
        return false;
    }
    if (!TakeLockLocked()) return false;

    if (_fileIsGood && !KeepLastGoodLocked()) return false;
    std::string error;
    if (!WriteTextFileAtomic(_file, text, &error)) {
        ReportProblemLocked(error);
        return false;
    }
    _fileIsGood = true;
    _unsaved = false;
    if (!_problem.empty()) Log::Info("Prefs: saved " + _file.string() + " again");
    _problem.clear();
    return true;
}

bool Prefs::KeepLastGoodLocked()
{
    // The file being replaced becomes the last-good copy, so damage to the new one can be recovered
    // from the one before. A hard link gives the copy its name while the file stays in place.
    const fs::path copy = LastGoodFile();
    fs::path temp = copy;
    temp += ".tmp-" + std::to_string(::getpid()) + "-link";
    ::unlink(temp.c_str());
    if (::link(_file.c_str(), temp.c_str()) == 0) {
        if (::rename(temp.c_str(), copy.c_str()) == 0) {
            ::unlink(temp.c_str()); // still there when the copy already was this very file
            return true;
        }
        const int failure = errno;
        ::unlink(temp.c_str());
        ReportProblemLocked("cannot keep the last good copy " + copy.string() + ": " + std::strerror(failure));
        return false;
    }
    if (errno == ENOENT) return true; // nothing to keep: the copy already holds the last good save
    // A folder without hard links: the file moves to the copy's name, so a crash before the new
    // file is written leaves only the copy, which is then loaded.
    std::error_code ec;
    fs::rename(_file, copy, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        ReportProblemLocked("cannot keep the last good copy " + copy.string() + ": " + ec.message());
        return false;
    }
    return true;
}

void Prefs::ReportProblemLocked(std::string problem)
{
    // Said once: a game saving at every change would otherwise log the same failure each time.
    if (problem != _problem)
        Log::Error("Prefs: progress cannot be saved to " + _file.string() + ": " + problem +
                   "; it is kept in memory and saved when a save succeeds");
    _problem = std::move(problem);
}

bool Prefs::TakeLockLocked()
{
    if (_lock) return true;
    fs::path folder = _file.parent_path();
    if (folder.empty()) folder = ".";
    Result<std::shared_ptr<DataFolderLock>> lock = DataFolderLock::Acquire(folder, &_heldElsewhere);
    if (!lock) {
        ReportProblemLocked(lock.Error());
        return false;
    }
    _lock = std::move(lock).Value();
    RemoveLeftoversLocked();
    return true;
}

void Prefs::RemoveLeftoversLocked()
{
    // Only the lock holder writes, so once it is ours every temp file is a dead writer's.
    std::vector<fs::path> leftovers = TempFilesOf(_file);
    for (fs::path& temp : TempFilesOf(LastGoodFile())) leftovers.push_back(std::move(temp));
    for (const fs::path& temp : leftovers) {
        std::error_code ec;
        if (fs::remove(temp, ec))
            Log::Warning("Prefs: removed " + temp.string() + ", left by a save that did not finish");
        else if (ec)
            Log::Warning("Prefs: could not remove " + temp.string() + ", left by a save that did not finish: " +
                         ec.message());
    }
}

void Prefs::LoadLocked()
{
    _values.clear();
    _lock.reset();
    _fileIsGood = false;
    _unsaved = false;
    _problem.clear();
    TakeLockLocked();

    StoreFile main = ReadStoreFile(_file);
    if (main.state == StoreFile::State::Good) {
        _values = std::move(main.values);
        _fileIsGood = true;
        return;
    }
    StoreFile copy = ReadStoreFile(LastGoodFile());
    if (main.state == StoreFile::State::Missing && copy.state == StoreFile::State::Missing) return;

    std::string what = main.state == StoreFile::State::Missing ? _file.string() + " is missing"
                                                                : _file.string() + " is damaged (" + main.reason + ")";
    if (main.state == StoreFile::State::Damaged) KeepAsideLocked(_file, main.reason);
    if (copy.state == StoreFile::State::Good) {
        _values = std::move(copy.values);
        _unsaved = true; // the next save puts the recovered values back in the file
        // A missing file is an interrupted save, not damage: the copy then holds the last save itself.
        if (main.state == StoreFile::State::Missing)
            Log::Warning("Prefs: " + what + "; loaded the last good copy " + LastGoodFile().string());
        else
            Log::Error("Prefs: " + what + "; loaded the last good copy " + LastGoodFile().string() +
                       ", which holds the save before the last one");
        return;
    }
    if (copy.state == StoreFile::State::Damaged) {
        KeepAsideLocked(LastGoodFile(), copy.reason);
        what += " and its last good copy is damaged too (" + copy.reason + ")";
    }
    Log::Error("Prefs: " + what + "; started from defaults");
}

void Prefs::KeepAsideLocked(const fs::path& file, const std::string& reason)
{
    // A reader that does not own the folder leaves every file where it is.
    if (!_lock) return;
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        std::error_code ec;
        const bool taken = fs::exists(aside, ec);
        if (ec) break;
        if (taken) continue;
        fs::rename(file, aside, ec);
        if (ec) break;
        Log::Warning("Prefs: kept the damaged " + file.string() + " as " + aside.string());
        return;
    }
    Log::Warning("Prefs: could not keep a copy of the damaged " + file.string() + " (" + reason + ")");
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
    // The old folder is no longer written by this store; a save takes the new folder's lock.
    prefs._lock.reset();
    prefs._file = std::move(file);
    prefs.LoadLocked();
}

} // namespace engine
