// Base of the pooled projectiles: shot arrows and bolts, thrown axes and pots. The pool key is the
// template's id; a projectile says by itself when its flight is over, and the projectiles manager
// takes it back at its next update. A projectile may name a damage area to leave behind; only the
// thrown ones land, so only they use it.
#pragma once

#include <string>

#include "View/Pool/IPoolTarget.h"
#include "View/Weapons/DamageArea.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {

class Projectile : public engine::Component, public Pool::IPoolTarget {
public:
    const std::string& Id() const override { return id.text; }
    const Pool::PoolId* ContentId() const override { return &id; }
    bool IsDestroyed() const override { return isDestroyed; }
    // The area left where the projectile lands, or empty.
    const engine::Prefab<DamageArea>& DamageAreaTemplate() const { return damageArea; }

    // Raised where a flight ends and its impact effect shows: a shot's hit or the end of its range,
    // a throw's landing.
    engine::Event<> Impact;

    static void Describe(engine::TypeBuilder<Projectile>& t) {
        t.Name("Projectile").Field("id", &Projectile::id).Field("damageArea", &Projectile::damageArea).Validate([](const Projectile& p, engine::ReadContext& ctx) {
            Pool::RejectEmptyPoolId(p.Id(), ctx);
        });
    }

protected:
    Projectile() = default;
    void SetIsDestroyed(bool value) { isDestroyed = value; }
    void OnImpact() { Impact.Raise(); }

private:
    Pool::PoolId id;
    engine::Prefab<DamageArea> damageArea;
    bool isDestroyed = false;
};

} // namespace Quorvane::View::Weapons
