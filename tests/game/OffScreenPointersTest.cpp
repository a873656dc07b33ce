// The off-screen pointers on a small canvas (tests/fixtures/battleui): where the line from the
// safe area's centre to a target leaves the safe area, and the pointers that sit there while their
// targets are out of view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "App/Game.h"
#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "UI/OffScreen/OffScreenPointer.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "tests/fixtures/config/ConfigFixture.h"

using Quorvane::UI::Controls::OffScreenPointer;
using Quorvane::UI::Controls::OffScreenPointers;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 64.0f;

class TestTarget final : public engine::Component, public Quorvane::View::IOffScreenPointersTarget {
public:
    bool disabled = false;
    engine::Vec3 Position() const override { return GetTransform().Position(); }
    bool IsDisabled() const override { return disabled; }
};

class OffScreenPointersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quorvane::App::RegisterGameTypes();
        world.System<engine::RenderSystem>().SetSize(1080, 1920); // scale factor 2 on the fixture
        // Looks along +z: 96 pixels per unit, the origin at the screen's centre.
        engine::GameObject& cam = world.CreateObject("MainCamera");
        cam.GetTransform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<engine::Camera>();
        camera.isMain = true;
        camera.orthographic = true;
        camera.orthographicSize = 10.0f;
        camera.cullingMask = 1;
        canvas = &world.Instantiate(*store.LoadTemplate("templates/Canvas.json"));
        pointers = &world.Instantiate(*store.LoadTemplate("templates/Pointers.json")->GetComponent<OffScreenPointers>(),
                                      &canvas->FindChild("Screens")->GetTransform());
        world.Frame(kDt);
    }
    TestTarget& NewTarget(const Vec3& at) {
        engine::GameObject& o = world.CreateObject("Target");
        o.GetTransform().SetPosition(at);
        return o.AddComponent<TestTarget>();
    }
    void Follow(std::vector<const Quorvane::View::IOffScreenPointersTarget*> targets) { pointers->SetTargets(targets); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    static float RotationZ(const OffScreenPointer& p) {
        const Vec3 e = p.GetTransform().LocalRotation().EulerAngles();
        float z = std::fmod(e.z + 360.0f, 360.0f);
        return z > 180.5f ? z - 360.0f : z;
    }
    static Vec2 Place(const OffScreenPointer& p) { return engine::RectTransform::Of(p.GetGameObject())->AnchoredPosition(); }

    engine::World world;
    engine::UiSystem& ui = world.System<engine::UiSystem>();
    engine::ContentStore store{std::filesystem::path(QUORVANE_FIXTURES_DIR) / "battleui", QuorvaneTest::GameLayerNames()};
    engine::GameObject* canvas = nullptr;
    OffScreenPointers* pointers = nullptr;
};

// The safe area (40, 100, 1000, 1700) pixels at scale factor 2 is (20, 50) to (520, 900) in canvas
// units, centred on (270, 475).
TEST_F(OffScreenPointersTest, ProjectionLeavesTheSafeAreaThroughTheFirstSideItCrosses) {
    ui.SetSafeArea({40, 100, 1000, 1700});
    pointers->Setup();
    EXPECT_EQ(pointers->Origin(), (Vec3{270, 475, 0}));
    struct Case {
        Vec3 point;
        bool crosses;
        int side;
        Vec3 proj;
    } cases[] = {
        {{270, 1500, 0}, true, OffScreenPointers::Top, {270, 900, 0}},
        {{-500, 475, 7}, true, OffScreenPointers::Left, {20, 475, 0}}, // z plays no part
        {{1000, 475, 0}, true, OffScreenPointers::Right, {520, 475, 0}},
        {{270, -300, 0}, true, OffScreenPointers::Bottom, {270, 50, 0}},
        {{770, 1325, 0}, true, OffScreenPointers::Top, {520, 900, 0}}, // through the top-right corner: top first
        {{-230, -375, 0}, true, OffScreenPointers::Left, {20, 50, 0}},  // the bottom-left corner: left is side 0
        {{520, 475, 0}, true, OffScreenPointers::Right, {520, 475, 0}},  // on the edge itself: t = 1
        {{300, 500, 0}, false, -1, {0, 0, 0}},  // inside
        {{270, 475, 0}, false, -1, {0, 0, 0}},  // the centre: every side is parallel
    };
    for (const Case& c : cases) {
        Vec3 proj{9, 9, 9};
        int side = 7;
        EXPECT_EQ(pointers->TryGetProjectionOnSafeArea(c.point, proj, side), c.crosses) << c.point.x << "," << c.point.y;
        EXPECT_EQ(side, c.side) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(proj.x, c.proj.x, 1e-3f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(proj.y, c.proj.y, 1e-3f) << c.point.x << "," << c.point.y;
        EXPECT_EQ(proj.z, 0.0f);
    }
}

// Full-screen safe area: the canvas is 540 x 960 units, 48 units per world unit from its centre.
TEST_F(OffScreenPointersTest, PointerSitsOnTheEdgeTowardItsTargetAndPointsOut) {
    pointers->Setup();
    struct Case {
        Vec3 at;
        Vec2 place;
        float rotation;
    } cases[] = {
        {{20, 0, 0}, {540, 480}, -90.0f}, {{0, 30, 0}, {270, 960}, 0.0f},   {{-20, 0, 0}, {0, 480}, 90.0f},
        {{0, -30, 0}, {270, 0}, 180.0f},  {{10, 10, 0}, {540, 750}, -90.0f}, {{-3, 12, 0}, {150, 960}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        TestTarget& target = NewTarget(c.at);
        Follow({&target});
        EXPECT_TRUE(pointers->Pointers().empty()); // made in the next frame
        Frames(1);
        ASSERT_EQ(pointers->Pointers().size(), 1u);
        const OffScreenPointer& pointer = *pointers->Pointers().front();
        EXPECT_EQ(pointer.Target(), &target);
        EXPECT_TRUE(pointer.IsActive());
        EXPECT_NEAR(Place(pointer).x, c.place.x, 1e-2f);
        EXPECT_NEAR(Place(pointer).y, c.place.y, 1e-2f);
        EXPECT_NEAR(RotationZ(pointer), c.rotation, 1e-3f);
        // Fades in over its fade duration (0.25 s in the fixture), drawn where it was placed.
        EXPECT_LT(pointer.Alpha(), 1.0f);
        Frames(16);
        EXPECT_FLOAT_EQ(pointer.Alpha(), 1.0f);
        EXPECT_TRUE(pointer.GetGameObject().ActiveInHierarchy());
    }
}

// A target that comes into view fades its pointer out and then switches it off; one that leaves
// again brings it back. A target in view from the start never shows one.
TEST_F(OffScreenPointersTest, PointerFadesOutWhileItsTargetIsInView) {
    pointers->Setup();
    TestTarget& inside = NewTarget({1, 1, 0});
    TestTarget& outside = NewTarget({0, 40, 0});
    Follow({&inside, &outside});
    Frames(1);
    ASSERT_EQ(pointers->Pointers().size(), 2u);
    OffScreenPointer& near = *pointers->PointerOf(inside);
    OffScreenPointer& far = *pointers->PointerOf(outside);
    EXPECT_FALSE(near.IsActive());
    EXPECT_EQ(near.Alpha(), 0.0f);
    Frames(20);
    EXPECT_EQ(near.Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(far.Alpha(), 1.0f);

    outside.GetTransform().SetPosition({0, 2, 0});
    Frames(1);
    EXPECT_FALSE(far.IsActive());
    EXPECT_TRUE(far.GetGameObject().ActiveSelf()); // until the fade is over
    Frames(17);
    EXPECT_FLOAT_EQ(far.Alpha(), 0.0f);
    EXPECT_FALSE(far.GetGameObject().ActiveSelf());
    ASSERT_EQ(pointers->PointerOf(outside), &far); // kept, only hidden

    outside.GetTransform().SetPosition({-40, 2, 0});
    Frames(1);
    EXPECT_TRUE(far.IsActive());
    EXPECT_TRUE(far.GetGameObject().ActiveSelf());
    EXPECT_NEAR(Place(far).x, 0.0f, 1e-2f);
}

// The inside test is against the safe area, not the screen: a target just inside the inset safe
// area shows no pointer, one just outside it shows one at the same place on the edge.
TEST_F(OffScreenPointersTest, TargetJustOutsideTheSafeAreaShowsAPointer) {
    // 60 pixels in on each side: the edges are at world x = -5 and 5, y = -9.375 and 9.375.
    ui.SetSafeArea({60, 60, 960, 1800});
    pointers->Setup();
    struct Case {
        Vec3 at;
        bool active;
    } cases[] = {{{-4.99f, 0, 0}, false}, {{-5.01f, 0, 0}, true}, {{4.99f, 0, 0}, false}, {{5.01f, 0, 0}, true},
                 {{0, -9.36f, 0}, false}, {{0, -9.39f, 0}, true}, {{0, 9.36f, 0}, false}, {{0, 9.39f, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        TestTarget& target = NewTarget(c.at);
        Follow({&target});
        Frames(1);
        ASSERT_EQ(pointers->Pointers().size(), 1u);
        EXPECT_EQ(pointers->Pointers().front()->IsActive(), c.active);
    }
}

// A disabled target loses its pointer once no fade runs, and no new one is made for it while it
// stays disabled; a target destroyed under the pointers loses its pointer the same way.
TEST_F(OffScreenPointersTest, DisabledOrDestroyedTargetLosesItsPointerOnceItsFadeIsOver) {
    pointers->Setup();
    TestTarget& disabled = NewTarget({30, 0, 0});
    TestTarget& destroyed = NewTarget({-30, 0, 0});
    TestTarget& kept = NewTarget({0, 40, 0});
    Follow({&disabled, &destroyed, &kept});
    Frames(1);
    ASSERT_EQ(pointers->Pointers().size(), 3u);
    disabled.disabled = true;
    world.Destroy(destroyed.GetGameObject());
    Frames(4); // the fades in are still running
    EXPECT_EQ(pointers->Pointers().size(), 3u);
    Frames(14);
    ASSERT_EQ(pointers->Pointers().size(), 1u);
    EXPECT_EQ(pointers->Pointers().front()->Target(), &kept);
    Frames(40);
    EXPECT_EQ(pointers->Pointers().size(), 1u);
    EXPECT_EQ(pointers->GetTransform().ChildCount(), 1);
    disabled.disabled = false; // enabled again: followed again
    Frames(1);
    EXPECT_NE(pointers->PointerOf(disabled), nullptr);
}

// New targets replace the pointers at once, without fading; the new ones start from nothing in
// the next frame. Two entries of the same target share one pointer.
TEST_F(OffScreenPointersTest, NewTargetsReplaceEveryPointerAtOnce) {
    pointers->Setup();
    TestTarget& a = NewTarget({30, 0, 0});
    Follow({&a});
    Frames(20);
    const engine::Ref<OffScreenPointer> old(pointers->Pointers().front().Get());
    ASSERT_FLOAT_EQ(old->Alpha(), 1.0f);
    Follow({&a, &a});
    EXPECT_TRUE(pointers->Pointers().empty());
    Frames(1);
    EXPECT_FALSE(old); // destroyed at the end of the frame it was dropped in
    ASSERT_EQ(pointers->Pointers().size(), 1u);
    EXPECT_LT(pointers->Pointers().front()->Alpha(), 1.0f);
}

TEST_F(OffScreenPointersTest, HidingThePointersDropsThemAndShowingThemAgainMakesThemAnew) {
    pointers->Setup();
    TestTarget& a = NewTarget({30, 0, 0});
    Follow({&a});
    Frames(1);
    ASSERT_EQ(pointers->Pointers().size(), 1u);
    pointers->GetGameObject().SetActive(false);
    EXPECT_TRUE(pointers->Pointers().empty());
    Frames(1);
    EXPECT_EQ(pointers->GetTransform().ChildCount(), 0);
    pointers->GetGameObject().SetActive(true);
    Frames(1);
    ASSERT_EQ(pointers->Pointers().size(), 1u);
    EXPECT_EQ(pointers->Pointers().front()->Target(), &a);
}

// A repeated SetActive(true) does not restart the fade; a change of mind stops it where it is.
TEST_F(OffScreenPointersTest, PointerFadeIsStartedOnceAndStoppedWhereItStands) {
    pointers->Setup();
    TestTarget& a = NewTarget({30, 0, 0});
    Follow({&a});
    Frames(1);
    OffScreenPointer& pointer = *pointers->Pointers().front();
    Frames(7); // 8 frames of a 16-frame fade
    const float half = pointer.Alpha();
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 1.0f);
    pointer.SetActive(true);
    Frames(9);
    EXPECT_FLOAT_EQ(pointer.Alpha(), 1.0f); // the first fade ended on time

    a.GetTransform().SetPosition({0, 0, 0}); // back in view: fades out, then switches off
    Frames(2);
    EXPECT_FALSE(pointer.IsActive());
    EXPECT_LT(pointer.Alpha(), 1.0f);
    Frames(15);
    EXPECT_FLOAT_EQ(pointer.Alpha(), 0.0f);
    EXPECT_FALSE(pointer.GetGameObject().ActiveSelf());
}

TEST_F(OffScreenPointersTest, ChangeOfMindMidFadeStopsTheFadeWhereItStands) {
    pointers->Setup();
    TestTarget& a = NewTarget({30, 0, 0});
    Follow({&a});
    Frames(6);
    OffScreenPointer& pointer = *pointers->Pointers().front();
    const float partway = pointer.Alpha();
    ASSERT_GT(partway, 0.0f);
    ASSERT_LT(partway, 1.0f);
    a.GetTransform().SetPosition({0, 0, 0});
    // The fade in is killed without completing (it never jumps to 1) and the fade out starts from
    // where it stood.
    Frames(1);
    float previous = pointer.Alpha();
    EXPECT_LT(previous, 1.0f);
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        EXPECT_LE(pointer.Alpha(), previous);
        previous = pointer.Alpha();
    }
    EXPECT_EQ(previous, 0.0f);
}

} // namespace
