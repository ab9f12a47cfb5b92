/*
 * Reads templates.json into look records and checks them against the game's content, handing them
 * over only when no problem was found. LoadTemplateLooks parses the file, LooksReader turns its
 * sections into records, and CheckUse then searches for content keys that have no record. The
 * Require helpers take a field, report it if it is missing and pass it to the reader for its type.
 * Problems are collected instead of stopping at the first, so one load can show many. The error
 * list is shared along the whole path, and its growth decides the result.
 */
#include "game/scenes/TemplateLooks.h"

#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <string_view>
#include <utility>

#include "game/core/ContentChecks.h"
#include "game/core/ContentFields.h"
#include "game/scenes/TemplatesEnemies.h"

namespace game::templates {

namespace {

using namespace content;
using engine::Color;

// ---- fields -----------------------------------------------------------------------------------
// Every field of a look is required: a forgotten size or colour would draw something silently wrong.

bool ReadColor(Report& report, const Json& value, const std::string& path, Color& out)
{
    // A wrong type or count is one error on the colour as a whole, and its channels are then not
    // looked at.
    if (!value.is_array() || (value.size() != 3 && value.size() != 4)) {
        report.Error(path, Expected("[r, g, b] or [r, g, b, a]", value));
        return false;
    }
    Color color; // alpha stays 1 when left out
    float* channels[] = {&color.r, &color.g, &color.b, &color.a};
    bool good = true;
    // ReadValue stands before `good` in the && so that it still runs after a failure: with a bad
    // red and a bad blue, both are reported.
    for (std::size_t i = 0; i < value.size(); ++i)
        good = ReadValue(report, value[i], Element(path, i), *channels[i]) && good;
    // A partly read colour is dropped, and the caller's value stays as it was.
    if (good) out = color;
    return good;
}

// Returns the field's value, or null after reporting it as missing. Callers simply skip a null,
// since the error is already recorded.
const Json* TakeRequired(Fields& f, std::string_view name)
{
    const Json* value = f.Take(name);
    if (value == nullptr) f.Reporter().Error(f.PathOf(name), "missing field");
    return value;
}

// For a Color this plain function is chosen over the template below, because a non-template wins
// when both match equally well. That is how colours get ReadColor's rule of three or four
// channels.
void Require(Fields& f, std::string_view name, Color& out)
{
    if (const Json* value = TakeRequired(f, name)) ReadColor(f.Reporter(), *value, f.PathOf(name), out);
}

// The general case, for types that ReadValue reads by itself. `limit` is passed on unchanged, so
// fields with and without a range share this code.
template <class T, class... Limit>
void Require(Fields& f, std::string_view name, T& out, Limit... limit)
{
    if (const Json* value = TakeRequired(f, name)) ReadValue(f.Reporter(), *value, f.PathOf(name), out, limit...);
}

// What a level can be played and finished with: an enemy that never arrives or cannot be killed
// makes a level that never ends.
constexpr Range<float> FigureHeight{0.5f, 5.0f};
// Shared by members, clones and enemies; the lower bound keeps them from starting at zero health.
constexpr Range<int32_t> Health{1, 100000};
// Starts above zero, so a size of 0 is reported instead of giving a shape nobody can see.
constexpr Range<float> Size{0.01f, 10.0f};

// Shapes are written as names: the text is read first, then looked up by the engine. An unknown
// name leaves `out` as it was.
void Require(Fields& f, std::string_view name, engine::MeshShape& out)
{
    std::string text;
    const Json* value = TakeRequired(f, name);
    if (value == nullptr || !ReadValue(f.Reporter(), *value, f.PathOf(name), text)) return;
    if (const auto shape = engine::MeshShapeFromName(text)) {
        out = *shape;
    } else {
        f.Reporter().Error(f.PathOf(name), "unknown shape " + Quote(text));
    }
}

// Names of a kind, in the order of its values.
template <class E, std::size_t N>
using KindNames = std::array<std::pair<const char*, E>, N>;

// The count has to equal the number of entries. Too small a count does not compile, while too
// large a one would pad the table with null names, which ReadKind would then compare with the
// text.
constexpr KindNames<EffectKind, 4> EffectNames{{{"muzzle", EffectKind::Muzzle},
                                                {"impact", EffectKind::Impact},
                                                {"blast", EffectKind::Blast},
                                                {"plain", EffectKind::Plain}}};
// A new PropKind needs an entry here, and a higher count, before the file can name it. ReadKind
// searches by name, so the order shows only in its error message.
constexpr KindNames<PropKind, 9> PropNames{{{"tree", PropKind::Tree},
                                            {"pine", PropKind::Pine},
                                            {"bush", PropKind::Bush},
                                            {"rock", PropKind::Rock},
                                            {"fence", PropKind::Fence},
                                            {"lamp", PropKind::Lamp},
                                            {"ruin", PropKind::Ruin},
                                            {"deadTree", PropKind::DeadTree},
                                            {"flowers", PropKind::Flowers}}};
constexpr KindNames<BackdropKind, 2> BackdropNames{{{"hedge", BackdropKind::Hedge}, {"wall", BackdropKind::Wall}}};

// Searches the table from the front and collects the names it passes. When none matches, that
// collection is complete and goes into the message: for a backdrop of "fence" it ends in (hedge,
// wall).
template <class E, std::size_t N>
bool ReadKind(Report& report, const Json& value, const std::string& path, const KindNames<E, N>& names, E& out)
{
    std::string text;
    if (!ReadValue(report, value, path, text)) return false;
    std::string known;
    for (const auto& [name, kind] : names) {
        if (text == name) {
            out = kind;
            return true;
        }
        known += (known.empty() ? "" : ", ") + std::string(name);
    }
    report.Error(path, "unknown kind " + Quote(text) + " (" + known + ")");
    return false;
}

// The enum is deduced from both the field and the table, so pairing a field with another enum's
// table does not compile.
template <class E, std::size_t N>
void RequireKind(Fields& f, std::string_view name, E& out, const KindNames<E, N>& names)
{
    if (const Json* value = TakeRequired(f, name)) ReadKind(f.Reporter(), *value, f.PathOf(name), names, out);
}

// A required, non-empty array of kinds.
template <class E, std::size_t N>
void RequireKinds(Fields& f, std::string_view name, std::vector<E>& out, const KindNames<E, N>& names)
{
    const Json* value = TakeRequired(f, name);
    if (value == nullptr) return;
    const std::string path = f.PathOf(name);
    // An empty array is refused like a wrong type, so a successful load leaves at least one kind
    // in the list.
    if (!value->is_array() || value->empty()) {
        f.Reporter().Error(path, Expected("a non-empty array", *value));
        return;
    }
    for (std::size_t i = 0; i < value->size(); ++i) {
        // A bad element is reported under its own index and left out, and the loop goes on to
        // check the rest.
        E kind{};
        if (ReadKind(f.Reporter(), (*value)[i], Element(path, i), names, kind)) out.push_back(kind);
    }
}

// A required array of objects, each handed to read(Fields&).
template <class F>
void RequireObjects(Fields& f, std::string_view name, F&& read)
{
    if (const Json* value = TakeRequired(f, name))
        Fields::ForEachObject(f.Reporter(), *value, f.PathOf(name), std::forward<F>(read));
}

// ---- records ----------------------------------------------------------------------------------

class LooksReader {
public:
    // One reader serves one load: the keys it has seen stay in _keys, so reading the same file
    // again with it would report them as duplicates.
    explicit LooksReader(Report& report) : _report(report) {}

    // Members and clones are single objects with their own readers; the other sections are arrays
    // with a callback each. Clones are read before the arrays, so if an enemy repeats the clone's
    // key, the error falls on the enemy. A bad section does not keep the next one from being read.
    void Read(Fields& root, TemplateLooks& out)
    {
        if (const Json* members = TakeRequired(root, "members")) ReadMembers(*members, out.members);
        if (const Json* clones = TakeRequired(root, "clones")) ReadClones(*clones, out.clones);
        // The record is added even if some of its fields were bad. The load fails anyway, and
        // having the key in the list keeps CheckUse from also claiming that the look is missing.
        RequireObjects(root, "enemies", [&](Fields& f) {
            EnemyLook look;
            Key(f, look.key);
            Require(f, "skin", look.skin);
            Require(f, "shirt", look.shirt);
            Require(f, "height", look.height, FigureHeight);
            Require(f, "health", look.health, Health);
            // Speed and cooldown start above zero, so an enemy moves and pauses between swings.
            // Damage may be 0, which allows a harmless enemy.
            Require(f, "speed", look.speed, Range<float>{0.1f, 20.0f});
            Require(f, "damage", look.damage, Range<float>{0.0f, 100000.0f});
            Require(f, "cooldown", look.cooldown, Range<float>{0.05f, 60.0f});
            out.enemies.push_back(std::move(look));
        });
        RequireObjects(root, "projectiles", [&](Fields& f) {
            ProjectileLook look;
            Key(f, look.key);
            Require(f, "color", look.color);
            Require(f, "radius", look.radius, Size);
            out.projectiles.push_back(std::move(look));
        });
        RequireObjects(root, "effects", [&](Fields& f) {
            EffectLook look;
            Key(f, look.key);
            RequireKind(f, "kind", look.kind, EffectNames);
            Require(f, "color", look.color);
            Require(f, "accent", look.accent);
            Require(f, "size", look.size, Size);
            out.effects.push_back(std::move(look));
        });
        RequireObjects(root, "guns", [&](Fields& f) {
            GunLook look;
            Key(f, look.key);
            Require(f, "body", look.body);
            Require(f, "length", look.length, Size);
            Require(f, "thickness", look.thickness, Size);
            out.guns.push_back(std::move(look));
        });
        RequireObjects(root, "pickups", [&](Fields& f) {
            PickupLook look;
            Key(f, look.key);
            // Require picks its reader by the field's type: the shape is looked up by name, the
            // colour goes through ReadColor, and size, label and gate go straight to ReadValue.
            Require(f, "shape", look.shape);
            Require(f, "size", look.size, Size);
            Require(f, "color", look.color);
            Require(f, "label", look.label);
            Require(f, "gate", look.gate);
            out.pickups.push_back(std::move(look));
        });
        RequireObjects(root, "sceneries", [&](Fields& f) {
            SceneryLook look;
            Key(f, look.key);
            // Pairs each name in the file with the member it fills, so the nine colours share one
            // call. The first entry spells out std::pair because the element type is deduced from
            // it; the bare braces after it are converted to that type.
            for (auto [name, color] : {std::pair{"sky", &look.sky}, {"ground", &look.ground}, {"verge", &look.verge},
                                       {"light", &look.light}, {"ambient", &look.ambient}, {"foliage", &look.foliage},
                                       {"trunk", &look.trunk}, {"rock", &look.rock}, {"accent", &look.accent}})
                Require(f, name, *color);
            Require(f, "fogStart", look.fogStart, Range<float>{0.0f, 1000.0f});
            Require(f, "fogEnd", look.fogEnd, Range<float>{0.0f, 1000.0f});
            // A relation between two fields, which no single range can check: 40 to 40 is refused,
            // 40 to 41 passes. The second Take asks whether the file has fogEnd at all, so that a
            // missing one is not reported twice.
            if (look.fogEnd <= look.fogStart && f.Take("fogEnd"))
                _report.Error(f.PathOf("fogEnd"), "must be beyond fogStart");
            // Kinds are kept in file order, repeats included.
            RequireKinds(f, "near", look.near, PropNames);
            RequireKinds(f, "far", look.far, PropNames);
            RequireKind(f, "backdrop", look.backdrop, BackdropNames);
            out.sceneries.push_back(std::move(look));
        });
    }

private:
    // Every template key is registered once, whatever its kind.
    void Key(Fields& f, engine::AssetKey& out)
    {
        // A key that is missing, unreadable or empty is reported and not recorded in _keys, so two
        // empty keys do not also count as duplicates.
        const Json* value = TakeRequired(f, "key");
        if (value == nullptr || !ReadValue(_report, *value, f.PathOf("key"), out)) return;
        if (!out.IsValid()) {
            _report.Error(f.PathOf("key"), "empty key");
        } else if (!_keys.insert(out.key).second) {
            _report.Error(f.PathOf("key"), "duplicate key " + Quote(out.key));
        }
    }

    void ReadMembers(const Json& value, MemberLooks& out)
    {
        // Checked before Fields is built on the value. One error then stands for the whole
        // section, and its fields are not reported as missing one by one.
        if (!value.is_object()) {
            _report.Error("members", Expected("an object", value));
            return;
        }
        Fields f(_report, value, "members");
        Require(f, "health", out.health, Health);
        Require(f, "gunSlot", out.gunSlot);
        RequireObjects(f, "looks", [&](Fields& look) {
            MemberLook member;
            Require(look, "character", member.character);
            Require(look, "shirt", member.shirt);
            Require(look, "pants", member.pants);
            Require(look, "headgear", member.headgear);
            Require(look, "height", member.height, FigureHeight);
            out.looks.push_back(std::move(member));
        });
        if (const Json* shirts = TakeRequired(f, "spareShirts")) {
            const std::string path = f.PathOf("spareShirts");
            if (!shirts->is_array()) {
                _report.Error(path, Expected("an array", *shirts));
            } else {
                for (std::size_t i = 0; i < shirts->size(); ++i) {
                    Color shirt;
                    // Bad colours are reported and skipped. A list of nothing but bad ones
                    // therefore ends up empty and also draws the error below.
                    if (ReadColor(_report, (*shirts)[i], Element(path, i), shirt)) out.spareShirts.push_back(shirt);
                }
            }
        }
        // The spares are the first look in another shirt, so both must exist.
        if (f.Take("looks") && out.looks.empty()) _report.Error(f.PathOf("looks"), "needs at least one look");
        if (f.Take("spareShirts") && out.spareShirts.empty())
            _report.Error(f.PathOf("spareShirts"), "needs at least one colour");
        f.Finish();
    }

    void ReadClones(const Json& value, CloneLooks& out)
    {
        if (!value.is_object()) {
            _report.Error("clones", Expected("an object", value));
            return;
        }
        Fields f(_report, value, "clones");
        // Goes into the same set as the keys of the arrays, so the clone cannot share its key with
        // an enemy, a gun or a pickup.
        Key(f, out.key);
        Require(f, "shirt", out.look.shirt);
        Require(f, "pants", out.look.pants);
        Require(f, "headgear", out.look.headgear);
        Require(f, "height", out.look.height, FigureHeight);
        Require(f, "health", out.health, Health);
        // Having no clones is a valid setting, but a row has to hold at least one, hence the
        // different lower bounds.
        Require(f, "maxClones", out.maxClones, Range<int32_t>{0, 1000});
        Require(f, "clonesPerRow", out.clonesPerRow, Range<int32_t>{1, 100});
        Require(f, "rowSpacingX", out.rowSpacingX, Range<float>{0.05f, 10.0f});
        Require(f, "rowSpacingZ", out.rowSpacingZ, Range<float>{0.05f, 10.0f});
        Require(f, "rowBackOffset", out.rowBackOffset, Range<float>{0.0f, 10.0f});
        Require(f, "maxFormationHalfWidth", out.maxFormationHalfWidth, Range<float>{0.05f, 10.0f});
        Require(f, "maxFormationDepth", out.maxFormationDepth, Range<float>{0.1f, 50.0f});
        f.Finish();
    }

    Report& _report;
    std::set<std::string, std::less<>> _keys;
};

// ---- use by the content -----------------------------------------------------------------------

// Reports, once per key, each key the content names that has no look in `section`.
class UseCheck {
public:
    explicit UseCheck(Report& report) : _report(report) {}

    // Compares within the given section alone: a key that exists as a gun does not satisfy a need
    // for an effect. An invalid key means that the content names nothing there, and it is passed
    // over.
    template <class Look>
    void Need(const char* section, const std::vector<Look>& looks, const engine::AssetKey& key)
    {
        if (!key.IsValid()) return;
        if (std::any_of(looks.begin(), looks.end(), [&](const Look& look) { return look.key == key; })) return;
        // insert tells whether the text is new. The section is part of it, so a key missing both
        // as a projectile and as an effect is reported once for each.
        if (_reported.insert(std::string(section) + "/" + key.key).second)
            _report.Error(section, "no look for " + Quote(key.key));
    }

private:
    Report& _report;
    std::set<std::string> _reported;
};

// Checks from the content's side: an enemy, gun or effect look that nothing names is no error.
// Member and icon keys are not checked, since RegisterCharacters gives characters without a look
// of their own a spare shirt. Errors about levels go through a Report of their own but into the
// same `errors`, so the caller's count includes them.
void CheckUse(Report& report, const ContentDatabase& content, const TemplateLooks& looks,
              const std::filesystem::path& contentDir, std::vector<std::string>& errors)
{
    for (std::size_t i = 0; i < looks.members.looks.size(); ++i) {
        const std::string& id = looks.members.looks[i].character;
        // Without this check a mistyped id would go unnoticed: the look would match nobody, and
        // its character would appear in a spare shirt.
        if (!id.empty() && content.FindCharacter(id) == nullptr)
            report.Error(Element("members.looks", i) + ".character", "unknown character id " + Quote(id));
    }
    UseCheck use(report);
    use.Need("enemies", looks.enemies, DefaultEnemy); // the pool prewarms it
    for (int i = 0; i < content.Projectiles().Count(); ++i) {
        const ProjectileConfig& p = *content.Projectiles().At(i);
        use.Need("projectiles", looks.projectiles, p.projectileReference);
        use.Need("effects", looks.effects, p.muzzleVfx);
        use.Need("effects", looks.effects, p.impactVfx);
    }
    for (int i = 0; i < content.Weapons().Count(); ++i)
        use.Need("guns", looks.guns, content.Weapons().At(i)->gunModelReference);
    for (int i = 0; i < content.Stages().Count(); ++i)
        use.Need("sceneries", looks.sceneries, content.Stages().At(i)->environmentPrefab);
    // A level's key is blamed on the level file and field that wrote it, not on templates.json.
    ForEachLevelTemplateKey(content, contentDir,
                            [&](LevelTemplateKind kind, const engine::AssetKey& key, const std::string& file,
                                const std::string& path) {
                                // Generic over the list, because the look types share a `key`
                                // member but no base class.
                                const auto has = [&](const auto& list) {
                                    return std::any_of(list.begin(), list.end(),
                                                       [&](const auto& look) { return look.key == key; });
                                };
                                // Whatever is neither a pickup nor a gun counts as an enemy. A new
                                // LevelTemplateKind needs its own branch here and in the choice of
                                // section name below, and the two must stay in step.
                                const bool found = kind == LevelTemplateKind::Pickup ? has(looks.pickups)
                                                   : kind == LevelTemplateKind::Gun  ? has(looks.guns)
                                                                                     : has(looks.enemies);
                                if (found) return;
                                const char* section = kind == LevelTemplateKind::Pickup ? "pickups"
                                                      : kind == LevelTemplateKind::Gun  ? "guns"
                                                                                        : "enemies";
                                // Repeats are not filtered as in UseCheck: a key missing at two
                                // places gives two errors, each with its own path.
                                Report(file, errors).Error(path, "no look for " + Quote(key.key) + " in the " +
                                                                     section + " of " + TemplateLooksFile);
                            });
}

} // namespace

bool LoadTemplateLooks(const std::filesystem::path& contentDir, const ContentDatabase& content, TemplateLooks& out,
                       std::vector<std::string>& errors)
{
    // `errors` may already hold entries from elsewhere, so success is judged by growth: 2 before
    // and 2 after is a success, 3 after is a failure.
    const std::size_t before = errors.size();
    Report report(AsciiOnly((contentDir / TemplateLooksFile).generic_string()), errors);
    // Filled locally and moved out at the end, so a failed load leaves the caller's looks
    // untouched.
    TemplateLooks looks;
    try {
        const auto json = ReadJsonFile(contentDir / TemplateLooksFile, report);
        if (!json) return false;
        if (!json->is_object()) {
            report.Error("", Expected("an object", *json));
            return false;
        }
        Fields root(report, *json, "");
        // Errors found while reading do not end the load here. CheckUse still runs on what was
        // read, so one attempt shows problems of both sorts.
        LooksReader(report).Read(root, looks);
        root.Finish();
        CheckUse(report, content, looks, contentDir, errors);
    } catch (const std::exception& e) {
        // Turns the exception into an ordinary error entry, which the count below then sees as a
        // failure.
        report.FileError(std::string("could not be read: ") + AsciiOnly(e.what()));
    }
    if (errors.size() != before) return false;
    out = std::move(looks);
    return true;
}

} // namespace game::templates
