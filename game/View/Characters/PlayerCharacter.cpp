/*
 * Runs the player from setup through death to revival. Until Setup has run there is neither a
 * movement nor an effects controller, so Update has nothing to drive and AddEffect drops what it
 * is given. Damage lowers the health and leads to Die, which sets isDead; from then on Update and
 * Damage return at once until Revive clears the flag. Coin pickups and tossed items stand apart
 * from this: they start flights that finish in later frames.
 */
#include "View/Characters/PlayerCharacter.h"

#include <algorithm>
#include <stdexcept>

#include "Client/Controllers/SoundManager.h"
#include "View/Characters/CharacterAnimation.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Effects/EffectConfig.h"
#include "View/Items/Coin.h"
#include "View/Pool/VfxManager.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Characters {

void PlayerCharacter::Setup() {
    Character::Setup();
    isSetUp = true;
    health = maxHealth;
    movement = controller ? std::make_unique<CharacterMovement>(movementConfig, *controller) : nullptr;
    if (effects) effects->Dispose();
    effects = std::make_unique<Effects::EffectsController>();
}

// An override wins over the authored value, and the fraction is cut off: 120.9 reads as 120.
int PlayerCharacter::MaxHp() const { return static_cast<int>(overrideMaxHealth ? *overrideMaxHealth : maxHealth); }

void PlayerCharacter::Update() {
    if (isDead) return;
    if (movement) {
        const engine::Vec3 direction = inputHandler ? inputHandler->GetMotionVector() : engine::Vec3{};
        // Runs before the animation is told its velocity, so the figure shows this frame's motion
        // and not the last one's.
        movement->Update(direction);
        if (CharacterSkin* skin = Skin(); skin && skin->Animation()) skin->Animation()->SetVelocity(movement->Velocity());
    }
    if (effects) effects->Update();
}

void PlayerCharacter::Damage(const Weapons::DamageHit& hit) {
    if (isDead) return;
    health = std::max(health - std::max(hit.Damage, 0.0f), 0.0f);
    if (CharacterSkin* skin = Skin(); skin && skin->Blinking()) skin->Blinking()->Start(1);
    // Shots and throws sound where their impact effects show; a strike shows none on the player.
    if (hit.WeaponFormat == Weapons::WeaponFormat::Melee) {
        Client::Controllers::SoundManager::TryPlay(Client::Controllers::SoundKind::Hit);
    }
    // Added before the death check because Die disposes the effects: added afterwards, a killing
    // hit's effect would land on a dead player.
    if (hit.Effect) AddEffect(hit.Effect);
    // The effect's own first tick may have killed the player already.
    if (health <= 0.0f && !isDead) Die(hit.DieImpulse);
}

void PlayerCharacter::AddEffect(const std::shared_ptr<const Effects::EffectConfig>& effect) {
    if (!effect || !effects) return;
    effects->Add(effect->Create(*this));
}

void PlayerCharacter::Die(const engine::Vec3& impulse) {
    isDead = true;
    if (CharacterSkin* skin = Skin()) {
        skin->ActivateRagdoll(impulse);
        skin->SetDeathColor();
    }
    if (controller) controller->SetEnabled(false);
    // Only the component: its collider stays, so later hits still find the player and are ignored.
    if (hitTrigger) hitTrigger->SetEnabled(false);
    if (effects) effects->Dispose();
    // Raised last, so listeners find the death complete, and one that revives the player at once
    // is not undone by a later step.
    onDead.Raise(*this);
}

void PlayerCharacter::Revive() {
    isDead = false;
    health = static_cast<float>(MaxHp());
    // A burn caught in a won battle would go on ticking in the hub: a revived player starts clean.
    if (effects) effects->Dispose();
    if (controller) controller->SetEnabled(true);
    if (hitTrigger) hitTrigger->SetEnabled(true);
    if (CharacterSkin* skin = Skin()) {
        skin->ReviveAnimation();
        skin->ResetColor();
    }
}

void PlayerCharacter::OverrideMaxHealth(float newMaxHealth) {
    // Read before the override is stored; afterwards MaxHp would already give the new maximum and
    // the share would be lost.
    const int old = MaxHp();
    overrideMaxHealth = newMaxHealth;
    // With 40 of 100 health, a new maximum of 150 gives 150 / 100 * 40 = 60.
    health = old == 0 ? newMaxHealth : newMaxHealth / static_cast<float>(old) * health;
}

void PlayerCharacter::OnTriggerEnter(engine::Collider& other) {
    Coin* coin = other.GetGameObject().GetComponent<Coin>();
    if (!coin) return;
    CollectTouchedCoin(engine::Ref<Coin>(coin)).BindTo(*this);
}

// The Ref is taken by value so the coroutine keeps its own copy while it waits. The player's
// position is read after the wait, so the effect shows where the player is by then.
engine::Task PlayerCharacter::CollectTouchedCoin(engine::Ref<Coin> coin) {
    // A flight that ends cancelled (another one reached the player first) plays no effect.
    co_await coin->MoveToTarget(GetTransform());
    if (Pool::VfxManager* vfx = Pool::VfxManager::Instance(); vfx && coinVfx) vfx->Create(coinVfx, GetTransform().Position());
}

void PlayerCharacter::CollectAllCoins() {
    // The flights are started and not awaited, so no coinVfx is played from here.
    for (Coin* coin : GetWorld().FindObjectsOfType<Coin>()) coin->MoveToTarget(GetTransform());
}

void PlayerCharacter::DropItem(Model::ItemType currency, engine::Transform& destination) {
    const engine::Prefab<engine::Transform>& prefab = dropItemPrefabs.Get(currency);
    if (!prefab) throw std::out_of_range("the player has no drop visual for that currency");
    engine::World& world = GetWorld();
    const engine::Vec3 start = GetTransform().Position() + engine::Vec3{0.0f, kDropHeight, 0.0f};
    engine::GameObject& item = world.Instantiate(*prefab.root, start, world.Rng().Rotation(), &destination);
    engine::Ref<engine::GameObject> dropped(&item);
    // The item is a child of the destination, so a jump to local zero ends at the destination even
    // if that moves meanwhile.
    engine::LocalJump(item.GetTransform(), engine::Vec3{}, kDropJumpPower, 1, kDropDuration).OnComplete([dropped] {
        if (dropped) dropped->GetWorld()->Destroy(*dropped);
    });
}

} // namespace Quorvane::View::Characters
