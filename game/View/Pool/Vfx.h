// A pooled visual effect: it finishes by itself once it has lived its lifetime.
//
// Its look is the particle emitters and trails on its object and below. A new life restarts every
// emitter from the beginning of its cycle with no particle left over from the last use; once the
// effect is finished (its lifetime is over, or an owner ended it) its emitters stop emitting, and
// the pool hides it at its next update.
#pragma once

#include <string>

#include "View/Pool/IPoolTarget.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

class Vfx : public engine::Component, public IPoolTarget {
public:
    const std::string& Id() const override { return id.text; }
    const PoolId* ContentId() const override { return &id; }
    float LifeTime() const { return lifeTime; }
    float LifeTimer() const { return lifeTimer; }

    bool IsDestroyed() const override { return isDestroyed; }
    // Set by an owner that ends the effect early (a burning effect that is put out).
    void SetIsDestroyed(bool value);

    // Starts a new life.
    void Setup();
    void Update() override;

    static void Describe(engine::TypeBuilder<Vfx>& t) {
        t.Name("Vfx").Field("id", &Vfx::id).Field("lifeTime", &Vfx::lifeTime).Validate([](const Vfx& v, engine::ReadContext& ctx) {
            RejectEmptyPoolId(v.Id(), ctx);
        });
    }

private:
    void StopEmitting();

    PoolId id;
    float lifeTime = 1.0f;
    float lifeTimer = 0.0f;
    bool isDestroyed = false;
};

} // namespace Quorvane::View::Pool
