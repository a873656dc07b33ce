#include <gtest/gtest.h>

#include <cmath>

#include "UI/Common/SafeAreaFit.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

using Quorvane::UI::Common::FitToSafeArea;
using Quorvane::UI::Common::SafeAreaFit;
using engine::UiRect;
using engine::Vec2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

void ExpectNear(const UiRect& got, const UiRect& want) {
    EXPECT_NEAR(got.x, want.x, 0.05f);
    EXPECT_NEAR(got.y, want.y, 0.05f);
    EXPECT_NEAR(got.width, want.width, 0.05f);
    EXPECT_NEAR(got.height, want.height, 0.05f);
}

// One table for both ways a rectangle follows the safe area, on a 1080x2300 screen at a scale
// factor of 2: what it covers on the screen, in pixels from the bottom-left.
TEST(SafeAreaFitTest, PinnedAndCoveringRectanglesLandOnTheSafeArea) {
    struct Case {
        const char* name;
        SafeAreaFit fit;
        UiRect safeArea;
        UiRect screenRect;
    } cases[] = {
        {"covering both", SafeAreaFit::Covering(true, true), {80, 100, 1000, 2100}, {80, 100, 1000, 2100}},
        {"covering across", SafeAreaFit::Covering(true, false), {80, 100, 1000, 2100}, {80, 0, 1000, 2300}},
        {"covering up", SafeAreaFit::Covering(false, true), {80, 100, 1000, 2100}, {0, 100, 1080, 2100}},
        {"covering neither", SafeAreaFit::Covering(false, false), {80, 100, 1000, 2100}, {0, 0, 1080, 2300}},
        // Keeps its own 100 units (200 pixels) of height, hanging from the top inset between the sides.
        {"pinned, insets", SafeAreaFit::PinnedToTop(), {80, 100, 960, 2100}, {80, 2000, 960, 200}},
        {"pinned, whole screen", SafeAreaFit::PinnedToTop(), {0, 0, 1080, 2300}, {0, 2100, 1080, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::UiSystem& ui = world.System<engine::UiSystem>();
        ui.SetScreenSize(1080, 2300);
        ui.SetSafeArea(c.safeArea);
        engine::GameObject& root = world.CreateObject("Canvas");
        root.AddComponent<engine::RectTransform>();
        engine::Canvas& canvas = root.AddComponent<engine::Canvas>();
        canvas.referenceResolution = {540, 1150};
        canvas.Refresh();
        world.Frame(kDt);
        ASSERT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f);

        // Authored as each user of the fit authors it: a covering rectangle with its lower anchor on
        // the corner and its pivot at its centre; the header anywhere, 100 units high.
        engine::RectTransform& rect = world.CreateObject("Rect", &root.GetTransform()).AddComponent<engine::RectTransform>();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot(c.fit.mode == SafeAreaFit::Mode::Covering ? Vec2{0.5f, 0.5f} : Vec2{0, 0});
        rect.SetSizeDelta({30, 100});
        rect.SetAnchoredPosition({12, 34});

        FitToSafeArea(rect, canvas, c.fit);
        ExpectNear(rect.ScreenRect(), c.screenRect);
        // Fitting again changes nothing.
        FitToSafeArea(rect, canvas, c.fit);
        world.Frame(kDt);
        ExpectNear(rect.ScreenRect(), c.screenRect);
    }
}

} // namespace
