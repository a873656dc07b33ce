/*
 * Stores the picked weapon id through the character service, then looks that id up in the
 * configuration and mounts the matching prefab on the player. The debug keys take the same path:
 * they find the saved id's position in the configured list, step to its neighbour and pick that
 * one. The saved id is the only record of the choice, so no position is kept between calls.
 */
#include "Client/Controllers/WeaponPicker.h"

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/PlayerCharacterService.h"
#include "View/Characters/PlayerCharacter.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::Controllers {

void WeaponPicker::Injections(engine::InjectionList<WeaponPicker>& l) {
    l.Add(&WeaponPicker::config).Add(&WeaponPicker::model).Add(&WeaponPicker::playerCharacterService);
}

WeaponPicker::WeaponPicker(View::Characters::PlayerCharacter& player_) : player(&player_) {
    engine::Container::Global().Inject(*this);
}

void WeaponPicker::Pick(const std::string& weaponId) {
    // The pick and the level entry that mounting a weapon may make are one save.
    Model::RootModel::SaveScope pick(*model);
    playerCharacterService->SetPickedWeaponId(weaponId);
    // Mounting reads the id back from the model, so it has to follow the service call.
    SetPickedWeapon();
}

void WeaponPicker::NextWeapon() {
    const int count = static_cast<int>(config->Weapons().size());
    if (count == 0) return;
    // An unknown id gives -1, so next becomes 0, the first weapon. With three weapons, index 2
    // gives 3, which wraps to 0.
    const int next = GetWeaponIndex(model->PlayerCharacter().PickedWeaponId()) + 1;
    PickAt(next >= count ? 0 : next);
}

void WeaponPicker::PreviousWeapon() {
    const int count = static_cast<int>(config->Weapons().size());
    if (count == 0) return;
    // With three weapons, index 0 gives -1 and an unknown id gives -2; both wrap to 2.
    const int previous = GetWeaponIndex(model->PlayerCharacter().PickedWeaponId()) - 1;
    PickAt(previous < 0 ? count - 1 : previous);
}

void WeaponPicker::Update() { UpdateKeyboardInput(); }

void WeaponPicker::UpdateKeyboardInput() {
    const engine::Input* input = engine::World::Current().FindSystem<engine::Input>();
    if (!input) return;
    // If both keys go down in one frame, only the step forward is taken.
    if (input->GetKeyDown(config->InputScheme().NextWeapon())) NextWeapon();
    else if (input->GetKeyDown(config->InputScheme().PreviousWeapon())) PreviousWeapon();
}

// The index must lie inside the list; both callers return on an empty list and wrap before
// calling.
void WeaponPicker::PickAt(int index) { Pick(config->Weapons()[static_cast<std::size_t>(index)]->Id()); }

void WeaponPicker::SetPickedWeapon() {
    const Configuration::WeaponConfig* weapon = config->FindWeapon(model->PlayerCharacter().PickedWeaponId());
    if (weapon && player) player->SetWeapon(weapon->Prefab());
}

int WeaponPicker::GetWeaponIndex(const std::string& id) const {
    const auto& weapons = config->Weapons();
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        if (weapons[i]->Id() == id) return static_cast<int>(i);
    }
    return -1;
}

} // namespace Quorvane::Client::Controllers
