/*
 * Checks tweens by running a World at a fixed sixtieth of a second and reading back positions,
 * callback logs and handle states. A test starts tweens on objects it made, plays a counted number
 * of frames and compares with values worked out from duration and ease, so the frame counts stand
 * for times. XProbe samples x on both sides of the tween phase, which shows when within a frame a
 * tween acts. Callbacks append to a log that is compared as a whole, so their order is tested too.
 * The ease curves at the end need no world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

using Lines = std::vector<std::string>;
// Sixty of these steps make one second, so a frame count in a test divided by 60 gives the time
// played, as long as the time scale is 1.
constexpr float kDt = 1.0f / 60;
// Leaves room for the rounding that builds up when 1/60 is added many times. Values a tween must
// hit exactly at its end are compared without it.
constexpr float kTol = 1e-3f;

// Reads its object's x in Update and LateUpdate, around the tween phase.
class XProbe : public Component {
public:
    // Two entries are added per frame, so frame n (from 0) has its Update value at index 2n and
    // its LateUpdate value at 2n + 1.
    std::vector<float> seen;
    void Update() override { seen.push_back(GetTransform().Position().x); }
    void LateUpdate() override { seen.push_back(GetTransform().Position().x); }
};

class TweenTest : public ::testing::Test {
protected:
    // Plays whole frames of the fixture's world at the constant step. What a tween gains from them
    // still depends on the time scale set at that moment.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // The object has no parent, so the local position set here is also its world position, and
    // tests can compare Position() with it directly.
    Transform& Make(const std::string& name, Vec3 position = {}) {
        Transform& t = world.CreateObject(name).GetTransform();
        t.SetLocalPosition(position);
        return t;
    }

    World world;
    Lines log;
};

TEST_F(TweenTest, MoveAdvancesByScaledFrameTimeInTheTweenPhase) {
    Transform& t = Make("mover");
    auto& probe = t.GetGameObject().AddComponent<XProbe>();
    int completed = 0;
    // Linear ease keeps the arithmetic plain: 6 units in 60 frames is 0.1 per frame.
    Tween tween = Move(t, {6, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(1);
    // Made between frames, it counts the next one; Update still sees the value before the tween phase.
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_EQ(probe.seen[0], 0.0f);
    EXPECT_NEAR(probe.seen[1], 0.1f, kTol);
    world.SetTimeScale(0.5f);
    Frames(2); // half speed: one frame's worth
    EXPECT_NEAR(t.Position().x, 0.2f, kTol);
    world.SetTimeScale(1.0f);
    // One full frame and two at half speed count as 2 of the 60 frames. These 57 bring it to 59,
    // one short of the end, so the tween must still be active and not completed.
    Frames(57);
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completed, 0);
    Frames(1);
    // Compared exactly: the last step has to land on the target itself, not on a sum of sixty
    // rounded steps.
    EXPECT_EQ(t.Position().x, 6.0f);
    EXPECT_FALSE(tween.IsActive());
    // Extra frames after the end show that the completion callback is not run again.
    Frames(5);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, TweenMadeDuringUpdateShowsItsStartThatFrameAndCountsFromTheNext) {
    struct Starter : Component {
        Tween made;
        void Update() override {
            // The frame count limits the start to the first frame's Update, which comes before
            // that frame's tween phase. That is the case under test: a tween born in the same
            // frame in which it could already advance.
            if (!made.IsActive() && World::Current().Time().frameCount == 1) {
                made = MoveX(GetTransform(), 6, 1.0f).SetEase(Ease::Linear);
            }
        }
    };
    Transform& t = Make("starter", {3, 0, 0});
    auto& probe = t.GetGameObject().AddComponent<XProbe>();
    t.GetGameObject().AddComponent<Starter>();
    Frames(2);
    ASSERT_EQ(probe.seen.size(), 4u);
    // Index 1 is LateUpdate of the first frame, where x is still the start value 3. Index 3 is
    // LateUpdate of the second frame, one step on: 3 + (6 - 3) / 60 = 3.05.
    EXPECT_EQ(probe.seen[1], 3.0f);
    EXPECT_NEAR(probe.seen[3], 3.05f, kTol);
}

TEST_F(TweenTest, EachKindReachesItsEndAndPerAxisTweensKeepTheOtherAxes) {
    // The parent stands at x 10 so that world and local positions differ. A local x of 4 is a
    // world x of 14, and a tween that mixed the two spaces would miss its target.
    Transform& parent = Make("parent", {10, 0, 0});
    Transform& child = world.CreateObject("child", &parent).GetTransform();
    struct Case {
        std::string name;
        std::function<void(Transform&)> start;
        std::function<bool(const Transform&)> reached;
    };
    const Vec3 p{1, 2, 3};
    const Quat q = Quat::Euler(0, 90, 0);
    // Read and written by the "To" case through references, so it has to outlive the frames that
    // play that tween. It starts at 1 and must end at 7.
    float value = 1.0f;
    const std::vector<Case> cases = {
        {"Move", [](Transform& t) { Move(t, {4, 5, 6}, 1); }, [](const Transform& t) { return t.Position() == Vec3{4, 5, 6}; }},
        {"MoveX", [](Transform& t) { MoveX(t, 9, 1); }, [](const Transform& t) { return t.Position() == Vec3{9, 2, 3}; }},
        {"MoveY", [](Transform& t) { MoveY(t, 9, 1); }, [](const Transform& t) { return t.Position() == Vec3{1, 9, 3}; }},
        {"MoveZ", [](Transform& t) { MoveZ(t, 9, 1); }, [](const Transform& t) { return t.Position() == Vec3{1, 2, 9}; }},
        {"LocalMove", [](Transform& t) { LocalMove(t, {4, 5, 6}, 1); },
         [](const Transform& t) { return t.LocalPosition() == Vec3{4, 5, 6} && t.Position() == Vec3{14, 5, 6}; }},
        {"LocalMoveX", [](Transform& t) { LocalMoveX(t, 9, 1); }, [](const Transform& t) { return t.LocalPosition() == Vec3{9, 2, 3}; }},
        {"LocalMoveY", [](Transform& t) { LocalMoveY(t, 9, 1); }, [](const Transform& t) { return t.LocalPosition() == Vec3{1, 9, 3}; }},
        {"LocalMoveZ", [](Transform& t) { LocalMoveZ(t, 9, 1); }, [](const Transform& t) { return t.LocalPosition() == Vec3{1, 2, 9}; }},
        {"Jump", [](Transform& t) { Jump(t, {14, 0, 0}, 2, 3, 1); }, [](const Transform& t) { return t.Position() == Vec3{14, 0, 0}; }},
        {"LocalJump", [](Transform& t) { LocalJump(t, {4, 0, 0}, 2, 1, 1); }, [](const Transform& t) { return t.LocalPosition() == Vec3{4, 0, 0}; }},
        {"ScaleTo", [](Transform& t) { ScaleTo(t, {2, 3, 4}, 1); }, [](const Transform& t) { return t.LocalScale() == Vec3{2, 3, 4}; }},
        {"ScaleTo uniform", [](Transform& t) { ScaleTo(t, 0.5f, 1); }, [](const Transform& t) { return t.LocalScale() == Vec3{0.5f, 0.5f, 0.5f}; }},
        {"LocalRotate", [q](Transform& t) { LocalRotate(t, q, 1); }, [q](const Transform& t) { return Angle(t.LocalRotation(), q) < 0.01f; }},
        {"Rotate", [q](Transform& t) { Rotate(t, q, 1); }, [q](const Transform& t) { return Angle(t.Rotation(), q) < 0.01f; }},
        {"To", [&value](Transform&) { To([&value] { return value; }, [&value](float v) { value = v; }, 7, 1); },
         [&value](const Transform&) { return value == 7.0f; }},
    };
    for (const Case& c : cases) {
        child.SetLocalPosition(p);
        child.SetLocalScale(Vec3::One());
        child.SetLocalRotation(Quat::Identity());
        // rfind with position 0 matches only at the start of the name, so this picks the cases not
        // named "Local...". They start from p in world space, which is local (-9, 2, 3) under this
        // parent; the others keep p as their local position, world (11, 2, 3).
        if (c.name.rfind("Local", 0) != 0 && c.name != "ScaleTo" && c.name != "ScaleTo uniform") child.SetPosition(p);
        c.start(child);
        // Half of the one second duration: a tween that jumps straight to its end is caught here.
        // The 31 frames after it make 61, one more than needed, so the tween has ended before the
        // next case resets the child.
        Frames(30);
        EXPECT_FALSE(c.reached(child)) << c.name << " arrived early";
        Frames(31);
        EXPECT_TRUE(c.reached(child)) << c.name;
    }
}

TEST_F(TweenTest, JumpRisesByItsPowerBetweenLandings) {
    Transform& t = Make("jumper");
    // Two jumps share the 4 units and the one second, so an arc spans 2 units and 30 frames, with
    // its top after 15 frames at y = 2 and a landing at y = 0 after 30.
    Jump(t, {4, 0, 0}, 2.0f, 2, 1.0f).SetEase(Ease::Linear);
    Frames(15); // a quarter: the top of the first arc
    EXPECT_NEAR(t.Position().x, 1.0f, kTol);
    EXPECT_NEAR(t.Position().y, 2.0f, kTol);
    Frames(15);
    EXPECT_NEAR(t.Position().x, 2.0f, kTol);
    EXPECT_NEAR(t.Position().y, 0.0f, kTol);
    Frames(15);
    EXPECT_NEAR(t.Position().y, 2.0f, kTol);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndDelayHoldsTheStart) {
    Transform& eased = Make("eased");
    Transform& delayed = Make("delayed");
    Move(eased, {8, 0, 0}, 1.0f);
    // The delay takes the first 30 frames, so x is still 0 after them. After 60 frames half of the
    // move is played, giving 4, and after 90 it has arrived.
    MoveX(delayed, 8, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(eased.Position().x, 6.0f, kTol); // 8 * OutQuad(0.5)
    EXPECT_EQ(delayed.Position().x, 0.0f);
    Frames(30);
    EXPECT_NEAR(delayed.Position().x, 4.0f, kTol);
    Frames(30);
    EXPECT_EQ(delayed.Position().x, 8.0f);
}

TEST_F(TweenTest, SequencePlaysAppendJoinIntervalAndCallbacksInTimelineOrder) {
    Transform& t = Make("seq");
    float alpha = 0.0f;
    Sequence seq = CreateSequence();
    // The resulting timeline: the first move and the joined fade run from 0 to 1 s, the interval
    // lasts until 1.5 s, the callback fires there (frame 90), and the second move runs from 1.5 to
    // 2 s. InsertCallback takes an absolute time, so 0.25 s is frame 15 although it is added last.
    seq.Append(MoveX(t, 1, 1.0f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("first moved"); }))
        .Join(Fade([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { log.push_back("callback at " + std::to_string(world.Time().frameCount)); })
        .Append(MoveX(t, 3, 0.5f).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { log.push_back("inserted at " + std::to_string(world.Time().frameCount)); });
    seq.OnComplete([&] { log.push_back("done at " + std::to_string(world.Time().frameCount)); });
    // 1 + 0.5 + 0.5 seconds. The joined fade and the inserted callback lie inside time already
    // covered and add nothing.
    EXPECT_NEAR(seq.Duration(), 2.0f, kTol);

    Frames(30); // 0.5 s in
    EXPECT_NEAR(t.Position().x, 0.5f, kTol);
    EXPECT_NEAR(alpha, 0.5f, kTol);
    // Half of the second move is played: 1 + (3 - 1) * 0.5 = 2. Had it taken its start value when
    // it was created, at x = 0, the result would be 1.5.
    Frames(75); // 1.75 s: the second move starts where the first ended
    EXPECT_NEAR(t.Position().x, 2.0f, kTol);
    Frames(15);
    EXPECT_EQ(t.Position().x, 3.0f);
    EXPECT_EQ(log, (Lines{"inserted at 15", "first moved", "callback at 90", "done at 120"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, LoopsRestartFromTheStart) {
    Transform& t = Make("looper");
    int completed = 0;
    MoveX(t, 1, 0.5f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completed; });
    Frames(45); // 0.75 s: a quarter into the second loop
    EXPECT_NEAR(t.Position().x, 0.5f, kTol);
    // Ends the third loop at 1.5 s. The completion callback counts once for the whole tween, not
    // once per loop.
    Frames(45);
    EXPECT_EQ(t.Position().x, 1.0f);
    EXPECT_EQ(completed, 1);

    Transform& forever = Make("forever");
    Tween endless = MoveX(forever, 1, 0.5f).SetEase(Ease::Linear).SetLoops(-1);
    // 600 frames are 20 whole loops of 30 frames, and 15 more reach the middle of the next. The
    // wider tolerance allows for rounding over so many steps.
    Frames(600 + 15);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_NEAR(forever.Position().x, 0.5f, 0.01f);

    int calls = 0;
    Sequence seq = CreateSequence();
    // The callback sits at time 0 of the sequence, so it must run again as the second loop starts.
    // Two loops of 0.25 s take 30 frames, and 40 are played to be past the end.
    seq.AppendCallback([&] { ++calls; }).Append(MoveY(t, 2, 0.25f)).SetLoops(2);
    Frames(40);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(t.Position().y, 2.0f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, KillStopsForGoodAndKillCompletingJumpsToTheEnd) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    Lines done;
    Tween stopped = MoveX(a, 6, 1.0f).SetEase(Ease::Linear).OnComplete([&] { done.push_back("a"); });
    Tween finished = MoveX(b, 6, 1.0f).OnComplete([&] { done.push_back("b"); });
    Frames(30);
    stopped.Kill();
    finished.Kill(true);
    EXPECT_NEAR(a.Position().x, 3.0f, kTol);
    EXPECT_EQ(b.Position().x, 6.0f);
    EXPECT_EQ(done, Lines{"b"});
    // Moves the object away from where the killed tween left it. If that tween still ran, the next
    // frames would pull x off 0 again.
    a.SetPosition({});
    Frames(60);
    EXPECT_EQ(a.Position().x, 0.0f);
    EXPECT_EQ(done, Lines{"b"});
    EXPECT_FALSE(stopped.IsActive());
    stopped.Kill(true); // a handle to an ended tween does nothing
    EXPECT_EQ(done, Lines{"b"});
}

TEST_F(TweenTest, KillCompletingASequenceSkipsItsCallbacksButRunsItsCompletion) {
    Transform& t = Make("seq");
    Sequence seq = CreateSequence();
    seq.Append(MoveX(t, 1, 1.0f)).AppendCallback([&] { log.push_back("inner"); }).Append(MoveY(t, 2, 1.0f));
    seq.OnComplete([&] { log.push_back("complete"); });
    Frames(10);
    // After 10 frames the sequence is still within its first move. Completing it puts both moves
    // at their ends, (1, 2, 0), while the callback between them is left out.
    seq.Kill(true);
    EXPECT_EQ(t.Position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(log, Lines{"complete"});
}

TEST_F(TweenTest, LinkedTweenDiesWithItsObjectWithoutCompleting) {
    GameObject& owner = world.CreateObject("owner");
    float value = 0.0f;
    bool completed = false;
    // The getter and setter touch a local variable and no object, so the link is what ties this
    // tween to the owner's life.
    Tween tween = To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f).SetLink(owner).OnComplete([&] {
        completed = true;
    });
    Frames(11);
    world.Destroy(owner);
    Frames(1); // still there during this frame's tween phase
    const float last = value;
    EXPECT_GT(last, 0.0f);
    Frames(60);
    EXPECT_EQ(value, last);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, TweenOfAGoneTargetStopsAndItsSequenceGoesOn) {
    Transform& doomed = Make("doomed");
    Transform& kept = Make("kept");
    Tween alone = MoveX(doomed, 5, 1.0f);
    Sequence seq = CreateSequence();
    // One sequence holds a move of the object that will go and a move of one that stays. The
    // callback after them shows that the timeline is played to its end despite the lost target.
    seq.Append(MoveX(doomed, 5, 1.0f)).Join(MoveX(kept, 5, 1.0f)).AppendCallback([&] { log.push_back("end"); });
    Frames(10);
    world.Destroy(doomed.GetGameObject());
    Frames(60);
    EXPECT_FALSE(alone.IsActive());
    EXPECT_EQ(kept.Position().x, 5.0f);
    EXPECT_EQ(log, Lines{"end"});
}

// Each way a tween can end runs its kill callback exactly once, after any completion callback.
TEST_F(TweenTest, OnKillRunsOnceForEveryWayATweenEnds) {
    struct Case {
        const char* name;
        // True wraps the move in a sequence and gives the inner move its own kill callback, which
        // has to be logged before the sequence's callbacks.
        bool sequence;
        // Ends the tween (or lets it end) between the frames played before and after.
        std::function<void(World&, Tween&, Transform&, GameObject&)> end;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"completion", false, [](World&, Tween&, Transform&, GameObject&) {}, {"complete", "kill"}},
        {"kill", false, [](World&, Tween& t, Transform&, GameObject&) { t.Kill(); }, {"kill"}},
        {"kill completing", false, [](World&, Tween& t, Transform&, GameObject&) { t.Kill(true); }, {"complete", "kill"}},
        {"target gone", false, [](World& w, Tween&, Transform& t, GameObject&) { w.Destroy(t.GetGameObject()); }, {"kill"}},
        {"link gone", false, [](World& w, Tween&, Transform&, GameObject& link) { w.Destroy(link); }, {"kill"}},
        {"kill all", false, [](World& w, Tween&, Transform&, GameObject&) { w.System<TweenSystem>().KillAll(); }, {"kill"}},
        {"sequence completion", true, [](World&, Tween&, Transform&, GameObject&) {}, {"inner kill", "complete", "kill"}},
        {"sequence kill", true, [](World&, Tween& t, Transform&, GameObject&) { t.Kill(); }, {"inner kill", "kill"}},
        {"sequence kill completing", true, [](World&, Tween& t, Transform&, GameObject&) { t.Kill(true); },
         {"inner kill", "complete", "kill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Lines seen;
        Transform& target = w.CreateObject("target").GetTransform();
        GameObject& link = w.CreateObject("link");
        Tween tween;
        if (c.sequence) {
            // Asks w's own tween system for the sequence, because the fixture's world exists
            // beside w and the tween has to play in w.
            Sequence seq = w.System<TweenSystem>().CreateSequence();
            seq.Append(MoveX(target, 1, 0.5f).OnKill([&] { seen.push_back("inner kill"); }));
            tween = seq;
        } else {
            tween = MoveX(target, 1, 0.5f);
        }
        // The link is an object other than the target, so "target gone" and "link gone" end the
        // tween by different routes.
        tween.SetLink(link).OnComplete([&] { seen.push_back("complete"); }).OnKill([&] { seen.push_back("kill"); });
        // 0.1 s of a 0.5 s tween, so the case's action finds it part way. The 60 frames afterwards
        // are enough for an untouched tween to complete.
        for (int i = 0; i < 6; ++i) w.Frame(kDt);
        c.end(w, tween, target, link);
        for (int i = 0; i < 60; ++i) w.Frame(kDt);
        tween.Kill(); // an ended tween is not ended again
        EXPECT_EQ(seen, c.expected);
        EXPECT_FALSE(tween.IsActive());
    }
}

TEST_F(TweenTest, OnKillOnAnEndedTweenIsIgnored) {
    Transform& t = Make("t");
    Tween tween = MoveX(t, 1, 0.1f);
    tween.Kill();
    bool called = false;
    // The callback is set after the end, so it is neither called at once nor kept for later. The
    // 10 frames outlast the 0.1 s the tween would have taken.
    tween.OnKill([&] { called = true; });
    Frames(10);
    EXPECT_FALSE(called);
}

TEST(EaseTest, EveryEaseKeepsItsEndpointsAndBendsTheMiddle) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // In and Out variants mirror each other: OutQuad(0.5) = 1 - InQuad(0.5) = 0.75, and
    // OutBack(0.5) = 1 + 0.0876975. The Back eases leave the range 0..1 on purpose. InOut variants
    // are mostly sampled at a quarter, since their middle is 0.5 whatever the curve.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},        {Ease::InSine, 0.5f, 0.2928932f}, {Ease::OutSine, 0.5f, 0.7071068f},
        {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::InQuad, 0.5f, 0.25f},    {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},    {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::InOutBack, 0.5f, 0.5f},    {Ease::InOutBack, 0.25f, -0.0996818f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, 0.0f), 0.0f, 1e-6f) << static_cast<int>(c.ease);
        EXPECT_NEAR(EaseValue(c.ease, 1.0f), 1.0f, 1e-6f) << static_cast<int>(c.ease);
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease) << " at " << c.t;
    }
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

} // namespace
