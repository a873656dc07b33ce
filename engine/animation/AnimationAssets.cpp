// The animation assets: how clips, controllers and override tables read from content, and the checks
// that keep a bad controller from loading.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "engine/animation/Animation.h"

namespace engine {

namespace {

// Reads animation content into clips, controllers and override tables, and reports content that
// cannot be played. The codecs turn names, numbers and small arrays into values, and each Describe
// ties content keys to members, with a check attached where a type has rules of its own. Rules
// that span several entries, such as unique names or references between lists, sit with the clip,
// controller or table that owns those entries. The checks find things through the same
// FindParameter, FindState and Clips that are open to other callers. After loading, an override
// table is read and edited by clip name, with its rows as the only state.
template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, const char*>, N>;

// Rows stand in the order of the enum, because ReadNamed uses a number from content as an index
// here: 2 has to land on Bool. A kind added to the enum needs its row at the same position.
constexpr NameTable<AnimatorParameterType, 4> kParameterTypes{{
    {AnimatorParameterType::Float, "Float"},
    {AnimatorParameterType::Int, "Int"},
    {AnimatorParameterType::Bool, "Bool"},
    {AnimatorParameterType::Trigger, "Trigger"},
}};
// The same order rule holds here: 3 in content reads as Less because Less is both the fourth
// enumerator and the fourth row.
constexpr NameTable<AnimatorConditionMode, 6> kConditionModes{{
    {AnimatorConditionMode::If, "If"},
    {AnimatorConditionMode::IfNot, "IfNot"},
    {AnimatorConditionMode::Greater, "Greater"},
    {AnimatorConditionMode::Less, "Less"},
    {AnimatorConditionMode::Equals, "Equals"},
    {AnimatorConditionMode::NotEquals, "NotEquals"},
}};
// The content names differ from the enumerators, so "Simple1D" is not accepted; "1D" or 0 is.
constexpr NameTable<BlendTreeType, 2> kBlendTypes{{
    {BlendTreeType::Simple1D, "1D"},
    {BlendTreeType::Freeform2D, "2D"},
}};

// A kind by its name, or by its number for content written the engine's usual way.
template <typename E, std::size_t N>
void ReadNamed(const Json& j, E& v, ReadContext& ctx, const NameTable<E, N>& table) {
    // Names match exactly, case included: "float" matches no row and falls through to the error
    // below.
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (const auto& [value, name] : table) {
            if (s == name) {
                v = value;
                return;
            }
        }
    } else if (j.is_number_integer() || j.is_number_unsigned()) {
        // The number is taken as signed so that -1 fails the range test instead of becoming a huge
        // index. A fraction such as 1.5 does not enter this branch and is reported.
        const auto n = j.get<std::int64_t>();
        if (n >= 0 && static_cast<std::size_t>(n) < N) {
            v = table[static_cast<std::size_t>(n)].first;
            return;
        }
    }
    // Every failed match ends here with v untouched, so the member keeps the value it had before.
    // For a blend type given as 5 the text is "expected one of 1D, 2D, found 5".
    std::string names;
    for (const auto& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.second);
    ctx.Error("expected one of " + names + ", found " + j.dump());
}

// Searches by value, so writing does not depend on the row order as reading by number does.
template <typename E, std::size_t N>
Json WriteNamed(E v, const NameTable<E, N>& table) {
    for (const auto& [value, name] : table) {
        if (value == v) return name;
    }
    // A value without a row is written as its number. ValidateTransitions takes the result as a
    // string, which works only while the tables name every kind it passes.
    return static_cast<int>(v);
}

// Reports a problem at a path below the current one ("states", "[2]", "clip").
void ErrorAt(ReadContext& ctx, std::initializer_list<std::string> segments, const std::string& problem) {
    // Each segment pushed is popped again after the report, so the caller's path is unchanged and
    // the next problem is not reported below this one.
    for (const auto& s : segments) ctx.PushPath(s);
    ctx.Error(problem);
    for (std::size_t i = 0; i < segments.size(); ++i) ctx.PopPath();
}

// Builds the list segment of an error path: 2 gives "[2]", counted from 0 as in the content array.
std::string Index(std::size_t i) { return "[" + std::to_string(i) + "]"; }
std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Compares each key with the one before it. Equal times pass, and so do lists of none or one.
// Times 0, 0.5, 0.3 report key [2], the later of the pair.
template <typename Key>
void CheckKeyTimes(const std::vector<Key>& keys, const char* property, std::size_t curve, ReadContext& ctx) {
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].time < keys[k - 1].time) {
            ErrorAt(ctx, {"curves", Index(curve), property, Index(k), "time"}, "keys must be in time order");
        }
    }
}

void ValidateClip(const AnimationClip& clip, ReadContext& ctx) {
    if (clip.name.empty()) ErrorAt(ctx, {"name"}, "a clip needs a name");
    // Written as a negated "above 0" so that NaN, which fails every comparison, is refused along
    // with zero and negative lengths.
    if (!(clip.length > 0.0f)) ErrorAt(ctx, {"length"}, "the length must be above 0");
    std::set<std::string> paths;
    for (std::size_t i = 0; i < clip.curves.size(); ++i) {
        const AnimationNodeCurves& c = clip.curves[i];
        // An empty path counts like any other, since it names the animator's own object: one entry
        // may use it, a second is reported.
        if (!paths.insert(c.path).second) {
            ErrorAt(ctx, {"curves", Index(i), "path"}, "node path " + Quoted(c.path) + " has curves twice");
        }
        CheckKeyTimes(c.localPosition, "localPosition", i, ctx);
        CheckKeyTimes(c.localRotation, "localRotation", i, ctx);
        CheckKeyTimes(c.localScale, "localScale", i, ctx);
    }
    for (std::size_t i = 0; i < clip.events.size(); ++i) {
        const AnimationEvent& e = clip.events[i];
        if (e.name.empty()) ErrorAt(ctx, {"events", Index(i), "name"}, "an event needs a name");
        // Both ends are allowed: in a clip of length 2, events at 0 and at 2 pass and one at 2.1
        // does not.
        if (e.time < 0.0f || e.time > clip.length) {
            ErrorAt(ctx, {"events", Index(i), "time"}, "the time must be within the clip, 0.." + std::to_string(clip.length));
        }
        // Only a step backwards is an error; events at the same time are accepted in the order
        // they are listed.
        if (i > 0 && e.time < clip.events[i - 1].time) {
            ErrorAt(ctx, {"events", Index(i), "time"}, "events must be in time order");
        }
    }
}

bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (mode) {
    case AnimatorConditionMode::If:
    case AnimatorConditionMode::IfNot:
        return type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    case AnimatorConditionMode::Greater:
    case AnimatorConditionMode::Less:
        return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
    case AnimatorConditionMode::Equals:
    case AnimatorConditionMode::NotEquals:
        return type == AnimatorParameterType::Int;
    }
    // Reached only by a mode outside the enum, which then fits no parameter.
    return false;
}

void ValidateParameters(const AnimatorController& c, ReadContext& ctx) {
    std::set<std::string> names;
    // Parameters can also be addressed by the 32-bit hash of their name, and two different names
    // may share a hash. Such a pair would be indistinguishable by id, so it is refused. The hash
    // is tested only for a new name, which keeps a plain duplicate from being reported a second
    // time as an id clash.
    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        const AnimatorParameter& p = c.parameters[i];
        if (p.name.empty()) ErrorAt(ctx, {"parameters", Index(i), "name"}, "a parameter needs a name");
        if (!names.insert(p.name).second) {
            ErrorAt(ctx, {"parameters", Index(i), "name"}, "parameter " + Quoted(p.name) + " is defined twice");
        } else if (!ids.insert(Animator::StringToHash(p.name)).second) {
            ErrorAt(ctx, {"parameters", Index(i), "name"}, "parameter " + Quoted(p.name) + " has the id of another one");
        }
    }
}

// The state index serves only to build the error path. The blend's parameters are checked from
// here because a BlendTree alone does not know the controller's parameter list; its children are
// checked in its own Describe.
void ValidateBlend(const AnimatorController& c, const BlendTree& blend, std::size_t state, ReadContext& ctx) {
    const auto checkParameter = [&](const std::string& name, const char* field) {
        const int p = c.FindParameter(name);
        if (p < 0) {
            ErrorAt(ctx, {"states", Index(state), "blend", field}, "no parameter " + Quoted(name));
        } else if (c.parameters[static_cast<std::size_t>(p)].type != AnimatorParameterType::Float) {
            ErrorAt(ctx, {"states", Index(state), "blend", field}, "parameter " + Quoted(name) + " is not a Float");
        }
    };
    checkParameter(blend.parameterX, "parameterX");
    // A 1D blend may leave parameterY empty or name anything there, as only a 2D blend has it
    // checked.
    if (blend.type == BlendTreeType::Freeform2D) checkParameter(blend.parameterY, "parameterY");
}

void ValidateStates(const AnimatorController& c, ReadContext& ctx) {
    if (c.states.empty()) ErrorAt(ctx, {"states"}, "a controller needs at least one state");
    std::set<std::string> names;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
        const AnimatorState& s = c.states[i];
        if (s.name.empty()) ErrorAt(ctx, {"states", Index(i), "name"}, "a state needs a name");
        // A transition's "from" uses this word for every state, so a state of that name could not
        // be told apart from it.
        if (s.name == AnimatorController::kAnyState) {
            ErrorAt(ctx, {"states", Index(i), "name"}, "'Any' names every state; no state may be called that");
        }
        if (!names.insert(s.name).second) {
            ErrorAt(ctx, {"states", Index(i), "name"}, "state " + Quoted(s.name) + " is defined twice");
        }
        if (s.blend) ValidateBlend(c, *s.blend, i, ctx);
    }
    // An empty default is valid and means the first state. A name that matches nothing is reported
    // here, although DefaultStateIndex would fall back to the first state for it.
    if (!c.defaultState.empty() && c.FindState(c.defaultState) < 0) {
        ErrorAt(ctx, {"defaultState"}, "no state " + Quoted(c.defaultState));
    }
}

void ValidateTransitions(const AnimatorController& c, ReadContext& ctx) {
    for (std::size_t i = 0; i < c.transitions.size(); ++i) {
        const AnimatorTransition& t = c.transitions[i];
        if (t.from != AnimatorController::kAnyState && c.FindState(t.from) < 0) {
            ErrorAt(ctx, {"transitions", Index(i), "from"}, "no state " + Quoted(t.from));
        }
        // "Any" is accepted as a source only. As a target it has to be found as a state, and
        // ValidateStates refuses that name.
        if (c.FindState(t.to) < 0) ErrorAt(ctx, {"transitions", Index(i), "to"}, "no state " + Quoted(t.to));
        // An empty condition list holds trivially, so without an exit time nothing would hold the
        // transition back and it would be ready at once.
        if (t.conditions.empty() && !t.hasExitTime) {
            ErrorAt(ctx, {"transitions", Index(i)}, "a transition needs conditions or an exit time");
        }
        for (std::size_t k = 0; k < t.conditions.size(); ++k) {
            const AnimatorCondition& cond = t.conditions[k];
            const int p = c.FindParameter(cond.parameter);
            // The missing parameter has to be handled first: -1 converted to an index would read
            // far outside the list in the test that follows.
            if (p < 0) {
                ErrorAt(ctx, {"transitions", Index(i), "conditions", Index(k), "parameter"},
                        "no parameter " + Quoted(cond.parameter));
            } else if (!ModeFits(cond.mode, c.parameters[static_cast<std::size_t>(p)].type)) {
                ErrorAt(ctx, {"transitions", Index(i), "conditions", Index(k), "mode"},
                        std::string("mode ") + WriteNamed(cond.mode, kConditionModes).get<std::string>() +
                            " does not test a " +
                            WriteNamed(c.parameters[static_cast<std::size_t>(p)].type, kParameterTypes).get<std::string>() +
                            " parameter");
            }
        }
    }
}

// Works on clip names, since a row refers to its original by name and not by asset.
void ValidateOverrides(const AnimatorOverrideController& o, ReadContext& ctx) {
    if (!o.controller) {
        ErrorAt(ctx, {"controller"}, "an override table needs a base controller");
        // Without a base there is no clip list to compare the rows with, and reading it would go
        // through a null reference.
        return;
    }
    std::set<std::string> known;
    for (const auto& clip : o.controller->Clips()) known.insert(clip->name);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < o.overrides.size(); ++i) {
        const AnimationClipOverrideEntry& e = o.overrides[i];
        // An unknown name is not added to the seen set, so listing it twice gives this error twice
        // rather than a duplicate error. Duplicates are refused because ResolveInPlace stops at
        // the first matching row that has a replacement, leaving a second one without effect.
        if (!known.contains(e.original)) {
            ErrorAt(ctx, {"overrides", Index(i), "original"}, "the base controller plays no clip " + Quoted(e.original));
        } else if (!seen.insert(e.original).second) {
            ErrorAt(ctx, {"overrides", Index(i), "original"}, "clip " + Quoted(e.original) + " is overridden twice");
        }
    }
}

} // namespace

// --- codecs ---

void Codec<AnimatorParameterType>::Read(const Json& j, AnimatorParameterType& v, ReadContext& ctx) {
    ReadNamed(j, v, ctx, kParameterTypes);
}
Json Codec<AnimatorParameterType>::Write(const AnimatorParameterType& v, WriteContext&) {
    return WriteNamed(v, kParameterTypes);
}
void Codec<AnimatorConditionMode>::Read(const Json& j, AnimatorConditionMode& v, ReadContext& ctx) {
    ReadNamed(j, v, ctx, kConditionModes);
}
Json Codec<AnimatorConditionMode>::Write(const AnimatorConditionMode& v, WriteContext&) {
    return WriteNamed(v, kConditionModes);
}
void Codec<BlendTreeType>::Read(const Json& j, BlendTreeType& v, ReadContext& ctx) { ReadNamed(j, v, ctx, kBlendTypes); }
Json Codec<BlendTreeType>::Write(const BlendTreeType& v, WriteContext&) { return WriteNamed(v, kBlendTypes); }

void Codec<AnimatorParameterDefault>::Read(const Json& j, AnimatorParameterDefault& v, ReadContext& ctx) {
    if (j.is_boolean()) {
        // Defaults of all kinds share one float, so true is stored as 1 and false as 0. The
        // parameter's type is not known here: true is accepted for a Float or an Int as well, and
        // reads as 1.
        v.value = j.get<bool>() ? 1.0f : 0.0f;
        return;
    }
    if (!j.is_number()) return ctx.Error(std::string("expected a number or a boolean, found ") + detail::JsonTypeName(j));
    Codec<float>::Read(j, v.value, ctx);
}
Json Codec<AnimatorParameterDefault>::Write(const AnimatorParameterDefault& v, WriteContext& ctx) {
    // Goes out as a float whatever the parameter's kind, so a default read from true is not
    // written back as a boolean; Read accepts either form.
    return Codec<float>::Write(v.value, ctx);
}

void Codec<BlendPosition>::Read(const Json& j, BlendPosition& v, ReadContext& ctx) {
    // The size is tested before the elements are touched, and both elements before either is
    // stored, so [1] or [1, "a"] leaves the point as it was.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        return ctx.Error("expected a point [x, y], found " + j.dump());
    }
    Codec<float>::Read(j[0], v.x, ctx);
    Codec<float>::Read(j[1], v.y, ctx);
}

// --- descriptions ---

void Vec3Key::Describe(TypeBuilder<Vec3Key>& b) {
    // A lone key cannot see its neighbours, so time order is checked in ValidateClip, where the
    // whole list is at hand.
    b.Name("Vec3Key").Field("time", &Vec3Key::time).Field("value", &Vec3Key::value);
}
void QuatKey::Describe(TypeBuilder<QuatKey>& b) {
    b.Name("QuatKey").Field("time", &QuatKey::time).Field("value", &QuatKey::value);
}
void AnimationNodeCurves::Describe(TypeBuilder<AnimationNodeCurves>& b) {
    b.Name("AnimationNodeCurves")
        .Field("path", &AnimationNodeCurves::path)
        .Field("localPosition", &AnimationNodeCurves::localPosition)
        .Field("localRotation", &AnimationNodeCurves::localRotation)
        .Field("localScale", &AnimationNodeCurves::localScale);
}
void AnimationEvent::Describe(TypeBuilder<AnimationEvent>& b) {
    b.Name("AnimationEvent").Field("time", &AnimationEvent::time).Field("name", &AnimationEvent::name);
}
void AnimationClip::Describe(TypeBuilder<AnimationClip>& b) {
    b.Name("AnimationClip")
        .Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("loop", &AnimationClip::loop)
        .Field("curves", &AnimationClip::curves)
        .Field("events", &AnimationClip::events)
        .Validate(ValidateClip);
}

void AnimatorParameter::Describe(TypeBuilder<AnimatorParameter>& b) {
    b.Name("AnimatorParameter")
        .Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("default", &AnimatorParameter::defaultValue)
        .Validate([](const AnimatorParameter& p, ReadContext& ctx) {
            // The comparison with floor refuses 2.5 (floor gives 2) and also NaN, which equals
            // nothing. The limit itself passes: 16777216 is accepted, 16777218 is not, though it
            // is whole.
            const float v = p.defaultValue.value;
            // Beyond 2^24 a float no longer holds every whole number.
            if (p.type == AnimatorParameterType::Int && (v != std::floor(v) || std::fabs(v) > 16777216.0f)) {
                ErrorAt(ctx, {"default"}, "an Int parameter needs a whole default");
            }
        });
}
void AnimatorCondition::Describe(TypeBuilder<AnimatorCondition>& b) {
    // Nothing is checked at this level: whether the mode suits the parameter depends on the
    // parameter's type, which ValidateTransitions looks up in the controller.
    b.Name("AnimatorCondition")
        .Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
}
void BlendChild::Describe(TypeBuilder<BlendChild>& b) {
    b.Name("BlendChild")
        .Field("clip", &BlendChild::clip)
        .Field("threshold", &BlendChild::threshold)
        .Field("position", &BlendChild::position)
        .Validate([](const BlendChild& c, ReadContext& ctx) {
            if (!c.clip) ErrorAt(ctx, {"clip"}, "a blend child needs a clip");
        });
}
void BlendTree::Describe(TypeBuilder<BlendTree>& b) {
    b.Name("BlendTree")
        .Field("type", &BlendTree::type)
        .Field("parameterX", &BlendTree::parameterX)
        .Field("parameterY", &BlendTree::parameterY)
        .Field("children", &BlendTree::children)
        .Validate([](const BlendTree& t, ReadContext& ctx) {
            // With no children there would be no clip to play, nor a first one to take the loop
            // flag from.
            if (t.children.empty()) ErrorAt(ctx, {"children"}, "a blend needs at least one clip");
        });
}
void AnimatorState::Describe(TypeBuilder<AnimatorState>& b) {
    b.Name("AnimatorState")
        .Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("blend", &AnimatorState::blend)
        .Field("speed", &AnimatorState::speed)
        .Field("loop", &AnimatorState::loop)
        .Validate([](const AnimatorState& s, ReadContext& ctx) {
            // The two flags are equal when both are set or neither is, so one test catches both
            // mistakes. The error stays on the state itself because it concerns two fields at
            // once.
            if (static_cast<bool>(s.clip) == s.blend.has_value()) ctx.Error("a state plays either a clip or a blend");
            // Zero is allowed, so a state may stand still on purpose.
            if (s.speed < 0.0f) ErrorAt(ctx, {"speed"}, "the speed must not be negative");
        });
}
void AnimatorTransition::Describe(TypeBuilder<AnimatorTransition>& b) {
    b.Name("AnimatorTransition")
        .Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("hasExitTime", &AnimatorTransition::hasExitTime)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf)
        .Validate([](const AnimatorTransition& t, ReadContext& ctx) {
            // Zero passes, as it stands for a cut without a cross-fade.
            if (t.duration < 0.0f) ErrorAt(ctx, {"duration"}, "the duration must not be negative");
            if (t.exitTime < 0.0f) ErrorAt(ctx, {"exitTime"}, "the exit time must not be negative");
        });
}
void AnimatorController::Describe(TypeBuilder<AnimatorController>& b) {
    b.Name("AnimatorController")
        .Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("defaultState", &AnimatorController::defaultState)
        .Field("transitions", &AnimatorController::transitions)
        .Validate([](const AnimatorController& c, ReadContext& ctx) {
            // The three checks do not depend on each other's success: each looks names up in the
            // finished controller, so the order only decides the order of the reports.
            ValidateParameters(c, ctx);
            ValidateStates(c, ctx);
            ValidateTransitions(c, ctx);
        });
}

void AnimationClipOverrideEntry::Describe(TypeBuilder<AnimationClipOverrideEntry>& b) {
    // The content key is "override" while the member is called replacement. A row whose
    // replacement is empty passes loading and has no effect, since ResolveInPlace skips it.
    b.Name("AnimationClipOverrideEntry")
        .Field("original", &AnimationClipOverrideEntry::original)
        .Field("override", &AnimationClipOverrideEntry::replacement);
}
void AnimatorOverrideController::Describe(TypeBuilder<AnimatorOverrideController>& b) {
    b.Name("AnimatorOverrideController")
        .Field("controller", &AnimatorOverrideController::controller)
        .Field("overrides", &AnimatorOverrideController::overrides)
        .Validate(ValidateOverrides);
}

// --- controllers ---

int AnimatorController::FindParameter(std::string_view name) const {
    // A linear scan in content order, so with duplicate names the first entry wins. The index
    // stays meaningful only while the list is not reordered.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::DefaultStateIndex() const {
    if (states.empty()) return -1;
    // An empty name gives 0 and a known name its index. An unknown one gives -1, which the next
    // line turns into 0, so that a controller with states yields a usable index even if it was
    // built in code and not checked by loading.
    const int named = defaultState.empty() ? 0 : FindState(defaultState);
    return named < 0 ? 0 : named;
}

std::vector<std::shared_ptr<const AnimationClip>> AnimatorController::Clips() const {
    std::vector<std::shared_ptr<const AnimationClip>> out;
    // Clips are told apart by name, not by pointer, to match how overrides find them. If two
    // states play different assets both named "Idle", only the first is listed, and an override of
    // "Idle" applies to both.
    const auto add = [&out](const std::shared_ptr<const AnimationClip>& clip) {
        if (!clip) return;
        const bool known = std::any_of(out.begin(), out.end(), [&](const auto& c) { return c->name == clip->name; });
        if (!known) out.push_back(clip);
    };
    // States go in content order, and a blend's children follow in theirs, which fixes the order
    // of the pairs GetOverrides returns.
    for (const AnimatorState& s : states) {
        add(s.clip.asset);
        if (s.blend) {
            for (const BlendChild& child : s.blend->children) add(child.clip.asset);
        }
    }
    return out;
}

// --- override tables ---

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> base) {
    // Only the pointer is set; no content path is recorded for a base handed over at run time.
    controller.asset = std::move(base);
}

std::vector<AnimationClipOverride> AnimatorOverrideController::GetOverrides() const {
    std::vector<AnimationClipOverride> out;
    if (!controller) return out;
    for (const auto& clip : controller->Clips()) {
        const auto replaced = Resolve(clip);
        // Resolve gives back the clip itself when no row applies, so equal pointers mean "no
        // override". A clip overridden by itself therefore also shows as null.
        out.push_back({clip, replaced == clip ? nullptr : replaced});
    }
    return out;
}

void AnimatorOverrideController::ApplyOverrides(const std::vector<AnimationClipOverride>& pairs) {
    for (const AnimationClipOverride& pair : pairs) {
        // Pairs without an original are skipped, and rows that no pair mentions stay as they are.
        // If two pairs name the same clip, the later one wins. Passing the result of GetOverrides
        // back in leaves the playback choices unchanged.
        if (pair.original) SetOverride(pair.original->name, pair.replacement);
    }
}

void AnimatorOverrideController::SetOverride(std::string_view originalName,
                                             std::shared_ptr<const AnimationClip> replacement) {
    // The name is not checked against the base's clips, unlike on loading: a row for an unknown
    // clip is stored and simply matches nothing the base plays.
    const auto it = std::find_if(overrides.begin(), overrides.end(),
                                 [&](const AnimationClipOverrideEntry& e) { return e.original == originalName; });
    // A null replacement removes the row, so the original plays again; removing a row that does
    // not exist does nothing.
    if (!replacement) {
        if (it != overrides.end()) overrides.erase(it);
        return;
    }
    // Reusing the existing row keeps one row per name, which ResolveInPlace relies on to find the
    // newest replacement. The reference is used before the list can grow again, which could move
    // the rows.
    AnimationClipOverrideEntry& entry = it != overrides.end() ? *it : overrides.emplace_back();
    entry.original = std::string(originalName);
    entry.replacement.asset = std::move(replacement);
    // The old path would still name the asset just replaced, so it is dropped together with it.
    entry.replacement.path.clear();
}

std::shared_ptr<const AnimationClip> AnimatorOverrideController::Resolve(
    const std::shared_ptr<const AnimationClip>& original) const {
    // Copying the returned reference takes a share, so this result outlives later changes to the
    // table.
    return ResolveInPlace(original);
}

const std::shared_ptr<const AnimationClip>& AnimatorOverrideController::ResolveInPlace(
    const std::shared_ptr<const AnimationClip>& original) const {
    // Handles a null clip before its name is read below, and hands the null back.
    if (!original) return original;
    for (const AnimationClipOverrideEntry& e : overrides) {
        // Only one step is taken: with rows A to B and B to C, asking for A gives B, not C. The
        // reference points into the row, so adding or erasing rows can invalidate it.
        if (e.original == original->name && e.replacement) return e.replacement.asset;
    }
    // This is the caller's own pointer by reference, so the argument must outlive the result; a
    // temporary would leave it dangling.
    return original;
}

} // namespace engine
