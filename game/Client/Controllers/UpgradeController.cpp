/*
 * Both kinds of upgrade take the same path: the upgrade service raises a saved level, then the
 * level is read back from the model and used as an index into the configured list, whose entry is
 * pushed onto the player or the held weapon. The saved level is therefore the sole source of the
 * figures, and applying them twice gives the same result. Weapon figures are also pushed when the
 * player's WeaponChanged event fires, which ties this controller's subscription to its own
 * lifetime.
 */
#include "Client/Controllers/UpgradeController.h"

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/UpgradeService.h"
#include "View/Characters/PlayerCharacter.h"

namespace Quorvane::Client::Controllers {

namespace {

// The last index a saved level may hold in a list of `count` entries.
int LastLevel(std::size_t count) { return static_cast<int>(count) - 1; }

} // namespace

void UpgradeController::Injections(engine::InjectionList<UpgradeController>& l) {
    l.Add(&UpgradeController::model).Add(&UpgradeController::config).Add(&UpgradeController::upgradeService);
}

UpgradeController::UpgradeController(View::Characters::PlayerCharacter& player_) : player(&player_) {
    engine::Container::Global().Inject(*this);
    // Injection has to come first: the handler and both calls below read model, config and
    // upgradeService, which are null until then.
    player->WeaponChanged.Subscribe(this, &UpgradeController::OverrideWeaponStats);
    OverrideCharacterStats();
    OverrideWeaponStats();
}

// The player outlives one visit to the hub; the next visit's controller subscribes its own.
UpgradeController::~UpgradeController() {
    if (player) player->WeaponChanged.Unsubscribe(this, &UpgradeController::OverrideWeaponStats);
}

void UpgradeController::UpgradeHealth() {
    const auto& levels = config->PlayerCharacter().HealthLevels();
    // With five configured levels the last index is 4, so level 3 rises to 4 and level 4 stays.
    if (model->Upgrade().PlayerCharacter().HealthLevel() < LastLevel(levels.size())) upgradeService->IncrementHealthLevel();
    OverrideCharacterStats();
}

void UpgradeController::UpgradeMovementSpeed() {
    const auto& levels = config->PlayerCharacter().MovementSpeedLevels();
    if (model->Upgrade().PlayerCharacter().MovementSpeedLevel() < LastLevel(levels.size())) {
        upgradeService->IncrementMovementSpeedLevel();
    }
    OverrideCharacterStats();
}

void UpgradeController::UpgradeWeapon(const std::string& weaponId) {
    const Configuration::WeaponConfig* weapon = config->FindWeapon(weaponId);
    if (!weapon) return;
    if (model->Upgrade().GetWeaponLevel(weaponId) < LastLevel(weapon->UpgradeLevels().size())) {
        upgradeService->IncrementWeaponUpgradeLevel(weaponId);
    }
    // Another weapon's new level is just stored; it is read once that weapon is picked and
    // mounted.
    if (weaponId == model->PlayerCharacter().PickedWeaponId()) OverrideWeaponStats();
}

void UpgradeController::OverrideCharacterStats() {
    if (!player) return;
    const auto& levels = model->Upgrade().PlayerCharacter();
    const auto& table = config->PlayerCharacter();
    player->OverrideMaxHealth(table.HealthLevels().at(static_cast<std::size_t>(levels.HealthLevel())).Value());
    // A player without a movement component still gets its maximum health.
    if (View::Characters::CharacterMovement* movement = player->Movement()) {
        movement->OverrideMoveSpeed(table.MovementSpeedLevels().at(static_cast<std::size_t>(levels.MovementSpeedLevel())).Value());
    }
}

void UpgradeController::OverrideWeaponStats() {
    if (!player) return;
    View::Weapons::Weapon* weapon = player->CurrentWeapon();
    if (!weapon) return;
    // The figures follow the saved picked id, not the mounted object, so the id must be saved
    // before the weapon is mounted, as WeaponPicker::Pick does.
    const std::string& pickedId = model->PlayerCharacter().PickedWeaponId();
    const Configuration::WeaponConfig* picked = config->FindWeapon(pickedId);
    if (!picked) return;
    // The entry is created before the level is read, so a weapon picked for the first time has a
    // stored level to index with.
    if (!model->Upgrade().WeaponsLevels().Find(pickedId)) upgradeService->CreateWeaponUpgradeData(pickedId);
    const int level = model->Upgrade().GetWeaponLevel(pickedId);
    const Configuration::WeaponStats& stats = picked->UpgradeLevels().at(static_cast<std::size_t>(level)).Value();
    weapon->OverrideStats({stats.AttackDamage(), stats.AttackDelay()});
}

} // namespace Quorvane::Client::Controllers
