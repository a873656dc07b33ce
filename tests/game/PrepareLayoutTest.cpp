// The hub's screen and header over the hub's own picture, on the shipped content: at the start of
// each chapter, on the default portrait screen, a squarer tablet and tall phones, nothing of the
// interface covers a seller's price tag or pad, a merchant or the player, and every tag is whole on
// the screen; the header stays inside the safe area. The shops and the result popup: no two of
// their pictures and texts overlap (texts by the box their letters fill), and a maxed upgrade's
// button is grey.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "HubFixture.h"
#include "Model/MatchResult.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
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
    {"tablet 1200x1600", {1200, 1600}, {0, 0, 1200, 1600}},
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


// The box a graphic fills on the screen: a text's letters (its own size placed in its rectangle by
// its alignment, which may run past the rectangle), an image's rectangle.
engine::UiRect DrawnBox(const engine::Graphic& graphic) {
    const engine::RectTransform& rt = *engine::RectTransform::Of(graphic.GetGameObject());
    const engine::UiRect screen = rt.ScreenRect();
    const auto* text = dynamic_cast<const engine::Text*>(&graphic);
    if (!text) return screen;
    const engine::UiRect local = rt.Rect();
    const float sx = local.width > 0 ? screen.width / local.width : 1.0f;
    const float sy = local.height > 0 ? screen.height / local.height : 1.0f;
    const engine::Vec2 size = text->PreferredSize();
    const float w = size.x * sx, h = size.y * sy;
    float x = screen.x, y = screen.YMax() - h;
    if (text->horizontalAlign == engine::Text::HorizontalAlign::Center) x = screen.x + (screen.width - w) * 0.5f;
    if (text->horizontalAlign == engine::Text::HorizontalAlign::Right) x = screen.XMax() - w;
    if (text->verticalAlign == engine::Text::VerticalAlign::Middle) y = screen.y + (screen.height - h) * 0.5f;
    if (text->verticalAlign == engine::Text::VerticalAlign::Bottom) y = screen.y;
    return {x, y, w, h};
}

// What a panel shows in front of its backgrounds: texts and whole pictures (not the stretched
// panels and buttons they sit on), each named with the card it belongs to, if any.
struct Drawn {
    std::string what;
    std::string group;
    engine::UiRect box;
};
std::vector<Drawn> ForegroundOf(const engine::GameObject& root) {
    std::vector<engine::Graphic*> graphics;
    root.GetComponentsInChildren<engine::Graphic>(graphics);
    std::vector<Drawn> out;
    for (const engine::Graphic* graphic : graphics) {
        if (!graphic->IsActiveAndEnabled()) continue;
        const auto* image = dynamic_cast<const engine::Image*>(graphic);
        if (image && (!image->sprite || image->type == engine::Image::Type::Sliced)) continue;
        const auto* text = dynamic_cast<const engine::Text*>(graphic);
        if (text && text->text.empty()) continue;
        std::string group;
        for (const engine::Transform* t = &graphic->GetTransform(); t; t = t->Parent())
            if (t->GetGameObject().Name().rfind("WeaponCard", 0) == 0) group = t->GetGameObject().Name();
        const std::string what = (text ? "\"" + text->text + "\" " : "") + graphic->GetGameObject().Name() + " of " +
                                 graphic->GetGameObject().Parent()->Name();
        out.push_back({what, group, DrawnBox(*graphic)});
    }
    return out;
}

// Every two foreground parts of one card (or both outside cards) that overlap, as messages.
std::vector<std::string> Overlaps(const std::vector<Drawn>& parts) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            if (parts[i].group == parts[j].group && Intersect(parts[i].box, parts[j].box))
                out.push_back(parts[i].what + " " + Describe(parts[i].box) + " overlaps " + parts[j].what + " " +
                              Describe(parts[j].box));
    return out;
}

class PrepareLayoutTest : public QuorvaneTest::HubFixture {
protected:
    void StartIn(int chapter, const Shape& shape) {
        game.reset();
        std::filesystem::remove_all(dir);
        StoreSave(R"({"battle":{"ChapterLevel":)" + std::to_string(chapter) + R"(,"WaveLevel":0}})");
        options.screen = shape.screen;
        options.safeArea = shape.safe;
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
            if (seller->GetGameObject().ActiveInHierarchy())
                out.push_back({"pad of " + seller->Id(), ScreenBox(seller->GetGameObject())});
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
            // The three price tags and their pads, the two merchants and the player are all on the screen.
            ASSERT_EQ(hub.size(), 9u);
            const std::vector<Seen> ui = InterfaceParts();
            ASSERT_GT(ui.size(), 10u);
            for (const Seen& part : hub) {
                EXPECT_GT(part.rect.width, 0.0f) << part.what;
                if (part.what.rfind("price tag", 0) == 0) {
                    EXPECT_GE(part.rect.x, 0.0f) << part.what << " " << Describe(part.rect) << " is cut at the left edge";
                    EXPECT_LE(part.rect.XMax(), static_cast<float>(shape.screen.width))
                        << part.what << " " << Describe(part.rect) << " is cut at the right edge";
                }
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

// The level strip and the shop panels are drawn over the hub's picture; a price tag that passes
// under one is hidden by it, not seen through it.
TEST_F(PrepareLayoutTest, TheLevelStripAndTheShopsHideWhatPassesUnderThem) {
    StartIn(0, kShapes[0]);
    const std::vector<engine::Image*> panels = {
        Screen().GetGameObject().GetTransform().Find("SafeArea/Levels/Background")->GetGameObject().GetComponent<engine::Image>(),
        Screen().WeaponsShopScreen()->GetGameObject().GetComponent<engine::Image>(),
        Screen().PlayerUpgradesShopScreen()->GetGameObject().GetComponent<engine::Image>(),
    };
    for (const engine::Image* panel : panels) {
        ASSERT_NE(panel, nullptr);
        EXPECT_FLOAT_EQ(panel->color.a, 1.0f) << panel->GetGameObject().Name();
    }
}

// The weapons shop (a fresh player: the upgrade tutorial's arrow bounces on the first card) and the
// upgrades shop, over a whole bounce of the arrow; then the result popup with a three-digit reward.
TEST_F(PrepareLayoutTest, NoTwoPartsOfTheShopsOrTheResultPopupOverlap) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        StartIn(0, shape);
        Screen().OpenWeaponsShopScreen();
        Frames(5);
        for (int frame = 0; frame < 60; frame += 6) {
            SCOPED_TRACE(testing::Message() << "weapons shop, frame " << frame);
            const std::vector<Drawn> parts = ForegroundOf(Screen().WeaponsShopScreen()->GetGameObject());
            ASSERT_GT(parts.size(), 20u);
            for (const std::string& overlap : Overlaps(parts)) ADD_FAILURE() << overlap;
            Frames(6);
        }
        Screen().CloseWeaponsShopScreen();
        Screen().OpenPlayerUpgradesShopScreen();
        Frames(3);
        {
            SCOPED_TRACE("upgrades shop");
            const std::vector<Drawn> parts = ForegroundOf(Screen().PlayerUpgradesShopScreen()->GetGameObject());
            ASSERT_GT(parts.size(), 8u);
            for (const std::string& overlap : Overlaps(parts)) ADD_FAILURE() << overlap;
        }
        Screen().ClosePlayerUpgradesShopScreen();
        UI::ResultScreen& result = Screens().ShowScreen<UI::ResultScreen>();
        auto reward = std::make_shared<Model::ItemAmounts>();
        reward->Set(Model::ItemType::Soft, 101);
        reward->Set(Model::ItemType::Hard, 101);
        result.Setup(Model::MatchResult(Model::ResultName::Win, reward));
        Frames(2);
        {
            SCOPED_TRACE("result popup");
            const std::vector<Drawn> parts = ForegroundOf(result.GetGameObject());
            ASSERT_GE(parts.size(), 7u); // title, caption, two icons, two amounts, the button's label
            for (const std::string& overlap : Overlaps(parts)) ADD_FAILURE() << overlap;
        }
    }
}

// A button that can raise nothing more is grey and flat: the face drawn on top of it is no
// colour of its own, and it is not the raised button picture.
TEST_F(PrepareLayoutTest, AMaxedUpgradeButtonIsGrey) {
    StartIn(2, kShapes[0]);
    // Every upgrade at its last level.
    const auto& config = Service<Configuration::GameConfig>();
    Model().Upgrade().PlayerCharacter().SetHealthLevel(static_cast<int>(config.PlayerCharacter().HealthLevels().size()) - 1);
    Model().Upgrade().PlayerCharacter().SetMovementSpeedLevel(
        static_cast<int>(config.PlayerCharacter().MovementSpeedLevels().size()) - 1);
    for (const auto& weapon : config.Weapons())
        Model().Upgrade().WeaponsLevels().Set(weapon->Id(), static_cast<int>(weapon->UpgradeLevels().size()) - 1);
    Screen().OpenPlayerUpgradesShopScreen();
    Screen().OpenWeaponsShopScreen();
    Frames(5);
    std::vector<engine::Button*> buttons;
    for (const engine::GameObject* root :
         {&Screen().PlayerUpgradesShopScreen()->GetGameObject(), &Screen().WeaponsShopScreen()->GetGameObject()})
        root->GetComponentsInChildren<engine::Button>(buttons);
    int maxed = 0;
    for (const engine::Button* button : buttons) {
        std::vector<engine::Text*> texts;
        button->GetGameObject().GetComponentsInChildren<engine::Text>(texts);
        const bool isMax = std::any_of(texts.begin(), texts.end(), [](const engine::Text* t) { return t->IsActiveAndEnabled() && t->text == "MAX"; });
        if (!isMax || !button->GetGameObject().ActiveInHierarchy()) continue;
        ++maxed;
        SCOPED_TRACE(button->GetGameObject().Name());
        // The last image drawn over the button's whole face.
        const engine::UiRect face = engine::RectTransform::Of(button->GetGameObject())->ScreenRect();
        std::vector<engine::Image*> images;
        button->GetGameObject().GetComponentsInChildren<engine::Image>(images);
        const engine::Image* top = nullptr;
        for (const engine::Image* image : images) {
            if (!image->IsActiveAndEnabled()) continue;
            const engine::UiRect r = engine::RectTransform::Of(image->GetGameObject())->ScreenRect();
            if (r.x <= face.x + 1 && r.XMax() >= face.XMax() - 1 && r.y <= face.y + 1 && r.YMax() >= face.YMax() - 1) top = image;
        }
        ASSERT_NE(top, nullptr);
        const engine::Rgba c = top->color;
        EXPECT_LT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 0.05f)
            << "the face, " << top->GetGameObject().Name() << ", is coloured";
        EXPECT_GT(c.a, 0.99f);
        EXPECT_NE(top->sprite.path, "sprites/ui/button.png") << "the face looks raised, as a button to press";
    }
    EXPECT_GE(maxed, 3); // health, speed and the equipped weapon's card
}

} // namespace
