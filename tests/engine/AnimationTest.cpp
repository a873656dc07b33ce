/*
 * Checks the animation system from single parameters up to the shipped controllers. Most tests
 * build a controller in code, give it to the Animator of a small figure, step the world by fixed
 * frames and compare a node's position with the value worked out for that time. A frame runs
 * Update, then the animation, then LateUpdate, so a parameter set between frames shows in the pose
 * after the next one. Later fixtures load controllers, clips and override tables through a
 * ContentStore, for which the animation types have to be registered before the first load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "support/ScratchDir.h"

using namespace engine;

namespace {

// Absolute tolerance for the rounding that builds up when a time such as 0.4 is reached in steps
// of 0.1f.
constexpr float kTol = 1e-4f;
using ClipPtr = std::shared_ptr<const AnimationClip>;
using Names = std::vector<std::string>;

// A clip that moves one node's local position from `from` to `to` over its length.
ClipPtr MoveClip(const std::string& name, const std::string& path, Vec3 from, Vec3 to, float length = 1.0f,
                 bool loop = false) {
    // Only the position curve gets keys, one at 0 and one at `length`. Halfway through, the node
    // is at the midpoint of `from` and `to`; its rotation and scale have no keys.
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    AnimationNodeCurves curves;
    curves.path = path;
    curves.localPosition = {{0.0f, from}, {length, to}};
    clip->curves.push_back(curves);
    return clip;
}

// A clip that holds one node at a position.
ClipPtr PoseClip(const std::string& name, Vec3 at, float length = 1.0f) { return MoveClip(name, "Body", at, at, length, true); }

// Leaves the state's blend unset: a state plays either a clip or a blend.
AnimatorState ClipState(const std::string& name, ClipPtr clip) {
    AnimatorState s;
    s.name = name;
    s.clip.asset = std::move(clip);
    return s;
}

// The default duration of 0 makes the change a cut, with the new state's pose in the same frame. A
// positive duration is the length of a cross-fade in seconds.
AnimatorTransition Transition(const std::string& from, const std::string& to, std::vector<AnimatorCondition> conditions,
                              float duration = 0.0f) {
    AnimatorTransition t;
    t.from = from;
    t.to = to;
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

// Has no conditions, so time alone triggers it. The exit time is measured against the state's
// normalized time: 0.5 on the one-second Attack clip is reached after half a second.
AnimatorTransition AfterExitTime(const std::string& from, const std::string& to, float exitTime) {
    AnimatorTransition t = Transition(from, to, {});
    t.hasExitTime = true;
    t.exitTime = exitTime;
    return t;
}

// One float carries the default of every kind: 2 for an Int is the number itself, 1 for a Bool is
// true, and 0 leaves a Trigger unset.
AnimatorParameter Parameter(const std::string& name, AnimatorParameterType type, float defaultValue = 0.0f) {
    return {name, type, {defaultValue}};
}

// Records the animation events of its object.
class EventLog : public Component, public IAnimationEventReceiver {
public:
    // Grows in step with `frames`: frames[i] is the world's frame count when names[i] arrived. The
    // first frame counts as 1.
    Names names;
    std::vector<std::int64_t> frames;
    void OnAnimationEvent(const std::string& name) override {
        names.push_back(name);
        frames.push_back(GetWorld().Time().frameCount);
    }
};

// Reads its object's Body x in Update and in LateUpdate, around the animation phase.
class BodyProbe : public Component {
public:
    std::vector<float> update;
    std::vector<float> late;
    void Update() override { update.push_back(Body().x); }
    void LateUpdate() override { late.push_back(Body().x); }
    // Uses the result of Find without a check, so the probe belongs on an object that has a child
    // named Body.
    Vec3 Body() const { return GetTransform().Find("Body")->LocalPosition(); }
};

// A figure "Figure" with the nodes Body and Body/ArmL, and an Animator on the root.
class AnimationTest : public ::testing::Test {
protected:
    // The members are initialised in the order they are declared, not in the order written here.
    // World has to come first, then figure, body and arm, since each object is created in the
    // world under the one before it.
    AnimationTest()
        : figure(world.CreateObject("Figure")), body(world.CreateObject("Body", &figure.GetTransform()).GetTransform()),
          arm(world.CreateObject("ArmL", &body).GetTransform()), animator(figure.AddComponent<Animator>()) {}

    // The fixture keeps its own reference to the controller, so a test can give the same one to a
    // second figure.
    void Use(AnimatorController c) {
        controller = std::make_shared<AnimatorController>(std::move(c));
        animator.SetController(controller);
    }
    // With the default step, n frames advance n tenths of a second, so a one-second clip takes
    // ten.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }

    World world;
    GameObject& figure;
    Transform& body;
    Transform& arm;
    Animator& animator;
    std::shared_ptr<AnimatorController> controller;
};

// --- parameters ---

TEST_F(AnimationTest, ParametersAreReadAndWrittenByNameAndByTheirHash) {
    // One parameter of each kind. The calls switch between names and hashes on purpose: a value
    // written one way has to be readable the other way. A trigger is read with GetBool, which says
    // whether it is still waiting.
    AnimatorController c;
    c.parameters = {Parameter("MoveX", AnimatorParameterType::Float, 0.5f), Parameter("WeaponFormat", AnimatorParameterType::Int, 2),
                    Parameter("IsOpen", AnimatorParameterType::Bool, 1), Parameter("Attack", AnimatorParameterType::Trigger)};
    c.states = {ClipState("Idle", PoseClip("Idle", {}))};
    Use(c);

    EXPECT_FLOAT_EQ(animator.GetFloat("MoveX"), 0.5f);
    EXPECT_EQ(animator.GetInteger(Animator::StringToHash("WeaponFormat")), 2);
    EXPECT_TRUE(animator.GetBool("IsOpen"));
    EXPECT_FALSE(animator.GetBool("Attack"));

    animator.SetFloat(Animator::StringToHash("MoveX"), -1.0f);
    animator.SetInteger("WeaponFormat", 4);
    animator.SetBool(Animator::StringToHash("IsOpen"), false);
    animator.SetTrigger(Animator::StringToHash("Attack"));
    EXPECT_FLOAT_EQ(animator.GetFloat(Animator::StringToHash("MoveX")), -1.0f);
    EXPECT_EQ(animator.GetInteger("WeaponFormat"), 4);
    EXPECT_FALSE(animator.GetBool("IsOpen"));
    EXPECT_TRUE(animator.GetBool("Attack"));
    animator.ResetTrigger("Attack");
    EXPECT_FALSE(animator.GetBool(Animator::StringToHash("Attack")));

    // The id is FNV-1a: fixed across runs, so the game may keep ids in constants.
    EXPECT_EQ(Animator::StringToHash(""), static_cast<std::int32_t>(2166136261u));
    // One round of the hash: the starting value is xored with 0x61, the code of "a", and
    // multiplied by 16777619 modulo 2^32. The cast is needed because ids are signed, so this one
    // is negative.
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<std::int32_t>(0xe40c292cu));
}

TEST_F(AnimationTest, UnknownParametersAndWrongKindsChangeNothingAndWarnOnce) {
    AnimatorController c;
    c.parameters = {Parameter("WeaponFormat", AnimatorParameterType::Int, 3)};
    c.states = {ClipState("Idle", PoseClip("Idle", {}))};
    Use(c);
    // Starts after the controller is in place, so the count below covers only the setter calls.
    LogCapture log;
    // Six calls with two different mistakes: a name the controller lacks, and a Float written to
    // an Int. Two warnings in all mean that each mistake is reported once, not once per call.
    for (int i = 0; i < 3; ++i) {
        animator.SetFloat("Speed", 1.0f);
        animator.SetFloat("WeaponFormat", 7.0f);
    }
    EXPECT_EQ(animator.GetInteger("WeaponFormat"), 3);
    EXPECT_FALSE(animator.HasParameter("Speed"));
    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'Speed'"), std::string::npos);
    EXPECT_NE(warnings[1].find("is an Int, not a Float"), std::string::npos);
}

// --- the state machine ---

class AnimationStateTest : public AnimationTest {
protected:
    // Walking switches between Idle and Walk, the trigger leads to Attack from every state, and
    // Attack falls back to Idle at half its length. No default state is named, so playback begins
    // in Idle, the first of the list. Idle holds x at 0, Walk holds it at 1 and Attack moves y, so
    // the body's position tells which state is playing.
    void SetUp() override {
        AnimatorController c;
        c.parameters = {Parameter("Walking", AnimatorParameterType::Bool), Parameter("Attack", AnimatorParameterType::Trigger)};
        c.states = {ClipState("Idle", PoseClip("Idle", {})), ClipState("Walk", PoseClip("Walk", {1, 0, 0})),
                    ClipState("Attack", MoveClip("Attack", "Body", {}, {0, 1, 0}, 1.0f))};
        AnimatorTransition attack = Transition("Any", "Attack", {{"Attack", AnimatorConditionMode::If, 0}});
        attack.canTransitionToSelf = true; // an unconsumed trigger would restart it every frame
        c.transitions = {attack,
                         Transition("Idle", "Walk", {{"Walking", AnimatorConditionMode::If, 0}}),
                         Transition("Walk", "Idle", {{"Walking", AnimatorConditionMode::IfNot, 0}}),
                         AfterExitTime("Attack", "Idle", 0.5f)};
        Use(c);
    }
};

TEST_F(AnimationStateTest, BoolConditionsMoveBetweenStates) {
    Frames(2);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    animator.SetBool("Walking", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
    EXPECT_NEAR(body.LocalPosition().x, 1.0f, kTol); // a cut: the new state's pose in the same frame
    animator.SetBool("Walking", false);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

TEST_F(AnimationStateTest, TheTransitionThatUsesATriggerConsumesIt) {
    Frames(1);
    animator.SetTrigger("Attack");
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_FALSE(animator.GetBool("Attack"));
    Frames(3);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    // The frame that takes the transition enters Attack at time 0, and the three after it add 0.1
    // each. A restart in between would leave a smaller value.
    EXPECT_NEAR(animator.NormalizedTime(), 0.3f, kTol); // not restarted
}

TEST_F(AnimationStateTest, ExitTimeWaitsForTheStatesTime) {
    // Play enters the state before the first frame, so here every frame counts: four reach 0.4,
    // still short of the exit time of 0.5, and two more pass it.
    animator.Play("Attack");
    Frames(4);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_NEAR(body.LocalPosition().y, 0.4f, kTol);
    Frames(2);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
}

TEST_F(AnimationStateTest, PlayJumpsAndUnknownStatesAreIgnored) {
    LogCapture log;
    animator.Play("Attack");
    // An unknown name must not undo the jump to Attack made just before it.
    animator.Play("Swim");
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
}

// Figures that play one controller share its state machine but not their state: each follows its
// own parameters.
TEST_F(AnimationStateTest, FiguresOfOneControllerEachFollowTheirOwnParameters) {
    // The second figure needs a Body of its own, because clips look up their nodes below the
    // object that carries the Animator.
    GameObject& other = world.CreateObject("Other");
    world.CreateObject("Body", &other.GetTransform());
    Animator& second = other.AddComponent<Animator>();
    second.SetController(controller);
    Frames(1);
    animator.SetBool("Walking", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
    EXPECT_EQ(second.CurrentStateName(), "Idle");
    second.SetTrigger("Attack");
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
    EXPECT_EQ(second.CurrentStateName(), "Attack");
    Frames(1);
    // One frame after entering Attack, the second body is 0.1 along its move. The first one still
    // holds the Walk pose, with no trace of the other's y.
    EXPECT_NEAR(other.GetTransform().Find("Body")->LocalPosition().y, 0.1f, kTol);
    EXPECT_NEAR(body.LocalPosition().x, 1.0f, kTol);
    EXPECT_NEAR(body.LocalPosition().y, 0.0f, kTol);
}

// A controller made after another one has gone plays its own state machine, also when it lies
// where the first one lay (here on purpose, in one piece of storage).
TEST_F(AnimationTest, AControllerMadeWhereAGoneOneLayPlaysItsOwnStateMachine) {
    // Static and aligned for the type, so the controllers built in it share one address. Only one
    // may live there at a time.
    alignas(AnimatorController) static unsigned char storage[sizeof(AnimatorController)];
    auto make = [](const std::string& from, const std::string& to) {
        AnimatorController c;
        c.parameters = {Parameter("Go", AnimatorParameterType::Bool)};
        c.states = {ClipState("A", PoseClip("A", {})), ClipState("B", PoseClip("B", {1, 0, 0}))};
        c.defaultState = from;
        c.transitions = {Transition(from, to, {{"Go", AnimatorConditionMode::If, 0}})};
        // The deleter calls the destructor and nothing more, since the memory was not allocated
        // with new.
        return std::shared_ptr<const AnimatorController>(new (storage) AnimatorController(std::move(c)),
                                                         [](const AnimatorController* p) { p->~AnimatorController(); });
    };
    // The local shared pointer ends with the lambda, which leaves the animator as owner. The weak
    // pointer can then tell when the controller is gone without keeping it alive.
    std::weak_ptr<const AnimatorController> first = [&] {
        auto c = make("A", "B");
        animator.SetController(c);
        return c;
    }();
    animator.SetBool("Go", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "B");
    animator.SetController(nullptr);
    Frames(1);
    // Has to hold before the next make(), which would otherwise construct a new controller on top
    // of a living one.
    ASSERT_TRUE(first.expired());

    // Same state names, but the start and the transition are turned round. An animator still using
    // what it knew of the first controller at this address would start in A and go to B.
    const auto second = make("B", "A");
    animator.SetController(second);
    // Checked without running a frame: setting a controller puts the animator in its default state
    // at once.
    EXPECT_EQ(animator.CurrentStateName(), "B");
    animator.SetBool("Go", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "A");
    animator.SetController(nullptr);
    Frames(1);
}

TEST_F(AnimationTest, CrossFadeBlendsFromOneStateToTheNext) {
    AnimatorController c;
    c.parameters = {Parameter("Go", AnimatorParameterType::Trigger)};
    c.states = {ClipState("A", PoseClip("A", {})), ClipState("B", PoseClip("B", {4, 0, 0}))};
    c.transitions = {Transition("A", "B", {{"Go", AnimatorConditionMode::If, 0}}, 0.4f)};
    Use(c);
    Frames(1);
    animator.SetTrigger("Go");
    // This frame takes the transition with the fade at 0. The next two bring it to 0.2 of 0.4
    // seconds, half the weight for each state: 0.5 * 0 + 0.5 * 4 = 2. Until the fade ends, A stays
    // the current state and B is the next one.
    Frames(1); // the fade starts
    Frames(2);
    EXPECT_TRUE(animator.IsInTransition());
    EXPECT_EQ(animator.CurrentStateName(), "A");
    EXPECT_EQ(animator.NextStateName(), "B");
    EXPECT_NEAR(body.LocalPosition().x, 2.0f, kTol);
    // The fade reaches its full 0.4 seconds, so B becomes the current state and its pose counts
    // alone.
    Frames(2);
    EXPECT_FALSE(animator.IsInTransition());
    EXPECT_EQ(animator.CurrentStateName(), "B");
    EXPECT_NEAR(body.LocalPosition().x, 4.0f, kTol);
}

// --- clips and the pose ---

TEST_F(AnimationTest, ClipMovesNamedNodesLinearlyInScaledTimeBeforeLateUpdate) {
    // MoveClip returns a pointer to a const clip, so a copy is made to which the arm's curve can
    // be added.
    auto clip = std::make_shared<AnimationClip>(*MoveClip("Reach", "Body", {0, 0, 0}, {2, 4, 0}, 1.0f));
    AnimationNodeCurves armCurves;
    armCurves.path = "Body/ArmL";
    armCurves.localRotation = {{0.0f, Quat::Identity()}, {1.0f, Quat::Euler(90, 0, 0)}};
    clip->curves.push_back(armCurves);
    AnimatorController c;
    c.states = {ClipState("Reach", clip)};
    Use(c);
    auto& probe = figure.AddComponent<BodyProbe>();

    // Half of the one-second clip: the body is halfway to (2, 4, 0) and the arm has turned 45 of
    // its 90 degrees.
    Frames(5);
    EXPECT_NEAR(body.LocalPosition().x, 1.0f, kTol);
    EXPECT_NEAR(body.LocalPosition().y, 2.0f, kTol);
    EXPECT_NEAR(Angle(arm.LocalRotation(), Quat::Euler(45, 0, 0)), 0.0f, 0.01f);
    // Update sees the previous pose, LateUpdate this frame's.
    ASSERT_GE(probe.late.size(), 2u);
    // Update ran before the fifth frame's animation and saw the pose for 0.4 seconds, 0.4 * 2 =
    // 0.8. LateUpdate saw the one for 0.5.
    EXPECT_NEAR(probe.update.back(), 0.8f, kTol);
    EXPECT_NEAR(probe.late.back(), 1.0f, kTol);

    world.SetTimeScale(0.5f);
    // At half speed two frames add 0.05 each, so the clip is at 0.6 and x at 1.2. The ten full
    // frames further down would take it to 1.6, past its end at 1.0.
    Frames(2);
    EXPECT_NEAR(body.LocalPosition().x, 1.2f, kTol);
    world.SetTimeScale(1.0f);
    Frames(10);
    EXPECT_NEAR(body.LocalPosition().x, 2.0f, kTol); // a clip that does not loop holds its end
}

TEST_F(AnimationTest, MissingNodesAreSkippedWithOneWarningPerPath) {
    auto clip = std::make_shared<AnimationClip>(*MoveClip("Wag", "Body", {}, {1, 0, 0}));
    // The figure has no node at this path. The curve for Body in the same clip has to go on
    // working, and five frames of failed lookups may give only one warning.
    AnimationNodeCurves tail;
    tail.path = "Body/Tail";
    tail.localScale = {{0.0f, Vec3::One()}};
    clip->curves.push_back(tail);
    AnimatorController c;
    c.states = {ClipState("Wag", clip)};
    Use(c);
    LogCapture log;
    Frames(5);
    EXPECT_NEAR(body.LocalPosition().x, 0.5f, kTol);
    const auto warnings = log.Messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'Body/Tail'"), std::string::npos);
}

TEST_F(AnimationTest, OverrideTablesReplaceClipsByName) {
    AnimatorController c;
    c.parameters = {Parameter("Attack", AnimatorParameterType::Trigger)};
    c.states = {ClipState("Idle", PoseClip("Idle", {})), ClipState("AttackMelee", PoseClip("AttackMelee", {1, 0, 0}))};
    c.transitions = {Transition("Any", "AttackMelee", {{"Attack", AnimatorConditionMode::If, 0}})};
    Use(c);
    const ClipPtr swing = PoseClip("SwingWide", {-1, 0, 0});

    // As the game does it: read the pairs, replace the one of "AttackMelee", apply, play.
    auto table = std::make_shared<AnimatorOverrideController>(animator.Controller());
    // One pair for each clip of the controller, here in the order of the states. A null
    // replacement means that the original plays.
    std::vector<AnimationClipOverride> pairs = table->GetOverrides();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].original->name, "AttackMelee");
    EXPECT_EQ(pairs[1].replacement, nullptr);
    pairs[1].replacement = swing;
    table->ApplyOverrides(pairs);
    animator.SetOverrideController(table);
    animator.SetTrigger("Attack");
    Frames(1);
    // The override swaps the clip and leaves the state alone: the name stays AttackMelee while x
    // is -1, the pose of SwingWide.
    EXPECT_EQ(animator.CurrentStateName(), "AttackMelee");
    EXPECT_NEAR(body.LocalPosition().x, -1.0f, kTol);
    EXPECT_EQ(table->GetOverrides()[1].replacement, swing);

    // Without the table the state's own clip plays again; the playback goes on.
    animator.SetOverrides({{pairs[1].original, nullptr}});
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "AttackMelee");
    EXPECT_NEAR(body.LocalPosition().x, 1.0f, kTol);
}

TEST_F(AnimationTest, DisabledAnimatorFreezesAndContinuesWhereItStopped) {
    AnimatorController c;
    c.states = {ClipState("Move", MoveClip("Move", "Body", {}, {10, 0, 0}, 1.0f))};
    Use(c);
    Frames(3);
    EXPECT_NEAR(body.LocalPosition().x, 3.0f, kTol);
    // The clip's time stands still along with the pose. After four disabled frames the next
    // enabled one goes from 0.3 to 0.4, so x is 4; had time run on, it would be 8.
    animator.SetEnabled(false);
    Frames(4);
    EXPECT_NEAR(body.LocalPosition().x, 3.0f, kTol);
    EXPECT_NEAR(animator.NormalizedTime(), 0.3f, kTol);
    animator.SetEnabled(true);
    Frames(1);
    EXPECT_NEAR(body.LocalPosition().x, 4.0f, kTol);
}

// --- blends ---

struct BlendCase {
    // Printed with a failed check, since several cases run through the same lines.
    const char* label;
    float x;
    float y;
    Vec3 expected;
};

TEST_F(AnimationTest, BlendTreesPickTheirClipsByParameters) {
    // A one-dimensional blend places its children by threshold and a two-dimensional one by
    // position, so callers leave the other value at zero.
    auto child = [](ClipPtr clip, float threshold, BlendPosition at) {
        BlendChild b;
        b.clip.asset = std::move(clip);
        b.threshold = threshold;
        b.position = at;
        return b;
    };
    AnimatorState line;
    line.name = "Line";
    // X picks the mix between the two thresholds: 0.25 gives 0.75 * 0 + 0.25 * 10 = 2.5. Values
    // outside 0 to 1 hold the nearest child, so -3 gives 0 and 4 gives 10.
    line.blend = BlendTree{BlendTreeType::Simple1D, "X", "", {child(PoseClip("Slow", {0, 0, 0}), 0.0f, {}),
                                                              child(PoseClip("Fast", {10, 0, 0}), 1.0f, {})}};
    AnimatorState plane;
    plane.name = "Plane";
    // The four clips sit at the unit directions, and each one's pose matches its place. The point
    // (-0.5, 0.5) is midway between Left and Forward, so each gets half and the body ends at
    // (-0.5, 0, 0.5).
    plane.blend = BlendTree{BlendTreeType::Freeform2D, "X", "Y",
                            {child(PoseClip("Forward", {0, 0, 1}), 0, {0, 1}), child(PoseClip("Back", {0, 0, -1}), 0, {0, -1}),
                             child(PoseClip("Left", {-1, 0, 0}), 0, {-1, 0}), child(PoseClip("Right", {1, 0, 0}), 0, {1, 0})}};
    AnimatorController c;
    c.parameters = {Parameter("X", AnimatorParameterType::Float), Parameter("Y", AnimatorParameterType::Float)};
    c.states = {line, plane};
    Use(c);

    const BlendCase lineCases[] = {{"below the first", -3, 0, {0, 0, 0}}, {"a quarter", 0.25f, 0, {2.5f, 0, 0}},
                                   {"beyond the last", 4, 0, {10, 0, 0}}};
    for (const BlendCase& k : lineCases) {
        animator.SetFloat("X", k.x);
        Frames(1);
        EXPECT_NEAR(body.LocalPosition().x, k.expected.x, kTol) << k.label;
    }
    // The controller has no transitions, so Play is what moves it from one blend to the other.
    animator.Play("Plane");
    const BlendCase planeCases[] = {{"on Right", 1, 0, {1, 0, 0}}, {"on Back", 0, -1, {0, 0, -1}},
                                    {"between Forward and Left", -0.5f, 0.5f, {-0.5f, 0, 0.5f}}};
    for (const BlendCase& k : planeCases) {
        animator.SetFloat("X", k.x);
        animator.SetFloat("Y", k.y);
        Frames(1);
        EXPECT_NEAR(body.LocalPosition().x, k.expected.x, kTol) << k.label;
        EXPECT_NEAR(body.LocalPosition().z, k.expected.z, kTol) << k.label;
    }
}

// --- events ---

class AnimationEventTest : public AnimationTest {
protected:
    void Play(bool loop, std::vector<AnimationEvent> events) {
        // Copied because the events are added afterwards and the helper's clip is const.
        auto clip = std::make_shared<AnimationClip>(*MoveClip("Step", "Body", {}, {1, 0, 0}, 1.0f, loop));
        clip->events = std::move(events);
        AnimatorController c;
        c.states = {ClipState("Step", clip)};
        Use(c);
    }
    // Initialised after the base class is constructed, when `figure` already exists. It sits on
    // the same object as the Animator, where the events are delivered.
    EventLog& log = figure.AddComponent<EventLog>();
};

TEST_F(AnimationEventTest, LoopingClipRaisesEachEventOncePerPassAlsoAcrossTheWrap) {
    Play(true, {{0.1f, "start"}, {0.45f, "mid"}});
    // The clip's time after each frame is 0.3, 0.6, 0.9, 1.2, 1.5 and 1.8. "start" is due at 0.1
    // and 1.1 and "mid" at 0.45 and 1.45, so they come in frames 1, 2, 4 and 5, while frames 3 and
    // 6 raise nothing.
    Frames(6, 0.3f); // 1.8 passes; the fourth frame crosses the wrap
    EXPECT_EQ(log.names, (Names{"start", "mid", "start", "mid"}));
    EXPECT_EQ(log.frames, (std::vector<std::int64_t>{1, 2, 4, 5}));
}

TEST_F(AnimationEventTest, AFrameSpanningSeveralPassesRaisesEveryPassInOrder) {
    Play(true, {{0.1f, "start"}, {0.45f, "mid"}});
    // Ten times the speed turns 0.25 seconds into 2.5 of clip time. The third pass gets as far as
    // 0.5, beyond both events, which makes three full pairs.
    animator.speed = 10.0f;
    Frames(1, 0.25f); // 2.5 passes
    EXPECT_EQ(log.names, (Names{"start", "mid", "start", "mid", "start", "mid"}));
}

TEST_F(AnimationEventTest, ClipThatHoldsItsEndRaisesItsEventsOnce) {
    // Events at both edges of the clip. The one at 0 has to come although playback starts right on
    // it, and the one at 1 must not repeat in the half second after the end.
    Play(false, {{0.0f, "begin"}, {1.0f, "end"}});
    Frames(15);
    EXPECT_EQ(log.names, (Names{"begin", "end"}));
}

TEST_F(AnimationEventTest, DisabledReceiversGetNothing) {
    Play(true, {{0.1f, "start"}});
    log.SetEnabled(false);
    // The three frames take the clip to 0.3, past the event at 0.1, so the empty log comes from
    // the receiver being disabled.
    Frames(3);
    EXPECT_TRUE(log.names.empty());
}

// --- content ---

struct ShippedController {
    const char* path;
    std::vector<std::pair<std::string, AnimatorParameterType>> parameters;
};

class ShippedAnimationTest : public ::testing::Test {
protected:
    // The store member is constructed before SetUp runs, which does no harm here: the types are
    // needed when an asset is loaded, and the tests do that later.
    void SetUp() override { RegisterAnimationTypes(); }
    ContentStore store{QUORVANE_CONTENT_DIR};
};

TEST_F(ShippedAnimationTest, ControllersDefineTheParametersTheGameSets) {
    const ShippedController cases[] = {
        {"animation/CharacterController.json",
         {{"MoveX", AnimatorParameterType::Float}, {"MoveZ", AnimatorParameterType::Float},
          {"Velocity", AnimatorParameterType::Float}, {"WeaponFormat", AnimatorParameterType::Int},
          {"ChangeWeapon", AnimatorParameterType::Trigger}, {"Attack", AnimatorParameterType::Trigger}}},
        {"animation/MerchantController.json", {{"Idle", AnimatorParameterType::Trigger}, {"Hide", AnimatorParameterType::Trigger}}},
        {"animation/PopupController.json", {{"IsOpen", AnimatorParameterType::Bool}}},
    };
    for (const ShippedController& k : cases) {
        const auto c = store.LoadAsset<AnimatorController>(k.path);
        for (const auto& [name, type] : k.parameters) {
            const int p = c->FindParameter(name);
            // FindParameter returns a negative index for an unknown name, so the test has to stop
            // before the index is used below.
            ASSERT_GE(p, 0) << k.path << " " << name;
            EXPECT_EQ(c->parameters[static_cast<std::size_t>(p)].type, type) << k.path << " " << name;
        }
    }
    const auto character = store.LoadAsset<AnimatorController>("animation/CharacterController.json");
    const auto clips = character->Clips();
    // Override tables find a clip by its name, so renaming this one in the content would break the
    // weapons' replacements.
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [](const ClipPtr& c) { return c->name == "AttackMelee"; }));
}

TEST_F(ShippedAnimationTest, CharacterAttacksWithThePoseOfItsWeapon) {
    World world;
    GameObject& figure = world.CreateObject("Figure");
    // The humanoid figures' bones (content/templates/figures), parents before children.
    std::map<std::string, Transform*> bones{{"", &figure.GetTransform()}};
    for (const char* path : {"Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/Spine/UpperArmL", "Hips/Spine/UpperArmL/LowerArmL",
                             "Hips/Spine/UpperArmR", "Hips/Spine/UpperArmR/LowerArmR", "Hips/UpperLegL",
                             "Hips/UpperLegL/LowerLegL", "Hips/UpperLegR", "Hips/UpperLegR/LowerLegR"}) {
        const std::string p = path;
        const std::size_t slash = p.rfind('/');
        // "Hips/Spine" is split at the slash into the parent "Hips" and the name "Spine". "Hips"
        // has no slash and goes under the figure. A bone listed before its parent would make at()
        // throw.
        Transform* parent = bones.at(slash == std::string::npos ? "" : p.substr(0, slash));
        bones[p] = &world.CreateObject(p.substr(slash + 1), parent).GetTransform();
    }
    auto& animator = figure.AddComponent<Animator>();
    animator.SetController(store.LoadAsset<AnimatorController>("animation/CharacterController.json"));
    LogCapture log;
    // Formats 0 and 1 share one attack state; each of the others has its own.
    const std::pair<int, const char*> cases[] = {{0, "AttackMelee"}, {1, "AttackMelee"}, {2, "AttackThrow"},
                                                 {3, "AttackCast"}, {4, "AttackShoot"}};
    for (const auto& [format, state] : cases) {
        // Starts each case from Idle, so the attack of the case before has no part in the result.
        animator.Play("Idle");
        animator.SetInteger("WeaponFormat", format);
        animator.SetTrigger("Attack");
        // Short enough for the fade into the attack to be still under way, which is why the attack
        // is looked for as the next state and not as the current one.
        world.Frame(0.02f);
        EXPECT_EQ(animator.NextStateName(), state) << format;
    }
    animator.Play("Idle");
    animator.SetFloat("Velocity", 5.0f);
    // 0.4 seconds, long enough for the fade into Run to finish, so Run is now the current state.
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);
    EXPECT_EQ(animator.CurrentStateName(), "Run");
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty()); // the clips name the figure's bones
}

TEST_F(ShippedAnimationTest, PopupOpensClosesAndSaysWhenItHasClosed) {
    World world;
    GameObject& popup = world.CreateObject("Popup");
    auto& animator = popup.AddComponent<Animator>();
    auto& events = popup.AddComponent<EventLog>();
    animator.SetController(store.LoadAsset<AnimatorController>("animation/PopupController.json"));
    animator.SetBool("IsOpen", true);
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60);
    EXPECT_EQ(animator.CurrentStateName(), "Open");
    EXPECT_NEAR(popup.GetTransform().LocalScale().x, 1.0f, kTol);
    // Opening may raise events of its own. Counting from here shows that closing adds exactly one.
    const std::size_t before = events.names.size();

    animator.SetBool("IsOpen", false);
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60);
    EXPECT_EQ(animator.CurrentStateName(), "Close");
    EXPECT_NEAR(popup.GetTransform().LocalScale().x, 0.0f, kTol);
    ASSERT_EQ(events.names.size(), before + 1);
    // The event keeps this name in the content although it arrives while the popup closes; code
    // that waits for the closing has to listen for it.
    EXPECT_EQ(events.names.back(), "OnStartShowAnimationEvent");
}

TEST_F(ShippedAnimationTest, MerchantHidesAndComesBackToItsRestScale) {
    World world;
    GameObject& merchant = world.CreateObject("Merchant");
    Transform& body = world.CreateObject("Body", &merchant.GetTransform()).GetTransform();
    // Gives the merchant the nodes Body, Body/Head, Body/ArmL and Body/ArmR for the clips to move.
    for (const char* part : {"Head", "ArmL", "ArmR"}) world.CreateObject(part, &body);
    auto& animator = merchant.AddComponent<Animator>();
    animator.SetController(store.LoadAsset<AnimatorController>("animation/MerchantController.json"));
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 30);
    };
    frames(3);
    animator.SetTrigger("Hide");
    // One second at 30 frames per second, enough to finish the change of state and the shrinking.
    frames(30);
    EXPECT_EQ(animator.CurrentStateName(), "Hide");
    EXPECT_EQ(merchant.GetTransform().LocalScale(), Vec3::Zero());
    animator.SetTrigger("Idle");
    frames(30);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    // The idle clip leaves the scale alone, so the fade ends on the scale the merchant had.
    EXPECT_EQ(merchant.GetTransform().LocalScale(), Vec3::One());
}

// A content root of its own, with a base controller, its clips and an override table.
class AnimationContentTest : public ::testing::Test {
protected:
    // Each clip holds the body at its own x: 0 for Idle, 1 for AttackMelee and -1 for Swing. The
    // state that plays AttackMelee is called Hit, so a test can tell an override by clip name from
    // one by state name.
    void SetUp() override {
        RegisterAnimationTypes();
        Write("anim/Idle.json", Clip("Idle", 0));
        Write("anim/AttackMelee.json", Clip("AttackMelee", 1));
        Write("anim/Swing.json", Clip("Swing", -1));
        Write("anim/Base.json", R"({"kind": "asset", "type": "AnimatorController", "fields": {
            "parameters": [{"name": "Attack", "type": "Trigger"}],
            "states": [{"name": "Idle", "clip": "anim/Idle.json"}, {"name": "Hit", "clip": "anim/AttackMelee.json"}],
            "transitions": [{"from": "Any", "to": "Hit", "conditions": [{"parameter": "Attack", "mode": "If"}]}]}})");
    }
    // A single key at time 0 makes the pose constant, so the time at which it is read does not
    // matter.
    static std::string Clip(const std::string& name, float x) {
        return R"({"kind": "asset", "type": "AnimationClip", "fields": {"name": ")" + name +
               R"(", "length": 0.5, "loop": true, "curves": [{"path": "Body", "localPosition": [{"time": 0, "value": [)" +
               std::to_string(x) + R"(, 0, 0]}]}]}})";
    }
    void Write(const std::string& path, const std::string& text) const { QuorvaneTest::WriteText(dir.path / path, text); }

    QuorvaneTest::ScratchDir dir{"quorvane-anim"};
};

TEST_F(AnimationContentTest, TemplateAnimatorPlaysThroughAnOverrideAsset) {
    // The table names the base controller itself, so the template below sets only
    // `overrideController` and leaves the Animator to take its controller from there.
    Write("anim/Heavy.json", R"({"kind": "asset", "type": "AnimatorOverrideController", "fields": {
        "controller": "anim/Base.json", "overrides": [{"original": "AttackMelee", "override": "anim/Swing.json"}]}})");
    Write("templates/Figure.json", R"({"kind": "template", "root": {"name": "Figure",
        "components": [{"type": "Animator", "fields": {"overrideController": "anim/Heavy.json"}}],
        "children": [{"name": "Body"}]}})");
    ContentStore store(dir.path);
    World world;
    GameObject& figure = world.Instantiate(*store.LoadTemplate("templates/Figure.json"));
    auto* animator = figure.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // Compares pointers: loading the same path again has to give the very object the Animator
    // uses, not an equal copy.
    EXPECT_EQ(animator->Controller(), store.LoadAsset<AnimatorController>("anim/Base.json"));
    animator->SetTrigger(Animator::StringToHash("Attack"));
    world.Frame(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Hit");
    // The state is Hit, yet x is -1 and not 1, so the clip came from the table.
    EXPECT_NEAR(figure.GetTransform().Find("Body")->LocalPosition().x, -1.0f, kTol);
}

// The file and the field path of the error must match exactly, while `problem` only has to occur
// somewhere in the message.
struct BadContent {
    const char* label;
    const char* file;
    const char* text;
    const char* fieldPath;
    const char* problem;
};

TEST_F(AnimationContentTest, BadControllersClipsAndTablesAreRefusedWithTheirFieldPath) {
    const BadContent cases[] = {
        {"transition to a missing state", "anim/Bad.json",
         R"({"kind": "asset", "type": "AnimatorController", "fields": {"states": [{"name": "Idle", "clip": "anim/Idle.json"}],
             "transitions": [{"from": "Idle", "to": "Run", "hasExitTime": true}]}})",
         "fields.transitions[0].to", "no state 'Run'"},
        {"condition of the wrong kind", "anim/Bad.json",
         R"({"kind": "asset", "type": "AnimatorController", "fields": {"parameters": [{"name": "Speed", "type": "Float"}],
             "states": [{"name": "Idle", "clip": "anim/Idle.json"}],
             "transitions": [{"from": "Any", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "If"}]}]}})",
         "fields.transitions[0].conditions[0].mode", "does not test a Float"},
        {"unknown parameter kind", "anim/Bad.json",
         R"({"kind": "asset", "type": "AnimatorController", "fields": {"parameters": [{"name": "Speed", "type": "Double"}],
             "states": [{"name": "Idle", "clip": "anim/Idle.json"}]}})",
         "fields.parameters[0].type", "expected one of Float, Int, Bool, Trigger"},
        {"state with neither clip nor blend", "anim/Bad.json",
         R"({"kind": "asset", "type": "AnimatorController", "fields": {"states": [{"name": "Idle"}]}})",
         "fields.states[0]", "either a clip or a blend"},
        {"events out of order", "anim/BadClip.json",
         R"({"kind": "asset", "type": "AnimationClip", "fields": {"name": "X", "length": 1,
             "events": [{"time": 0.5, "name": "a"}, {"time": 0.2, "name": "b"}]}})",
         "fields.events[1].time", "time order"},
        {"override of a clip the base does not play", "anim/BadTable.json",
         R"({"kind": "asset", "type": "AnimatorOverrideController", "fields": {"controller": "anim/Base.json",
             "overrides": [{"original": "Jump", "override": "anim/Swing.json"}]}})",
         "fields.overrides[0].original", "no clip 'Jump'"},
    };
    for (const BadContent& k : cases) {
        Write(k.file, k.text);
        // Four of the cases write to the same file name, so each gets a new store that cannot hold
        // an asset from an earlier case.
        ContentStore store(dir.path);
        try {
            store.Preload({k.file});
            // Reached only when the bad content was accepted. An exception of another type is not
            // caught here and fails the test through gtest.
            ADD_FAILURE() << k.label << ": loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, k.file) << k.label;
            EXPECT_EQ(e.fieldPath, k.fieldPath) << k.label;
            EXPECT_NE(e.problem.find(k.problem), std::string::npos) << k.label << ": " << e.what();
        }
    }
}

} // namespace
