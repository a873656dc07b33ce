/*
 * Entering triggers add a countdown per target, leaving triggers remove it, and Update runs the
 * countdowns down and deals a hit when one reaches zero. Setup has to run before each life, as it
 * sets the mask the trigger events filter by and the start time IsDestroyed measures from. Update
 * does not look at the lifetime, so hits go on until the area is taken away.
 */
#include "View/Weapons/DamageArea.h"

#include <algorithm>

#include "View/Weapons/HitTrigger.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

namespace {
// An entry whose owner is gone does not match, so a new target that happens to get the address of
// a destroyed one still gets its own entry.
bool SameTarget(const DamageArea::DamageTimer& entry, const IDamagable* target) {
    return entry.owner.Get() && entry.target == target;
}
} // namespace

bool DamageArea::IsDestroyed() const { return lifeTime <= GetWorld().GameTime() - startTime; }

DamageArea& DamageArea::Setup(HitMask mask) {
    hitMask = mask;
    startTime = GetWorld().GameTime();
    damageTimers.clear();
    return *this;
}

void DamageArea::OnTriggerEnter(engine::Collider& other) {
    IDamagable* target = ValidateHitTrigger(other, hitMask);
    if (!target) return;
    if (std::any_of(damageTimers.begin(), damageTimers.end(), [target](const DamageTimer& e) { return SameTarget(e, target); })) return;
    auto* component = dynamic_cast<engine::Component*>(target);
    if (!component) return; // found through GetComponent, so always a component
    damageTimers.push_back({engine::Ref<engine::Component>(component), target, firstDamageDelay});
}

void DamageArea::OnTriggerExit(engine::Collider& other) {
    IDamagable* target = ValidateHitTrigger(other, hitMask);
    if (!target) return;
    auto it = std::find_if(damageTimers.begin(), damageTimers.end(), [target](const DamageTimer& e) { return SameTarget(e, target); });
    // The timer goes with the entry, so coming back in starts again with firstDamageDelay.
    if (it != damageTimers.end()) damageTimers.erase(it);
}

void DamageArea::Update() {
    const float dt = GetWorld().DeltaTime();
    // By index, and the entry found again after each hit: a target's Damage runs the game's death
    // handling, which may reach back into this area.
    for (std::size_t i = 0; i < damageTimers.size();) {
        if (!damageTimers[i].owner.Get()) {
            // Erasing moves the next entry into this slot, so the index stays where it is.
            damageTimers.erase(damageTimers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        DamageTimer& entry = damageTimers[i];
        entry.timeLeft -= dt;
        if (entry.timeLeft <= 0.0f) {
            // Set before the hit, because the reference to the entry may no longer be valid after
            // Damage. With the default delays and frames of 0.2 seconds, 0.5 falls to -0.1 on the
            // third frame and restarts at 1.0, not 0.9.
            entry.timeLeft = damageDelay; // an overshoot below zero is dropped
            IDamagable* target = entry.target;
            DamageHit hit;
            hit.Damage = overrideDamage ? *overrideDamage : static_cast<float>(baseDamage);
            hit.Effect = effectSelector.Effect();
            target->Damage(hit);
        }
        ++i;
    }
}

void DamageArea::Describe(engine::TypeBuilder<DamageArea>& t) {
    t.Name("DamageArea")
        .Field("id", &DamageArea::id)
        .Field("firstDamageDelay", &DamageArea::firstDamageDelay)
        .Field("damageDelay", &DamageArea::damageDelay)
        .Field("baseDamage", &DamageArea::baseDamage)
        .Field("lifeTime", &DamageArea::lifeTime)
        .Field("effectSelector", &DamageArea::effectSelector)
        .Validate([](const DamageArea& area, engine::ReadContext& ctx) { Pool::RejectEmptyPoolId(area.Id(), ctx); });
}

} // namespace Quorvane::View::Weapons
