#include "View/Characters/EnemyCharacter.h"

#include <algorithm>
#include <cmath>

#include "Model/RootModel.h"
#include "Utils/ListExtensions.h"
#include "View/Effects/EffectConfig.h"
#include "View/Pool/VfxManager.h"
#include "engine/core/World.h"

namespace Quorvane::View::Characters {

namespace {
// Only the ground-plane part of a hit pushes, three times over; lifting figures looks wrong.
constexpr float kKnockbackScale = 3.0f;
// After the body has settled it lies still this long before the agent takes it back.
constexpr int kSettleMilliseconds = 250;
constexpr int kDisposeViewMilliseconds = 5000;
// Below this share of its walking speed an enemy in reach counts as stopped: it has arrived and
// brakes, or the crowd shoves it about (up to about a sixth of its speed in a crowd of eight).
constexpr float kStoppedSpeedShare = 0.5f;
// Hit effects burst at the chest rather than at the feet.
const engine::Vec3 kHitVfxOffset{0.0f, 1.0f, 0.0f};
} // namespace

void EnemyCharacter::Injections(engine::InjectionList<EnemyCharacter>& list) { list.Add(&EnemyCharacter::model); }

void EnemyCharacter::Awake() {
    engine::Container& container = engine::Container::Global();
    if (container.IsBound<Model::RootModel>()) container.Inject(*this);
}

void EnemyCharacter::Setup(const std::string& spawnPoint) {
    Character::Setup();
    spawnPointId = spawnPoint;
    health = maxHealth;
    effects = std::make_unique<Effects::EffectsController>();
    if (weaponPrefab) SetWeapon(weaponPrefab);
    if (Skin()) Skin()->FadeIn();
}

void EnemyCharacter::Update() {
    // Before Setup the figure is only a look (the enemies manager sets every enemy up in the frame
    // it makes it): nothing to chase with and no walk to show.
    if (isDead || !effects) return;
    if (inputHandler && controller && controller->Enabled()) controller->SetDestination(inputHandler->GetTargetPosition());
    // The figure always plays its full-speed walk: enemies are never shown standing.
    if (CharacterSkin* skin = Skin(); skin && skin->Animation()) skin->Animation()->SetVelocity(GetTransform().Forward());
    if (effects) effects->Update();
}

void EnemyCharacter::TakeAttackTurn() {
    if (isDead) return Disarm();
    Character::TakeAttackTurn();
}

void EnemyCharacter::LateUpdate() {
    if (isDead || !effects) return;
    FaceTargetInReach();
}

void EnemyCharacter::FaceTargetInReach() {
    engine::NavMeshAgent* agent = controller.Get();
    // A knock-back has the agent off: the body is the physics' until it settles.
    if (!agent || !agent->Enabled()) return;
    const Weapons::Weapon* weapon = CurrentWeapon();
    engine::Transform& self = GetTransform();
    const engine::Vec3 offset = inputHandler ? inputHandler->GetTargetPosition() - self.Position() : engine::Vec3{};
    const engine::Vec3 velocity = agent->Velocity();
    const engine::Vec3 heading{offset.x, 0.0f, offset.z};
    // The same reach as the attack's: a target exactly at the range counts.
    const bool facing = inputHandler && weapon &&
                        offset.SqrLength() <= weapon->AttackDistance() * weapon->AttackDistance() &&
                        std::hypot(velocity.x, velocity.z) < kStoppedSpeedShare * agent->speed && heading.Length() > 0.00001f;
    // While it faces its target the crowd's shoves move it without turning it away again.
    agent->SetUpdateRotation(!facing);
    if (!facing) return;
    const engine::Quat current = self.Rotation();
    const engine::Quat wanted = engine::Quat::LookRotation(heading.Normalized(), engine::Vec3::Up());
    const float angle = engine::Angle(current, wanted);
    const float step = std::max(agent->angularSpeed, 0.0f) * GetWorld().DeltaTime();
    self.SetRotation(angle <= step ? wanted : engine::Slerp(current, wanted, step / angle));
}

float EnemyCharacter::DamageMultiplier() const { return model ? model->Battle().EnemiesInputDamageMultiplier : 1.0f; }

void EnemyCharacter::Damage(const Weapons::DamageHit& hit) {
    if (isDead) return;
    health = std::max(health - std::max(hit.Damage, 0.0f) * DamageMultiplier(), 0.0f);
    if (CharacterSkin* skin = Skin(); skin && skin->Blinking()) skin->Blinking()->Start(1);
    StickProjectile(hit);
    if (hit.Effect) AddEffect(hit.Effect);
    // The effect may have ended this enemy already (a hit that sets it alight and burns it out).
    if (!isDead) {
        if (health <= 0.0f)
            Die(hit.DieImpulse);
        else
            KnockedBack({kKnockbackScale * hit.HitImpulse.x, 0.0f, kKnockbackScale * hit.HitImpulse.z});
    }
    // Also for the killing hit: the arrow that kills still shows its strike.
    HitVfx(hit.WeaponFormat);
}

void EnemyCharacter::StickProjectile(const Weapons::DamageHit& hit) {
    if (!hit.IsStucking || !hit.StuckingPrefab || bodyTransforms.empty()) return;
    engine::World& world = GetWorld();
    for (const engine::Ref<engine::Transform>& point : Utils::ListExtensions::GetRandomElements(bodyTransforms, 1, world.Rng())) {
        if (!point) continue;
        world.Instantiate(*hit.StuckingPrefab.root, point->Position(), hit.HitRotation, point.Get());
    }
}

void EnemyCharacter::AddEffect(const std::shared_ptr<const Effects::EffectConfig>& effect) {
    if (!effect || !effects) return;
    effects->Add(effect->Create(*this));
}

void EnemyCharacter::KnockedBack(const engine::Vec3& force) {
    if (pushRoutine) engine::StopRoutine(*this, pushRoutine);
    pushRoutine = engine::StartRoutine(*this, KnockBackRoutine(force * pushRatio));
}

bool EnemyCharacter::IsKnockedBack() const {
    return pushRoutine && GetWorld().System<engine::TaskScheduler>().IsRoutineRunning(pushRoutine);
}

engine::Task EnemyCharacter::KnockBackRoutine(engine::Vec3 force) {
    co_await engine::NextFrame();
    if (controller) controller->SetEnabled(false);
    // A kill since the hit has already laid the root to rest where the figure fell (see Die).
    if (rb && !isDead) {
        rb->useGravity = true;
        rb->isKinematic = false;
        rb->AddImpulse(force);
    }
    co_await engine::WaitForFixedUpdate();
    const float settleDeadline = GetWorld().GameTime() + maxKnockbackTime;
    // Made outside the co_await: a temporary that owns references (a copied Ref, a std::function)
    // inside a co_await expression loses a reference count with the compiler we build with (the
    // sanitized build catches it as a use after free).
    engine::Wait settling = engine::WaitWhile([this, settleDeadline] {
        return rb && rb->Velocity().Length() >= stillThreshold && GetWorld().GameTime() <= settleDeadline;
    });
    co_await settling;
    co_await engine::Delay(kSettleMilliseconds);
    if (rb) {
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
        rb->useGravity = false;
        rb->isKinematic = true;
    }
    // A dead enemy stays where it fell: its agent would take a ragdoll for a walker.
    if (!isDead && controller) {
        controller->Warp(GetTransform().Position());
        controller->SetEnabled(true);
    }
    co_await engine::NextFrame();
}

void EnemyCharacter::Die(const engine::Vec3& impulse) {
    if (isDead) return;
    isDead = true;
    if (CharacterSkin* skin = Skin()) {
        skin->ActivateRagdoll(impulse);
        skin->SetDeathColor();
        skin->RemoveOutline();
    }
    if (controller) controller->SetEnabled(false);
    if (hitTrigger && hitTrigger->Collider()) hitTrigger->Collider()->SetEnabled(false);
    if (collider) collider->SetEnabled(false);
    // A kill during a knock-back finds the root body dynamic: without its collider it would sink
    // through the floor under the fallen limbs, and whatever reads the dead enemy's position would
    // read that. It stays where it fell, as after any other death.
    if (rb && !rb->isKinematic) {
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
        rb->useGravity = false;
        rb->isKinematic = true;
    }
    if (effects) effects->Dispose();
    for (const engine::Prefab<Pool::Vfx>& vfx : dieVfx) CreateVfx(vfx, Position());
    onDead.Raise(*this);
}

void EnemyCharacter::HitVfx(Weapons::WeaponFormat format) {
    const std::vector<engine::Prefab<Pool::Vfx>>* list = nullptr;
    if (format == Weapons::WeaponFormat::Melee) list = &meleeHitVfx;
    if (format == Weapons::WeaponFormat::Bow) list = &arrowHitVfx;
    if (!list || list->empty()) return;
    const int pick = GetWorld().Rng().Range(0, static_cast<int>(list->size()));
    CreateVfx((*list)[static_cast<std::size_t>(pick)], Position() + kHitVfxOffset);
}

void EnemyCharacter::CreateVfx(const engine::Prefab<Pool::Vfx>& prefab, const engine::Vec3& position) {
    Pool::VfxManager* manager = Pool::VfxManager::Instance();
    if (manager && prefab) manager->Create(prefab, position);
}

void EnemyCharacter::DropCoins(const CoinReward* reward) {
    if (!reward || !randomDropper) return;
    randomDropper->DropItems(*reward);
}

void EnemyCharacter::DisposeView() { HideAfterDelay().BindTo(GetGameObject()); }

engine::Task EnemyCharacter::HideAfterDelay() {
    co_await engine::Delay(kDisposeViewMilliseconds);
    GetGameObject().SetActive(false);
}

} // namespace Quorvane::View::Characters
