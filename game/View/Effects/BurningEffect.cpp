/*
 * Times a burn by the game clock and deals its damage through the target's own Damage. Init starts
 * the clocks, Update moves the visual and ticks, and Dispose releases the visual.
 */
#include "View/Effects/BurningEffect.h"

#include "View/Pool/VfxManager.h"
#include "View/Weapons/DamageHit.h"
#include "engine/core/World.h"

namespace Quorvane::View::Effects {

std::unique_ptr<Effect> BurningEffect::Config::Create(IEffectTarget& target) const {
    return std::make_unique<BurningEffect>(target, *this);
}

BurningEffect::BurningEffect(IEffectTarget& target, const Config& config_) : Effect(target), config(config_) {}

float BurningEffect::Now() const { return Target().Transform().GetWorld().GameTime(); }

void BurningEffect::Init() {
    // Both clocks start together, so the first damage comes one DamageDelay later.
    initTime = lastDamageTime = Now();
    if (!config.Vfx()) return;
    // Without a visual-effects manager in the scene the burn still burns, unseen.
    if (Pool::VfxManager* manager = Pool::VfxManager::Instance()) {
        vfx = engine::Ref<Pool::Vfx>(&manager->Create(config.Vfx(), Target().Transform().Position()));
    }
}

void BurningEffect::Reset() { initTime = Now(); }

void BurningEffect::Update() {
    if (Pool::Vfx* visual = vfx.Get()) visual->GetTransform().SetPosition(Target().Transform().Position());
    if (IsExpired()) return;
    const float now = Now();
    // Expiry is tested before the tick: duration 3 and delay 1 hit at about 1 and 2, not at 3.
    if (config.Duration() <= now - initTime) {
        OnExpired();
        return;
    }
    if (now - lastDamageTime < config.DamageDelay()) return;
    lastDamageTime = now;
    Weapons::DamageHit hit;
    hit.Damage = config.Damage(); // no effect: a burn never lights itself again
    // Kept last, because this hit can kill the target and dispose its effects.
    Target().Damage(hit);
}

void BurningEffect::Dispose() {
    if (Pool::Vfx* visual = vfx.Get()) visual->SetIsDestroyed(true);
    vfx.Reset();
}

} // namespace Quorvane::View::Effects
