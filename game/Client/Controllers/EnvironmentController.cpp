/*
 * Turns walking up to a seller into saved instalments on a decoration. Construction injects the
 * services, then fills in and subscribes to the sellers of the chapter view; Dispose goes over the
 * same kind of list to undo that. A trigger enters SellerOnTriggered, which moves currency from
 * the inventory to the seller's paid amount, and the payment that reaches the price goes on into
 * SellerPopupOnPurchased while the save scope is still open. No paid amount is kept here: it is
 * read from the environment service whenever it is needed.
 */
#include "Client/Controllers/EnvironmentController.h"

#include <algorithm>
#include <string>

#include "Client/Controllers/SoundManager.h"
#include "Configuration/ItemValueConfigObject.h"
#include "Model/RootModel.h"
#include "Service/EnvironmentService.h"
#include "Service/InventoryService.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/EnvironmentSeller.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"

namespace Quorvane::Client::Controllers {

void EnvironmentController::Injections(engine::InjectionList<EnvironmentController>& list) {
    list.Add(&EnvironmentController::environmentService)
        .Add(&EnvironmentController::inventoryService)
        .Add(&EnvironmentController::model);
}

EnvironmentController::EnvironmentController(View::Environment::EnvironmentView& environmentView)
    : environmentView(environmentView) {
    // Has to come before the loop: the service pointers are null until the container fills them.
    engine::Container::Global().Inject(*this);
    View::Battle::ChapterView* chapter = environmentView.ChapterView();
    if (!chapter) return;
    for (const auto& seller : chapter->Sellers()) {
        if (!seller) continue;
        const int price = environmentService->GetPrice(seller->Id()).Value();
        const int paid = environmentService->GetViewMoney(seller->Id());
        seller->GetGameObject().SetActive(true);
        // The seller gets the remainder, not the full price: a price of 100 with 30 already paid
        // shows 70.
        seller->Setup(price - paid, environmentService->IsPurchased(seller->Id()));
        seller->Triggered.Subscribe(this, &EnvironmentController::SellerOnTriggered);
    }
}

void EnvironmentController::Dispose() {
    View::Battle::ChapterView* chapter = environmentView.ChapterView();
    if (!chapter) return;
    for (const auto& seller : chapter->Sellers()) {
        if (!seller) continue;
        seller->Triggered.Unsubscribe(this, &EnvironmentController::SellerOnTriggered);
        seller->GetGameObject().SetActive(false);
        // The purchase effect has played; left on, it would play again each time the decorations
        // come back after a battle.
        if (engine::GameObject* vfx = seller->Vfx()) vfx->SetActive(false);
    }
}

void EnvironmentController::SellerOnTriggered(View::Battle::EnvironmentSeller& seller) {
    const Configuration::ItemValueConfigObject& price = environmentService->GetPrice(seller.Id());
    const int paid = environmentService->GetViewMoney(seller.Id());
    const int have = inventoryService->GetAmount(price.Type());
    // With a price of 100, 95 paid, a payment amount of 10 and 50 held, this takes 5, so the last
    // instalment does not overshoot the price. With nothing held the minimum is 0 and the floor
    // makes it 1, which the spend below then has to refuse.
    const int amount = std::max(1, std::min({price.Value() - paid, seller.PaymentAmount(), have}));
    // The coins, what they paid and the decoration they complete are one save.
    Model::RootModel::SaveScope payment(*model);
    // Spending comes before crediting, so a refused spend leaves the seller's paid amount as it
    // was.
    if (!inventoryService->SpendItem(price.Type(), amount)) return;
    environmentService->AddMoneyView(seller.Id(), amount);
    if (View::Characters::PlayerCharacter* player = environmentView.Player())
        player->DropItem(price.Type(), seller.GetTransform());
    // Read again because the earlier value dates from before this payment was added.
    const int nowPaid = environmentService->GetViewMoney(seller.Id());
    if (nowPaid < price.Value()) {
        seller.SetPriceText(price.Value() - nowPaid);
        return;
    }
    SellerPopupOnPurchased(seller.Id());
}

void EnvironmentController::SellerPopupOnPurchased(const std::string& id) {
    View::Battle::ChapterView* chapter = environmentView.ChapterView();
    if (!chapter) return;
    const auto& sellers = chapter->Sellers();
    // The null test comes first, since the list may hold empty entries and the id is read through
    // the pointer.
    const auto it = std::find_if(sellers.begin(), sellers.end(), [&](const auto& s) { return s && s->Id() == id; });
    if (it == sellers.end()) return;
    // Taken before anything changes: the seller's own object hides on the purchase.
    View::Battle::EnvironmentSeller& seller = **it;
    seller.Purchase(true);
    seller.PurchaseVfx();
    SoundManager::TryPlay(SoundKind::Purchase);
    environmentService->PurchaseView(id);
}

} // namespace Quorvane::Client::Controllers
