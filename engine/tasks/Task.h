// Asynchronous tasks on C++20 coroutines, resumed inside the frame loop.
//
// A coroutine returning Task (or ValueTask<T>) starts at once and runs up to its first wait;
// the caller may keep the Task to await it later or drop it ("start without awaiting"). The
// coroutine frame owns itself: it lives until the body ends, or until the task is stopped.
//
// Waits are served by the world's TaskScheduler, so a task always resumes inside the frame loop:
//   NextFrame()            phase 6 (FrameWaits) of the next frame;
//   Delay(ms)              phase 6 of the first later frame by which ms of game time has passed
//                          (scaled: a time scale of 0 holds it);
//   WaitWhile(cond)        phase 6 of the first later frame at which cond() is false; a condition
//                          that is already false does not wait at all;
//   WaitForFixedUpdate()   right after the next physics step (phase 3);
//   EndOfFrame()           phase 10 of this frame, or of the next once this frame's has run;
//   co_await load          (a std::shared_ptr<SceneLoad>) phase 6 once the load is done; a failed
//                          load throws SceneError there.
// None of the frame waits resumes in the frame in which it began.
//
// Stopping. A task stops when a token it was given is cancelled, when an object it is bound to is
// gone (destroyed and removed), or, for a routine, when its component is disabled or destroyed. A
// stopped task ends at its next wait without running further: its frame is destroyed, so RAII in
// it runs. A task that awaits another passes its stop on: while the parent waits, the child stops
// with it. A task awaiting a child that stopped on its own gets TaskCanceled from its co_await.
//
// Failures. An exception escaping a task reaches the task that awaits it (rethrown from co_await).
// One that nobody takes (the task was dropped, or never awaited) goes to the unobserved-failure
// handler once the last handle to the task is gone; by default it is logged as an error.
//
// Everything here runs on the main thread.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class TaskScheduler;
template <typename T>
class TaskOf;

// Thrown from `co_await task` when the awaited task was stopped before it ended.
class TaskCanceled : public std::runtime_error {
public:
    TaskCanceled() : std::runtime_error("the task was canceled") {}
};

namespace detail {
struct CancelState {
    bool canceled = false;
};
} // namespace detail

// Read side of a CancellationSource. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    bool IsCancellationRequested() const { return state && state->canceled; }
    bool CanBeCanceled() const { return state != nullptr; }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const detail::CancelState> s) : state(std::move(s)) {}
    std::shared_ptr<const detail::CancelState> state;
};

// Owners keep one of these for the tasks they start and cancel it when they are disposed.
// Copies share the same cancellation.
class CancellationSource {
public:
    CancellationSource() : state(std::make_shared<detail::CancelState>()) {}
    void Cancel() { state->canceled = true; }
    bool IsCancellationRequested() const { return state->canceled; }
    CancellationToken Token() const { return CancellationToken(state); }

private:
    std::shared_ptr<detail::CancelState> state;
};

namespace detail {

// What a task's handles and its coroutine frame share.
struct TaskStateBase {
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    ~TaskStateBase();

    // This task's own stop reasons.
    bool OwnStopped() const;
    // Own stop reasons, or those of any task that (transitively) awaits this one.
    bool Stopped() const;

    std::coroutine_handle<> frame;        // set while the coroutine exists
    std::coroutine_handle<> continuation; // the coroutine awaiting this task
    std::weak_ptr<TaskStateBase> awaiter; // its state
    std::exception_ptr error;
    std::exception_ptr waitError; // raised by a wait's condition; rethrown inside the task
    bool done = false;
    bool canceled = false;
    bool observed = false;

    std::vector<CancellationToken> tokens;
    std::vector<std::shared_ptr<const LifeBlock>> lifetimes; // a null entry is a binding to nothing
    bool stopRequested = false;
    bool isRoutine = false;
    Ref<Component> routineOwner;
    unsigned routineDisableCount = 0;
};

template <typename T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

// The body ended (returned or threw): the frame goes, and the awaiter (if any) continues.
void FinishTask(std::shared_ptr<TaskStateBase> state) noexcept;
// The task stopped: its frame goes without resuming, then its awaiter continues or stops too.
void EndStoppedTask(std::shared_ptr<TaskStateBase> state) noexcept;
// Destroys the frame of the task and of every task awaiting it, resuming nothing.
void DestroyTaskChain(std::shared_ptr<TaskStateBase> state) noexcept;

struct PromiseBase {
    std::shared_ptr<TaskStateBase> state;

    struct FinalAwaiter {
        PromiseBase* promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept { FinishTask(promise->state); }
        void await_resume() const noexcept {}
    };

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return FinalAwaiter{this}; }
    void unhandled_exception() noexcept { state->error = std::current_exception(); }
};

template <typename P>
concept TaskPromise = std::derived_from<P, PromiseBase>;

template <typename T>
struct Promise : PromiseBase {
    Promise() {
        auto s = std::make_shared<TaskState<T>>();
        typed = s.get();
        s->frame = std::coroutine_handle<Promise>::from_promise(*this);
        state = std::move(s);
    }
    TaskOf<T> get_return_object();
    template <typename U>
    void return_value(U&& v) {
        typed->value.emplace(std::forward<U>(v));
    }
    TaskState<T>* typed = nullptr;
};

template <>
struct Promise<void> : PromiseBase {
    Promise() {
        auto s = std::make_shared<TaskState<void>>();
        s->frame = std::coroutine_handle<Promise>::from_promise(*this);
        state = std::move(s);
    }
    TaskOf<void> get_return_object();
    void return_void() const noexcept {}
};

template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;

    bool await_ready() const noexcept { return !state || state->done; }
    template <TaskPromise P>
    void await_suspend(std::coroutine_handle<P> awaiting) const {
        if (state->continuation) throw std::logic_error("a task can be awaited by one task at a time");
        state->continuation = awaiting;
        state->awaiter = awaiting.promise().state;
    }
    T await_resume() const {
        if constexpr (std::is_void_v<T>) {
            if (!state) return;
        }
        state->observed = true;
        if (state->canceled) throw TaskCanceled();
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
};

enum class WaitKind { NextFrame, EndOfFrame, Delay, While, PhysicsStep, SceneLoad };

} // namespace detail

// Handle to a running or finished task; copies refer to the same task.
template <typename T>
class TaskOf {
public:
    using promise_type = detail::Promise<T>;

    // An empty handle; it reads as done and awaiting it does not wait.
    TaskOf() = default;

    bool IsValid() const { return state != nullptr; }
    bool IsDone() const { return !state || state->done; }
    bool IsRunning() const { return state && !state->done; }
    bool IsCanceled() const { return state && state->canceled; }
    bool IsFaulted() const { return state && state->error != nullptr; }

    // The task stops once the token is cancelled.
    TaskOf& WithCancellation(const CancellationToken& token) {
        if (state) state->tokens.push_back(token);
        return *this;
    }
    // The task stops once the object is gone. A null reference counts as gone.
    TaskOf& BindTo(const Object& object) {
        if (state) state->lifetimes.push_back(object.LifeBlock());
        return *this;
    }
    template <typename U>
    TaskOf& BindTo(const Ref<U>& ref) {
        if (state) state->lifetimes.push_back(ref.RawLife());
        return *this;
    }
    // Asks the task to stop; it ends at its next wait.
    void Stop() {
        if (state) state->stopRequested = true;
    }

    detail::TaskAwaiter<T> operator co_await() const noexcept { return detail::TaskAwaiter<T>{state}; }

private:
    friend class TaskScheduler;
    friend struct detail::Promise<T>;
    explicit TaskOf(std::shared_ptr<detail::TaskState<T>> s) : state(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state;
};

using Task = TaskOf<void>;
template <typename T>
using ValueTask = TaskOf<T>;

template <typename T>
TaskOf<T> detail::Promise<T>::get_return_object() {
    return TaskOf<T>(std::static_pointer_cast<TaskState<T>>(state));
}
inline TaskOf<void> detail::Promise<void>::get_return_object() {
    return TaskOf<void>(std::static_pointer_cast<TaskState<void>>(state));
}

// One wait served by a scheduler. Made by NextFrame(), Delay(), ... and awaited at once.
class [[nodiscard]] Wait {
public:
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> awaiting) {
        return Suspend(awaiting.promise().state);
    }
    void await_resume() const;

private:
    friend class TaskScheduler;
    Wait(TaskScheduler& s, detail::WaitKind k) : scheduler(&s), kind(k) {}
    bool Suspend(const std::shared_ptr<detail::TaskStateBase>& task);

    TaskScheduler* scheduler;
    detail::WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> condition;
    std::shared_ptr<SceneLoad> load;
    detail::TaskStateBase* task = nullptr;
};

// Names a routine started on a component. An empty handle names none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Serves the waits of the world's tasks in the phases of the frame, and owns the frames of the
// tasks that are waiting: destroying it (with the world) destroys them, resuming nothing.
class TaskScheduler final : public WorldSystem {
public:
    using UnobservedHandler = std::function<void(std::exception_ptr)>;

    explicit TaskScheduler(World& w) : WorldSystem(w) {}
    ~TaskScheduler() override;

    Wait NextFrame();
    Wait EndOfFrame();
    Wait Delay(int milliseconds);
    Wait WaitWhile(std::function<bool()> condition);
    Wait WaitUntil(std::function<bool()> condition);
    Wait WaitForFixedUpdate();
    Wait WaitForScene(std::shared_ptr<SceneLoad> load);

    // Frame-stepped routines: the task is owned by the component and stops when the component is
    // disabled or destroyed (also when it is disabled and enabled again before the next wait).
    // Starting one on a component that is not active and enabled stops it at its first wait.
    RoutineHandle StartRoutine(Component& owner, Task routine);
    void StopRoutine(RoutineHandle routine);
    void StopAllRoutines(const Component& owner);
    bool IsRoutineRunning(RoutineHandle routine) const;

    // Tasks currently waiting on this scheduler.
    std::size_t WaitingCount() const;

    // Replaces the handler of failures nobody awaited; returns the previous one. An empty handler
    // brings back the default, which logs the failure as an error.
    static UnobservedHandler SetUnobservedHandler(UnobservedHandler handler);
    // Hands a failure to the handler; cancellations are not failures and are dropped.
    static void ReportUnobserved(std::exception_ptr error) noexcept;

    void PhysicsStep(float fixedDt) override;
    void FrameWaits() override;
    void FrameEnd() override;

private:
    friend class Wait;
    struct Pending {
        std::shared_ptr<detail::TaskStateBase> task;
        detail::WaitKind kind;
        std::int64_t frame = 0; // the frame it began in, or, for end-of-frame waits, the frame it is due
        double seconds = 0.0;
        double elapsed = 0.0;
        std::function<bool()> condition;
        std::shared_ptr<SceneLoad> load;
    };
    struct Routine {
        std::uint64_t id;
        Ref<Component> owner;
        std::shared_ptr<detail::TaskStateBase> task;
    };

    bool Register(const std::shared_ptr<detail::TaskStateBase>& task, Wait& wait);
    bool IsDue(Pending& pending);
    static void Resume(const std::shared_ptr<detail::TaskStateBase>& task);
    static void EndStopped(std::vector<Pending>& list);
    void PruneRoutines();

    std::vector<Pending> frameWaits;
    std::vector<Pending> physicsWaits;
    std::vector<Pending> endWaits;
    std::vector<Routine> routines;
    std::uint64_t lastRoutineId = 0;
    std::int64_t endOfFrameDone = 0; // last frame whose end-of-frame waits have run
};

// The same waits on the current world's scheduler.
Wait NextFrame();
Wait EndOfFrame();
Wait Delay(int milliseconds);
Wait WaitWhile(std::function<bool()> condition);
Wait WaitUntil(std::function<bool()> condition);
Wait WaitForFixedUpdate();
Wait WaitForScene(std::shared_ptr<SceneLoad> load);
// Lets a task write `co_await world.LoadSceneAsync(name);`.
Wait operator co_await(std::shared_ptr<SceneLoad> load);

// Routines on the scheduler of the component's world.
RoutineHandle StartRoutine(Component& owner, Task routine);
void StopRoutine(Component& owner, RoutineHandle routine);
void StopAllRoutines(Component& owner);

} // namespace engine
