// The Animator's playback: parameters, the state machine, pose blending and events.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

#include "engine/animation/Animation.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Turns an animator controller into local transforms and named events, one evaluation per animator
// per frame. The system calls each live animator's Evaluate, which fetches the runtime through Rt,
// rebinding if the controller has changed, and runs Step: playback time advances and collects
// events, a transition may start or a fade may end, then the pose is mixed and written. Events are
// delivered only after the pose is in place, because a receiver may change or destroy the
// animator. Parameter setters merely store values, which transitions and blend weights read at the
// next evaluation.
struct ParameterValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
};

// Fills all three forms from the one float default, so 2.7 gives f = 2.7, i = 2 and b = true.
// Later each setter changes only the field of its own kind, and the others keep these values.
ParameterValue FromDefault(const AnimatorParameter& p) {
    ParameterValue v;
    v.f = p.defaultValue.value;
    v.i = static_cast<int>(p.defaultValue.value);
    v.b = p.defaultValue.value != 0.0f;
    return v;
}

const char* KindName(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Float: return "a Float";
    case AnimatorParameterType::Int: return "an Int";
    case AnimatorParameterType::Bool: return "a Bool";
    case AnimatorParameterType::Trigger: return "a Trigger";
    }
    return "a parameter";
}

} // namespace

namespace animation_detail {

// A controller with its names resolved to indices once, so that evaluation never searches by name.
// Whatever does not resolve (possible only in controllers built by code) is left out. One is shared
// by all the animators of a world that play the controller, so that a crowd's state machines read
// one copy.
struct CompiledCondition {
    // Index into the controller's parameters and, equally, into Runtime::values, which has the
    // same order.
    int parameter = -1;
    AnimatorParameterType type = AnimatorParameterType::Float;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct CompiledTransition {
    int to = -1;
    std::vector<CompiledCondition> conditions;
    // While this is set, exitTime is a lower limit on the current state's time and the conditions
    // must hold as well.
    bool hasExitTime = false;
    // In passes of the state being left, not seconds: 0.75 is three quarters through the first
    // pass, 2.5 is halfway through the third.
    float exitTime = 1.0f;
    // Fade length in seconds of the animator's scaled step. Zero or less switches at once, without
    // a fade.
    float duration = 0.0f;
    // Consulted only for transitions in fromAny; a state's own transition back to itself is taken
    // whenever it is ready.
    bool canTransitionToSelf = false;
};

struct CompiledController {
    // Hashes of the parameter names in the controller's order, so a position found here also
    // indexes its parameters and values.
    std::vector<std::int32_t> parameterIds;
    std::vector<CompiledTransition> fromAny;
    // Indexed by source state. The lists keep the controller's order, which matters because the
    // first ready transition wins.
    std::vector<std::vector<CompiledTransition>> fromState;
    std::vector<std::pair<int, int>> blendParameters; // per state: x, y
    int defaultState = -1;
};

// Gives nothing when the target is unknown, or when there are neither conditions nor an exit time,
// since such a transition would be ready at every evaluation.
std::optional<CompiledTransition> CompileTransition(const AnimatorController& c, const AnimatorTransition& t) {
    CompiledTransition out;
    out.to = c.FindState(t.to);
    if (out.to < 0 || (t.conditions.empty() && !t.hasExitTime)) return std::nullopt;
    for (const AnimatorCondition& cond : t.conditions) {
        const int p = c.FindParameter(cond.parameter);
        // One unknown parameter discards the whole transition. Dropping just the condition would
        // let the transition fire on fewer conditions than it was given.
        if (p < 0) return std::nullopt;
        out.conditions.push_back({p, c.parameters[static_cast<std::size_t>(p)].type, cond.mode, cond.threshold});
    }
    out.hasExitTime = t.hasExitTime;
    out.exitTime = t.exitTime;
    out.duration = t.duration;
    out.canTransitionToSelf = t.canTransitionToSelf;
    return out;
}

CompiledController Compile(const AnimatorController& c) {
    CompiledController out;
    for (const AnimatorParameter& p : c.parameters) out.parameterIds.push_back(Animator::StringToHash(p.name));
    // Sized before the transitions are sorted in, so every state has a list, even an empty one,
    // and can be indexed without a check.
    out.fromState.resize(c.states.size());
    for (const AnimatorTransition& t : c.transitions) {
        auto compiled = CompileTransition(c, t);
        if (!compiled) continue;
        if (t.from == AnimatorController::kAnyState) {
            out.fromAny.push_back(std::move(*compiled));
        } else if (const int from = c.FindState(t.from); from >= 0) {
            out.fromState[static_cast<std::size_t>(from)].push_back(std::move(*compiled));
        }
    }
    for (const AnimatorState& s : c.states) {
        // Exactly one pair is added per state, to keep this list parallel to the states. An index
        // of -1, for a missing parameter or a state without a blend, later reads as 0.
        if (s.blend) out.blendParameters.emplace_back(c.FindParameter(s.blend->parameterX), c.FindParameter(s.blend->parameterY));
        else out.blendParameters.emplace_back(-1, -1);
    }
    out.defaultState = c.DefaultStateIndex();
    return out;
}

} // namespace animation_detail

namespace {

using animation_detail::CompiledCondition;
using animation_detail::CompiledController;
using animation_detail::CompiledTransition;

// Where a state is: its time in passes, and whether it has not advanced yet since it was entered
// (its first advance includes the events at time 0).
struct Playback {
    int state = -1;
    // Grows past 1 instead of wrapping: 2.25 is a quarter into the third pass. Exit times and
    // event collection rely on the whole passes being kept.
    float time = 0.0f;
    bool fresh = true;
};

// A clip of one evaluation. It takes no share of the clip: the controller or the override table
// that holds it (`owner`) stays unchanged until the evaluation has written its pose.
struct WeightedClip {
    const AnimationClip* clip = nullptr;
    const std::shared_ptr<const AnimationClip>* owner = nullptr;
    float weight = 0.0f;
    float clipTime = 0.0f; // seconds into the clip
};

struct PendingEvent {
    float at = 0.0f; // in passes of its state
    // A copy of the name, so it stays valid if a receiver replaces the controller or clip while
    // events are being delivered.
    std::string name;
};

// A node the controller's clips animate, with the values it had before the first of them did, and
// which of its properties some clip has animated (from then on the animator writes them every
// evaluation).
struct Binding {
    Ref<Transform> node;
    const Transform* raw = nullptr; // only to fetch it into the cache ahead of use; `node` says whether it lives
    Vec3 restPosition;
    Quat restRotation;
    Vec3 restScale;
    bool position = false;
    bool rotation = false;
    bool scale = false;
};

// Weighted sums for one binding during one evaluation. Each property has its own weight because a
// clip may animate a node's rotation and leave its position alone.
struct Accumulator {
    Vec3 position;
    float positionWeight = 0.0f;
    // All zeros, not the identity, so that the first rotation added is not pulled towards "no
    // rotation".
    Quat rotation{0, 0, 0, 0};
    float rotationWeight = 0.0f;
    Vec3 scale;
    float scaleWeight = 0.0f;
};

float Dot4(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Adds q with weight w, on the same hemisphere as what is there, so that opposite signs of one
// rotation do not cancel.
void AddRotation(Quat& sum, float& sumWeight, Quat q, float w) {
    // q and -q are the same rotation. The first one added is taken as it is and later ones are
    // flipped to match the sum. The result is not of unit length, so the caller normalizes it at
    // the end.
    if (sumWeight > 0.0f && Dot4(sum, q) < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    sum = {sum.x + q.x * w, sum.y + q.y * w, sum.z + q.z * w, sum.w + q.w * w};
    sumWeight += w;
}

template <typename Key>
std::size_t SegmentOf(const std::vector<Key>& keys, float t) {
    // upper_bound needs the keys in ascending time. It finds the first key later than t, so a t
    // exactly on a key starts the segment that follows it.
    const auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    return static_cast<std::size_t>(it - keys.begin()); // keys[i - 1].time <= t < keys[i].time
}

template <typename Key, typename Mix>
auto SampleKeys(const std::vector<Key>& keys, float t, Mix mix) {
    // The keys must not be empty; Accumulate checks that before sampling. Times outside the keys
    // hold the end values, and these two returns also guarantee that both i - 1 and i are valid
    // below.
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const std::size_t i = SegmentOf(keys, t);
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    // With keys at 0, 1 and 3 seconds and t = 1.5, i is 2 and the mix factor is (1.5 - 1) / (3 -
    // 1) = 0.25.
    return span > 0.0f ? mix(a.value, b.value, (t - a.time) / span) : b.value;
}

Vec3 Sample(const std::vector<Vec3Key>& keys, float t) { return SampleKeys(keys, t, Lerp); }
Quat Sample(const std::vector<QuatKey>& keys, float t) { return SampleKeys(keys, t, Slerp).Normalized(); }

// Events of one clip whose occurrences fall in (from, to] passes, or [from, to] on a state's first
// advance. A looping clip occurs once per pass, at pass k + time / length.
void CollectEvents(const AnimationClip& clip, float from, float to, bool loop, bool fresh, std::vector<PendingEvent>& out) {
    // A state running backwards gives to < from and so raises no events. The length check protects
    // the divisions below.
    if (clip.events.empty() || to < from || clip.length <= 0.0f) return;
    // The start is left out because the previous advance already included it as its end. Only a
    // fresh state counts an event lying exactly on the start.
    const auto passed = [&](float at) { return (at > from || (fresh && at >= from)) && at <= to; };
    if (!loop) {
        // Both ends are held at 1, so an event at the clip's very end fires when time reaches 1.
        // From then on the range is (1, 1], which is empty, and it does not fire again.
        from = std::min(from, 1.0f);
        to = std::min(to, 1.0f);
        for (const AnimationEvent& e : clip.events) {
            if (passed(e.time / clip.length)) out.push_back({e.time / clip.length, e.name});
        }
        return;
    }
    const auto last = static_cast<long long>(std::floor(to));
    // Visits each pass the step touches, so a long step repeats events as often as they occurred.
    // For a 2 second clip with an event at 0.5 s, a step from 0.9 to 1.3 tries 0.25, which is too
    // early, and 1.25, which fires.
    for (auto k = static_cast<long long>(std::floor(std::max(from, 0.0f))); k <= last; ++k) {
        for (const AnimationEvent& e : clip.events) {
            const float at = static_cast<float>(k) + e.time / clip.length;
            if (passed(at)) out.push_back({at, e.name});
        }
    }
}

// Gradient-band weights of a point among the children's points.
void Weights2D(const std::vector<BlendChild>& children, float x, float y, std::vector<float>& w) {
    w.assign(children.size(), 0.0f);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const BlendPosition& pi = children[i].position;
        // Starts at full weight and is lowered by each other child, according to how far the point
        // lies along the line towards it. With children at (0,0) and (1,0) and the point at
        // (0.25,0), the weights are 0.75 and 0.25.
        float h = 1.0f;
        for (std::size_t j = 0; j < children.size(); ++j) {
            if (j == i) continue;
            const BlendPosition& pj = children[j].position;
            const float ex = pj.x - pi.x;
            const float ey = pj.y - pi.y;
            const float len2 = ex * ex + ey * ey;
            // Children at the same point have no direction between them and would divide by zero.
            // They do not limit each other and end up with equal weights.
            if (len2 <= 0.0f) continue;
            h = std::min(h, 1.0f - ((x - pi.x) * ex + (y - pi.y) * ey) / len2);
        }
        // A point beyond another child makes h negative, which means no share at all. The weights
        // need not add up to 1 here; BlendWeights scales them.
        w[i] = std::max(h, 0.0f);
    }
}

// Linear between the two thresholds around v; the end clips beyond them.
void Weights1D(const std::vector<BlendChild>& children, float v, std::vector<float>& w) {
    // Sorts indices rather than children, so that w stays in the children's own order. There must
    // be at least one child, which Clips ensures before it asks for weights.
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return children[a].threshold < children[b].threshold; });
    w.assign(children.size(), 0.0f);
    if (v <= children[order.front()].threshold) {
        w[order.front()] = 1.0f;
        return;
    }
    for (std::size_t k = 1; k < order.size(); ++k) {
        const float lo = children[order[k - 1]].threshold;
        const float hi = children[order[k]].threshold;
        // The thresholds ascend, so the first one not below v closes the segment. For thresholds
        // 0, 2 and 6 and v = 3, t is (3 - 2) / (6 - 2) = 0.25, giving weights 0, 0.75 and 0.25.
        if (v <= hi) {
            const float t = hi > lo ? (v - lo) / (hi - lo) : 1.0f;
            w[order[k - 1]] = 1.0f - t;
            w[order[k]] = t;
            return;
        }
    }
    w[order.back()] = 1.0f;
}

} // namespace

// All that one animator keeps between evaluations. Bind replaces the controller's part: values,
// states and fade. The node bindings and clip tables survive it, because taking rest values anew
// would record an already animated pose as the rest pose.
struct Animator::Runtime {
    explicit Runtime(Animator& o) : self(o) {}

    Animator& self;
    // The address Rt compares on each access. `base` holds a share of the same controller, so the
    // address cannot pass to another controller while it is bound.
    const AnimatorController* bound = nullptr;
    std::shared_ptr<const AnimatorController> base;
    std::shared_ptr<const CompiledController> compiledShared;
    // Null until the first Bind, which does not happen while the animator has no controller. Code
    // that reads it must first have checked `base`.
    const CompiledController* compiled = nullptr;
    // One value per controller parameter, in the controller's order.
    std::vector<ParameterValue> values;
    Playback current;
    // Meaningful only while `fading` is true; Play leaves an old value here when it cancels a
    // fade.
    Playback next;
    bool fading = false;
    float fadeElapsed = 0.0f;
    // Above zero whenever `fading` is true, as Take starts a fade only for a positive duration.
    // WritePose divides by it.
    float fadeDuration = 0.0f;

    std::vector<Binding> bindings;
    // Parallel to `bindings`. Entries are cleared after each pose is written, so an evaluation
    // starts from empty sums.
    std::vector<Accumulator> accumulators;
    std::map<std::string, int, std::less<>> bindingByPath; // -1: no such node
    // Each clip's curve-to-binding table, found by the clip's address (the keys side by side: an
    // animator plays a handful of clips, looked up every evaluation); the table keeps its clip alive.
    struct ClipTable {
        std::shared_ptr<const AnimationClip> clip;
        std::size_t first = 0; // its entries in tableEntries, one per curve: a binding, or -1
        std::size_t count = 0;
    };
    std::vector<const AnimationClip*> clipKeys;
    std::vector<ClipTable> clipTables;
    std::vector<int> tableEntries; // every table's, side by side
    // Keys of the warnings already logged. They are kept when the controller changes, so a problem
    // with the same key is logged once in the animator's lifetime.
    std::set<std::string, std::less<>> warned;
    // Working storage of one evaluation, kept so that a frame of many figures allocates nothing.
    mutable std::vector<float> weightsScratch;
    std::vector<WeightedClip> poseScratch;
    // The clips of each state this evaluation plays, at weight 1, worked out once: advancing and
    // writing the pose read the same parameters and tables. Emptied as an evaluation starts.
    struct StateClips {
        int state = -1;
        std::vector<WeightedClip> clips;
    };
    mutable std::vector<StateClips> stepClips;
    mutable std::size_t stepClipsUsed = 0;

    // --- controller ---

    void Bind(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const CompiledController> compiledFor) {
        base = std::move(controller);
        bound = base.get();
        // Without a controller an empty compiled one stands in, so `compiled` is not null after a
        // Bind and the default state below comes out as -1.
        compiledShared = base ? std::move(compiledFor) : std::make_shared<const CompiledController>();
        compiled = compiledShared.get();
        // Rebinding starts afresh: parameters return to their defaults and playback to the default
        // state, so values set under the previous controller are lost.
        values.clear();
        if (base) {
            for (const AnimatorParameter& p : base->parameters) values.push_back(FromDefault(p));
        }
        current = {compiled->defaultState, 0.0f, true};
        next = {};
        fading = false;
    }

    const AnimatorState* StateAt(int index) const {
        return base && index >= 0 && static_cast<std::size_t>(index) < base->states.size()
                   ? &base->states[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    static const std::string& NameOf(const AnimatorState* s) {
        static const std::string none;
        return s ? s->name : none;
    }

    // --- parameters ---

    int IndexOf(std::string_view name) const { return base ? base->FindParameter(name) : -1; }
    int IndexOf(std::int32_t id) const {
        // A linear search by hash. If two names had the same hash, the first parameter would be
        // found.
        const auto it = std::find(compiled->parameterIds.begin(), compiled->parameterIds.end(), id);
        return it == compiled->parameterIds.end() ? -1 : static_cast<int>(it - compiled->parameterIds.begin());
    }

    static std::string Label(std::string_view name) { return "'" + std::string(name) + "'"; }
    static std::string Label(std::int32_t id) { return "with id " + std::to_string(id); }

    // The value slot of a parameter of one of the accepted kinds; null (after one warning) otherwise.
    // The game sets parameters of every figure every frame: the label is made only for a warning.
    template <typename Key>
    ParameterValue* Find(Key key, std::initializer_list<AnimatorParameterType> kinds) {
        // This check comes before IndexOf because the lookup by id reads `compiled`, which may
        // still be null without a controller.
        if (!base) {
            self.Warn("controller", "has no controller");
            return nullptr;
        }
        const int index = IndexOf(key);
        if (index < 0) {
            const std::string label = Label(key);
            self.Warn("parameter:" + label, "has no parameter " + label);
            return nullptr;
        }
        const AnimatorParameterType type = base->parameters[static_cast<std::size_t>(index)].type;
        // The warning names the first accepted kind, so callers that accept several list the main
        // one first.
        if (std::find(kinds.begin(), kinds.end(), type) == kinds.end()) {
            const std::string label = Label(key);
            self.Warn("kind:" + label, "parameter " + label + " is " + KindName(type) + ", not " + KindName(*kinds.begin()));
            return nullptr;
        }
        // The pointer is good only until the next Bind, which refills the vector; callers use it
        // at once and do not keep it.
        return &values[static_cast<std::size_t>(index)];
    }

    // --- clips of a state ---

    const std::shared_ptr<const AnimationClip>& Resolve(const std::shared_ptr<const AnimationClip>& clip) const {
        // Passes on a reference rather than a share because Clips stores its address as the clip's
        // `owner`. A returned copy would leave that pointer dangling.
        const auto& table = self.overrideController.asset;
        return table ? table->ResolveInPlace(clip) : clip;
    }

    float ParameterFloat(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)].f : 0.0f;
    }

    // Into `w`, which keeps its storage from one evaluation to the next.
    void BlendWeights(int state, std::vector<float>& w) const {
        const AnimatorState& s = *StateAt(state);
        const auto [px, py] = compiled->blendParameters[static_cast<std::size_t>(state)];
        if (s.blend->type == BlendTreeType::Simple1D) Weights1D(s.blend->children, ParameterFloat(px), w);
        else Weights2D(s.blend->children, ParameterFloat(px), ParameterFloat(py), w);
        float sum = 0.0f;
        for (const float v : w) sum += v;
        // With no usable weight the children share evenly, which also avoids dividing by zero.
        // Otherwise weights such as 0.75, 0.75 and 0.5 are divided by their sum, 2, giving 0.375,
        // 0.375 and 0.25.
        if (sum <= 0.0f) {
            w.assign(w.size(), 1.0f / static_cast<float>(w.size()));
            return;
        }
        for (float& v : w) v /= sum;
    }

    // The clips a state plays now, with weights summing to `weight` (times are filled in later).
    void Clips(int state, float weight, std::vector<WeightedClip>& out) const {
        const AnimatorState* s = StateAt(state);
        if (!s) return;
        // A blend without children falls through to the state's own clip, which also keeps
        // BlendWeights from being called with an empty list.
        if (s->blend && !s->blend->children.empty()) {
            std::vector<float>& w = weightsScratch;
            BlendWeights(state, w);
            for (std::size_t i = 0; i < w.size(); ++i) {
                const auto& clip = Resolve(s->blend->children[i].clip.asset);
                // Children without weight are left out, so they raise no events and do not count
                // towards the pass length.
                if (clip && w[i] > 0.0f) out.push_back({clip.get(), &clip, weight * w[i], 0.0f});
            }
        } else if (const auto& clip = Resolve(s->clip.asset)) {
            out.push_back({clip.get(), &clip, weight, 0.0f});
        }
    }

    // Seconds of one pass: the weighted length of the clips; 1 for a state without clips.
    static float PassLength(const std::vector<WeightedClip>& clips) {
        float sum = 0.0f;
        float weights = 0.0f;
        for (const WeightedClip& c : clips) {
            // Clips of 1 s and 2 s at weights 0.25 and 0.75 give a pass of 1.75 s, so a step of
            // 0.35 s moves the state 0.2 of a pass.
            sum += c.clip->length * c.weight;
            weights += c.weight;
        }
        // The result is always above zero, because Advance divides by it.
        return weights > 0.0f && sum > 0.0f ? sum / weights : 1.0f;
    }

    // `first` is the state's first clip, or null.
    bool Loops(int state, const WeightedClip* first) const {
        const AnimatorState* s = StateAt(state);
        // The state's own setting wins if it has one. Otherwise the first playing clip decides for
        // the whole blend, since its clips share one time.
        if (s && s->loop) return *s->loop;
        return first && first->clip->loop;
    }

    // --- playback ---

    const std::vector<WeightedClip>& ClipsOf(int state) const {
        // A state is looked up by index, so when a fade leads from a state to itself both sides
        // share one list. Weights are at 1 here; AddPlayback applies the fade.
        for (std::size_t k = 0; k < stepClipsUsed; ++k) {
            if (stepClips[k].state == state) return stepClips[k].clips;
        }
        // Growing the vector may move the slots, so a returned reference must not be used after
        // asking for another state. Slots are reused between evaluations and keep their storage.
        if (stepClipsUsed == stepClips.size()) stepClips.emplace_back();
        StateClips& slot = stepClips[stepClipsUsed++];
        slot.state = state;
        slot.clips.clear();
        Clips(state, 1.0f, slot.clips);
        return slot.clips;
    }

    void Advance(Playback& p, float step, std::vector<PendingEvent>& events) const {
        const AnimatorState* s = StateAt(p.state);
        if (!s) return;
        const std::vector<WeightedClip>& clips = ClipsOf(p.state);
        const float from = p.time;
        // Time is counted in passes so that clips of different lengths stay in phase. The pass
        // length is taken anew at each step and follows the blend parameters.
        const float to = from + step * s->speed / PassLength(clips);
        const bool loop = Loops(p.state, clips.empty() ? nullptr : &clips.front());
        const std::size_t first = events.size();
        for (const WeightedClip& c : clips) CollectEvents(*c.clip, from, to, loop, p.fresh, events);
        // Clips are collected one after another, so their events must be put in order of time.
        // Only this call's part is sorted; during a fade the outgoing state's events stay ahead of
        // the incoming one's.
        std::stable_sort(events.begin() + static_cast<std::ptrdiff_t>(first), events.end(),
                         [](const PendingEvent& a, const PendingEvent& b) { return a.at < b.at; });
        p.time = to;
        p.fresh = false;
    }

    bool Holds(const CompiledCondition& c) const {
        const ParameterValue& v = values[static_cast<std::size_t>(c.parameter)];
        // Int parameters are kept in `i`, and the float field would still hold their default.
        // Triggers are read through `b`, like Bools.
        const float number = c.type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        switch (c.mode) {
        case AnimatorConditionMode::If: return v.b;
        case AnimatorConditionMode::IfNot: return !v.b;
        case AnimatorConditionMode::Greater: return number > c.threshold;
        case AnimatorConditionMode::Less: return number < c.threshold;
        case AnimatorConditionMode::Equals: return number == c.threshold;
        case AnimatorConditionMode::NotEquals: return number != c.threshold;
        }
        return false;
    }

    bool Ready(const CompiledTransition& t) const {
        // The time is not wrapped, so once a looping state has passed its exit time this check
        // stays open in all later passes.
        if (t.hasExitTime && current.time < t.exitTime) return false;
        return std::all_of(t.conditions.begin(), t.conditions.end(), [this](const auto& c) { return Holds(c); });
    }

    void Take(const CompiledTransition& t) {
        // A trigger is used up by the transition that tests it, and stays set until then. Without
        // this reset it would fire again at a later evaluation.
        for (const CompiledCondition& c : t.conditions) {
            if (c.type == AnimatorParameterType::Trigger) values[static_cast<std::size_t>(c.parameter)].b = false;
        }
        const Playback target{t.to, 0.0f, true};
        if (t.duration <= 0.0f) {
            // WritePose runs after this within the same Step, so an immediate switch already shows
            // the new state at time 0 in this frame.
            current = target;
            return;
        }
        // The target enters at time 0 and is first advanced in the next evaluation; for this one
        // its weight is 0.
        next = target;
        fading = true;
        fadeElapsed = 0.0f;
        fadeDuration = t.duration;
    }

    void TakeFirstReadyTransition() {
        // Transitions from any state are tried before the current state's own, so they win when
        // both are ready.
        for (const CompiledTransition& t : compiled->fromAny) {
            // Without this test, a Bool that stays true would restart the state it leads to at
            // every evaluation.
            if (t.to == current.state && !t.canTransitionToSelf) continue;
            if (Ready(t)) return Take(t);
        }
        if (current.state < 0) return;
        for (const CompiledTransition& t : compiled->fromState[static_cast<std::size_t>(current.state)]) {
            if (Ready(t)) return Take(t);
        }
    }

    // --- the pose ---

    int BindPath(const std::string& path, const std::string& clipName) {
        // Misses are remembered as well, so a path that is not there costs one search and one
        // warning.
        if (const auto it = bindingByPath.find(path); it != bindingByPath.end()) return it->second;
        GameObject* node = self.GetGameObject().FindChild(path);
        if (!node) {
            self.Warn("node:" + path, "has no node '" + path + "' (animated by clip '" + clipName + "')");
            bindingByPath.emplace(path, -1);
            return -1;
        }
        Transform& t = node->GetTransform();
        // The rest values are read here, before WritePose first writes to the node. Reading them
        // later would pick up animated values.
        bindings.push_back({Ref<Transform>(&t), &t, t.LocalPosition(), t.LocalRotation(), t.LocalScale()});
        // Added together with the binding to keep the two vectors the same length.
        accumulators.emplace_back();
        const int index = static_cast<int>(bindings.size()) - 1;
        bindingByPath.emplace(path, index);
        return index;
    }

    // Returns one entry per curve of the clip, building the table the first time the clip plays.
    // The span points into tableEntries, which may move when another clip is bound, so it must be
    // used up before the next call.
    std::span<const int> BindClip(const WeightedClip& played) {
        const auto it = std::find(clipKeys.begin(), clipKeys.end(), played.clip);
        if (it != clipKeys.end()) {
            const ClipTable& t = clipTables[static_cast<std::size_t>(it - clipKeys.begin())];
            return {tableEntries.data() + t.first, t.count};
        }
        const AnimationClip* clip = played.clip;
        const std::size_t first = tableEntries.size();
        for (const AnimationNodeCurves& c : clip->curves) {
            const int index = BindPath(c.path, clip->name);
            // Recorded even when it is -1, because Accumulate pairs entry i with curve i.
            tableEntries.push_back(index);
            if (index < 0) continue;
            Binding& b = bindings[static_cast<std::size_t>(index)];
            // The flags add up over clips and are not cleared, so a property only an earlier clip
            // animated is still written and returns to its rest value.
            b.position = b.position || !c.localPosition.empty();
            b.rotation = b.rotation || !c.localRotation.empty();
            b.scale = b.scale || !c.localScale.empty();
        }
        clipKeys.push_back(clip);
        // The table takes a share of the clip. Otherwise a freed clip's address could be reused
        // and a new clip would find the wrong table.
        clipTables.push_back({*played.owner, first, tableEntries.size() - first});
        return {tableEntries.data() + first, tableEntries.size() - first};
    }

    void AddPlayback(const Playback& p, float weight, std::vector<WeightedClip>& out) const {
        if (weight <= 0.0f) return;
        const std::vector<WeightedClip>& clips = ClipsOf(p.state);
        const bool loop = Loops(p.state, clips.empty() ? nullptr : &clips.front());
        // A looping time of 2.25 plays at 0.25 of a pass, and floor also maps -0.25 to 0.75.
        // Without looping the time is held between 0 and 1, so a finished state keeps its last
        // pose.
        const float passes = loop ? p.time - std::floor(p.time) : std::clamp(p.time, 0.0f, 1.0f);
        // Each clip is sampled at the same fraction of its own length: halfway through a pass,
        // clips of 1 s and 2 s are read at 0.5 s and 1.0 s.
        for (const WeightedClip& c : clips) out.push_back({c.clip, c.owner, weight * c.weight, passes * c.clip->length});
    }

    void Accumulate(const WeightedClip& c) {
        const std::span<const int> table = BindClip(c);
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i] < 0) continue;
            const AnimationNodeCurves& curves = c.clip->curves[i];
            Accumulator& a = accumulators[static_cast<std::size_t>(table[i])];
            if (!curves.localPosition.empty()) {
                a.position += Sample(curves.localPosition, c.clipTime) * c.weight;
                a.positionWeight += c.weight;
            }
            if (!curves.localRotation.empty()) {
                AddRotation(a.rotation, a.rotationWeight, Sample(curves.localRotation, c.clipTime), c.weight);
            }
            if (!curves.localScale.empty()) {
                a.scale += Sample(curves.localScale, c.clipTime) * c.weight;
                a.scaleWeight += c.weight;
            }
        }
    }

    // What the playing clips leave of a property (all of it when none animates it) is the rest value.
    static Vec3 Mixed(const Vec3& sum, float weight, const Vec3& rest) {
        // If the clips add up to 2 at weight 0.25 and the rest value is 4, the result is 2 + 4 *
        // 0.75 = 5. Weights above 1 take nothing from the rest and are divided out instead.
        const Vec3 total = sum + rest * std::max(0.0f, 1.0f - weight);
        return total / std::max(weight, 1.0f);
    }

    void WritePose() {
        std::vector<WeightedClip>& clips = poseScratch;
        clips.clear();
        const float fade = fading ? std::clamp(fadeElapsed / fadeDuration, 0.0f, 1.0f) : 0.0f;
        // The nodes of a crowd's figures lie all over memory: they are asked for now, to be there
        // by the time the mixed pose is written to them.
        for (const Binding& b : bindings) {
            __builtin_prefetch(b.node.RawLife().get());
            // `raw` may belong to a node that is gone, so it is only used as a prefetch address
            // and never read through.
            Prefetch(b.raw, sizeof(Transform));
        }
        AddPlayback(current, 1.0f - fade, clips);
        if (fading) AddPlayback(next, fade, clips);
        // Accumulate may bind a clip seen for the first time and lengthen `bindings`, so this has
        // to finish before the loop below takes references into it.
        for (const WeightedClip& c : clips) Accumulate(c);
        clips.clear();
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            Accumulator& a = accumulators[i];
            const Binding& b = bindings[i];
            if (Transform* node = b.node.Get()) {
                if (b.position) node->SetLocalPosition(Mixed(a.position, a.positionWeight, b.restPosition));
                if (b.rotation) {
                    Quat q = a.rotation;
                    float w = a.rotationWeight;
                    // The rest rotation fills the missing share, as Mixed does for vectors. With
                    // no clip on this property it is the only term, so the sum is not left at zero
                    // for Normalized.
                    if (w < 1.0f) AddRotation(q, w, b.restRotation, 1.0f - w);
                    node->SetLocalRotation(q.Normalized());
                }
                if (b.scale) node->SetLocalScale(Mixed(a.scale, a.scaleWeight, b.restScale));
            }
            // Cleared even if the node no longer exists, otherwise its sums would carry over into
            // later evaluations.
            a = Accumulator{};
        }
    }

    // --- one evaluation ---

    static void Prefetch(const void* data, std::size_t bytes) {
        // An empty vector may hand in a null pointer, but then bytes is 0 and the loop does not
        // run.
        for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(static_cast<const char*>(data) + at);
    }

    std::vector<PendingEvent> Step(float step) {
        // Each figure's own tables lie apart from the others': asked for now, they arrive while the
        // state machine runs.
        Prefetch(bindings.data(), bindings.size() * sizeof(Binding));
        Prefetch(accumulators.data(), accumulators.size() * sizeof(Accumulator));
        Prefetch(tableEntries.data(), tableEntries.size() * sizeof(int));
        Prefetch(clipKeys.data(), clipKeys.size() * sizeof(const AnimationClip*));
        // Last evaluation's clip lists are dropped before anything reads them, since parameters,
        // overrides or the controller may have changed in between.
        stepClipsUsed = 0;
        std::vector<PendingEvent> events;
        Advance(current, step, events);
        // No transition is considered during a fade, nor in the evaluation that completes one; the
        // new state is tested from the next evaluation on. Both states advance meanwhile, so both
        // raise their events.
        if (fading) {
            Advance(next, step, events);
            fadeElapsed += step;
            if (fadeElapsed >= fadeDuration) {
                // Carries over the time the incoming state gathered during the fade, so its motion
                // continues without a jump.
                current = next;
                fading = false;
            }
        } else {
            // Runs after the advance, so exit times are compared with the time reached in this
            // step.
            TakeFirstReadyTransition();
        }
        WritePose();
        return events;
    }
};

// --- the component ---

void Animator::Describe(TypeBuilder<Animator>& b) {
    b.Name("Animator")
        .Field("controller", &Animator::controller)
        .Field("overrideController", &Animator::overrideController)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("speed", &Animator::speed)
        .Validate([](const Animator& a, ReadContext& ctx) {
            // Compared only when both are set; either one alone is accepted.
            if (a.controller && a.overrideController && a.overrideController->BaseController() != a.controller.asset) {
                ctx.PushPath("overrideController");
                ctx.Error("the override table is over another controller than 'controller'");
                ctx.PopPath();
            }
        });
}

Animator::Animator() = default;
Animator::~Animator() = default;

// A 32-bit FNV-1a hash. Callers may compute an id once and pass it to the overloads that take one;
// Compile hashes parameter names with this same function, so the two must stay in agreement.
std::int32_t Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        // The cast keeps bytes above 127 from being sign-extended, so ids are the same whether
        // char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// The way into the runtime for the public methods that read or change playback. It creates the
// runtime on first use and binds anew when the controller in effect is another one, so a replaced
// controller takes hold at the next call.
Animator::Runtime& Animator::Rt() const {
    if (!runtime) runtime = std::make_unique<Runtime>(const_cast<Animator&>(*this));
    // Asked on every parameter set and every evaluation: the controller is compared by address, and
    // a share of it is taken only to bind another one.
    const auto& table = overrideController.asset;
    // Must choose the same controller as Controller() does, because that is what gets bound below.
    // If they differed, every call would bind again and reset playback.
    const AnimatorController* base = table && table->BaseController() ? table->BaseController().get() : controller.asset.get();
    if (base != runtime->bound) {
        auto shared = Controller();
        // Inside a world the compiled form comes from the animation system, which shares it
        // between animators. Without a world this animator compiles its own.
        auto compiled = !shared ? nullptr
                        : HasWorld() ? GetWorld().System<AnimationSystem>().Compiled(shared)
                                     : std::make_shared<const animation_detail::CompiledController>(animation_detail::Compile(*shared));
        runtime->Bind(std::move(shared), std::move(compiled));
    }
    return *runtime;
}

void Animator::Warn(const std::string& key, const std::string& message) const {
    // insert reports whether the key is new, which limits each key to one message. Without a
    // runtime nothing is logged, so callers go through Rt first.
    if (!runtime || !runtime->warned.insert(key).second) return;
    Log::Warning("Animator on '" + GetGameObject().Name() + "' " + message);
}

namespace {
constexpr auto kFloat = AnimatorParameterType::Float;
constexpr auto kInt = AnimatorParameterType::Int;
constexpr auto kBool = AnimatorParameterType::Bool;
constexpr auto kTrigger = AnimatorParameterType::Trigger;
} // namespace

// Like the other setters, does nothing but warn once when the parameter is unknown or of another
// kind.
void Animator::SetFloat(std::string_view name, float value) {
    if (auto* v = Rt().Find(name, {kFloat})) v->f = value;
}
void Animator::SetFloat(std::int32_t id, float value) {
    if (auto* v = Rt().Find(id, {kFloat})) v->f = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (auto* v = Rt().Find(name, {kInt})) v->i = value;
}
void Animator::SetInteger(std::int32_t id, int value) {
    if (auto* v = Rt().Find(id, {kInt})) v->i = value;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (auto* v = Rt().Find(name, {kBool})) v->b = value;
}
void Animator::SetBool(std::int32_t id, bool value) {
    if (auto* v = Rt().Find(id, {kBool})) v->b = value;
}
// Stays set until a transition that tests it is taken or ResetTrigger is called, so it may wait
// through several evaluations.
void Animator::SetTrigger(std::string_view name) {
    if (auto* v = Rt().Find(name, {kTrigger})) v->b = true;
}
void Animator::SetTrigger(std::int32_t id) {
    if (auto* v = Rt().Find(id, {kTrigger})) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* v = Rt().Find(name, {kTrigger})) v->b = false;
}
void Animator::ResetTrigger(std::int32_t id) {
    if (auto* v = Rt().Find(id, {kTrigger})) v->b = false;
}

float Animator::GetFloat(std::string_view name) const {
    const auto* v = Rt().Find(name, {kFloat});
    return v ? v->f : 0.0f;
}
float Animator::GetFloat(std::int32_t id) const {
    const auto* v = Rt().Find(id, {kFloat});
    return v ? v->f : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    const auto* v = Rt().Find(name, {kInt});
    return v ? v->i : 0;
}
int Animator::GetInteger(std::int32_t id) const {
    const auto* v = Rt().Find(id, {kInt});
    return v ? v->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
    // Triggers can be read here too, and reading does not use them up. Bool stands first because a
    // kind warning names the first one.
    const auto* v = Rt().Find(name, {kBool, kTrigger});
    return v && v->b;
}
bool Animator::GetBool(std::int32_t id) const {
    const auto* v = Rt().Find(id, {kBool, kTrigger});
    return v && v->b;
}

// Asks the index directly instead of through Find, so testing for a parameter logs no warning.
bool Animator::HasParameter(std::string_view name) const { return Rt().IndexOf(name) >= 0; }

// Jumps to the state without a fade, dropping one in progress, and restarts it if it is already
// current. The pose changes at the next evaluation; an unknown name leaves playback as it is.
void Animator::Play(std::string_view stateName) {
    Runtime& rt = Rt();
    const int state = rt.base ? rt.base->FindState(stateName) : -1;
    if (state < 0) {
        Warn("state:" + std::string(stateName), "has no state '" + std::string(stateName) + "'");
        return;
    }
    rt.current = {state, 0.0f, true};
    rt.fading = false;
}

std::string Animator::CurrentStateName() const {
    const Runtime& rt = Rt();
    return Runtime::NameOf(rt.StateAt(rt.current.state));
}

std::string Animator::NextStateName() const {
    const Runtime& rt = Rt();
    return Runtime::NameOf(rt.fading ? rt.StateAt(rt.next.state) : nullptr);
}

bool Animator::IsInTransition() const { return Rt().fading; }
// In passes and not wrapped, so a looping state reports values above 1.
float Animator::NormalizedTime() const { return Rt().current.time; }

std::shared_ptr<const AnimatorController> Animator::Controller() const {
    if (overrideController && overrideController->BaseController()) return overrideController->BaseController();
    return controller.asset;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> value) {
    // The override table has to go, since its base controller would otherwise take precedence over
    // the new one.
    overrideController = {};
    controller.asset = std::move(value);
    controller.path.clear();
}

void Animator::SetOverrideController(std::shared_ptr<const AnimatorOverrideController> value) {
    overrideController.asset = std::move(value);
    overrideController.path.clear();
    if (overrideController && overrideController->BaseController()) {
        // Keeps the two fields in agreement, as Validate demands. A table without a base
        // controller leaves `controller` as it was.
        controller.asset = overrideController->BaseController();
        controller.path = overrideController->controller.path;
    }
}

void Animator::SetOverrides(const std::vector<AnimationClipOverride>& pairs) {
    // Works on a copy, because the present table is held as a shared const asset that others may
    // be using. Playback and parameters carry on as long as the base controller stays the same
    // object, since Rt compares only that.
    auto table = overrideController ? std::make_shared<AnimatorOverrideController>(*overrideController)
                                    : std::make_shared<AnimatorOverrideController>(Controller());
    table->ApplyOverrides(pairs);
    SetOverrideController(std::move(table));
}

void Animator::Evaluate(float deltaTime) {
    Runtime& rt = Rt();
    if (!rt.base || rt.current.state < 0) return;
    // A negative speed counts as 0 and holds the animation still. Transitions are still tested and
    // the pose is still written.
    const float step = deltaTime * std::max(speed, 0.0f);
    // A non-finite step would make pass counts meaningless; such a frame does not advance.
    const std::vector<PendingEvent> events = rt.Step(std::isfinite(step) ? step : 0.0f);
    // Receivers may change anything, this animator and its object included.
    const Ref<Animator> alive(this);
    for (const PendingEvent& e : events) {
        // Gathered anew for each event, since the previous event's receivers may have added or
        // removed components. Weak references are kept because one receiver may destroy another.
        std::vector<Ref<Component>> receivers;
        for (const auto& c : GetGameObject().Components()) {
            if (dynamic_cast<IAnimationEventReceiver*>(c.get())) receivers.emplace_back(c.get());
        }
        for (const Ref<Component>& r : receivers) {
            Component* c = r.Get();
            // Checked right before the call, as an earlier receiver may have destroyed or disabled
            // this one.
            if (!c || !c->Enabled() || c->IsMarkedForDestroy()) continue;
            dynamic_cast<IAnimationEventReceiver*>(c)->OnAnimationEvent(e.name);
            // If the receiver destroyed this animator, no member may be touched again, so the
            // remaining events are dropped.
            if (!alive) return;
        }
    }
}

void Animator::OnEnable() { GetWorld().System<AnimationSystem>().Add(*this); }

void Animator::OnDisable() {
    // The system may be absent, and then there is no list to leave.
    if (auto* system = GetWorld().FindSystem<AnimationSystem>()) system->Remove(*this);
}

// --- the system ---

std::shared_ptr<const animation_detail::CompiledController> AnimationSystem::Compiled(
    const std::shared_ptr<const AnimatorController>& controller) {
    // Entries of dead controllers go first, because a new controller may be allocated at an old
    // address and would otherwise be given the wrong compiled form.
    std::erase_if(compiledControllers, [](const CompiledEntry& e) { return e.controller.expired(); });
    for (const CompiledEntry& e : compiledControllers) {
        if (e.key == controller.get()) return e.compiled;
    }
    auto compiled = std::make_shared<const animation_detail::CompiledController>(animation_detail::Compile(*controller));
    // Only the compiled form is owned here; the controller is watched through a reference that can
    // expire, so this list does not keep it alive.
    compiledControllers.push_back({controller.get(), controller, compiled});
    return compiled;
}

void AnimationSystem::Add(Animator& animator) {
    // An animator listed twice would be evaluated twice in a frame and play at double speed.
    const bool known = std::any_of(animators.begin(), animators.end(), [&](const Ref<Animator>& r) { return r == &animator; });
    if (!known) animators.emplace_back(&animator);
}

void AnimationSystem::Remove(const Animator& animator) {
    // Also clears out references whose animator is already gone.
    std::erase_if(animators, [&](const Ref<Animator>& r) { return !r || r.Get() == &animator; });
}

void AnimationSystem::Tweens() {
    const float dt = world.DeltaTime();
    // Event receivers may enable, disable or destroy animators while this runs.
    const std::vector<Ref<Animator>> playing = animators;
    for (const Ref<Animator>& r : playing) {
        Animator* a = r.Get();
        // Tested at its turn rather than up front, because an earlier animator's event may have
        // disabled or destroyed this one.
        if (a && a->IsActiveAndEnabled() && !a->IsMarkedForDestroy()) a->Evaluate(dt);
    }
    std::erase_if(animators, [](const Ref<Animator>& r) { return !r; });
}

std::size_t AnimationSystem::AnimatorCount() const {
    // Counts only references that are still alive, since dead ones stay in the list until the next
    // clean-up.
    return static_cast<std::size_t>(std::count_if(animators.begin(), animators.end(), [](const Ref<Animator>& r) { return bool(r); }));
}

void RegisterAnimationTypes() {
    RegisterType<AnimationClip>();
    RegisterType<AnimatorController>();
    RegisterType<AnimatorOverrideController>();
    RegisterType<Animator>();
}

} // namespace engine
