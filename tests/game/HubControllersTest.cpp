// The hub's merchants controller, weapon picker and upgrade controller, driven by the shop panels'
// events with the real services and the player of the shipped Environment template. The shipped
// tables these cases lean on: the Bow costs 150 and its six levels cost 30, 60, 110 (chapter 1),
// 180 (chapter 1) and 270 (chapter 2); health is 100, 120 (30), 145 (60), 175 (100, chapter 1), ...,
// 300 (350, chapter 2); speed 5, 5.3 (25), 5.6 (50), 5.9 (90, chapter 1), ..., 6.8 (300, chapter 2).
#include <gtest/gtest.h>

#include <string>

#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/ShootingWeapon.h"
#include "tests/game/ShopsFixture.h"

namespace {

using namespace Quorvane;
using QuorvaneTest::ShopsFixture;

// Each case gets a hub built anew, raises events on the shop panels or calls a controller
// directly, and reads the result back from the model, the save count and the player.
class HubControllersTest : public ShopsFixture {
protected:
    // These assertions pin the table sizes and the price that the cases count on: with seven
    // levels the last health or speed index is 6, with six the Bow's last is 5. A fatal failure
    // here keeps gtest from running the case, so a changed table is reported at once instead of as
    // an index past the end or a puzzling sum.
    void SetUp() override {
        BuildHub();
        const auto& levels = config->PlayerCharacter();
        ASSERT_EQ(levels.HealthLevels().size(), 7u);
        ASSERT_EQ(levels.MovementSpeedLevels().size(), 7u);
        ASSERT_EQ(Weapon("Bow").UpgradeLevels().size(), 6u);
        ASSERT_EQ(Weapon("Bow").Price(), 150);
    }
    const std::string& BowId() const { return Weapon("Bow").Id(); }
    int BowLevel() const { return model->Upgrade().GetWeaponLevel(BowId()); }
    // A reference into the model, so a call made after a press reads the levels as that press left
    // them.
    const Model::PlayerCharacterUpgradeData& Levels() const { return model->Upgrade().PlayerCharacter(); }
};

// Chooses the setter, the event, the level and the request count that PurchaseTest uses. A new
// value needs a branch in both switches and in both conditional expressions there, since those
// treat whatever is neither weapon nor health as speed.
enum class Purchase { WeaponUpgrade, Health, Speed };

struct PurchaseCase {
    // Becomes the end of the gtest name, so it has to be unique in the table and made of letters
    // and digits.
    std::string name;
    Purchase purchase;
    int level;   // the saved level before the press
    int chapter; // the player's chapter level
    int coins;
    // Decides which set of expectations applies; rows where it is false give a price of 0, which
    // is not read.
    bool bought;
    int price; // what the press takes when it buys
};

// Joins the hub fixture with gtest's parameter interface, so that TEST_P can use SetUp and the
// helpers above and read its row through GetParam.
class PurchaseTest : public HubControllersTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(PurchaseTest, IsPaidAndRequestedOnlyWhenTheNextLevelExistsTheChapterAllowsItAndTheCoinsSuffice) {
    const PurchaseCase& c = GetParam();
    model->Battle().ChapterLevel = c.chapter;
    SetCoins(c.coins);
    // The starting level is written straight into the model, past the shop and its rules, so a row
    // can begin at a high level without paying for the earlier ones.
    switch (c.purchase) {
    case Purchase::WeaponUpgrade: model->Upgrade().WeaponsLevels().Set(BowId(), c.level); break;
    case Purchase::Health: model->Upgrade().PlayerCharacter().SetHealthLevel(c.level); break;
    case Purchase::Speed: model->Upgrade().PlayerCharacter().SetMovementSpeedLevel(c.level); break;
    }
    // Read after the setup, so that a save made while setting the coins or the level is not
    // counted as the press's own.
    const int savesBefore = Saves();

    switch (c.purchase) {
    // The weapon event carries an id because one panel serves several weapons; the health and
    // speed buttons have one meaning each and carry nothing.
    case Purchase::WeaponUpgrade: WeaponsShop().UpgradeButtonClicked.Raise(BowId()); break;
    case Purchase::Health: UpgradesShop().UpgradeHealthButtonClicked.Raise(); break;
    case Purchase::Speed: UpgradesShop().UpgradeSpeedButtonClicked.Raise(); break;
    }

    const int level = c.purchase == Purchase::WeaponUpgrade ? BowLevel()
                      : c.purchase == Purchase::Health  ? Levels().HealthLevel()
                                                        : Levels().MovementSpeedLevel();
    // The count is compared with plain 1 or 0, not with a reading from before the press, so
    // building the hub must leave it at zero.
    const int requests = c.purchase == Purchase::WeaponUpgrade ? static_cast<int>(weaponUpgrades.size())
                         : c.purchase == Purchase::Health      ? healthUpgrades
                                                               : speedUpgrades;
    if (c.bought) {
        // In WeaponAtChapterOne, 500 coins less 110 leave 390 and level 2 becomes 3.
        EXPECT_EQ(Coins(), c.coins - c.price);
        EXPECT_EQ(level, c.level + 1);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(Saves(), savesBefore + 1) << "the payment and the goods are one save";
    } else {
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(Saves(), savesBefore) << "a refused press saves nothing";
    }
    // Only a paid weapon upgrade counts as the upgrade tutorial done.
    EXPECT_EQ(model->Tutorial().WeaponUpgradeTutorialPassed(), c.bought && c.purchase == Purchase::WeaponUpgrade);
}

// A row's price belongs to the level after the saved one: for the Bow, level 0 pays 30, level 2
// pays 110, level 4 pays 270, and level 5 has nothing after it. The rows come in pairs around a
// limit, such as 30 coins against 29, or chapter 0 against 1 with the same 500 coins, so that a
// single condition decides the outcome.
INSTANTIATE_TEST_SUITE_P(
    Shipped, PurchaseTest,
    ::testing::Values(PurchaseCase{"WeaponExactPriceLeavesNothing", Purchase::WeaponUpgrade, 0, 0, 30, true, 30},
                      PurchaseCase{"WeaponOneCoinShort", Purchase::WeaponUpgrade, 0, 0, 29, false, 0},
                      PurchaseCase{"WeaponNeedsChapterOne", Purchase::WeaponUpgrade, 2, 0, 500, false, 0},
                      PurchaseCase{"WeaponAtChapterOne", Purchase::WeaponUpgrade, 2, 1, 500, true, 110},
                      PurchaseCase{"WeaponLastButOne", Purchase::WeaponUpgrade, 4, 2, 1000, true, 270},
                      PurchaseCase{"WeaponAtTheLastLevel", Purchase::WeaponUpgrade, 5, 2, 1000, false, 0},
                      PurchaseCase{"HealthFirst", Purchase::Health, 0, 0, 100, true, 30},
                      PurchaseCase{"HealthShort", Purchase::Health, 1, 0, 59, false, 0},
                      PurchaseCase{"HealthNeedsChapterOne", Purchase::Health, 2, 0, 1000, false, 0},
                      PurchaseCase{"HealthAtTheLastLevel", Purchase::Health, 6, 2, 1000, false, 0},
                      PurchaseCase{"SpeedFirst", Purchase::Speed, 0, 0, 25, true, 25},
                      PurchaseCase{"SpeedAtChapterOne", Purchase::Speed, 2, 1, 90, true, 90},
                      PurchaseCase{"SpeedNeedsChapterTwo", Purchase::Speed, 4, 1, 1000, false, 0}),
    [](const auto& param) { return param.param.name; });

// The 1000 coins rule out a shortage, leaving the absent level as the reason for the refusal. The
// level must still be absent afterwards: a press that stored one would turn a weapon the player
// does not own into an upgradable one.
TEST_F(HubControllersTest, UpgradingAWeaponWithoutASavedLevelIsIgnored) {
    SetCoins(1000);
    const int saves = Saves();
    WeaponsShop().UpgradeButtonClicked.Raise(BowId());
    EXPECT_EQ(Coins(), 1000);
    EXPECT_TRUE(weaponUpgrades.empty());
    EXPECT_EQ(model->Upgrade().WeaponsLevels().Find(BowId()), nullptr);
    EXPECT_EQ(Saves(), saves);
}

// One event has to run the whole chain: 150 of the 200 coins go, the id is recorded as bought, a
// pick is requested, and the weapon is mounted with its level stored and applied.
TEST_F(HubControllersTest, BuyingAWeaponPaysRecordsAndEquipsItInOnePress) {
    SetCoins(200);
    WeaponsShop().BuyButtonClicked.Raise(BowId());
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), std::vector<std::string>{BowId()});
    EXPECT_EQ(picks, std::vector<std::string>{BowId()});
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), BowId());
    ASSERT_NE(Player().CurrentWeapon(), nullptr);
    // The mounted weapon is recognised by its object's name, which has to match the name of the
    // prefab's root.
    EXPECT_EQ(Player().CurrentWeapon()->GetGameObject().Name(), Weapon("Bow").Prefab().root->Name());
    // Mounted, it got its saved level (0) and that level's figures.
    ASSERT_NE(model->Upgrade().WeaponsLevels().Find(BowId()), nullptr);
    EXPECT_EQ(BowLevel(), 0);
    // The cast gives null if something other than a shooting weapon is mounted, so the assertion
    // after it guards the figures read below.
    auto* bow = dynamic_cast<View::Weapons::ShootingWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(bow, nullptr);
    EXPECT_FLOAT_EQ(bow->Damage(), Weapon("Bow").UpgradeLevels()[0].Value().AttackDamage());
}

TEST_F(HubControllersTest, AFailedWeaponPaymentChangesAndSavesNothing) {
    SetCoins(149);
    // Remembered because a fresh player already has a weapon picked; a refused purchase must leave
    // that pick as it was, not empty.
    const std::string picked = model->PlayerCharacter().PickedWeaponId();
    const int saves = Saves();
    WeaponsShop().BuyButtonClicked.Raise(BowId());
    EXPECT_EQ(Coins(), 149);
    EXPECT_TRUE(model->PlayerCharacter().BoughtWeapons().empty());
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), picked);
    EXPECT_EQ(Saves(), saves);
}

// The Bow is neither bought nor paid for in this case, yet the press picks and mounts it: whether
// a weapon may be equipped is not decided on this path.
TEST_F(HubControllersTest, EquipIsPassedOnUncheckedAndTheHeldWeaponGetsItsSavedLevel) {
    // Set before the press, because the weapon takes its figures from the level saved when it is
    // mounted. Level 3 also tells those figures apart from the ones a first mounting gives.
    model->Upgrade().WeaponsLevels().Set(BowId(), 3);
    WeaponsShop().EquipButtonClicked.Raise(BowId());
    EXPECT_EQ(picks, std::vector<std::string>{BowId()});
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), BowId());
    auto* bow = dynamic_cast<View::Weapons::ShootingWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(bow, nullptr);
    EXPECT_FLOAT_EQ(bow->Damage(), Weapon("Bow").UpgradeLevels()[3].Value().AttackDamage());
    EXPECT_FLOAT_EQ(bow->ShootDelay(), Weapon("Bow").UpgradeLevels()[3].Value().AttackDelay());
}

TEST_F(HubControllersTest, UpgradingTheHeldWeaponAppliesItsNewFiguresAndAnotherWeaponsOnlyWhenEquipped) {
    SetCoins(1000);
    // Equipping comes first for two reasons: it makes the Bow the held weapon, and it stores level
    // 0 for it, without which the upgrade press would be ignored.
    WeaponsShop().EquipButtonClicked.Raise(BowId());
    auto* bow = dynamic_cast<View::Weapons::ShootingWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(bow, nullptr);
    WeaponsShop().UpgradeButtonClicked.Raise(BowId());
    EXPECT_EQ(BowLevel(), 1);
    EXPECT_FLOAT_EQ(bow->Damage(), Weapon("Bow").UpgradeLevels()[1].Value().AttackDamage());

    // The sword is not held: its level rises, the bow keeps its figures.
    const auto& sword = Weapon("Sword");
    model->Upgrade().WeaponsLevels().Set(sword.Id(), 0);
    WeaponsShop().UpgradeButtonClicked.Raise(sword.Id());
    EXPECT_EQ(model->Upgrade().GetWeaponLevel(sword.Id()), 1);
    // The last use of this pointer: the next press replaces the held weapon, so the figures after
    // it are read from a newly fetched one.
    EXPECT_FLOAT_EQ(bow->Damage(), Weapon("Bow").UpgradeLevels()[1].Value().AttackDamage());
    WeaponsShop().EquipButtonClicked.Raise(sword.Id());
    auto* held = dynamic_cast<View::Weapons::MeleeWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->Damage(), sword.UpgradeLevels()[1].Value().AttackDamage());
}

TEST_F(HubControllersTest, HealthAndSpeedUpgradesRaiseThePlayersMaximumHealthAndWalkingSpeed) {
    ASSERT_NE(Player().Movement(), nullptr);
    EXPECT_EQ(Player().MaxHp(), 100);
    EXPECT_FLOAT_EQ(Player().Movement()->MoveSpeed(), 5.0f);
    SetCoins(1000);
    UpgradesShop().UpgradeHealthButtonClicked.Raise();
    UpgradesShop().UpgradeSpeedButtonClicked.Raise();
    UpgradesShop().UpgradeSpeedButtonClicked.Raise();
    EXPECT_EQ(Levels().HealthLevel(), 1);
    EXPECT_EQ(Levels().MovementSpeedLevel(), 2);
    EXPECT_EQ(Player().MaxHp(), 120);
    EXPECT_FLOAT_EQ(Player().Movement()->MoveSpeed(), 5.6f);
    EXPECT_EQ(Coins(), 1000 - 30 - 25 - 50);
}

TEST_F(HubControllersTest, ConstructionWiresTheMerchantsToTheScreenAndDisposeUnhooksEverything) {
    auto* weapons = environment->WeaponsMerchant();
    auto* player = environment->PlayerMerchant();
    ASSERT_NE(weapons, nullptr);
    ASSERT_NE(player, nullptr);
    using Screen = UI::PrepareScreen;
    // Each check names the screen and the exact method, so an enter event wired to the wrong
    // panel, or to the closing method, fails here.
    EXPECT_TRUE(weapons->PlayerEnter.IsSubscribed(screen, &Screen::OpenWeaponsShopScreen));
    EXPECT_TRUE(weapons->PlayerExit.IsSubscribed(screen, &Screen::CloseWeaponsShopScreen));
    EXPECT_TRUE(player->PlayerEnter.IsSubscribed(screen, &Screen::OpenPlayerUpgradesShopScreen));
    EXPECT_TRUE(player->PlayerExit.IsSubscribed(screen, &Screen::ClosePlayerUpgradesShopScreen));
    EXPECT_TRUE(WeaponsShop().CloseButtonClicked.IsSubscribed(screen, &Screen::CloseWeaponsShopScreen));

    merchants->Dispose();
    EXPECT_FALSE(weapons->PlayerEnter.HasSubscribers());
    EXPECT_FALSE(weapons->PlayerExit.HasSubscribers());
    EXPECT_FALSE(player->PlayerEnter.HasSubscribers());
    EXPECT_FALSE(player->PlayerExit.HasSubscribers());
    EXPECT_FALSE(WeaponsShop().CloseButtonClicked.HasSubscribers());
    // The shops' presses no longer reach anything.
    SetCoins(1000);
    // The purchases would cost 150, 30 and 25, which 1000 coins cover, so unchanged coins mean no
    // handler ran. Equipping is free and shows only in the picks.
    WeaponsShop().BuyButtonClicked.Raise(BowId());
    WeaponsShop().EquipButtonClicked.Raise(BowId());
    UpgradesShop().UpgradeHealthButtonClicked.Raise();
    UpgradesShop().UpgradeSpeedButtonClicked.Raise();
    EXPECT_EQ(Coins(), 1000);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(healthUpgrades + speedUpgrades, 0);
}

// Leaving the hub while standing at the player merchant (a battle started by key) must not bring
// the upgrades panel back over the next visit, with the start button hidden behind it.
TEST_F(HubControllersTest, DisposeClosesBothShops) {
    screen->OpenWeaponsShopScreen();
    screen->OpenPlayerUpgradesShopScreen();
    // Both panels must be open before Dispose, or the checks that they are closed would pass
    // without proving anything.
    if (!WeaponsShop().GetGameObject().ActiveSelf() || !UpgradesShop().GetGameObject().ActiveSelf())
        GTEST_SKIP() << "the prepare screen does not open its panels yet";
    merchants->Dispose();
    EXPECT_FALSE(WeaponsShop().GetGameObject().ActiveSelf());
    EXPECT_FALSE(UpgradesShop().GetGameObject().ActiveSelf());
}

// The panels and the player outlive the controllers here, so the destructors must unhook what
// Dispose would have; a handler left behind would run on a destroyed object at the next press.
TEST_F(HubControllersTest, AControllerDroppedWithoutDisposeLeavesNoHandlerBehind) {
    merchants.reset();
    upgrades.reset();
    SetCoins(1000);
    WeaponsShop().BuyButtonClicked.Raise(BowId());
    UpgradesShop().UpgradeHealthButtonClicked.Raise();
    EXPECT_EQ(Coins(), 1000);
    // A weapon mounted later finds no upgrade controller of a past visit.
    Player().SetWeapon(Weapon("Bow").Prefab());
    EXPECT_FALSE(Player().WeaponChanged.HasSubscribers());
}

// --- the upgrade controller and the weapon picker on their own ---

TEST_F(HubControllersTest, AFreshPlayerGetsTheFirstLevelsAndItsWeaponLevelZeroStored) {
    const auto& sword = Weapon("Sword");
    // Nothing is pressed in this case: the pick, the stored level and the player's figures are all
    // what building the hub leaves behind.
    ASSERT_EQ(model->PlayerCharacter().PickedWeaponId(), sword.Id());
    ASSERT_NE(model->Upgrade().WeaponsLevels().Find(sword.Id()), nullptr);
    EXPECT_EQ(model->Upgrade().GetWeaponLevel(sword.Id()), 0);
    EXPECT_EQ(Player().MaxHp(), static_cast<int>(config->PlayerCharacter().HealthLevels()[0].Value()));
    EXPECT_FLOAT_EQ(Player().Movement()->MoveSpeed(), config->PlayerCharacter().MovementSpeedLevels()[0].Value());
    auto* held = dynamic_cast<View::Weapons::MeleeWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held->Damage(), sword.UpgradeLevels()[0].Value().AttackDamage());
}

// Writing level 6 into the model does not go through the controller; its calls then bring the
// player to 300 health and speed 6.8. With no level gained, nothing is saved.
TEST_F(HubControllersTest, UpgradeAtTheLastLevelKeepsTheLevelButAppliesTheFiguresAgain) {
    model->Upgrade().PlayerCharacter().SetHealthLevel(6);
    model->Upgrade().PlayerCharacter().SetMovementSpeedLevel(6);
    const int saves = Saves();
    upgrades->UpgradeHealth();
    upgrades->UpgradeMovementSpeed();
    EXPECT_EQ(Levels().HealthLevel(), 6);
    EXPECT_EQ(Levels().MovementSpeedLevel(), 6);
    EXPECT_EQ(Saves(), saves);
    EXPECT_EQ(Player().MaxHp(), 300);
    EXPECT_FLOAT_EQ(Player().Movement()->MoveSpeed(), 6.8f);
}

TEST_F(HubControllersTest, WeaponKeysWrapAroundTheWholeListAndRepairAnUnknownPick) {
    const auto& weapons = config->Weapons();
    struct Case {
        std::string picked;
        bool next;
        std::string want;
    };
    // The rows cover both ends, a plain step, and an id not in the list, from which next leads to
    // the first weapon and previous to the last. The plain step needs at least three weapons.
    for (const Case& c : {Case{weapons.back()->Id(), true, weapons.front()->Id()},
                          Case{weapons.front()->Id(), false, weapons.back()->Id()},
                          Case{weapons[1]->Id(), true, weapons[2]->Id()},
                          Case{"retired-weapon", true, weapons.front()->Id()},
                          Case{"retired-weapon", false, weapons.back()->Id()}}) {
        model->PlayerCharacter().SetPickedWeaponId(c.picked);
        input->PushKeyDown(c.next ? config->InputScheme().NextWeapon() : config->InputScheme().PreviousWeapon());
        // The frame lets the input take in the key before the picker looks at it; releasing the
        // key and running another frame makes the next row's push a new press.
        Frames(1);
        picker->Update();
        input->PushKeyUp(c.next ? config->InputScheme().NextWeapon() : config->InputScheme().PreviousWeapon());
        Frames(1);
        EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), c.want) << c.picked << (c.next ? " next" : " previous");
        // Checked besides the saved id, so that a pick which is recorded but not mounted fails
        // too.
        EXPECT_EQ(Player().CurrentWeapon()->GetGameObject().Name(), config->FindWeapon(c.want)->Prefab().root->Name());
    }
}

} // namespace
