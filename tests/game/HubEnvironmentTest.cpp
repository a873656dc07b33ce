// The hub as a player meets it, through the real frame loop on the shipped content: the sellers
// take payments while the player stands on them and stop when the player walks off, a paid-up
// decoration shows and stays after a restart; the merchants tell who walks in and out and hide
// for battles; the tutorial arrows follow the tutorial flags, and the navigator over the player
// leads to them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/EnvironmentService.h"
#include "Service/InventoryService.h"
#include "Service/TutorialService.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/EnvironmentSeller.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "View/Environment/MerchantCharacter.h"
#include "View/Environment/WorldLabel.h"
#include "View/Tutorial/FirstSellerTutorialArrow.h"
#include "View/Tutorial/TutorialArrow.h"
#include "View/Tutorial/TutorialNavigator.h"
#include "View/Weapons/DamageHit.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "HubFixture.h"

namespace fs = std::filesystem;
using namespace Quorvane;
using View::Battle::EnvironmentSeller;
using engine::Vec3;

namespace {

// The cases measure in game time with a fixed step of 1/60 second, so delays and intervals come
// out the same however fast the machine runs.
class HubEnvironmentTest : public QuorvaneTest::HubFixture {
protected:
    // Set in the constructor because the game takes its options when it is made, which happens
    // later, in StartGame.
    HubEnvironmentTest() { options.fixedDt = kDt; }

    // A fresh game on the data directory as it stands, the hub posed.
    void StartGame() {
        // Dropped explicitly first: assigning a new game to the pointer would build it while the
        // old one still lived, and both would meet in the global container and the scene manager's
        // instance.
        game.reset();
        // The qualified name is needed, as this method hides the base's one and a plain call would
        // recurse without end.
        HubFixture::StartGame();
        Frames(1);
        ASSERT_NE(Environment(), nullptr);
    }
    // Stops on the first frame at or past the end, so it may run over by up to a frame; 0.3
    // seconds is about 18 frames.
    void RunFor(float seconds) {
        const float end = Now() + seconds;
        while (Now() < end) game->Step();
    }
    float Now() const { return game->World().GameTime(); }

    // This and the accessors below refer to objects of the running game. After StartGame or
    // game.reset() a reference kept from before is dangling and has to be fetched again.
    View::Battle::ChapterView& Chapter() const { return *Environment()->ChapterView(); }
    View::Characters::PlayerCharacter& Player() const { return *Environment()->Player(); }
    EnvironmentSeller& Seller(int i) const { return *Chapter().Sellers()[static_cast<std::size_t>(i)]; }
    // The services are resolved at each call instead of being kept, so a case that restarts the
    // game does not hold on to one from the game before.
    static Service::InventoryService& Inventory() { return engine::Container::Global().Resolve<Service::InventoryService>(); }
    static Service::EnvironmentService& Views() { return engine::Container::Global().Resolve<Service::EnvironmentService>(); }
    static Service::TutorialService& Tutorial() { return engine::Container::Global().Resolve<Service::TutorialService>(); }
    int Coins() const { return Inventory().GetAmount(Model::ItemType::Soft); }

    // The player's body to `at`; the controller follows at the next physics step.
    void Put(const Vec3& at) { Player().GetTransform().SetPosition(at); }
    // Somewhere on the open ground, in no zone.
    Vec3 Away() const { return Chapter().PlayerPos(); }

    // The game time of every payment into `seller` while the frames run for `seconds`.
    std::vector<float> PaymentsDuring(const EnvironmentSeller& seller, float seconds) {
        std::vector<float> times;
        // The amount already paid is the starting point, so earlier payments are not reported. The
        // total is compared once a frame, which gives each time to the nearest frame and would
        // show two payments within one frame as one.
        int paid = Views().GetViewMoney(seller.Id());
        const float end = Now() + seconds;
        while (Now() < end) {
            game->Step();
            const int now = Views().GetViewMoney(seller.Id());
            if (now != paid) times.push_back(Now());
            paid = now;
        }
        return times;
    }

    static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(HubEnvironmentTest, ASellerTakesOnePaymentEachIntervalWhileThePlayerStandsOnItAndNoneOnceThePlayerWalksOff) {
    StartGame();
    Inventory().AddItem(Model::ItemType::Soft, 1000);
    EnvironmentSeller& seller = Seller(2); // the dearest of the chapter: it takes many payments
    const int price = Views().GetPrice(seller.Id()).Value();
    // Leaves room for several full payments, so the seller is not paid up in the middle of the
    // measurement.
    ASSERT_GT(price, 5 * seller.PaymentAmount());
    EXPECT_EQ(seller.PriceText()->Text(), std::to_string(price));

    const float stepOn = Now();
    Put(seller.GetTransform().Position());
    const std::vector<float> payments = PaymentsDuring(seller, 0.9f);
    const auto* zone = seller.Trigger();
    ASSERT_GE(payments.size(), 3u);
    EXPECT_GE(payments[0] - stepOn, zone->firstDelay) << "the first payment a moment after stepping on";
    // The slack of 0.1 seconds is six frames, enough for the controller to follow the moved body
    // and the zone to notice it.
    EXPECT_LE(payments[0] - stepOn, zone->firstDelay + 0.1f);
    // Payments can land only on a frame, so a gap may differ from the interval by up to one frame;
    // the small extra covers float rounding of the game time.
    for (std::size_t k = 1; k < payments.size(); ++k)
        EXPECT_NEAR(payments[k] - payments[k - 1], zone->interval, kDt + 1e-4f) << "payment " << k;
    // Counts each payment at its full amount, which holds as long as neither the player's coins
    // nor the sum still owed drops below it.
    const int paid = static_cast<int>(payments.size()) * seller.PaymentAmount();
    EXPECT_EQ(Views().GetViewMoney(seller.Id()), paid);
    EXPECT_EQ(Coins(), 1000 - paid);
    EXPECT_EQ(seller.PriceText()->Text(), std::to_string(price - paid)) << "the label shows what is still owed";

    Put(Away());
    // The first stand fitted at least three payments into 0.9 seconds, so two seconds would show
    // several more if the zone still counted the player.
    EXPECT_TRUE(PaymentsDuring(seller, 2.0f).empty()) << "walked off, nothing more is taken";
    EXPECT_EQ(Coins(), 1000 - paid);
    EXPECT_FALSE(Views().IsPurchased(seller.Id()));
}

TEST_F(HubEnvironmentTest, APlayerWhoDiesOnASellerPaysNothingMore) {
    StartGame();
    Inventory().AddItem(Model::ItemType::Soft, 1000);
    EnvironmentSeller& seller = Seller(2);
    Put(seller.GetTransform().Position());
    // Payments must be flowing before the player dies, otherwise their absence afterwards would
    // prove nothing.
    ASSERT_FALSE(PaymentsDuring(seller, 0.8f).empty());
    View::Weapons::DamageHit hit;
    // Far above even the highest health level, so a single hit kills.
    hit.Damage = 100000.0f;
    Player().Damage(hit);
    ASSERT_TRUE(Player().IsDead());
    // Read after the death, so that payments made up to then are not held against it. The body is
    // left where it is, on the seller.
    const int coins = Coins();
    EXPECT_TRUE(PaymentsDuring(seller, 2.0f).empty());
    EXPECT_EQ(Coins(), coins);
}

TEST_F(HubEnvironmentTest, APaymentIsWhatIsOwedOrWhatThePlayerHasAndNothingWithoutCoins) {
    struct Case {
        const char* what;
        int paidBefore;
        int coins;
        // Holds the size of each payment in order, not only the sum, so one payment of 5 is told
        // apart from five of 1.
        std::vector<int> expectedPayments; // during one long stand
        bool bought;
    };
    // The forest's second seller: price 100, payments of 10.
    const Case cases[] = {
        {"the last 5 owed buy it", 95, 50, {5}, true},
        {"3 coins pay 3, then nothing", 0, 3, {3}, false},
        {"no coins, no payment", 0, 0, {}, false},
    };
    // A payment is the smallest of the regular 10, the sum still owed and the coins held: 10, 5
    // and 50 give 5; 10, 100 and 3 give 3; with no coins there is none. Each row starts from an
    // emptied directory, so no progress carries over.
    for (const Case& c : cases) {
        game.reset(); // before its data goes
        fs::remove_all(dir);
        StartGame();
        EnvironmentSeller& seller = Seller(1);
        ASSERT_EQ(Views().GetPrice(seller.Id()).Value(), 100);
        ASSERT_EQ(seller.PaymentAmount(), 10);
        // Credits the seller directly, before the player is given coins, so this part is not taken
        // from them.
        if (c.paidBefore) Views().AddMoneyView(seller.Id(), c.paidBefore);
        if (c.coins) Inventory().AddItem(Model::ItemType::Soft, c.coins);
        std::vector<int> amounts;
        // Starts at the amount credited above, so the first row reports a payment of 5 and not one
        // of 100.
        int paid = Views().GetViewMoney(seller.Id());
        Put(seller.GetTransform().Position());
        const float end = Now() + 2.0f;
        while (Now() < end) {
            game->Step();
            const int now = Views().GetViewMoney(seller.Id());
            if (now != paid) amounts.push_back(now - paid);
            paid = now;
        }
        EXPECT_EQ(amounts, c.expectedPayments) << c.what;
        EXPECT_EQ(Views().IsPurchased(seller.Id()), c.bought) << c.what;
        // Only what was paid during the stand may leave the purse: in the first row 50 - (100 -
        // 95) = 45.
        EXPECT_EQ(Coins(), c.coins - (paid - c.paidBefore)) << c.what;
    }
}

TEST_F(HubEnvironmentTest, ABoughtDecorationShowsHidesItsSellerAndStaysAfterARestart) {
    StartGame();
    Inventory().AddItem(Model::ItemType::Soft, 1000);
    EnvironmentSeller& seller = Seller(0);
    ASSERT_FALSE(seller.EnableObjects().empty());
    ASSERT_NE(seller.Vfx(), nullptr);
    // The state before the purchase is checked as well, so the checks after it show a change and
    // not something that was so from the start.
    for (const auto& o : seller.EnableObjects()) EXPECT_FALSE(o->ActiveSelf()) << "not bought yet";
    for (const auto& o : seller.DisableObjects()) EXPECT_TRUE(o->ActiveSelf());
    EXPECT_FALSE(seller.Vfx()->ActiveSelf());

    Put(seller.GetTransform().Position());
    // The limit makes a seller that never completes fail the assertion below instead of looping
    // forever.
    const float end = Now() + 10.0f;
    while (!Views().IsPurchased(seller.Id()) && Now() < end) game->Step();
    ASSERT_TRUE(Views().IsPurchased(seller.Id()));
    const int price = Views().GetPrice(seller.Id()).Value();
    EXPECT_EQ(Coins(), 1000 - price) << "exactly the price, never more";
    for (const auto& o : seller.EnableObjects()) EXPECT_TRUE(o->ActiveInHierarchy()) << "the decoration shows";
    for (const auto& o : seller.DisableObjects()) EXPECT_FALSE(o->ActiveSelf());
    EXPECT_FALSE(seller.GetGameObject().ActiveSelf()) << "the seller is gone";
    // Asked with the parents included: the seller's own object is off by now, so an effect placed
    // under it would not be seen.
    EXPECT_TRUE(seller.Vfx()->ActiveInHierarchy()) << "the purchase effect plays";
    // The player still stands on the spot, which is what gives this second its meaning.
    RunFor(1.0f);
    EXPECT_EQ(Coins(), 1000 - price) << "a bought seller takes nothing more";
    // Another seller, half paid.
    Put(Seller(1).GetTransform().Position());
    while (Views().GetViewMoney(Seller(1).Id()) < 30 && Now() < end + 10) game->Step();
    // The five frames let the controller follow the body out of the zone; the amount is read only
    // then, so a last payment on the way out is included.
    Put(Away());
    Frames(5);
    const int halfPaid = Views().GetViewMoney(Seller(1).Id());
    ASSERT_GT(halfPaid, 0);

    StartGame(); // the same data dir
    // Fetched anew, because the earlier reference belonged to the game that the restart destroyed.
    EnvironmentSeller& again = Seller(0);
    EXPECT_FALSE(again.GetGameObject().ActiveSelf());
    for (const auto& o : again.EnableObjects()) EXPECT_TRUE(o->ActiveInHierarchy()) << "still there after a restart";
    for (const auto& o : again.DisableObjects()) EXPECT_FALSE(o->ActiveSelf());
    EXPECT_TRUE(Seller(1).GetGameObject().ActiveSelf());
    EXPECT_EQ(Seller(1).PriceText()->Text(), std::to_string(Views().GetPrice(Seller(1).Id()).Value() - halfPaid))
        << "a part-paid seller keeps its progress";
    EXPECT_EQ(Coins(), 1000 - price - halfPaid);
}

TEST_F(HubEnvironmentTest, SellersHideForABattleAndComeBackInTheirSavedStateAfterIt) {
    StartGame();
    // The cast to a reference throws if another scene is current, so the lines after it can rely
    // on the hub's logic.
    auto& controller = dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic())->GameController();
    auto* prepare = controller.CurrentState();
    ASSERT_NE(prepare, nullptr);
    for (const auto& s : Chapter().Sellers()) EXPECT_TRUE(s->GetGameObject().ActiveSelf());
    // One bought first: its effect plays once.
    Inventory().AddItem(Model::ItemType::Soft, 1000);
    // The player steps onto the first seller only until it is bought and then leaves, so no
    // payment runs while the hub is put away.
    Put(Seller(0).GetTransform().Position());
    const float end = Now() + 10.0f;
    while (!Views().IsPurchased(Seller(0).Id()) && Now() < end) game->Step();
    ASSERT_TRUE(Seller(0).Vfx()->ActiveSelf());
    Put(Away());

    prepare->Dispose(); // as leaving the hub for a battle does
    for (const auto& s : Chapter().Sellers()) EXPECT_FALSE(s->GetGameObject().ActiveSelf()) << s->Id();
    // Switching the views off and on again redraws a bought seller from its saved state; that must
    // not count as a new purchase and start the effect.
    Chapter().EnableUpgradeViews(false);
    Chapter().EnableUpgradeViews(true); // the battle is over
    EXPECT_FALSE(Seller(0).Vfx()->ActiveSelf()) << "the purchase effect does not play again";
    // The same state object is entered again after its Dispose, so Init has to rebuild what
    // Dispose took down.
    prepare->Init();
    EXPECT_FALSE(Seller(0).GetGameObject().ActiveSelf()) << "bought";
    for (const auto& o : Seller(0).EnableObjects()) EXPECT_TRUE(o->ActiveInHierarchy());
    for (int i : {1, 2}) EXPECT_TRUE(Seller(i).GetGameObject().ActiveSelf()) << Seller(i).Id();
}

TEST_F(HubEnvironmentTest, MerchantsTellWhoWalksInAndOutAndHideWithTheirFloorDiscForBattlesWhileTheirZoneStaysOn) {
    StartGame();
    for (View::Environment::Merchant* merchant : {Environment()->WeaponsMerchant(), Environment()->PlayerMerchant()}) {
        ASSERT_NE(merchant->Trigger(), nullptr);
        ASSERT_NE(merchant->Character(), nullptr);
        int enters = 0, exits = 0;
        merchant->PlayerEnter.Subscribe([&] { ++enters; });
        merchant->PlayerExit.Subscribe([&] { ++exits; });
        // Read from the trigger, not from the merchant's figure, since only the zone decides when
        // the player has come in.
        const Vec3 zone = merchant->Trigger()->GetTransform().Position();
        Put(zone);
        RunFor(0.3f);
        // The player stood in the zone for about 18 frames, so one call shows that entering is
        // told once and not on each frame.
        EXPECT_EQ(enters, 1);
        EXPECT_EQ(exits, 0);
        Put(Away());
        RunFor(0.3f);
        EXPECT_EQ(exits, 1);

        engine::Transform& figure = merchant->Character()->GetTransform();
        // The height scale is how hiding is measured: 1 when shown, close to 0 when hidden. The
        // waits after each switch give the change time to finish, and the small tolerances allow
        // for where it ends.
        EXPECT_NEAR(figure.LocalScale().y, 1.0f, 1e-3f);
        // The disc on the floor that shows where the zone is goes with the merchant.
        ASSERT_NE(merchant->FloorMark(), nullptr);
        EXPECT_TRUE(merchant->FloorMark()->ActiveInHierarchy());
        merchant->EnableMerchant(false);
        RunFor(0.6f);
        EXPECT_LT(figure.LocalScale().y, 0.01f) << "hidden";
        EXPECT_FALSE(merchant->FloorMark()->ActiveInHierarchy()) << "the floor disc is hidden";
        EXPECT_TRUE(merchant->Trigger()->IsActiveAndEnabled()) << "the zone stays on";
        Put(zone);
        RunFor(0.3f);
        EXPECT_EQ(enters, 2) << "walking in is still told while the merchant hides";
        Put(Away());
        merchant->EnableMerchant(true);
        RunFor(0.8f);
        EXPECT_NEAR(figure.LocalScale().y, 1.0f, 1e-3f) << "back";
        EXPECT_TRUE(merchant->FloorMark()->ActiveInHierarchy()) << "the floor disc is back";
    }
}

TEST_F(HubEnvironmentTest, TheKingHidesAndComesBackWhereAChapterHasOne) {
    struct Case {
        int chapterLevel;
        bool hasKing;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        game.reset(); // before its data goes
        fs::remove_all(dir);
        // Written after the directory is emptied and before the start, because the game takes its
        // chapter from this save when it starts. The levels count from 0, so the rows cover the
        // first three chapters.
        QuorvaneTest::WriteText(dir / "prefs/PlayerData",
                                R"({"battle":{"ChapterLevel":)" + std::to_string(c.chapterLevel) + R"(,"WaveLevel":0}})");
        StartGame();
        View::Environment::MerchantCharacter* king = Chapter().King();
        ASSERT_EQ(king != nullptr, c.hasKing) << c.chapterLevel;
        // A chapter without a king has nothing more to check, and the pointer is null there.
        if (!king) continue;
        king->Hide();
        RunFor(0.6f);
        EXPECT_LT(king->GetTransform().LocalScale().y, 0.01f);
        // There is no separate call for showing: going idle is what brings the hidden king back to
        // full size.
        king->Idle();
        RunFor(0.8f);
        EXPECT_NEAR(king->GetTransform().LocalScale().y, 1.0f, 1e-3f);
    }
}

TEST_F(HubEnvironmentTest, TheFirstSellersArrowAndTheNavigatorFollowTheTutorialFlags) {
    StartGame();
    auto* navigator = View::Tutorial::TutorialNavigator::Instance();
    ASSERT_NE(navigator, nullptr);
    auto* first = Chapter().GetGameObject().GetComponent<View::Tutorial::FirstSellerTutorialArrow>();
    ASSERT_NE(first, nullptr);
    // The arrow's object and its component are checked separately: the object may be on while the
    // arrow itself is not visible, as happens when the player reaches it.
    engine::GameObject& arrowObject = *first->Arrow();
    auto& arrow = *arrowObject.GetComponent<View::Tutorial::TutorialArrow>();
    engine::Transform& pointer = *navigator->Pointer();

    // A fresh save: no arrow, no pointer.
    RunFor(0.5f);
    EXPECT_FALSE(arrowObject.ActiveSelf());
    EXPECT_TRUE(navigator->Targets().empty());
    EXPECT_LT(pointer.LocalScale().x, 1e-3f);

    // After the first won battle: the arrows over the first seller and over the weapons merchant
    // (switched by the hub's state) bounce, and the pointer leads to the nearer, the merchant.
    View::Tutorial::TutorialArrow* merchantArrow = Environment()->WeaponsMerchant()->TutorialArrow();
    ASSERT_NE(merchantArrow, nullptr);
    EXPECT_FALSE(merchantArrow->GetGameObject().ActiveSelf());
    Tutorial().OnFirstBattlePassed();
    // Half a second lets the arrows and the pointer grow to full size and the pointer finish
    // turning.
    RunFor(0.5f);
    EXPECT_TRUE(arrowObject.ActiveSelf());
    EXPECT_TRUE(arrow.IsActive());
    EXPECT_TRUE(arrow.IsVisible());
    EXPECT_NEAR(arrow.View()->LocalScale().x, 1.0f, 1e-3f);
    EXPECT_TRUE(merchantArrow->IsActive());
    EXPECT_TRUE(merchantArrow->IsVisible());
    EXPECT_EQ(navigator->Targets().size(), 2u);
    EXPECT_EQ(navigator->CurrentTarget(), merchantArrow) << "the merchant is nearer the start than the first seller";
    EXPECT_NEAR(pointer.LocalScale().x, 1.0f, 1e-3f);
    Vec3 toArrow = merchantArrow->GetTransform().Position() - Player().GetTransform().Position();
    // The height is dropped because the pointer turns over the ground; an arrow floating above its
    // target would otherwise tilt the direction and lower the product below.
    toArrow.y = 0;
    // The pointer's forward is its local z axis, turned into the world. A product above 0.98 of
    // two unit vectors means they are less than about 12 degrees apart.
    const Vec3 facing = pointer.Rotation() * Vec3{0, 0, 1};
    EXPECT_GT(Dot(facing, toArrow.Normalized()), 0.98f) << "the pointer turned toward the merchant";
    EXPECT_NEAR(pointer.Position().y, Player().GetTransform().Position().y + 0.06f, 1e-3f);

    // Standing at the seller: its arrow is the nearest and reached; it and the pointer shrink away
    // while the merchant's still bounces.
    Put(Seller(0).GetTransform().Position());
    RunFor(0.5f);
    // A reached arrow stays the current target while it is hidden, so the pointer shrinks instead
    // of swinging round to the merchant.
    EXPECT_EQ(navigator->CurrentTarget(), &arrow);
    EXPECT_FALSE(arrow.IsVisible());
    EXPECT_TRUE(merchantArrow->IsVisible());
    EXPECT_LT(pointer.LocalScale().x, 1e-3f);
    Put(Away());
    RunFor(0.5f);
    // Being reached is not remembered: the arrow returns once the player has walked away.
    EXPECT_TRUE(arrow.IsVisible());

    // After the first weapon upgrade: gone for good.
    Tutorial().OnWeaponUpgradeTutorialPassed();
    RunFor(0.5f);
    // Unlike a reached arrow, a finished one is switched off with its object and leaves the
    // navigator's targets, so walking away does not bring it back.
    EXPECT_FALSE(arrowObject.ActiveSelf());
    EXPECT_FALSE(arrow.IsActive());
    EXPECT_FALSE(merchantArrow->GetGameObject().ActiveSelf());
    EXPECT_TRUE(navigator->Targets().empty());
    EXPECT_LT(pointer.LocalScale().x, 1e-3f);
}

} // namespace
