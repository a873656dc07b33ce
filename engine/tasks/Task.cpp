/*
 * Coroutine tasks wait in three lists of the scheduler, and the frame loop drains them:
 * physicsWaits in PhysicsStep, frameWaits in FrameWaits, endWaits in FrameEnd. Awaiting a Wait
 * goes through Suspend to Register, which stores the task's shared state; once the wait is due,
 * Resume runs the coroutine on or, if it was stopped, destroys its frame. A non-null frame handle
 * means the coroutine still exists, so it is cleared before the frame is destroyed. A child that
 * ends passes control to its awaiter within the same call. An error nobody took leaves through
 * ReportUnobserved when the task's state is destroyed.
 */
#include "engine/tasks/Task.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Frame time is a float summed once per frame; this keeps whole-frame delays from missing their
// frame by a rounding error.
constexpr double kDelayTolerance = 1e-5;

// An exception_ptr gives no access to its contents, so it is rethrown to reach what(); the second
// catch takes thrown values that do not derive from std::exception.
void LogUnobserved(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unobserved task failure: ") + e.what());
    } catch (...) {
        Log::Error("Unobserved task failure: unknown exception");
    }
}

// One slot shared by all schedulers, built on first use so that it does not depend on the order in
// which static objects are initialised.
TaskScheduler::UnobservedHandler& UnobservedHandlerSlot() {
    static TaskScheduler::UnobservedHandler handler = LogUnobserved;
    return handler;
}

} // namespace

// --- task states ---

namespace detail {

// `observed` is set by TaskAwaiter::await_resume, so an error handed to an awaiter is not reported
// again. The scheduler's routine list holds a reference too: a failed routine is reported no
// earlier than when PruneRoutines drops it.
TaskStateBase::~TaskStateBase() {
    if (error && !observed) TaskScheduler::ReportUnobserved(error);
}

// Stop reasons are polled: cancelling a token or losing an object only changes state that is read
// here, at the scheduler's next check.
bool TaskStateBase::OwnStopped() const {
    if (stopRequested) return true;
    for (const auto& token : tokens) {
        if (token.IsCancellationRequested()) return true;
    }
    for (const auto& life : lifetimes) {
        if (!life || !life->alive) return true;
    }
    if (isRoutine) {
        // The count was taken in StartRoutine. If it was 3 then and is 4 now, the component was
        // disabled in between, and the routine stops even though the component is enabled again.
        const Component* owner = routineOwner.Get();
        if (!owner || !owner->IsActiveAndEnabled() || owner->DisableCount() != routineDisableCount) return true;
    }
    return false;
}

bool TaskStateBase::Stopped() const {
    if (OwnStopped()) return true;
    // If A awaits B and B awaits C, only C sits in a wait list, so a token cancelled on A has to
    // be found from C by climbing the awaiters.
    for (auto parent = awaiter.lock(); parent; parent = parent->awaiter.lock()) {
        if (parent->OwnStopped()) return true;
    }
    return false;
}

namespace {
// A stopped parent is ended instead of resumed, which calls back here for its own awaiter, so a
// stop climbs the chain one task at a time. A parent that is not stopped resumes and finds the
// child's value, error or cancellation in await_resume.
void ContinueAwaiter(TaskStateBase& child, std::coroutine_handle<> continuation) {
    auto parent = child.awaiter.lock();
    if (parent && parent->Stopped()) {
        EndStoppedTask(std::move(parent));
    } else {
        continuation.resume();
    }
}
} // namespace

// Called from the final suspend point, where the coroutine is suspended and may be destroyed. The
// child's locals are gone before its awaiter continues.
void FinishTask(std::shared_ptr<TaskStateBase> state) noexcept {
    // `state` is our own reference: the frame (and its promise's reference) goes first.
    state->done = true;
    const auto frame = std::exchange(state->frame, {});
    const auto continuation = std::exchange(state->continuation, {});
    frame.destroy();
    if (continuation) ContinueAwaiter(*state, continuation);
}

// Does nothing once the frame is gone, so a second call is harmless. `canceled` is what makes an
// awaiter that is not itself stopped receive TaskCanceled.
void EndStoppedTask(std::shared_ptr<TaskStateBase> state) noexcept {
    if (!state->frame) return;
    state->done = true;
    state->canceled = true;
    const auto frame = std::exchange(state->frame, {});
    const auto continuation = std::exchange(state->continuation, {});
    frame.destroy();
    if (continuation) ContinueAwaiter(*state, continuation);
}

// Climbs from the waiting task to its awaiters; a task without a continuation is the outermost one
// and ends the loop.
void DestroyTaskChain(std::shared_ptr<TaskStateBase> state) noexcept {
    while (state && state->frame) {
        state->done = true;
        state->canceled = true;
        const auto frame = std::exchange(state->frame, {});
        const auto continuation = std::exchange(state->continuation, {});
        auto parent = state->awaiter.lock();
        frame.destroy();
        if (!continuation) break;
        state = std::move(parent);
    }
}

} // namespace detail

// --- waits ---

bool Wait::Suspend(const std::shared_ptr<detail::TaskStateBase>& waiting) {
    // A plain pointer is enough: the awaited Wait lives in the coroutine frame, whose promise
    // holds the state.
    task = waiting.get();
    // False resumes the coroutine at once, without a trip through the lists.
    return scheduler->Register(waiting, *this);
}

void Wait::await_resume() const {
    // The exchange clears the error, so a task that catches it and waits again does not get it
    // twice.
    if (task && task->waitError) std::rethrow_exception(std::exchange(task->waitError, nullptr));
    if (kind == detail::WaitKind::SceneLoad && load && !load->error.empty()) throw SceneError(load->error);
}

Wait TaskScheduler::NextFrame() { return Wait(*this, detail::WaitKind::NextFrame); }

Wait TaskScheduler::EndOfFrame() { return Wait(*this, detail::WaitKind::EndOfFrame); }

Wait TaskScheduler::Delay(int milliseconds) {
    Wait w(*this, detail::WaitKind::Delay);
    // Negative delays count as 0, which still waits for a later frame because IsDue refuses the
    // starting one; 1500 becomes 1.5 seconds.
    w.seconds = std::max(milliseconds, 0) / 1000.0;
    return w;
}

Wait TaskScheduler::WaitWhile(std::function<bool()> condition) {
    Wait w(*this, detail::WaitKind::While);
    w.condition = std::move(condition);
    return w;
}

Wait TaskScheduler::WaitUntil(std::function<bool()> condition) {
    // Inverting the condition lets WaitUntil share the While kind: one that is already true makes
    // Register return false, and the task does not wait.
    return WaitWhile([c = std::move(condition)] { return !c(); });
}

Wait TaskScheduler::WaitForFixedUpdate() { return Wait(*this, detail::WaitKind::PhysicsStep); }

Wait TaskScheduler::WaitForScene(std::shared_ptr<SceneLoad> sceneLoad) {
    Wait w(*this, detail::WaitKind::SceneLoad);
    w.load = std::move(sceneLoad);
    return w;
}

// Returns whether the task stays suspended. A stopped task is queued even when its wait is already
// over, since returning false would let its body run on.
bool TaskScheduler::Register(const std::shared_ptr<detail::TaskStateBase>& task, Wait& wait) {
    using detail::WaitKind;
    const std::int64_t frame = world.Time().frameCount;
    const bool stopped = task->Stopped();
    // A wait that is already over lets the task run on, unless the task must end here.
    if (!stopped && wait.kind == WaitKind::While && !wait.condition()) return false;
    if (!stopped && wait.kind == WaitKind::SceneLoad && (!wait.load || wait.load->isDone)) return false;

    // The condition is moved, but the load is copied because await_resume still reads its error.
    Pending p{task, wait.kind, frame, wait.seconds, 0.0, std::move(wait.condition), wait.load};
    switch (wait.kind) {
    case WaitKind::PhysicsStep:
        physicsWaits.push_back(std::move(p));
        break;
    case WaitKind::EndOfFrame:
        // With frame 7's FrameEnd not yet run, the wait is due in 7; once endOfFrameDone is 7, it
        // is due in 8.
        p.frame = endOfFrameDone >= frame ? frame + 1 : frame;
        endWaits.push_back(std::move(p));
        break;
    default:
        frameWaits.push_back(std::move(p));
        break;
    }
    return true;
}

// Changes the entry by adding up elapsed time, so it must be called at most once per frame for
// each wait.
bool TaskScheduler::IsDue(Pending& p) {
    using detail::WaitKind;
    const std::int64_t frame = world.Time().frameCount;
    // Tested before the frame number, so a finished load is not held back to a later frame.
    if (p.kind == WaitKind::SceneLoad) return !p.load || p.load->isDone;
    if (frame <= p.frame) return false;
    switch (p.kind) {
    case WaitKind::Delay:
        // The starting frame's time is not counted. Delay(50) begun in frame 10 with steps of 0.02
        // reaches 0.02, 0.04 and 0.06, and is due in frame 13.
        p.elapsed += world.DeltaTime();
        return p.elapsed + kDelayTolerance >= p.seconds;
    case WaitKind::While:
        try {
            return !p.condition();
        } catch (...) {
            // The failure belongs to the task: it is rethrown from its wait.
            p.task->waitError = std::current_exception();
            return true;
        }
    default:
        return true;
    }
}

// `task` must not refer into a member list, which the resumed coroutine may grow by waiting again;
// callers pass entries of a local batch.
void TaskScheduler::Resume(const std::shared_ptr<detail::TaskStateBase>& task) {
    if (task->Stopped()) {
        detail::EndStoppedTask(task);
    } else {
        task->frame.resume();
    }
}

void TaskScheduler::EndStopped(std::vector<Pending>& list) {
    // Ending a task runs its destructors, which may add waits: take the stopped ones out first.
    std::vector<std::shared_ptr<detail::TaskStateBase>> stopped;
    std::erase_if(list, [&stopped](const Pending& p) {
        if (!p.task->frame) return true;
        if (!p.task->Stopped()) return false;
        stopped.push_back(p.task);
        return true;
    });
    for (auto& task : stopped) detail::EndStoppedTask(task);
}

void TaskScheduler::PhysicsStep(float /*fixedDt*/) {
    // Waits added while this step's waits resume belong to the next step.
    auto due = std::exchange(physicsWaits, {});
    for (auto& p : due) {
        if (p.task->frame) Resume(p.task);
    }
}

void TaskScheduler::FrameWaits() {
    // Resumed tasks register into the emptied member list while the batch is walked, so their new
    // waits are first looked at next frame.
    auto batch = std::exchange(frameWaits, {});
    std::vector<Pending> kept;
    for (auto& p : batch) {
        if (!p.task->frame) continue;
        // Checked before IsDue so that a stopped task ends without sitting out its delay or having
        // its condition called.
        if (p.task->Stopped()) {
            detail::EndStoppedTask(p.task);
        } else if (IsDue(p)) {
            Resume(p.task);
        } else {
            kept.push_back(std::move(p));
        }
    }
    kept.insert(kept.end(), std::make_move_iterator(frameWaits.begin()), std::make_move_iterator(frameWaits.end()));
    frameWaits = std::move(kept);
    // Stopped tasks whose wait will not come soon (no physics step at time scale 0) end now.
    EndStopped(physicsWaits);
    EndStopped(endWaits);
    PruneRoutines();
}

void TaskScheduler::FrameEnd() {
    const std::int64_t frame = world.Time().frameCount;
    // Set before anything resumes: a task that awaits EndOfFrame again from here is then due next
    // frame, not in this one.
    endOfFrameDone = frame;
    auto batch = std::exchange(endWaits, {});
    std::vector<Pending> kept;
    for (auto& p : batch) {
        if (!p.task->frame) continue;
        if (p.frame <= frame) {
            Resume(p.task);
        } else {
            kept.push_back(std::move(p));
        }
    }
    kept.insert(kept.end(), std::make_move_iterator(endWaits.begin()), std::make_move_iterator(endWaits.end()));
    endWaits = std::move(kept);
    // Objects were just removed: tasks bound to them end now rather than a frame later.
    EndStopped(frameWaits);
    EndStopped(physicsWaits);
}

TaskScheduler::~TaskScheduler() {
    // Destructors inside the frames may start or wait on more tasks; loop until none is left.
    while (!frameWaits.empty() || !physicsWaits.empty() || !endWaits.empty()) {
        std::vector<Pending> all = std::exchange(frameWaits, {});
        for (auto* list : {&physicsWaits, &endWaits}) {
            all.insert(all.end(), std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
            list->clear();
        }
        for (auto& p : all) detail::DestroyTaskChain(std::move(p.task));
    }
    // Finished routines not yet pruned are released here, which can still report their errors.
    routines.clear();
}

std::size_t TaskScheduler::WaitingCount() const {
    const auto live = [](const std::vector<Pending>& list) {
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const Pending& p) {
            return p.task->frame != nullptr;
        }));
    };
    return live(frameWaits) + live(physicsWaits) + live(endWaits);
}

// --- routines ---

RoutineHandle TaskScheduler::StartRoutine(Component& owner, Task routine) {
    // The body has already run up to its first wait, because tasks start at once; a routine that
    // never waited is done and gets an empty handle.
    auto state = routine.state;
    if (!state || state->done) return RoutineHandle{};
    state->isRoutine = true;
    state->routineOwner = Ref<Component>(&owner);
    state->routineDisableCount = owner.DisableCount();
    if (!owner.IsActiveAndEnabled()) {
        Log::Warning("Routine started on a component that is not active and enabled; it is stopped");
        state->stopRequested = true;
    }
    // Incremented before use, so ids start at 1 and 0 stays free for the empty handle.
    const RoutineHandle handle{++lastRoutineId};
    routines.push_back(Routine{handle.id, Ref<Component>(&owner), std::move(state)});
    return handle;
}

// Only sets a flag, so a routine can stop itself from its own body; the frame is destroyed at a
// later check by the scheduler.
void TaskScheduler::StopRoutine(RoutineHandle routine) {
    for (auto& r : routines) {
        if (r.id == routine.id) r.task->stopRequested = true;
    }
}

void TaskScheduler::StopAllRoutines(const Component& owner) {
    for (auto& r : routines) {
        if (r.owner.Get() == &owner) r.task->stopRequested = true;
    }
}

bool TaskScheduler::IsRoutineRunning(RoutineHandle routine) const {
    for (const auto& r : routines) {
        // False as soon as a stop reason holds, even while the frame still waits to be destroyed.
        if (r.id == routine.id) return !r.task->done && !r.task->Stopped();
    }
    return false;
}

void TaskScheduler::PruneRoutines() {
    std::erase_if(routines, [](const Routine& r) { return r.task->done; });
}

// --- unobserved failures ---

TaskScheduler::UnobservedHandler TaskScheduler::SetUnobservedHandler(UnobservedHandler handler) {
    auto previous = std::move(UnobservedHandlerSlot());
    // The slot was just moved from, so it is always refilled, and ReportUnobserved never finds it
    // empty.
    UnobservedHandlerSlot() = handler ? std::move(handler) : UnobservedHandler(LogUnobserved);
    return previous;
}

// Runs from a destructor, so nothing may escape. The first rethrow only sorts out TaskCanceled;
// the second block calls the handler.
void TaskScheduler::ReportUnobserved(std::exception_ptr error) noexcept {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const TaskCanceled&) {
        return;
    } catch (...) {
    }
    try {
        UnobservedHandlerSlot()(error);
    } catch (...) {
        // A handler that fails has nowhere left to report to.
    }
}

// --- free forms ---

namespace {
TaskScheduler& CurrentScheduler() { return World::Current().System<TaskScheduler>(); }
} // namespace

Wait NextFrame() { return CurrentScheduler().NextFrame(); }
Wait EndOfFrame() { return CurrentScheduler().EndOfFrame(); }
Wait Delay(int milliseconds) { return CurrentScheduler().Delay(milliseconds); }
Wait WaitWhile(std::function<bool()> condition) { return CurrentScheduler().WaitWhile(std::move(condition)); }
Wait WaitUntil(std::function<bool()> condition) { return CurrentScheduler().WaitUntil(std::move(condition)); }
Wait WaitForFixedUpdate() { return CurrentScheduler().WaitForFixedUpdate(); }
Wait WaitForScene(std::shared_ptr<SceneLoad> load) { return CurrentScheduler().WaitForScene(std::move(load)); }
// Found through SceneLoad's namespace, so co_await on the shared_ptr works without naming this
// operator.
Wait operator co_await(std::shared_ptr<SceneLoad> load) { return WaitForScene(std::move(load)); }

RoutineHandle StartRoutine(Component& owner, Task routine) {
    // Uses the owner's world, which need not be the current one that the free wait functions look
    // up.
    return owner.GetWorld().System<TaskScheduler>().StartRoutine(owner, std::move(routine));
}

void StopRoutine(Component& owner, RoutineHandle routine) {
    owner.GetWorld().System<TaskScheduler>().StopRoutine(routine);
}

void StopAllRoutines(Component& owner) { owner.GetWorld().System<TaskScheduler>().StopAllRoutines(owner); }

} // namespace engine
