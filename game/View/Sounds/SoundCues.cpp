/*
 * Connects weapon and projectile events, and the enabling of an object, to the sound manager.
 * Awake subscribes once, and a missing weapon or projectile leaves the cue silent.
 */
#include "View/Sounds/SoundCues.h"

namespace Quorvane::View::Sounds {

using Client::Controllers::SoundManager;

void AttackSound::Awake() {
    if (Weapons::Weapon* weapon = GetGameObject().GetComponent<Weapons::Weapon>()) weapon->Attacked.Subscribe(this, &AttackSound::OnAttacked);
}

void AttackSound::OnAttacked() {
    // The subscription outlasts disabling, so the state is checked at each event.
    if (IsActiveAndEnabled()) SoundManager::TryPlay(sound);
}

void ImpactSound::Awake() {
    if (Weapons::Projectile* projectile = GetGameObject().GetComponent<Weapons::Projectile>()) {
        projectile->Impact.Subscribe(this, &ImpactSound::OnImpact);
    }
}

void ImpactSound::OnImpact() {
    if (IsActiveAndEnabled()) SoundManager::TryPlay(sound);
}

void EnableSound::OnEnable() { SoundManager::TryPlay(sound); }

} // namespace Quorvane::View::Sounds
