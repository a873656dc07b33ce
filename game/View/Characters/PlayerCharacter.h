// The player's character in the hub and in battle: walks by the joystick, takes hits and status
// effects, dies into a ragdoll and is revived after each battle, picks up coins by touch and tosses
// currency visuals to the sellers it pays.
#pragma once

#include <memory>
#include <optional>

#include "Model/Enums.h"
#include "Utils/SerializableDictionary.h"
#include "View/Characters/Character.h"
#include "View/Characters/CharacterMovement.h"
#include "View/Characters/InputHandler.h"
#include "View/Effects/EffectsController.h"
#include "View/Effects/IEffectTarget.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/IDamagable.h"
#include "engine/physics/Physics.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View {
class Coin;
}

namespace Quorvane::View::Characters {

class PlayerCharacter : public Character,
                        public Weapons::IDamagable,
                        public Effects::IEffectTarget,
                        public engine::ITriggerListener {
public:
    using DropItemPrefabs = Utils::SerializableDictionary<Model::ItemType, engine::Prefab<engine::Transform>>;

    // Prepares the character for a new environment, in this order: the skin, full health, the
    // movement over the controller, an empty set of effects.
    void Setup();
    bool IsSetUp() const { return isSetUp; }

    // Made by Setup from movementConfig and controller; null before, or without a controller.
    CharacterMovement* Movement() const { return movement.get(); }
    // Where the walking direction comes from; without one the player stands still.
    void SetInputHandler(std::unique_ptr<InputHandler> handler) { inputHandler = std::move(handler); }
    InputHandler* GetInputHandler() const { return inputHandler.get(); }
    // Null before Setup.
    Effects::EffectsController* GetEffects() const { return effects.get(); }
    Weapons::HitTrigger* GetHitTrigger() const { return hitTrigger.Get(); }
    float Health() const { return health; }

    // IDamagable. Hits count at face value; a negative damage counts as 0, and a dead player
    // ignores every hit.
    engine::Event<Weapons::IDamagable&>& OnDead() override { return onDead; }
    void Damage(const Weapons::DamageHit& hit) override;
    // The player's body is never removed: it stays for the revive.
    void DisposeView() override {}
    int MaxHp() const override;
    int Hp() const override { return static_cast<int>(health); }
    bool IsDead() const override { return isDead; }
    engine::Transform& Transform() const override { return GetTransform(); }

    // IEffectTarget: a second effect of a running kind refreshes that one.
    void AddEffect(const std::shared_ptr<const Effects::EffectConfig>& effect) override;

    // The health keeps its share of the maximum, so an upgrade neither heals a wounded player to
    // full nor leaves a full one short. From a maximum of 0 (no share to keep) the player starts
    // full.
    void OverrideMaxHealth(float newMaxHealth);
    // Back from the dead (or back from a won battle) at full health, walking, hittable, in its own
    // colours and with no effect left on it.
    void Revive();
    // Every coin left in the scene flies to the player.
    void CollectAllCoins();
    // Tosses the currency's visual from above the player's head into `destination`, where it is
    // removed. The currency must have an entry in dropItemPrefabs (std::out_of_range otherwise).
    void DropItem(Model::ItemType currency, engine::Transform& destination);

    // Each frame while alive: input, movement, the animation's velocity, then the effects.
    void Update() override;
    // A touched coin flies in; coinVfx plays once it has arrived.
    void OnTriggerEnter(engine::Collider& other) override;

    static constexpr float kDropHeight = 1.0f;
    static constexpr float kDropJumpPower = 1.5f;
    static constexpr float kDropDuration = 0.5f;

    static void Describe(engine::TypeBuilder<PlayerCharacter>& t) {
        t.Name("PlayerCharacter")
            .Base<Character>()
            .Field("maxHealth", &PlayerCharacter::maxHealth)
            .Field("movementConfig", &PlayerCharacter::movementConfig)
            .Field("dropItemPrefabs", &PlayerCharacter::dropItemPrefabs)
            .Field("coinVfx", &PlayerCharacter::coinVfx)
            .Field("controller", &PlayerCharacter::controller)
            .Field("hitTrigger", &PlayerCharacter::hitTrigger)
            .Validate([](const PlayerCharacter& c, engine::ReadContext& ctx) { RejectNonPositiveMaxHealth(c.maxHealth, ctx); });
    }

    // Editor-set.
    float maxHealth = 100.0f;
    CharacterMovement::Config movementConfig;
    DropItemPrefabs dropItemPrefabs;
    engine::Prefab<Pool::Vfx> coinVfx; // may be empty
    engine::Ref<engine::CharacterController> controller;
    engine::Ref<Weapons::HitTrigger> hitTrigger;

private:
    void Die(const engine::Vec3& impulse);
    engine::Task CollectTouchedCoin(engine::Ref<Coin> coin);

    bool isSetUp = false;
    bool isDead = false;
    float health = 0.0f;
    std::optional<float> overrideMaxHealth;
    std::unique_ptr<CharacterMovement> movement;
    std::unique_ptr<InputHandler> inputHandler;
    std::unique_ptr<Effects::EffectsController> effects;
    engine::Event<Weapons::IDamagable&> onDead;
};

} // namespace Quorvane::View::Characters
