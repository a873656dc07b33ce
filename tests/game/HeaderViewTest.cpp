// The currency header of the shipped canvas, as the game shows it from the start.
#include <vector>

#include "Configuration/GameConfig.h"
#include "Configuration/ItemsConfig.h"
#include "HubFixture.h"
#include "Service/InventoryService.h"
#include "UI/Views/HeaderView.h"
#include "UI/Views/ItemInfoView.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;
using Model::ItemType;

namespace {

// Starts the game through the hub fixture and compares the header's item views with the inventory,
// the item configuration and the laid out rectangles. A test that needs known amounts stores a
// save before starting the game; later changes go through the inventory service or the header
// itself, and a frame is run before their effect on texts, layout or child objects is checked.
class HeaderViewTest : public QuorvaneTest::HubFixture {
protected:
    UI::Views::HeaderView& Header() const { return *Screens().HeaderView(); }
    // Asks the header for its views at each call, so the texts are the current ones even after the
    // views were replaced.
    std::vector<std::string> Amounts() const {
        std::vector<std::string> out;
        for (const UI::Views::ItemInfoView* view : Header().ItemViews()) out.push_back(view->AmountText()->text);
        return out;
    }
};

TEST_F(HeaderViewTest, ShowsSoftAndHardWithTheirIconsAndSavedAmounts) {
    // Keys and Values pair up by position: key 1 (Soft) holds 125, key 2 (Hard) holds 7.
    StoreSave(R"({"inventory":{"Items":{"Keys":[1,2],"Values":[125,7]}}})");
    StartGame();
    ASSERT_TRUE(Header().GetGameObject().ActiveInHierarchy());
    const auto views = Header().ItemViews();
    // Stops the test on a wrong count, since the code below indexes both types and views up to 1.
    ASSERT_EQ(views.size(), 2u);
    const ItemType types[] = {ItemType::Soft, ItemType::Hard};
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[i]->Type(), types[i]);
        EXPECT_EQ(views[i]->GetGameObject().Parent(), Header().GetGameObject().FindChild("Items"));
        EXPECT_EQ(views[i]->Icon()->sprite.path, game->Config().Items().GetItem(types[i])->Icon().path);
        EXPECT_TRUE(views[i]->GetGameObject().ActiveInHierarchy());
    }
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"125", "7"}));
    // Laid out side by side inside the bar along the top, Soft first.
    Frames(1);
    const engine::UiRect bar = engine::RectTransform::Of(Header().GetGameObject())->ScreenRect();
    const engine::UiRect soft = engine::RectTransform::Of(views[0]->GetGameObject())->ScreenRect();
    const engine::UiRect hard = engine::RectTransform::Of(views[1]->GetGameObject())->ScreenRect();
    EXPECT_LE(soft.XMax(), hard.x);
    for (const engine::UiRect& item : {soft, hard}) {
        EXPECT_GE(item.x, bar.x);
        EXPECT_LE(item.XMax(), bar.XMax());
        EXPECT_GE(item.y, bar.y);
        EXPECT_LE(item.YMax(), bar.YMax());
    }
}

TEST_F(HeaderViewTest, AmountsFollowEveryChangeOfTheInventoryFromTheNextFrame) {
    StartGame();
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"0", "0"}));
    auto& inventory = Service<Service::InventoryService>();
    inventory.AddItem(ItemType::Soft, 40);
    inventory.AddItem(ItemType::Hard, 3);
    Frames(1);
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"40", "3"}));
    // Spending must succeed for the next amounts to mean anything: 40 - 15 leaves 25 Soft, and
    // Hard stays at 3.
    ASSERT_TRUE(inventory.SpendItem(ItemType::Soft, 15));
    Frames(1);
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"25", "3"}));
}

TEST_F(HeaderViewTest, ShowItemsReplacesTheViewsAndAnEmptyListLeavesTheHeaderShownAndEmpty) {
    StartGame();
    // Held as Ref, which tests false once its view is destroyed; a plain pointer could not tell
    // that.
    std::vector<engine::Ref<UI::Views::ItemInfoView>> before;
    for (auto* view : Header().ItemViews()) before.emplace_back(view);
    ASSERT_EQ(before.size(), 2u);
    // The same two types again, so the texts and types alone would not show whether the views were
    // replaced.
    Header().ShowItems({ItemType::Soft, ItemType::Hard});
    EXPECT_EQ(Header().ShownItems(), (std::vector<ItemType>{ItemType::Soft, ItemType::Hard}));
    Frames(1);
    // The earlier views are gone; exactly the two new ones remain under the pivot.
    for (const auto& old : before) EXPECT_FALSE(old);
    EXPECT_EQ(Header().GetGameObject().FindChild("Items")->Children().size(), 2u);

    // Hidden first, so that the active check after the empty ShowItems proves that the call itself
    // shows the header.
    Header().HideHeader();
    EXPECT_FALSE(Header().GetGameObject().ActiveSelf());
    Header().ShowItems({});
    EXPECT_TRUE(Header().GetGameObject().ActiveSelf());
    EXPECT_TRUE(Header().ItemViews().empty());
    Frames(1);
    EXPECT_TRUE(Header().GetGameObject().FindChild("Items")->Children().empty());
}

TEST_F(HeaderViewTest, ItemViewShowsAGivenAmountAndThenThePlayersOwnOnUpdate) {
    StoreSave(R"({"inventory":{"Items":{"Keys":[1],"Values":[9]}}})");
    StartGame();
    // The second view starts as Hard, so Setup has to change its type and icon as well as its
    // amount.
    UI::Views::ItemInfoView& view = *Header().ItemViews().at(1);
    view.Setup(ItemType::Soft, 300);
    EXPECT_EQ(view.Type(), ItemType::Soft);
    EXPECT_EQ(view.AmountText()->text, "300");
    EXPECT_EQ(view.Icon()->sprite.path, game->Config().Items().GetItem(ItemType::Soft)->Icon().path);
    // Drops the given 300 and goes back to the inventory's amount for the view's type, the saved
    // 9.
    view.UpdateData();
    EXPECT_EQ(view.AmountText()->text, "9");
    EXPECT_THROW(view.Setup(ItemType::None), std::invalid_argument);
}

} // namespace
