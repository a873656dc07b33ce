// The small interface controls, on a canvas loaded from tests/fixtures/controls.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Game.h"
#include "UI/Controls/FingerView.h"
#include "UI/Controls/LevelProgress.h"
#include "UI/Controls/MultilayerText.h"
#include "UI/Controls/ProgressBarSlider.h"
#include "UI/Controls/SaveRotation.h"
#include "UI/Controls/TelemetryView.h"
#include "UI/Controls/TimerView.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

using namespace Quorvane::UI::Controls;
using engine::Vec2;
using engine::Vec3;

namespace {

// The step for the fixture's frames. The pinned-rotation test at the end uses 1/50 s instead,
// because it needs a physics step in each pass.
constexpr float kDt = 1.0f / 60.0f;

// Fills both the loaded asset and its path, so the reference needs no content store. The tests
// recognise a sprite by the path alone.
engine::AssetRef<engine::Sprite> MakeSprite(const char* path) {
    engine::AssetRef<engine::Sprite> s;
    s.asset = std::make_shared<engine::Sprite>(engine::Sprite{path, 8, 8, nullptr});
    s.path = path;
    return s;
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the template is loaded, since the canvas holds the game's own components
        // and the loader has to know their types.
        Quorvane::App::RegisterGameTypes();
        ui.SetScreenSize(1080, 2300); // scale factor 2 on the fixture's 540 x 1150 reference
        root = &world.Instantiate(*store.LoadTemplate("templates/Canvas.json"));
        // One frame runs before each test body, so first-frame work is already done. The finger
        // test relies on this when it checks the hidden image without running a frame itself.
        world.Frame(kDt);
    }
    // Paths are relative to the canvas root. A missing object or component throws with the path as
    // its message, so a wrong path fails the test by name instead of dereferencing null.
    template <typename T>
    T& Get(const char* path) const {
        engine::GameObject* object = root->FindChild(path);
        if (!object || !object->GetComponent<T>()) throw std::logic_error(path);
        return *object->GetComponent<T>();
    }
    static engine::GameObject& Object(const engine::Component& c) { return c.GetGameObject(); }

    engine::World world;
    // Initialised from world, so it has to stay declared after it; members are constructed in the
    // order of their declaration.
    engine::UiSystem& ui = world.System<engine::UiSystem>();
    engine::ContentStore store{std::filesystem::path(QUORVANE_FIXTURES_DIR) / "controls"};
    // Points at the canvas instance that lives in world. It is null until SetUp has run, so Get
    // cannot be used earlier.
    engine::GameObject* root = nullptr;
};

// --- level progress ---

std::string States(const std::vector<WaveItem*>& items) {
    // Builds one letter for each marker, in strip order, so that a whole strip can be compared
    // with a short string such as "cCbbb".
    std::string out;
    for (const WaveItem* item : items) {
        const engine::GameObject& o = item->GetGameObject();
        const bool c = o.FindChild("Completed")->ActiveSelf(), b = o.FindChild("Blocked")->ActiveSelf(),
                   cur = o.FindChild("Current")->ActiveSelf();
        // The three flags add up as integers. With none or several of the children active the sum
        // is not 1, and the '?' matches no expected string.
        out += (c + b + cur != 1) ? '?' : c ? 'c' : cur ? 'C' : 'b';
    }
    return out;
}

TEST_F(ControlsTest, LevelProgressMarksLevelsOfTheStageAndReusesItsMarkers) {
    LevelProgress& strip = Get<LevelProgress>("Strip");
    // The canvas already had its first frame, yet the strip has no markers: they appear with the
    // first Setup call.
    EXPECT_TRUE(strip.WaveItems().empty());
    const auto current = MakeSprite("sprites/stage1.png"), next = MakeSprite("sprites/stage2.png");
    // The current marker sits at (level - 1) % levelsInStage, counted from zero. Level 7 with five
    // levels gives 6 % 5 = 1: one completed, the second current, three blocked. Level 5 gives 4,
    // the last marker, and level 11 gives 0, the first one of a new stage.
    struct Case {
        int levelsInStage;
        int level;
        const char* states; // c completed, C current, b blocked
    } cases[] = {
        {5, 7, "cCbbb"},
        {5, 5, "ccccC"},
        {5, 1, "Cbbbb"},
        {5, 11, "Cbbbb"},
        {9, 3, "ccCbb"},  // later calls keep the first call's five markers
        {5, 0, "bbbbb"},  // below the first level nothing is current
        {5, -3, "bbbbb"},
    };
    // One strip goes through all rows, so their order matters: the first row fixes the number of
    // markers that the row with nine levels then meets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        strip.Setup(LevelProgress::Description(c.levelsInStage, 5, 10, current, next), c.level);
        EXPECT_EQ(States(strip.WaveItems()), c.states);
        EXPECT_EQ(Get<engine::Text>("Strip/Level").text, "Level " + std::to_string(c.level) + " of " + std::to_string(c.level));
    }
    // The markers have to be direct children of the object that carries the layout group, or its
    // spacing would not apply to them.
    for (WaveItem* item : strip.WaveItems()) EXPECT_EQ(Object(*item).Parent(), root->FindChild("Strip/Waves"));
    EXPECT_EQ(Get<engine::Image>("Strip/Current").sprite.path, "sprites/stage1.png");
    EXPECT_EQ(Get<engine::Image>("Strip/Next").sprite.path, "sprites/stage2.png");
    // Five markers between the stage's 5 and 10 waves: the widest spacing.
    EXPECT_FLOAT_EQ(Get<engine::HorizontalLayoutGroup>("Strip/Waves").spacing, 60.0f);
}

TEST_F(ControlsTest, LevelProgressSpacingBlendsFromTheFewestToTheMostWaves) {
    const LevelProgress& strip = Get<LevelProgress>("Strip"); // spacing 60 at the fewest, 10 at the most
    // The spacing is a linear blend over the range of waves. Seven markers in 5..10 lie (7 - 5) /
    // (10 - 5) = 0.4 of the way, which gives 60 + 0.4 * (10 - 60) = 40. With an empty range, a
    // count at the minimum takes the wide spacing and a larger one the narrow.
    struct Case {
        int markers, minWaves, maxWaves;
        float spacing;
    } cases[] = {
        {5, 5, 10, 60.0f}, {10, 5, 10, 10.0f}, {7, 5, 10, 60.0f + 0.4f * (10.0f - 60.0f)},
        {3, 5, 10, 60.0f}, {14, 5, 10, 10.0f}, // clamped outside the range
        {5, 5, 5, 60.0f},  {6, 5, 5, 10.0f},   // no range: a step, never a NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.markers << " in " << c.minWaves << ".." << c.maxWaves);
        EXPECT_FLOAT_EQ(strip.SpacingFor(c.markers, c.minWaves, c.maxWaves), c.spacing);
    }
}

TEST_F(ControlsTest, LevelProgressWithoutLevelsInTheStageShowsTheNumberAndNoMarkers) {
    LevelProgress& strip = Get<LevelProgress>("Strip");
    // Zero levels leave no position inside the stage to work out, so only the label is written.
    // Both sprites are empty references here, which Setup has to accept too.
    strip.Setup(LevelProgress::Description(0, 5, 10, {}, {}), 4);
    EXPECT_TRUE(strip.WaveItems().empty());
    EXPECT_EQ(Get<engine::Text>("Strip/Level").text, "Level 4 of 4");
    // Counts the children themselves, because an empty item list alone would not show whether
    // marker objects were left behind in the container.
    EXPECT_EQ(root->FindChild("Strip/Waves")->GetTransform().ChildCount(), 0);
}

// --- timer, layered text, coloured slider ---

TEST(TimerViewFormat, MinutesAndSecondsWithTheHourDropped) {
    using namespace std::chrono;
    // Whole hours are dropped: 3725 s is 1 h 2 min 5 s and shows "02:05". Fractions are cut, not
    // rounded, so 90.9 s shows as "01:30". A negative time is shown by its magnitude, without a
    // sign.
    struct Case {
        nanoseconds time;
        const char* text;
    } cases[] = {
        {seconds(3725), "02:05"}, {seconds(0), "00:00"},     {seconds(59), "00:59"},
        {seconds(60), "01:00"},   {seconds(3600), "00:00"},  {milliseconds(90900), "01:30"},
        {seconds(-65), "01:05"},  {hours(30) + seconds(61), "01:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimerView::Format(c.time), c.text) << c.time.count();
}

TEST_F(ControlsTest, TimerLayeredTextAndColouredSliderWriteTheirLabelsAndBar) {
    // SetTime takes plain seconds; 3725 is the same time as in the first format case, so both ways
    // have to agree on the text.
    Get<TimerView>("Timer").SetTime(3725);
    EXPECT_EQ(Get<engine::Text>("Timer").text, "02:05");

    // A single call has to reach each text layer. Shadow and face are read separately, as a layer
    // left behind would show an old value under the new one.
    Get<MultilayerText>("Layers").SetValue("x3");
    EXPECT_EQ(Get<MultilayerText>("Layers").Value(), "x3");
    EXPECT_EQ(Get<engine::Text>("Layers/Shadow").text, "x3");
    EXPECT_EQ(Get<engine::Text>("Layers/Face").text, "x3");

    ProgressBarSlider& bar = Get<ProgressBarSlider>("Bar");
    // A reference to the live image, so each pass of the loop reads the colour that the latest
    // SetValue left there.
    const engine::Image& fill = Get<engine::Image>("Bar/Fill");
    // The colour runs from red at 0 to green at 1: a value of 0.25 gives red 0.75 and green 0.25.
    // Setting 2 is clamped to 1, and the colour follows the clamped value. The values go down as
    // well as up, so the bar cannot just keep its highest state.
    struct Case {
        float set, value;
        engine::Rgba color;
    } cases[] = {{0.5f, 0.5f, {0.5f, 0.5f, 0, 1}}, {0.0f, 0.0f, {1, 0, 0, 1}}, {2.0f, 1.0f, {0, 1, 0, 1}}, {0.25f, 0.25f, {0.75f, 0.25f, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        bar.SetValue(c.set);
        EXPECT_FLOAT_EQ(bar.Value(), c.value);
        // The engine's slider on the same object has to hold the clamped value too, not the one
        // passed in.
        EXPECT_FLOAT_EQ(Get<engine::Slider>("Bar").Value(), c.value);
        EXPECT_NEAR(fill.color.r, c.color.r, 1e-5f);
        EXPECT_NEAR(fill.color.g, c.color.g, 1e-5f);
        EXPECT_NEAR(fill.color.b, c.color.b, 1e-5f);
    }
}

// --- telemetry markers ---

class TelemetryTest : public ControlsTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: it loads the canvas and sets the screen size from
        // which the camera's screen points are later converted.
        ControlsTest::SetUp();
        engine::GameObject& eye = world.CreateObject("Eye");
        eye.GetTransform().SetLocalPosition({0, 10, -10});
        eye.GetTransform().LookAt({0, 0, 0});
        camera = &eye.AddComponent<engine::Camera>();
        for (int i = 0; i < 3; ++i) {
            engine::GameObject& t = world.CreateObject("Target" + std::to_string(i));
            // Puts the targets at (-2, 0, 0), (0, 0, 1) and (2, 0, 2), so they differ both across
            // the view and in depth.
            t.GetTransform().SetLocalPosition({static_cast<float>(i) * 2.0f - 2.0f, 0, static_cast<float>(i)});
            targets.push_back(&t.GetTransform());
        }
    }
    // The camera answers in screen pixels, while an anchored position is in canvas units. The
    // screen is twice the reference size, so pixel 540 across becomes unit 270.
    Vec2 Expected(const engine::Transform& target) const {
        const Vec3 p = camera->WorldToScreenPoint(target.Position());
        return {p.x / 2.0f, p.y / 2.0f};
    }
    engine::Camera* camera = nullptr;
    std::vector<engine::Transform*> targets;
};

TEST_F(TelemetryTest, MarkersFollowTheirTargetsInCanvasUnits) {
    TelemetryView& view = Get<TelemetryView>("Telemetry");
    view.Setup(camera, &targets);
    ASSERT_EQ(view.Items().size(), 3u);
    // Moved after Setup and before the frame, so a marker placed once at Setup and never updated
    // would fail the comparison below.
    targets[1]->SetLocalPosition({3, 1, 2});
    world.Frame(kDt);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& item = view.Items()[i];
        EXPECT_EQ(item.Target(), targets[i]);
        EXPECT_EQ(Object(*item.Telemetry()).Parent(), root->FindChild("Telemetry"));
        const Vec2 at = item.Telemetry()->AnchoredPosition();
        const Vec2 want = Expected(*targets[i]);
        EXPECT_NEAR(at.x, want.x, 1e-3f);
        EXPECT_NEAR(at.y, want.y, 1e-3f);
    }
    // Without this the loop could pass with all the markers on one spot, if the projection gave
    // the same point for each target.
    EXPECT_NE(Expected(*targets[0]).x, Expected(*targets[2]).x) << "the targets are seen apart";
}

TEST_F(TelemetryTest, RemovingAndClearingDestroyTheMarkersAndAnUnknownTargetChangesNothing) {
    TelemetryView& view = Get<TelemetryView>("Telemetry");
    // A null list is allowed: the view gets its camera and starts empty, and targets are then
    // added one at a time.
    view.Setup(camera, nullptr);
    EXPECT_TRUE(view.Items().empty());
    view.AddTarget(*targets[0]);
    view.AddTarget(*targets[1]);
    // Taken before the removal, because afterwards the view has no item that leads to this marker.
    // The object is only marked for destruction at first, so the pointer can still be read until
    // the next frame.
    engine::RectTransform* first = view.Items()[0].Telemetry();
    EXPECT_FALSE(view.RemoveTarget(*targets[2]));
    EXPECT_EQ(view.Items().size(), 2u);
    EXPECT_TRUE(view.RemoveTarget(*targets[0]));
    ASSERT_EQ(view.Items().size(), 1u);
    EXPECT_EQ(view.Items()[0].Target(), targets[1]);
    EXPECT_TRUE(Object(*first).IsMarkedForDestroy());
    engine::RectTransform* second = view.Items()[0].Telemetry();
    view.Clear();
    EXPECT_TRUE(view.Items().empty());
    EXPECT_TRUE(Object(*second).IsMarkedForDestroy());
    // The marked objects leave the hierarchy during a frame, so the child count is checked only
    // after one has run.
    world.Frame(kDt);
    EXPECT_EQ(root->FindChild("Telemetry")->GetTransform().ChildCount(), 0);
}

// --- finger marker ---

TEST_F(ControlsTest, FingerFollowsThePointerShowsWhilePressedAndStaysOnTop) {
    engine::Input& input = world.System<engine::Input>();
    engine::GameObject& finger = *root->FindChild("Finger");
    engine::GameObject& image = *root->FindChild("Finger/Image");
    EXPECT_FALSE(image.ActiveSelf()) << "hidden from the first frame";
    EXPECT_EQ(finger.GetTransform().SiblingIndex(), root->GetTransform().ChildCount() - 1) << "drawn over its siblings";

    // Pointer positions are pixels and the marker's are canvas units, so (300, 500) becomes (150,
    // 250) at scale 2. Halving these values is exact in floating point, which allows the direct
    // comparison.
    input.SetPointer(300, 500, true);
    world.Frame(kDt);
    EXPECT_TRUE(image.ActiveSelf());
    EXPECT_EQ(finger.GetComponent<engine::RectTransform>()->AnchoredPosition(), (Vec2{150, 250}));
    // Moves with the button still held: the marker has to follow without being hidden in between.
    input.SetPointer(400, 100, true);
    world.Frame(kDt);
    EXPECT_TRUE(image.ActiveSelf());
    EXPECT_EQ(finger.GetComponent<engine::RectTransform>()->AnchoredPosition(), (Vec2{200, 50}));
    // Releases at the same position, so only the change of the pressed state can hide the image.
    input.SetPointer(400, 100, false);
    world.Frame(kDt);
    EXPECT_FALSE(image.ActiveSelf());
}

// --- pinned rotation ---

TEST(SaveRotationTest, KeepsItsWorldRotationUnderARotatingParentAtEachUpdatePoint) {
    // This test builds its own worlds without the canvas fixture, so it has to register the types
    // itself before the fields are read.
    Quorvane::App::RegisterGameTypes();
    // The child has 30 degrees at creation and 45 before its first frame, so the expected angle
    // tells when the rotation was saved. The custom row ignores both and takes its own angles.
    struct Case {
        const char* name;
        engine::Json fields;
        engine::Quat pinned;
    } cases[] = {
        {"physics step", {{"updateMethod", 0}}, engine::Quat::Euler(0, 30, 0)},
        {"every frame", {{"updateMethod", 1}}, engine::Quat::Euler(0, 30, 0)},
        {"after frame", {{"updateMethod", 2}}, engine::Quat::Euler(0, 30, 0)},
        {"custom", {{"isCustomRotation", true}, {"customRotation", {0, 90, 0}}}, engine::Quat::Euler(0, 90, 0)},
        {"first frame", {{"saveMethod", 1}}, engine::Quat::Euler(0, 45, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::GameObject& parent = world.CreateObject("Parent");
        engine::GameObject& child = world.CreateObject("Label", &parent.GetTransform());
        child.GetTransform().SetLocalRotation(engine::Quat::Euler(0, 30, 0));
        // The object stays inactive while the component is added and its fields are read. Creation
        // then waits for the activation below and already sees the configured save and update
        // methods.
        child.SetActive(false);
        SaveRotation& pin = child.AddComponent<SaveRotation>();
        engine::ReadContext ctx;
        engine::TypeOf<SaveRotation>().ReadFields(c.fields, &pin, ctx);
        child.SetActive(true); // creation: OnCreation saves here
        child.GetTransform().SetLocalRotation(engine::Quat::Euler(0, 45, 0)); // before the first frame
        for (int i = 0; i < 4; ++i) {
            // The parent turns further about all three axes in each pass, up to 30, 75 and 15
            // degrees in the last, so an unpinned child would drift away from the expected
            // rotation.
            parent.GetTransform().SetLocalRotation(engine::Quat::Euler(10.0f * i, 25.0f * i, 5.0f * i));
            world.Frame(1.0f / 50.0f); // one physics step in each pass
            const engine::Quat r = child.GetTransform().Rotation();
            // For unit quaternions the dot product is 1 or -1 when both stand for the same
            // rotation, since q and -q turn alike; the absolute value accepts either sign.
            EXPECT_NEAR(std::abs(r.x * c.pinned.x + r.y * c.pinned.y + r.z * c.pinned.z + r.w * c.pinned.w), 1.0f, 1e-4f) << i;
        }
        // The expected rotations turn about y alone, so the y component is enough to tell them
        // apart: about 0.26 for 30 degrees, 0.38 for 45 and 0.71 for 90.
        EXPECT_NEAR(std::abs(pin.SavedRotation().y - c.pinned.y), 0.0f, 1e-5f);
    }
}

} // namespace
