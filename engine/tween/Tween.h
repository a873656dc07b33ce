// Tweens: values moved over time by the frame loop, in its tween phase (phase 7).
//
// A tween starts by itself. It counts scaled frame time from the frame after the one it was made
// in; in the frame it was made in, its tween phase shows its start (after any delay, a tween reads
// its start values at the moment it begins, so tweens appended one after another chain up). Once
// it has completed, or has been killed, it never runs again, and its handles read as inactive.
//
// A tween that acts on a scene object holds a checked reference to it and dies, without completing
// and without touching it, once the object is gone. SetLink ties any tween to an object the same
// way. A sequence is a tween that plays other tweens and callbacks on one timeline; the tweens it
// takes over are played by it only.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

enum class Ease { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
                  InBack, OutBack, InOutBack };
// What a tween eases with unless told otherwise. Sequences play their timeline linearly.
constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for a linear fraction t in [0, 1]; 0 and 1 map to themselves.
float EaseValue(Ease ease, float t);

enum class LoopType { Restart };

namespace detail {
class TweenCore;
class SequenceCore;
} // namespace detail

// A checked handle: safe to keep after the tween ended; then every call does nothing.
class Tween {
public:
    Tween() = default;

    // Not yet completed nor killed.
    bool IsActive() const;
    // Length of one loop, without the delay.
    float Duration() const;

    Tween& SetEase(Ease ease);
    // loops = -1 repeats forever (and never completes); inside a sequence that counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    Tween& OnComplete(std::function<void()> callback);
    // Runs once when the tween ends for any reason: completion (after OnComplete), Kill with or
    // without completing, its object gone (noticed in the next tween phase), KillAll, or the end of
    // the sequence that plays it. A tween that has already ended ignores the call. Not run when the
    // world itself goes away with tweens still playing.
    Tween& OnKill(std::function<void()> callback);
    // The tween is killed, without completing, once the object is gone.
    Tween& SetLink(const GameObject& object);

    // Stops for good. With complete, first jumps to the end values and runs the completion callback
    // (a sequence's own callbacks are skipped on the jump).
    void Kill(bool complete = false);

protected:
    friend class Sequence;
    friend class TweenSystem;
    explicit Tween(std::shared_ptr<detail::TweenCore> c) : core(c) {}
    std::shared_ptr<detail::TweenCore> Lock() const { return core.lock(); }
    std::weak_ptr<detail::TweenCore> core;
};

class Sequence : public Tween {
public:
    Sequence() = default;

    // Adds at the end of the timeline.
    Sequence& Append(const Tween& tween);
    // Adds to play together with the tween appended (or joined) last.
    Sequence& Join(const Tween& tween);
    // Adds at a given time of the timeline.
    Sequence& Insert(float time, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float time, std::function<void()> callback);

private:
    friend class TweenSystem;
    explicit Sequence(std::shared_ptr<detail::TweenCore> c) : Tween(std::move(c)) {}
    std::shared_ptr<detail::SequenceCore> LockSequence() const;
};

// Plays the world's tweens in the tween phase.
class TweenSystem final : public WorldSystem {
public:
    explicit TweenSystem(World& w) : WorldSystem(w) {}
    ~TweenSystem() override;

    Tween Add(std::shared_ptr<detail::TweenCore> core);
    Sequence CreateSequence();
    void KillAll(bool complete = false);
    // Tweens played directly by the system (not those inside sequences).
    std::size_t ActiveCount() const;

    void Tweens() override;

private:
    void Prune();
    std::vector<std::shared_ptr<detail::TweenCore>> tweens;
    bool playing = false; // inside Tweens(): the list is pruned once the pass is over
};

// --- tweens of a transform (played by the tween system of the transform's world) ---
Tween Move(Transform& target, const Vec3& end, float duration);
Tween MoveX(Transform& target, float end, float duration);
Tween MoveY(Transform& target, float end, float duration);
Tween MoveZ(Transform& target, float end, float duration);
Tween LocalMove(Transform& target, const Vec3& end, float duration);
Tween LocalMoveX(Transform& target, float end, float duration);
Tween LocalMoveY(Transform& target, float end, float duration);
Tween LocalMoveZ(Transform& target, float end, float duration);
// Moves to end along `jumps` arcs that rise `power` above the straight path; the arcs follow the
// linear time, the ease applies to the way along the path.
Tween Jump(Transform& target, const Vec3& end, float power, int jumps, float duration);
Tween LocalJump(Transform& target, const Vec3& end, float power, int jumps, float duration);
Tween ScaleTo(Transform& target, const Vec3& end, float duration);
Tween ScaleTo(Transform& target, float end, float duration);
Tween Rotate(Transform& target, const Quat& end, float duration);
Tween LocalRotate(Transform& target, const Quat& end, float duration);

// --- tweens of a value (played by the current world's tween system) ---
// A float reached through a getter and a setter: a named material property, a counter, ...
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
// The same, for an alpha (of a material, a canvas group, a graphic).
Tween Fade(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Sequence CreateSequence();

} // namespace engine
