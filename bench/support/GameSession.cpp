#include "bench/support/GameSession.h"

#include <memory>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "bench/ButtonPress.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/WorkerPool.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/scenes/GameBoot.h"
#include "game/scenes/GameContent.h"
#include "game/scenes/GameplayScene.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace bench {
namespace {

// The session's network: every request fails at once, as on a machine without one, and its answer
// joins at the end of the frame that asked. A real request answers whenever its lookup returns, so
// the connectivity probe's routine lived a wall-clock-dependent number of frames, and a bench that
// waits for the running routines to settle measured a different stretch of the fight under load.
class OfflineNetwork final : public engine::IHttpClient {
public:
    engine::HttpRequestHandle Send(const engine::HttpRequest& request) override
    {
        std::shared_ptr<engine::HttpRequestHandle::State> state = engine::HttpRequestHandle::State::Make(request);
        engine::HttpRequestHandle::State::Deliver(state, {engine::HttpError::Resolve, 0, {}, "offline", {}});
        return engine::HttpRequestHandle(std::move(state));
    }
};

} // namespace

int FramesIn(double seconds) { return static_cast<int>(seconds / Frame + 0.5); }

GameSession::GameSession(std::uint32_t seed, const std::function<void(game::ContentDatabase&)>& edit,
                         const ContentWriter& writeContent)
{
    static int runs = 0;
    _folder = std::filesystem::temp_directory_path() /
              ("squadlanes-bench-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    std::filesystem::remove_all(_folder);
    std::filesystem::create_directories(_folder / "data");
    engine::SetDataFolder(_folder / "data");
    engine::Prefs::SetDefaultFile(_folder / "data" / engine::Prefs::DefaultFileName);
    engine::Log::SetEchoToStderr(false);
    _hook = engine::Log::AddHook([this](engine::LogLevel level, std::string_view) {
        if (level == engine::LogLevel::Warning) ++warnings;
        if (level == engine::LogLevel::Error) ++errors;
    });
    engine::Random::Seed(seed);
    engine::SetHttpClient(std::make_shared<OfflineNetwork>());
    std::filesystem::path content; // empty: the shipped content
    if (writeContent) {
        content = _folder / "content";
        error = writeContent(content);
        if (!error.empty()) return;
    }
    world = std::make_unique<engine::World>();
    const game::BootResult boot = game::BootGame(*world, {content, game::GameplaySceneName, {}});
    if (!boot.ok) {
        error = boot.error;
        return;
    }
    edit(*game::GameContent::Current());
    ok = true;
}

GameSession::~GameSession()
{
    world.reset();
    // Work the session left on the shared worker pool (the services' cache reads and writes) may
    // end after its last frame; its result would wait in the main-thread queue, with what it holds,
    // and run in the next session's first frame. It ends and is dropped here, with its session.
    do {
        engine::WorkerPool::Shared().WaitIdleForTests();
    } while (engine::MainThreadQueue::Main().Drain() > 0);
    engine::SetHttpClient(nullptr);
    engine::Log::RemoveHook(_hook);
    engine::Log::SetEchoToStderr(true);
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
}

void GameSession::Step(int frames) { world->StepFrames(frames, Frame); }

bool GameSession::StepUntil(const std::function<bool()>& done, double seconds)
{
    for (int frame = FramesIn(seconds); frame > 0 && !done(); --frame) Step();
    return done();
}

bool GameSession::Tap(std::string_view name)
{
    if (!PressButton(*world, name)) return false;
    Step(2);
    return true;
}

engine::GameObject* GameSession::Widget(std::string_view name) const
{
    return world->System<engine::UiSystem>().FindActiveObject(name);
}

bool GameSession::FightReady() const
{
    return Widget("FightButton") != nullptr && Widget("LoadingPanel") == nullptr;
}

std::vector<game::Player*> GameSession::LivingMembers() const
{
    std::vector<game::Player*> members;
    const game::GameManager* root = game::GameManager::Instance();
    if (root == nullptr || root->SquadSpawner() == nullptr) return members;
    for (const engine::Ref<game::Player>& member : root->SquadSpawner()->ActivePlayers())
        if (game::Player* p = member.Get(); p != nullptr && p->Health() != nullptr && !p->Health()->IsDead())
            members.push_back(p);
    return members;
}

} // namespace bench
