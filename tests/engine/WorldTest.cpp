/*
 * Drives a World frame by frame and compares the log its components and systems leave with the
 * calls expected, in order. Probes and test systems append to one shared vector, which the fixture
 * empties before each test and the tests empty again once their setup has run. The first half
 * covers phase order, the place of systems, the clock, and components switched, cleared or made in
 * mid-frame. The rest covers destruction and Refs, instancing, cached transform poses and their
 * watchers, scene loads and the random source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

// One log for the whole file: worlds made inside a test write to it as well as the fixture's, so a
// test clears it just before the frame it wants to look at.
std::vector<std::string> calls;

class Probe : public Component {
public:
    static inline std::string nextTag = "probe"; // tag of the next probe made, so Awake logs it
    // Off unless a test asks for it. At 1/60 s a frame may or may not complete a 0.02 s physics
    // step, and those entries would make the other logs depend on accumulated time.
    static inline bool logFixed = false;
    // Taken at construction because Awake can run inside AddComponent, before the caller has a
    // reference through which to set the tag.
    std::string tag = nextTag;
    Ref<Transform> target;
    Ref<GameObject> outside;
    int value = 0;

    // The instancing test relies on this list: it expects the value to be copied, the inner
    // reference to be remapped and the outer one to be kept.
    static void Describe(TypeBuilder<Probe>& t) {
        t.Name("WorldTest.Probe")
            .Field("tag", &Probe::tag)
            .Field("target", &Probe::target)
            .Field("outside", &Probe::outside)
            .Field("value", &Probe::value);
    }

    void Awake() override { calls.push_back(tag + ".Awake"); }
    void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
    void Start() override { calls.push_back(tag + ".Start"); }
    void FixedUpdate() override {
        if (logFixed) calls.push_back(tag + ".FixedUpdate");
    }
    void Update() override { calls.push_back(tag + ".Update"); }
    void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

// Spawns another probe from its Update, once.
class Spawner : public Component {
public:
    bool done = false;
    void Update() override {
        if (done) return;
        // Set before the object is made, so later frames add no second probe to the log.
        done = true;
        GetWorld().CreateObject("spawned").AddComponent<Probe>();
    }
};

// Records the system phases between the component calls.
class PhaseProbe : public WorldSystem {
public:
    using WorldSystem::WorldSystem;
    void PhysicsStep(float) override { calls.push_back("sys.PhysicsStep"); }
    void SampleInput() override { calls.push_back("sys.SampleInput"); }
    void FrameWaits() override { calls.push_back("sys.FrameWaits"); }
    void Tweens() override { calls.push_back("sys.Tweens"); }
    void Render() override { calls.push_back("sys.Render"); }
    void FrameEnd() override { calls.push_back("sys.FrameEnd"); }
};

// Sets the tag for just this one construction and puts the default back, so that a probe added
// afterwards without a tag logs as "probe".
Probe& AddProbe(GameObject& o, const std::string& tag) {
    Probe::nextTag = tag;
    Probe& p = o.AddComponent<Probe>();
    Probe::nextTag = "probe";
    return p;
}

class WorldTest : public ::testing::Test {
protected:
    // The log and the Probe flags are shared by the whole process and outlive a test, unlike the
    // world, which is new with each fixture. Without the reset, one test's entries would show up
    // in the next.
    void SetUp() override {
        calls.clear();
        Probe::logFixed = false;
        RegisterType<Probe>();
    }
    World world;
};

TEST_F(WorldTest, FramePhasesRunInTheStatedOrder) {
    GameObject& o = world.CreateObject("o");
    o.AddComponent<Probe>();
    world.System<PhaseProbe>();
    Probe::logFixed = true;
    world.Frame(1.0f / 50.0f); // exactly one physics step
    // Awake and OnEnable come from AddComponent, before Frame is entered. Start comes first in the
    // frame, and the fixed step runs ahead of input sampling, so FixedUpdate sees the input of the
    // frame before.
    const std::vector<std::string> expected = {
        "probe.Awake",        "probe.OnEnable",   "probe.Start",      "probe.FixedUpdate", "sys.PhysicsStep",
        "sys.SampleInput",    "probe.Update",     "sys.FrameWaits",   "sys.Tweens",        "probe.LateUpdate",
        "sys.Render",         "sys.FrameEnd"};
    EXPECT_EQ(calls, expected);
}

// --- the order of the systems ---

class TriggerLog : public Component, public ITriggerListener {
public:
    void OnTriggerEnter(Collider& other) override { calls.push_back("enter:" + other.GetGameObject().Name()); }
};

// Holds references across the wait, so the transform and the float must live until the coroutine
// resumes. In the test below both do, since it resumes within the one frame that is run.
Task AfterPhysicsStep(const Transform& ball, float& seenY) {
    co_await WaitForFixedUpdate();
    calls.push_back("after step");
    seenY = ball.Position().y;
}

TEST_F(WorldTest, PhysicsStepWaitsResumeAfterTheStepWhateverTheSystemsFirstUse) {
    world.System<TaskScheduler>(); // made before the physics world: the adverse order
    world.System<PhysicsWorld>();
    GameObject& zone = world.CreateObject("zone");
    zone.AddComponent<BoxCollider>().isTrigger = true;
    zone.AddComponent<TriggerLog>();
    GameObject& ball = world.CreateObject("ball");
    ball.GetTransform().SetPosition({0, 10, 0});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.AddComponent<Rigidbody>();
    GameObject& visitor = world.CreateObject("visitor");
    // With a radius of 0.5 the sphere covers the zone's origin, 0.2 away, from the start. Being
    // kinematic it does not fall, so the enter event belongs to the very first step.
    visitor.GetTransform().SetPosition({0.2f, 0, 0});
    visitor.AddComponent<SphereCollider>().radius = 0.5f;
    visitor.AddComponent<Rigidbody>().isKinematic = true;
    float seenY = 0.0f;
    // The returned Task is dropped; the coroutine must go on without anyone holding it.
    AfterPhysicsStep(ball.GetTransform(), seenY);

    world.Frame(1.0f / 50.0f); // one step
    // Trigger events of a step are delivered before the waits for that step resume, so a coroutine
    // can count on its listeners having been told.
    EXPECT_EQ(calls, (std::vector<std::string>{"enter:visitor", "after step"}));
    EXPECT_LT(seenY, 10.0f); // the wait saw the simulated step
    // Equality with the position after the frame shows that the wait read the finished step and
    // not a value from the middle of it.
    EXPECT_FLOAT_EQ(seenY, ball.GetTransform().Position().y);
}

// Logs its phases under its own name, and may make the first use of another system in one.
class NamedSystem : public WorldSystem {
public:
    using WorldSystem::WorldSystem;
    std::string name = "probe";
    std::function<void()> inFrameWaits;
    void FrameWaits() override {
        calls.push_back(name + ".FrameWaits");
        // The member is emptied before the function runs, so it runs once, and the function itself
        // may set a new one without it being wiped afterwards.
        if (inFrameWaits) std::exchange(inFrameWaits, nullptr)();
    }
};
// A type of its own, because a world keeps one system per type and a second System<NamedSystem>()
// would return the first.
class OtherNamedSystem : public NamedSystem {
public:
    using NamedSystem::NamedSystem;
};

TEST_F(WorldTest, SystemsTakeTheirPlaceInTheFrameWhateverTheOrderOfFirstUse) {
    using Make = std::function<const WorldSystem*(World&)>;
    // The position in this list is the place expected in the frame, and the numbers in `firstUses`
    // are indices into it. The test's own NamedSystem is expected behind the engine's systems.
    const std::vector<Make> makers = {
        [](World& w) { return &w.System<PhysicsWorld>(); },   [](World& w) { return &w.System<Input>(); },
        [](World& w) { return &w.System<TaskScheduler>(); },  [](World& w) { return &w.System<NavigationSystem>(); },
        [](World& w) { return &w.System<TweenSystem>(); },    [](World& w) { return &w.System<AnimationSystem>(); },
        [](World& w) { return &w.System<RenderSystem>(); },   [](World& w) { return &w.System<NamedSystem>(); },
    };
    // Orders of first use; the frame's order is that of `makers` in each.
    const std::vector<std::vector<int>> firstUses = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {2, 0, 5, 7, 4, 1, 3, 6}, {3, 6, 2, 7, 0, 5, 1, 4}};
    for (const auto& order : firstUses) {
        World w;
        std::vector<const WorldSystem*> expected(makers.size());
        // Made in the order under test but stored at the fixed place. With {2, 0, ...} the
        // TaskScheduler is made first and still belongs at index 2, after physics and input.
        for (int i : order) expected[i] = makers[i](w);
        // Compares whole lists, so a system that quietly created another one would fail here too.
        EXPECT_EQ(w.Systems(), expected);
    }
}

TEST_F(WorldTest, SystemFirstUsedInsideAPhaseRunsOnceInItAndAfterwardsInItsPlace) {
    auto& first = world.System<NamedSystem>();
    first.name = "first";
    // Made during the phase and put after `first`: it joins the phase.
    first.inFrameWaits = [this] { world.System<OtherNamedSystem>().name = "second"; };
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first.FrameWaits", "second.FrameWaits"}));

    // Made during the phase and put before both: its place has passed, and neither runs twice.
    calls.clear();
    bool resumed = false;
    // Nothing has used the TaskScheduler yet; the co_await inside is its first use, and it happens
    // while FrameWaits is already under way.
    first.inFrameWaits = [&resumed] {
        // The flag is passed as a parameter and not captured: the inner lambda is a temporary that
        // is gone when the coroutine resumes, while parameters are kept in the coroutine's own
        // frame.
        [](bool& flag) -> Task {
            co_await NextFrame();
            flag = true;
        }(resumed);
    };
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first.FrameWaits", "second.FrameWaits"}));
    ASSERT_NE(world.FindSystem<TaskScheduler>(), nullptr);
    // The scheduler is inserted ahead of both running systems. That shifts them along the list,
    // and the log above shows that neither was called again because of it.
    EXPECT_EQ(world.Systems().front(), world.FindSystem<TaskScheduler>());
    // The scheduler's turn in this phase was over before it existed, so the wait is first served
    // in the following frame.
    EXPECT_FALSE(resumed);
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(resumed);
}

TEST_F(WorldTest, ClockCapsFrameTimeAndScalesIt) {
    world.SetTimeScale(0.5f);
    world.Frame(2.0f);
    // The cap is applied before the scale: the 2 s frame is first cut to kMaxFrameTime and then
    // halved.
    EXPECT_FLOAT_EQ(world.DeltaTime(), World::kMaxFrameTime * 0.5f);
    EXPECT_FLOAT_EQ(world.GameTime(), World::kMaxFrameTime * 0.5f);
    world.SetTimeScale(0.0f);
    world.Frame(0.1f);
    EXPECT_FLOAT_EQ(world.DeltaTime(), 0.0f);
    // A scale of zero gives a delta of zero, so the game time keeps the value of the first frame.
    EXPECT_FLOAT_EQ(world.GameTime(), World::kMaxFrameTime * 0.5f);
}

TEST_F(WorldTest, PhysicsStepsFollowAccumulatedGameTime) {
    GameObject& o = world.CreateObject("o");
    o.AddComponent<Probe>();
    Probe::logFixed = true;
    // Counts over the whole log, which is not cleared here, so the expected numbers are running
    // totals: 0, then 1, then 1 + 5 = 6, and still 6 once the scale is zero.
    auto steps = [&] { return std::count(calls.begin(), calls.end(), "probe.FixedUpdate"); };
    world.Frame(0.01f); // not enough for a step
    EXPECT_EQ(steps(), 0);
    world.Frame(0.01f); // 0.02 accumulated
    EXPECT_EQ(steps(), 1);
    // 0.1 s holds five steps of 0.02 s, all run within this single frame.
    world.Frame(0.1f); // five more
    EXPECT_EQ(steps(), 6);
    world.SetTimeScale(0.0f);
    world.Frame(0.1f);
    EXPECT_EQ(steps(), 6);
}

TEST_F(WorldTest, ComponentCreatedDuringFrameStartsNextFrameBeforeItsFirstUpdate) {
    GameObject& host = world.CreateObject("host");
    host.AddComponent<Spawner>();
    world.Frame(1.0f / 60.0f); // Spawner starts, and its Update creates the probe
    // Awake and OnEnable run at once inside AddComponent. The probe gets no LateUpdate either,
    // although that phase was still to come when it was made.
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
    calls.clear();
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Start", "probe.Update", "probe.LateUpdate"}));
}

TEST_F(WorldTest, PerFrameCallsFollowEnableOrder) {
    GameObject& a = world.CreateObject("a");
    GameObject& b = world.CreateObject("b");
    // The component on b is enabled first although object a was created first, so the log tells
    // enable order from creation order.
    AddProbe(b, "b");
    AddProbe(a, "a");
    world.Frame(1.0f / 60.0f);
    a.SetActive(false);
    a.SetActive(true); // re-enabled: now after b
    calls.clear();
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Update", "a.Update", "b.LateUpdate", "a.LateUpdate"}));
}

// Runs an action from its Update, after logging it.
class Toggler : public Probe {
public:
    std::function<void()> action; // once
    void Update() override {
        // Logged before the action, so the entry is there even when the action switches this very
        // component off.
        Probe::Update();
        // Moved to a local first, so the function stays alive while it runs and is gone from the
        // member by the next Update.
        if (auto run = std::exchange(action, nullptr)) run();
    }
};

// The tags of the components that got Update, in order.
std::vector<std::string> UpdatesIn(const std::vector<std::string>& log) {
    // The dot keeps the other phases out: "x.LateUpdate" and "x.FixedUpdate" do not end in
    // ".Update", while "x.Update" does and yields "x".
    const std::string suffix = ".Update";
    std::vector<std::string> out;
    for (const std::string& c : log) {
        if (c.ends_with(suffix)) out.push_back(c.substr(0, c.size() - suffix.size()));
    }
    return out;
}

TEST_F(WorldTest, ComponentSwitchedOffAndOnInUpdateGetsItsUpdateOnceAtItsNewPlace) {
    struct Case {
        const char* what;
        std::vector<std::string> enableOrder; // the toggler is "x", the switched one "t"
        bool selfToggle;
        bool offBeforeFrame;
        bool onAgain;
        std::vector<std::string> updates;      // this frame
        std::vector<std::string> nextUpdates;  // the next one
    };
    // Enabling puts a component at the end of the order. In the first case x runs, t moves behind
    // z and is called there: x, z, t. In the second t has had its call before it moves, so it gets
    // no other one until the next frame. In the last, t was off when the phase began, so switching
    // it on in mid-phase counts from the next frame.
    const std::vector<Case> cases = {
        {"off and on before its turn", {"x", "t", "z"}, false, false, true, {"x", "z", "t"}, {"x", "z", "t"}},
        {"off and on after its turn", {"t", "x", "z"}, false, false, true, {"t", "x", "z"}, {"x", "z", "t"}},
        {"off and on by itself", {"x", "t", "z"}, true, false, true, {"x", "t", "z"}, {"x", "z", "t"}},
        {"only off before its turn", {"x", "t", "z"}, false, false, false, {"x", "z"}, {"x", "z"}},
        {"off when the phase began", {"x", "t", "z"}, false, true, true, {"x", "z"}, {"x", "z", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Toggler* toggler = nullptr;
        Toggler* target = nullptr;
        for (const std::string& tag : c.enableOrder) {
            Probe::nextTag = tag;
            Toggler& made = w.CreateObject(tag).AddComponent<Toggler>();
            if (tag == "x") toggler = &made;
            if (tag == "t") target = &made;
        }
        Probe::nextTag = "probe";
        // A first frame gets the Start calls out of the way, so the two frames compared hold
        // settled per-frame calls.
        w.Frame(1.0f / 60.0f);
        if (c.offBeforeFrame) target->SetEnabled(false);
        Toggler* actor = c.selfToggle ? target : toggler;
        // When the target was already switched off before the frame, the action only switches it
        // on. It holds the case by reference, which is fine as it runs within this pass of the
        // loop.
        actor->action = [&c, target] {
            if (!c.offBeforeFrame) target->SetEnabled(false);
            if (c.onAgain) target->SetEnabled(true);
        };
        calls.clear();
        w.Frame(1.0f / 60.0f);
        EXPECT_EQ(UpdatesIn(calls), c.updates);
        calls.clear();
        w.Frame(1.0f / 60.0f);
        EXPECT_EQ(UpdatesIn(calls), c.nextUpdates);
    }
}

TEST_F(WorldTest, InactiveObjectsGetNoCallsAndAwakeWaitsForFirstActivation) {
    GameObject& parent = world.CreateObject("parent");
    parent.SetActive(false);
    // The child's own flag is on; it is inactive only through its parent, and that alone must hold
    // back Awake.
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    Probe& p = AddProbe(child, "child");
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_FALSE(p.IsActiveAndEnabled());

    parent.SetActive(true);
    // Both calls are made inside SetActive on the parent, without waiting for a frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
    calls.clear();
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"child.OnDisable", "child.OnEnable"})); // no second Awake
}

TEST_F(WorldTest, DisabledComponentGetsNoPerFrameCalls) {
    GameObject& o = world.CreateObject("o");
    Probe& p = AddProbe(o, "p");
    world.Frame(1.0f / 60.0f);
    p.SetEnabled(false);
    calls.clear();
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(calls.empty());
    p.SetEnabled(true);
    // OnEnable comes straight from SetEnabled. Awake and Start belong to the component's first
    // activation and are not repeated.
    EXPECT_EQ(calls, (std::vector<std::string>{"p.OnEnable"}));
}

// A component with nothing to do in some phases (here, all but LateUpdate) is passed over in those
// from its first call on; the world keeps its place and every other call as before, also after
// entries before it were dropped and the order was packed.
class LateOnly : public Component {
public:
    std::string tag;
    void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
};
// Overrides nothing, so it takes a place in the order and adds nothing to the log.
class Quiet : public Component {};

TEST_F(WorldTest, PhasesAComponentSkipsLeaveItsOtherCallsAndEveryonesOrder) {
    Probe& a = AddProbe(world.CreateObject("a"), "a");
    std::vector<Quiet*> quiet;
    // These places lie between a and l. Once dropped they leave a long gap ahead of the components
    // whose order is checked.
    for (int i = 0; i < 8; ++i) quiet.push_back(&world.CreateObject("q").AddComponent<Quiet>());
    world.CreateObject("l").AddComponent<LateOnly>().tag = "l";
    AddProbe(world.CreateObject("b"), "b");
    Probe& c = AddProbe(world.CreateObject("c"), "c");
    world.Frame(1.0f / 60.0f);
    // l is missing from the updates but keeps its place between a and b in LateUpdate, since it
    // was enabled between them.
    const std::vector<std::string> all = {"a.Update",     "b.Update",     "c.Update",    "a.LateUpdate",
                                          "l.LateUpdate", "b.LateUpdate", "c.LateUpdate"};
    for (int frame = 0; frame < 2; ++frame) {
        calls.clear();
        world.Frame(1.0f / 60.0f);
        EXPECT_EQ(calls, all) << "frame " << frame;
    }
    // Enough dropped entries before the others that the world packs its order.
    a.SetEnabled(false);
    // With a and the eight quiet ones, nine of the twelve entries are dropped, and l, b and c
    // remain.
    for (Quiet* q : quiet) q->SetEnabled(false);
    world.Frame(1.0f / 60.0f);
    // Switched off only after the order was packed: the world must still find the right entry for
    // c although its place has moved.
    c.SetEnabled(false);
    calls.clear();
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Update", "l.LateUpdate", "b.LateUpdate"}));
    a.SetEnabled(true);
    calls.clear();
    world.Frame(1.0f / 60.0f);
    // a comes back at the end of the order, behind b, and not at the first place it once had.
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Update", "a.Update", "l.LateUpdate", "b.LateUpdate", "a.LateUpdate"}));
}

// A call that clears the world ends the phase there: nobody after it is called, in this phase
// or the later ones, and components made afterwards get their calls from the next frame on.
class Clearer : public Component {
public:
    bool armed = false;
    void Update() override {
        // Disarms itself before anything else, as the component must not be touched once the world
        // has been cleared.
        if (!std::exchange(armed, false)) return;
        // Fetched before Clear, which takes this component away with the rest. What follows uses
        // only this local reference and static members.
        World& w = GetWorld();
        w.Clear();
        Probe::nextTag = "fresh";
        w.CreateObject("fresh").AddComponent<Probe>();
        Probe::nextTag = "probe";
    }
};

TEST_F(WorldTest, ClearingTheWorldInAnUpdateEndsTheFramesCallsThere) {
    AddProbe(world.CreateObject("before"), "before");
    Clearer& clearer = world.CreateObject("clearer").AddComponent<Clearer>();
    AddProbe(world.CreateObject("after"), "after");
    world.Frame(1.0f / 60.0f);
    // Armed after a first frame, so every probe has been started and the log holds only the frame
    // that clears.
    clearer.armed = true;
    calls.clear();
    world.Frame(1.0f / 60.0f);
    // Objects go in reverse order of creation, each with OnDisable before OnDestroy. "after" never
    // gets its Update and "before" gets no LateUpdate, while the fresh probe is awake but not yet
    // started.
    EXPECT_EQ(calls, (std::vector<std::string>{"before.Update", "after.OnDisable", "after.OnDestroy", "before.OnDisable",
                                               "before.OnDestroy", "fresh.Awake", "fresh.OnEnable"}));
    calls.clear();
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"fresh.Start", "fresh.Update", "fresh.LateUpdate"}));
}

TEST_F(WorldTest, EachWorldFindsOnlyTheSystemsItMade) {
    World other;
    TweenSystem& tweens = world.System<TweenSystem>();
    Input& input = other.System<Input>();
    EXPECT_EQ(world.FindSystem<TweenSystem>(), &tweens);
    EXPECT_EQ(&world.System<TweenSystem>(), &tweens);
    // FindSystem only looks and never creates. This check has to come before the last line, where
    // System<Input>() gives the first world an Input of its own.
    EXPECT_EQ(world.FindSystem<Input>(), nullptr);
    EXPECT_EQ(other.FindSystem<TweenSystem>(), nullptr);
    EXPECT_EQ(other.FindSystem<Input>(), &input);
    EXPECT_NE(&world.System<Input>(), &input);
}

TEST_F(WorldTest, DestroyedObjectStaysReadableUntilEndOfFrameThenGoneThroughEveryRef) {
    GameObject& o = world.CreateObject("victim");
    GameObject& child = world.CreateObject("child", &o.GetTransform());
    Probe& p = AddProbe(child, "child");
    Ref<GameObject> objectRef(&o);
    Ref<GameObject> childRef(&child);
    Ref<Probe> probeRef(&p);
    Ref<Transform> transformRef(&o.GetTransform());
    // Two more copies of the same Ref, held in a container: every copy has to notice the end of
    // the object, not just the one first made.
    std::vector<Ref<Probe>> list{probeRef, probeRef};
    world.Frame(1.0f / 60.0f);
    calls.clear();

    // Only marks the object and its children; they are removed at the end of the next frame.
    world.Destroy(o);
    EXPECT_TRUE(objectRef);
    EXPECT_TRUE(o.IsMarkedForDestroy());
    EXPECT_TRUE(child.IsMarkedForDestroy()); // children go with their parent
    EXPECT_EQ(probeRef->tag, "child");
    world.Frame(1.0f / 60.0f);

    // From here on only the Refs may be asked. The plain references o, child and p name objects
    // that no longer exist.
    for (bool alive : {bool(objectRef), bool(childRef), bool(probeRef), bool(transformRef), bool(list[0]), bool(list[1])}) {
        EXPECT_FALSE(alive);
    }
    EXPECT_TRUE(probeRef.IsMissing());
    EXPECT_THROW((void)probeRef->tag, MissingReferenceError);
    // The doomed child still gets its Update and LateUpdate in the frame that removes it, and its
    // farewell calls come after those.
    EXPECT_EQ(calls, (std::vector<std::string>{"child.Update", "child.LateUpdate", "child.OnDisable", "child.OnDestroy"}));
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(WorldTest, DestroyedComponentLeavesItsObject) {
    GameObject& o = world.CreateObject("o");
    Probe& p = AddProbe(o, "p");
    Ref<Probe> ref(&p);
    world.Destroy(p);
    EXPECT_TRUE(ref);
    world.Frame(1.0f / 60.0f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
    // Only the component was destroyed; its object stays as the one root of the world.
    EXPECT_EQ(world.Roots().size(), 1u);
}

TEST_F(WorldTest, InstancingCopiesFieldsAndRemapsInternalReferences) {
    GameObject outsider("outsider");
    // Made outside any world, which is why the components added to it get no Awake or OnEnable.
    GameObject templ("templ");
    GameObject& child = templ.AdoptChild(std::make_unique<GameObject>("child"));
    child.GetTransform().SetLocalPosition({1, 2, 3});
    child.SetActive(false);
    Probe& tp = AddProbe(templ, "copy");
    tp.value = 7;
    tp.target = Ref<Transform>(&child.GetTransform());
    tp.outside = Ref<GameObject>(&outsider);
    EXPECT_TRUE(calls.empty()); // a template gets no calls

    GameObject& copy = world.Instantiate(templ);
    Probe* cp = copy.GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->value, 7);
    ASSERT_TRUE(cp->target);
    EXPECT_NE(cp->target.Get(), &child.GetTransform());
    // The reference pointed at the template's child, so the copy's must point at the copied child.
    // Left as it was, moving the target of one copy would move the template's.
    EXPECT_EQ(&cp->target->GetGameObject(), copy.FindChild("child"));
    EXPECT_EQ(cp->target->LocalPosition(), (Vec3{1, 2, 3}));
    EXPECT_FALSE(copy.FindChild("child")->ActiveSelf());
    EXPECT_EQ(cp->outside.Get(), &outsider); // outside the tree: kept
    // The default tag is back to "probe" by now, so "copy" in the log shows that the fields are
    // filled in before Awake runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"copy.Awake", "copy.OnEnable"}));
    EXPECT_EQ(tp.target.Get(), &child.GetTransform()); // the template is untouched
}

TEST_F(WorldTest, InstantiatedComponentIsTheCopysCounterpart) {
    GameObject templ("templ");
    AddProbe(templ, "t").value = 3;
    Transform& parent = world.CreateObject("parent").GetTransform();
    // Instancing a component copies the object it sits on, and the result is the matching
    // component of that copy, already placed under the given parent.
    Probe& copy = world.Instantiate(*templ.GetComponent<Probe>(), &parent);
    EXPECT_NE(&copy, templ.GetComponent<Probe>());
    EXPECT_EQ(copy.value, 3);
    EXPECT_EQ(copy.GetTransform().Parent(), &parent);
}

TEST_F(WorldTest, WorldPoseFollowsTheParentChain) {
    GameObject& parent = world.CreateObject("parent");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalRotation(Quat::Euler(0, 90, 0));
    GameObject& child = world.CreateObject("child", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({0, 0, 1});
    const Vec3 p = child.GetTransform().Position();
    // A turn of 90 degrees about y takes the child's offset (0, 0, 1) to (1, 0, 0), and the
    // parent's 10 is added: x = 11, z = 0.
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    child.GetTransform().SetParent(nullptr); // keeps the world pose
    // Without a parent the local position is the world position, so the 11 now has to be stored in
    // the child itself.
    EXPECT_NEAR(child.GetTransform().LocalPosition().x, 11.0f, 1e-5f);
}

// Counts what a transform tells its watcher.
struct CountingWatcher final : ITransformWatcher {
    // Goes up for any notice, whether it comes from a move of this transform, a move above it or a
    // layer change.
    int told = 0;
    void OnWorldPoseChanged(Transform&) override { ++told; }
};

void ExpectNear(const Vec3& a, const Vec3& b, const char* label) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << label;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << label;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << label;
}

TEST_F(WorldTest, CachedWorldPoseGoesStaleWhenTheChainAboveChanges) {
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas below capture nothing and get their transforms,
        // new for each case, as arguments.
        void (*change)(Transform& grand, Transform& parent, Transform& other);
        Vec3 expected; // the child's world position afterwards
    };
    // Child at (1, 0, 0) under parent at (0, 0, 3) under grandparent at the origin; "other" is a
    // root at (10, 0, 0).
    const Case cases[] = {
        {"parent moves", [](Transform&, Transform& p, Transform&) { p.SetLocalPosition({0, 0, 5}); }, {1, 0, 5}},
        {"parent turns", [](Transform&, Transform& p, Transform&) { p.SetLocalRotation(Quat::Euler(0, 90, 0)); }, {0, 0, 2}},
        {"grandparent scales", [](Transform& g, Transform&, Transform&) { g.SetLocalScale({2, 1, 1}); }, {2, 0, 3}},
        {"parent reparented, keeping its local values",
         [](Transform&, Transform& p, Transform& o) { p.SetParent(&o, false); }, {11, 0, 3}},
        {"grandparent turned, then parent scaled",
         [](Transform& g, Transform& p, Transform&) {
             // Scaling by 3 moves the child to (3, 0, 3) in the grandparent's space; the turn then
             // takes z to x and x to -z, giving (3, 0, -3). Two changes pile up here before
             // anything is read.
             g.SetLocalRotation(Quat::Euler(0, 90, 0));
             p.SetLocalScale({3, 3, 3});
         },
         {3, 0, -3}},
    };
    for (const Case& c : cases) {
        World w;
        Transform& grand = w.CreateObject("grand").GetTransform();
        Transform& parent = w.CreateObject("parent", &grand).GetTransform();
        Transform& child = w.CreateObject("child", &parent).GetTransform();
        Transform& other = w.CreateObject("other").GetTransform();
        parent.SetLocalPosition({0, 0, 3});
        child.SetLocalPosition({1, 0, 0});
        other.SetLocalPosition({10, 0, 0});
        ExpectNear(child.Position(), {1, 0, 3}, c.label); // cached from here on
        EXPECT_FALSE(child.WorldPoseStale()) << c.label;
        c.change(grand, parent, other);
        // The change must mark the child at once, although only an ancestor was touched. The new
        // pose is worked out by the read below.
        EXPECT_TRUE(child.WorldPoseStale()) << c.label;
        ExpectNear(child.Position(), c.expected, c.label);
        ExpectNear(child.TransformPoint({0, 0, 0}), c.expected, c.label);
        ExpectNear(child.InverseTransformPoint(c.expected), {0, 0, 0}, c.label);
    }
}

// A move of a transform whose pose is up to date is worked out at once; what it gives must be what a
// whole refresh gives, for the transform, its inverse and what hangs below it.
TEST_F(WorldTest, OwnMoveOfAnUpToDatePoseMatchesAFreshRefresh) {
    Transform& parent = world.CreateObject("parent").GetTransform();
    Transform& mover = world.CreateObject("mover", &parent).GetTransform();
    Transform& below = world.CreateObject("below", &mover).GetTransform();
    parent.SetLocalScale({2, 1, 0.5f});
    parent.SetLocalRotation(Quat::Euler(0, 30, 0));
    parent.SetLocalPosition({1, 2, 3});
    mover.SetLocalRotation(Quat::Euler(20, 0, 10)); // sheared: a rotation under a non-uniform scale
    below.SetLocalPosition({0, 1, 1});
    CountingWatcher watch;
    mover.SetWatcher(&watch);
    const Vec3 point{0.5f, -1, 2};
    for (const Vec3& to : {Vec3{3, 0, 0}, Vec3{3, 1, -2}, Vec3{-4, 0.5f, 7}}) {
        (void)below.Position(); // every pose up to date
        (void)mover.InverseTransformPoint({});
        mover.SetLocalPosition(to);
        // The mover is brought up to date on the spot, but what hangs below it is only marked and
        // refreshed when read.
        EXPECT_TRUE(below.WorldPoseStale());
        const Vec3 moved = mover.TransformPoint(point), back = mover.InverseTransformPoint(point), under = below.Position();
        // The same pose worked out from nothing: a fresh tree with the same local values.
        World fresh;
        Transform& p2 = fresh.CreateObject("parent").GetTransform();
        Transform& m2 = fresh.CreateObject("mover", &p2).GetTransform();
        Transform& b2 = fresh.CreateObject("below", &m2).GetTransform();
        p2.SetLocalScale(parent.LocalScale());
        p2.SetLocalRotation(parent.LocalRotation());
        p2.SetLocalPosition(parent.LocalPosition());
        m2.SetLocalRotation(mover.LocalRotation());
        m2.SetLocalPosition(to);
        b2.SetLocalPosition(below.LocalPosition());
        // Compared exactly and not within a tolerance: the short way must give the very same
        // floats as the full refresh.
        EXPECT_EQ(moved, m2.TransformPoint(point));
        EXPECT_EQ(back, m2.InverseTransformPoint(point));
        EXPECT_EQ(under, b2.Position());
    }
    EXPECT_EQ(watch.told, 3) << "each move of its own is told";
    // The watcher is a local and goes before the fixture's world does, so the transform must not
    // be left pointing at it.
    mover.SetWatcher(nullptr);
}

TEST_F(WorldTest, WatcherHearsOfMovesAboveOncePerReadAndNotOfSiblings) {
    Transform& parent = world.CreateObject("parent").GetTransform();
    Transform& child = world.CreateObject("child", &parent).GetTransform();
    Transform& sibling = world.CreateObject("sibling", &parent).GetTransform();
    CountingWatcher childWatch, siblingWatch;
    child.SetWatcher(&childWatch);
    sibling.SetWatcher(&siblingWatch);
    (void)child.Position();
    (void)sibling.Position();

    parent.SetLocalPosition({1, 0, 0});
    parent.SetLocalPosition({2, 0, 0}); // nobody read in between: no second word
    // A notice is sent when a pose goes from up to date to stale. The second move found it stale
    // already, and the reads below arm it again.
    EXPECT_EQ(childWatch.told, 1);
    EXPECT_EQ(siblingWatch.told, 1);
    (void)child.Position();
    (void)sibling.Position();

    sibling.SetLocalPosition({0, 1, 0});
    EXPECT_EQ(childWatch.told, 1) << "a sibling's move leaves this pose alone";
    EXPECT_FALSE(child.WorldPoseStale());
    EXPECT_EQ(siblingWatch.told, 2);

    child.SetSiblingIndex(1); // another place among the same siblings, the same pose
    EXPECT_FALSE(child.WorldPoseStale());
    EXPECT_EQ(childWatch.told, 1);

    child.SetParent(nullptr); // keeps the world pose, but it is now worked out from other values
    // The child stays at (2, 0, 0), but that value used to come from the parent and now comes from
    // its own local position, so its watcher is told.
    EXPECT_EQ(childWatch.told, 2);
    ExpectNear(child.Position(), {2, 0, 0}, "reparented");
    child.GetGameObject().SetLayer(3);
    EXPECT_EQ(childWatch.told, 3) << "a layer change is told too";
    child.SetWatcher(nullptr);
    sibling.SetWatcher(nullptr);
}

TEST_F(WorldTest, InversePointUndoesShearAndSendsZeroScaledAxesToZero) {
    Transform& grand = world.CreateObject("grand").GetTransform();
    Transform& parent = world.CreateObject("parent", &grand).GetTransform();
    grand.SetLocalScale({2, 1, 1});
    parent.SetLocalRotation(Quat::Euler(0, 45, 0)); // sheared: a rotation under a non-uniform scale
    parent.SetLocalPosition({1, 2, 3});
    const Vec3 local{0.5f, -1.0f, 2.0f};
    ExpectNear(parent.InverseTransformPoint(parent.TransformPoint(local)), local, "round trip");
    // Flattens the world's y axis, which leaves no way back from a world height to a local one.
    grand.SetLocalScale({2, 0, 1});
    // The squashed axis drops out: every height maps to the same finite point.
    const Vec3 a = parent.InverseTransformPoint({5, 7, 5});
    ExpectNear(parent.InverseTransformPoint({5, -3, 5}), a, "zero scale");
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
}

TEST_F(WorldTest, SceneLoadReplacesObjectsButKeepsThoseMarkedToSurvive) {
    world.RegisterScene("Boot", [](World& w) {
        GameObject& keep = w.CreateObject("keep");
        AddProbe(keep, "keep");
        // Marks the object as surviving scene loads; the "boot" object beside it is left unmarked
        // and shows the difference.
        w.DontDestroyOnLoad(keep);
        AddProbe(w.CreateObject("boot"), "boot");
    });
    world.RegisterScene("Next", [](World& w) {
        AddProbe(w.CreateObject("a"), "a");
        AddProbe(w.CreateObject("b"), "b");
    });
    world.LoadScene("Boot");
    world.Frame(1.0f / 60.0f);
    calls.clear();

    // Only requests the load. The returned state is shared with the world, which sets isDone when
    // the frame's end has carried it out.
    auto load = world.LoadSceneAsync("Next");
    EXPECT_FALSE(load->isDone);
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(load->isDone);
    EXPECT_NE(world.FindRoot("keep"), nullptr);
    EXPECT_EQ(world.FindRoot("boot"), nullptr);
    EXPECT_NE(world.FindRoot("a"), nullptr);
    // The load happens at the very end of the frame: every creation call before any Start.
    const std::vector<std::string> tail(calls.end() - 6, calls.end());
    // Two entries for the old object and two for each new one make six. The old scene is torn down
    // before the new one is built, and "keep" gets no call from either.
    EXPECT_EQ(tail, (std::vector<std::string>{"boot.OnDisable", "boot.OnDestroy", "a.Awake", "a.OnEnable", "b.Awake",
                                              "b.OnEnable"}));
    calls.clear();
    world.Frame(1.0f / 60.0f);
    // "keep" was enabled earlier, yet the Start calls of the new objects come before its Update:
    // all pending starts run before the first update.
    EXPECT_EQ(calls[0], "a.Start");
    EXPECT_EQ(calls[1], "b.Start");
}

TEST_F(WorldTest, OfTwoSceneLoadsInAFrameTheLaterWinsAndTheEarlierEnds) {
    world.RegisterScene("A", [](World& w) { w.CreateObject("a"); });
    world.RegisterScene("B", [](World& w) { w.CreateObject("b"); });
    auto first = world.LoadSceneAsync("A");
    auto again = world.LoadSceneAsync("A"); // the same scene: one load, one state
    EXPECT_EQ(again, first);
    EXPECT_FALSE(first->isDone);
    auto second = world.LoadSceneAsync("B");
    EXPECT_TRUE(first->isDone); // it will never happen: over at once, and not as a success
    // The error names the scene that took over, so whoever waits on the first load can tell why it
    // ended.
    EXPECT_NE(first->error.find("replaced"), std::string::npos);
    EXPECT_NE(first->error.find("'B'"), std::string::npos);
    EXPECT_FALSE(second->isDone);
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(second->isDone);
    // isDone alone is also true for a load that failed or was replaced; success is isDone with an
    // empty error.
    EXPECT_TRUE(second->error.empty());
    EXPECT_EQ(world.SceneName(), "B");
    EXPECT_EQ(world.FindRoot("a"), nullptr);
    EXPECT_NE(world.FindRoot("b"), nullptr);
}

TEST_F(WorldTest, LoadingAnUnknownSceneReportsIt) {
    // The direct call throws on the spot, while the asynchronous one has no caller to throw to at
    // the end of the frame and reports through its state.
    EXPECT_THROW(world.LoadScene("Nowhere"), SceneError);
    auto load = world.LoadSceneAsync("Nowhere");
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(load->isDone);
    EXPECT_NE(load->error.find("Nowhere"), std::string::npos);
}

TEST(RandomTest, SeedFixesTheSequenceAndRangesHoldTheirBounds) {
    Random a(42), b(42);
    // Both generators draw the same kinds of value in the same order on every pass; an extra draw
    // from one would put them out of step.
    for (int i = 0; i < 200; ++i) {
        const int ia = a.Range(3, 7);
        EXPECT_EQ(ia, b.Range(3, 7));
        EXPECT_GE(ia, 3);
        // The integer range leaves out its upper bound, so 3 to 7 yields 3, 4, 5 or 6. The float
        // range below may reach its upper end.
        EXPECT_LT(ia, 7);
        const float fa = a.Range(-1.0f, 1.0f);
        EXPECT_EQ(fa, b.Range(-1.0f, 1.0f));
        EXPECT_GE(fa, -1.0f);
        EXPECT_LE(fa, 1.0f);
    }
    // An empty range gives back its lower bound.
    EXPECT_EQ(a.Range(5, 5), 5);
    const Quat q = a.Rotation();
    // A rotation has to be a unit quaternion, so the squares of its parts add up to 1.
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
}

} // namespace
