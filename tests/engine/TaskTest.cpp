/*
 * Runs coroutine tasks inside a real World and checks the exact order of the lines they log. A
 * coroutine runs at once to its first wait, and the frames the test then advances resume it.
 * Coroutines, component probes and destructor guards write to the same list, so one comparison
 * shows the frame and phase of a resume and the moment a coroutine's frame is destroyed. Failures
 * that nobody awaits go to a second list through a handler the fixture installs for the length of
 * a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tasks/Task.h"

using namespace engine;

namespace {

using Lines = std::vector<std::string>;
// One step is about 16.67 ms, which the delay tests count in: 50 ms is three frames, 100 ms is
// six.
constexpr float kDt = 1.0f / 60;

// Reads the frame count when called, so a tag built after a wait carries the frame of the resume,
// not of the start. Before the first frame the count is 0.
std::string FrameTag(const std::string& what) {
    return std::to_string(World::Current().Time().frameCount) + ":" + what;
}

// Logs the per-frame calls around which the waits must resume.
class PhaseProbe : public Component {
public:
    Lines* log = nullptr;
    void FixedUpdate() override { log->push_back(FrameTag("FixedUpdate")); }
    void Update() override { log->push_back(FrameTag("Update")); }
    void LateUpdate() override { log->push_back(FrameTag("LateUpdate")); }
};

// Tells, from its destructor, that the frame holding it was destroyed.
struct Guard {
    Lines* log;
    std::string name;
    // A local of a coroutine is destroyed when its body ends and also when the frame is destroyed
    // at a wait, so this line appears in both cases.
    ~Guard() { log->push_back(name + " freed"); }
};

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is set outside the fixture and captures it, so TearDown has to put the
        // previous one back before the fixture goes.
        previousHandler = TaskScheduler::SetUnobservedHandler([this](std::exception_ptr e) {
            try {
                // An exception_ptr gives no access to its message; throwing it again and catching
                // it does.
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                unobserved.push_back(ex.what());
            }
        });
    }
    void TearDown() override { TaskScheduler::SetUnobservedHandler(previousHandler); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    PhaseProbe& AddProbe() {
        auto& probe = world.CreateObject("probe").AddComponent<PhaseProbe>();
        probe.log = &log;
        return probe;
    }

    World world;
    // Refers into the world above, so it has to be declared after it: members are initialised in
    // declaration order.
    TaskScheduler& tasks = world.System<TaskScheduler>();
    Lines log;
    Lines unobserved;
    TaskScheduler::UnobservedHandler previousHandler;
};

Task PhaseWalk(Lines& log) {
    log.push_back(FrameTag("start"));
    co_await NextFrame();
    log.push_back(FrameTag("next frame"));
    co_await EndOfFrame();
    log.push_back(FrameTag("end of frame"));
    co_await EndOfFrame(); // already in this frame's end: the next frame's
    log.push_back(FrameTag("end of frame again"));
    co_await WaitForFixedUpdate();
    log.push_back(FrameTag("after physics step"));
}

TEST_F(TaskTest, WaitsResumeInTheirPhasesOfTheFrame) {
    AddProbe();
    PhaseWalk(log); // started without awaiting: runs to its first wait at once
    EXPECT_EQ(log, Lines{"0:start"});
    Frames(3); // 1/60 s frames: physics steps fall in frames 2 and 3
    // NextFrame resumes between Update and LateUpdate, EndOfFrame after LateUpdate. The wait for
    // physics begins at the end of frame 2, whose step has passed, so it resumes in frame 3, after
    // the components' FixedUpdate and before Update.
    EXPECT_EQ(log, (Lines{"0:start", "1:Update", "1:next frame", "1:LateUpdate", "1:end of frame", "2:FixedUpdate", "2:Update",
                          "2:LateUpdate", "2:end of frame again", "3:FixedUpdate", "3:after physics step",
                          "3:Update", "3:LateUpdate"}));
}

Task WaitFrames(Lines& log, int count) {
    for (int i = 0; i < count; ++i) co_await NextFrame();
    log.push_back(FrameTag("done"));
}

TEST_F(TaskTest, NextFrameStartedInsideAFrameWaitsForTheFollowingOne) {
    struct Starter : Component {
        Lines* log = nullptr;
        void Update() override {
            // NextFrame waits resume after Update, so a wait begun here could still be caught by
            // the same frame. It must hold until frame 3.
            if (World::Current().Time().frameCount == 2) WaitFrames(*log, 1);
        }
    };
    world.CreateObject("starter").AddComponent<Starter>().log = &log;
    Frames(4);
    EXPECT_EQ(log, Lines{"3:done"});
}

Task DelayThenLog(Lines& log, int ms) {
    co_await Delay(ms);
    log.push_back(FrameTag("delay over"));
}

TEST_F(TaskTest, DelayCountsScaledGameTime) {
    struct Case {
        int ms;
        float scale;
        std::string expected;
    };
    // 100 ms is exactly six steps of 1/60 s, so rounding must not cost a seventh; at half scale
    // each frame counts half, which gives twelve. 17 ms is just over one step and takes two. A
    // delay of 0 still waits for the next frame.
    for (const Case& c : {Case{100, 1.0f, "6:delay over"}, Case{100, 0.5f, "12:delay over"},
                          Case{0, 1.0f, "1:delay over"}, Case{17, 1.0f, "2:delay over"}}) {
        World w;
        Lines lines;
        w.SetTimeScale(c.scale);
        DelayThenLog(lines, c.ms);
        // The limit of 20 frames turns a delay that never ends into a failed comparison instead of
        // a hang.
        for (int i = 0; i < 20 && lines.empty(); ++i) w.Frame(kDt);
        EXPECT_EQ(lines, Lines{c.expected}) << c.ms << " ms at scale " << c.scale;
    }
}

TEST_F(TaskTest, DelayHoldsWhileTimeScaleIsZero) {
    DelayThenLog(log, 50);
    // The scale changes after the delay has begun, so the time left must follow the current scale:
    // 100 frames add nothing, then three steps of 16.67 ms make up the 50.
    world.SetTimeScale(0.0f);
    Frames(100);
    EXPECT_TRUE(log.empty());
    world.SetTimeScale(1.0f);
    Frames(3);
    EXPECT_EQ(log, Lines{"103:delay over"});
}

// The flag is held by reference so the waiting task sees the test change it; it has to outlive the
// wait.
Task WaitWhileFlag(Lines& log, const bool& flag) {
    co_await WaitWhile([&flag] { return flag; });
    log.push_back(FrameTag("condition false"));
}

TEST_F(TaskTest, WaitWhileResumesInTheFirstFrameTheConditionIsFalse) {
    AddProbe();
    bool busy = true;
    WaitWhileFlag(log, busy);
    Frames(2);
    busy = false;
    Frames(1);
    EXPECT_EQ(log, (Lines{"1:Update", "1:LateUpdate", "2:FixedUpdate", "2:Update", "2:LateUpdate", "3:FixedUpdate",
                          "3:Update", "3:condition false", "3:LateUpdate"}));

    Lines direct;
    WaitWhileFlag(direct, busy); // already false: no wait at all
    EXPECT_EQ(direct, Lines{"3:condition false"});
}

// The name is taken by value because a coroutine copies it into its frame; a reference to the
// caller's temporary string would dangle after the first wait.
Task AwaitScene(Lines& log, std::string name) {
    try {
        co_await World::Current().LoadSceneAsync(name);
        log.push_back(FrameTag("loaded " + World::Current().SceneName()));
    } catch (const SceneError& e) {
        log.push_back(FrameTag(std::string("failed: ") + e.what()));
    }
}

TEST_F(TaskTest, SceneLoadIsAwaitedUntilDoneAndAFailedLoadThrowsInTheTask) {
    world.RegisterScene("Next", [](World&) {});
    AwaitScene(log, "Next");
    Frames(2);
    // An unknown name is not reported at the call. The error reaches the awaiting task two frames
    // later, just as a successful load does.
    AwaitScene(log, "Missing");
    Frames(2);
    EXPECT_EQ(log, (Lines{"2:loaded Next", "4:failed: no scene named 'Missing'"}));
}

TEST_F(TaskTest, EveryWaiterOfTwoSceneLoadsInOneFrameResumes) {
    world.RegisterScene("A", [](World&) {});
    world.RegisterScene("B", [](World&) {});
    AwaitScene(log, "A");
    AwaitScene(log, "A"); // joins the pending load
    AwaitScene(log, "B"); // replaces it
    Frames(2);
    EXPECT_EQ(log, (Lines{"1:failed: the load of scene 'A' was replaced by a load of 'B'",
                          "1:failed: the load of scene 'A' was replaced by a load of 'B'", "2:loaded B"}));
    // The replaced waiters must leave the scheduler too, not only the one whose scene loaded.
    EXPECT_EQ(tasks.WaitingCount(), 0u);
}

Task Guarded(Lines& log, std::string name, int ms) {
    Guard guard{&log, name};
    co_await NextFrame();
    log.push_back(name + " step 1");
    co_await Delay(ms);
    log.push_back(name + " step 2");
}

TEST_F(TaskTest, CancelledTaskEndsAtItsNextWaitAndItsFrameIsDestroyed) {
    CancellationSource source;
    Task task = Guarded(log, "a", 10000);
    // The token can be attached after the start, since the task is already suspended at its first
    // wait.
    task.WithCancellation(source.Token());
    Frames(2);
    EXPECT_EQ(log, Lines{"a step 1"});
    source.Cancel();
    Frames(1); // the long delay is not waited out
    EXPECT_EQ(log, (Lines{"a step 1", "a freed"}));
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(tasks.WaitingCount(), 0u);
}

class Holder : public Component {};

TEST_F(TaskTest, TaskBoundToAnObjectEndsWithoutActingOnceItIsGone) {
    GameObject& doomed = world.CreateObject("doomed");
    GameObject& kept = world.CreateObject("kept");
    // Delay(0) still takes a frame, so both tasks would log their second step in frame 2, when the
    // first object is gone. One is bound through a component, the other through a reference to the
    // object.
    Guarded(log, "doomed", 0).BindTo(doomed.AddComponent<Holder>());
    Guarded(log, "kept", 0).BindTo(Ref<GameObject>(&kept));
    world.Destroy(doomed);
    Frames(1); // the object is removed at the end of this frame, after the first step
    Frames(2);
    EXPECT_EQ(log, (Lines{"doomed step 1", "kept step 1", "doomed freed", "kept step 2", "kept freed"}));
}

// With wait false the throw comes before any suspension, yet it stays in the task and does not
// reach the caller.
Task Fails(std::string message, bool wait) {
    if (wait) co_await NextFrame();
    throw std::runtime_error(message);
}

TEST_F(TaskTest, FailureNobodyAwaitsGoesToTheUnobservedHandler) {
    Fails("at once", false);
    EXPECT_EQ(unobserved, Lines{"at once"});
    Fails("later", true);
    Frames(1);
    EXPECT_EQ(unobserved, (Lines{"at once", "later"}));
}

TEST_F(TaskTest, DefaultUnobservedHandlerLogsTheErrorWithItsMessage) {
    // An empty handler selects the default one; TearDown still restores the handler from before
    // the test.
    TaskScheduler::SetUnobservedHandler({});
    LogCapture capture;
    Fails("boom", true);
    Frames(1);
    ASSERT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(capture.Messages(LogLevel::Error)[0].find("boom"), std::string::npos);
}

ValueTask<int> Answer() {
    co_await NextFrame();
    co_return 42;
}

Task Parent(Lines& log) {
    // The tag is built from the awaited value, so FrameTag runs after the resume and shows frame
    // 1, not 0.
    log.push_back(FrameTag("answer " + std::to_string(co_await Answer())));
    try {
        // Starts during frame 1, so its own NextFrame ends in frame 2.
        co_await Fails("child failed", true);
    } catch (const std::runtime_error& e) {
        log.push_back(FrameTag(std::string("caught ") + e.what()));
    }
}

TEST_F(TaskTest, AwaitingAChildGivesItsValueOrRethrowsItsFailure) {
    Task parent = Parent(log);
    Frames(3);
    EXPECT_EQ(log, (Lines{"1:answer 42", "2:caught child failed"}));
    EXPECT_TRUE(parent.IsDone());
    EXPECT_FALSE(parent.IsFaulted());
    // Catching the child's failure counts as observing it, so the handler must not receive it as
    // well.
    EXPECT_TRUE(unobserved.empty());
}

Task AwaitGuarded(Lines& log, Task child) {
    Guard guard{&log, "parent"};
    try {
        co_await child;
        log.push_back("parent resumed");
    } catch (const TaskCanceled&) {
        log.push_back("parent saw cancel");
    }
}

TEST_F(TaskTest, ChildStoppedOnItsOwnRaisesTaskCanceledInItsAwaiter) {
    CancellationSource source;
    Task child = Guarded(log, "child", 1000);
    child.WithCancellation(source.Token());
    AwaitGuarded(log, child);
    // Cancelled before the first frame, so the child never logs step 1. Its frame is destroyed
    // before the awaiter sees the exception.
    source.Cancel();
    Frames(1);
    EXPECT_EQ(log, (Lines{"child freed", "parent saw cancel", "parent freed"}));
}

TEST_F(TaskTest, CancellingTheAwaiterEndsTheAwaitedChildToo) {
    CancellationSource source;
    // The token is given to the awaiter alone. Unlike a cancelled child, a cancelled awaiter is
    // not resumed with TaskCanceled, so "parent saw cancel" must be missing from the log.
    AwaitGuarded(log, Guarded(log, "child", 1000)).WithCancellation(source.Token());
    Frames(2);
    source.Cancel();
    Frames(1);
    EXPECT_EQ(log, (Lines{"child step 1", "child freed", "parent freed"}));
    EXPECT_TRUE(unobserved.empty());
}

// Never ends by itself, so it can only be freed by being stopped.
Task Ticker(Lines& log, std::string name) {
    Guard guard{&log, name};
    for (;;) {
        co_await NextFrame();
        log.push_back(FrameTag(name));
    }
}

TEST_F(TaskTest, RoutineStopsWhenItsComponentIsDisabledEvenIfEnabledAgain) {
    auto& owner = world.CreateObject("owner").AddComponent<Holder>();
    StartRoutine(owner, Ticker(log, "tick"));
    Frames(2);
    owner.SetEnabled(false);
    // Enabled again before the next frame: a check of the state made only during that frame would
    // miss the change and tick a third time.
    owner.SetEnabled(true);
    Frames(2);
    EXPECT_EQ(log, (Lines{"1:tick", "2:tick", "tick freed"}));
}

TEST_F(TaskTest, RoutineStopsWhenItsComponentIsDestroyed) {
    GameObject& object = world.CreateObject("owner");
    StartRoutine(object.AddComponent<Holder>(), Ticker(log, "tick"));
    Frames(1);
    // Destruction waits for the end of frame 2, which is why the routine ticks once more.
    world.Destroy(object);
    Frames(2);
    EXPECT_EQ(log, (Lines{"1:tick", "2:tick", "tick freed"}));
}

TEST_F(TaskTest, StopRoutineStopsOneAndStopAllRoutinesTheRest) {
    auto& owner = world.CreateObject("owner").AddComponent<Holder>();
    const RoutineHandle a = StartRoutine(owner, Ticker(log, "a"));
    const RoutineHandle b = StartRoutine(owner, Ticker(log, "b"));
    const RoutineHandle c = StartRoutine(owner, Ticker(log, "c"));
    Frames(1);
    StopRoutine(owner, b);
    // The handle reports stopped at once, but the coroutine's frame is destroyed only when its
    // turn comes in frame 2, between the ticks of a and c.
    EXPECT_FALSE(tasks.IsRoutineRunning(b));
    EXPECT_TRUE(tasks.IsRoutineRunning(a));
    Frames(1);
    StopAllRoutines(owner);
    Frames(1);
    EXPECT_FALSE(tasks.IsRoutineRunning(a));
    EXPECT_FALSE(tasks.IsRoutineRunning(c));
    EXPECT_EQ(log, (Lines{"1:a", "1:b", "1:c", "2:a", "b freed", "2:c", "a freed", "c freed"}));
}

TEST_F(TaskTest, RoutineStartedOnAnInactiveComponentIsStoppedWithAWarning) {
    GameObject& object = world.CreateObject("sleeping");
    auto& owner = object.AddComponent<Holder>();
    object.SetActive(false);
    LogCapture capture;
    // The ticker has already run to its first wait when it is handed over, so its frame exists and
    // has to be freed although the routine never runs.
    const RoutineHandle routine = StartRoutine(owner, Ticker(log, "tick"));
    EXPECT_FALSE(tasks.IsRoutineRunning(routine));
    EXPECT_EQ(capture.Messages(LogLevel::Warning).size(), 1u);
    Frames(1);
    EXPECT_EQ(log, Lines{"tick freed"});
}

TEST_F(TaskTest, DestroyingTheWorldDestroysWaitingFramesWithoutResumingThem) {
    Lines lines;
    {
        // Declared after the lines and in an inner scope, because the guards still write to them
        // while this world is destroyed.
        World w;
        Guarded(lines, "alone", 1000);
        AwaitGuarded(lines, Guarded(lines, "child", 1000));
        w.Frame(kDt);
    }
    // No second step and no "parent saw cancel" appear: the frames are destroyed where they wait,
    // an awaited child before its parent.
    EXPECT_EQ(lines, (Lines{"alone step 1", "child step 1", "alone freed", "child freed", "parent freed"}));
}

} // namespace
