#include "tests/engine/ui/UiFixture.h"

#include "engine/ui/ScrollRect.h"

using namespace engine;
using testing_support::Recorder;

namespace {

// A 400 x 600 viewport at (100, 600) over a 3000-unit-tall content anchored to its top edge, so the
// content starts scrolled to the top (normalized y 1) and spans y -1800 .. 1200.
class ScrollRectTest : public testing_support::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        canvas = &MakeCanvas();
        behind = &MakeWidget<Button>("behind", canvas->transform(), {0, 0, 1080, 600});
        behind->onClick.AddListener([this] { ++behindClicks; });
        RectTransform& view = MakeRect("Scroll", canvas->transform(), {100, 600, 400, 600});
        scroll = &view.gameObject().AddComponent<ScrollRect>();
        content = &world->CreateObject("Content", &view.transform()).AddComponent<RectTransform>();
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 3000};
        scroll->content = content;
        row = &MakeWidget<Button>("row", content->transform(), {50, 2850, 200, 100});
        row->onClick.AddListener([this] { ++rowClicks; });
        hiddenRow = &MakeWidget<Button>("hiddenRow", content->transform(), {50, 2000, 200, 100});
        hiddenRow->onClick.AddListener([this] { ++hiddenClicks; });
        scroll->onValueChanged.AddListener(moves.Listener());
        Step();
    }

    Canvas* canvas = nullptr;
    Button* behind = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* row = nullptr;
    Button* hiddenRow = nullptr;
    int behindClicks = 0, rowClicks = 0, hiddenClicks = 0;
    Recorder<Vector2> moves;
};

TEST_F(ScrollRectTest, DraggingScrollsTheContentAndNotifies)
{
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    Drag({300, 700}, {300, 1300});
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 600);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.75f);
    EXPECT_GE(moves.count, 1);
    EXPECT_FLOAT_EQ(moves.last.y, 0.75f);
    EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(ScrollRectTest, DragIsClampedAtBothEnds)
{
    Drag({300, 650}, {300, 1150}); // 500 up
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 500);
    Drag({300, 700}, {300, 3200}); // far past the bottom end (an injected touch may leave the screen)
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 2400);
    const int before = moves.count;
    Drag({300, 700}, {300, 1100}); // further past the end: nothing moves
    EXPECT_EQ(moves.count, before);
    Drag({300, 1100}, {300, 1100 - 5000});
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

TEST_F(ScrollRectTest, HorizontalDragDoesNotMoveAVerticalList)
{
    Drag({150, 700}, {450, 700});
    EXPECT_EQ(content->anchoredPosition, (Vector2{0, 0}));
    EXPECT_EQ(moves.count, 0);
}

TEST_F(ScrollRectTest, ContentThatFitsTheViewportDoesNotMove)
{
    content->sizeDelta.y = 400;
    Step();
    const int before = moves.count;
    Drag({300, 700}, {300, 1100});
    EXPECT_EQ(content->anchoredPosition, (Vector2{0, 0}));
    EXPECT_EQ(moves.count, before);
}

TEST_F(ScrollRectTest, TapOnARowClicksItButADragStartedOnItScrollsInstead)
{
    const Vector2 onRow = CentreOf(*row);
    Tap(onRow, onRow + Vector2{0, 5}); // below the drag threshold
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(content->anchoredPosition.y, 0);

    Drag(onRow, onRow + Vector2{0, -40}); // down: already at the top, so it moves nothing but is a drag
    Drag(onRow, onRow + Vector2{0, 40});
    EXPECT_EQ(rowClicks, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 40);
    EXPECT_FALSE(row->IsPressed());
}

TEST_F(ScrollRectTest, WidgetsOutsideTheViewportAreClippedAway)
{
    // The hidden row lies below the viewport, over the button behind the scroll view.
    const Vector2 onHidden = CentreOf(*hiddenRow);
    EXPECT_LT(onHidden.y, 600);
    Tap(onHidden);
    EXPECT_EQ(hiddenClicks, 0);
    EXPECT_EQ(behindClicks, 1);

    // Scrolled into view it takes taps.
    scroll->SetVerticalNormalizedPosition(0.75f);
    Step();
    const Vector2 shown = CentreOf(*hiddenRow);
    ASSERT_TRUE(scroll->ViewportRect().Contains(shown));
    Tap(shown);
    EXPECT_EQ(hiddenClicks, 1);
}

TEST_F(ScrollRectTest, DrawItemsBelowTheViewportCarryItsClipRect)
{
    std::vector<UiDrawItem> items;
    ui().CollectDrawItems(items);
    ASSERT_EQ(items.size(), 4u); // behind, viewport, row, hidden row
    EXPECT_FALSE(items[0].clipped);
    EXPECT_FALSE(items[1].clipped) << "the viewport's own image is not clipped";
    for (std::size_t i : {2u, 3u}) {
        EXPECT_TRUE(items[i].clipped);
        EXPECT_EQ(items[i].clipRect, (Rect{100, 600, 400, 600}));
    }
}

TEST_F(ScrollRectTest, SetNormalizedPositionAndMovingTheContentInCodeNotify)
{
    scroll->SetNormalizedPosition({0, 0});
    EXPECT_EQ(moves.count, 1);
    EXPECT_FLOAT_EQ(moves.last.y, 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 2400);

    content->anchoredPosition.y = 1200; // as a list that places its content itself would
    EXPECT_EQ(moves.count, 1) << "noticed in the late step";
    Step();
    EXPECT_EQ(moves.count, 2);
    EXPECT_FLOAT_EQ(moves.last.y, 0.5f);
    Step();
    EXPECT_EQ(moves.count, 2);
}

} // namespace
