// The battle's health bars on a small canvas (tests/fixtures/battleui) with the shipped bar
// template: the bar's values and trailing animation, and a unit's view that follows it on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/Game.h"
#include "UI/Screens/Battle/HealthBarView.h"
#include "UI/Screens/Battle/UnitInfoView.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Weapons/IDamagable.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "tests/fixtures/config/ConfigFixture.h"

using Quorvane::UI::HealthBarView;
using Quorvane::UI::Controls::UnitInfoView;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 64.0f; // exact in binary, so frame times add up exactly

// A unit whose health the test sets.
class TestUnit final : public engine::Component, public Quorvane::View::Weapons::IDamagable {
public:
    int hp = 100;
    int maxHp = 100;
    bool dead = false;
    engine::Event<IDamagable&>& OnDead() override { return onDead; }
    void Damage(const Quorvane::View::Weapons::DamageHit&) override {}
    void DisposeView() override {}
    int MaxHp() const override { return maxHp; }
    int Hp() const override { return hp; }
    bool IsDead() const override { return dead; }
    engine::Transform& Transform() const override { return GetTransform(); }

private:
    engine::Event<IDamagable&> onDead;
};

class BattleUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quorvane::App::RegisterGameTypes();
        // 1080 x 1920 pixels on the fixture's 540 x 960 reference: scale factor 2.
        world.System<engine::RenderSystem>().SetSize(1080, 1920);
        // Looks along +z at the origin, x to the right and y up; orthographic with half a height of
        // 10 units: 96 pixels per unit, the origin at the screen's centre.
        engine::GameObject& cam = world.CreateObject("MainCamera");
        cam.GetTransform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->orthographic = true;
        camera->orthographicSize = 10.0f;
        camera->cullingMask = 1;
        canvas = &world.Instantiate(*store.LoadTemplate("templates/Canvas.json"));
        world.Frame(kDt);
    }

    engine::Transform& Screens() const { return canvas->FindChild("Screens")->GetTransform(); }
    UnitInfoView& NewView() {
        return world.Instantiate(*shipped.LoadTemplate("templates/ui/battle/UnitInfoView.json")->GetComponent<UnitInfoView>(),
                                 &Screens());
    }
    TestUnit& NewUnit(const Vec3& at) {
        engine::GameObject& o = world.CreateObject("Unit");
        o.GetTransform().SetPosition(at);
        return o.AddComponent<TestUnit>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }

    engine::World world;
    engine::ContentStore store{std::filesystem::path(QUORVANE_FIXTURES_DIR) / "battleui", QuorvaneTest::GameLayerNames()};
    engine::ContentStore shipped{QUORVANE_CONTENT_DIR, QuorvaneTest::GameLayerNames()};
    engine::Camera* camera = nullptr;
    engine::GameObject* canvas = nullptr;
};

TEST(UnitInfoViewPercent, RoundsToTheNearestWholePercentTiesToEven) {
    struct Case {
        int hp, maxHp, percent;
    } cases[] = {{37, 120, 31}, {1, 8, 12}, {3, 8, 38}, {120, 120, 100}, {0, 5, 0}, {-5, 10, 0}, {15, 10, 100}, {1, 200, 0}, {3, 200, 2}};
    for (const Case& c : cases) EXPECT_EQ(UnitInfoView::Percent(c.hp, c.maxHp), c.percent) << c.hp << "/" << c.maxHp;
}

TEST_F(BattleUiTest, HealthBarShowsItsValueAndFillsByTheShare) {
    struct Case {
        bool ceilValue, showMaxValue;
        float value, max;
        const char* text;
        float fill;
    } cases[] = {
        {true, false, 12.2f, 40.0f, "13", 13.0f / 40.0f},
        {false, false, 12.5f, 40.0f, "12.5", 12.5f / 40.0f},
        {false, true, 30.0f, 100.0f, "30/100", 0.3f},
        {false, false, 130.0f, 100.0f, "100", 1.0f}, // clamped to the maximum
        {false, true, -4.0f, 50.0f, "0/50", 0.0f},
    };
    for (const Case& c : cases) {
        HealthBarView& bar = *NewView().HealthBar();
        engine::ReadContext ctx;
        engine::TypeOf<HealthBarView>().ReadFields(engine::Json{{"ceilValue", c.ceilValue}, {"showMaxValue", c.showMaxValue}}, &bar, ctx);
        bar.SetHealthValue(c.value, c.max, true, false);
        EXPECT_EQ(bar.Label()->text, c.text) << c.value;
        EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, c.fill) << c.value;
        EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, c.fill) << c.value;
    }
}

// A hit drops the current bar at once; the trailing bar waits the delay, then shrinks over the
// duration and is hidden when it arrives, and the callback runs once. A heal does it the other way
// round: the trailing bar jumps, the current bar grows.
TEST_F(BattleUiTest, HealthBarTrailsAHitAndLeadsAHeal) {
    UnitInfoView& view = NewView();
    HealthBarView& bar = *view.HealthBar();
    bar.GetGameObject().SetActive(true);
    bar.SetHealthValue(100, 100, true, false);
    int callbacks = 0;
    bar.SetHealthValue(40, 100, false, false, [&] { ++callbacks; });
    EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, 0.4f);
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 1.0f);
    EXPECT_TRUE(bar.HealthToBeModified()->GetGameObject().ActiveSelf());
    EXPECT_TRUE(bar.IsAnimating());
    // The shipped timing: 0.15 s delay, 0.4 s along the curve.
    Frames(8); // 0.125 s: still waiting
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 1.0f);
    Frames(20);
    const float midway = bar.HealthToBeModified()->fillAmount;
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(midway, 0.4f);
    Frames(30);
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 0.4f);
    EXPECT_FALSE(bar.HealthToBeModified()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(bar.IsAnimating());
    EXPECT_EQ(callbacks, 1);
    Frames(10);
    EXPECT_EQ(callbacks, 1);

    bar.SetHealthValue(90, 100, false, true);
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 0.9f);
    EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, 0.4f);
    Frames(60);
    EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, 0.9f);
    EXPECT_FALSE(bar.HealthToBeModified()->GetGameObject().ActiveSelf());
}

// A bar whose own object is switched off cannot animate: both bars take the value at once and the
// callback is dropped.
TEST_F(BattleUiTest, HiddenHealthBarSetsBothBarsAtOnce) {
    HealthBarView& bar = *NewView().HealthBar();
    ASSERT_FALSE(bar.GetGameObject().ActiveSelf()); // as authored: hidden at full health
    int callbacks = 0;
    bar.SetHealthValue(25, 100, false, false, [&] { ++callbacks; });
    EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 0.25f);
    Frames(60);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(BattleUiTest, UnitViewFollowsItsUnitOnTheCanvas) {
    TestUnit& unit = NewUnit({0, 0, 0});
    UnitInfoView& view = NewView();
    view.Setup(unit);
    const float offset = view.HeightOffset();
    ASSERT_GT(offset, 0.0f);
    const engine::RectTransform& rect = *engine::RectTransform::Of(view.GetGameObject());
    for (const Vec3& at : {Vec3{0, 0, 0}, Vec3{2, -3, 0}, Vec3{-4.5f, 8, 0}}) {
        unit.GetTransform().SetPosition(at);
        view.CustomUpdate();
        Frames(1);
        // 96 pixels per unit from the screen's centre, halved into canvas units.
        EXPECT_FLOAT_EQ(rect.AnchoredPosition().x, 270.0f + at.x * 48.0f);
        EXPECT_FLOAT_EQ(rect.AnchoredPosition().y, 480.0f + at.y * 48.0f + offset);
        // The bar's bottom centre sits over the unit on the screen itself.
        const engine::UiRect onScreen = rect.ScreenRect();
        EXPECT_NEAR(onScreen.Center().x, 540.0f + at.x * 96.0f, 0.01f);
        EXPECT_NEAR(onScreen.y, 960.0f + at.y * 96.0f + offset * 2.0f, 0.01f);
    }
}

// Full health shows no bar; the first hit shows it and trails from full to the new percentage; a
// change of the maximum redraws at once.
TEST_F(BattleUiTest, UnitViewShowsItsBarOnlyBelowFullHealth) {
    TestUnit& unit = NewUnit({0, 0, 0});
    unit.hp = unit.maxHp = 120;
    UnitInfoView& view = NewView();
    view.Setup(unit);
    HealthBarView& bar = *view.HealthBar();
    view.CustomUpdate();
    EXPECT_FALSE(bar.GetGameObject().ActiveSelf());
    EXPECT_EQ(bar.Label()->text, "120");

    unit.hp = 37;
    view.CustomUpdate();
    EXPECT_TRUE(bar.GetGameObject().ActiveSelf());
    EXPECT_EQ(bar.Label()->text, "31");
    EXPECT_FLOAT_EQ(bar.CurrentHealth()->fillAmount, 0.31f);
    EXPECT_TRUE(bar.IsAnimating());
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 1.0f);
    Frames(60);
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 0.31f);

    unit.maxHp = 200; // an upgrade: redrawn at once, no animation
    view.CustomUpdate();
    EXPECT_EQ(bar.Label()->text, "18"); // 37 / 200 = 18.5, the tie going to the even 18
    EXPECT_FALSE(bar.IsAnimating());
    EXPECT_FLOAT_EQ(bar.HealthToBeModified()->fillAmount, 0.18f);

    unit.hp = 200;
    view.CustomUpdate();
    EXPECT_FALSE(bar.GetGameObject().ActiveSelf());
}

TEST_F(BattleUiTest, LivingUnitAtNoHealthShowsOneUntilItIsDead) {
    TestUnit& unit = NewUnit({0, 0, 0});
    unit.hp = 0;
    UnitInfoView& view = NewView();
    view.Setup(unit);
    EXPECT_EQ(view.HealthBar()->Label()->text, "1");
    unit.dead = true;
    UnitInfoView& deadView = NewView();
    deadView.Setup(unit);
    EXPECT_EQ(deadView.HealthBar()->Label()->text, "0");
}

TEST_F(BattleUiTest, RedBarIsTheEnemiesPicture) {
    UnitInfoView& view = NewView();
    const std::string playerSprite = view.HealthBar()->CurrentHealth()->sprite.path;
    view.SetRedBar();
    EXPECT_NE(view.HealthBar()->CurrentHealth()->sprite.path, playerSprite);
    EXPECT_EQ(view.HealthBar()->CurrentHealth()->sprite.path, "sprites/ui/bar_fill_red.png");
}

// A unit destroyed under its view leaves the view still and readable as without a target.
TEST_F(BattleUiTest, UnitViewOfADestroyedUnitStaysPut) {
    TestUnit& unit = NewUnit({1, 1, 0});
    UnitInfoView& view = NewView();
    view.Setup(unit);
    view.CustomUpdate();
    const Vec2 before = engine::RectTransform::Of(view.GetGameObject())->AnchoredPosition();
    world.Destroy(unit.GetGameObject());
    Frames(1);
    EXPECT_EQ(view.Target(), nullptr);
    view.CustomUpdate();
    EXPECT_EQ(engine::RectTransform::Of(view.GetGameObject())->AnchoredPosition(), before);
}

} // namespace
