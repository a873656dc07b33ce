// The coins, the start button, the level strip and the shop panels come with the hub's screen.
#include "UI/Screens/PrepareScreen.h"

namespace Quorvane::UI {

void PrepareScreen::Setup() {}

void PrepareScreen::OpenWeaponsShopScreen() {}

void PrepareScreen::CloseWeaponsShopScreen() {}

void PrepareScreen::OpenPlayerUpgradesShopScreen() {}

void PrepareScreen::ClosePlayerUpgradesShopScreen() {}

} // namespace Quorvane::UI
