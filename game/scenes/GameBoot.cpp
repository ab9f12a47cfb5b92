/*
 * Checks everything the game needs before it opens a scene, and turns a failed step into a message
 * for the caller. Content is loaded first, because the reach check, the looks, the templates and
 * the level run are all judged against it. Only content that passes them becomes current and is
 * shared with the scene builders. The first scene is loaded last, once its builder and templates
 * are registered.
 */
#include "game/scenes/GameBoot.h"

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/core/ContentChecks.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/SceneLayout.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/GameplayScene.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/PhysicsLayers.h"
#include "game/scenes/TemplateLooks.h"
#include "game/scenes/Templates.h"

namespace game {

namespace {

constexpr std::size_t ErrorsShown = 5;

// The first few problems, one per line, and how many more there were.
std::string DescribeErrors(const std::string& heading, const std::vector<std::string>& errors)
{
    std::string text = heading;
    for (std::size_t i = 0; i < errors.size() && i < ErrorsShown; ++i) text += "\n  " + errors[i];
    // Seven errors give five lines and "... and 2 more"; five or fewer give no closing line.
    if (errors.size() > ErrorsShown) text += "\n  ... and " + std::to_string(errors.size() - ErrorsShown) + " more";
    return text;
}

} // namespace

BootResult BootGame(engine::World& world, const BootOptions& options)
{
    const std::filesystem::path folder = options.contentDir.empty() ? std::filesystem::path(SQUADLANES_CONTENT_DIR)
                                                                    : options.contentDir;
    std::vector<std::string> errors;
    std::shared_ptr<ContentDatabase> content = GameContent::Load(folder, errors);
    if (!content) return {false, DescribeErrors("the content in " + folder.string() + " has errors:", errors)};

    // Enemies must stand where the squad's shots can reach them.
    errors = CheckEnemiesWithinReach(*content, folder, {layout::LaneX, layout::SquadMaxX});
    if (!errors.empty()) return {false, DescribeErrors("the content in " + folder.string() + " has errors:", errors)};

    templates::TemplateLooks looks;
    if (!templates::LoadTemplateLooks(folder, *content, looks, errors))
        return {false, DescribeErrors("the content in " + folder.string() + " has errors:", errors)};

    templates::RegisterGameTemplates(*content, looks);
    // Run after registration, since it looks for keys the content names but no template answers
    // to.
    if (const std::vector<std::string> missing = templates::MissingTemplateKeys(*content); !missing.empty())
        return {false, DescribeErrors("the content names templates that do not exist:", missing)};

    if (const LevelRun* run = options.levelRun.get()) {
        const int count = content->Levels().Count();
        // Levels count from 0 here and from 1 in messages: first 0 and last 2 read as "1-3". With
        // 10 levels the highest valid last is 9, and 10 is refused as level 11. The closing `true`
        // marks the refusal as the level run's, not the content's.
        if (run->first < 0 || run->first > run->last)
            return {false, "the level run " + std::to_string(run->first + 1) + "-" + std::to_string(run->last + 1) +
                               " is not a range of levels from 1 up", true};
        if (run->last >= count)
            return {false, "there is no level " + std::to_string(run->last + 1) + ": the content has levels 1 to " +
                               std::to_string(count), true};
    }

    // A boot that fails one of the checks above leaves the earlier database current.
    GameContent::SetCurrent(content);
    layers::ApplyLayerMatrix(world.System<engine::PhysicsWorld>());
    // The volley budgets count this World's frames, which start again from the first.
    WeaponFireUtility::ResetFrameBudgets();
    // The scene builder keeps its own share of the records: every object of this World may point into
    // them, and the World drops its scene builders only after its last object is gone.
    const std::shared_ptr<LevelRun> run = options.levelRun;
    // The builder lambda outlives this call, so it captures copies of the clone looks and the run
    // rather than references to `looks` or `options`.
    const templates::CloneLooks clones = looks.clones;
    world.Scenes().Register(GameplaySceneName,
                            [content, run, clones](engine::World& w) { BuildGameplayScene(w, *content, {}, run, clones); });
    RegisterMainMenuTemplates();
    world.Scenes().Register(GlobalConstants::MainMenuScene, [content](engine::World& w) { BuildMainMenuScene(w, *content); });

    const std::string first = options.firstScene.empty() ? GlobalConstants::MainMenuScene : options.firstScene;
    // Asked before loading, so that a mistyped scene name gets its own message.
    if (!world.Scenes().IsRegistered(first)) return {false, "no scene named \"" + first + "\""};
    if (!world.Scenes().LoadScene(first)) return {false, "the scene \"" + first + "\" could not be loaded"};
    return {true, {}};
}

} // namespace game
