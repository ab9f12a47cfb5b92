// The template looks of content/templates.json: the shipped file, what each kind of bad one says,
// and that an authored value reaches the built template.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/visual/MeshRenderer.h"
#include "game/combat/EnemyHealth.h"
#include "game/core/ContentLoader.h"
#include "game/combat/ClonePlayer.h"
#include "game/core/GlobalConstants.h"
#include "game/core/IDamageable.h"
#include "game/powerups/PickupValues.h"
#include "game/squad/CloneHealth.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/scenes/TemplateLooks.h"
#include "game/scenes/Templates.h"
#include "support/WorldFixture.h"

namespace game::templates {
namespace {

namespace fs = std::filesystem;

// Returns the whole file as one string. A file that can't be opened gives an empty string instead
// of an error, which Replace then reports as its `from` text not being found.
std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the new text is on disk before the
// loader or a second Replace opens the file. `trunc` drops the old content, which matters when the
// new text is shorter.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

// Changes just the first occurrence of `from`, so each edit has to quote enough text to land on
// the entry it means. That is why the cases expect indexes such as enemies[0] or projectiles[0].
// Two calls on one file add up, since each reads what the one before wrote.
void Replace(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string text = Read(file);
    const std::size_t at = text.find(from);
    // A fatal assertion leaves this helper but not the test that called it. The test runs on with
    // the unchanged file, and this message tells that the shipped content no longer holds the
    // quoted text.
    ASSERT_NE(at, std::string::npos) << from << " is not in " << file;
    text.replace(at, from.size(), to);
    Write(file, text);
}

class TemplateLooksTest : public testing_support::WorldFixture {
protected:
    // A copy of the shipped content that a case may change.
    fs::path CopyContent()
    {
        // The old copy goes first because a test may call this once per case: each case must start
        // from the shipped content, and fs::copy without an overwrite option throws on files that
        // already exist. The copy is recursive to bring the levels folder along.
        const fs::path copy = dataFolder / "content";
        fs::remove_all(copy);
        fs::copy(SQUADLANES_CONTENT_DIR, copy, fs::copy_options::recursive);
        return copy;
    }

    // Loads the records and the looks of `dir`; the records must be good.
    static std::vector<std::string> Load(const fs::path& dir, ContentLoadResult& records, TemplateLooks& looks)
    {
        // Records are loaded first because the looks are checked against them: the guns and
        // enemies in use, the character ids, and the keys that levels name. An edit made for a
        // looks test must therefore leave the records valid, or this expectation fails before the
        // looks are judged.
        records = ContentLoader::Load(dir);
        EXPECT_TRUE(records.ok()) << (records.errors.empty() ? "" : records.errors.front());
        std::vector<std::string> errors;
        const bool ok = LoadTemplateLooks(dir, records.database, looks, errors);
        // The return value and the error list have to agree: true with an empty list, false with
        // at least one message. Callers can then look at the list alone.
        EXPECT_EQ(ok, errors.empty());
        return errors;
    }

    // Finds a template by key in the library and makes one object from it. RegisterGameTemplates
    // must have run before, as that is what puts the authored looks there. Callers check the
    // result for null before they use it.
    engine::GameObject* Build(const char* key)
    {
        return world->System<engine::Assets>().Instantiate(engine::TemplateLibrary::Find(engine::AssetKey(key)));
    }
};

TEST_F(TemplateLooksTest, ShippedLooksLoadWithoutErrors)
{
    ContentLoadResult records;
    TemplateLooks looks;
    const std::vector<std::string> errors = Load(SQUADLANES_CONTENT_DIR, records, looks);
    // The message is only evaluated when the assertion fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The counts pin the shipped content: adding or removing a look means changing them here too.
    // The error cases below also lean on them, for example members.looks[4] is the last of these
    // five.
    EXPECT_EQ(looks.members.looks.size(), 5u);
    EXPECT_EQ(looks.members.spareShirts.size(), 4u);
    EXPECT_EQ(looks.enemies.size(), 3u);
    EXPECT_EQ(looks.pickups.size(), 10u) << "the nine a level names, and the air strike's jet";
    // Fatal, because the next line indexes the first entry.
    ASSERT_FALSE(looks.projectiles.empty());
    EXPECT_EQ(looks.projectiles[0].color.a, 1.0f) << "a colour written [r, g, b] is opaque";
    ASSERT_FALSE(looks.effects.empty());
    // An alpha of 0.95 can't come from the opaque default of a three-number colour, so this shows
    // that a fourth number is read as alpha.
    EXPECT_EQ(looks.effects[0].color.a, 0.95f);
    EXPECT_EQ(looks.effects[0].kind, EffectKind::Muzzle);
}

TEST_F(TemplateLooksTest, BadLooksNameTheFileAndTheField)
{
    // Each row makes one edit that keeps the JSON well formed, unless malformed text is the point.
    // To empty `far`, for instance, the row writes `"far": [], "x": ["tree"`, so the rest of the
    // old array still has a name and a closing bracket. The missing cooldown is cut together with
    // its comma. The speed 1e-40 is above zero but below the smallest normal float, so a plain
    // test for more than zero would let it pass. When the clone takes gun/pistol, the blame falls
    // on guns[0], so the clone's key counts as taken first.
    const struct {
        const char* name;
        const char* from; // in templates.json; empty: `to` replaces the whole file
        const char* to;
        const char* says; // after "<dir>/templates.json: "
    } cases[] = {
        {"wrong type", "\"radius\": 0.09", "\"radius\": \"thin\"", "projectiles[0].radius: expected a number"},
        {"colour too short", "\"color\": [1.0, 0.86, 0.3]", "\"color\": [1.0, 0.86]",
         "projectiles[0].color: expected [r, g, b] or [r, g, b, a], got array"},
        {"colour channel not a number", "\"color\": [1.0, 0.86, 0.3]", "\"color\": [1.0, true, 0.3]",
         "projectiles[0].color[1]: expected a number, got true"},
        {"vector too short", "\"gunSlot\": [0.2, 1.28, 0.62]", "\"gunSlot\": [0.2, 1.28]", "members.gunSlot: expected [x, y, z]"},
        {"integer health", "\"health\": 20,", "\"health\": 20.5,", "enemies[0].health: expected an integer"},
        {"enemy that never arrives", "\"speed\": 1.6", "\"speed\": 0", "enemies[0].speed: 0 is outside the range the game plays"},
        {"enemy speed a denormal", "\"speed\": 1.6", "\"speed\": 1e-40", "enemies[0].speed: "},
        {"enemy far underground", "\"height\": 1.8, \"health\": 20", "\"height\": -1000, \"health\": 20", "enemies[0].height: -1000 is outside"},
        {"field named twice", "\"speed\": 1.6", "\"speed\": 1.6, \"speed\": 9", "enemies[0].speed: duplicate field"},
        {"unknown field", "\"backdrop\": \"hedge\"", "\"backdrop\": \"hedge\", \"leavy\": 1", "sceneries[0].leavy: unknown field"},
        {"unknown prop", "\"near\": [\"fence\"", "\"near\": [\"fountain\"", "sceneries[0].near[0]: unknown kind \"fountain\" (tree, pine"},
        {"no props", "\"far\": [\"tree\", \"tree\"", "\"far\": [], \"x\": [\"tree\"", "sceneries[0].far: expected a non-empty array"},
        {"haze ending before it starts", "\"fogEnd\": 80", "\"fogEnd\": 40", "sceneries[0].fogEnd: must be beyond fogStart"},
        {"unknown member field", "\"health\": 100,", "\"health\": 100, \"armour\": 5,", "members.armour: unknown field"},
        {"unknown section", "\"enemies\": [", "\"bosses\": [], \"enemies\": [", "bosses: unknown field"},
        {"missing field", ", \"cooldown\": 1.5", "", "enemies[0].cooldown: missing field"},
        {"missing section", "\"sceneries\": [", "\"scenery\": [", "sceneries: missing field"},
        {"unknown effect kind", "\"kind\": \"muzzle\", \"color\": [1.0, 0.72,", "\"kind\": \"spark\", \"color\": [1.0, 0.72,",
         "effects[0].kind: unknown kind \"spark\" (muzzle, impact, blast, plain)"},
        {"unknown shape", "\"shape\": \"cylinder\"", "\"shape\": \"drum\"", "pickups[5].shape: unknown shape \"drum\""},
        {"duplicate key", "\"key\": \"gun/rifle\"", "\"key\": \"gun/pistol\"", "guns[1].key: duplicate key \"gun/pistol\""},
        {"unknown character", "\"character\": \"sniper\"", "\"character\": \"snipper\"",
         "members.looks[4].character: unknown character id \"snipper\""},
        {"no spare shirts", "\"spareShirts\": [[0.62, 0.32, 0.86], [0.2, 0.74, 0.7], [0.95, 0.45, 0.65], [0.55, 0.55, 0.6]]",
         "\"spareShirts\": []", "members.spareShirts: needs at least one colour"},
        {"missing look for a used gun", "\"key\": \"gun/shotgun\"", "\"key\": \"gun/blunderbuss\"",
         "guns: no look for \"gun/shotgun\""},
        {"missing look for the default enemy", "\"key\": \"enemy/zombie\"", "\"key\": \"enemy/ghoul\"",
         "enemies: no look for \"enemy/zombie\""},
        {"clones in rows of none", "\"clonesPerRow\": 5", "\"clonesPerRow\": 0",
         "clones.clonesPerRow: 0 is outside the range the game plays"},
        {"unknown clone field", "\"maxClones\": 30,", "\"maxClones\": 30, \"maxClone\": 3,", "clones.maxClone: unknown field"},
        {"clone key taken by a gun", "\"key\": \"squad/clone\"", "\"key\": \"gun/pistol\"", "guns[0].key: duplicate key \"gun/pistol\""},
        {"malformed JSON", "", "{\"members\": ", "malformed JSON"},
        {"not an object", "", "[]", "(root): expected an object, got array"},
    };
    // Every row gets a fresh copy, fresh records and fresh looks, so no edit or loaded value
    // carries over to the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = CopyContent();
        const fs::path file = dir / TemplateLooksFile;
        // An empty `from` needs its own branch: find would report it at position 0, and Replace
        // would put the new text in front of the shipped file instead of replacing it.
        if (std::string(c.from).empty())
            Write(file, c.to);
        else
            Replace(file, c.from, c.to);
        ContentLoadResult records;
        TemplateLooks looks;
        const std::vector<std::string> errors = Load(dir, records, looks);
        // The loader writes paths with forward slashes, and generic_string gives the same form on
        // Windows.
        const std::string expected = file.generic_string() + ": " + c.says;
        bool found = false;
        // rfind with position 0 is a prefix test, so a row may give just the start of a message:
        // "enemies[0].speed: " accepts any complaint about that field. The match may stand
        // anywhere in the list, since one edit can break two rules: renaming sceneries to scenery
        // leaves one section missing and adds an unknown one.
        for (const std::string& e : errors) found = found || e.rfind(expected, 0) == 0;
        EXPECT_TRUE(found) << "wanted " << expected << "\ngot " << (errors.empty() ? "no error" : errors.front());
        // The looks started empty, so this shows that a failed load hands over no enemies, even
        // when the mistake is in another section.
        EXPECT_TRUE(looks.enemies.empty()) << "bad looks are not handed out";
    }
}

// A key that a level writes is blamed on the level file and the field that wrote it.
TEST_F(TemplateLooksTest, AKeyALevelNamesWithoutALookNamesTheLevelFileAndField)
{
    // The file that is edited and the file that is blamed can differ. Renaming the enemy/runner
    // look changes templates.json, but the message points to level_004.json, whose second group
    // prefab still asks for the old key.
    const struct {
        const char* name;
        const char* file; // the one edited
        const char* from;
        const char* to;
        const char* says; // the first error, after "<dir>/"
    } cases[] = {
        {"typo in a level", "levels/level_001.json", "enemy/zombie", "enemy/ghoul",
         "levels/level_001.json: events[0].enemyGroupPrefabs[0]: no look for \"enemy/ghoul\" in the enemies of templates.json"},
        {"look gone for an enemy a level uses", "templates.json", "\"key\": \"enemy/runner\"", "\"key\": \"enemy/sprinter\"",
         "levels/level_004.json: events[0].enemyGroupPrefabs[1]: no look for \"enemy/runner\" in the enemies of templates.json"},
        {"look gone for a pickup a level uses", "templates.json", "\"key\": \"pickup/bomb\"", "\"key\": \"pickup/mine\"",
         "levels/level_001.json: bombPowerupPrefab: no look for \"pickup/bomb\" in the pickups of templates.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = CopyContent();
        Replace(dir / c.file, c.from, c.to);
        ContentLoadResult records;
        TemplateLooks looks;
        // Load also expects good records, so a level with an unknown key still loads as a record.
        // The key is only found wanting when the looks are checked.
        const std::vector<std::string> errors = Load(dir, records, looks);
        ASSERT_FALSE(errors.empty());
        // Compares the whole first message, not a prefix, so the level's complaint must come ahead
        // of any other. Appending the text to `dir` as a path puts in the separator, and
        // generic_string turns it into a forward slash.
        EXPECT_EQ(errors[0], (dir / c.says).generic_string());
    }
}

TEST_F(TemplateLooksTest, AuthoredValuesReachTheBuiltTemplates)
{
    // All edits come before Load, because the templates are built from the loaded values and not
    // from the files.
    const fs::path dir = CopyContent();
    const fs::path file = dir / TemplateLooksFile;
    Replace(file, "\"color\": [1.0, 0.86, 0.3]", "\"color\": [0.1, 0.2, 0.3, 0.4]");
    Replace(file, "\"health\": 90", "\"health\": 123");
    // A character without a look of its own takes the spare shirt of its catalogue index.
    Replace(dir / "characters.json", "\"characters\": [",
            "\"characters\": [{\"id\": \"medic\", \"icon\": \"icon/medic\"}, ");
    ContentLoadResult records;
    TemplateLooks looks;
    const std::vector<std::string> errors = Load(dir, records, looks);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Fills the library that Build searches, so it has to come before the first Build.
    RegisterGameTemplates(records.database, looks);
    world->System<engine::Assets>().SetCompleteInsideCall(true);

    engine::GameObject* bullet = Build("projectile/bullet");
    ASSERT_NE(bullet, nullptr);
    ASSERT_NE(bullet->GetComponent<engine::MeshRenderer>(), nullptr);
    // The four channels differ from one another, so a swapped channel or a lost alpha would show.
    EXPECT_EQ(bullet->GetComponent<engine::MeshRenderer>()->color, (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));

    engine::GameObject* brute = Build("enemy/brute");
    ASSERT_NE(brute, nullptr);
    ASSERT_NE(brute->GetComponent<EnemyHealth>(), nullptr);
    // 123 replaces the shipped 90, so the number can only have come from the edited file.
    EXPECT_EQ(brute->GetComponent<EnemyHealth>()->maxHealth, 123);

    engine::GameObject* medic = Build("icon/medic");
    ASSERT_NE(medic, nullptr);
    ASSERT_NE(medic->GetComponent<engine::Image>(), nullptr);
    // The medic was put in front of the catalogue and has index 0, which selects spareShirts[0].
    EXPECT_EQ(medic->GetComponent<engine::Image>()->color, looks.members.spareShirts[0])
        << "the first character of the catalogue takes the first spare";
    engine::GameObject* soldier = Build("icon/soldier_a");
    ASSERT_NE(soldier, nullptr);
    // The medic moved each shipped character one place on. Had looks been matched by position, the
    // soldier would now wear another colour.
    EXPECT_EQ(soldier->GetComponent<engine::Image>()->color, (engine::Color{0.22f, 0.46f, 0.88f, 1}))
        << "a look follows its character id, not its place in the catalogue";
}

TEST_F(TemplateLooksTest, TheCloneSoldierAndTheCloneGatesTakeTheirLooksAndTheirLevelsValues)
{
    const fs::path dir = CopyContent();
    // The height is part of the searched text so that the edit hits the clone's health and not
    // that of another entry.
    Replace(dir / TemplateLooksFile, "\"height\": 1.55, \"health\": 1,", "\"height\": 1.55, \"health\": 4,");
    ContentLoadResult records;
    TemplateLooks looks;
    const std::vector<std::string> errors = Load(dir, records, looks);
    ASSERT_TRUE(errors.empty()) << errors.front();
    RegisterGameTemplates(records.database, looks);
    world->System<engine::Assets>().SetCompleteInsideCall(true);

    // The key is taken from the loaded looks, so this test holds for whatever key the content
    // gives the clone.
    engine::GameObject* clone = Build(looks.clones.key.key.c_str());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->CompareTag(GlobalConstants::Clone));
    ASSERT_NE(clone->GetComponent<CloneHealth>(), nullptr);
    EXPECT_EQ(clone->GetComponent<CloneHealth>()->maxHealth, 4);
    ASSERT_NE(clone->GetComponent<ClonePlayer>(), nullptr);

    struct Case {
        const char* key;
        LanePowerupEntry values;
        const char* label; // the big one a player reads
    };
    // Two kinds of gate with two kinds of label: a dynamic one that starts at -3 points shows the
    // signed number "-3", and a static one that multiplies by 2 shows "x2".
    LanePowerupEntry dynamic;
    dynamic.eventType = LevelEventType::ClonePowerup;
    dynamic.dynamicCloneStartPoints = -3;
    LanePowerupEntry multiply;
    multiply.eventType = LevelEventType::ClonePowerupStatic;
    multiply.staticOperation = FormationOperation::Multiply;
    multiply.staticOperationValue = 2;
    for (const Case& c : {Case{"pickup/clone", dynamic, "-3"}, Case{"pickup/clone_static", multiply, "x2"}}) {
        SCOPED_TRACE(c.key);
        engine::GameObject* gate = Build(c.key);
        ASSERT_NE(gate, nullptr);
        EXPECT_NE(gate->GetComponent<IDamageable>(), nullptr) << "the squad's shots hit it";
        EXPECT_NE(gate->GetComponent<engine::BoxCollider>(), nullptr);
        // The level's values are applied to the built object and not to its template, so one
        // template can serve gates with different numbers. The label is read afterwards because
        // this call sets its text.
        ApplyPickupValues(*gate, c.values);
        engine::Transform* label = gate->transform().Find("Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->gameObject().GetComponent<engine::WorldLabel>()->text, c.label);
    }
}

} // namespace
} // namespace game::templates
