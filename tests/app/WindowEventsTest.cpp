// The desktop player's only input, the mouse, through the app's own path: SDL events pumped by
// WindowEvents into the engine's input, in the booted game. A window of 540 x 960 points on a
// drawable of 1080 x 1920 pixels (a high-density screen) stands in for the real one.
#include "app/WindowEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "e2e/GameplayFixture.h"
#include "game/scenes/GameplayScreens.h"
#include "game/squad/PlayerDragInput.h"

namespace {

constexpr float Density = 2;

class WindowEventsTest : public game::e2e::GameplayFixture {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        world->System<engine::Input>().SetScreenSize({1080, 1920});
        Boot();
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        GameplayFixture::TearDown();
    }

    // ---- the mouse, in window points from the top-left ----
    static void PushButton(bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void PushMotion(int x, int y, bool held)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // One app frame: the window's events into the input, then the World.
    void Frame()
    {
        ASSERT_TRUE(events.Pump(*world));
        Step(1, game::e2e::Frame);
    }

    // Clicks a button of the screens with the mouse, at its centre.
    void Click(std::string_view buttonName)
    {
        const engine::GameObject* object = Widget(buttonName);
        ASSERT_NE(object, nullptr) << buttonName;
        const engine::Vector2 centre = object->GetComponent<engine::RectTransform>()->GetScreenRect().Center();
        const int x = static_cast<int>(centre.x / Density);
        const int y = static_cast<int>((1920 - centre.y) / Density);
        PushMotion(x, y, false);
        PushButton(true, x, y);
        Frame();
        PushButton(false, x, y);
        Frame();
    }

    float SquadX() const { return Root().Player()->transform().GetPosition().x; }
    float Axis() const { return Root().Player()->GetComponent<game::PlayerDragInput>()->MoveAxis(); }

    app::WindowEvents events{[] { return app::WindowGeometry{{540, 960}, {1080, 1920}, Density}; }};
};

TEST_F(WindowEventsTest, AMouseDragSlidesTheSquadAndAStillMouseHoldsIt)
{
    ASSERT_TRUE(StepUntil([this] { return Showing(game::screen_names::FightButton) && !Showing("LoadingPanel"); }, 5));
    Click(game::screen_names::FightButton);
    ASSERT_TRUE(StepUntil([this] { return Root().IsFightActive(); }, 2)) << "the mouse click pressed no fight button";

    // Press low on the screen, clear of every button, and drag right 20 points (40 pixels) a frame.
    int x = 200;
    const int y = 700;
    PushMotion(x, y, false);
    PushButton(true, x, y);
    Frame();
    const float start = SquadX();
    std::vector<float> dragAxes;
    for (int i = 0; i < 6; ++i) {
        x += 20;
        PushMotion(x, y, true);
        Frame();
        dragAxes.push_back(Axis());
    }
    const float dragged = SquadX() - start;
    for (const float axis : dragAxes) EXPECT_NEAR(axis, 0.2f, 1e-4f) << "40 px a frame over a sensitivity of 200";
    EXPECT_GT(dragged, 0.2f) << "the drag slid the squad right";

    // The button stays held while the mouse stands still: nothing more may move.
    const float stopped = SquadX();
    for (int i = 0; i < 30; ++i) {
        Frame();
        ASSERT_EQ(Axis(), 0) << "frame " << i << " after the mouse stopped";
    }
    EXPECT_FLOAT_EQ(SquadX(), stopped) << "the squad slid on after the mouse stopped";

    // Back left while held, then released: the squad follows and stops with the button.
    x -= 40;
    PushMotion(x, y, true);
    Frame();
    EXPECT_NEAR(Axis(), -0.4f, 1e-4f);
    PushButton(false, x, y);
    Frame();
    const float released = SquadX();
    PushMotion(x - 100, y, false);
    Frame();
    Frame();
    EXPECT_EQ(Axis(), 0);
    EXPECT_FLOAT_EQ(SquadX(), released) << "a mouse moving without its button drags nothing";
}

} // namespace
