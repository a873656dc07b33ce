// The tutorial arrows and the navigator on their own, through the frame loop: which arrows register,
// which are drawn, where the pointer turns and when everything shrinks away.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "View/Tutorial/TutorialArrow.h"
#include "View/Tutorial/TutorialNavigator.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "support/ScratchDir.h"

using Quorvane::View::Tutorial::TutorialArrow;
using Quorvane::View::Tutorial::TutorialNavigator;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 64.0f;

// The pointer and holder fields name child objects of the same template, so those strings and the
// children's names must agree. std::to_string turns 3 into 3.000000, which is still a valid JSON
// number.
std::string Navigator(float minDistance) {
    return R"({"kind": "template", "root": {"name": "Navigator",
  "components": [{"type": "TutorialNavigator", "fields": {"appearDuration": 0.1, "minDistanceFromTarget": )" +
           std::to_string(minDistance) + R"(, "rotationSpeed": 1000, "height": 2, "pointer": "Pointer", "holder": "Holder"}}],
  "children": [{"name": "Pointer"}, {"name": "Holder"}]}})";
}

std::string Arrow(int priority) {
    return R"({"kind": "template", "root": {"name": "Arrow",
  "components": [{"type": "TutorialArrow", "fields": {"priority": )" +
           std::to_string(priority) + R"(, "appearDuration": 0.1, "bounceAmplitude": 0.5, "bounceDuration": 0.2, "view": "View"}}],
  "children": [{"name": "View"}]}})";
}

class TutorialNavigatorTest : public ::testing::Test {
protected:
    // The templates refer to the components by type name, so both types are registered before any
    // template is loaded. The files are written before the store is opened on their directory.
    void SetUp() override {
        engine::RegisterType<TutorialArrow>();
        engine::RegisterType<TutorialNavigator>();
        // Arrow1.json and Arrow2.json are the arrow templates on disk, so MakeArrow() can be asked
        // for priority 1 or 2 and no other.
        for (int p : {1, 2}) QuorvaneTest::WriteText(dir.path / ("Arrow" + std::to_string(p) + ".json"), Arrow(p));
        QuorvaneTest::WriteText(dir.path / "Navigator3.json", Navigator(3));
        QuorvaneTest::WriteText(dir.path / "Navigator0.json", Navigator(0));
        store = std::make_unique<engine::ContentStore>(dir.path);
    }

    // Chooses between the two files from SetUp: 0 loads Navigator0.json, any other value loads
    // Navigator3.json. A new distance needs a new file and a new choice here.
    TutorialNavigator& MakeNavigator(float minDistance = 3) {
        const std::string path = minDistance == 0 ? "Navigator0.json" : "Navigator3.json";
        navigator = world.Instantiate(*store->LoadTemplate(path)).GetComponent<TutorialNavigator>();
        holder = &navigator->GetGameObject().FindChild("Holder")->GetTransform();
        return *navigator;
    }
    TutorialArrow& MakeArrow(int priority, const Vec3& at, bool active = true) {
        engine::GameObject& object = world.Instantiate(*store->LoadTemplate("Arrow" + std::to_string(priority) + ".json"));
        object.GetTransform().SetPosition(at);
        // Switched off before any frame has run, so the arrow gets no chance to register first.
        if (!active) object.SetActive(false);
        return *object.GetComponent<TutorialArrow>();
    }
    // Steps whole frames until the time is reached, so it may overshoot by part of one. At 1/64
    // second, which binary floats hold exactly, 0.5 takes 32 frames and 0.2 takes 13, since 12.8
    // is rounded up.
    void RunFor(float seconds) {
        const float end = world.GameTime() + seconds;
        while (world.GameTime() < end) world.Frame(kDt);
    }
    float PointerScale() const { return navigator->Pointer()->LocalScale().x; }

    QuorvaneTest::ScratchDir dir{"tutorial"};
    std::unique_ptr<engine::ContentStore> store;
    // Declared after store and so destroyed before it: the objects go first, then the templates
    // they were made from.
    engine::World world;
    TutorialNavigator* navigator = nullptr;
    // Distances to the arrows are measured from here, so tests move it to approach or leave a
    // target. Like navigator, it points to something the world owns.
    engine::Transform* holder = nullptr;
};

TEST_F(TutorialNavigatorTest, OnlyTheTopPriorityArrowsAreDrawnAndThePointerLeadsToTheNearerOfThem) {
    MakeNavigator();
    // The arrows stand 20, 10 and 4 units from the holder, all beyond the minimum of 3, so none
    // counts as reached. The nearest has the lower priority, which keeps distance alone from
    // giving the right answer.
    TutorialArrow& farTop = MakeArrow(2, {0, 0, 20});
    TutorialArrow& nearTop = MakeArrow(2, {10, 0, 0});
    TutorialArrow& low = MakeArrow(1, {-4, 0, 0});
    RunFor(0.5f);
    ASSERT_EQ(navigator->Targets().size(), 3u);
    EXPECT_EQ(navigator->MaxPriority(), 2);
    EXPECT_EQ(navigator->HighPriorityCount(), 2);
    EXPECT_TRUE(farTop.IsVisible());
    EXPECT_TRUE(nearTop.IsVisible());
    EXPECT_FALSE(low.IsVisible()) << "nearer, but of a lower priority";
    EXPECT_NEAR(low.View()->LocalScale().x, 0.0f, 1e-4f);
    EXPECT_NEAR(nearTop.View()->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(navigator->CurrentTarget(), &nearTop);
    EXPECT_NEAR(PointerScale(), 1.0f, 1e-4f);
    // Turns the forward axis +z by the pointer's rotation. With the target at (10, 0, 0) the
    // result should be close to (1, 0, 0).
    const Vec3 facing = navigator->Pointer()->Rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(facing.x, 1.0f, 1e-3f) << "turned toward +x";
    EXPECT_NEAR(navigator->Pointer()->Position().y, 2.0f, 1e-4f) << "at its height above the holder";
    // The bounce runs along the view's local z.
    float highest = 0;
    // 30 frames are about 0.47 seconds, more than two bounce durations of 0.2. Frames may miss the
    // exact peak, so the checks ask for more than 0.3 and no more than the amplitude of 0.5.
    for (int i = 0; i < 30; ++i) {
        world.Frame(kDt);
        highest = std::max(highest, nearTop.View()->LocalPosition().z);
    }
    EXPECT_GT(highest, 0.3f);
    EXPECT_LE(highest, 0.5f + 1e-4f);
}

TEST_F(TutorialNavigatorTest, TheTopCountIsOnlyRecountedAtAMergeSoTheNextArrowMayBeLedToAfterOneTopArrowGoes) {
    MakeNavigator();
    TutorialArrow& top = MakeArrow(2, {0, 0, 10});
    MakeArrow(2, {0, 0, 30});
    TutorialArrow& low = MakeArrow(1, {5, 0, 0});
    RunFor(0.2f);
    ASSERT_EQ(navigator->HighPriorityCount(), 2);
    // Leaves the arrow at 30 and the low one at 5 in the list, while the count stays at 2 because
    // nothing has been merged since. Both are therefore candidates, and 5 beats 30 in spite of its
    // lower priority.
    top.GetGameObject().SetActive(false);
    RunFor(0.2f);
    EXPECT_FALSE(top.IsActive());
    EXPECT_EQ(navigator->Targets().size(), 2u);
    EXPECT_EQ(navigator->HighPriorityCount(), 2) << "no merge since";
    EXPECT_EQ(navigator->CurrentTarget(), &low) << "the nearer of the first two in the list";
}

TEST_F(TutorialNavigatorTest, AReachedTargetShrinksTheArrowAndThePointerWhateverTheHeight) {
    MakeNavigator(3);
    // Across the ground the arrow is 2 units away, within the minimum of 3, while the full
    // distance is about 10.2. Counting the height would leave it visible.
    TutorialArrow& arrow = MakeArrow(1, {2, 10, 0});
    holder->SetPosition({0, 0, 0});
    RunFor(0.5f);
    EXPECT_FALSE(arrow.IsVisible()) << "2 units away across the ground, 10 below";
    EXPECT_FALSE(navigator->IsVisible());
    EXPECT_NEAR(PointerScale(), 0.0f, 1e-4f);
    // Now 7 units away across the ground, beyond the minimum, so arrow and pointer must both grow
    // back.
    holder->SetPosition({-5, 0, 0});
    RunFor(0.5f);
    EXPECT_TRUE(arrow.IsVisible());
    EXPECT_TRUE(navigator->IsVisible());
    navigator->IsPumping = true;
    RunFor(0.5f);
    EXPECT_FALSE(navigator->IsVisible()) << "pumping hides the pointer as if there were no target";
}

TEST_F(TutorialNavigatorTest, WithoutTargetsAndNoMinimumThePointerShowsAndKeepsItsRotation) {
    // With a minimum of 0, having no target does not count as having reached one, so the pointer
    // stays in view. It has no direction to turn to and keeps its initial rotation.
    MakeNavigator(0);
    RunFor(0.5f);
    EXPECT_TRUE(navigator->IsVisible());
    EXPECT_NEAR(PointerScale(), 1.0f, 1e-4f);
    EXPECT_LT(engine::Angle(navigator->Pointer()->Rotation(), engine::Quat::Identity()), 1e-3f);
}

TEST_F(TutorialNavigatorTest, AnArrowRegistersOnlyWhileItsObjectIsActiveInTheHierarchy) {
    MakeNavigator();
    TutorialArrow& hidden = MakeArrow(1, {0, 0, 10}, false);
    RunFor(0.2f);
    // Activating the arrow is not enough while its object is off: it stays out of the list until
    // the object itself is switched on below.
    hidden.SetActive(true);
    RunFor(0.2f);
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_TRUE(navigator->Targets().empty());
    hidden.GetGameObject().SetActive(true);
    RunFor(0.2f);
    EXPECT_TRUE(hidden.IsActive());
    EXPECT_EQ(navigator->Targets().size(), 1u);
    // The arrow's own switch removes it from the list within the call, with no frame in between.
    // The object stays active, so the two switches are independent in this direction.
    hidden.SetActive(false);
    EXPECT_TRUE(navigator->Targets().empty()) << "unregistered at once";
    EXPECT_TRUE(hidden.GetGameObject().ActiveSelf()) << "without touching the object";
    // Destroys an arrow that has already left the list, and the frames that follow must not bring
    // it back.
    world.Destroy(hidden.GetGameObject());
    RunFor(0.2f);
    EXPECT_TRUE(navigator->Targets().empty());
}

TEST_F(TutorialNavigatorTest, SwitchingTheGuidanceOffTakesEveryArrowOutAndSwitchesTheirObjectsOff) {
    MakeNavigator();
    TutorialArrow& a = MakeArrow(1, {0, 0, 10});
    TutorialArrow& b = MakeArrow(2, {0, 0, 20});
    RunFor(0.2f);
    // All the checks up to the next call run without a frame, so the list, the pointer and both
    // arrows have to change inside this call.
    navigator->ChangeShowAvailability(false);
    EXPECT_TRUE(navigator->Targets().empty());
    EXPECT_FALSE(navigator->Pointer()->GetGameObject().ActiveSelf());
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    // The check after this covers the pointer's return; nothing is asserted about the arrows
    // coming back.
    navigator->ChangeShowAvailability(true);
    EXPECT_TRUE(navigator->Pointer()->GetGameObject().ActiveSelf());
}

} // namespace
