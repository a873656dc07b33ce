#include "View/Weapons/ShootingWeapon.h"

#include "View/Pool/ProjectilesManager.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/WeaponController.h"
#include "engine/core/Log.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View::Weapons {

namespace {

engine::Task ShotAfterWindUp(int windUpMs, std::function<void()> launch) {
    co_await engine::Delay(windUpMs);
    // The delay ends before this frame's animation has posed the figure: launched now, the shot
    // would leave from where the shoot point was a frame ago, which at a low frame rate is still
    // the top of the cast (the staff's orb above a small enemy's head). After the frame's pose, it
    // leaves from where the hand is at the end of the wind-up, whatever the step.
    co_await engine::EndOfFrame();
    launch();
}

} // namespace

void ShootingWeapon::MakeShot(engine::Transform& owner, engine::Transform& target, HitMask hitMask,
                              ShootingProjectile::HitCallback hitCallback) {
    OnAttacked();
    engine::Ref<ShootingWeapon> self(this);
    engine::Ref<engine::Transform> shooter(&owner);
    engine::Ref<engine::Transform> aimedAt(&target);
    ShotAfterWindUp(RoundedMilliseconds(createProjectileDelay), [self, shooter, aimedAt, hitMask, hitCallback] {
        ShootingWeapon* weapon = self.Get();
        const engine::Transform* at = aimedAt.Get();
        if (!weapon || !at) return;
        weapon->Launch(shooter.Get(), *at, hitMask, hitCallback);
    });
}

void ShootingWeapon::Launch(const engine::Transform* owner, const engine::Transform& target, HitMask hitMask,
                            ShootingProjectile::HitCallback hitCallback) {
    const ShootingProjectile* prefab = projectile.Get();
    Pool::ProjectilesManager* manager = Pool::ProjectilesManager::Instance();
    if (!prefab || !manager) {
        engine::Log::Error("A shot was dropped: " + std::string(!prefab ? "the weapon has no projectile template"
                                                                          : "there is no projectiles manager"));
        return;
    }
    const engine::Vec3 p = shootPoint ? shootPoint->Position() : GetTransform().Position();
    const engine::Vec3 t = target.Position();
    // Height is compared with the owner's position, not the shoot point: with the point at 1.5 and
    // both characters at 0, the shot flies level at 1.5 instead of dipping. With the owner gone,
    // the point's own height is used and the shot heads straight for the target's position.
    const float ownerY = owner ? owner->Position().y : p.y;
    const engine::Vec3 aim = NormalizedOrZero({t.x - p.x, t.y - ownerY, t.z - p.z});
    ShootingProjectile& shot = manager->CreateProjectile(*prefab, p);
    shot.GetTransform().SetRotation(engine::Quat::LookRotation(aim, engine::Vec3::Up()));
    // Damage and range are read now, so stats overridden during the wind-up apply to this shot.
    shot.Setup(Damage(), AttackDistance(), hitMask, std::move(hitCallback));
}

void ShootingWeapon::OverrideStats(const WeaponStats& stats) {
    damageOverride = stats.AttackDamage;
    shootDelayOverride = stats.AttackDelay;
}

} // namespace Quorvane::View::Weapons
