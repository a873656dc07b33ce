#include "View/Characters/Character.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "View/Weapons/CharacterAttackController.h"
#include "engine/core/World.h"

namespace Quorvane::View::Characters {

Character::Character() = default;
Character::~Character() = default;

void Character::OnDestroy() { Disarm(); }

Weapons::CharacterAttackController& Character::Arm(const Weapons::CharacterList& targets, Weapons::HitMask hitMask) {
    Disarm();
    attack = std::make_unique<Weapons::CharacterAttackController>(*this, targets, hitMask);
    return *attack;
}

void Character::Disarm() {
    if (!attack) return;
    attack->Dispose();
    if (!inAttackTurn) attack.reset();
}

void Character::TakeAttackTurn() {
    if (!attack) return;
    inAttackTurn = true;
    attack->Update();
    inAttackTurn = false;
    if (attack->IsDisposed()) attack.reset();
}

void Character::Setup() {
    if (skin) skin->Setup();
}

engine::Transform* Character::MountFor(Weapons::WeaponFormat format) const {
    using Weapons::WeaponFormat;
    if (format == WeaponFormat::None) return nullptr;
    engine::Transform* mount = nullptr;
    if (skin) {
        switch (format) {
        case WeaponFormat::Melee: mount = skin->MeleeRoot(); break;
        case WeaponFormat::Throwing: mount = skin->ThrowingRoot(); break;
        case WeaponFormat::Stave: mount = skin->StaveRoot(); break;
        case WeaponFormat::Bow: mount = skin->BowRoot(); break;
        case WeaponFormat::None: break;
        }
    }
    // A figure without that mount still carries the weapon, on its own transform.
    return mount ? mount : &GetTransform();
}

void Character::SetWeapon(const engine::Prefab<Weapons::Weapon>& weaponTemplate) {
    if (const Weapons::Weapon* w = weaponTemplate.Get()) SetWeapon(*w);
}

void Character::SetWeapon(const Weapons::Weapon& weaponTemplate) {
    engine::World& world = GetWorld();
    const Weapons::WeaponFormat format = weaponTemplate.Format();
    // Copy first, then mark the old one: the template may be the held weapon itself (SetSkin), and
    // a copy of an object already marked for destruction would come without its components. The
    // old weapon still stays readable until the end of the frame.
    engine::GameObject& instance = world.Instantiate(weaponTemplate.GetGameObject(), MountFor(format));
    if (weapon) world.Destroy(weapon->GetGameObject());
    weapon = engine::Ref<Weapons::Weapon>(instance.GetComponent<Weapons::Weapon>());
    if (skin && skin->Animation()) skin->Animation()->SetWeaponFormat(format);
    if (weapon) weapon->Attacked.Subscribe(this, &Character::OnWeaponAttacked);
    WeaponChanged.Raise();
}

void Character::OnWeaponAttacked() {
    if (skin && skin->Animation()) skin->Animation()->Attack();
}

void Character::SetSkin(const engine::Prefab<CharacterSkin>& skinTemplate) {
    if (const CharacterSkin* s = skinTemplate.Get()) SetSkin(*s);
}

void Character::SetSkin(const CharacterSkin& skinTemplate) {
    engine::World& world = GetWorld();
    engine::Ref<CharacterSkin> old = skin;
    engine::Transform* parent = old ? old->GetTransform().Parent() : &GetTransform();
    engine::GameObject& instance = world.Instantiate(skinTemplate.GetGameObject(), parent);
    skin = engine::Ref<CharacterSkin>(instance.GetComponent<CharacterSkin>());
    if (skin) skin->Setup();
    if (weapon) SetWeapon(*weapon);
    if (old) world.Destroy(old->GetGameObject());
}

void RejectNonPositiveMaxHealth(float maxHealth, engine::ReadContext& ctx) {
    if (maxHealth > 0.0f && std::isfinite(maxHealth)) return;
    ctx.PushPath("maxHealth");
    // A lenient reader returns here; the path must be as it was for the checks that follow.
    struct Restore {
        engine::ReadContext& ctx;
        ~Restore() { ctx.PopPath(); }
    } restore{ctx};
    char found[32];
    std::snprintf(found, sizeof found, "%g", static_cast<double>(maxHealth));
    ctx.Error(std::string("a maximum health must be a positive number, found ") + found);
}

} // namespace Quorvane::View::Characters
