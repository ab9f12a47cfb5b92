/*
 * Assembles the scene in which a level is played: builders create named objects, add components
 * and point them at one another. BuildGameplayScene sets the order: long-lived managers, camera
 * and surroundings, track, gameplay root, then the screens, whose controller is handed to the game
 * manager at the end. References are filled inside the callbacks given to CreateObject, so they
 * are in place before the components' Awake reads them. Config records are passed by pointer out
 * of the content database. The visible track and the gameplay anchors take their positions from
 * the same layout constants, so a change there moves both together.
 */
#include "game/scenes/GameplayScene.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/visual/CameraComponent.h"
#include "engine/visual/SceneEnvironment.h"
#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EconomyManager.h"
#include "game/core/EnemySpawner.h"
#include "game/core/GameManager.h"
#include "game/core/GameStartController.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/LaneLayout.h"
#include "game/core/LevelController.h"
#include "game/core/LevelProgressionManager.h"
#include "game/core/StageEnvironmentManager.h"
#include "game/powerups/PowerupSpawner.h"
#include "game/scenes/AdManagers.h"
#include "game/scenes/DeveloperAids.h"
#include "game/scenes/SceneLayout.h"
#include "game/scenes/ServiceManagers.h"
#include "game/scenes/SoundScreens.h"
#include "game/scenes/TemplateParts.h"
#include "game/scenes/TemplatesEnemies.h"
#include "game/scenes/TemplatesPickups.h"
#include "game/screens/UIManager.h"
#include "game/squad/PlayerDragInput.h"
#include "game/squad/PlayerMover.h"
#include "game/squad/PlayerSquadManager.h"
#include "game/squad/PlayerUnlockManager.h"
#include "game/squad/PlayerFormationManager.h"
#include "game/squad/SquadPlayerDamageReceiver.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "game/squad/SquadSelectionManager.h"

namespace game {

namespace {

using engine::Color;
using engine::MeshShape;

// Indexed by lane number, like layout::LaneX and the slot lists in BuildLanes, so the order has to
// stay left, centre, right. The names also form "LeftLaneStrip" and "SpawnPointLeftLane". A larger
// LaneCount without new names would leave null entries, which the string concatenations below
// can't take.
const char* const LaneNames[layout::LaneCount] = {"LeftLane", "CenterLane", "RightLane"};

} // namespace

// Their creation-time fields are set inside the builder, before their Awake reads them; a copy
// made while a kept one lives destroys its own object there.
void BuildPersistentManagers(engine::World& world, ContentDatabase& content)
{
    BuildServiceManagers(world);
    BuildAdManagers(world);
    world.CreateObject("GlobalDataManager", nullptr, [&](engine::GameObject& o) {
        auto& global = o.AddComponent<GlobalDataManager>();
        // Appended in database order, so position i is the same stage as Stages().At(i). The main
        // menu fills its own stage list the same way, which keeps stage indices equal in both.
        for (int i = 0; i < content.Stages().Count(); ++i) global.stageConfigs.push_back(content.Stages().At(i));
    });
    world.CreateObject("EconomyManager", nullptr, [](engine::GameObject& o) { o.AddComponent<EconomyManager>(); });
    world.CreateObject("PlayerSquadManager", nullptr, [&](engine::GameObject& o) {
        // Unlocks, selection and roster share one object, so they are kept across scenes or
        // destroyed together.
        o.AddComponent<PlayerUnlockManager>();
        o.AddComponent<SquadSelectionManager>();
        auto& roster = o.AddComponent<PlayerSquadManager>();
        roster.playerConfigs = &content.Characters();
        // Find gives null when no layout is called "default"; the first record then takes its
        // place.
        const SquadLayoutConfig* layouts = content.SquadLayouts().Find("default");
        roster.squadLayoutConfig = layouts != nullptr ? layouts : content.SquadLayouts().At(0);
    });
    world.CreateObject("EnemyPoolManager", nullptr, [](engine::GameObject& o) {
        auto& pool = o.AddComponent<EnemyPoolManager>();
        pool.enemyReference = templates::DefaultEnemy;
    });
    world.CreateObject("ProjectileVfxPoolManager", nullptr,
                       [](engine::GameObject& o) { o.AddComponent<ProjectileVfxPoolManager>(); });
    world.CreateObject("WeaponVisualPoolManager", nullptr,
                       [](engine::GameObject& o) { o.AddComponent<WeaponVisualPoolManager>(); });
    BuildSoundManager(world);
}

namespace {

// ---- what the player sees around the lanes ----

void BuildCameraAndLight(engine::World& world)
{
    world.CreateObject("Main Camera", nullptr, [](engine::GameObject& o) {
        // The position has to be set before LookAt, because the direction to the target depends on
        // where the camera stands.
        o.transform().localPosition = layout::CameraPosition;
        o.transform().LookAt(layout::CameraTarget);
        auto& camera = o.AddComponent<engine::CameraComponent>();
        camera.fieldOfView = layout::CameraFieldOfView;
        // Far beyond the default fogEnd of 80 set below, so distant geometry has faded into the
        // haze before the clip plane could cut it off.
        camera.farClip = 200;
        camera.clearColor = {0.55f, 0.78f, 0.97f, 1};
    });
    // The stage's scenery brings its own sky, ground and haze over these.
    world.CreateObject("Environment", nullptr, [](engine::GameObject& o) {
        auto& environment = o.AddComponent<engine::SceneEnvironment>();
        environment.settings.groundColor = {0.46f, 0.72f, 0.38f, 1};
        // Past the hedge the world fades out: shots still in flight go into the haze.
        environment.settings.fogStart = 45;
        environment.settings.fogEnd = 80;
    });
}

// Where the track ends: a barrier across it. The stage's scenery closes the view behind it.
void BuildTrackEnd(engine::World& world, float endZ)
{
    world.CreateObject("TrackEnd", nullptr, [&](engine::GameObject& end) {
        engine::Transform& t = end.transform();
        // The same 0.6 margin as the road bed in BuildTrack, so the barrier spans the bed from
        // edge to edge.
        const float width = layout::SquadMaxX - layout::SquadMinX + 0.6f;
        for (int stripe = 0; stripe < 8; ++stripe) {
            // Sets eight boxes side by side around x = 0. With a width of 8, stripe 0 is centred
            // at -3.5 and stripe 7 at 3.5, each 1 wide, which covers -4 to 4 without gaps.
            const float x = (static_cast<float>(stripe) - 3.5f) * width / 8;
            const Color color = stripe % 2 == 0 ? Color{0.92f, 0.24f, 0.2f, 1} : Color{0.97f, 0.97f, 0.97f, 1};
            // The box is 0.3 deep and centred 0.3 before endZ, so its far face stands 0.15 short
            // of the end of the road bed.
            parts::CreateShape(t, "Barrier", {MeshShape::Box, {x, 0.6f, endZ - 0.3f}, {width / 8, 0.5f, 0.3f}, color, {}});
        }
    });
}

// Lays the road bed, lane strips, dashes, kerbs and start line under one Track object, then closes
// the far end with the barrier. Everything is centred on x = 0, so the road matches the squad's
// range only while SquadMinX and SquadMaxX mirror each other.
void BuildTrack(engine::World& world)
{
    // The road starts 2 units before FieldStartZ and ends 6 past FieldEndZ. That makes 8 extra
    // units of length and shifts the middle by (6 - 2) / 2 = 2, the two constants used here and in
    // middleZ.
    const float length = layout::FieldEndZ - layout::FieldStartZ + 8;
    const float middleZ = (layout::FieldEndZ + layout::FieldStartZ) * 0.5f + 2;
    const float width = layout::SquadMaxX - layout::SquadMinX;
    world.CreateObject("Track", nullptr, [&](engine::GameObject& track) {
        engine::Transform& t = track.transform();
        // The bed's top face lies at y = -0.06 + 0.06 = 0, the height of the slots and spawn
        // points. Strips at 0.005, dashes up to 0.02 and the start line up to 0.022 are raised by
        // slightly different amounts, because surfaces at one height would flicker against each
        // other.
        parts::AddShape(track, {MeshShape::Box, {0, -0.06f, middleZ}, {width + 0.6f, 0.12f, length}, {0.5f, 0.5f, 0.56f, 1}, {}});
        const Color laneColors[2] = {{0.66f, 0.68f, 0.74f, 1}, {0.72f, 0.74f, 0.8f, 1}};
        // Shades alternate by lane, so neighbours differ. Each strip is 0.08 narrower than its
        // lane, which lets a thin line of the darker bed show between them.
        for (int lane = 0; lane < layout::LaneCount; ++lane)
            parts::CreateShape(t, std::string(LaneNames[lane]) + "Strip",
                               {MeshShape::Plane, {layout::LaneX[lane], 0.005f, middleZ},
                                {layout::LaneWidth - 0.08f, 1, length}, laneColors[lane % 2], {}});
        // Dashed dividers between the lanes, and kerbs along the outer edges.
        for (int divider = 0; divider < layout::LaneCount - 1; ++divider) {
            // Halfway between two neighbouring lane centres; three lanes therefore give two
            // dividers.
            const float x = (layout::LaneX[divider] + layout::LaneX[divider + 1]) * 0.5f;
            // A dash is 1.4 long and one starts every 3 units, leaving gaps of 1.6. The last is
            // centred before FieldEndZ + 4 and so ends before FieldEndZ + 4.7, short of the
            // barrier.
            for (float z = layout::FieldStartZ; z < layout::FieldEndZ + 4; z += 3)
                parts::CreateShape(t, "Dash", {MeshShape::Box, {x, 0.01f, z}, {0.1f, 0.02f, 1.4f}, {1, 1, 1, 0.85f}, {}});
        }
        // Runs twice, with side -1 and then 1. Each kerb is centred on the bed's edge at width / 2
        // + 0.3, so half of its 0.3 width rests on the road and half hangs outside.
        for (int side = -1; side <= 1; side += 2)
            parts::CreateShape(t, side < 0 ? "KerbLeft" : "KerbRight",
                               {MeshShape::Box, {static_cast<float>(side) * (width * 0.5f + 0.3f), 0.1f, middleZ},
                                {0.3f, 0.2f, length}, {0.95f, 0.95f, 0.97f, 1}, {}});
        parts::CreateShape(t, "StartLine", {MeshShape::Box, {0, 0.012f, 2.2f}, {width, 0.02f, 0.25f}, {1, 1, 1, 0.9f}, {}});
    });
    // The middle plus half the length is the far edge of the bed, FieldEndZ + 6.
    BuildTrackEnd(world, middleZ + length * 0.5f);
}

// ---- the gameplay root and what hangs below it ----

struct GameplayParts {
    // Set while the root is being built, and carried out so that BuildGameplayScene can attach the
    // screens, which don't exist yet at that point.
    GameManager* gameManager = nullptr;
};

// Creates a parent per lane with its slot anchors below it and appends each anchor to that lane's
// list, so list index and slot number agree. It is called inside the root's own callback, which
// means the lists are full before LaneLayout wakes.
void BuildLanes(engine::World& world, engine::Transform& root, LaneLayout& lanes)
{
    engine::GameObject& lanesObject = world.CreateObject("Lanes", &root);
    // Lets the loop choose a list by lane number. The order has to match LaneNames: index 1 pairs
    // "CenterLane" with the centre list.
    std::vector<engine::Ref<engine::GameObject>>* arrays[layout::LaneCount] = {
        &lanes.leftLaneSlots, &lanes.centerLaneSlots, &lanes.rightLaneSlots};
    for (int lane = 0; lane < layout::LaneCount; ++lane) {
        engine::GameObject& laneObject = world.CreateObject(LaneNames[lane], &lanesObject.transform());
        for (int slot = 0; slot < layout::SlotsPerLane; ++slot) {
            // Pads to two digits and counts from one: slot 0 becomes "Slot01", slot 8 "Slot09" and
            // slot 9 "Slot10".
            const std::string name = "Slot" + std::string(slot < 9 ? "0" : "") + std::to_string(slot + 1);
            engine::GameObject& anchor = world.CreateObject(name, &laneObject.transform(), [&](engine::GameObject& a) {
                // The lane objects stay at their parent's origin, so the slot itself carries the
                // lane's x. Moving a lane object as well would offset its slots twice.
                a.transform().localPosition = {layout::LaneX[lane], 0, layout::SlotZ(slot)};
                a.transform().localRotation = layout::FacingSquad();
            });
            arrays[lane]->emplace_back(&anchor);
        }
    }
}

// Adds one point per lane at the far end of the field, turned to face the squad. They are appended
// in lane order, so an index into spawnPoints is a lane number.
void BuildSpawnPoints(engine::World& world, engine::Transform& root, EnemySpawner& spawner)
{
    engine::GameObject& points = world.CreateObject("EnemySpawnPoints", &root);
    for (int lane = 0; lane < layout::LaneCount; ++lane) {
        engine::GameObject& point =
            world.CreateObject(std::string("SpawnPoint") + LaneNames[lane], &points.transform(), [&](engine::GameObject& p) {
                p.transform().localPosition = {layout::LaneX[lane], 0, layout::FieldEndZ};
                p.transform().localRotation = layout::FacingSquad();
            });
        spawner.spawnPoints.emplace_back(&point);
    }
}

// Describes the squad's intro: run, ready, done. The direct transition from run to done lets
// IntroDone end the intro even if IntroRunDone was never fired, and no transition leaves the done
// state.
std::shared_ptr<const engine::AnimatorController> IntroController()
{
    // Built on the first call and shared afterwards, so a rebuilt scene's squad gets the same
    // read-only controller.
    static const auto controller = engine::AnimatorController::Builder("Intro")
                                       .Trigger("IntroRunDone")
                                       .Trigger("IntroDone")
                                       .State("Intro Run", {"intro_run", 1.5f, true})
                                       .State("Intro Ready", {"intro_ready", 1.0f, true})
                                       .State("Intro Done", {"intro_done", 1.0f, true})
                                       .Transition("Intro Run", "Intro Ready", {engine::AnimatorCondition::If("IntroRunDone")})
                                       .Transition("Intro Run", "Intro Done", {engine::AnimatorCondition::If("IntroDone")})
                                       .Transition("Intro Ready", "Intro Done", {engine::AnimatorCondition::If("IntroDone")})
                                       .Build();
    return controller;
}

// Carries the clone settings over one field at a time; a field added to CloneLooks has no effect
// on the formation until it is copied here too.
void AddFormation(engine::GameObject& squad, const templates::CloneLooks& clones)
{
    auto& formation = squad.AddComponent<PlayerFormationManager>();
    formation.cloneReference = clones.key;
    formation.maxClones = clones.maxClones;
    formation.clonesPerRow = clones.clonesPerRow;
    formation.rowSpacingX = clones.rowSpacingX;
    formation.rowSpacingZ = clones.rowSpacingZ;
    formation.rowBackOffset = clones.rowBackOffset;
    formation.maxFormationHalfWidth = clones.maxFormationHalfWidth;
    formation.maxFormationDepth = clones.maxFormationDepth;
    // Added after the formation, on the same object, because it needs a pointer to it.
    squad.AddComponent<SquadPlayerDamageReceiver>().formationManager = &formation;
}

// Builds the root and its children inside one callback, in order of dependency: the lanes and
// spawners come before the LevelController that points at them, the controller before the
// progression, and the squad before the intro and the GameManager.
GameplayParts BuildGameplayRoot(engine::World& world, ContentDatabase& content, std::shared_ptr<LevelRun> levelRun,
                                const templates::CloneLooks& clones)
{
    GameplayParts built;
    world.CreateObject("Gameplay", nullptr, [&](engine::GameObject& root) {
        engine::Transform& t = root.transform();
        auto& lanes = root.AddComponent<LaneLayout>();
        BuildLanes(world, t, lanes);
        auto& spawner = root.AddComponent<EnemySpawner>();
        BuildSpawnPoints(world, t, spawner);

        auto& pickups = root.AddComponent<PowerupSpawner>();
        pickups.powerupLanePrefab = templates::PowerupLaneKey;

        auto& levels = root.AddComponent<LevelController>();
        levels.laneLayout = &lanes;
        levels.enemySpawner = &spawner;
        levels.powerupSpawner = engine::Ref<IPowerupSpawner>(&pickups);

        auto& progression = root.AddComponent<LevelProgressionManager>();
        progression.levelController = &levels;
        for (int i = 0; i < content.Levels().Count(); ++i) progression.levelConfigs.push_back(content.Levels().At(i));
        // The lambda captures by reference, so this moves the parameter itself; levelRun is empty
        // from here on and can't be used further down.
        progression.levelRun = std::move(levelRun);

        auto& weapons = root.AddComponent<SquadWeaponManager>();
        WeaponConfig* pistol = content.Weapons().Find("pistol");
        // Falls back to the first weapon record when none is called "pistol".
        weapons.startingWeapon = pistol != nullptr ? pistol : content.Weapons().At(0);

        engine::GameObject& squad = world.CreateObject("Squad", &t, [&clones](engine::GameObject& s) {
            s.transform().localPosition = layout::SquadStart;
            s.AddComponent<engine::Animator>().SetRuntimeAnimatorController(IntroController());
            s.AddComponent<SquadPlayerSpawner>();
            s.AddComponent<PlayerDragInput>();
            auto& mover = s.AddComponent<PlayerMover>();
            // The limits that also give the track its width, so the squad's range and the visible
            // road change together.
            mover.minX = layout::SquadMinX;
            mover.maxX = layout::SquadMaxX;
            AddFormation(s, clones);
        });
        // Has to follow the squad's creation. The dereference relies on the squad's callback above
        // having added a SquadPlayerSpawner.
        if (DeveloperAidsEnabled()) AddWeaponKeys(t, content.Weapons(), *squad.GetComponent<SquadPlayerSpawner>());
        auto& intro = root.AddComponent<GameStartController>();
        intro.animator = squad.GetComponent<engine::Animator>();

        world.CreateObject("Projectiles", &t, [&](engine::GameObject& o) {
            auto& projectiles = o.AddComponent<ProjectilePoolManager>();
            // The null check leaves the preload list empty when there is no first projectile
            // record.
            if (ProjectileConfig* bullet = content.Projectiles().At(0)) projectiles.preloadConfigs.push_back(bullet);
        });

        world.CreateObject("StageEnvironment", &t, [&](engine::GameObject& o) {
            // Keeps the address of the whole stage table, not a list of entries as
            // GlobalDataManager does.
            o.AddComponent<StageEnvironmentManager>().stageRecords = &content.Stages();
        });

        // Comes last because it points at the squad, its spawner and the progression, which all
        // have to exist by now.
        auto& manager = root.AddComponent<GameManager>();
        manager.player = &squad;
        manager.levelProgression = &progression;
        manager.squadSpawner = squad.GetComponent<SquadPlayerSpawner>();
        built.gameManager = &manager;
    });
    return built;
}

} // namespace

void BuildGameplayScene(engine::World& world, ContentDatabase& content, const ScreenSettings& screens,
                        std::shared_ptr<LevelRun> levelRun, const templates::CloneLooks& clones)
{
    BuildPersistentManagers(world, content);
    BuildCameraAndLight(world);
    BuildTrack(world);
    // The root is complete before the screens are built, so the link between the two has to be
    // made afterwards.
    const GameplayParts gameplay = BuildGameplayRoot(world, content, std::move(levelRun), clones);
    UIManager& ui = BuildGameplayScreens(world, screens);
    // The root reads the screens only from its first frame on.
    gameplay.gameManager->uiManager = &ui;
}

} // namespace game
