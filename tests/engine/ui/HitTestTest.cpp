/*
 * Checks which widget a touch or mouse press reaches and when that becomes a click. The fixture
 * makes one button at (400, 800), 280 x 120, and counts its clicks. Injected input is handled on
 * the next Step, so tests inject, step and then check, or call Tap for a whole press and release.
 * On the 1080 x 1920 screen one canvas unit is one pixel, so widget rects and touch points share
 * their numbers. A click needs both the press and the release on the button, which must still be
 * able to take it at release.
 */
#include "tests/engine/ui/UiFixture.h"

#include "engine/ui/Layout.h"

#include <functional>

using namespace engine;

namespace {

class HitTestTest : public testing_support::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        canvas = &MakeCanvas();
        button = &MakeWidget<Button>("Fight", canvas->transform(), {400, 800, 280, 120});
        button->onClick.AddListener([this] { ++clicks; });
    }

    Canvas* canvas = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(HitTestTest, TapAtTheCentreClicksOnceWhenTheFingerLifts)
{
    const Vector2 centre = CentreOf(*button);
    EXPECT_EQ(centre, (Vector2{540, 860}));
    input().InjectTouch(1, TouchPhase::Began, centre);
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(button->IsPressed());
    Step(3);
    EXPECT_EQ(clicks, 0);
    input().InjectTouch(1, TouchPhase::Ended, centre);
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->IsPressed());
    Step(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestTest, TapThatEndsOutsideDoesNotClickAndLeavingShowsUnpressed)
{
    input().InjectTouch(1, TouchPhase::Began, CentreOf(*button));
    Step();
    // Leaving the button shows it unpressed but keeps the press, which is why sliding back on can
    // still click.
    input().InjectTouch(1, TouchPhase::Moved, {100, 100});
    Step();
    EXPECT_FALSE(button->IsPressed());
    input().InjectTouch(1, TouchPhase::Ended, {100, 100});
    Step();
    EXPECT_EQ(clicks, 0);

    // Sliding off and back on before lifting still clicks.
    input().InjectTouch(1, TouchPhase::Began, CentreOf(*button));
    Step();
    input().InjectTouch(1, TouchPhase::Moved, {100, 100});
    Step();
    input().InjectTouch(1, TouchPhase::Moved, CentreOf(*button));
    Step();
    EXPECT_TRUE(button->IsPressed());
    input().InjectTouch(1, TouchPhase::Ended, CentreOf(*button));
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestTest, TapThatStartsOutsideAndEndsOnTheButtonDoesNotClick)
{
    Tap({100, 100}, CentreOf(*button));
    EXPECT_EQ(clicks, 0);
}

TEST_F(HitTestTest, ButtonsThatCannotTakeTheTapDoNotClick)
{
    struct Case {
        const char* name;
        std::function<void(Button&)> spoil;
        bool directPressWorks; // the button itself could still click; only touches miss it
    };
    // The last three cases only hide the button from touches, so a direct Press still clicks; the
    // first five switch off the button itself or something it depends on.
    const Case cases[] = {
        {"not interactable", [](Button& b) { b.interactable = false; }, false},
        {"object inactive", [](Button& b) { b.gameObject().SetActive(false); }, false},
        {"parent inactive", [](Button& b) { b.transform().Parent()->gameObject().SetActive(false); }, false},
        {"button disabled", [](Button& b) { b.SetEnabled(false); }, false},
        {"group not interactable", [](Button& b) { b.gameObject().AddComponent<CanvasGroup>().interactable = false; }, false},
        {"image disabled: nothing to hit", [](Button& b) { b.gameObject().GetComponent<Image>()->SetEnabled(false); }, true},
        {"image not a raycast target", [](Button& b) { b.gameObject().GetComponent<Image>()->raycastTarget = false; }, true},
        {"group lets touches through", [](Button& b) { b.gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& panel = world->CreateObject(std::string("panel ") + c.name, &canvas->transform());
        // Fills the canvas, so the button at its bottom-left corner has (100, 100) as its middle.
        panel.AddComponent<RectTransform>().Stretch();
        Button& b = MakeWidget<Button>("b", panel.transform(), {0, 0, 200, 200});
        int caseClicks = 0;
        b.onClick.AddListener([&caseClicks] { ++caseClicks; });
        c.spoil(b);
        Tap({100, 100});
        // Checked before Press, which raises the counter itself when it works.
        EXPECT_EQ(caseClicks, 0);
        EXPECT_EQ(b.Press(), c.directPressWorks);
        world->Destroy(panel);
        // Clears the panel away before the next case puts its button in the same place.
        Step();
    }
}

TEST_F(HitTestTest, ButtonTurnedOffWhileHeldDoesNotClick)
{
    input().InjectTouch(1, TouchPhase::Began, CentreOf(*button));
    Step();
    // The finger is already down, so this shows that the button's state at release decides.
    button->interactable = false;
    input().InjectTouch(1, TouchPhase::Ended, CentreOf(*button));
    Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(HitTestTest, TheTopmostOfOverlappingButtonsGetsTheTap)
{
    // Later siblings draw over earlier ones; a higher sorting order draws over the whole canvas.
    int under = 0, over = 0, popup = 0;
    MakeWidget<Button>("under", canvas->transform(), {0, 0, 300, 300}).onClick.AddListener([&] { ++under; });
    MakeWidget<Button>("over", canvas->transform(), {100, 100, 300, 300}).onClick.AddListener([&] { ++over; });
    // (150, 150) lies in both buttons, as the first covers 0 to 300 and the second 100 to 400;
    // (50, 50) lies only in the first.
    Tap({150, 150});
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);
    Tap({50, 50});
    EXPECT_EQ(under, 1);

    Canvas& overlay = MakeCanvas("Overlay", 5);
    MakeWidget<Button>("popup", overlay.transform(), {0, 0, 200, 200}).onClick.AddListener([&] { ++popup; });
    Tap({150, 150});
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(over, 1);

    // Takes effect on the next tap: the overlay now sorts below the first canvas, so the same
    // point reaches the button there.
    overlay.sortingOrder = -1;
    Tap({150, 150});
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(over, 2);
}

TEST_F(HitTestTest, AnImageOverAButtonBlocksItAndALabelDoesNot)
{
    // A label is no raycast target by default, so it does not hide the button under it.
    Text& label = MakeRect("label", canvas->transform(), {400, 800, 280, 120}, false).gameObject().AddComponent<Text>();
    label.text = "FIGHT";
    Tap(CentreOf(*button));
    EXPECT_EQ(clicks, 1);
    // The cover spans x 400 to 500 of the button's 400 to 680, so 420 is blocked and 600 is not.
    MakeRect("cover", canvas->transform(), {400, 800, 100, 120});
    Tap({420, 860});
    EXPECT_EQ(clicks, 1);
    Tap({600, 860});
    EXPECT_EQ(clicks, 2);
}

TEST_F(HitTestTest, RectMaskClipsTheWidgetsBelowIt)
{
    RectTransform& window = MakeRect("window", canvas->transform(), {0, 0, 100, 100}, false);
    auto& mask = window.gameObject().AddComponent<RectMask>();
    int inside = 0;
    MakeWidget<Button>("wide", window.transform(), {50, 50, 200, 200}).onClick.AddListener([&] { ++inside; });
    // The button covers 50 to 250, but the mask leaves only 50 to 100 of it open to touches.
    Tap({150, 150});
    EXPECT_EQ(inside, 0);
    Tap({75, 75});
    EXPECT_EQ(inside, 1);
    mask.SetEnabled(false);
    Tap({150, 150});
    EXPECT_EQ(inside, 2);
}

TEST_F(HitTestTest, ChildGraphicOfAButtonClicksTheButton)
{
    // The icon's offset counts from the button's corner, so it covers (410, 810) to (460, 860) and
    // the tap hits its middle.
    MakeRect("icon", button->transform(), {10, 10, 50, 50});
    Tap({435, 835});
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestTest, MouseClicksWithAndWithoutTouchSimulation)
{
    for (bool simulation : {true, false}) {
        SCOPED_TRACE(simulation ? "simulated touch" : "mouse pointer");
        input().SetTouchSimulation(simulation);
        input().InjectMouse(CentreOf(*button), true);
        Step();
        EXPECT_TRUE(button->IsPressed());
        input().InjectMouse(CentreOf(*button), false);
        Step();
    }
    EXPECT_EQ(clicks, 2);
}

TEST_F(HitTestTest, TwoFingersEachPressTheirOwnButton)
{
    int other = 0;
    MakeWidget<Button>("other", canvas->transform(), {0, 0, 200, 200}).onClick.AddListener([&] { ++other; });
    input().InjectTouch(1, TouchPhase::Began, CentreOf(*button));
    input().InjectTouch(2, TouchPhase::Began, {100, 100});
    Step();
    // The second finger lifts first, and only its own button clicks.
    input().InjectTouch(2, TouchPhase::Ended, {100, 100});
    Step();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(clicks, 0);
    input().InjectTouch(1, TouchPhase::Ended, CentreOf(*button));
    Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestTest, PointerOverUiAndRaycastFindTheTopmostTarget)
{
    EXPECT_TRUE(ui().IsPointerOverUi(CentreOf(*button)));
    EXPECT_FALSE(ui().IsPointerOverUi({10, 10}));
    EXPECT_EQ(ui().Raycast(CentreOf(*button)), &button->gameObject());
    // The scale is now 0.5, so the button's centre moves from (540, 860) to (270, 430).
    input().SetScreenSize({540, 960});
    EXPECT_TRUE(ui().IsPointerOverUi({270, 430})) << "hit testing follows the canvas scale";
}

TEST_F(HitTestTest, FindActiveObjectSkipsHiddenCopies)
{
    GameObject& hidden = world->CreateObject("panel", &canvas->transform());
    MakeWidget<Button>("Claim", hidden.transform(), {0, 0, 10, 10});
    // The hidden copy was made first, so taking the first match by name would give the wrong one.
    hidden.SetActive(false);
    Button& shown = MakeWidget<Button>("Claim", canvas->transform(), {0, 0, 10, 10});
    EXPECT_EQ(ui().FindActiveObject("Claim"), &shown.gameObject());
    EXPECT_EQ(ui().FindActiveObject("Missing"), nullptr);
}

TEST_F(HitTestTest, ClickHandlerThatHidesItsPanelIsSafe)
{
    // The parent is the canvas, so the handler hides the button in the middle of its own click.
    // The second tap finds nothing to hit.
    button->onClick.AddListener([this] { button->transform().Parent()->gameObject().SetActive(false); });
    Tap(CentreOf(*button));
    EXPECT_EQ(clicks, 1);
    Tap(CentreOf(*button));
    EXPECT_EQ(clicks, 1);
}

} // namespace
