/*
 * Checks that the game's services change one shared RootModel and store it through Prefs at the
 * right moments. A service call changes the model, the whole model is written as text to the
 * preference store, and RootModel::Saved is raised; the inventory also raises OnChanged. The
 * fixture puts a memory store in place of the real one and counts saves, so tests can compare the
 * model, the number of writes and the stored text. A SaveScope gathers the saves of several calls
 * into one write. The store and the Saved event are static, so each test has to set them up and
 * release them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "Service/PlayerCharacterService.h"
#include "Service/TutorialService.h"
#include "Service/UpgradeService.h"
#include "engine/di/Container.h"
#include "engine/json/Json.h"
#include "engine/prefs/Prefs.h"

using Quorvane::Model::ItemAmounts;
using Quorvane::Model::ItemType;
using Quorvane::Model::Prefs;
using Quorvane::Model::RootModel;
using namespace Quorvane::Service;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<engine::MemoryPreferenceStore>();
        Prefs::SetStore(store);
        // Saved is shared by the whole process, so subscribers left by others are removed before
        // this fixture starts counting.
        RootModel::Saved.Clear();
        RootModel::Saved.Subscribe([this](RootModel&) { ++saves; });
        inventory.OnChanged.Subscribe([this] {
            // The change is already saved when subscribers hear of it.
            changedSeenStored.push_back(Prefs::Store().GetString(Prefs::PlayerDataKey));
        });
    }
    void TearDown() override {
        // The subscriber captures this fixture, so it must be gone before the fixture is
        // destroyed, or a later save would call into a dead object.
        RootModel::Saved.Clear();
        Prefs::SetStore(nullptr);
    }
    // Changes the model directly, past the services, so preparing a test adds nothing to the save
    // count or the store.
    void Give(ItemType type, int amount) { model.Inventory().Items.Set(type, amount); }
    // Reads what was really written, not the model, so a change that was made but never saved does
    // not show here. A save must have happened before.
    engine::Json StoredDocument() const { return engine::Json::parse(store->GetString(Prefs::PlayerDataKey)); }
    std::string StoredItems() const { return StoredDocument()["inventory"]["Items"].dump(); }

    std::shared_ptr<engine::MemoryPreferenceStore> store;
    // Declared before the services because they are built on it: members are made in declaration
    // order and destroyed in reverse, so the model outlives them.
    RootModel model;
    InventoryService inventory{model};
    UpgradeService upgrade{model};
    PlayerCharacterService playerCharacter{model};
    TutorialService tutorial{model};
    int saves = 0;
    std::vector<std::string> changedSeenStored;
};

} // namespace

// --- inventory ---

struct SpendCase {
    // A spend attempt: the amounts owned before it, what is asked for, and what must be stored
    // afterwards. The order of the entries in before matters, since the stored lists keep it.
    const char* name;
    std::vector<std::pair<ItemType, int>> before;
    ItemType type;
    int amount;
    bool spent;
    std::string itemsAfter; // the stored lists, or "" when nothing may be stored
    // Makes GoogleTest print the case name instead of the raw bytes of the struct.
    friend void PrintTo(const SpendCase& c, std::ostream* os) { *os << c.name; }
};

class SpendItemTest : public ServicesTest, public ::testing::WithParamInterface<SpendCase> {};

// A refused spend must leave no trace at all: no save, no change event and no key in the store. A
// successful one gives exactly one of each.
TEST_P(SpendItemTest, SpendsOnlyWhatIsThereAndSavesOnlyWhenItSpends) {
    const SpendCase& c = GetParam();
    for (const auto& [type, amount] : c.before) Give(type, amount);
    EXPECT_EQ(inventory.SpendItem(c.type, c.amount), c.spent);
    if (c.spent) {
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(changedSeenStored.size(), 1u);
        EXPECT_EQ(StoredItems(), c.itemsAfter);
    } else {
        EXPECT_EQ(saves, 0);
        EXPECT_TRUE(changedSeenStored.empty());
        EXPECT_FALSE(store->HasKey(Prefs::PlayerDataKey));
    }
}

// In the stored lists 1 stands for Soft and 2 for Hard. MoreThanEnough leaves 30 - 12 = 18 and
// keeps Hard in front because it was set first. A negative amount with an entry adds, 1 - (-4) =
// 5, but is refused without one. Zero is accepted even without an entry and creates one.
INSTANTIATE_TEST_SUITE_P(
    SpendCases, SpendItemTest,
    ::testing::Values(
        SpendCase{"ZeroOnANewPlayerMakesAnEntry", {}, ItemType::Soft, 0, true, R"({"Keys":[1],"Values":[0]})"},
        SpendCase{"NotEnough", {{ItemType::Soft, 9}}, ItemType::Soft, 10, false, ""},
        SpendCase{"Exactly", {{ItemType::Soft, 10}}, ItemType::Soft, 10, true, R"({"Keys":[1],"Values":[0]})"},
        SpendCase{"MoreThanEnough", {{ItemType::Hard, 1}, {ItemType::Soft, 30}}, ItemType::Soft, 12, true,
                  R"({"Keys":[2,1],"Values":[1,18]})"},
        SpendCase{"NoEntry", {{ItemType::Soft, 100}}, ItemType::Hard, 1, false, ""},
        SpendCase{"NegativeAmountWithAnEntryAdds", {{ItemType::Soft, 1}}, ItemType::Soft, -4, true,
                  R"({"Keys":[1],"Values":[5]})"},
        SpendCase{"NegativeAmountWithoutAnEntry", {}, ItemType::Soft, -4, false, ""}),
    [](const ::testing::TestParamInfo<SpendCase>& param) { return std::string(param.param.name); });

// A type without an entry counts as 0 in GetAmount, yet is available only for the amount 0. The
// comparison includes equality: 5 owned covers 5 but not 6. Asking never saves.
TEST_F(ServicesTest, CheckItemAvailableNeedsAnEntryUnlessTheAmountIsZero) {
    Give(ItemType::Soft, 5);
    EXPECT_TRUE(inventory.CheckItemAvailable(ItemType::Hard, 0));
    EXPECT_FALSE(inventory.CheckItemAvailable(ItemType::Hard, 5));
    EXPECT_TRUE(inventory.CheckItemAvailable(ItemType::Soft, 5));
    EXPECT_FALSE(inventory.CheckItemAvailable(ItemType::Soft, 6));
    EXPECT_EQ(inventory.GetAmount(ItemType::Soft), 5);
    EXPECT_EQ(inventory.GetAmount(ItemType::Hard), 0);
    EXPECT_EQ(saves, 0);
}

TEST_F(ServicesTest, CheckItemsAvailableWantsEveryEntry) {
    Give(ItemType::Soft, 5);
    Give(ItemType::Hard, 1);
    // An empty price has no entry that could fail, so it is always covered.
    EXPECT_TRUE(inventory.CheckItemsAvailable(ItemAmounts{}));
    ItemAmounts price;
    price.Set(ItemType::Soft, 5);
    price.Set(ItemType::Hard, 1);
    EXPECT_TRUE(inventory.CheckItemsAvailable(price));
    // Soft is still covered, 5 of 5, but Hard now needs 2 with 1 owned, and one uncovered entry is
    // enough to refuse the whole price.
    price.Set(ItemType::Hard, 2);
    EXPECT_FALSE(inventory.CheckItemsAvailable(price));
}

// Subscribers hear of every entry, here two changes, while the store is written once. This keeps a
// reward from being stored half given.
TEST_F(ServicesTest, AddItemsChangesEachEntryInOrderAndSavesThemAllInOneWrite) {
    ItemAmounts reward;
    reward.Set(ItemType::Soft, 20);
    reward.Set(ItemType::Hard, 2);
    int changes = 0;
    inventory.OnChanged.Subscribe([&] { ++changes; });
    inventory.AddItems(reward);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->WriteCount(Prefs::PlayerDataKey), 1);
    EXPECT_EQ(StoredItems(), R"({"Keys":[1,2],"Values":[20,2]})");
}

// Scopes nest: closing the inner one writes nothing, and the save waits for the outermost to
// close. The bought weapon is added after the inner scope has ended to show that the outer one
// still holds back.
TEST_F(ServicesTest, ASaveScopeHoldsTheSavesOfAnActionForOneWriteWhenItCloses) {
    {
        RootModel::SaveScope action(model);
        inventory.AddItem(ItemType::Soft, 30);
        {
            RootModel::SaveScope inner(model);
            EXPECT_TRUE(inventory.SpendItem(ItemType::Soft, 10));
            upgrade.IncrementHealthLevel();
        }
        playerCharacter.AddBoughtWeapon("bow");
        EXPECT_EQ(saves, 0);
        EXPECT_FALSE(store->HasKey(Prefs::PlayerDataKey));
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->WriteCount(Prefs::PlayerDataKey), 1);
    // Compares the complete text, so the single write must contain the changes of all the calls
    // made inside the scope, whichever service made them.
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey), Prefs::ToSaveText(model));

    // An action that changes nothing writes nothing.
    { RootModel::SaveScope nothing(model); }
    EXPECT_EQ(saves, 1);

    // Half an action, left by an exception, is not written.
    const std::string stored = store->GetString(Prefs::PlayerDataKey);
    // Leaving the scope by an exception skips the write, so the store keeps the text of the last
    // complete action. Only the store and the save count are compared here, not the model in
    // memory.
    EXPECT_THROW(
        {
            RootModel::SaveScope broken(model);
            EXPECT_TRUE(inventory.SpendItem(ItemType::Soft, 5));
            throw std::runtime_error("the goods cannot be delivered");
        },
        std::runtime_error);
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey), stored);
    EXPECT_EQ(saves, 1);
}

TEST_F(ServicesTest, AddItemAcceptsAnyAmountAndStopsAtTheLimitsOfInt) {
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    // The sum stops at the limits instead of overflowing: max - 1 plus 5 gives max, and min + 1
    // minus 5 gives min. The pair max plus min is in range and must come out exactly, as -1.
    const struct {
        int start;
        int add;
        int expected;
    } cases[] = {{5, -8, -3}, {0, 0, 0}, {max - 1, 5, max}, {min + 1, -5, min}, {max, min, -1}};
    for (const auto& c : cases) {
        Give(ItemType::Hard, c.start);
        inventory.AddItem(ItemType::Hard, c.add);
        EXPECT_EQ(inventory.GetAmount(ItemType::Hard), c.expected) << c.start << " + " << c.add;
    }
    Give(ItemType::Soft, 0);
    // Spending the smallest int means adding its opposite, which is one more than an int can hold.
    // Negating it first would overflow; the result has to stop at max.
    EXPECT_TRUE(inventory.SpendItem(ItemType::Soft, min));
    EXPECT_EQ(inventory.GetAmount(ItemType::Soft), max);
    // Five additions and one spend. Adding 0 saves like any other amount, and Give does not count.
    EXPECT_EQ(saves, 6);
}

// --- every operation saves exactly once and the store holds the change ---

class ServicesSaveTest;

// Pairs a service call with a check on the model it should leave behind. The check takes only a
// model, so it can run on the live one and again on one loaded from the store.
struct SavingOperation {
    const char* name;
    std::function<void(ServicesSaveTest&)> run;
    std::function<void(const RootModel&)> check;
    friend void PrintTo(const SavingOperation& o, std::ostream* os) { *os << o.name; }
};

// The services are protected members of the fixture, and the lambdas in the case list are not part
// of it, so these public accessors let them through.
class ServicesSaveTest : public ServicesTest, public ::testing::WithParamInterface<SavingOperation> {
public:
    InventoryService& Inventory() { return inventory; }
    UpgradeService& Upgrade() { return upgrade; }
    PlayerCharacterService& PlayerCharacter() { return playerCharacter; }
    TutorialService& Tutorial() { return tutorial; }
};

// Running the check twice separates two errors: a wrong change fails on the live model, while a
// change made after the save, or a field that is not stored, fails only on the reloaded one.
TEST_P(ServicesSaveTest, ChangesTheTreeAndSavesItOnce) {
    GetParam().run(*this);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(store->WriteCount(Prefs::PlayerDataKey), 1);
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey), Prefs::ToSaveText(model));
    GetParam().check(model);
    const auto reloaded = Prefs::LoadPlayer();
    ASSERT_NE(reloaded, nullptr);
    GetParam().check(*reloaded);
}

// Several checks also look at the neighbouring fields, which must keep their starting value of 0
// or false, so an operation that touches the wrong field or more than one is caught.
INSTANTIATE_TEST_SUITE_P(
    ServiceOperations, ServicesSaveTest,
    ::testing::Values(
        SavingOperation{"AddItem", [](ServicesSaveTest& test) { test.Inventory().AddItem(ItemType::Soft, 7); },
                        [](const RootModel& m) { EXPECT_EQ(m.Inventory().GetItemAmount(ItemType::Soft), 7); }},
        SavingOperation{"IncrementHealthLevel", [](ServicesSaveTest& test) { test.Upgrade().IncrementHealthLevel(); },
                        [](const RootModel& m) {
                            EXPECT_EQ(m.Upgrade().PlayerCharacter().HealthLevel(), 1);
                            EXPECT_EQ(m.Upgrade().PlayerCharacter().MovementSpeedLevel(), 0);
                        }},
        SavingOperation{"IncrementMovementSpeedLevel",
                        [](ServicesSaveTest& test) { test.Upgrade().IncrementMovementSpeedLevel(); },
                        [](const RootModel& m) {
                            EXPECT_EQ(m.Upgrade().PlayerCharacter().MovementSpeedLevel(), 1);
                            EXPECT_EQ(m.Upgrade().PlayerCharacter().HealthLevel(), 0);
                        }},
        SavingOperation{"IncrementWeaponWithoutEntry",
                        [](ServicesSaveTest& test) { test.Upgrade().IncrementWeaponUpgradeLevel("sword"); },
                        [](const RootModel& m) { EXPECT_EQ(m.Upgrade().WeaponsLevels()["sword"], 1); }},
        SavingOperation{"CreateWeaponUpgradeData",
                        [](ServicesSaveTest& test) { test.Upgrade().CreateWeaponUpgradeData("bow"); },
                        [](const RootModel& m) {
                            // Level 0 alone would not prove much, so the presence of the entry is
                            // checked too.
                            EXPECT_TRUE(m.Upgrade().WeaponsLevels().ContainsKey("bow"));
                            EXPECT_EQ(m.Upgrade().WeaponsLevels()["bow"], 0);
                        }},
        SavingOperation{"SetPickedWeaponId", [](ServicesSaveTest& test) { test.PlayerCharacter().SetPickedWeaponId("no-such"); },
                        [](const RootModel& m) { EXPECT_EQ(m.PlayerCharacter().PickedWeaponId(), "no-such"); }},
        SavingOperation{"AddBoughtWeapon", [](ServicesSaveTest& test) { test.PlayerCharacter().AddBoughtWeapon("axe"); },
                        [](const RootModel& m) {
                            EXPECT_EQ(m.PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"axe"}));
                        }},
        SavingOperation{"OnWeaponUpgradeTutorialPassed",
                        [](ServicesSaveTest& test) { test.Tutorial().OnWeaponUpgradeTutorialPassed(); },
                        [](const RootModel& m) {
                            EXPECT_TRUE(m.Tutorial().WeaponUpgradeTutorialPassed());
                            EXPECT_FALSE(m.Tutorial().FirstBattlePassed());
                            EXPECT_FALSE(m.Tutorial().SecondBattlePassed());
                        }},
        SavingOperation{"OnFirstBattlePassed", [](ServicesSaveTest& test) { test.Tutorial().OnFirstBattlePassed(); },
                        [](const RootModel& m) {
                            EXPECT_TRUE(m.Tutorial().FirstBattlePassed());
                            EXPECT_FALSE(m.Tutorial().WeaponUpgradeTutorialPassed());
                            EXPECT_FALSE(m.Tutorial().SecondBattlePassed());
                        }},
        SavingOperation{"OnSecondBattlePassed", [](ServicesSaveTest& test) { test.Tutorial().OnSecondBattlePassed(); },
                        [](const RootModel& m) {
                            EXPECT_TRUE(m.Tutorial().SecondBattlePassed());
                            EXPECT_FALSE(m.Tutorial().FirstBattlePassed());
                            EXPECT_FALSE(m.Tutorial().WeaponUpgradeTutorialPassed());
                        }}),
    [](const ::testing::TestParamInfo<SavingOperation>& param) { return std::string(param.param.name); });

// --- progress services ---

TEST_F(ServicesTest, WeaponLevelsCountUpFromTheStoredLevelAndCreateResetsToZero) {
    model.Upgrade().WeaponsLevels().Set("sword", 2);
    upgrade.IncrementWeaponUpgradeLevel("sword");
    EXPECT_EQ(model.Upgrade().GetWeaponLevel("sword"), 3);
    upgrade.IncrementWeaponUpgradeLevel("sword");
    EXPECT_EQ(model.Upgrade().GetWeaponLevel("sword"), 4);
    upgrade.CreateWeaponUpgradeData("sword");
    EXPECT_EQ(model.Upgrade().GetWeaponLevel("sword"), 0);
    upgrade.IncrementHealthLevel();
    upgrade.IncrementHealthLevel();
    EXPECT_EQ(model.Upgrade().PlayerCharacter().HealthLevel(), 2);
    EXPECT_EQ(saves, 5);
}

// Buying the same weapon twice lists it twice, since the service does not look for an existing
// entry. Three purchases and two picks make five saves.
TEST_F(ServicesTest, BoughtWeaponsAreListedInPurchaseOrderWithoutADuplicateTest) {
    playerCharacter.AddBoughtWeapon("axe");
    playerCharacter.AddBoughtWeapon("bow");
    playerCharacter.AddBoughtWeapon("axe");
    EXPECT_EQ(StoredDocument()["playerCharacter"]["boughtWeapons"].dump(), R"(["axe","bow","axe"])");
    playerCharacter.SetPickedWeaponId("bow");
    playerCharacter.SetPickedWeaponId("");
    EXPECT_EQ(StoredDocument()["playerCharacter"]["pickedWeaponId"], "");
    EXPECT_EQ(saves, 5);
}

// The service does not compare with the old flag, so the repeated calls save again: four calls,
// four saves.
TEST_F(ServicesTest, TutorialCallsSaveEvenWhenTheFlagIsAlreadySet) {
    tutorial.OnFirstBattlePassed();
    tutorial.OnFirstBattlePassed();
    tutorial.OnSecondBattlePassed();
    tutorial.OnSecondBattlePassed();
    EXPECT_EQ(saves, 4);
    EXPECT_TRUE(model.Tutorial().FirstBattlePassed());
    EXPECT_TRUE(model.Tutorial().SecondBattlePassed());
}

// The fixture's own model plays no part here; the services get the bound one, while the store is
// still the fixture's memory store, because Prefs is global.
TEST_F(ServicesTest, TheContainerMakesEachServiceOnTheSharedModel) {
    engine::Container container;
    auto shared = std::make_shared<RootModel>();
    container.BindInstance(shared);
    container.BindLazy<InventoryService, RootModel>();
    container.BindLazy<UpgradeService, RootModel>();
    container.BindLazy<PlayerCharacterService, RootModel>();
    container.BindLazy<TutorialService, RootModel>();
    container.Resolve<InventoryService>().AddItem(ItemType::Soft, 3);
    container.Resolve<UpgradeService>().IncrementMovementSpeedLevel();
    container.Resolve<PlayerCharacterService>().SetPickedWeaponId("axe");
    container.Resolve<TutorialService>().OnWeaponUpgradeTutorialPassed();
    // Resolving again returns the same object, so a service is made once for the container and
    // then shared.
    EXPECT_EQ(&container.Resolve<InventoryService>(), &container.Resolve<InventoryService>());
    EXPECT_EQ(shared->Inventory().GetItemAmount(ItemType::Soft), 3);
    EXPECT_EQ(shared->Upgrade().PlayerCharacter().MovementSpeedLevel(), 1);
    EXPECT_EQ(shared->PlayerCharacter().PickedWeaponId(), "axe");
    EXPECT_TRUE(shared->Tutorial().WeaponUpgradeTutorialPassed());
    // Each save writes the whole model, so the text left by the last call must contain the changes
    // of all four services. It would not if one of them worked on a model of its own.
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey), Prefs::ToSaveText(*shared));
    container.Clear();
}
