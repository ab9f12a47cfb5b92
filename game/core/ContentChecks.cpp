/*
 * Walks the loaded levels to check their content without changing it. CheckEnemiesWithinReach
 * compares the farthest sideways position an event can give an enemy with the reach from
 * ShootableHalfWidth, and returns one message for each event that goes beyond it.
 * ForEachLevelTemplateKey judges nothing: it hands every valid template key to the callback. Both
 * name the level file and the place inside it, so that a finding can be traced to its source.
 */
#include "game/core/ContentChecks.h"

#include <algorithm>
#include <cmath>

#include "game/core/ContentFields.h"

namespace game {

namespace {

using content::AsciiOnly;
using content::Element;
using content::Member;
using content::Number;
using content::Quote;

std::string LevelFile(const std::filesystem::path& contentDir, std::string_view levelId)
{
    // generic_string writes forward slashes on every platform, so messages read the same
    // everywhere.
    return AsciiOnly((contentDir / "levels" / (std::string(levelId) + ".json")).generic_string());
}

} // namespace

// Adds the widest sideways offset of any default layout to the squad's own limit: a squadMaxX of 2
// and an outermost offset of -1.5 give 3.5. The absolute value lets members on the left count like
// those on the right. Without a "default" record the result is squadMaxX alone.
float ShootableHalfWidth(const ContentDatabase& content, const ShootableBand& band)
{
    float widest = 0.0f;
    if (const SquadLayoutConfig* layouts = content.SquadLayouts().Find("default"))
        for (const SquadLayout& layout : layouts->layouts)
            for (const engine::Vector3& offset : layout.characterOffsets) widest = std::max(widest, std::fabs(offset.x));
    return band.squadMaxX + widest;
}

std::vector<std::string> CheckEnemiesWithinReach(const ContentDatabase& content, const std::filesystem::path& contentDir,
                                                 const ShootableBand& band)
{
    std::vector<std::string> errors;
    const float halfWidth = ShootableHalfWidth(content, band);
    for (int level = 0; level < content.Levels().Count(); ++level) {
        const std::vector<LevelConfig::LevelEvent>& events = content.Levels().At(level)->events;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const LevelConfig::LevelEvent& e = events[i];
            const bool group = e.eventType == LevelEventType::EnemyGroup;
            // Groups are always checked, waves only when they use a lane slot, because the sum
            // below starts from a lane's x.
            if (!group && !(e.eventType == LevelEventType::EnemyWave && e.useLaneSlotForWave)) continue;
            // A negative lane turns into a huge unsigned number, so the single comparison below
            // drops both kinds of lane outside the band. Such an event gets no message here.
            const auto lane = static_cast<std::size_t>(e.lane);
            if (lane >= band.laneX.size()) continue;
            // The same clamps as the level runner: a negative spread places nothing farther.
            const float radius = std::max(0.0f, group ? e.enemyGroupRadius : e.waveRadius);
            const float randomness = std::max(0.0f, group ? e.enemyGroupRandomness : e.waveRandomness);
            // The worst case lies on the lane's outer side with radius and randomness both
            // pointing away from the centre: lane x -2, radius 1 and randomness 0.5 give 3.5.
            // Exactly at the half width still passes.
            const float farthest = std::fabs(band.laneX[lane]) + radius + randomness;
            if (farthest <= halfWidth) continue;
            const char* radiusName = group ? "enemyGroupRadius" : "waveRadius";
            const char* randomnessName = group ? "enemyGroupRandomness" : "waveRandomness";
            errors.push_back(LevelFile(contentDir, content.Levels().IdAt(level)) + ": " + Element("events", i) + ": " +
                             (group ? "enemy group " : "enemy wave ") + Quote(e.id) + " can place enemies at x = " +
                             Number(farthest) + ", beyond the " + Number(halfWidth) +
                             " the squad can shoot (lane x " + Number(band.laneX[lane]) + " + " + radiusName + " " +
                             Number(radius) + " + " + randomnessName + " " + Number(randomness) + ")");
        }
    }
    return errors;
}

// Goes level by level, first the level's pickups and then its events in order. A key used in
// several places is passed on once for each, with its own path, so a callback that wants distinct
// keys has to filter them itself.
void ForEachLevelTemplateKey(
    const ContentDatabase& content, const std::filesystem::path& contentDir,
    const std::function<void(LevelTemplateKind, const engine::AssetKey&, const std::string&, const std::string&)>& use)
{
    for (int index = 0; index < content.Levels().Count(); ++index) {
        const LevelConfig& l = *content.Levels().At(index);
        const std::string file = LevelFile(contentDir, content.Levels().IdAt(index));
        const auto need = [&](LevelTemplateKind kind, const engine::AssetKey& key, const std::string& path) {
            // Unset keys are dropped here, so the callback needs no validity test and an empty
            // optional field is not reported.
            if (key.IsValid()) use(kind, key, file, path);
        };
        const std::pair<const char*, const engine::AssetKey*> pickups[] = {
            {"weaponPowerupPrefab", &l.weaponPowerupPrefab},
            {"clonePowerupPrefab", &l.clonePowerupPrefab},
            {"clonePowerupStaticPrefab", &l.clonePowerupStaticPrefab},
            {"bulletPowerupPrefab", &l.bulletPowerupPrefab},
            {"bulletMultiplierGatePrefab", &l.bulletMultiplierGatePrefab},
            {"addPlayerPowerupPrefab", &l.addPlayerPowerupPrefab},
            {"bombPowerupPrefab", &l.bombPowerupPrefab},
            {"fighterJetPowerupPrefab", &l.fighterJetPowerupPrefab},
            {"emptyPowerupPrefab", &l.emptyPowerupPrefab},
        };
        for (const auto& [name, key] : pickups) need(LevelTemplateKind::Pickup, *key, name);
        for (std::size_t i = 0; i < l.events.size(); ++i) {
            // The event's type is not looked at, so a key set in a field that this type may not
            // use is still passed on.
            const LevelConfig::LevelEvent& e = l.events[i];
            const std::string path = Element("events", i);
            need(LevelTemplateKind::Gun, e.weaponDisplayPrefab, Member(path, "weaponDisplayPrefab"));
            for (std::size_t k = 0; k < e.enemyGroupPrefabs.size(); ++k)
                need(LevelTemplateKind::Enemy, e.enemyGroupPrefabs[k], Element(Member(path, "enemyGroupPrefabs"), k));
            for (std::size_t k = 0; k < e.enemyWavePrefabs.size(); ++k)
                need(LevelTemplateKind::Enemy, e.enemyWavePrefabs[k], Element(Member(path, "enemyWavePrefabs"), k));
            // Guns come from two places, the event itself and each of its lane powerups, and both
            // are passed on as the same kind.
            for (std::size_t k = 0; k < e.lanePowerups.size(); ++k)
                need(LevelTemplateKind::Gun, e.lanePowerups[k].weaponDisplayPrefab,
                     Member(Element(Member(path, "lanePowerups"), k), "weaponDisplayPrefab"));
        }
    }
}

} // namespace game
