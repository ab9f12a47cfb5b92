/*
 * Reads a content folder into a ContentDatabase and returns it with the errors found, carrying on
 * past bad fields, records and files so that one run shows many faults. Load gives the result to a
 * DirectoryLoader, which reads the files in an order where references find their targets already
 * added. Each file runs inside Guarded with its own Report, and the free Read functions fill one
 * record through a Fields. A bad or absent field keeps the record's default and the record is
 * usually still added, so its presence in the database does not mean that its file had no errors.
 */
#include "game/core/ContentLoader.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "game/core/ContentFields.h"

namespace game {

namespace {

using namespace content;
namespace fs = std::filesystem;

// ---- records ----------------------------------------------------------------------------------
// The ranges are what a level can be played and finished with: the upper ends keep a typo (a delay
// of a million, a thousand-hit pickup) from making a level that never ends.

constexpr int32_t MaxLevels = 10000;
constexpr Range<float> EffectSeconds{0.0f, 10.0f};
// Shared by the hit points of events and of lane entries, so a change here moves the limits of
// both.
constexpr Range<int32_t> HitPoints{1, 1000};
constexpr Range<float> ExplosionRadius{0.1f, 20.0f};
constexpr Range<int32_t> ClonePoints{-1000, 1000}; // a pickup may start below zero and be shot up
// Applied whatever operation the event or lane entry chooses.
constexpr Range<float> OperationValue{0.0f, 100.0f};
constexpr Range<float> Spread{0.0f, 6.0f}; // world units; the band check below bounds where enemies stand

// Fields are optional here: an absent one keeps the default of ProjectileConfig without an error.
// The id is not read here but by LoadTable, before this call.
void ReadProjectile(Fields& f, ProjectileConfig& p)
{
    f.Read("projectileReference", p.projectileReference);
    f.Read("speed", p.speed, Range<float>{0.5f, 100.0f});
    f.Read("lifeTime", p.lifeTime, Range<float>{0.05f, 30.0f});
    f.Read("damage", p.damage, Range<int32_t>{1, 100000});
    f.Read("muzzleVfx", p.muzzleVfx);
    f.Read("muzzleVfxLifetime", p.muzzleVfxLifetime, EffectSeconds);
    f.Read("impactVfx", p.impactVfx);
    f.Read("impactVfxLifetime", p.impactVfxLifetime, EffectSeconds);
}

void ReadWeapon(Fields& f, WeaponConfig& w, ContentDatabase& db)
{
    f.Read("weaponType", w.weaponType);
    f.Read("fireRate", w.fireRate, Range<float>{0.1f, 30.0f});
    f.Read("projectilesPerShot", w.projectilesPerShot, Range<int32_t>{1, 50});
    f.Read("spreadAngle", w.spreadAngle, Range<float>{0.0f, 180.0f});
    // Stores a pointer into the projectile table, which stays valid because the table holds its
    // records by unique_ptr. An unknown id is reported and leaves the pointer as it was.
    f.Reference("projectileConfig", db.Projectiles(), "projectile", w.projectileConfig);
    f.Read("gunModelReference", w.gunModelReference);
    f.Read("animatorOverride", w.animatorOverride);
}

void ReadSquadLayoutConfig(Fields& f, SquadLayoutConfig& config)
{
    // ForEachObject runs Finish on entry after this body, so each allowed field has to be read
    // here or it is reported as unknown. A layout with a bad field is still added, with the
    // default in that field's place.
    f.Objects("layouts", [&](Fields& entry) {
        SquadLayout layout;
        entry.Read("characterCount", layout.characterCount, Range<int32_t>{1, 1000});
        entry.Read("characterOffsets", layout.characterOffsets, Range<float>{-10.0f, 10.0f});
        config.layouts.push_back(std::move(layout));
    });
}

void ReadStage(Fields& f, StageConfig& s)
{
    f.Read("stageName", s.stageName);
    // An index runs from 0 to 9999 where the count below runs from 1 to 10000. Stages load before
    // levels, so neither can be compared with the number of levels here.
    f.Read("startLevelIndex", s.startLevelIndex, Range<int32_t>{0, MaxLevels - 1});
    f.Read("levelCount", s.levelCount, Range<int32_t>{1, MaxLevels});
    f.Read("environmentPrefab", s.environmentPrefab);
}

// addPlayerId is a plain text in the record, but content that names no known character is a typo.
void ReadCharacterId(Fields& f, std::string_view name, const ContentDatabase& db, std::string& out)
{
    std::string id;
    // Uses Take rather than Read so that the id can be checked before out is written. An empty
    // text is accepted and stored; an unknown id is reported and leaves out unchanged.
    const Json* value = f.Take(name);
    if (value == nullptr || !ReadValue(f.Reporter(), *value, f.PathOf(name), id)) return;
    if (!id.empty() && db.FindCharacter(id) == nullptr) {
        f.Reporter().Error(f.PathOf(name), "unknown character id " + Quote(id));
        return;
    }
    out = std::move(id);
}

// Reads the fields of all entry types whatever eventType says, so a bombHitPoints of 0 is an error
// even in an entry that is no bomb.
void ReadLaneEntry(Fields& f, LanePowerupEntry& e, ContentDatabase& db)
{
    f.Read("eventType", e.eventType);
    f.Reference("weaponConfig", db.Weapons(), "weapon", e.weaponConfig);
    f.Read("weaponDisplayPrefab", e.weaponDisplayPrefab);
    f.Read("weaponHitPoints", e.weaponHitPoints, HitPoints);
    f.Reference("bulletProjectileConfig", db.Projectiles(), "projectile", e.bulletProjectileConfig);
    f.Read("bulletPowerupHitPoints", e.bulletPowerupHitPoints, HitPoints);
    f.Read("bulletMultiplier", e.bulletMultiplier, Range<int32_t>{1, 50});
    f.Read("dynamicCloneStartPoints", e.dynamicCloneStartPoints, ClonePoints);
    f.Read("staticOperation", e.staticOperation);
    f.Read("staticOperationValue", e.staticOperationValue, OperationValue);
    f.Read("staticStartPoints", e.staticStartPoints, ClonePoints);
    f.Read("emptyHitPoints", e.emptyHitPoints, HitPoints);
    ReadCharacterId(f, "addPlayerId", db, e.addPlayerId);
    f.Read("addPlayerHitPoints", e.addPlayerHitPoints, HitPoints);
    f.Read("keepAddedPlayerOnWin", e.keepAddedPlayerOnWin);
    f.Read("bombHitPoints", e.bombHitPoints, HitPoints);
    f.Read("bombExplosionRadius", e.bombExplosionRadius, ExplosionRadius);
    f.Read("fighterJetHitPoints", e.fighterJetHitPoints, HitPoints);
    f.Read("fighterJetExplosionRadius", e.fighterJetExplosionRadius, ExplosionRadius);
}

// As with lane entries, the fields of all event types are read and checked whatever eventType
// says. A field added to LevelEvent needs a line here, or levels that use it get an "unknown
// field" error.
void ReadEvent(Fields& f, LevelConfig::LevelEvent& e, ContentDatabase& db)
{
    // Optional, unlike the id of a table record, which goes through RequiredId.
    f.Read("id", e.id);
    f.Read("delayFromPrevious", e.delayFromPrevious, Range<float>{0.0f, 120.0f});
    f.Read("eventType", e.eventType);
    f.Read("lane", e.lane);
    f.Read("slot", e.slot);
    f.Reference("weaponConfig", db.Weapons(), "weapon", e.weaponConfig);
    f.Read("weaponDisplayPrefab", e.weaponDisplayPrefab);
    f.Read("weaponHitPoints", e.weaponHitPoints, HitPoints);
    f.Reference("bulletProjectileConfig", db.Projectiles(), "projectile", e.bulletProjectileConfig);
    f.Read("bulletPowerupHitPoints", e.bulletPowerupHitPoints, HitPoints);
    f.Read("bulletMultiplier", e.bulletMultiplier, Range<int32_t>{1, 50});
    f.Read("emptyPowerupHitPoints", e.emptyPowerupHitPoints, HitPoints);
    ReadCharacterId(f, "addPlayerId", db, e.addPlayerId);
    f.Read("addPlayerHitPoints", e.addPlayerHitPoints, HitPoints);
    f.Read("keepAddedPlayerOnWin", e.keepAddedPlayerOnWin);
    f.Read("bombHitPoints", e.bombHitPoints, HitPoints);
    f.Read("bombExplosionRadius", e.bombExplosionRadius, ExplosionRadius);
    f.Read("fighterJetHitPoints", e.fighterJetHitPoints, HitPoints);
    f.Read("fighterJetExplosionRadius", e.fighterJetExplosionRadius, ExplosionRadius);
    f.Read("dynamicCloneStartPoints", e.dynamicCloneStartPoints, ClonePoints);
    f.Read("staticCloneOperation", e.staticCloneOperation);
    f.Read("staticCloneOperationValue", e.staticCloneOperationValue, OperationValue);
    f.Read("staticCloneStartPoints", e.staticCloneStartPoints, ClonePoints);
    f.Read("enemyGroupCount", e.enemyGroupCount, Range<int32_t>{1, 200});
    // Radius and randomness are limited one by one, so 6 and 6 both pass here; their sum together
    // with the lane position is the concern of CheckEnemiesWithinReach.
    f.Read("enemyGroupRadius", e.enemyGroupRadius, Spread);
    f.Read("enemyGroupRandomness", e.enemyGroupRandomness, Spread);
    f.Read("enemyGroupPrefabs", e.enemyGroupPrefabs);
    f.Read("enemyWavePrefabs", e.enemyWavePrefabs);
    // The nested list gets its own Fields for each entry, so errors carry the full path, such as
    // events[3].lanePowerups[1].weaponHitPoints.
    f.Objects("lanePowerups", [&](Fields& entryFields) {
        LanePowerupEntry entry;
        ReadLaneEntry(entryFields, entry, db);
        e.lanePowerups.push_back(std::move(entry));
    });
    f.Read("enemyCount", e.enemyCount, Range<int32_t>{1, 200});
    f.Read("spawnInterval", e.spawnInterval, Range<float>{0.1f, 30.0f});
    f.Read("waveRadius", e.waveRadius, Spread);
    f.Read("waveRandomness", e.waveRandomness, Spread);
    f.Read("useLaneSlotForWave", e.useLaneSlotForWave);
}

// Leaves Finish to LoadLevel, which owns the root Fields. The weapon, projectile and character
// records in db have to be loaded by now, or the ids that events name are reported as unknown.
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
    // Events are appended in file order. One with bad fields still takes its place, while an
    // element that is no object is reported and skipped.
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
        // Stops at once when the folder is absent; otherwise each expected file would add its own
        // "missing file" error.
        if (!fs::is_directory(_dir, ec)) {
            _result.errors.push_back(Label("") + ": content folder not found");
            return;
        }
        // References point backwards only: weapons to projectiles, levels to weapons, projectiles and characters.
        ContentDatabase& db = _result.database;
        // A file that fails does not stop the ones after it, but the ids it should have supplied
        // then show up as unknown in the records that name them.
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
        // An empty relative path stands for the folder itself, as joining it would leave a
        // trailing separator. generic_string writes forward slashes, so the texts look alike on
        // each platform.
        return AsciiOnly((relative.empty() ? _dir : _dir / relative).generic_string());
    }

    // The file's JSON, or nothing after reporting why it cannot be used.
    std::optional<Json> ReadJson(const fs::path& relative, Report& report) { return ReadJsonFile(_dir / relative, report); }

    // Runs one file's reading; an unexpected failure costs that file, never the process.
    template <class F>
    void Guarded(const fs::path& relative, F&& body)
    {
        // Report appends straight to the shared list, so errors found before body throws are kept
        // and the exception adds one more.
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
            // The empty path makes the records [0], [1] and so on in the error texts.
            Fields::ForEachObject(report, *json, "", [&](Fields& f) {
                std::string id;
                // The outcome is only remembered, not acted on yet. Leaving here would hide the
                // record's other faults, and Finish would then report its unread fields as
                // unknown.
                const bool hasId = f.RequiredId("id", id);
                T record;
                read(f, record);
                // An empty id never gets this far, so nullptr can only mean that the id is taken;
                // the first record stays and this one is dropped. Add gets a copy of id because
                // the message still needs it.
                if (hasId && table.Add(id, std::move(record)) == nullptr)
                    report.Error(f.PathOf("id"), "duplicate id " + Quote(id));
            });
        });
    }

    // Not done by LoadTable, because the file is an object around a "characters" list and the id
    // is stored inside the record.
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
                // 0: never by a level, so a character with a price is only bought.
                f.Read("unlockLevel", character.unlockLevel, Range<int32_t>{0, MaxLevels});
                f.Read("currencyCost", character.currencyCost, Range<int32_t>{0, 1000000});
                // Comes after the reads for the same reason as in LoadTable: the other fields are
                // checked and count as known even when the id is bad.
                if (!hasId) return;
                // The catalogue is a plain list that accepts repeated ids, so uniqueness has to be
                // checked before the push_back.
                if (db.FindCharacter(character.id) != nullptr) {
                    report.Error(f.PathOf("id"), "duplicate id " + Quote(character.id));
                    return;
                }
                db.Characters().characters.push_back(std::move(character));
            });
            // Reports anything beside "characters" at the top of the file; the entries were
            // finished one by one by Objects.
            root.Finish();
        });
    }

    // Every *.json file of the folder is one level, in file-name order; its id is the file stem.
    void LoadLevels(const fs::path& relative)
    {
        Guarded(relative, [&](Report& report) {
            std::error_code ec;
            if (!fs::is_directory(_dir / relative, ec)) {
                report.FileError("missing folder");
                return;
            }
            std::vector<fs::path> files;
            // increment(ec) sets ec instead of throwing, and the loop tests ec first, so a failed
            // step ends the listing and is reported below.
            for (fs::directory_iterator it(_dir / relative, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
            }
            if (ec) {
                // Loads no level at all in this case: a partial list would give the levels after a
                // gap the wrong index.
                report.FileError("folder cannot be listed: " + AsciiOnly(ec.message()));
                return;
            }
            if (files.empty()) {
                report.FileError("no level files found");
                return;
            }
            // Directory order is unspecified, while the position in the table is the level index,
            // so the order has to be fixed here. Names compare as text, which puts 10.json before
            // 2.json; numbered files need leading zeros.
            std::sort(files.begin(), files.end(),
                      [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
            // Passes the path relative to the content folder, because Label and ReadJson both put
            // _dir in front.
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
            // Fills level in place, so an exception halfway leaves the events read so far, and
            // those are what gets added.
            ReadLevel(root, level, _result.database);
            root.Finish();
        });
        // Stands after Guarded so that it also runs when reading failed. The stems differ because
        // the files share one folder and one extension; levels/003.json gets the id 003.
        _result.database.Levels().Add(relative.stem().string(), std::move(level));
    }

    fs::path _dir;
    // Filled in place and owned by the caller, so it has to outlive the loader.
    ContentLoadResult& _result;
};

} // namespace

ContentLoadResult ContentLoader::Load(const std::filesystem::path& contentDir)
{
    ContentLoadResult result;
    try {
        // Guarded handles failures within a file; this catch takes those outside one, such as
        // while building a label. The result is declared before the try, so records and errors
        // gathered up to then are still returned.
        DirectoryLoader(contentDir, result).LoadAll();
    } catch (const std::exception& e) {
        result.errors.push_back(AsciiOnly(contentDir.generic_string()) + ": could not be read: " + AsciiOnly(e.what()));
    }
    return result;
}

} // namespace game
