// The two shop panels on the shipped templates, clicked and dragged through the real interface
// module and the real frame loop: the snapping carousel and its margins, the weapon buttons, the
// cards, and the player upgrades panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UI/Shops/ShopText.h"
#include "UI/Shops/UpgradeButton.h"
#include "UI/Shops/WeaponInfoCard.h"
#include "UI/Shops/WeaponsScrollView.h"
#include "View/Environment/Merchant.h"
#include "View/Tutorial/TutorialArrow.h"
#include "View/Weapons/ShootingWeapon.h"
#include "tests/game/ShopsFixture.h"

namespace {

using namespace Quorvane;
using QuorvaneTest::ShopsFixture;
using UI::Controls::WeaponInfoCard;
using UI::Controls::WeaponsScrollView;

// The colour a price is expected to have when the purse covers it; a shortfall is checked as
// anything but this, or as the exact tint.
constexpr engine::Rgba kWhite{1, 1, 1, 1};

// Shortcuts from a weapon's configured name to its card, position and texts. The model exists from
// the fixture's constructor, so coins, levels and owned weapons can be set at any time, but
// whatever goes through the shop or the canvas needs BuildHub first.
class ShopsTest : public ShopsFixture {
protected:
    WeaponsScrollView& Scroll() const { return *WeaponsShop().WeaponsScrollView(); }
    WeaponInfoCard& Card(const std::string& weapon) const { return *Scroll().GetItem(Weapon(weapon).Id()); }
    // Zero when the card stands in the middle of the carousel. Checks that don't care about the
    // side take the absolute value.
    float Distance(const std::string& weapon) const { return Scroll().GetItemLocalPosition(Card(weapon)); }
    // Paths start at the canvas, as in "WeaponsShop/Equipped", and must exist: Find gives null for
    // an unknown path, and the result is used directly.
    engine::Text& TextAt(const std::string& path) const { return *Find(path)->GetComponent<engine::Text>(); }
    // Looks at the whole chain of parents, so an active part inside a switched-off button counts
    // as hidden. Where an object's own switch matters, the tests read ActiveSelf instead.
    bool Shown(const std::string& path) const { return Find(path)->ActiveInHierarchy(); }
    // Makes the weapon owned by writing to the model, past the shop: no coins are taken, no pick
    // is requested and the held weapon stays the same.
    void Buy(const std::string& weapon) {
        model->PlayerCharacter().GetBoughtWeapons().push_back(Weapon(weapon).Id());
    }
    // A finger drag across the carousel, from x0 to x1 screen pixels over `frames` frames, then
    // released where it stopped.
    void Drag(float x0, float x1, int frames, bool release = true) {
        // The height comes from the laid-out view, so the press lands on the carousel whatever the
        // canvas size.
        const float y = Scroll().ScrollRect()->ViewRect()->ScreenRect().Center().y;
        // The press gets a frame of its own at x0, so the movement that follows counts as a drag
        // from there.
        input->SetPointer(x0, y, true);
        Frames(1);
        for (int i = 1; i <= frames; ++i) {
            // Equal steps, one a frame: Drag(800, 400, 4) visits 700, 600, 500 and 400. Fewer
            // frames over the same distance make a faster swipe.
            input->SetPointer(x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(frames), y, true);
            Frames(1);
        }
        // With release false the pointer stays down at x1 in the frames that follow, until the
        // test sends the release itself.
        if (release) {
            input->SetPointer(x1, y, false);
            Frames(1);
        }
    }
};

// --- the carousel ---

struct MarginCase {
    int width, height;
    // At 1 the scale follows the height alone, so 1170 x 1920 against the 1080 x 1920 reference
    // keeps a scale of 1 and just gets a wider canvas.
    float match;
    // The expected padding on either side of the row, in canvas units.
    int margin;
};

class CarouselMarginTest : public ShopsTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(CarouselMarginTest, SideMarginsLetTheFirstAndLastCardStandInTheMiddle) {
    const MarginCase& c = GetParam();
    BuildHub(c.width, c.height, c.match);
    // At a scale of 1, canvas units equal screen pixels, which the expected margins rely on. A
    // different scale would make the comparisons below meaningless, so the test stops here.
    ASSERT_FLOAT_EQ(canvasObject->GetComponent<engine::Canvas>()->ScaleFactor(), 1.0f);
    OpenWeaponsShop();
    const engine::LayoutGroup& row = *Scroll().Content();
    EXPECT_FLOAT_EQ(row.padding.left, static_cast<float>(c.margin));
    EXPECT_FLOAT_EQ(row.padding.right, static_cast<float>(c.margin));
    // The equipped first card was jumped to on opening: it is centred and at one and a half times
    // its size, and so is its dot.
    EXPECT_NEAR(Distance("Sword"), 0.0f, 1.0f);
    EXPECT_NEAR(Card("Sword").GetTransform().LocalScale().x, 1.5f, 0.01f);
    // Child 0 of the dots is the inactive template, so the first weapon's dot is child 1.
    EXPECT_NEAR(Find("WeaponsShop/Dots")->GetTransform().GetChild(1).LocalScale().x, 1.5f, 0.01f);
    // The last card can be brought to the middle too.
    for (std::size_t i = 1; i < config->Weapons().size(); ++i) {
        // One press per remaining weapon. The 30 frames let the glide finish before the next
        // press, so that each step starts from a card at rest.
        Tap("NextButton");
        Frames(30);
    }
    EXPECT_NEAR(Distance(config->Weapons().back()->Name()), 0.0f, 1.0f);
}

// The second screen is 90 units wider, and about half of that goes to each side: 318 becomes 362.
INSTANTIATE_TEST_SUITE_P(PhoneWidths, CarouselMarginTest,
                         ::testing::Values(MarginCase{1080, 1920, 0.5f, 318}, MarginCase{1170, 1920, 1.0f, 362}));

TEST_F(ShopsTest, CardsAndDotsAreBuiltOnceFromTheWeaponListAndGrowTowardTheCentre) {
    BuildHub();
    OpenWeaponsShop();
    const auto& weapons = config->Weapons();
    ASSERT_EQ(Scroll().Content()->GetTransform().ChildCount(), static_cast<int>(weapons.size()));
    engine::Transform& dots = Find("WeaponsShop/Dots")->GetTransform();
    // One dot per weapon, plus the template they are copied from, which stays in the tree.
    ASSERT_EQ(dots.ChildCount(), static_cast<int>(weapons.size()) + 1);
    EXPECT_FALSE(dots.GetChild(0).GetGameObject().ActiveSelf()); // the template
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const WeaponInfoCard& card = Card(weapons[i]->Name());
        // The row keeps the order of the configuration, which is also the order in which the
        // previous and next buttons walk through the weapons.
        EXPECT_EQ(card.GetTransform().SiblingIndex(), static_cast<int>(i));
        EXPECT_EQ(card.GetGameObject().Name(), "WeaponCard" + weapons[i]->Name());
        EXPECT_TRUE(dots.GetChild(static_cast<int>(i) + 1).GetGameObject().ActiveSelf());
        // The growth fades linearly with distance and is cut off at 500: a centred card gets 1.5,
        // one at 250 gets 1.25, and from 500 on the size is 1.
        const float expected = 1.0f + 0.5f * (1.0f - std::min(std::fabs(Distance(weapons[i]->Name())) / 500.0f, 1.0f));
        EXPECT_NEAR(card.GetTransform().LocalScale().x, expected, 0.01f) << weapons[i]->Name();
    }
    // A neighbour stands a card and a gap away, beyond the reach of the growth.
    EXPECT_GE(std::fabs(Distance("Bow")), 500.0f);
    // Closing and reopening must reuse the cards; building them again would double the count.
    WeaponsShop().GetGameObject().SetActive(false);
    OpenWeaponsShop();
    EXPECT_EQ(Scroll().Content()->GetTransform().ChildCount(), static_cast<int>(weapons.size()));
}

TEST_F(ShopsTest, PreviousAndNextGlideToTheNeighbourAndDoNothingAtTheEnds) {
    BuildHub();
    OpenWeaponsShop();
    std::vector<std::string> focused;
    // Subscribed after opening, so the list holds only what the buttons cause.
    Scroll().WeaponCardFocused.Subscribe([&](const std::string& id) { focused.push_back(id); });
    Tap("PreviousButton");
    Frames(30);
    EXPECT_TRUE(focused.empty()) << "the first card has nothing before it";
    Tap("NextButton");
    // The focus moves as the glide starts.
    EXPECT_EQ(WeaponsShop().FocusedWeaponId(), Weapon("Bow").Id());
    // Tap itself runs two frames, so the glide has to outlast them for this to hold; the 30 frames
    // after it are enough to end it.
    EXPECT_TRUE(Scroll().IsGliding());
    Frames(30);
    EXPECT_FALSE(Scroll().IsGliding());
    EXPECT_NEAR(Distance("Bow"), 0.0f, 1.0f);
    // With the press above this makes six, enough to reach the end of a list of up to seven
    // weapons. Surplus presses at the last card must raise no focus, which the count below
    // confirms.
    for (int i = 0; i < 5; ++i) {
        Tap("NextButton");
        Frames(30);
    }
    const std::string last = config->Weapons().back()->Id();
    EXPECT_EQ(WeaponsShop().FocusedWeaponId(), last);
    EXPECT_EQ(focused.size(), config->Weapons().size() - 1) << "no focus past the last card";
    Tap("PreviousButton");
    Frames(30);
    EXPECT_EQ(WeaponsShop().FocusedWeaponId(), config->Weapons()[config->Weapons().size() - 2]->Id());
}

TEST_F(ShopsTest, AReleasedDragGlidesToTheNearestCardOnceTheContentHasSlowedDown) {
    BuildHub();
    OpenWeaponsShop();
    // A quick swipe to the left: the content coasts on after the release.
    Drag(800, 400, 4);
    // Above a speed of 300 the glide has to wait. The swipe must therefore leave more than that,
    // or the wait would not be tested.
    EXPECT_GT(std::fabs(Scroll().ScrollRect()->Velocity().x), 300.0f);
    EXPECT_FALSE(Scroll().IsGliding());
    int framesBeforeGlide = 0;
    // The limit of 300 frames turns a glide that never starts into a failed assertion instead of
    // an endless loop.
    while (!Scroll().IsGliding() && framesBeforeGlide < 300) {
        Frames(1);
        ++framesBeforeGlide;
    }
    ASSERT_TRUE(Scroll().IsGliding());
    // More than one frame shows that the glide waited for the content to slow down, and the speed
    // check after it that it began at 300 or below.
    EXPECT_GT(framesBeforeGlide, 1);
    EXPECT_LE(std::fabs(Scroll().ScrollRect()->Velocity().x), 300.0f);
    Frames(30);
    const WeaponInfoCard* nearest = Scroll().GetNearestItem();
    ASSERT_NE(nearest, nullptr);
    EXPECT_NEAR(Scroll().GetItemLocalPosition(*nearest), 0.0f, 1.0f);
    // The swipe must have carried the content off the card it opened on; settling back on the
    // sword would satisfy the distance check alone.
    EXPECT_NE(nearest->WeaponId(), Weapon("Sword").Id());
    EXPECT_EQ(WeaponsShop().FocusedWeaponId(), nearest->WeaponId());
}

TEST_F(ShopsTest, ANewDragBeforeTheContentSlowsDownCancelsThePendingGlide) {
    BuildHub();
    OpenWeaponsShop();
    Drag(800, 450, 4);
    // Makes sure a glide is still pending when the second drag begins; otherwise there would be
    // nothing to cancel.
    ASSERT_GT(std::fabs(Scroll().ScrollRect()->Velocity().x), 300.0f);
    // Caught again and held still: nothing glides under the finger.
    Drag(600, 560, 3, false);
    // The pointer is not sent again, so it stays pressed at 560 for all 200 frames, time enough
    // for the content to have slowed down.
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        ASSERT_FALSE(Scroll().IsGliding()) << "frame " << i;
    }
    // Holding still must also stop the coasting, so the position may not change at all over the
    // next ten frames.
    const float held = Scroll().ScrollRect()->HorizontalNormalizedPosition();
    Frames(10);
    EXPECT_FLOAT_EQ(Scroll().ScrollRect()->HorizontalNormalizedPosition(), held);
    // Let go slowly: it settles on a card.
    input->SetPointer(560, Scroll().ScrollRect()->ViewRect()->ScreenRect().Center().y, false);
    Frames(40);
    const WeaponInfoCard* nearest = Scroll().GetNearestItem();
    EXPECT_NEAR(Scroll().GetItemLocalPosition(*nearest), 0.0f, 1.0f);
}

// --- the weapon buttons and the cards ---

TEST_F(ShopsTest, BuyingEquippingAndUpgradingThroughTheShopsButtons) {
    BuildHub();
    // The weapons merchant's tutorial arrow, shown as the prepare state shows it after a first win.
    ASSERT_NE(environment->WeaponsMerchant()->TutorialArrow(), nullptr);
    engine::GameObject& arrow = environment->WeaponsMerchant()->TutorialArrow()->GetGameObject();
    // The fixture does not run the prepare state, so the arrow is switched on by hand; otherwise
    // the later check that it disappears would pass without proving anything.
    arrow.SetActive(true);
    // Covers the whole sequence: 200 less the bow's 150 leaves 50, and less the first upgrade's 30
    // leaves 20, too little for the next one at 60.
    SetCoins(200);
    OpenWeaponsShop();
    EXPECT_TRUE(Shown("WeaponsShop/Equipped")) << "the first weapon is free and held";
    EXPECT_FALSE(Shown("WeaponsShop/BuyButton"));
    EXPECT_FALSE(Shown("WeaponsShop/EquipButton"));
    Tap("NextButton");
    Frames(30);
    ASSERT_TRUE(Shown("WeaponsShop/BuyButton"));
    EXPECT_EQ(TextAt("WeaponsShop/BuyButton/Price").text, "150");
    EXPECT_EQ(TextAt("WeaponsShop/BuyButton/Price").color, kWhite);
    EXPECT_FALSE(Tappable("UpgradeButtonBow")) << "a weapon not owned has no upgrade button";

    Tap("BuyButton");
    EXPECT_EQ(Coins(), 50);
    // Only the bow is listed. The sword is free and counts as owned without an entry.
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), std::vector<std::string>{Weapon("Bow").Id()});
    // Buying also equips: the new weapon is picked without a press on the equip button.
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), Weapon("Bow").Id());
    EXPECT_TRUE(Shown("WeaponsShop/Equipped"));
    EXPECT_FALSE(Shown("WeaponsShop/BuyButton"));

    ASSERT_TRUE(Tappable("UpgradeButtonBow"));
    Tap("UpgradeButtonBow");
    EXPECT_EQ(Coins(), 20);
    // Levels count from 0 in the model and from 1 on the card, so level 1 here reads "Level 2"
    // below.
    EXPECT_EQ(model->Upgrade().GetWeaponLevel(Weapon("Bow").Id()), 1);
    // The first upgrade passes the tutorial, which must take down both arrows: the merchant's in
    // the hub and the one on the first card.
    EXPECT_TRUE(model->Tutorial().WeaponUpgradeTutorialPassed());
    EXPECT_FALSE(arrow.ActiveSelf());
    EXPECT_FALSE(Find("WeaponsShop/ScrollView/Content/WeaponCardSword/ArrowRoot/Arrow")->ActiveSelf());
    EXPECT_EQ(Card("Bow").UpgradeVfxCount(), 1u);
    auto* bow = dynamic_cast<View::Weapons::ShootingWeapon*>(Player().CurrentWeapon());
    ASSERT_NE(bow, nullptr);
    // The level is the index into the upgrade list, so after one upgrade the held bow must deal
    // the damage of entry 1.
    EXPECT_FLOAT_EQ(bow->Damage(), Weapon("Bow").UpgradeLevels()[1].Value().AttackDamage());
    Frames(1);
    // The card follows: level 2, the next level's 60 coins, which 20 cannot pay.
    const std::string card = "WeaponsShop/ScrollView/Content/WeaponCardBow/";
    EXPECT_EQ(TextAt(card + "Level").text, "Level 2");
    EXPECT_EQ(TextAt(card + "UpgradeButtonBow/NotEnough/Price").text, "60");
    EXPECT_TRUE(Shown(card + "UpgradeButtonBow/NotEnough"));
    EXPECT_FALSE(Shown(card + "UpgradeButtonBow/Default"));

    // Back to the sword: equip it, and the bow's card keeps its effect until the shop reopens.
    Tap("PreviousButton");
    Frames(30);
    ASSERT_TRUE(Shown("WeaponsShop/EquipButton"));
    Tap("EquipButton");
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), Weapon("Sword").Id());
    EXPECT_TRUE(Shown("WeaponsShop/Equipped"));
    WeaponsShop().GetGameObject().SetActive(false);
    Frames(1);
    OpenWeaponsShop();
    EXPECT_EQ(Card("Bow").UpgradeVfxCount(), 0u);
    EXPECT_NEAR(Distance("Sword"), 0.0f, 1.0f);
}

TEST_F(ShopsTest, AShortPurseTintsThePriceAndABuyPressTakesNothing) {
    BuildHub();
    // One coin below the bow's price of 150.
    SetCoins(149);
    OpenWeaponsShop();
    Tap("NextButton");
    Frames(30);
    const engine::Rgba tinted = TextAt("WeaponsShop/BuyButton/Price").color;
    EXPECT_NE(tinted, kWhite);
    // Counted just before the press, so that only a write caused by the press can change it.
    const int saves = Saves();
    Tap("BuyButton");
    EXPECT_EQ(Coins(), 149);
    EXPECT_TRUE(model->PlayerCharacter().BoughtWeapons().empty());
    // The fixture records the requests that reach the picker. An empty list shows the purchase was
    // refused before that, not undone afterwards.
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(Saves(), saves);
    EXPECT_TRUE(Shown("WeaponsShop/BuyButton"));
    // Exactly the price is enough, and the open panel follows the purse within a frame, without
    // being reopened.
    SetCoins(150);
    Frames(1);
    EXPECT_EQ(TextAt("WeaponsShop/BuyButton/Price").color, kWhite);
}

// Earlier content spelt the key "notEnoughtMoneyPriceColor"; such a shop still tints the price.
TEST_F(ShopsTest, TheShortPurseColourReadsUnderItsKeyAndUnderTheMisspeltOne) {
    BuildHub();
    SetCoins(149);
    OpenWeaponsShop();
    Tap("NextButton");
    Frames(30);
    // The tint that the shipped template sets, before the test overrides it.
    EXPECT_EQ(TextAt("WeaponsShop/BuyButton/Price").color, (engine::Rgba{1.0f, 110.0f / 255.0f, 110.0f / 255.0f, 1.0f}));
    const struct {
        const char* key;
        engine::Rgba colour;
    } cases[] = {{"notEnoughtMoneyPriceColor", {0, 1, 0, 1}}, {"notEnoughMoneyPriceColor", {0, 0, 1, 1}}};
    for (const auto& c : cases) {
        QuorvaneTest::TreeReadContext ctx(WeaponsShop().GetGameObject());
        engine::TypeOf<Quorvane::UI::Controls::WeaponsShopScreen>().ReadFields(
            engine::Json{{c.key, {c.colour.r, c.colour.g, c.colour.b}}}, &WeaponsShop(), ctx);
        Frames(1);
        EXPECT_EQ(TextAt("WeaponsShop/BuyButton/Price").color, c.colour) << c.key;
    }
}

TEST_F(ShopsTest, OnlyTheFocusedCardsUpgradeButtonReachesTheMerchants) {
    BuildHub();
    Buy("Bow");
    model->Upgrade().WeaponsLevels().Set(Weapon("Bow").Id(), 0);
    // Plenty of coins, so a missing request can only come from the focus and not from the price.
    SetCoins(1000);
    OpenWeaponsShop();
    std::vector<std::string> raised;
    WeaponsShop().UpgradeButtonClicked.Subscribe([&](const std::string& id) { raised.push_back(id); });
    // Raised on the card itself, since the shop opened on the held sword and the bow is not in
    // focus. The shop must drop this one and pass on the sword's below.
    Card("Bow").UpgradeButtonClicked.Raise(Weapon("Bow").Id());
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(Coins(), 1000);
    Card("Sword").UpgradeButtonClicked.Raise(Weapon("Sword").Id());
    EXPECT_EQ(raised, std::vector<std::string>{Weapon("Sword").Id()});
}

struct CardCase {
    std::string name;
    // Counted from 0, so the card shows this plus one.
    int level;
    int chapter;
    int coins;
    std::string shown; // Default, NotEnough or Max
    // Left empty where the maximum is shown, which skips the price checks.
    std::string price;
};

class CardStateTest : public ShopsTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardStateTest, TheUpgradeButtonShowsThePriceTheShortfallOrTheMaximum) {
    const CardCase& c = GetParam();
    BuildHub();
    Buy("Bow");
    model->Upgrade().WeaponsLevels().Set(Weapon("Bow").Id(), c.level);
    model->Battle().ChapterLevel = c.chapter;
    SetCoins(c.coins);
    OpenWeaponsShop();
    const std::string button = "WeaponsShop/ScrollView/Content/WeaponCardBow/UpgradeButtonBow/";
    // Exactly one of the three parts may be visible. The button as a whole shows only for an owned
    // weapon, hence the Buy above.
    for (const char* part : {"Default", "NotEnough", "Max"}) EXPECT_EQ(Shown(button + part), c.shown == part) << part;
    if (!c.price.empty()) {
        // Both labels carry the price, including the one in the part that is hidden at the moment.
        EXPECT_EQ(TextAt(button + "Default/Price").text, c.price);
        EXPECT_EQ(TextAt(button + "NotEnough/Price").text, c.price);
    }
    EXPECT_EQ(TextAt("WeaponsShop/ScrollView/Content/WeaponCardBow/Level").text, "Level " + std::to_string(c.level + 1));
}

// The first two rows stand on either side of the price of 30. At level 2 the next upgrade needs
// chapter 1: chapter 0 shows the maximum, chapter 1 the price of 110. Level 5 is the last, so no
// chapter helps. The names become test name suffixes and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Bow, CardStateTest,
                         ::testing::Values(CardCase{"Affordable", 0, 0, 30, "Default", "30"},
                                           CardCase{"OneCoinShort", 0, 0, 29, "NotEnough", "30"},
                                           CardCase{"NeedsALaterChapter", 2, 0, 1000, "Max", ""},
                                           CardCase{"ChapterReached", 2, 1, 1000, "Default", "110"},
                                           CardCase{"LastLevel", 5, 2, 1000, "Max", ""}),
                         [](const auto& param) { return param.param.name; });

TEST_F(ShopsTest, CardsShowTheirFiguresAgainstTheBestAndOnlyOwnedOnesOfferAnUpgrade) {
    BuildHub();
    OpenWeaponsShop();
    const auto& bow = Weapon("Bow").UpgradeLevels();
    const std::string card = "WeaponsShop/ScrollView/Content/WeaponCardBow/";
    EXPECT_EQ(TextAt(card + "Name").text, "Bow");
    EXPECT_EQ(TextAt(card + "Damage/Value").text,
              UI::Controls::ShopText::CurrentAgainstBest(bow[0].UiValue().AttackDamage(), bow.back().UiValue().AttackDamage()));
    // The best value is the smaller one here: the bow starts at 1 and its last level reaches 0.75.
    // The tag dims the best value to half opacity.
    EXPECT_EQ(TextAt(card + "Speed/Value").text, "1<#ffffff80>/0.75");
    EXPECT_FALSE(Shown(card + "UpgradeButtonBow"));
    EXPECT_TRUE(Shown("WeaponsShop/ScrollView/Content/WeaponCardSword/UpgradeButtonSword")) << "free, so owned";
    Buy("Bow");
    Frames(1);
    EXPECT_TRUE(Shown(card + "UpgradeButtonBow"));
}

TEST_F(ShopsTest, TheFirstCardPointsAtItsUpgradeUntilTheTutorialIsPassed) {
    BuildHub();
    OpenWeaponsShop();
    engine::GameObject* arrow = Find("WeaponsShop/ScrollView/Content/WeaponCardSword/ArrowRoot/Arrow");
    EXPECT_TRUE(arrow->ActiveSelf());
    EXPECT_FALSE(Find("WeaponsShop/ScrollView/Content/WeaponCardBow/ArrowRoot/Arrow")->ActiveSelf());
    // It bounces above its mark.
    float highest = 0.0f;
    // The highest point is collected over many frames, so the check doesn't depend on the frame in
    // which the bounce peaks.
    for (int i = 0; i < 64; ++i) {
        Frames(1);
        highest = std::max(highest, arrow->GetTransform().LocalPosition().y);
    }
    EXPECT_NEAR(highest, 20.0f, 0.5f);
    Scroll().HideTutorialArrow();
    EXPECT_FALSE(arrow->ActiveSelf());
}

TEST_F(ShopsTest, APlayerPastTheTutorialSeesNoArrowOnTheCards) {
    // Set before the hub is built, so the cards never see an unpassed tutorial.
    model->Tutorial().SetWeaponUpgradeTutorialPassed(true);
    BuildHub();
    OpenWeaponsShop();
    EXPECT_FALSE(Find("WeaponsShop/ScrollView/Content/WeaponCardSword/ArrowRoot/Arrow")->ActiveSelf());
}

// --- the player upgrades panel ---

TEST_F(ShopsTest, UpgradesPanelShowsLevelsAndPricesAndItsButtonsRaiseTheLevels) {
    BuildHub();
    // Exactly the two first prices, 30 for health and 25 for speed, so both purchases must go
    // through and leave nothing.
    SetCoins(55);
    OpenPlayerUpgradesShop();
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Health/Level").text, "Level 1");
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Health/HealthButton/Price/Label").text, "30");
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Speed/SpeedButton/Price/Label").text, "25");
    EXPECT_FALSE(Shown("PlayerUpgradesShop/Health/HealthButton/Max"));
    Tap("HealthButton");
    Tap("SpeedButton");
    EXPECT_EQ(model->Upgrade().PlayerCharacter().HealthLevel(), 1);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().MovementSpeedLevel(), 1);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Player().MaxHp(), 120);
    EXPECT_FLOAT_EQ(Player().Movement()->MoveSpeed(), 5.3f);
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Health/Level").text, "Level 2");
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Health/HealthButton/Price/Label").text, "60");
}

TEST_F(ShopsTest, UpgradesPanelTintsAShortPurseAndShowsTheMaximumAtTheEndOrBeforeTheChapter) {
    BuildHub();
    SetCoins(30);
    OpenPlayerUpgradesShop();
    Frames(1);
    // A reference to the live label, so the later checks read its current colour without looking
    // it up again.
    const engine::Text& healthPrice = TextAt("PlayerUpgradesShop/Health/HealthButton/Price/Label");
    EXPECT_EQ(healthPrice.color, kWhite) << "exactly the price";
    SetCoins(29);
    Frames(2);
    EXPECT_NE(healthPrice.color, kWhite);

    // Health at its last level, speed before the chapter its next level needs.
    model->Upgrade().PlayerCharacter().SetHealthLevel(6);
    model->Upgrade().PlayerCharacter().SetMovementSpeedLevel(2);
    // More than enough for any price shown here, so the maximum can't be mistaken for a shortfall.
    SetCoins(1000);
    Frames(1);
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Health/Level").text, "Level 7");
    EXPECT_TRUE(Shown("PlayerUpgradesShop/Health/HealthButton/Max"));
    EXPECT_FALSE(Shown("PlayerUpgradesShop/Health/HealthButton/Price"));
    EXPECT_TRUE(Shown("PlayerUpgradesShop/Speed/SpeedButton/Max"));
    // Still pressable; the merchants refuse.
    const int saves = Saves();
    Tap("HealthButton");
    Tap("SpeedButton");
    EXPECT_EQ(Coins(), 1000);
    // The counters grow only when a request reaches the fixture, so zero means the merchants
    // stopped both presses before the upgrade controller.
    EXPECT_EQ(healthUpgrades + speedUpgrades, 0);
    EXPECT_EQ(Saves(), saves);
    // Reaching the chapter is all that changes; the speed button must return from the maximum to
    // its price of 90 while the panel stays open.
    model->Battle().ChapterLevel = 1;
    Frames(1);
    EXPECT_FALSE(Shown("PlayerUpgradesShop/Speed/SpeedButton/Max"));
    EXPECT_EQ(TextAt("PlayerUpgradesShop/Speed/SpeedButton/Price/Label").text, "90");
}

} // namespace
