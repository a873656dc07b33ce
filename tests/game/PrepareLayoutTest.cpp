// The hub's screen and header over the hub's own picture, on the shipped content: at the start of
// each chapter, on the default portrait screen and on a tall phone with a notch, nothing of the
// interface covers a seller's price tag, a merchant or the player; and the header stays inside the
// safe area.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Client/GameStateMachine/PrepareGameState.h"
#include "HubFixture.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Views/HeaderView.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/EnvironmentSeller.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "View/Environment/WorldLabel.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;

namespace {

struct Shape {
    const char* name;
    App::ScreenSize screen;
    engine::ScreenRect safe;
};
const Shape kShapes[] = {
    {"portrait 720x1280", {720, 1280}, {0, 0, 720, 1280}},
    {"tall 1080x2340 with a notch and a home bar", {1080, 2340}, {0, 90, 1080, 2160}},
    {"tall 1080x2340 without insets", {1080, 2340}, {0, 0, 1080, 2340}},
};

// What the player must see of the hub, with its box on the screen.
struct Seen {
    std::string what;
    engine::UiRect rect;
};

bool Intersect(const engine::UiRect& a, const engine::UiRect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

std::string Describe(const engine::UiRect& r) {
    // Appended piece by piece: g++ 12 in Release warns (-Wstringop-overflow, a false positive) on
    // "[" + std::to_string(...).
    std::string text(1, '[');
    text.append(std::to_string(static_cast<int>(r.x))).append(", ").append(std::to_string(static_cast<int>(r.y)));
    text.append(" ").append(std::to_string(static_cast<int>(r.width))).append("x");
    return text.append(std::to_string(static_cast<int>(r.height))).append("]");
}

// The screen box of everything an object draws in the 3D scene: the corners of its renderers'
// world boxes, seen by the main camera.
engine::UiRect ScreenBox(const engine::GameObject& object) {
    std::vector<engine::Renderer*> renderers;
    object.GetComponentsInChildren<engine::Renderer>(renderers);
    const engine::Camera* camera = engine::Camera::Main();
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const engine::Renderer* renderer : renderers) {
        const engine::Bounds b = renderer->WorldBounds();
        if (b.extents == engine::Vec3{}) continue;
        for (int i = 0; i < 8; ++i) {
            const engine::Vec3 corner{i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y, i & 4 ? b.Max().z : b.Min().z};
            const engine::Vec3 p = camera->WorldToScreenPoint(corner);
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

class PrepareLayoutTest : public QuorvaneTest::HubFixture {
protected:
    void StartIn(int chapter, const Shape& shape) {
        game.reset();
        std::filesystem::remove_all(dir);
        StoreSave(R"({"battle":{"ChapterLevel":)" + std::to_string(chapter) + R"(,"WaveLevel":0}})");
        screen = shape.screen;
        safeArea = shape.safe;
        StartGame();
        // The camera has caught up with the player and every label sits where it shows.
        Frames(30);
    }
    UI::PrepareScreen& Screen() const {
        auto* prepare = dynamic_cast<Client::GameStateMachine::PrepareGameState*>(Controller().CurrentState());
        if (!prepare || !prepare->Screen()) throw std::logic_error("not in the hub");
        return *prepare->Screen();
    }
    View::Environment::EnvironmentView& Environment() const { return *Controller().Environment(); }

    std::vector<Seen> HubParts() const {
        std::vector<Seen> out;
        const View::Battle::ChapterView& chapter = *Environment().ChapterView();
        for (const auto& seller : chapter.Sellers()) {
            const engine::RectTransform* tag = seller->PriceText() ? seller->PriceText()->Label() : nullptr;
            if (tag && tag->GetGameObject().ActiveInHierarchy()) out.push_back({"price tag of " + seller->Id(), tag->ScreenRect()});
        }
        for (const View::Environment::Merchant* merchant : {Environment().WeaponsMerchant(), Environment().PlayerMerchant()})
            out.push_back({"merchant " + merchant->GetGameObject().Name(), ScreenBox(merchant->Character()->GetGameObject())});
        out.push_back({"player", ScreenBox(Environment().Player()->GetGameObject())});
        return out;
    }
    // Every picture and text the hub's screen and the header draw now.
    std::vector<Seen> InterfaceParts() const {
        std::vector<Seen> out;
        for (const engine::GameObject* root : {&Screen().GetGameObject(), &Screens().HeaderView()->GetGameObject()}) {
            std::vector<engine::Graphic*> graphics;
            root->GetComponentsInChildren<engine::Graphic>(graphics);
            for (const engine::Graphic* graphic : graphics) {
                if (!graphic->IsActiveAndEnabled()) continue;
                out.push_back({graphic->GetGameObject().Name() + " of " + graphic->GetGameObject().Parent()->Name(),
                               engine::RectTransform::Of(graphic->GetGameObject())->ScreenRect()});
            }
        }
        return out;
    }
};

TEST_F(PrepareLayoutTest, NothingOfTheInterfaceCoversThePriceTagsTheMerchantsOrThePlayerAtTheStartOfEachChapter) {
    for (int chapter : {0, 1, 2}) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(testing::Message() << "chapter " << chapter << ", " << shape.name);
            StartIn(chapter, shape);
            const std::vector<Seen> hub = HubParts();
            // The three price tags, the two merchants and the player are all on the screen.
            ASSERT_EQ(hub.size(), 6u);
            const std::vector<Seen> ui = InterfaceParts();
            ASSERT_GT(ui.size(), 10u);
            for (const Seen& part : hub) {
                EXPECT_GT(part.rect.width, 0.0f) << part.what;
                for (const Seen& element : ui) {
                    EXPECT_FALSE(Intersect(part.rect, element.rect))
                        << element.what << " " << Describe(element.rect) << " covers the " << part.what << " " << Describe(part.rect);
                }
            }
        }
    }
}

TEST_F(PrepareLayoutTest, TheHeaderSitsInsideTheSafeAreaAtItsTop) {
    std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
    shapes.push_back({"portrait 720x1280 with insets on every side", {720, 1280}, {36, 30, 640, 1190}});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        StartIn(0, shape);
        const engine::UiRect safe{static_cast<float>(shape.safe.x), static_cast<float>(shape.safe.y),
                                  static_cast<float>(shape.safe.width), static_cast<float>(shape.safe.height)};
        const engine::GameObject& header = Screens().HeaderView()->GetGameObject();
        ASSERT_TRUE(header.ActiveInHierarchy());
        const engine::UiRect bar = engine::RectTransform::Of(header)->ScreenRect();
        EXPECT_NEAR(bar.YMax(), safe.YMax(), 0.5f) << "against the safe area's top";
        EXPECT_GE(bar.x, safe.x - 0.5f);
        EXPECT_LE(bar.XMax(), safe.XMax() + 0.5f);
        for (const auto* view : Screens().HeaderView()->ItemViews()) {
            const engine::UiRect item = engine::RectTransform::Of(view->GetGameObject())->ScreenRect();
            EXPECT_GE(item.x, safe.x - 0.5f);
            EXPECT_LE(item.XMax(), safe.XMax() + 0.5f);
            EXPECT_GE(item.y, safe.y - 0.5f);
            EXPECT_LE(item.YMax(), safe.YMax() + 0.5f);
        }
    }
}

TEST_F(PrepareLayoutTest, TheHeaderFollowsTheSafeAreaWhenItChangesWhileShown) {
    StartIn(0, kShapes[0]);
    const engine::RectTransform& bar = *engine::RectTransform::Of(Screens().HeaderView()->GetGameObject());
    EXPECT_NEAR(bar.ScreenRect().YMax(), 1280.0f, 0.5f);
    // A status bar comes in at the top and a rounded corner takes some of each side.
    game->World().System<engine::UiSystem>().SetSafeArea({20, 0, 680, 1200});
    Frames(1);
    EXPECT_NEAR(bar.ScreenRect().YMax(), 1200.0f, 0.5f);
    EXPECT_NEAR(bar.ScreenRect().x, 20.0f, 0.5f);
    EXPECT_NEAR(bar.ScreenRect().XMax(), 700.0f, 0.5f);
    game->World().System<engine::UiSystem>().ClearSafeArea();
    Frames(1);
    EXPECT_NEAR(bar.ScreenRect().YMax(), 1280.0f, 0.5f);
    EXPECT_NEAR(bar.ScreenRect().width, 720.0f, 0.5f);
}

} // namespace
