// The authored choice of a status effect: a kind and that kind's settings. Embedded in weapons and
// damage areas.
//
// Content form (an object; every key may be left out):
//   "effectSelector": {
//     "effect": 1,                                  // EffectType: 0 none, 1 burning
//     "effectConfig": {"damage": 5, "damageDelay": 1, "duration": 3, "vfx": "templates/vfx/Fire.json"},
//     "effectsConfigsCache": {"Keys": [1], "Values": [{...}]}
//   }
// The settings are stored polymorphically: their class is the one of the kind beside them
// ("effectConfig" is read as the settings of "effect", each cache value as those of its key), so
// the file never names a C++ class. A kind other than none needs its "effectConfig"; none takes
// none; an unknown kind, or a cache key that is none, unknown or repeated, is a content error.
// The cache holds the settings of kinds chosen earlier in the editor, so that switching back
// restores them; the game never reads it.
#pragma once

#include <map>
#include <memory>

#include "View/Effects/EffectConfig.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Effects {

class EffectSelector {
public:
    EffectType Kind() const { return effect; }
    // The settings of the chosen kind, or empty.
    const std::shared_ptr<const EffectConfig>& Effect() const { return effectConfig; }
    const std::map<EffectType, std::shared_ptr<const EffectConfig>>& EffectsConfigsCache() const { return effectsConfigsCache; }

    // The editor's choice of kind; OnValidate then brings the settings in line with it.
    void SetKind(EffectType kind) { effect = kind; }
    // After an edit: when the stored settings are not of the chosen kind, they go to the cache
    // under their own kind, and the settings become the cached ones of the chosen kind, or new
    // ones with zero values (empty for none). A kind without settings throws std::logic_error.
    void OnValidate();

    // New settings of `kind` with zero values; empty for none; std::logic_error for a kind that
    // has no settings class.
    static std::shared_ptr<const EffectConfig> NewConfig(EffectType kind);

private:
    friend struct engine::Codec<EffectSelector>;

    EffectType effect = EffectType::None;
    std::shared_ptr<const EffectConfig> effectConfig;
    std::map<EffectType, std::shared_ptr<const EffectConfig>> effectsConfigsCache;
};

} // namespace Quorvane::View::Effects

template <>
struct engine::Codec<Quorvane::View::Effects::EffectSelector> {
    static void Read(const Json& j, Quorvane::View::Effects::EffectSelector& v, ReadContext& ctx);
    static Json Write(const Quorvane::View::Effects::EffectSelector& v, WriteContext& ctx);
    static void ReadCache(const Json& cache, Quorvane::View::Effects::EffectSelector& v, ReadContext& ctx);
    // Settings are shared read-only, so copies share them.
    static void Copy(const Quorvane::View::Effects::EffectSelector& s, Quorvane::View::Effects::EffectSelector& d, CloneContext&) {
        d = s;
    }
};
