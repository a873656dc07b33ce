/*
 * Ties each effect kind to the class of its settings and uses that link to create, load, save and
 * swap what a selector holds. Find is the one lookup: it yields a record of three functions, so
 * the other code handles settings without naming their class. Reading takes the kind first, since
 * the kind decides which class the settings beside it are read as. Bad content is reported to the
 * read context, whereas asking NewConfig or WriteConfig for a kind without settings throws
 * std::logic_error.
 */
#include "View/Effects/EffectSelector.h"

#include <set>
#include <stdexcept>
#include <string>

#include "View/Effects/BurningEffect.h"

namespace Quorvane::View::Effects {

namespace {

// How the settings of one kind are made, read and written.
struct KindCodec {
    std::shared_ptr<EffectConfig> (*make)();
    // read and write downcast without a check, so they may only be given settings of the class
    // this record was built for.
    void (*read)(const engine::Json&, EffectConfig&, engine::ReadContext&);
    engine::Json (*write)(const EffectConfig&, engine::WriteContext&);
};

// C must derive from EffectConfig and be default constructible. The lambdas capture nothing, which
// is what lets them convert to the plain function pointers of KindCodec.
template <typename C>
KindCodec CodecOf() {
    return {
        [] { return std::static_pointer_cast<EffectConfig>(std::make_shared<C>()); },
        [](const engine::Json& j, EffectConfig& c, engine::ReadContext& ctx) { engine::ReadRecord(j, static_cast<C&>(c), ctx); },
        [](const EffectConfig& c, engine::WriteContext& ctx) { return engine::TypeOf<C>().WriteFields(&static_cast<const C&>(c), ctx); },
    };
}

// Null for none and for kinds without settings.
const KindCodec* Find(EffectType kind) {
    // Static, so the returned pointer stays valid after the call. A new kind needs its own record
    // and case here; IsKnown, NewConfig and the readers and writers then follow.
    static const KindCodec burning = CodecOf<BurningEffect::Config>();
    switch (kind) {
    case EffectType::Burning: return &burning;
    case EffectType::None: break;
    }
    return nullptr;
}

std::string KindText(EffectType kind) { return std::to_string(static_cast<int>(kind)); }

// None counts as known although Find gives null for it, so a caller that needs settings must rule
// None out itself, as ReadCache does.
bool IsKnown(EffectType kind) { return kind == EffectType::None || Find(kind) != nullptr; }

// The settings of `kind` from `j`; null after reporting a problem.
std::shared_ptr<const EffectConfig> ReadConfig(EffectType kind, const engine::Json& j, engine::ReadContext& ctx) {
    const KindCodec* codec = Find(kind);
    if (!codec) {
        ctx.Error("effect kind " + KindText(kind) + " has no settings");
        return nullptr;
    }
    // Writable only while it is being filled; the return turns it into a pointer to const.
    // Problems that read reports in the fields do not turn the result into null.
    std::shared_ptr<EffectConfig> config = codec->make();
    codec->read(j, *config, ctx);
    return config;
}

engine::Json WriteConfig(const EffectConfig& config, engine::WriteContext& ctx) {
    // The lookup goes by the object's own Type(), which keeps the downcast in write valid as long
    // as Type() matches the class registered in Find.
    const KindCodec* codec = Find(config.Type());
    if (!codec) throw std::logic_error("effect kind " + KindText(config.Type()) + " has no settings");
    return codec->write(config, ctx);
}

} // namespace

std::shared_ptr<const EffectConfig> EffectSelector::NewConfig(EffectType kind) {
    if (kind == EffectType::None) return nullptr;
    const KindCodec* codec = Find(kind);
    if (!codec) throw std::logic_error("effect kind " + KindText(kind) + " is not implemented");
    return codec->make();
}

void EffectSelector::OnValidate() {
    // Settings that already fit the kind stay untouched, so edited values survive repeated
    // validation.
    if (effectConfig && effectConfig->Type() == effect) return;
    // Must run before effectConfig is replaced, or the old values are lost. Switching from 1 to 0
    // stores the burning settings under 1; switching back to 1 finds them there and shares the
    // same object.
    if (effectConfig) effectsConfigsCache[effectConfig->Type()] = effectConfig;
    if (effect == EffectType::None) {
        effectConfig = nullptr;
        return;
    }
    auto cached = effectsConfigsCache.find(effect);
    // If NewConfig throws, effectConfig still holds the old settings, as the assignment has not
    // happened yet.
    effectConfig = cached != effectsConfigsCache.end() ? cached->second : NewConfig(effect);
}

} // namespace Quorvane::View::Effects

namespace engine {

namespace effects = Quorvane::View::Effects;
using effects::EffectSelector;
using effects::EffectType;

void Codec<EffectSelector>::Read(const Json& j, EffectSelector& v, ReadContext& ctx) {
    // Clears what v held before, so keys left out of the content end up with their defaults.
    v = EffectSelector();
    if (j.is_null()) return;
    if (!j.is_object()) return ctx.Error(std::string("expected an object for EffectSelector, found ") + detail::JsonTypeName(j));
    RefuseUnknownKeys(j, {"effect", "effectConfig", "effectsConfigsCache"}, "EffectSelector", ctx);

    if (auto it = j.find("effect"); it != j.end()) {
        ctx.PushPath("effect");
        Codec<EffectType>::Read(*it, v.effect, ctx);
        if (!effects::IsKnown(v.effect)) {
            ctx.Error("unknown effect kind " + effects::KindText(v.effect));
            // Falling back to none means that settings given beside an unknown kind are also
            // reported below.
            v.effect = EffectType::None;
        }
        ctx.PopPath();
    }

    auto config = j.find("effectConfig");
    // An explicit null counts as left out. Write emits null for an empty config, so a selector of
    // kind none reads back without an error.
    const bool hasConfig = config != j.end() && !config->is_null();
    ctx.PushPath("effectConfig");
    if (v.effect == EffectType::None && hasConfig) {
        ctx.Error("settings given for the effect kind 0 (none)");
    } else if (v.effect != EffectType::None && !hasConfig) {
        ctx.Error("the effect kind " + effects::KindText(v.effect) + " needs its settings");
    } else if (hasConfig) {
        v.effectConfig = effects::ReadConfig(v.effect, *config, ctx);
    }
    ctx.PopPath();

    auto cache = j.find("effectsConfigsCache");
    if (cache == j.end() || cache->is_null()) return;
    ctx.PushPath("effectsConfigsCache");
    ReadCache(*cache, v, ctx);
    ctx.PopPath();
}

void Codec<EffectSelector>::ReadCache(const Json& cache, EffectSelector& v, ReadContext& ctx) {
    if (!cache.is_object()) return ctx.Error(std::string("expected an object with Keys and Values, found ") + detail::JsonTypeName(cache));
    RefuseUnknownKeys(cache, {"Keys", "Values"}, "the settings cache", ctx);
    std::vector<EffectType> keys;
    ctx.PushPath("Keys");
    Codec<std::vector<EffectType>>::Read(cache.value("Keys", Json::array()), keys, ctx);
    ctx.PopPath();
    const Json values = cache.value("Values", Json::array());
    // Keys and values are paired by index, so with unequal counts no entry is read: one key and no
    // values gives an error asking for 1 settings. With both arrays left out, both are empty and
    // pass.
    if (!values.is_array() || values.size() != keys.size()) {
        ctx.PushPath("Values");
        ctx.Error("expected an array of " + std::to_string(keys.size()) + " settings, one per key");
        ctx.PopPath();
        return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const EffectType kind = keys[i];
        // A bad key drops only its own entry. With keys [1, 1] the first is stored, and the second
        // finds it and is reported as cached twice.
        if (kind == EffectType::None || !effects::IsKnown(kind) || v.effectsConfigsCache.count(kind)) {
            ctx.PushPath("Keys");
            ctx.PushPath(ReadContext::IndexSegment(i));
            ctx.Error(v.effectsConfigsCache.count(kind) ? "the effect kind " + effects::KindText(kind) + " is cached twice"
                                                        : "the effect kind " + effects::KindText(kind) + " has no settings to cache");
            ctx.PopPath();
            ctx.PopPath();
            continue;
        }
        ctx.PushPath("Values");
        ctx.PushPath(ReadContext::IndexSegment(i));
        if (auto read = effects::ReadConfig(kind, values[i], ctx)) v.effectsConfigsCache[kind] = std::move(read);
        ctx.PopPath();
        ctx.PopPath();
    }
}

Json Codec<EffectSelector>::Write(const EffectSelector& v, WriteContext& ctx) {
    Json out = Json::object();
    out["effect"] = static_cast<int>(v.effect);
    out["effectConfig"] = v.effectConfig ? effects::WriteConfig(*v.effectConfig, ctx) : Json();
    if (!v.effectsConfigsCache.empty()) {
        Json keys = Json::array();
        Json values = Json::array();
        for (const auto& [kind, config] : v.effectsConfigsCache) {
            // Skips the key together with its missing settings, so both arrays keep the same
            // length, which ReadCache insists on.
            if (!config) continue;
            keys.push_back(static_cast<int>(kind));
            values.push_back(effects::WriteConfig(*config, ctx));
        }
        out["effectsConfigsCache"] = Json{{"Keys", keys}, {"Values", values}};
    }
    return out;
}

} // namespace engine
