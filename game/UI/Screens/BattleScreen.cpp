// The health bars, the kill progress, the alerts and the pointers come with the battle's screen.
#include "UI/Screens/BattleScreen.h"

namespace Quorvane::UI {

void BattleScreen::Setup(Client::Battle::EnemiesManager& /*enemiesManager*/, View::Characters::PlayerCharacter& /*player*/) {}

void BattleScreen::SetTargets(const std::vector<engine::Ref<View::Battle::SpawnPoint>>& /*spawnPoints*/) {}

void BattleScreen::SetupEnemiesTargets(const std::vector<const View::IOffScreenPointersTarget*>& /*pointersTargets*/) {}

} // namespace Quorvane::UI
