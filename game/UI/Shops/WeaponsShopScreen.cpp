// The focused weapon's buttons and price come with the weapons shop.
#include "UI/Shops/WeaponsShopScreen.h"
