// An enemy of the battles: it chases its target over the navigation surface, takes hits scaled by
// the player's progress, is knocked back by the hits it survives, dies into a ragdoll and drops
// coins. The enemies manager instances it, calls Setup and hands it a BotInputHandler.
//
// While it lives, the root body is kinematic and the navigation agent moves it. A surviving hit
// hands the body to the physics for a moment (the knock-back) and gives it back to the agent once it
// has settled; a newer hit restarts that, so the agent walks again only after the last one.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Model/Enums.h"
#include "View/Characters/Character.h"
#include "View/Characters/InputHandler.h"
#include "View/Effects/EffectsController.h"
#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "View/Effects/IEffectTarget.h"
#include "View/Items/Coin.h"
#include "View/Items/RandomDropper.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/IDamagable.h"
#include "engine/di/Container.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/tasks/Task.h"

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::View::Characters {

class EnemyCharacter : public Character,
                       public Weapons::IDamagable,
                       public Effects::IEffectTarget,
                       public IOffScreenPointersTarget {
public:
    // The rolled reward of one kill: coin templates and how many of each, in the order they drop.
    using CoinReward = DropCounts<Coin>;

    // The shared player data comes from the container when it holds one; without it (a figure
    // placed by hand) hits count in full.
    void Awake() override;
    // Skin, spawn point, full health, fresh effects, the weapon, then the fade-in.
    void Setup(const std::string& spawnPointId);
    void SetInputHandler(std::unique_ptr<InputHandler> handler) { inputHandler = std::move(handler); }
    InputHandler* GetInputHandler() const { return inputHandler.get(); }

    // Each frame while alive: the chase destination, the walk animation, the effects.
    void Update() override;
    // A dead enemy leaves the fight at its first turn after the death: it disarms, which also ends
    // a volley it still had in flight, and takes no turn again.
    void TakeAttackTurn() override;
    // After the crowd has moved it: an enemy that has stopped within its weapon's reach of its
    // target turns toward it at the agent's angular speed, and the crowd stops turning it toward
    // its drift until it walks on. The agent alone turns a figure only toward where it moves, and a
    // crowd leaves many standing sideways, where a swing's cone misses.
    void LateUpdate() override;

    // IDamagable and IEffectTarget.
    engine::Event<Weapons::IDamagable&>& OnDead() override { return onDead; }
    void Damage(const Weapons::DamageHit& hit) override;
    void AddEffect(const std::shared_ptr<const Effects::EffectConfig>& effect) override;
    // Waits 5 s of game time, then hides the body; nothing happens when the enemy is destroyed first.
    void DisposeView() override;
    int MaxHp() const override { return static_cast<int>(maxHealth); }
    int Hp() const override { return static_cast<int>(health); }
    bool IsDead() const override { return isDead; }
    engine::Transform& Transform() const override { return GetTransform(); }
    engine::Vec3 Position() const override { return GetTransform().Position(); }

    // Throws the reward's coins out to the drop areas; null (no reward) drops nothing.
    void DropCoins(const CoinReward* reward);
    // The editor's "Die" action: dead at once, without a push.
    void Die() { Die(engine::Vec3{}); }

    Model::EnemyType Type() const { return enemyType; }
    Model::EnemyType EnemyType() const { return enemyType; }
    const std::string& SpawnPointId() const { return spawnPointId; }
    // Enemies are never hidden from the off-screen pointers.
    bool IsDisabled() const override { return false; }
    float Health() const { return health; }
    Effects::EffectsController* Effects() const { return effects.get(); }
    // A knock-back routine is running.
    bool IsKnockedBack() const;

    static void Injections(engine::InjectionList<EnemyCharacter>& list);

    static void Describe(engine::TypeBuilder<EnemyCharacter>& t) {
        t.Name("EnemyCharacter")
            .Base<Character>()
            .Field("enemyType", &EnemyCharacter::enemyType)
            .Field("maxHealth", &EnemyCharacter::maxHealth)
            .Field("weaponPrefab", &EnemyCharacter::weaponPrefab)
            .Field("controller", &EnemyCharacter::controller)
            .Field("rb", &EnemyCharacter::rb)
            .Field("collider", &EnemyCharacter::collider)
            .Field("hitTrigger", &EnemyCharacter::hitTrigger)
            .Field("randomDropper", &EnemyCharacter::randomDropper)
            .Field("bodyTransforms", &EnemyCharacter::bodyTransforms)
            .Field("pushRatio", &EnemyCharacter::pushRatio)
            .Field("dieVfx", &EnemyCharacter::dieVfx)
            .Field("arrowHitVfx", &EnemyCharacter::arrowHitVfx)
            .Field("meleeHitVfx", &EnemyCharacter::meleeHitVfx)
            .Field("stillThreshold", &EnemyCharacter::stillThreshold)
            .Field("maxKnockbackTime", &EnemyCharacter::maxKnockbackTime)
            .Validate([](const EnemyCharacter& c, engine::ReadContext& ctx) { RejectNonPositiveMaxHealth(c.maxHealth, ctx); });
    }

    // Editor-set.
    float maxHealth = 100.0f;
    engine::Prefab<Weapons::Weapon> weaponPrefab;
    engine::Ref<engine::NavMeshAgent> controller;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> collider;
    engine::Ref<Weapons::HitTrigger> hitTrigger;
    engine::Ref<RandomDropper> randomDropper;
    std::vector<engine::Ref<engine::Transform>> bodyTransforms;
    float pushRatio = 1.0f;
    std::vector<engine::Prefab<Pool::Vfx>> dieVfx;
    std::vector<engine::Prefab<Pool::Vfx>> arrowHitVfx;
    std::vector<engine::Prefab<Pool::Vfx>> meleeHitVfx;
    float stillThreshold = 0.05f;
    float maxKnockbackTime = 0.5f;

private:
    void FaceTargetInReach();
    void KnockedBack(const engine::Vec3& force);
    engine::Task KnockBackRoutine(engine::Vec3 force);
    void Die(const engine::Vec3& impulse);
    void HitVfx(Weapons::WeaponFormat format);
    void StickProjectile(const Weapons::DamageHit& hit);
    void CreateVfx(const engine::Prefab<Pool::Vfx>& prefab, const engine::Vec3& position);
    engine::Task HideAfterDelay();
    float DamageMultiplier() const;

    Model::EnemyType enemyType = Model::EnemyType::Melee;
    Model::RootModel* model = nullptr;
    bool isDead = false;
    float health = 0.0f;
    std::string spawnPointId;
    std::unique_ptr<InputHandler> inputHandler;
    engine::RoutineHandle pushRoutine;
    std::unique_ptr<Effects::EffectsController> effects;
    engine::Event<Weapons::IDamagable&> onDead;
};

} // namespace Quorvane::View::Characters
