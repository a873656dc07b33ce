// The shipped gameplay scene's canvas, as the game starts it headless: the places that screens,
// the header and popups are made in, and the controller and canvas tools that reach them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "UI/ScreenController.h"
#include "UI/Tools/CanvasTools.h"
#include "UI/Common/BaseScreen.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "HubFixture.h"

using namespace Quorvane;

namespace {

class NeverAuthoredScreen : public UI::Common::BaseScreen {};

using FirstSceneCanvasTest = QuorvaneTest::HubFixture;

TEST_F(FirstSceneCanvasTest, ScreensHeaderAndPopupsHaveTheirPlacesOnTheCanvas) {
    LaunchGame();
    Frames(3);
    ASSERT_EQ(game->World().SceneName(), "FirstScene");

    UI::ScreenController* screens = UI::ScreenController::Instance();
    ASSERT_NE(screens, nullptr);
    engine::Canvas* canvas = screens->Canvas();
    ASSERT_NE(canvas, nullptr);
    const engine::GameObject& canvasObject = canvas->GetGameObject();
    EXPECT_EQ(canvasObject.Layer(), engine::Layers::NameToLayer("UI"));
    ASSERT_NE(screens->UICamera(), nullptr);
    EXPECT_EQ(screens->UICamera()->GetGameObject().Name(), "UiCamera");
    ASSERT_NE(UI::Tools::CanvasTools::Instance(), nullptr);
    EXPECT_FLOAT_EQ(UI::Tools::CanvasTools::Instance()->CanvasScaleFactor(), canvas->ScaleFactor());

    ASSERT_NE(screens->ScreensRoot(), nullptr);
    ASSERT_NE(screens->PopupsRoot(), nullptr);
    ASSERT_NE(screens->HeaderView(), nullptr);
    const engine::Transform& header = screens->HeaderView()->GetGameObject().GetTransform();
    for (const engine::Transform* place : std::initializer_list<const engine::Transform*>{screens->ScreensRoot(), &header, screens->PopupsRoot()})
        EXPECT_EQ(place->Parent(), &canvasObject.GetTransform()) << place->GetGameObject().Name();
    // Drawn in this order: screens, the header over them, popups over both.
    EXPECT_LT(screens->ScreensRoot()->SiblingIndex(), header.SiblingIndex());
    EXPECT_LT(header.SiblingIndex(), screens->PopupsRoot()->SiblingIndex());

    const engine::UiRect screen{0, 0, static_cast<float>(canvas->ScreenWidth()), static_cast<float>(canvas->ScreenHeight())};
    EXPECT_EQ(engine::RectTransform::Of(screens->ScreensRoot()->GetGameObject())->ScreenRect(), screen);
    EXPECT_EQ(engine::RectTransform::Of(screens->PopupsRoot()->GetGameObject())->ScreenRect(), screen);
    // The game shows the header at start; it spans the top of the screen.
    EXPECT_TRUE(header.GetGameObject().ActiveInHierarchy());
    const engine::UiRect top = engine::RectTransform::Of(header.GetGameObject())->ScreenRect();
    EXPECT_FLOAT_EQ(top.XMax(), screen.width);
    EXPECT_FLOAT_EQ(top.x, 0.0f);
    EXPECT_FLOAT_EQ(top.YMax(), screen.height);
    EXPECT_GT(top.height, 0.0f);

    // The hub's, the battle's, the result's and the tutorial's screens and the chapter popup are
    // listed; asking for a screen class that no template carries is refused.
    EXPECT_GE(screens->ScreenTemplateCount(), 4u);
    EXPECT_GE(screens->PopupTemplateCount(), 1u);
    EXPECT_THROW(screens->GetScreen<NeverAuthoredScreen>(), UI::Common::MissingViewTemplateError);
}

} // namespace
