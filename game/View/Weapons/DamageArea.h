// A pooled trigger volume that damages whoever stands in it, again and again, for a while: what a
// thrown weapon leaves where it lands.
//
// Targets come and go through the trigger's enter and leave events (only valid hit triggers of the
// mask's side count, one entry per owner however many of its triggers are inside). Each target's
// first damage comes firstDamageDelay after it entered, later ones every damageDelay, counted in
// scaled frame time. The lifetime only tells the pool when to take the area back.
//
// Physics ends the overlaps of a deactivated area without leave events, so an area taken back by
// the pool would keep the targets of its previous life; Setup, which every hand-out runs, forgets
// them. An entry whose target died stays (the dead ignore hits); one whose target was destroyed
// is dropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "View/Effects/EffectSelector.h"
#include "View/Pool/IPoolTarget.h"
#include "View/Weapons/DamageHit.h"
#include "View/Weapons/IDamagable.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Weapons {

class DamageArea : public engine::Component, public Pool::IPoolTarget, public engine::ITriggerListener {
public:
    struct DamageTimer {
        engine::Ref<engine::Component> owner; // the target's component, to know when it is gone
        IDamagable* target = nullptr;
        float timeLeft = 0.0f; // seconds until its next damage
    };

    const std::string& Id() const override { return id.text; }
    const Pool::PoolId* ContentId() const override { return &id; }
    // Once its lifetime has passed since Setup.
    bool IsDestroyed() const override;

    // Arms the area for one life: the side it hurts, the start of its lifetime now, and no
    // targets from a previous life. Returns the area.
    DamageArea& Setup(HitMask hitMask);
    // A damage other than the authored one. Nothing in the game calls it.
    void OverrideDamage(float damage) { overrideDamage = damage; }

    float FirstDamageDelay() const { return firstDamageDelay; }
    float DamageDelay() const { return damageDelay; }
    int BaseDamage() const { return baseDamage; }
    float LifeTime() const { return lifeTime; }
    float StartTime() const { return startTime; }
    HitMask Mask() const { return hitMask; }
    const Effects::EffectSelector& EffectSelector() const { return effectSelector; }
    const std::vector<DamageTimer>& DamageTimers() const { return damageTimers; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void Update() override;

    static void Describe(engine::TypeBuilder<DamageArea>& t);

private:
    Pool::PoolId id;
    float firstDamageDelay = 0.5f;
    float damageDelay = 1.0f;
    int baseDamage = 0;
    float lifeTime = 3.0f;
    Effects::EffectSelector effectSelector;
    std::optional<float> overrideDamage;
    float startTime = 0.0f;
    HitMask hitMask = 0;
    std::vector<DamageTimer> damageTimers;
};

} // namespace Quorvane::View::Weapons
