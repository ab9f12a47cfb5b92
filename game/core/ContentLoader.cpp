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
    std::optional<Json> ReadJson(const fs::path& relative, Report& report) { return ReadJsonFile(_dir / relative, report); }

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
            if (!fs::is_directory(_dir / relative, ec)) {
                report.FileError("missing folder");
                return;
            }
            std::vector<fs::path> files;
            for (fs::directory_iterator it(_dir / relative, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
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
