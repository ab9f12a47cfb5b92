#include "game/core/ContentLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace game {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// ---- messages ---------------------------------------------------------------------------------

// Error texts may travel into JSON logs later, so they carry no broken UTF-8.
std::string AsciiOnly(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return out;
}

// A quoted text from the content, cut short on a character boundary.
std::string Quote(std::string_view text)
{
    constexpr std::size_t MaxLength = 48;
    std::string out = "\"";
    if (text.size() <= MaxLength) {
        out += text;
    } else {
        std::size_t cut = MaxLength;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        out += text.substr(0, cut);
        out += "...";
    }
    return out + "\"";
}

// What a wrong value was, for "expected X, got Y".
std::string Describe(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string: return "text " + Quote(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number " + value.dump();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    default: return value.type_name();
    }
}

std::string Expected(std::string_view what, const Json& value)
{
    return "expected " + std::string(what) + ", got " + Describe(value);
}

std::string Member(const std::string& path, std::string_view name)
{
    return path.empty() ? std::string(name) : path + "." + std::string(name);
}

std::string Element(const std::string& path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// Collects the errors of one file.
class Report {
public:
    Report(std::string file, std::vector<std::string>& errors) : _file(std::move(file)), _errors(errors) {}

    void Error(const std::string& path, const std::string& message)
    {
        _errors.push_back(_file + ": " + (path.empty() ? "(root)" : path) + ": " + message);
    }
    void FileError(const std::string& message) { _errors.push_back(_file + ": " + message); }

private:
    std::string _file;
    std::vector<std::string>& _errors;
};

// ---- values -----------------------------------------------------------------------------------
// Each reader writes `out` only when the value is good, so a bad field keeps its default.

bool ReadValue(Report& report, const Json& value, const std::string& path, int32_t& out)
{
    if (!value.is_number_integer()) {
        report.Error(path, Expected("an integer", value));
        return false;
    }
    constexpr auto Min = std::numeric_limits<int32_t>::min();
    constexpr auto Max = std::numeric_limits<int32_t>::max();
    const bool inRange = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(Max)
                                                    : value.get<int64_t>() >= Min && value.get<int64_t>() <= Max;
    if (!inRange) {
        report.Error(path, value.dump() + " is outside the 32-bit integer range");
        return false;
    }
    out = static_cast<int32_t>(value.get<int64_t>());
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, float& out)
{
    if (!value.is_number()) {
        report.Error(path, Expected("a number", value));
        return false;
    }
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        report.Error(path, value.dump() + " is outside the 32-bit real range");
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, bool& out)
{
    if (!value.is_boolean()) {
        report.Error(path, Expected("true or false", value));
        return false;
    }
    out = value.get<bool>();
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, std::string& out)
{
    if (!value.is_string()) {
        report.Error(path, Expected("a text", value));
        return false;
    }
    out = value.get<std::string>();
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::AssetKey& out)
{
    std::string key;
    if (!ReadValue(report, value, path, key)) return false;
    out = engine::AssetKey(std::move(key));
    return true;
}

bool ReadValue(Report& report, const Json& value, const std::string& path, engine::Vector3& out)
{
    if (!value.is_array() || value.size() != 3) {
        report.Error(path, Expected("[x, y, z]", value));
        return false;
    }
    engine::Vector3 v;
    bool good = ReadValue(report, value[0], Element(path, 0), v.x);
    good = ReadValue(report, value[1], Element(path, 1), v.y) && good;
    good = ReadValue(report, value[2], Element(path, 2), v.z) && good;
    if (good) out = v;
    return good;
}

template <class E>
    requires std::is_enum_v<E>
bool ReadValue(Report& report, const Json& value, const std::string& path, E& out)
{
    const std::string typeName(EnumTypeName(E{}));
    if (!value.is_string()) {
        report.Error(path, Expected("a " + typeName + " name", value));
        return false;
    }
    const auto& name = value.get_ref<const std::string&>();
    if (!TryParse(name, out)) {
        report.Error(path, "unknown " + typeName + " " + Quote(name));
        return false;
    }
    return true;
}

// A list of plain values; a bad element is reported and left out.
template <class T>
bool ReadValue(Report& report, const Json& value, const std::string& path, std::vector<T>& out)
{
    if (!value.is_array()) {
        report.Error(path, Expected("an array", value));
        return false;
    }
    std::vector<T> list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        T element{};
        if (ReadValue(report, value[i], Element(path, i), element)) list.push_back(std::move(element));
    }
    out = std::move(list);
    return true;
}

// ---- objects ----------------------------------------------------------------------------------

// Reads the fields of one JSON object by name. Every name asked for counts as known; Finish
// reports the fields that nobody asked for, so a misspelt field never passes silently.
class Fields {
public:
    Fields(Report& report, const Json& object, std::string path)
        : _report(report), _object(object), _path(std::move(path)) {}

    Report& Reporter() { return _report; }
    const std::string& Path() const { return _path; }
    std::string PathOf(std::string_view name) const { return Member(_path, name); }

    // The field's value, or nullptr when absent.
    const Json* Take(std::string_view name)
    {
        _known.emplace(name);
        const auto it = _object.find(name);
        return it == _object.end() ? nullptr : &*it;
    }

    template <class T>
    void Read(std::string_view name, T& out)
    {
        if (const Json* value = Take(name)) ReadValue(_report, *value, PathOf(name), out);
    }

    // A reference by id to a record of `table`; an empty id or a missing field means none.
    template <class T>
    void Reference(std::string_view name, RecordTable<T>& table, std::string_view kind, T*& out)
    {
        std::string id;
        const Json* value = Take(name);
        if (value == nullptr || !ReadValue(_report, *value, PathOf(name), id)) return;
        if (id.empty()) {
            out = nullptr;
        } else if (T* record = table.Find(id)) {
            out = record;
        } else {
            _report.Error(PathOf(name), "unknown " + std::string(kind) + " id " + Quote(id));
        }
    }

    // The record's key: a required, non-empty text.
    bool RequiredId(std::string_view name, std::string& out)
    {
        const Json* value = Take(name);
        if (value == nullptr) {
            _report.Error(_path, "missing \"" + std::string(name) + "\"");
            return false;
        }
        std::string id;
        if (!ReadValue(_report, *value, PathOf(name), id)) return false;
        if (id.empty()) {
            _report.Error(PathOf(name), "empty id");
            return false;
        }
        out = std::move(id);
        return true;
    }

    // A list of objects, each handed to read(Fields&) and then checked for unknown fields.
    template <class F>
    void Objects(std::string_view name, F&& read)
    {
        if (const Json* value = Take(name)) ForEachObject(_report, *value, PathOf(name), std::forward<F>(read));
    }

    void Finish()
    {
        for (const auto& item : _object.items()) {
            if (!_known.contains(item.key())) _report.Error(Member(_path, item.key()), "unknown field");
        }
    }

    template <class F>
    static void ForEachObject(Report& report, const Json& array, const std::string& path, F&& read)
    {
        if (!array.is_array()) {
            report.Error(path, Expected("an array", array));
            return;
        }
        for (std::size_t i = 0; i < array.size(); ++i) {
            const std::string elementPath = Element(path, i);
            if (!array[i].is_object()) {
                report.Error(elementPath, Expected("an object", array[i]));
                continue;
            }
            Fields fields(report, array[i], elementPath);
            read(fields);
            fields.Finish();
        }
    }

private:
    Report& _report;
    const Json& _object;
    std::string _path;
    std::set<std::string, std::less<>> _known;
};

// ---- records ----------------------------------------------------------------------------------

void ReadProjectile(Fields& f, ProjectileConfig& p)
{
    f.Read("projectileReference", p.projectileReference);
    f.Read("speed", p.speed);
    f.Read("lifeTime", p.lifeTime);
    f.Read("damage", p.damage);
    f.Read("muzzleVfx", p.muzzleVfx);
    f.Read("muzzleVfxLifetime", p.muzzleVfxLifetime);
    f.Read("impactVfx", p.impactVfx);
    f.Read("impactVfxLifetime", p.impactVfxLifetime);
}

void ReadWeapon(Fields& f, WeaponConfig& w, ContentDatabase& db)
{
    f.Read("weaponType", w.weaponType);
    f.Read("fireRate", w.fireRate);
    f.Read("projectilesPerShot", w.projectilesPerShot);
    f.Read("spreadAngle", w.spreadAngle);
    f.Reference("projectileConfig", db.Projectiles(), "projectile", w.projectileConfig);
    f.Read("gunModelReference", w.gunModelReference);
    f.Read("animatorOverride", w.animatorOverride);
}

void ReadSquadLayoutConfig(Fields& f, SquadLayoutConfig& config)
{
    f.Objects("layouts", [&](Fields& entry) {
        SquadLayout layout;
        entry.Read("characterCount", layout.characterCount);
        entry.Read("characterOffsets", layout.characterOffsets);
        config.layouts.push_back(std::move(layout));
    });
}

void ReadStage(Fields& f, StageConfig& s)
{
    f.Read("stageName", s.stageName);
    f.Read("startLevelIndex", s.startLevelIndex);
    f.Read("levelCount", s.levelCount);
    f.Read("environmentPrefab", s.environmentPrefab);
}

// addPlayerId is a plain text in the record, but content that names no known character is a typo.
void ReadCharacterId(Fields& f, std::string_view name, const ContentDatabase& db, std::string& out)
{
    std::string id;
    const Json* value = f.Take(name);
    if (value == nullptr || !ReadValue(f.Reporter(), *value, f.PathOf(name), id)) return;
    if (!id.empty() && db.FindCharacter(id) == nullptr) {
        f.Reporter().Error(f.PathOf(name), "unknown character id " + Quote(id));
        return;
    }
    out = std::move(id);
}

void ReadLaneEntry(Fields& f, LanePowerupEntry& e, ContentDatabase& db)
{
    f.Read("eventType", e.eventType);
    f.Reference("weaponConfig", db.Weapons(), "weapon", e.weaponConfig);
    f.Read("weaponDisplayPrefab", e.weaponDisplayPrefab);
    f.Read("weaponHitPoints", e.weaponHitPoints);
    f.Reference("bulletProjectileConfig", db.Projectiles(), "projectile", e.bulletProjectileConfig);
    f.Read("bulletPowerupHitPoints", e.bulletPowerupHitPoints);
    f.Read("bulletMultiplier", e.bulletMultiplier);
    f.Read("dynamicCloneStartPoints", e.dynamicCloneStartPoints);
    f.Read("staticOperation", e.staticOperation);
    f.Read("staticOperationValue", e.staticOperationValue);
    f.Read("staticStartPoints", e.staticStartPoints);
    f.Read("emptyHitPoints", e.emptyHitPoints);
    ReadCharacterId(f, "addPlayerId", db, e.addPlayerId);
    f.Read("addPlayerHitPoints", e.addPlayerHitPoints);
    f.Read("keepAddedPlayerOnWin", e.keepAddedPlayerOnWin);
    f.Read("bombHitPoints", e.bombHitPoints);
    f.Read("bombExplosionRadius", e.bombExplosionRadius);
    f.Read("fighterJetHitPoints", e.fighterJetHitPoints);
    f.Read("fighterJetExplosionRadius", e.fighterJetExplosionRadius);
}

void ReadEvent(Fields& f, LevelConfig::LevelEvent& e, ContentDatabase& db)
{
    f.Read("id", e.id);
    f.Read("delayFromPrevious", e.delayFromPrevious);
    f.Read("eventType", e.eventType);
    f.Read("lane", e.lane);
    f.Read("slot", e.slot);
    f.Reference("weaponConfig", db.Weapons(), "weapon", e.weaponConfig);
    f.Read("weaponDisplayPrefab", e.weaponDisplayPrefab);
    f.Read("weaponHitPoints", e.weaponHitPoints);
    f.Reference("bulletProjectileConfig", db.Projectiles(), "projectile", e.bulletProjectileConfig);
    f.Read("bulletPowerupHitPoints", e.bulletPowerupHitPoints);
    f.Read("bulletMultiplier", e.bulletMultiplier);
    f.Read("emptyPowerupHitPoints", e.emptyPowerupHitPoints);
    ReadCharacterId(f, "addPlayerId", db, e.addPlayerId);
    f.Read("addPlayerHitPoints", e.addPlayerHitPoints);
    f.Read("keepAddedPlayerOnWin", e.keepAddedPlayerOnWin);
    f.Read("bombHitPoints", e.bombHitPoints);
    f.Read("bombExplosionRadius", e.bombExplosionRadius);
    f.Read("fighterJetHitPoints", e.fighterJetHitPoints);
    f.Read("fighterJetExplosionRadius", e.fighterJetExplosionRadius);
    f.Read("dynamicCloneStartPoints", e.dynamicCloneStartPoints);
    f.Read("staticCloneOperation", e.staticCloneOperation);
    f.Read("staticCloneOperationValue", e.staticCloneOperationValue);
    f.Read("staticCloneStartPoints", e.staticCloneStartPoints);
    f.Read("enemyGroupCount", e.enemyGroupCount);
    f.Read("enemyGroupRadius", e.enemyGroupRadius);
    f.Read("enemyGroupRandomness", e.enemyGroupRandomness);
    f.Read("enemyGroupPrefabs", e.enemyGroupPrefabs);
    f.Read("enemyWavePrefabs", e.enemyWavePrefabs);
    f.Objects("lanePowerups", [&](Fields& entryFields) {
        LanePowerupEntry entry;
        ReadLaneEntry(entryFields, entry, db);
        e.lanePowerups.push_back(std::move(entry));
    });
    f.Read("enemyCount", e.enemyCount);
    f.Read("spawnInterval", e.spawnInterval);
    f.Read("waveRadius", e.waveRadius);
    f.Read("waveRandomness", e.waveRandomness);
    f.Read("useLaneSlotForWave", e.useLaneSlotForWave);
}

void ReadLevel(Fields& f, LevelConfig& level, ContentDatabase& db)
{
    f.Read("weaponPowerupPrefab", level.weaponPowerupPrefab);
    f.Read("clonePowerupPrefab", level.clonePowerupPrefab);
    f.Read("clonePowerupStaticPrefab", level.clonePowerupStaticPrefab);
    f.Read("bulletPowerupPrefab", level.bulletPowerupPrefab);
    f.Read("bulletMultiplierGatePrefab", level.bulletMultiplierGatePrefab);
    f.Read("addPlayerPowerupPrefab", level.addPlayerPowerupPrefab);
    f.Read("bombPowerupPrefab", level.bombPowerupPrefab);
    f.Read("fighterJetPowerupPrefab", level.fighterJetPowerupPrefab);
    f.Read("emptyPowerupPrefab", level.emptyPowerupPrefab);
    f.Objects("events", [&](Fields& eventFields) {
        LevelConfig::LevelEvent event;
        ReadEvent(eventFields, event, db);
        level.events.push_back(std::move(event));
    });
}

// ---- files ------------------------------------------------------------------------------------

class DirectoryLoader {
public:
    DirectoryLoader(fs::path dir, ContentLoadResult& result) : _dir(std::move(dir)), _result(result) {}

    void LoadAll()
    {
        std::error_code ec;
        if (!fs::is_directory(_dir, ec)) {
            _result.errors.push_back(Label("") + ": content folder not found");
            return;
        }
        // References point backwards only: weapons to projectiles, levels to weapons, projectiles and characters.
        ContentDatabase& db = _result.database;
        LoadTable("projectiles.json", db.Projectiles(), [&](Fields& f, ProjectileConfig& p) { ReadProjectile(f, p); });
        LoadTable("weapons.json", db.Weapons(), [&](Fields& f, WeaponConfig& w) { ReadWeapon(f, w, db); });
        LoadCharacters("characters.json");
        LoadTable("squad_layouts.json", db.SquadLayouts(),
                  [&](Fields& f, SquadLayoutConfig& c) { ReadSquadLayoutConfig(f, c); });
        LoadTable("stages.json", db.Stages(), [&](Fields& f, StageConfig& s) { ReadStage(f, s); });
        LoadLevels("levels");
    }

private:
    std::string Label(const fs::path& relative) const
    {
        return AsciiOnly((relative.empty() ? _dir : _dir / relative).generic_string());
    }

    // The file's JSON, or nothing after reporting why it cannot be used.
    std::optional<Json> ReadJson(const fs::path& relative, Report& report)
    {
        const fs::path file = _dir / relative;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            report.FileError("missing file");
            return std::nullopt;
        }
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            report.FileError("cannot be read");
            return std::nullopt;
        }
        const std::string content = text.str();
        if (content.find_first_not_of(" \t\r\n") == std::string::npos) {
            report.FileError("empty file");
            return std::nullopt;
        }
        try {
            return Json::parse(content);
        } catch (const Json::parse_error& e) {
            std::string what = e.what();
            if (const auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos)
                what.erase(0, close + 2);
            report.FileError("malformed JSON: " + AsciiOnly(what));
            return std::nullopt;
        }
    }

    // Runs one file's reading; an unexpected failure costs that file, never the process.
    template <class F>
    void Guarded(const fs::path& relative, F&& body)
    {
        Report report(Label(relative), _result.errors);
        try {
            body(report);
        } catch (const std::exception& e) {
            report.FileError(std::string("could not be read: ") + AsciiOnly(e.what()));
        }
    }

    // A file that is an array of records, each with an "id".
    template <class T, class ReadFn>
    void LoadTable(const fs::path& relative, RecordTable<T>& table, ReadFn read)
    {
        Guarded(relative, [&](Report& report) {
            const auto json = ReadJson(relative, report);
            if (!json) return;
            if (!json->is_array()) {
                report.Error("", Expected("an array of records", *json));
                return;
            }
            Fields::ForEachObject(report, *json, "", [&](Fields& f) {
                std::string id;
                const bool hasId = f.RequiredId("id", id);
                T record;
                read(f, record);
                if (hasId && table.Add(id, std::move(record)) == nullptr)
                    report.Error(f.PathOf("id"), "duplicate id " + Quote(id));
            });
        });
    }

    void LoadCharacters(const fs::path& relative)
    {
        Guarded(relative, [&](Report& report) {
            const auto json = ReadJson(relative, report);
            if (!json) return;
            if (!json->is_object()) {
                report.Error("", Expected("an object", *json));
                return;
            }
            ContentDatabase& db = _result.database;
            Fields root(report, *json, "");
            root.Objects("characters", [&](Fields& f) {
                PlayerData character;
                const bool hasId = f.RequiredId("id", character.id);
                f.Read("displayName", character.displayName);
                f.Read("icon", character.icon);
                f.Read("prefab", character.prefab);
                f.Read("unlockLevel", character.unlockLevel);
                f.Read("currencyCost", character.currencyCost);
                if (!hasId) return;
                if (db.FindCharacter(character.id) != nullptr) {
                    report.Error(f.PathOf("id"), "duplicate id " + Quote(character.id));
                    return;
                }
                db.Characters().characters.push_back(std::move(character));
            });
            root.Finish();
        });
    }

    // Every *.json file of the folder is one level, in file-name order; its id is the file stem.
    void LoadLevels(const fs::path& relative)
    {
        Guarded(relative, [&](Report& report) {
            std::error_code ec;
            std::vector<fs::path> files;
            if (fs::is_directory(_dir / relative, ec)) {
                for (fs::directory_iterator it(_dir / relative, ec), end; !ec && it != end; it.increment(ec)) {
                    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
                }
            }
            if (ec) {
                report.FileError("folder cannot be listed: " + AsciiOnly(ec.message()));
                return;
            }
            if (files.empty()) {
                report.FileError("no level files found");
                return;
            }
            std::sort(files.begin(), files.end(),
                      [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
            for (const fs::path& file : files) LoadLevel(relative / file.filename());
        });
    }

    void LoadLevel(const fs::path& relative)
    {
        // An unreadable level still takes its place, so the indices of the levels after it hold.
        LevelConfig level;
        Guarded(relative, [&](Report& report) {
            const auto json = ReadJson(relative, report);
            if (!json) return;
            if (!json->is_object()) {
                report.Error("", Expected("an object", *json));
                return;
            }
            Fields root(report, *json, "");
            ReadLevel(root, level, _result.database);
            root.Finish();
        });
        _result.database.Levels().Add(relative.stem().string(), std::move(level));
    }

    fs::path _dir;
    ContentLoadResult& _result;
};

} // namespace

ContentLoadResult ContentLoader::Load(const std::filesystem::path& contentDir)
{
    ContentLoadResult result;
    try {
        DirectoryLoader(contentDir, result).LoadAll();
    } catch (const std::exception& e) {
        result.errors.push_back(AsciiOnly(contentDir.generic_string()) + ": could not be read: " + AsciiOnly(e.what()));
    }
    return result;
}

} // namespace game
