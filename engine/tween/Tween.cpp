/*
 * Moves values over time. A core holds the timing, loops, callbacks and end state of one tween,
 * and its subclasses turn a fraction from 0 to 1 into writes to a transform, a setter or a
 * timeline of other cores. In each pass the system adds the frame time to a core's elapsed time
 * and hands it to Goto, which reads the start values once the delay is over, then eases and
 * applies. Handles are weak; the system's list or a sequence's items own the cores. A core taken
 * over by a sequence is driven by that sequence and pruned from the list. A sequence has to be
 * filled before it starts, because later additions are refused.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// --- easing ---

float EaseValue(Ease ease, float t) {
    // Out-of-range input is pinned here, so the curves below need to hold only on [0, 1].
    t = Clamp01(t);
    constexpr float back = 1.70158f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine: return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    // The second half mirrors the first: t = 0.75 gives 1 - 0.5 * 0.5 / 2 = 0.875, and both halves
    // meet at 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::InOutCubic:
        return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(2.0f - 2.0f * t, 3.0f) / 2.0f;
    // The back curves leave [0, 1] on purpose: at t = 0.5 InBack gives about -0.088 and OutBack
    // about 1.088. Code that receives an eased fraction must not assume it stays in range.
    case Ease::InBack: return (back + 1.0f) * t * t * t - back * t * t;
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return 1.0f + (back + 1.0f) * u * u * u + back * u * u;
    }
    case Ease::InOutBack: {
        const float c = back * 1.525f;
        return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
                        : (std::pow(2.0f * t - 2.0f, 2.0f) * ((c + 1.0f) * (t * 2.0f - 2.0f) + c) + 2.0f) / 2.0f;
    }
    }
    return t;
}

// --- cores ---

namespace detail {

// A core is in play until killed or complete is set, and a completing kill sets both. killed is
// final, while a looping sequence clears complete to play its children again.
class TweenCore {
public:
    // A negative duration becomes 0, which with finite loops completes on the first step after the
    // delay.
    TweenCore(float duration_, Ease ease_) : duration(std::max(duration_, 0.0f)), ease(ease_) {}
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    virtual float LoopDuration() const { return duration; }
    float TotalDuration() const {
        return loops < 0 ? std::numeric_limits<float>::infinity() : delay + LoopDuration() * static_cast<float>(loops);
    }
    bool IsActive() const { return !killed && !complete; }
    bool IsFinished() const { return !IsActive(); }

    // Shows the tween at `time` seconds after its own start (its delay included). Time only grows,
    // but for rewinds of a looping sequence.
    void Goto(float time) {
        if (!IsActive()) return;
        // Checked before the delay and before any read or write, so a tween still waiting also
        // dies with its object.
        if (LinkGone() || TargetGone()) {
            MarkKilled();
            return;
        }
        // Nothing is read during the delay, so changes made to the value in that time become part
        // of the start values.
        if (time < delay) return;
        const float active = time - delay;
        if (!started) {
            started = true;
            Startup();
        }
        const float length = LoopDuration();
        // The tolerance absorbs rounding of summed frame times: with one loop of 0.3 s, 0.299995 s
        // already counts as the end. A looping-forever tween (loops below 0) skips this branch.
        if (loops >= 0 && active + kEpsilon >= length * static_cast<float>(loops)) {
            Show(1.0f);
            // Set before the callback runs, so handles already read as inactive inside it and a
            // completing kill from there does nothing.
            complete = true;
            if (onComplete) onComplete();
            Ended();
            return;
        }
        // With a length of 2 and a delay of 0.5, time 3.0 gives active 2.5, loop 1 and a shown
        // fraction of 0.25. Zero length stays in loop 0, which avoids the division and shows the
        // end value.
        const int loop = length > 0.0f ? static_cast<int>(std::floor(active / length)) : 0;
        if (loop > currentLoop) {
            Show(1.0f); // finish the loop that ended before starting over
            // The index is taken over directly, so a long frame that spans several loops finishes
            // and rewinds once, not once per loop.
            currentLoop = loop;
            Rewind();
        }
        Show(length > 0.0f ? (active - static_cast<float>(loop) * length) / length : 1.0f);
    }

    void KillCompleting() {
        if (!IsActive()) return;
        // With the object gone there is nothing to jump to, so the tween is killed without its
        // completion callback.
        if (!LinkGone() && !TargetGone()) {
            // A tween killed during its delay still needs its start values, because applying the
            // end fraction interpolates from them.
            if (!started) {
                started = true;
                Startup();
            }
            JumpToEnd();
            complete = true;
            if (onComplete) onComplete();
        }
        MarkKilled();
    }

    void MarkKilled() {
        // Also takes effect on a completed tween: a child of a looping sequence that is killed
        // between two plays is not played again.
        killed = true;
        Ended();
    }

    // The one way out of play, whatever ended it: the kill callback runs once, after any completion
    // callback, and the tweens a sequence still holds end with it.
    void Ended() {
        if (endNotified) return;
        // Set before any callback, so a kill issued from one of them cannot enter this twice.
        // Children end first, so their kill callbacks run before the sequence's own.
        endNotified = true;
        EndChildren();
        if (onKill) {
            // Moved out before the call, so whatever the callback captured is released once it
            // returns.
            const auto callback = std::move(onKill);
            onKill = nullptr;
            callback();
        }
    }

    // linked is kept apart from link so that a null life block counts as gone rather than as never
    // linked.
    bool LinkGone() const { return linked && (!link || !link->alive); }

    // Settings.
    float duration;
    float delay = 0.0f;
    int loops = 1;
    Ease ease;
    std::function<void()> onComplete;
    std::function<void()> onKill;
    std::shared_ptr<const LifeBlock> link;
    bool linked = false;

    // Play state.
    bool killed = false;
    bool complete = false;
    bool started = false;
    // Set when a sequence takes the tween over; the system then skips it and drops it from its
    // list.
    bool nested = false;
    // Stays set through replays, so a child of a looping sequence reports its end once, not in
    // each loop.
    bool endNotified = false;
    std::int64_t createdFrame = 0;
    // A double, so that adding many small frame steps loses little precision; it is narrowed to
    // float only for Goto.
    double elapsed = 0.0; // played time of a tween the system plays directly
    int currentLoop = 0;

    static constexpr float kEpsilon = 1e-5f;

    // Both fractions are passed on because some tweens need the unwarped one: the arcs of a jump
    // and the timeline of a sequence follow linear time.
    void Show(float fraction) { Apply(fraction, EaseValue(ease, fraction)); }

    // Reads the start values.
    virtual void Startup() {}
    virtual void Apply(float linear, float eased) = 0;
    virtual bool TargetGone() const { return false; }
    // Called when a new loop begins; the loop's own value is shown right after.
    virtual void Rewind() {}
    // Bypasses the ease, so the end value is reached exactly and not within the rounding of a
    // curve.
    virtual void JumpToEnd() { Apply(1.0f, 1.0f); }
    // A sequence kills what it still plays when it ends.
    virtual void EndChildren() {}

    // For replays inside a looping sequence.
    virtual void ResetForReplay() {
        // started and the start values are left alone, so a replay begins from the values of the
        // first play instead of from where that play ended.
        complete = false;
        currentLoop = 0;
    }
    virtual void ShowStart() {
        // An unstarted tween has not read its start values, and showing it would write defaults.
        if (started && !killed) Show(0.0f);
    }

    // Jumps to the end values without any callback; for the completing kill of a sequence.
    void FinishQuietly() {
        if (!IsActive()) return;
        if (LinkGone() || TargetGone()) {
            MarkKilled();
            return;
        }
        if (!started) {
            started = true;
            Startup();
        }
        JumpToEnd();
        complete = true;
        // The completion callback is skipped on this path, but the kill callback still runs from
        // here.
        Ended();
    }
};

namespace {

enum class Channel { Position, LocalPosition, Scale };
// Bit flags: kAll is 1 + 2 + 4.
enum Axes : unsigned { kX = 1, kY = 2, kZ = 4, kAll = 7 };

Vec3 Read(const Transform& t, Channel c) {
    switch (c) {
    case Channel::Position: return t.Position();
    case Channel::LocalPosition: return t.LocalPosition();
    case Channel::Scale: return t.LocalScale();
    }
    return {};
}

void Write(Transform& t, Channel c, const Vec3& v) {
    switch (c) {
    case Channel::Position: t.SetPosition(v); break;
    case Channel::LocalPosition: t.SetLocalPosition(v); break;
    case Channel::Scale: t.SetLocalScale(v); break;
    }
}

// The target is a checked reference. Goto, KillCompleting and FinishQuietly ask TargetGone before
// they apply, which is what lets subclasses dereference it without a test.
class TransformTween : public TweenCore {
public:
    TransformTween(Transform& t, float d) : TweenCore(d, kDefaultEase), target(&t) {}

protected:
    bool TargetGone() const override { return !target; }
    Ref<Transform> target;
};

class VectorTween final : public TransformTween {
public:
    VectorTween(Transform& t, Channel c, unsigned a, const Vec3& e, float d)
        : TransformTween(t, d), channel(c), axes(a), end(e) {}

private:
    void Startup() override { from = Read(*target, channel); }
    void Apply(float, float eased) override {
        const Vec3 goal = Lerp(from, end, eased);
        // Only the tweened axes are written, so tweens of other axes can run alongside.
        Vec3 v = axes == kAll ? goal : Read(*target, channel);
        if (axes & kX) v.x = goal.x;
        if (axes & kY) v.y = goal.y;
        if (axes & kZ) v.z = goal.z;
        Write(*target, channel, v);
    }

    Channel channel;
    unsigned axes;
    Vec3 end;
    Vec3 from;
};

class JumpTween final : public TransformTween {
public:
    // A jump count below 1 counts as one jump.
    JumpTween(Transform& t, Channel c, const Vec3& e, float p, int j, float d)
        : TransformTween(t, d), channel(c), end(e), power(p), jumps(std::max(j, 1)) {}

private:
    void Startup() override { from = Read(*target, channel); }
    void Apply(float linear, float eased) override {
        Vec3 v = Lerp(from, end, eased);
        const float along = linear * static_cast<float>(jumps);
        const float u = along - std::floor(along); // 0 at each landing, so the last one is exact
        // The parabola 4u(1 - u) is 0 at both ends and 1 in the middle. With 2 jumps and power 3,
        // linear 0.25 gives u = 0.5 and a rise of 3, and linear 0.5 gives u = 0, a landing.
        v.y += power * 4.0f * u * (1.0f - u);
        Write(*target, channel, v);
    }

    Channel channel;
    Vec3 end;
    float power;
    int jumps;
    Vec3 from;
};

class RotationTween final : public TransformTween {
public:
    RotationTween(Transform& t, bool l, const Quat& e, float d) : TransformTween(t, d), local(l), end(e) {}

private:
    void Startup() override { from = local ? target->LocalRotation() : target->Rotation(); }
    void Apply(float, float eased) override {
        const Quat q = Slerp(from, end, eased);
        if (local) {
            target->SetLocalRotation(q);
        } else {
            target->SetRotation(q);
        }
    }

    bool local;
    Quat end;
    Quat from;
};

// Knows nothing of what its functions refer to; if they capture a scene object, SetLink is what
// ends the tween with it. Without a getter it starts from 0, and without a setter it just runs its
// time and callbacks.
class FloatTween final : public TweenCore {
public:
    FloatTween(std::function<float()> g, std::function<void(float)> s, float e, float d)
        : TweenCore(d, kDefaultEase), getter(std::move(g)), setter(std::move(s)), end(e) {}

private:
    void Startup() override { from = getter ? getter() : 0.0f; }
    void Apply(float, float eased) override {
        if (setter) setter(LerpF(from, end, eased));
    }

    std::function<float()> getter;
    std::function<void(float)> setter;
    float end;
    float from = 0.0f;
};

} // namespace

// Keeps its items sorted by start time and turns its own linear fraction back into seconds to
// drive them. It is a core itself, so sequences nest, loop and take a delay like other tweens.
class SequenceCore final : public TweenCore {
public:
    SequenceCore() : TweenCore(0.0f, Ease::Linear) {}

    // Computed anew from the items on each call, so a delay or loop count set on a child after it
    // joined still counts. A 2 s tween with a 0.5 s delay at 0 and a callback at 3 give 3.
    float LoopDuration() const override {
        float end = intervalEnd;
        for (const auto& item : items) {
            end = std::max(end, item.start + (item.tween ? ChildLength(*item.tween) : 0.0f));
        }
        return end;
    }

    bool Add(float start, std::shared_ptr<TweenCore> tween, std::function<void()> callback) {
        // The fixed item list after the start is also what keeps the item reference in Apply valid
        // while callbacks run.
        if (started) {
            Log::Error("A sequence cannot change once it has started; the addition is ignored");
            return false;
        }
        if (tween) {
            // A tween that has begun, ended or joined a sequence already cannot be placed on a new
            // timeline, nor can a sequence join itself.
            if (tween.get() == this || tween->nested || tween->started || !tween->IsActive()) {
                Log::Error("Only a fresh tween can join a sequence; the addition is ignored");
                return false;
            }
            tween->nested = true;
        }
        // Each accepted addition moves this, callbacks and inserts included, so a following Join
        // starts at that time. Negative times become 0.
        lastStart = std::max(start, 0.0f);
        // upper_bound puts an item after those with the same start, so equal starts play in the
        // order they were added.
        const auto at = std::upper_bound(items.begin(), items.end(), lastStart,
                                         [](float t, const Item& item) { return t < item.start; });
        items.insert(at, Item{lastStart, std::move(tween), std::move(callback), false});
        return true;
    }

    float intervalEnd = 0.0f;
    float lastStart = 0.0f;

private:
    struct Item {
        float start;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
        bool fired;
    };

    // A child with delay 0.5, length 1 and 3 loops takes 3.5 s. An endless one is measured as a
    // single loop, matching how Apply plays it.
    static float ChildLength(const TweenCore& t) {
        return t.delay + t.LoopDuration() * static_cast<float>(std::max(t.loops, 1));
    }

    void Apply(float linear, float) override {
        const float time = linear * LoopDuration();
        // Index loop: a callback may kill this sequence, which leaves the items in place.
        for (std::size_t i = 0; i < items.size() && !killed; ++i) {
            Item& item = items[i];
            // The tolerance lets an item at the very end of the timeline run even if the
            // multiplication above lands a hair short of its start.
            if (time + kEpsilon < item.start) continue;
            if (item.tween) {
                // Infinite loops inside a sequence play once.
                if (item.tween->loops < 0) item.tween->loops = 1;
                // Receives times beyond the child's end too: the first one completes it, and later
                // ones return at once because it is inactive.
                item.tween->Goto(time - item.start);
            } else if (!item.fired) {
                // Marked before the call, so the callback runs once per loop even if it throws or
                // leads back here.
                item.fired = true;
                if (item.callback) item.callback();
            }
        }
    }

    void Rewind() override {
        // Start values are shown as well as reset, because a child whose start time lies later in
        // the new loop would otherwise keep its old end value until then.
        ResetItems();
        ShowStart();
    }

    void ResetForReplay() override {
        TweenCore::ResetForReplay();
        ResetItems();
    }

    void ShowStart() override {
        // Latest first, so that the earliest tween of a value has the last word.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (it->tween) it->tween->ShowStart();
        }
    }

    void JumpToEnd() override {
        for (auto& item : items) {
            // Marks pending callbacks as done without running them. Children finish in start
            // order, so one that has not started reads its start from the end values of those
            // before it.
            item.fired = true;
            if (item.tween) item.tween->FinishQuietly();
        }
    }

    void EndChildren() override {
        for (auto& item : items) {
            // Completed children have already reported their end and are left as they are.
            if (item.tween && item.tween->IsActive()) item.tween->MarkKilled();
        }
    }

    void ResetItems() {
        for (auto& item : items) {
            item.fired = false;
            // A killed child stays out of later loops.
            if (item.tween && !item.tween->killed) item.tween->ResetForReplay();
        }
    }

    std::vector<Item> items;
};

} // namespace detail

// --- handles ---

bool Tween::IsActive() const {
    // The lock fails once the system has pruned the core and no sequence holds it, so an old
    // handle reads as inactive.
    const auto c = Lock();
    return c && c->IsActive();
}

float Tween::Duration() const {
    const auto c = Lock();
    return c ? c->LoopDuration() : 0.0f;
}

Tween& Tween::SetEase(Ease ease) {
    // Takes effect at the next shown step, even in the middle of a tween.
    if (const auto c = Lock()) c->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType /*type*/) {
    // Any negative count becomes -1 and 0 becomes 1.
    if (const auto c = Lock()) c->loops = loops < 0 ? -1 : std::max(loops, 1);
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (const auto c = Lock()) c->delay = std::max(seconds, 0.0f);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (const auto c = Lock()) c->onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (const auto c = Lock(); c && c->IsActive()) c->onKill = std::move(callback);
    return *this;
}

Tween& Tween::SetLink(const GameObject& object) {
    if (const auto c = Lock()) {
        // Only the life block is kept, so checking the link does not touch the object itself. A
        // second call replaces the first link.
        c->link = object.LifeBlock();
        c->linked = true;
    }
    return *this;
}

void Tween::Kill(bool complete) {
    // The local pointer keeps the core alive while its callbacks run, whatever they do to its
    // owners.
    const auto c = Lock();
    if (!c) return;
    if (complete) {
        c->KillCompleting();
    } else {
        c->MarkKilled();
    }
}

std::shared_ptr<detail::SequenceCore> Sequence::LockSequence() const {
    // The unchecked cast holds because the constructor that takes a core is private and
    // CreateSequence calls it with a SequenceCore.
    return std::static_pointer_cast<detail::SequenceCore>(Lock());
}

Sequence& Sequence::Append(const Tween& tween) {
    if (const auto s = LockSequence(); s && s->IsActive()) {
        // The current length is the start of the new item: after a 2 s tween and a 0.5 s interval
        // it begins at 2.5.
        if (const auto t = tween.Lock()) s->Add(s->LoopDuration(), t, {});
    }
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (const auto s = LockSequence(); s && s->IsActive()) {
        if (const auto t = tween.Lock()) s->Add(s->lastStart, t, {});
    }
    return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
    if (const auto s = LockSequence(); s && s->IsActive()) {
        if (const auto t = tween.Lock()) s->Add(time, t, {});
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (const auto s = LockSequence(); s && s->IsActive() && !s->started) {
        // Moves the end of the timeline without adding an item, so a trailing interval also
        // counts, and repeated calls add up.
        s->intervalEnd = s->LoopDuration() + std::max(seconds, 0.0f);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // A callback has no length, so a tween appended next starts at the same time, just after it in
    // order.
    if (const auto s = LockSequence(); s && s->IsActive()) s->Add(s->LoopDuration(), nullptr, std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> callback) {
    if (const auto s = LockSequence(); s && s->IsActive()) s->Add(time, nullptr, std::move(callback));
    return *this;
}

// --- the system ---

TweenSystem::~TweenSystem() = default;

Tween TweenSystem::Add(std::shared_ptr<detail::TweenCore> core) {
    // Tweens compares this frame with the current one to hold back the first time step.
    core->createdFrame = world.Time().frameCount;
    tweens.push_back(core);
    return Tween(std::move(core));
}

Sequence TweenSystem::CreateSequence() {
    auto core = std::make_shared<detail::SequenceCore>();
    // Registered like any tween, so it starts by itself. If still empty in its first tween phase,
    // it completes there.
    Add(core);
    return Sequence(std::move(core));
}

void TweenSystem::KillAll(bool complete) {
    // Completion callbacks may make new tweens; those live on.
    const auto current = tweens;
    for (const auto& t : current) {
        // Children are ended by the sequence that holds them.
        if (t->nested) continue;
        if (complete) {
            t->KillCompleting();
        } else {
            t->MarkKilled();
        }
    }
    // During a pass the list is walked by index up to a fixed count, so erasing here would shift
    // entries; that pass prunes when it is over.
    if (!playing) Prune();
}

std::size_t TweenSystem::ActiveCount() const {
    // Ended and nested tweens can remain in the list until the next prune, hence the filter.
    return static_cast<std::size_t>(
        std::count_if(tweens.begin(), tweens.end(), [](const auto& t) { return !t->nested && t->IsActive(); }));
}

void TweenSystem::Tweens() {
    const std::int64_t frame = world.Time().frameCount;
    const double dt = world.DeltaTime();
    // Tweens made by callbacks during this pass start in the next one.
    const std::size_t count = tweens.size();
    playing = true;
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, because a callback may add a tween and make the vector move its elements.
        const auto t = tweens[i];
        if (t->nested || !t->IsActive()) continue;
        // A tween made in frame 10 before this pass is shown at 0 there and advances from frame 11
        // on.
        if (frame > t->createdFrame) t->elapsed += dt;
        try {
            // An exception from a getter, setter or callback ends just this tween, and the others
            // still get their step.
            t->Goto(static_cast<float>(t->elapsed));
        } catch (const std::exception& e) {
            Log::Error(std::string("Tween failed and was killed: ") + e.what());
            t->MarkKilled();
        } catch (...) {
            Log::Error("Tween failed and was killed: unknown exception");
            t->MarkKilled();
        }
    }
    playing = false;
    Prune();
}

void TweenSystem::Prune() {
    // Dropping a nested tween does not end it, since its sequence's item owns it too.
    std::erase_if(tweens, [](const auto& t) { return t->nested || !t->IsActive(); });
}

// --- factories ---

namespace {

TweenSystem& SystemOf(const Transform& t) { return t.GetWorld().System<TweenSystem>(); }

Tween AddVector(Transform& t, detail::Channel c, unsigned axes, const Vec3& end, float duration) {
    return SystemOf(t).Add(std::make_shared<detail::VectorTween>(t, c, axes, end, duration));
}

// Fills all components; for single-axis tweens the mask discards the other two, and the uniform
// ScaleTo uses all three.
Vec3 Axis(float v) { return {v, v, v}; }

} // namespace

using detail::Channel;

Tween Move(Transform& t, const Vec3& end, float d) { return AddVector(t, Channel::Position, detail::kAll, end, d); }
Tween MoveX(Transform& t, float end, float d) { return AddVector(t, Channel::Position, detail::kX, Axis(end), d); }
Tween MoveY(Transform& t, float end, float d) { return AddVector(t, Channel::Position, detail::kY, Axis(end), d); }
Tween MoveZ(Transform& t, float end, float d) { return AddVector(t, Channel::Position, detail::kZ, Axis(end), d); }
Tween LocalMove(Transform& t, const Vec3& end, float d) {
    return AddVector(t, Channel::LocalPosition, detail::kAll, end, d);
}
Tween LocalMoveX(Transform& t, float end, float d) {
    return AddVector(t, Channel::LocalPosition, detail::kX, Axis(end), d);
}
Tween LocalMoveY(Transform& t, float end, float d) {
    return AddVector(t, Channel::LocalPosition, detail::kY, Axis(end), d);
}
Tween LocalMoveZ(Transform& t, float end, float d) {
    return AddVector(t, Channel::LocalPosition, detail::kZ, Axis(end), d);
}
Tween ScaleTo(Transform& t, const Vec3& end, float d) { return AddVector(t, Channel::Scale, detail::kAll, end, d); }
Tween ScaleTo(Transform& t, float end, float d) { return AddVector(t, Channel::Scale, detail::kAll, Axis(end), d); }

Tween Jump(Transform& t, const Vec3& end, float power, int jumps, float d) {
    return SystemOf(t).Add(std::make_shared<detail::JumpTween>(t, Channel::Position, end, power, jumps, d));
}
Tween LocalJump(Transform& t, const Vec3& end, float power, int jumps, float d) {
    return SystemOf(t).Add(std::make_shared<detail::JumpTween>(t, Channel::LocalPosition, end, power, jumps, d));
}

Tween Rotate(Transform& t, const Quat& end, float d) {
    return SystemOf(t).Add(std::make_shared<detail::RotationTween>(t, false, end, d));
}
Tween LocalRotate(Transform& t, const Quat& end, float d) {
    return SystemOf(t).Add(std::make_shared<detail::RotationTween>(t, true, end, d));
}

Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
    // There is no transform to name a world here, so the world current at the time of the call
    // plays the tween.
    return World::Current().System<TweenSystem>().Add(
        std::make_shared<detail::FloatTween>(std::move(getter), std::move(setter), end, d));
}

Tween Fade(std::function<float()> getter, std::function<void(float)> setter, float end, float d) {
    // Values are passed through without clamping to an alpha range.
    return To(std::move(getter), std::move(setter), end, d);
}

Sequence CreateSequence() { return World::Current().System<TweenSystem>().CreateSequence(); }

} // namespace engine
