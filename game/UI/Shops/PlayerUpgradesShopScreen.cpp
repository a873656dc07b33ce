// The two upgrade buttons, their levels and prices come with the upgrades shop.
#include "UI/Shops/PlayerUpgradesShopScreen.h"
