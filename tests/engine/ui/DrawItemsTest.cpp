/*
 * Checks the flat list of draw items that the UI system hands to a renderer: which widgets appear,
 * in what order and with what state. Tests build canvases and widgets through the fixture, collect
 * the items and compare names, fields or colours. Collecting reads the widgets as they stand, but
 * a button's pressed look needs a step of the world first, so that injected touches are handled.
 */
#include "tests/engine/ui/UiFixture.h"

using namespace engine;

namespace {

class DrawItemsTest : public testing_support::UiFixture {
protected:
    std::vector<UiDrawItem> Collect()
    {
        std::vector<UiDrawItem> items;
        ui().CollectDrawItems(items);
        return items;
    }
    // Text items get a "text:" prefix and others go by sprite name, so one list of strings shows
    // both kind and order.
    static std::vector<std::string> Names(const std::vector<UiDrawItem>& items)
    {
        std::vector<std::string> out;
        for (const UiDrawItem& i : items) out.push_back(i.kind == UiDrawKind::Text ? "text:" + i.text : i.sprite);
        return out;
    }
    // The rect must already carry an Image, which MakeRect adds unless its last argument is false.
    Image& ImageOn(RectTransform& rect, const std::string& sprite)
    {
        Image& image = *rect.gameObject().GetComponent<Image>();
        image.sprite = sprite;
        return image;
    }
};

TEST_F(DrawItemsTest, ItemsComeInCanvasThenHierarchyOrderWithoutHiddenWidgets)
{
    // The popup is made first yet expected last, because its sorting order of 3 beats the order of
    // creation.
    Canvas& popup = MakeCanvas("Popup", 3);
    Canvas& hud = MakeCanvas("Hud", 0);
    GameObject& bar = world->CreateObject("Bar");
    bar.AddComponent<Canvas>().renderMode = CanvasRenderMode::WorldSpace;
    ImageOn(MakeRect("fill", bar.transform(), {0, 0, 10, 10}), "bar");

    ImageOn(MakeRect("dialog", popup.transform(), {0, 0, 10, 10}), "dialog");
    RectTransform& panel = MakeRect("panel", hud.transform(), {0, 0, 100, 100});
    ImageOn(panel, "panel");
    ImageOn(MakeRect("a", panel.transform(), {0, 0, 10, 10}), "a");
    RectTransform& hidden = MakeRect("hidden", panel.transform(), {0, 0, 10, 10});
    ImageOn(hidden, "hidden");
    ImageOn(MakeRect("hiddenChild", hidden.transform(), {0, 0, 10, 10}), "hiddenChild");
    hidden.gameObject().SetActive(false);
    RectTransform& labelled = MakeRect("labelled", panel.transform(), {0, 0, 10, 10});
    // Disabling the image drops only that item; the text on the same object is still listed.
    ImageOn(labelled, "off").SetEnabled(false);
    labelled.gameObject().AddComponent<Text>().text = "Play";
    ImageOn(MakeRect("b", hud.transform(), {0, 0, 10, 10}), "b");

    EXPECT_EQ(Names(Collect()), (std::vector<std::string>{"bar", "panel", "a", "text:Play", "b", "dialog"}));
}

TEST_F(DrawItemsTest, ItemsCarryTheWidgetStateTheRendererNeeds)
{
    // Half the reference size gives a scale factor of 0.5, while the item's rect stays in canvas
    // units and is not halved.
    input().SetScreenSize({540, 960});
    Canvas& canvas = MakeCanvas();
    RectTransform& rect = MakeRect("fill", canvas.transform(), {10, 20, 300, 40});
    Image& image = ImageOn(rect, "ui/bar");
    image.color = {1, 0, 0, 1};
    image.fillMethod = FillMethod::Radial360;
    image.SetFillAmount(0.3f);
    image.cornerRadius = 8;
    Text& text = MakeRect("label", canvas.transform(), {0, 0, 200, 50}, false).gameObject().AddComponent<Text>();
    text.text = "Level 3";
    text.fontSize = 48;
    text.alignment = TextAlignment::UpperRight;
    text.bold = true;

    const auto items = Collect();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, UiDrawKind::Image);
    EXPECT_EQ(items[0].rect, (Rect{10, 20, 300, 40})) << "canvas units";
    EXPECT_FLOAT_EQ(items[0].scaleFactor, 0.5f);
    EXPECT_EQ(items[0].canvas, &canvas);
    EXPECT_EQ(items[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(items[0].fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(items[0].fillAmount, 0.3f);
    EXPECT_FLOAT_EQ(items[0].cornerRadius, 8);
    EXPECT_EQ(items[1].kind, UiDrawKind::Text);
    EXPECT_EQ(items[1].text, "Level 3");
    EXPECT_FLOAT_EQ(items[1].fontSize, 48);
    EXPECT_EQ(items[1].alignment, TextAlignment::UpperRight);
    EXPECT_TRUE(items[1].bold);
}

TEST_F(DrawItemsTest, ButtonStateTintsItsImageAndGroupsFadeTheirSubtree)
{
    Canvas& canvas = MakeCanvas();
    RectTransform& panel = MakeRect("panel", canvas.transform(), {0, 0, 500, 500}, false);
    panel.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
    Button& button = MakeWidget<Button>("button", panel.transform(), {0, 0, 200, 100});
    button.gameObject().GetComponent<Image>()->color = {1, 1, 1, 0.8f};
    Text& label = MakeRect("label", button.transform(), {0, 0, 200, 100}, false).gameObject().AddComponent<Text>();
    label.color = {0, 0, 0, 1};

    struct Case {
        const char* name;
        bool interactable;
        bool held;
        Color expectedImage;
    };
    // Alpha multiplies image, group and button state: 0.8 * 0.5 = 0.4 for normal and pressed, and
    // 0.2 for disabled, where the state halves it again. Pressed and disabled also darken the
    // colour to 0.78.
    const Case cases[] = {
        {"normal", true, false, {1, 1, 1, 0.4f}},
        {"pressed", true, true, {0.78f, 0.78f, 0.78f, 0.4f}},
        {"disabled", false, false, {0.78f, 0.78f, 0.78f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button.interactable = c.interactable;
        if (c.held) input().InjectTouch(1, TouchPhase::Began, {100, 50});
        Step();
        const auto items = Collect();
        // The panel has no image, so the button's image and its label are the two items.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_NEAR(items[0].color.r, c.expectedImage.r, 1e-5f);
        EXPECT_NEAR(items[0].color.a, c.expectedImage.a, 1e-5f);
        EXPECT_EQ(items[1].color, (Color{0, 0, 0, 0.5f})) << "the label is not tinted, only faded";
        if (c.held) {
            // Lifts the finger and steps, so the next case starts from an unpressed button.
            input().InjectTouch(1, TouchPhase::Ended, {100, 50});
            Step();
        }
    }
}

} // namespace
