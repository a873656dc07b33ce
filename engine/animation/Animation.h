// Animation: clips that move named nodes of a figure, controllers that pick which clip plays from
// parameters the game sets, clip override tables, and the Animator component that plays them.
//
// When it runs. Every active, enabled Animator is evaluated once per frame by the AnimationSystem
// in the tween phase (phase 7 of World::Frame): after Update (5) and the frame-stepped routines
// (6), before LateUpdate (8). It advances by the scaled frame time times its own `speed` (a negative
// speed counts as 0). So a parameter set in Update or in a routine acts in the same frame, and
// LateUpdate sees this frame's pose. Tweens play in the same phase, in the order the world made the
// two systems: drive a node from an animator or from tweens, not from both.
//
// One evaluation, in this order:
//   1. the playing state advances (during a cross-fade, the state faded to advances as well); a
//      cross-fade that has run its duration ends, and the state faded to becomes the current one;
//   2. when no cross-fade runs, the first transition that is ready is taken: the "Any" transitions
//      first, then the current state's, each list in content order; at most one per evaluation.
//      Taking it resets every trigger its conditions test. A transition of duration 0 switches at
//      once; a longer one cross-fades. While a cross-fade runs no transition is taken: a trigger
//      set meanwhile waits for its end;
//   3. the pose is written to the nodes;
//   4. the events that playback passed are raised (see IAnimationEventReceiver).
//
// Time in a state is counted in passes of its motion: 0 at entry, 1 after one clip length (for a
// blend, the blend-weighted length of its clips). A looping state wraps; a non-looping one holds
// its last pose. An exit time is a pass count: a transition with an exit time is ready once the
// current state's time has reached it (and its conditions, if any, hold).
//
// The pose. A clip's curves name nodes by path below the Animator's object ("" is that object,
// "Body/ArmL" a grandchild), and animate localPosition, localRotation (slerp between keys) and
// localScale, linearly between keyframes, holding the first and last values outside them. Nodes
// are looked up once per animator and path and cached; a path that names no node is skipped, with
// one warning per animator and path. Each node keeps the local values it had when a clip first
// bound it, its rest values. Once a clip has animated a property of a node, the animator writes that
// property at every evaluation, and whatever the playing clips leave of it (all of it, when none of
// them animates it) comes from the rest value: a cross-fade into a state that leaves a node alone
// brings the node back to rest. A property that no clip has animated is never written.
//
// Parameters are read and written by name or by id (Animator::StringToHash(name)). A name that the
// controller does not define, or a setter of the wrong kind (SetFloat on an Int), does nothing and
// warns once per animator and name. Bool and Trigger parameters both read through GetBool.
//
// Disabling an Animator (or its object) freezes the pose where it is; enabling it again continues
// from the same state, time and parameters. Changing to another base controller starts over from
// its default state and defaults; changing only the override table keeps the playback.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

// --- kinds, written by name in content ("Float", "If", "1D"; numbers are accepted as well) ---

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
// Greater and Less test Float and Int parameters, Equals and NotEquals Int ones, If and IfNot Bool
// and Trigger ones.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEquals };
// "1D": clips on a line of thresholds of one float parameter, the two neighbours mixed linearly.
// "2D": clips at points of a plane of two float parameters, mixed by gradient bands (each clip's
// weight falls to 0 at its neighbours' points); a point on a clip gives that clip alone.
enum class BlendTreeType { Simple1D, Freeform2D };

template <>
struct Codec<AnimatorParameterType> {
    static void Read(const Json& j, AnimatorParameterType& v, ReadContext& ctx);
    static Json Write(const AnimatorParameterType& v, WriteContext&);
    static void Copy(const AnimatorParameterType& s, AnimatorParameterType& d, CloneContext&) { d = s; }
};
template <>
struct Codec<AnimatorConditionMode> {
    static void Read(const Json& j, AnimatorConditionMode& v, ReadContext& ctx);
    static Json Write(const AnimatorConditionMode& v, WriteContext&);
    static void Copy(const AnimatorConditionMode& s, AnimatorConditionMode& d, CloneContext&) { d = s; }
};
template <>
struct Codec<BlendTreeType> {
    static void Read(const Json& j, BlendTreeType& v, ReadContext& ctx);
    static Json Write(const BlendTreeType& v, WriteContext&);
    static void Copy(const BlendTreeType& s, BlendTreeType& d, CloneContext&) { d = s; }
};

// --- clips ---

struct Vec3Key {
    float time = 0.0f;
    Vec3 value;
    static void Describe(TypeBuilder<Vec3Key>& b);
};

// In content the value is [x, y, z, w] or {"euler": [x, y, z]} in degrees.
struct QuatKey {
    float time = 0.0f;
    Quat value;
    static void Describe(TypeBuilder<QuatKey>& b);
};

// The curves of one node. Keys are in time order; an empty list leaves that property alone.
struct AnimationNodeCurves {
    std::string path;
    std::vector<Vec3Key> localPosition;
    std::vector<QuatKey> localRotation;
    std::vector<Vec3Key> localScale;
    static void Describe(TypeBuilder<AnimationNodeCurves>& b);
};

struct AnimationEvent {
    float time = 0.0f; // seconds into the clip, 0..length
    std::string name;
    static void Describe(TypeBuilder<AnimationEvent>& b);
};

// Asset "AnimationClip". Content: {"name", "length" (seconds, above 0), "loop",
// "curves": [{"path", "localPosition": [{"time", "value"}...], "localRotation", "localScale"}],
// "events": [{"time", "name"}...]}. Curve paths are unique within a clip; events are in time order.
struct AnimationClip {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationNodeCurves> curves;
    std::vector<AnimationEvent> events;
    static void Describe(TypeBuilder<AnimationClip>& b);
};

// --- controllers ---

// A parameter's default: a number or a boolean in content.
struct AnimatorParameterDefault {
    float value = 0.0f;
};
template <>
struct Codec<AnimatorParameterDefault> {
    static void Read(const Json& j, AnimatorParameterDefault& v, ReadContext& ctx);
    static Json Write(const AnimatorParameterDefault& v, WriteContext&);
    static void Copy(const AnimatorParameterDefault& s, AnimatorParameterDefault& d, CloneContext&) { d = s; }
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    AnimatorParameterDefault defaultValue; // content: "default"
    static void Describe(TypeBuilder<AnimatorParameter>& b);
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f; // for Greater, Less, Equals, NotEquals
    static void Describe(TypeBuilder<AnimatorCondition>& b);
};

// A point of a 2D blend; [x, y] in content.
struct BlendPosition {
    float x = 0.0f;
    float y = 0.0f;
};
template <>
struct Codec<BlendPosition> {
    static void Read(const Json& j, BlendPosition& v, ReadContext& ctx);
    static Json Write(const BlendPosition& v, WriteContext&) { return Json::array({v.x, v.y}); }
    static void Copy(const BlendPosition& s, BlendPosition& d, CloneContext&) { d = s; }
};

struct BlendChild {
    AssetRef<AnimationClip> clip;
    float threshold = 0.0f; // 1D
    BlendPosition position; // 2D
    static void Describe(TypeBuilder<BlendChild>& b);
};

// Content: {"type": "1D" or "2D", "parameterX", "parameterY" (2D), "children": [...]}. The
// parameters are Float parameters of the controller.
struct BlendTree {
    BlendTreeType type = BlendTreeType::Simple1D;
    std::string parameterX;
    std::string parameterY;
    std::vector<BlendChild> children;
    static void Describe(TypeBuilder<BlendTree>& b);
};

// Plays a clip or a blend of clips (exactly one of the two). `loop` unset takes the loop flag of the
// clip (of a blend's first clip), after overrides.
struct AnimatorState {
    std::string name;
    AssetRef<AnimationClip> clip;
    std::optional<BlendTree> blend;
    float speed = 1.0f;
    std::optional<bool> loop;
    static void Describe(TypeBuilder<AnimatorState>& b);
};

// Ready when all conditions hold and, with hasExitTime, the state's time has reached exitTime; a
// transition needs at least one of the two. `duration` is the cross-fade in seconds (0: a cut).
// An "Any" transition skips the state it leads to while that state is current, unless
// canTransitionToSelf (then it restarts it).
struct AnimatorTransition {
    std::string from; // a state name, or "Any"
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
    bool canTransitionToSelf = false;
    static void Describe(TypeBuilder<AnimatorTransition>& b);
};

// Asset "AnimatorController". Content: {"parameters", "states", "defaultState" (empty: the first
// state), "transitions"}. Loading checks that names are unique and non-empty, that every state,
// parameter and clip referred to exists, and that each condition fits its parameter's kind.
struct AnimatorController {
    static constexpr std::string_view kAnyState = "Any";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::string defaultState;
    std::vector<AnimatorTransition> transitions;
    static void Describe(TypeBuilder<AnimatorController>& b);

    // Indices, -1 when there is none.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    int DefaultStateIndex() const;
    // Every clip the states play, first use first, one per clip name.
    std::vector<std::shared_ptr<const AnimationClip>> Clips() const;
};

// --- override tables ---

// A pair of a clip of the base controller and what plays instead (null: the clip itself).
struct AnimationClipOverride {
    std::shared_ptr<const AnimationClip> original;
    std::shared_ptr<const AnimationClip> replacement;
};

// One row of an override asset: {"original": "AttackMelee", "override": "animation/....json"}.
struct AnimationClipOverrideEntry {
    std::string original; // clip name
    AssetRef<AnimationClip> replacement;
    static void Describe(TypeBuilder<AnimationClipOverrideEntry>& b);
};

// Asset "AnimatorOverrideController": {"controller": base controller path, "overrides": [...]}.
// Clips are matched by name; loading checks that every original names a clip of the base.
// At run time the game builds its own tables over a controller and swaps them (Animator::SetOverrides
// or SetOverrideController); an Animator reads the table at every evaluation, so a change to a table
// it plays acts at the next one.
class AnimatorOverrideController {
public:
    AssetRef<AnimatorController> controller;
    std::vector<AnimationClipOverrideEntry> overrides;
    static void Describe(TypeBuilder<AnimatorOverrideController>& b);

    AnimatorOverrideController() = default;
    explicit AnimatorOverrideController(std::shared_ptr<const AnimatorController> base);

    const std::shared_ptr<const AnimatorController>& BaseController() const { return controller.asset; }
    // One pair per clip of the base (AnimatorController::Clips order), with its replacement or null.
    std::vector<AnimationClipOverride> GetOverrides() const;
    // Sets the replacement of each pair's original (a null replacement removes the override).
    void ApplyOverrides(const std::vector<AnimationClipOverride>& pairs);
    void SetOverride(std::string_view originalName, std::shared_ptr<const AnimationClip> replacement);
    // What plays instead of original: its replacement, or original itself.
    std::shared_ptr<const AnimationClip> Resolve(const std::shared_ptr<const AnimationClip>& original) const;
    // The same, as the table's own pointer or `original` itself, without taking a share: valid while
    // neither the table nor `original` changes.
    const std::shared_ptr<const AnimationClip>& ResolveInPlace(const std::shared_ptr<const AnimationClip>& original) const;
};

// --- the component ---

// Second base of a component that wants the animation events of its object's Animator:
// class Popup : public Component, public IAnimationEventReceiver. When playback passes an event's
// time, every enabled component of the Animator's own object that implements this gets the call,
// in component order; once per pass of the clip, so a looping clip raises it again on every loop,
// also when a single frame crosses the wrap. Events of one clip arrive in time order. Clips being
// faded out and blended clips with a weight above 0 raise their events too.
class IAnimationEventReceiver {
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& name) = 0;
};

// Content: {"controller": controller path, "overrideController": override path (optional; its base
// is the controller then, and `controller`, when also set, must be that base), "applyRootMotion"
// (ignored), "speed"}.
class Animator : public Component {
public:
    AssetRef<AnimatorController> controller;
    AssetRef<AnimatorOverrideController> overrideController;
    bool applyRootMotion = false;
    float speed = 1.0f;
    static void Describe(TypeBuilder<Animator>& b);

    Animator();
    ~Animator() override;

    // A stable 32-bit id of a name (FNV-1a of its bytes); the same in every run and build.
    static std::int32_t StringToHash(std::string_view name);

    void SetFloat(std::string_view name, float value);
    void SetFloat(std::int32_t id, float value);
    void SetInteger(std::string_view name, int value);
    void SetInteger(std::int32_t id, int value);
    void SetBool(std::string_view name, bool value);
    void SetBool(std::int32_t id, bool value);
    void SetTrigger(std::string_view name);
    void SetTrigger(std::int32_t id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(std::int32_t id);

    float GetFloat(std::string_view name) const;
    float GetFloat(std::int32_t id) const;
    int GetInteger(std::string_view name) const;
    int GetInteger(std::int32_t id) const;
    bool GetBool(std::string_view name) const;
    bool GetBool(std::int32_t id) const;
    bool HasParameter(std::string_view name) const;

    // Jumps to the state at its start, ending any cross-fade; an unknown name warns and does nothing.
    void Play(std::string_view stateName);
    // The state playing; during a cross-fade, the one being faded from. Empty without a controller.
    std::string CurrentStateName() const;
    // The state being faded to; empty when no cross-fade runs.
    std::string NextStateName() const;
    bool IsInTransition() const;
    // Passes of the current state so far (see the header comment).
    float NormalizedTime() const;

    // The base controller playing (the override table's base when there is one), or null.
    std::shared_ptr<const AnimatorController> Controller() const;
    std::shared_ptr<const AnimatorOverrideController> OverrideController() const { return overrideController.asset; }
    // Plays another base controller without overrides.
    void SetController(std::shared_ptr<const AnimatorController> value);
    // Plays through an override table (null: no overrides, the base stays).
    void SetOverrideController(std::shared_ptr<const AnimatorOverrideController> value);
    // Plays through a new table: the current one (or none) with these pairs applied.
    void SetOverrides(const std::vector<AnimationClipOverride>& pairs);

    // One evaluation over deltaTime seconds of scaled frame time (before `speed`). The
    // AnimationSystem calls it; tests may too.
    void Evaluate(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Runtime;
    Runtime& Rt() const;
    void Warn(const std::string& key, const std::string& message) const;
    mutable std::unique_ptr<Runtime> runtime;
};

namespace animation_detail {
struct CompiledController;
}

// Evaluates the world's enabled animators, in the order they were enabled, in the tween phase.
// A controller's state machine is prepared once for all the world's animators that play it, when
// the first of them binds it: a controller is not changed once an animator plays it.
class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& w) : WorldSystem(w) {}
    void Tweens() override;
    std::size_t AnimatorCount() const;

private:
    friend class Animator;
    void Add(Animator& animator);
    void Remove(const Animator& animator);
    std::shared_ptr<const animation_detail::CompiledController> Compiled(const std::shared_ptr<const AnimatorController>& controller);

    struct CompiledEntry {
        const AnimatorController* key = nullptr;
        std::weak_ptr<const AnimatorController> controller; // the entry goes with it
        std::shared_ptr<const animation_detail::CompiledController> compiled;
    };
    std::vector<Ref<Animator>> animators;
    std::vector<CompiledEntry> compiledControllers;
};

// Registers AnimationClip, AnimatorController, AnimatorOverrideController and Animator for content.
void RegisterAnimationTypes();

} // namespace engine
