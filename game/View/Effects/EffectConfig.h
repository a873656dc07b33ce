// Status effects a hit can leave on a character. An EffectConfig is the authored settings of one
// kind, shared read-only by every hit and running effect made from it, so hits hold it by shared
// pointer: a projectile in flight keeps its weapon's config even after the weapon is gone.
#pragma once

#include <memory>

namespace Quorvane::View::Effects {

enum class EffectType : int { None = 0, Burning = 1 };

class Effect;
class IEffectTarget;

class EffectConfig {
public:
    virtual ~EffectConfig() = default;
    virtual EffectType Type() const = 0;
    // A new running effect of this kind on `target`, not yet initialised.
    virtual std::unique_ptr<Effect> Create(IEffectTarget& target) const = 0;
};

} // namespace Quorvane::View::Effects
