/*
 * Checks the scene helpers, the keyed curve, the debug box drawing and the mesh pivot move against
 * a real engine world. The fixture owns one world per test: At puts named transforms into it and
 * Frames steps it, which is what carries out a pending destroy and moves running routines forward.
 * The routine tests share one pattern: start the routine on a component, step a counted number of
 * frames, then read what was written to the target. The remaining tests compare return values for
 * small inputs whose distances, bits or averages can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utils/Curve.h"
#include "Utils/DrawUtils.h"
#include "Utils/MeshUtils.h"
#include "Utils/Line.h"
#include "Utils/SceneExtensions.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/tasks/Task.h"

using namespace Quorvane::Utils;
using engine::Ref;
using engine::Transform;
using engine::Vec3;

namespace {

// A coarse step keeps times countable in frames: a 0.25 s delay is still pending after two frames
// and over after three. Summed floats drift a little, so the tests run a spare frame or more past
// an end instead of stopping exactly on it.
constexpr float kDt = 0.1f;

// Keeps each written fill in order, so a test can check the path taken and not just the final
// value. Tests set the start through the public fill field, which leaves no entry in written.
class Bar : public engine::Component {
public:
    float fill = 0.0f;
    std::vector<float> written;
    float FillAmount() const { return fill; }
    void SetFillAmount(float v) {
        fill = v;
        written.push_back(v);
    }
};

class Graphic : public engine::Component {
public:
    // The three colour channels differ from each other and from zero, so a fade that touched more
    // than the alpha would show.
    engine::Rgba color{0.2f, 0.4f, 0.6f, 1.0f};
    engine::Rgba Color() const { return color; }
    void SetColor(const engine::Rgba& c) { color = c; }
};

class SceneExtensionsTest : public ::testing::Test {
protected:
    // The position is set after parenting and in world space, so a child lands at the given point
    // wherever its parent is. The world owns the object; the reference must not be used once the
    // object is destroyed.
    Transform& At(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
        Transform& t = world.CreateObject(name, parent).GetTransform();
        t.SetPosition(position);
        return t;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    engine::World world;
};

TEST_F(SceneExtensionsTest, ClosestSkipsGoneEntriesAndKeepsTheEarlierOfEqualDistances) {
    Transform& near = At("Near", {1, 0, 0});
    Transform& far = At("Far", {5, 0, 0});
    Transform& tie = At("Tie", {-5, 0, 0});
    // The nearest entry is in the middle, so neither taking the first nor the last would pass. far
    // and tie are both 5 from the origin, and the second call shows that the earlier of the two is
    // kept.
    const std::vector<Ref<Transform>> targets{&far, &near, &tie};
    EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, targets).Get(), &near);
    EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, std::vector<Ref<Transform>>{&far, &tie}).Get(), &far);

    // The list still holds the Ref to the destroyed object. It has to be passed over, leaving two
    // entries at distance 5, of which far comes first.
    world.Destroy(near.GetGameObject());
    Frames(1);
    EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, targets).Get(), &far);
}

TEST_F(SceneExtensionsTest, ClosestExaminesOnlyTheFirstCountEntries) {
    Transform& a = At("A", {3, 0, 0});
    Transform& b = At("B", {2, 0, 0});
    Transform& c = At("C", {1, 0, 0});
    // Distances shrink along the list (3, 2, 1), so the answer reveals how many entries were
    // examined.
    const std::vector<Transform*> three{&a, &b, &c};
    struct Case {
        int count;
        Transform* expected;
    };
    // A count of 2 sees a and b and picks b. Zero sees nothing and gives null, 7 is cut to the
    // list's length, and -1 means the whole list.
    for (const Case& k : {Case{0, nullptr}, Case{1, &a}, Case{2, &b}, Case{3, &c}, Case{7, &c}, Case{-1, &c}}) {
        EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, three, k.count), k.expected) << "count " << k.count;
    }
    // From here a is 0.5 away, b about 1.12 and c about 2.06. Measured from the origin the answer
    // would be c, so this tells the two apart.
    Transform& self = At("Self", {3, 0, 0.5f});
    EXPECT_EQ(SceneExtensions::GetClosest(self, three), &a) << "measured from the transform's world position";
}

TEST_F(SceneExtensionsTest, ASingleEntryIsTheAnswerWhateverTheCountAndEvenWhenGone) {
    Transform& only = At("Only", {9, 9, 9});
    const std::vector<Ref<Transform>> one{&only};
    // With a single entry the count is not consulted: even 0 returns it, whereas the longer list
    // above gives null for 0.
    for (int count : {-1, 0, 1, 5}) EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, one, count).Get(), &only);

    world.Destroy(only.GetGameObject());
    Frames(1);
    // The shortcut for one entry does not check that the object still exists, so callers can
    // receive a Ref to a destroyed object and must test it before use.
    const Ref<Transform> answer = SceneExtensions::GetClosest(Vec3{}, one, 0);
    EXPECT_TRUE(answer.IsMissing()) << "the gone entry itself, not an empty answer";
}

TEST_F(SceneExtensionsTest, EmptyListsAreAnArgumentError) {
    // EXPECT_THROW checks just the type, so the message is compared by catching the error by hand.
    try {
        SceneExtensions::GetClosest(Vec3{}, std::vector<Transform*>{});
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "List count must be greater than zero");
    }
    EXPECT_THROW(SceneExtensions::GetClosest(Vec3{}, std::vector<Vec3>{}), std::invalid_argument);
    EXPECT_THROW(SceneExtensions::GetFurthest(Vec3{}, std::vector<Vec3>{}, 1.0f), std::invalid_argument);
    EXPECT_THROW(SceneExtensions::GetFurthest(Vec3{}, std::vector<Transform*>{}, 1.0f), std::invalid_argument);
}

TEST_F(SceneExtensionsTest, ClosestPointStartsFromTheFirstAndTakesOnlyStrictlyNearerOnes) {
    // The search begins with distance 2; (0, 2, 0) is equal and does not replace it, (0, 0, 1)
    // does, and (1, 0, 0) is again equal and is ignored.
    const std::vector<Vec3> points{{2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, points), Vec3(0, 0, 1));
    EXPECT_EQ(SceneExtensions::GetClosest(Vec3{}, std::vector<Vec3>{{0, 3, 0}, {3, 0, 0}}), Vec3(0, 3, 0));
}

TEST_F(SceneExtensionsTest, FurthestIsTheFarthestWithinTheLimit) {
    Transform& one = At("1", {1, 0, 0});
    Transform& four = At("4", {4, 0, 0});
    Transform& nine = At("9", {9, 0, 0});
    // nine comes before four, so with a limit of 5 the search must reject it and still go on to
    // find four.
    const std::vector<Transform*> targets{&one, &nine, &four};
    EXPECT_EQ(SceneExtensions::GetFurthest(Vec3{}, targets, 5.0f), &four);
    EXPECT_EQ(SceneExtensions::GetFurthest(Vec3{}, targets, 100.0f), &nine);
    EXPECT_EQ(SceneExtensions::GetFurthest(Vec3{}, targets, 0.5f), nullptr);
    const std::vector<Vec3> points{{1, 0, 0}, {0, 6, 0}};
    EXPECT_EQ(SceneExtensions::GetFurthest(Vec3{}, points, 5.0f), Vec3(1, 0, 0));
    // With nothing in range the point form returns the zero vector, where the pointer form returns
    // null. A caller cannot tell that result from a real point at the origin.
    EXPECT_EQ(SceneExtensions::GetFurthest(Vec3{}, points, 0.1f), Vec3{});
}

TEST(SceneExtensionsLayers, ContainsTestsBitLayerModulo32) {
    struct Case {
        engine::LayerMask mask;
        int layer;
        bool expected;
    };
    // The layer wraps to 0..31 before the bit is tested: 33 becomes 1, 32 becomes 0 and -1 becomes
    // 31. The top bit is included to show that the sign bit of a 32-bit mask works like the
    // others.
    for (const Case& c : {Case{0b10, 1, true}, Case{0b10, 33, true}, Case{0b10, 0, false}, Case{0b10, 32, false},
                          Case{0x80000000u, 31, true}, Case{0x80000000u, -1, true}, Case{0, 5, false}}) {
        EXPECT_EQ(SceneExtensions::Contains(c.mask, c.layer), c.expected) << c.mask << " / " << c.layer;
    }
}

TEST_F(SceneExtensionsTest, ChildrenPathsLayersAndComponents) {
    Transform& root = At("Root", {});
    Transform& a = At("A", {}, &root);
    Transform& b = At("B", {}, &root);
    Transform& deep = At("Deep", {}, &b);
    // Direct children only, in sibling order: deep sits under b and is not listed.
    EXPECT_EQ(SceneExtensions::GetChildren(root), (std::vector<Transform*>{&a, &b}));
    EXPECT_TRUE(SceneExtensions::GetChildren(deep).empty());
    EXPECT_EQ(SceneExtensions::GetPathToGO(deep), "Root/B/Deep");
    EXPECT_EQ(SceneExtensions::GetPathToGO(root), "Root");

    // The layer is set on b and on what lies below it. The sibling a keeps layer 0, so the change
    // does not spread sideways or upwards.
    SceneExtensions::SetLayerRecursively(b.GetGameObject(), 7);
    EXPECT_EQ(b.GetGameObject().Layer(), 7);
    EXPECT_EQ(deep.GetGameObject().Layer(), 7);
    EXPECT_EQ(a.GetGameObject().Layer(), 0);

    EXPECT_FALSE(SceneExtensions::HasComponent<Bar>(a));
    Bar& added = SceneExtensions::GetOrAddComponent<Bar>(a.GetGameObject());
    // Comparing addresses proves that the second call found the existing component and did not add
    // another.
    EXPECT_EQ(&SceneExtensions::GetOrAddComponent<Bar>(a.GetGameObject()), &added);
    EXPECT_TRUE(SceneExtensions::HasComponent<Bar>(a.GetGameObject()));

    SceneExtensions::Clear(root);
    // The child count is read after a frame, once the destroyed children have left the parent.
    Frames(1);
    EXPECT_EQ(root.ChildCount(), 0);
}

TEST_F(SceneExtensionsTest, SortChildrenAsMatrixOrdersColumnsLeftToRightEachFromTheTop) {
    Transform& root = At("Grid", {});
    struct Cell {
        const char* name;
        Vec3 local;
    };
    // Two columns (x about 0 and 1), each with a top (y 1) and a bottom (y 0) cell.
    for (const Cell& c : {Cell{"bottomRight", {1, 0, 0}}, Cell{"topLeft", {0.05f, 1, 0}}, Cell{"topRight", {1, 1, 0}},
                          Cell{"bottomLeft", {0, 0, 0}}}) {
        // Cells are created in scrambled order. The top left cell sits at x 0.05 and the bottom
        // left at 0, so sorting on exact x would put the bottom one first; close x values have to
        // count as one column.
        world.CreateObject(c.name, &root).GetTransform().SetLocalPosition(c.local);
    }
    SceneExtensions::SortChildrenAsMatrix(root);
    const std::vector<Vec3> expected{{0.05f, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
    ASSERT_EQ(root.ChildCount(), 4);
    // Sorting also renames the children to their new index, so their earlier names are lost.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root.GetChild(i).LocalPosition(), expected[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(root.GetChild(i).GetGameObject().Name(), std::to_string(i));
    }
}

TEST(SceneExtensionsValues, ThresholdsCentresAndTransparency) {
    EXPECT_TRUE(SceneExtensions::EqualsWithThreshold({1, 2, 3}, {1.5f, 2, 2.5f}, 0.5));
    EXPECT_FALSE(SceneExtensions::EqualsWithThreshold({1, 2, 3}, {1, 2.6f, 3}, 0.5));
    EXPECT_EQ(SceneExtensions::GetWithTransparent({0.1f, 0.2f, 0.3f, 1}, 0.25f), engine::Rgba(0.1f, 0.2f, 0.3f, 0.25f));

    engine::World world;
    Transform& a = world.CreateObject("A").GetTransform();
    Transform& b = world.CreateObject("B").GetTransform();
    a.SetPosition({2, 0, 0});
    b.SetPosition({0, 4, 0});
    EXPECT_EQ(SceneExtensions::GetCenterPoint(std::vector<Ref<Transform>>{&a, &b}), Vec3(1, 2, 0));
    const Vec3 none = SceneExtensions::GetCenterPoint(std::vector<Ref<Transform>>{});
    // The centre of no points is NaN on each axis, so callers must rule out an empty list first.
    // NaN does not equal itself, hence isnan and not a comparison.
    EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y) && std::isnan(none.z));

    const Line line({1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(line.A, Vec3(1, 2, 3));
    EXPECT_EQ(line.B, Vec3(4, 5, 6));
}

TEST(CurveTest, InterpolatesBetweenKeysAndHoldsOutsideThem) {
    // Keys are handed over out of time order and the curve must still evaluate them by time. At
    // 1.25 it is a quarter of the way from 2 down to 0, which gives 1.5; outside 0..2 the end
    // values hold.
    const Curve curve({{1.0f, 2.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}});
    struct Case {
        float t, expected;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 1}, Case{1, 2}, Case{1.25f, 1.5f}, Case{2, 0}, Case{5, 0}}) {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
    }
    EXPECT_FLOAT_EQ(curve.LastKeyTime(), 2.0f);
    EXPECT_FLOAT_EQ(Curve().Evaluate(0.3f), 0.0f);

    Curve read;
    engine::ReadContext ctx;
    engine::ReadRecord(engine::Json::parse(R"({"keys":[{"time":0,"value":1},{"time":0.5,"value":3}]})"), read, ctx);
    EXPECT_FLOAT_EQ(read.Evaluate(0.25f), 2.0f);
    // Unlike the constructor, reading from content refuses keys whose times run backwards and
    // raises a content error.
    EXPECT_THROW(engine::ReadRecord(engine::Json::parse(R"({"keys":[{"time":1,"value":1},{"time":0,"value":3}]})"),
                                    read, ctx),
                 engine::ContentError);
}

// Runs a routine on a holder component, as the game does.
class Holder : public engine::Component {};

TEST_F(SceneExtensionsTest, BounceScalesAlongTheCurveAndEndsOnTheLastKey) {
    Transform& target = At("Button", {});
    target.SetLocalScale({2, 2, 2});
    Holder& holder = target.GetGameObject().AddComponent<Holder>();
    // Curve values multiply the scale the target had at the start, so a key of 1.5 on a scale of 2
    // means 3.
    const Curve curve({{0.0f, 1.0f}, {0.25f, 1.5f}, {0.5f, 1.0f}});
    Frames(1); // routines start inside a frame, which gives their first step its frame time
    auto& scheduler = world.System<engine::TaskScheduler>();
    const auto routine = engine::StartRoutine(holder, SceneExtensions::Bounce(Ref<Transform>(&target), curve));
    EXPECT_EQ(target.LocalScale(), Vec3(2, 2, 2)) << "the first step writes curve(0)";

    Frames(2); // curve(0.1), curve(0.2)
    // 0.2 s is four fifths of the way to the key at 0.25 s: 1 + 0.5 * 0.8 = 1.4, times the
    // starting scale of 2.
    EXPECT_NEAR(target.LocalScale().x, 2 * 1.4f, 1e-4);
    Frames(2); // curve(0.3), curve(0.4)
    EXPECT_TRUE(scheduler.IsRoutineRunning(routine));
    Frames(2); // past the last key at about 0.5 s
    EXPECT_FALSE(scheduler.IsRoutineRunning(routine));
    // An exact comparison works because the routine finishes on the last key's value, whatever
    // time the last frame reached.
    EXPECT_EQ(target.LocalScale(), Vec3(2, 2, 2));
}

TEST_F(SceneExtensionsTest, BounceStopsWithTheComponentThatRunsIt) {
    Transform& target = At("Button", {});
    Holder& holder = target.GetGameObject().AddComponent<Holder>();
    // The curve lasts 10 s, so the routine cannot have ended by itself within these few frames; a
    // constant scale means it was stopped.
    engine::StartRoutine(holder, SceneExtensions::Bounce(Ref<Transform>(&target), Curve({{0, 1}, {10, 3}})));
    Frames(1);
    holder.SetEnabled(false);
    const Vec3 frozen = target.LocalScale();
    Frames(3);
    EXPECT_EQ(target.LocalScale(), frozen);
}

TEST_F(SceneExtensionsTest, FadeSetsTheAlphaOnlyAndEndsOnTheLastKeyTimesTheMultiplier) {
    Graphic& graphic = world.CreateObject("Image").AddComponent<Graphic>();
    engine::StartRoutine(graphic, SceneExtensions::Fade(Ref<Graphic>(&graphic), Curve::Linear(1, 0, 0.2f), 0.5f));
    // No frame has run yet: starting the routine already performs its first step, 1 * 0.5. The
    // multiplier scales the curve and the original alpha of 1 plays no part.
    EXPECT_FLOAT_EQ(graphic.color.a, 0.5f);
    Frames(5);
    EXPECT_EQ(graphic.color, engine::Rgba(0.2f, 0.4f, 0.6f, 0.0f));
}

TEST_F(SceneExtensionsTest, FillAmountMovesAfterTheDelayAndCallsBackWithWhetherItIsNonZero) {
    Bar& bar = world.CreateObject("Health").AddComponent<Bar>();
    bar.fill = 1.0f;
    std::optional<bool> reported;
    // The arguments after the bar are the target value, the duration, the curve, the delay and the
    // callback. Delay and duration add up to 0.6 s, so the nine frames below cover both.
    engine::StartRoutine(bar, SceneExtensions::SetFillAmountValue(Ref<Bar>(&bar), 0.5f, 0.4f, Curve::Linear(0, 1), 0.2f,
                                                                   [&](bool nonZero) { reported = nonZero; }));
    Frames(1);
    EXPECT_TRUE(bar.written.empty()) << "still in the delay";
    Frames(8);
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(*reported);
    EXPECT_FLOAT_EQ(bar.fill, 0.5f);
    ASSERT_GE(bar.written.size(), 3u);
    EXPECT_FLOAT_EQ(bar.written.front(), 1.0f) << "t = 0 writes the start";
    // The fill goes from 1 down to 0.5 on a rising curve, so the curve is the share of the way
    // covered and no write may exceed the one before it.
    for (std::size_t i = 1; i < bar.written.size(); ++i) EXPECT_LE(bar.written[i], bar.written[i - 1]);
}

TEST_F(SceneExtensionsTest, FillAmountWithNoDurationSetsTheValueAfterTheDelay) {
    struct Case {
        float delay;
        int framesBefore;
    };
    // Two frames make 0.2 s, still inside the 0.3 s delay; the two frames run afterwards bring it
    // to 0.4 s.
    for (const Case& c : {Case{0.0f, 0}, Case{0.3f, 2}}) {
        Bar& bar = world.CreateObject("Bar").AddComponent<Bar>();
        bar.fill = 0.7f;
        std::optional<bool> reported;
        engine::StartRoutine(bar, SceneExtensions::SetFillAmountValue(Ref<Bar>(&bar), 0.0f, 0.0f, Curve::Linear(0, 1),
                                                                       c.delay, [&](bool v) { reported = v; }));
        EXPECT_FALSE(reported.has_value()) << "even a delay of 0 lasts until the next frame";
        Frames(c.framesBefore);
        EXPECT_FALSE(reported.has_value()) << c.delay;
        Frames(2);
        ASSERT_TRUE(reported.has_value()) << c.delay;
        EXPECT_FALSE(*reported);
        EXPECT_EQ(bar.written, std::vector<float>{0.0f}) << "no steps, only the final value";
    }
}

TEST_F(SceneExtensionsTest, InvokeWithDelayRunsOnceAfterTheDelayUnlessTheTargetIsDisabled) {
    Holder& kept = world.CreateObject("Kept").AddComponent<Holder>();
    Holder& dropped = world.CreateObject("Dropped").AddComponent<Holder>();
    int keptCalls = 0;
    int droppedCalls = 0;
    SceneExtensions::InvokeWithDelay(kept, 0.25f, [&] { ++keptCalls; });
    SceneExtensions::InvokeWithDelay(dropped, 0.25f, [&] { ++droppedCalls; });
    Frames(2);
    EXPECT_EQ(keptCalls, 0);
    // Disabled at about 0.2 s, before the call is due. The three frames that follow pass 0.25 s by
    // a wide margin, which also shows that the kept call does not repeat.
    dropped.SetEnabled(false);
    Frames(3);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(droppedCalls, 0);
}

TEST(DrawUtilsTest, BoxOutlinesAreTwelveEdgesInFaceThenUprightOrder) {
    engine::World world;
    auto& render = world.System<engine::RenderSystem>();
    // The second triple holds half sizes, so the box runs from (0, 0, -1) to (2, 2, 3); the
    // corners expected below come from that.
    const engine::Bounds box{{1, 1, 1}, {1, 1, 2}};
    DrawUtils::DrawBounds(box, 2.0f);
    const auto& lines = render.DebugLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].from, Vec3(0, 0, -1));
    EXPECT_EQ(lines[0].to, Vec3(2, 0, -1));
    EXPECT_EQ(lines[3].to, Vec3(0, 0, -1)) << "the bottom face closes on its start";
    EXPECT_EQ(lines[4].from, Vec3(0, 2, -1));
    EXPECT_EQ(lines[10].from, Vec3(2, 0, 3));
    EXPECT_EQ(lines[10].to, Vec3(2, 2, 3));
    const engine::Rgba blue{0, 0, 1, 1}, magenta{1, 0, 1, 1}, white{1, 1, 1, 1}, cyan{0, 1, 1, 1};
    EXPECT_EQ(lines[0].color, blue);
    EXPECT_EQ(lines[7].color, magenta);
    EXPECT_EQ(lines[8].color, white);
    EXPECT_EQ(lines[11].color, cyan);

    // The gizmo colour is shared state, so it is set to a recognisable grey first; otherwise a
    // missing restore could go unnoticed.
    engine::Gizmos::SetColor({0.5f, 0.5f, 0.5f, 1});
    DrawUtils::DrawBoundsGizmos(box, {1, 0, 0, 1});
    ASSERT_EQ(render.GizmoLines().size(), 12u);
    for (const auto& line : render.GizmoLines()) EXPECT_EQ(line.color, engine::Rgba(1, 0, 0, 1));
    EXPECT_EQ(engine::Gizmos::Color(), engine::Rgba(0.5f, 0.5f, 0.5f, 1)) << "the colour in force is restored";
}

TEST(MeshUtilsTest, MovingThePivotToTheCentreKeepsTheMeshInPlace) {
    engine::World world;
    engine::GameObject& object = world.CreateObject("Rock");
    object.GetTransform().SetPosition({0, 0, 5});
    engine::MeshFilter& filter = object.AddComponent<engine::MeshFilter>();
    filter.mesh = engine::Mesh::Box();
    for (Vec3& v : filter.mesh->vertices) v.x += 1.0f; // bounds centred at (1, 0, 0)
    // A copy, because the call below changes the vertices.
    const Vec3 firstVertex = filter.mesh->vertices[0];

    MeshUtils::MovePivotToCenter(filter);
    EXPECT_EQ(filter.mesh->vertices[0], firstVertex - Vec3(1, 0, 0));
    EXPECT_EQ(filter.mesh->GetBounds().center, Vec3{});
    // What the vertices lose the transform gains: x drops by 1 in the mesh and rises by 1 in the
    // position, so each point stays where it was in the world.
    EXPECT_EQ(object.GetTransform().Position(), Vec3(1, 0, 5));
}

} // namespace
