// The carousel arithmetic of the weapons shop and the scroll focus calculation, on a small canvas
// built in the test and laid out by the real interface module.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "UI/Shops/ScrollViewFocusFunctions.h"
#include "UI/Shops/ShopText.h"
#include "UI/Shops/WeaponsCarousel.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

using namespace engine;
namespace Carousel = Quorvane::UI::Controls::WeaponsCarousel;
using ScrollViewFocusFunctions::CalculateFocusedScrollPosition;
using ScrollViewFocusFunctions::Direction;

namespace {

// The margin is (canvas - card) / 2, and an exact half goes to the even neighbour: 1080 - 445
// gives 317.5 and so 318, while 1170 - 445 gives 362.5 and so 362. A card wider than the canvas
// gives a negative margin: -22.5 becomes -22.
TEST(WeaponsCarousel, SideMarginIsHalfTheCanvasLessHalfACardRoundedHalfToEven) {
    struct Case {
        float canvasWidth, cardWidth;
        int margin;
    };
    for (const Case& c : {Case{1080, 445, 318}, Case{1170, 445, 362}, Case{1080, 400, 340}, Case{1081, 446, 318},
                          Case{1083, 446, 318}, Case{1085, 446, 320}, Case{400, 445, -22}}) {
        EXPECT_EQ(Carousel::SideMargin(c.canvasWidth, c.cardWidth), c.margin) << c.canvasWidth << " " << c.cardWidth;
    }
}

// The scale falls in a straight line from 1.5 at the centre to 1 at a distance of 500 and stays at
// 1 beyond that. The side does not matter: 250 either way is half the distance, so half the extra
// size is left, 1.25.
TEST(WeaponsCarousel, CardGrowsTowardTheCentreUpToHalfAgainItsSize) {
    struct Case {
        float distance, scale;
    };
    for (const Case& c : {Case{0, 1.5f}, Case{250, 1.25f}, Case{-250, 1.25f}, Case{500, 1.0f}, Case{600, 1.0f},
                          Case{-100, 1.4f}}) {
        EXPECT_FLOAT_EQ(Carousel::CardScale(c.distance), c.scale) << c.distance;
    }
}

// Distances are compared by size without their sign, so -20 beats 40. An empty list also gives 0,
// so a caller must check for cards itself before it uses the index.
TEST(WeaponsCarousel, NearestCardIsTheSmallestDistanceAndTheEarlierOfATie) {
    EXPECT_EQ(Carousel::NearestIndex({300, -20, 40}), 1u);
    EXPECT_EQ(Carousel::NearestIndex({-50, 50, 60}), 0u);
    EXPECT_EQ(Carousel::NearestIndex({90, 50, -50}), 1u);
    EXPECT_EQ(Carousel::NearestIndex({}), 0u);
}

// A viewport 1000 x 400 at the centre of a 1000 x 1000 canvas, its content a row of 200-unit cells.
class ScrollFocusTest : public ::testing::Test {
protected:
    ScrollFocusTest() {
        RegisterUiTypes();
        // The screen and the reference resolution are the same size, so canvas scaling does not
        // enter the figures worked out below.
        ui.SetScreenSize(1000, 1000);
        GameObject& c = world.CreateObject("Canvas");
        c.AddComponent<RectTransform>();
        Canvas& canvas = c.AddComponent<Canvas>();
        canvas.referenceResolution = {1000, 1000};
        canvas.Refresh();
        viewport = &Element("Viewport", c.GetTransform(), {0.5f, 0.5f}, {1000, 400});
        scroll = &viewport->GetGameObject().AddComponent<ScrollRect>();
        // The pivot and both anchors at the left middle put the content's left edge on the
        // viewport's left edge when its anchored position is zero. It overhangs the viewport by
        // 1000 units across and 400 up, which are the divisors of the normalized positions.
        content = &Element("Content", viewport->GetTransform(), {0.0f, 0.5f}, {2000, 800});
        content->SetAnchorMin({0, 0.5f});
        content->SetAnchorMax({0, 0.5f});
        scroll->content = Ref<RectTransform>(content);
        scroll->viewport = Ref<RectTransform>(viewport);
        for (int i = 0; i < 10; ++i) {
            RectTransform& cell = Element("Cell", content->GetTransform(), {0.5f, 0.5f}, {200, 200});
            cell.SetAnchorMin({0, 0});
            cell.SetAnchorMax({0, 0});
            // Anchored at the content's lower left corner with a centred pivot, a cell's anchored
            // position is its centre. Cell 5 stands at (1100, 400). The row also climbs 60 units a
            // cell, so the vertical axis has different answers to tell apart.
            cell.SetAnchoredPosition({100.0f + 200.0f * i, 100.0f + 60.0f * i});
            cells.push_back(&cell);
        }
        // The rectangles are brought up to date here, before a test reads them.
        ui.UpdateLayout();
    }

    // The anchors keep their defaults here; a caller that needs others sets them afterwards, as
    // the content and the cells do.
    RectTransform& Element(const char* name, Transform& parent, Vec2 pivot, Vec2 size) {
        GameObject& o = world.CreateObject(name, &parent);
        RectTransform& rt = o.AddComponent<RectTransform>();
        rt.SetPivot(pivot);
        rt.SetSizeDelta(size);
        return rt;
    }
    // Where the cell's centre lies from the viewport's centre once the position is taken.
    Vec2 CellOffsetFromViewCentre(const RectTransform& cell) const {
        // Going through world space takes in the content's scroll offset and its scale, so the
        // check measures what is drawn and does not lean on the formula under test.
        const Vec3 centre = cell.GetTransform().TransformPoint({cell.Rect().Center().x, cell.Rect().Center().y, 0});
        const Vec3 local = viewport->GetTransform().InverseTransformPoint(centre);
        return {local.x - viewport->Rect().Center().x, local.y - viewport->Rect().Center().y};
    }

    World world;
    // This reference is initialised from the world, so it must stay declared after it.
    UiSystem& ui = world.System<UiSystem>();
    RectTransform* viewport = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<RectTransform*> cells;
};

TEST_F(ScrollFocusTest, TakingTheHorizontalPositionCentresTheCellInTheViewport) {
    // Only centres from 500 to 1500 can reach the middle of the view, so the cells come from that
    // span: cell 3 at 700 needs 0.2 and cell 6 at 1300 needs 0.8. The loop leaves the view at cell
    // 6, so the last check also shows that the answer does not depend on where the view stands.
    for (int i : {3, 4, 6}) {
        const Vec2 position = CalculateFocusedScrollPosition(*scroll, *cells[i], Direction::Horizontal);
        scroll->SetHorizontalNormalizedPosition(position.x);
        EXPECT_NEAR(CellOffsetFromViewCentre(*cells[i]).x, 0.0f, 0.01f) << i;
    }
    // Cell 4's centre is 900 units into the 2000-unit content: (900 - 500) / (2000 - 1000).
    EXPECT_NEAR(CalculateFocusedScrollPosition(*scroll, *cells[4], Direction::Horizontal).x, 0.4f, 1e-5f);
}

// Unclamped, cell 0 would need (100 - 500) / 1000 = -0.4 and cell 9 would need (1900 - 500) / 1000
// = 1.4.
TEST_F(ScrollFocusTest, CellsTooNearAnEndClampToThatEnd) {
    EXPECT_FLOAT_EQ(CalculateFocusedScrollPosition(*scroll, *cells[0], Direction::Horizontal).x, 0.0f);
    EXPECT_FLOAT_EQ(CalculateFocusedScrollPosition(*scroll, *cells[9], Direction::Horizontal).x, 1.0f);
}

TEST_F(ScrollFocusTest, DirectionPicksWhichAxesAreWorkedOutAndTheOthersKeepThePresentPosition) {
    scroll->SetNormalizedPosition({0.25f, 0.75f});
    // The position is read back, so the comparison is with what the scroll view reports and not
    // with what was asked of it.
    const Vec2 present = scroll->NormalizedPosition();
    const RectTransform& cell = *cells[5]; // centre (1100, 400) in an 800-high content: (400 - 200) / 400
    const Vec2 h = CalculateFocusedScrollPosition(*scroll, cell, Direction::Horizontal);
    const Vec2 v = CalculateFocusedScrollPosition(*scroll, cell, Direction::Vertical);
    const Vec2 both = CalculateFocusedScrollPosition(*scroll, cell, Direction::Both);
    EXPECT_NEAR(h.x, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(h.y, present.y);
    EXPECT_FLOAT_EQ(v.x, present.x);
    EXPECT_NEAR(v.y, 0.5f, 1e-5f);
    EXPECT_NEAR(both.x, 0.6f, 1e-5f);
    EXPECT_NEAR(both.y, 0.5f, 1e-5f);
    // A value outside the three directions is refused with an exception and does not fall back to
    // one of them.
    EXPECT_THROW(CalculateFocusedScrollPosition(*scroll, cell, static_cast<Direction>(3)), std::out_of_range);
}

TEST_F(ScrollFocusTest, ContentNarrowerThanTheViewportKeepsThePresentPosition) {
    // Smaller than the viewport on both axes, the content leaves nothing to scroll: the divisors
    // would be 600 - 1000 and 300 - 400, both negative.
    content->SetSizeDelta({600, 300});
    ui.UpdateLayout();
    const Vec2 present = scroll->NormalizedPosition();
    const Vec2 both = CalculateFocusedScrollPosition(*scroll, *cells[1], Direction::Both);
    EXPECT_FLOAT_EQ(both.x, present.x);
    EXPECT_FLOAT_EQ(both.y, present.y);
}

TEST_F(ScrollFocusTest, TheContentsScaleCountsAsItsDrawnSize) {
    // The pivot is on the left edge, so the content grows to the right and cell 4's centre moves
    // from 900 to 1800. Leaving the scale out would give 0.4 in place of about 0.433.
    content->GetTransform().SetLocalScale({2, 2, 1});
    ui.UpdateLayout();
    // Cell 4's centre is 900 units in at scale 2, in 4000 drawn units: (1800 - 500) / (4000 - 1000).
    const Vec2 position = CalculateFocusedScrollPosition(*scroll, *cells[4], Direction::Horizontal);
    EXPECT_NEAR(position.x, 1300.0f / 3000.0f, 1e-5f);
    scroll->SetHorizontalNormalizedPosition(position.x);
    EXPECT_NEAR(CellOffsetFromViewCentre(*cells[4]).x, 0.0f, 0.01f);
}

TEST_F(ScrollFocusTest, ContentOutsideALayoutRectangleIsAnError) {
    GameObject& bare = world.CreateObject("Bare");
    // The new parent has no RectTransform, so there is no rectangle to measure the content
    // against.
    content->GetTransform().SetParent(&bare.GetTransform());
    EXPECT_THROW(CalculateFocusedScrollPosition(*scroll, *cells[2], Direction::Horizontal), std::logic_error);
}

} // namespace

namespace {

namespace ShopText = Quorvane::UI::Controls::ShopText;

// Trailing zeros and a bare decimal point are dropped. The colour tag stands before the slash, so
// the slash and the second figure take its colour while the first keeps the label's own. Levels
// are stored from 0 and shown from 1.
TEST(ShopText, FiguresAreShortestDecimalsAndLevelsCountFromOne) {
    EXPECT_EQ(ShopText::General(8.0f), "8");
    EXPECT_EQ(ShopText::General(0.95f), "0.95");
    EXPECT_EQ(ShopText::General(1.0f), "1");
    EXPECT_EQ(ShopText::General(12.5f), "12.5");
    EXPECT_EQ(ShopText::CurrentAgainstBest(0.95f, 0.75f), "0.95<#ffffff80>/0.75");
    EXPECT_EQ(ShopText::Level(0), "Level 1");
    EXPECT_EQ(ShopText::Level(3), "Level 4");
}

} // namespace
