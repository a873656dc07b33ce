// Small listeners that turn what the game already does into sounds, so that the code that does it
// needs no change: each plays one of the sound manager's sounds, and nothing when the scene has no
// sound manager.
#pragma once

#include "Client/Controllers/SoundManager.h"
#include "View/Weapons/Projectile.h"
#include "View/Weapons/Weapon.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Sounds {

// On a weapon's object: its sound at the start of every attack (the weapon's Attacked event).
class AttackSound final : public engine::Component {
public:
    void Awake() override;

    Client::Controllers::SoundKind Sound() const { return sound; }

    static void Describe(engine::TypeBuilder<AttackSound>& t) { t.Name("AttackSound").Field("sound", &AttackSound::sound); }

private:
    void OnAttacked();

    Client::Controllers::SoundKind sound = Client::Controllers::SoundKind::Swing;
};

// On a projectile's object: its sound where each flight ends (the projectile's Impact event), for a
// projectile whose impact effect has no sound of its own (the staff's bolt leaves a fire, which
// also burns on characters, silently).
class ImpactSound final : public engine::Component {
public:
    void Awake() override;

    Client::Controllers::SoundKind Sound() const { return sound; }

    static void Describe(engine::TypeBuilder<ImpactSound>& t) { t.Name("ImpactSound").Field("sound", &ImpactSound::sound); }

private:
    void OnImpact();

    Client::Controllers::SoundKind sound = Client::Controllers::SoundKind::Hit;
};

// Its sound each time its object is enabled: a pooled effect is enabled at every use, so the one on
// a hit, explosion, death or coin effect sounds exactly where and when the effect shows.
class EnableSound final : public engine::Component {
public:
    void OnEnable() override;

    Client::Controllers::SoundKind Sound() const { return sound; }

    static void Describe(engine::TypeBuilder<EnableSound>& t) { t.Name("EnableSound").Field("sound", &EnableSound::sound); }

private:
    Client::Controllers::SoundKind sound = Client::Controllers::SoundKind::Hit;
};

} // namespace Quorvane::View::Sounds
