// A running status effect on one target. The target's effects controller initialises it, updates
// it each frame, refreshes it on a repeated application and disposes it once it has expired.
#pragma once

#include "View/Effects/IEffectTarget.h"

namespace Quorvane::View::Effects {

class Effect {
public:
    explicit Effect(IEffectTarget& target) : target(&target) {}
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    bool IsExpired() const { return isExpired; }

    // A repeated application of the same kind.
    virtual void Reset() = 0;
    virtual void Init() {}
    virtual void Dispose() {}
    virtual void Update() {}

protected:
    IEffectTarget& Target() const { return *target; }
    void OnExpired() { isExpired = true; }

private:
    IEffectTarget* target;
    bool isExpired = false;
};

} // namespace Quorvane::View::Effects
