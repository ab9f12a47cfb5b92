/*
 * Drives sliders, toggles and images through their setters and through injected touches, then
 * checks the stored value, the number of notifications and the linked visuals. A Recorder attached
 * to onValueChanged counts the calls, so a test can tell a silent change from a reported one.
 * Touches take effect in Step, which therefore has to follow each injection before a value is
 * read.
 */
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using testing_support::Recorder;

namespace {

class WidgetsTest : public testing_support::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        canvas = &MakeCanvas();
    }
    Canvas* canvas = nullptr;
};

TEST_F(WidgetsTest, SliderNotifiesOnSetButNotOnSetWithoutNotifyNorWhenUnchanged)
{
    Slider& slider = MakeWidget<Slider>("sfx", canvas->transform(), {0, 0, 100, 20});
    slider.SetMaxValue(10);
    // The listener keeps a pointer to this recorder, so the recorder has to be alive whenever the
    // slider notifies.
    Recorder<float> changes;
    slider.onValueChanged.AddListener(changes.Listener());
    slider.SetValueWithoutNotify(7);
    EXPECT_EQ(slider.Value(), 7);
    EXPECT_EQ(changes.count, 0);
    slider.SetValue(3);
    // Setting the same value again is not a change, so the count stays at 1.
    slider.SetValue(3);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.last, 3);
}

TEST_F(WidgetsTest, SliderClampsToItsRangeAndRoundsWholeNumbersHalfToEven)
{
    struct Case {
        bool whole;
        float set;
        float expected;
    };
    // Halves go to the even neighbour, so 3.5 and 4.5 both become 4. Values outside 0..10 end at
    // the nearer limit in either mode: -2 gives 0 and 11.2 gives 10.
    const Case cases[] = {
        {false, 3.5f, 3.5f}, {false, -2, 0},   {false, 12, 10},  {true, 3.5f, 4},
        {true, 4.5f, 4},     {true, 2.4f, 2},  {true, 9.7f, 10}, {true, 11.2f, 10},
    };
    Slider& slider = MakeWidget<Slider>("s", canvas->transform(), {0, 0, 100, 20});
    slider.SetMaxValue(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.whole ? "whole " : "real ") << c.set);
        slider.SetWholeNumbers(c.whole);
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.Value(), c.expected);
        // The silent setter gets the raw value too, so it must clamp and round like SetValue and
        // not store it as given.
        slider.SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider.Value(), c.expected);
    }
}

TEST_F(WidgetsTest, NarrowingTheRangeReclampsTheValueAndNotifies)
{
    Slider& slider = MakeWidget<Slider>("s", canvas->transform(), {0, 0, 100, 20});
    slider.SetMaxValue(10);
    slider.SetValue(8);
    // Attached after the value is 8, so the count covers just the changes of range. Lowering the
    // maximum to 5 forces 8 down to 5 and is reported once.
    Recorder<float> changes;
    slider.onValueChanged.AddListener(changes.Listener());
    slider.SetMaxValue(5);
    EXPECT_EQ(slider.Value(), 5);
    EXPECT_EQ(changes.count, 1);
    slider.SetMinValue(2);
    EXPECT_EQ(changes.count, 1) << "5 is still inside 2..5";
    // (5 - 2) / (5 - 2) = 1: the position is measured from the minimum, not from zero.
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 1);
}

TEST_F(WidgetsTest, DraggingAcrossASliderSetsItsValueAndMovesItsFill)
{
    Slider& slider = MakeWidget<Slider>("music", canvas->transform(), {100, 100, 400, 40});
    slider.SetMaxValue(10);
    slider.SetWholeNumbers(true);
    RectTransform& fill = MakeRect("fill", slider.transform(), {0, 0, 0, 0});
    slider.fillRect = &fill;
    Recorder<float> changes;
    slider.onValueChanged.AddListener(changes.Listener());

    // Touches are injected one at a time instead of through Drag, so the value can be read between
    // them. The slider spans x 100..500: 200 gives 0.25 of 10, 380 gives 0.7 and so 7, and 900
    // lies past the end and gives 10.
    input().InjectTouch(1, TouchPhase::Began, {200, 120}); // a quarter across
    Step();
    EXPECT_FLOAT_EQ(slider.Value(), 2); // 2.5 rounds to even
    input().InjectTouch(1, TouchPhase::Moved, {380, 300}); // off the slider vertically still counts
    Step();
    EXPECT_FLOAT_EQ(slider.Value(), 7);
    input().InjectTouch(1, TouchPhase::Moved, {900, 120});
    Step();
    EXPECT_FLOAT_EQ(slider.Value(), 10);
    input().InjectTouch(1, TouchPhase::Ended, {900, 120});
    Step();
    // The three changes are 2, 7 and 10; lifting the finger where it already was adds none.
    EXPECT_EQ(changes.count, 3);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 1);

    slider.interactable = false;
    // On an interactable slider this drag would end at 2, as the first touch did.
    Drag({150, 120}, {200, 120});
    EXPECT_FLOAT_EQ(slider.Value(), 10);
}

TEST_F(WidgetsTest, ToggleNotifiesOnSetAndTapButNotOnSetWithoutNotify)
{
    Toggle& toggle = MakeWidget<Toggle>("vibration", canvas->transform(), {0, 0, 100, 100});
    Image& check = MakeRect("check", toggle.transform(), {10, 10, 80, 80}).gameObject().AddComponent<Image>();
    toggle.graphic = &check;
    Recorder<bool> changes;
    toggle.onValueChanged.AddListener(changes.Listener());

    EXPECT_TRUE(toggle.IsOn());
    toggle.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle.IsOn());
    // The linked graphic follows the state even when listeners are not told.
    EXPECT_FALSE(check.IsEnabled());
    EXPECT_EQ(changes.count, 0);
    toggle.SetIsOn(false);
    EXPECT_EQ(changes.count, 0) << "no change, no notice";
    toggle.SetIsOn(true);
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(check.IsEnabled());

    // The point also lies inside the check mark's rect, so a child image must not keep the tap
    // from the toggle.
    Tap({50, 50});
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_EQ(changes.count, 2);
    EXPECT_FALSE(changes.last);
    Tap({50, 50}, {500, 500});
    EXPECT_FALSE(toggle.IsOn()) << "a tap that ends elsewhere does not flip";
}

TEST_F(WidgetsTest, ImageFillAmountStaysInRange)
{
    // The dereference relies on MakeRect adding an Image by default.
    Image& image = *MakeRect("fill", canvas->transform(), {0, 0, 10, 10}).gameObject().GetComponent<Image>();
    EXPECT_EQ(image.FillAmount(), 1);
    image.SetFillAmount(1.5f);
    EXPECT_EQ(image.FillAmount(), 1);
    image.SetFillAmount(-0.2f);
    EXPECT_EQ(image.FillAmount(), 0);
    image.SetFillAmount(0.4f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.4f);
}

} // namespace
