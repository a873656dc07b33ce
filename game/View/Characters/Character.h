// The common base of the player and the enemies: a visual model (the skin) that holds one weapon.
#pragma once

#include <memory>

#include "View/Characters/CharacterSkin.h"
#include "View/Weapons/Weapon.h"
#include "View/Weapons/WeaponController.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {
class CharacterAttackController;
}

namespace Quorvane::View::Characters {

// A character's template check: a maximum health of 0 or less dies on the first hit, or before it.
void RejectNonPositiveMaxHealth(float maxHealth, engine::ReadContext& ctx);

class Character : public engine::Component {
public:
    Character();
    ~Character() override;

    // Disarms: the controller is stopped while the character and its targets are still whole. An
    // override calls this one.
    void OnDestroy() override;

    // Destroys the held weapon (at the end of the frame) and mounts an instance of the template on
    // the skin's mount for its kind; a weapon of kind None goes to the scene root. The template may
    // be a live weapon: SetSkin clones the held one onto the new skin that way.
    void SetWeapon(const Weapons::Weapon& weaponTemplate);
    void SetWeapon(const engine::Prefab<Weapons::Weapon>& weaponTemplate);
    // Replaces the skin with an instance of the template, set up and holding a copy of the weapon.
    // Nothing in the game calls it: every character keeps the skin its template embeds.
    void SetSkin(const CharacterSkin& skinTemplate);
    void SetSkin(const engine::Prefab<CharacterSkin>& skinTemplate);

    Weapons::Weapon* CurrentWeapon() const { return weapon.Get(); }
    CharacterSkin* Skin() const { return skin.Get(); }
    virtual bool IsDead() const { return false; }

    // Raised at the end of every SetWeapon, once the new weapon is mounted.
    engine::Event<> WeaponChanged;

    // A battle arms its fighters: from then on the character owns an attack controller against
    // `targets` (which must outlive it) and runs it in its attack turns, until it is disarmed. A
    // second Arm disposes of the first controller.
    Weapons::CharacterAttackController& Arm(const Weapons::CharacterList& targets, Weapons::HitMask hitMask);
    // Disposes of the attack controller and lets it go; nothing happens when unarmed. From inside
    // the character's own turn (a blow that ends the battle) the controller is let go once the turn
    // returns.
    void Disarm();
    // Null while unarmed.
    Weapons::CharacterAttackController* Attack() const { return attack.get(); }
    // One frame of attacking: aiming and the weapon logic. The battle gives these turns at one
    // moment of the frame, in the order it armed its fighters, so that every attack of a frame sees
    // the positions the frame's movement starts from. Does nothing while unarmed.
    virtual void TakeAttackTurn();

    static void Describe(engine::TypeBuilder<Character>& t) { t.Name("Character").Field("skin", &Character::skin); }

protected:
    // The derived characters' set-up starts here.
    void Setup();

private:
    void OnWeaponAttacked();
    engine::Transform* MountFor(Weapons::WeaponFormat format) const;

    engine::Ref<CharacterSkin> skin;
    engine::Ref<Weapons::Weapon> weapon;
    std::unique_ptr<Weapons::CharacterAttackController> attack;
    bool inAttackTurn = false;
};

} // namespace Quorvane::View::Characters
