// The main menu: how soon a started game shows a menu the player can use, and what one menu frame
// costs with a long level list (the list is virtualised, so the cost should not grow with it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/MainMenuScene.h"
#include "game/screens/MainMenuUIManager.h"

namespace {

constexpr double Frame = 1.0 / 60.0;
constexpr int MaxFrames = 120; // a menu not usable by then is a failure, not a figure
constexpr float ScrollPerFrame = 37; // canvas units: a steady drag through the list

// A data folder of its own, a quiet log, and the store pointed into it.
class Folder {
public:
    Folder()
    {
        static int runs = 0;
        _path = std::filesystem::temp_directory_path() /
                ("squadlanes-bench-menu-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
        engine::SetDataFolder(_path);
        engine::Prefs::SetDefaultFile(_path / engine::Prefs::DefaultFileName);
        engine::Log::SetEchoToStderr(false);
    }
    ~Folder()
    {
        engine::Log::SetEchoToStderr(true);
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

private:
    std::filesystem::path _path;
};

// The menu can be used: its list is built and its play button takes a finger.
bool MenuInteractive(engine::World& world)
{
    const auto* screen = world.FindObjectOfType<game::MainMenuUIManager>();
    engine::GameObject* play = world.System<engine::UiSystem>().FindActiveObject(game::menu_names::PlayButton);
    const auto* button = play != nullptr ? play->GetComponent<engine::Button>() : nullptr;
    return screen != nullptr && screen->IsListReady() && button != nullptr && button->IsInteractable();
}

// From nothing to the first drawn frame of a usable menu, as the executable starts offscreen:
// the GL context, the renderer, the content and templates, the menu scene, then frames (each
// stepped and drawn) until the menu is interactive. Manual time: the wall clock of all of it.
void BM_StartToInteractiveMenu(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) {
        Folder folder;
        const auto start = std::chrono::steady_clock::now();
        engine::GraphicsOptions options;
        options.offscreen = true;
        options.msaaSamples = 4;
        auto created = engine::GraphicsContext::Create(options);
        if (!created) {
            state.SkipWithError(("no OpenGL ES 3 context: " + created.Error()).c_str());
            return;
        }
        const std::unique_ptr<engine::GraphicsContext> context = std::move(created).Value();
        {
            engine::SceneRenderer renderer(*context);
            engine::World world;
            world.System<engine::Input>().SetScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
            if (const game::BootResult boot = game::BootGame(world, {}); !boot.ok) {
                state.SkipWithError(boot.error.c_str());
                return;
            }
            for (frames = 0; frames < MaxFrames && !MenuInteractive(world); ++frames) {
                world.Step(Frame);
                renderer.Draw(world);
            }
            context->Finish();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!MenuInteractive(world)) {
                state.SkipWithError("the menu never became interactive");
                return;
            }
            state.SetIterationTime(seconds);
        }
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_StartToInteractiveMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One menu frame while the list scrolls steadily through `levels` levels (one stage holds them
// all): World::Step and the UI draw list, headless. The rows held and the items drawn are counted.
void BM_MenuFrame(benchmark::State& state)
{
    const auto levels = static_cast<int32_t>(state.range(0));
    Folder folder;
    engine::World world;
    world.System<engine::Input>().SetScreenSize({1080, 1920});
    if (const game::BootResult boot = game::BootGame(world, {}); !boot.ok) {
        state.SkipWithError(boot.error.c_str());
        return;
    }
    game::ContentDatabase& content = *game::GameContent::Current();
    content.Stages().At(0)->levelCount = levels; // read when the list is built, at the first frame
    for (int i = 1; i < content.Stages().Count(); ++i) content.Stages().At(i)->levelCount = 0;
    for (int frame = 0; frame < MaxFrames && !MenuInteractive(world); ++frame) world.Step(Frame);
    auto* screen = world.FindObjectOfType<game::MainMenuUIManager>();
    if (screen == nullptr || !screen->IsListReady() || static_cast<int32_t>(screen->LevelData().size()) != levels) {
        state.SkipWithError("the menu did not list the levels");
        return;
    }
    engine::RectTransform& list = *world.System<engine::UiSystem>()
                                       .FindActiveObject(game::menu_names::LevelList)
                                       ->GetComponent<engine::ScrollRect>()
                                       ->content.Get();
    const float depth = list.sizeDelta.y;
    std::vector<engine::UiDrawItem> items;
    float y = 0;
    for (auto _ : state) {
        y -= ScrollPerFrame;
        if (-y > depth - 2000) y = 0;
        list.anchoredPosition.y = y;
        world.Step(Frame);
        items.clear();
        world.System<engine::UiSystem>().CollectDrawItems(items);
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["rows"] = static_cast<double>(screen->PoolSize());
    state.counters["drawItems"] = static_cast<double>(items.size());
}
BENCHMARK(BM_MenuFrame)->Arg(20)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
