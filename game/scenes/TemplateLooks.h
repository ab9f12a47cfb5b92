#pragma once
// The authored look of every template (sizes, colours) and the enemies' fighting values, read from
// content/templates.json. The template builders take one record each, by value.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/Math.h"
#include "engine/visual/MeshRenderer.h"
#include "game/core/ContentDatabase.h"

namespace game::templates {

// The file inside the content folder.
inline constexpr const char* TemplateLooksFile = "templates.json";

// One character's figure; characters without one take the first look with a spare shirt.
struct MemberLook {
    std::string character; // a character id of characters.json
    engine::Color shirt;
    engine::Color pants;
    engine::Color headgear;
    float height = 1.8f; // world units
};

struct MemberLooks {
    int32_t health = 100;
    engine::Vector3 gunSlot;                // right hand in the aiming pose, for a figure 1.8 tall
    std::vector<MemberLook> looks;          // at least one
    std::vector<engine::Color> spareShirts; // at least one; taken by catalogue index
};

// One kind of enemy. Health counts in bullet damage (10 a bullet).
struct EnemyLook {
    engine::AssetKey key;
    engine::Color skin;
    engine::Color shirt;
    float height = 1.8f;
    int32_t health = 0;
    float speed = 0;    // world units per second
    float damage = 0;   // per swing
    float cooldown = 0; // seconds between swings
};

struct ProjectileLook {
    engine::AssetKey key;
    engine::Color color;
    float radius = 0; // world units; also sizes the trigger
};

// A muzzle burst plays at the gun's fire point looking along the barrel; an impact plays where a
// bullet struck, looking along its flight; a blast is an explosion; a plain effect one still ball.
enum class EffectKind { Muzzle, Impact, Blast, Plain };

struct EffectLook {
    engine::AssetKey key;
    EffectKind kind = EffectKind::Muzzle;
    engine::Color color;  // the flare, the sparks and the puff
    engine::Color accent; // the hot core at the centre
    float size = 0;       // world units
};

struct GunLook {
    engine::AssetKey key;
    engine::Color body;
    float length = 0;    // world units along the barrel
    float thickness = 0; // world units
};

struct PickupLook {
    engine::AssetKey key;
    engine::MeshShape shape = engine::MeshShape::Box;
    engine::Vector3 size;
    engine::Color color;
    std::string label; // shown above the pickup
    bool gate = false; // spans the lane as a frame instead of standing as a block
};

// The clone soldier (a member's figure in its own colours) and the formation the clones stand in.
struct CloneLooks {
    engine::AssetKey key;        // the clone template
    MemberLook look;             // its figure; `character` is unused
    int32_t health = 1;          // CloneHealth.maxHealth
    int32_t maxClones = 12;      // the formation's values, named as on PlayerFormationManager
    int32_t clonesPerRow = 4;
    float rowSpacingX = 1.0f;
    float rowSpacingZ = 1.0f;
    float rowBackOffset = 1.5f;
    float maxFormationHalfWidth = 2.5f;
    float maxFormationDepth = 4.0f;
};

// The props a scenery sets beside the track.
enum class PropKind { Tree, Pine, Bush, Rock, Fence, Lamp, Ruin, DeadTree, Flowers };
// What closes the view where the track ends.
enum class BackdropKind { Hedge, Wall };

struct SceneryLook {
    engine::AssetKey key;
    engine::Color sky;      // also the haze distant things fade into
    engine::Color ground;
    engine::Color verge;    // the strips of ground along both sides of the track
    engine::Color light;    // the sunlight's colour
    engine::Color ambient;  // light from all around
    float fogStart = 0;     // world distance from the eye where the haze begins
    float fogEnd = 0;       // where only the sky shows; above fogStart
    engine::Color foliage;
    engine::Color trunk;
    engine::Color rock;
    engine::Color accent;   // flowers, lamp lights
    std::vector<PropKind> near; // the row right beside the track, repeated along it
    std::vector<PropKind> far;  // the row behind it
    BackdropKind backdrop = BackdropKind::Hedge;
};

struct TemplateLooks {
    MemberLooks members;
    CloneLooks clones;
    std::vector<EnemyLook> enemies;
    std::vector<ProjectileLook> projectiles;
    std::vector<EffectLook> effects;
    std::vector<GunLook> guns;
    std::vector<PickupLook> pickups;
    std::vector<SceneryLook> sceneries;
};

// Reads `contentDir`/templates.json into `out` and checks that every template key `content` names
// has a look of its kind. Each problem is appended to `errors` as "<file>: <path>: <message>";
// true when there was none. Never throws.
bool LoadTemplateLooks(const std::filesystem::path& contentDir, const ContentDatabase& content, TemplateLooks& out,
                       std::vector<std::string>& errors);

} // namespace game::templates
