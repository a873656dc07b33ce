/*
 * Relays the zone's trigger as the seller's own event and switches scene objects between the
 * bought and unbought states. Missing references are skipped, so a seller works without a label,
 * zone or effect.
 */
#include "View/Battle/EnvironmentSeller.h"

#include <string>

namespace Quorvane::View::Battle {

void EnvironmentSeller::Awake() {
    if (trigger) trigger->Triggered.Subscribe(this, &EnvironmentSeller::OnPlayerTriggered);
}

void EnvironmentSeller::OnDestroy() {
    if (trigger) trigger->Triggered.Unsubscribe(this, &EnvironmentSeller::OnPlayerTriggered);
}

void EnvironmentSeller::Setup(int price, bool isPurchased) {
    SetPriceText(price);
    Purchase(isPurchased);
}

void EnvironmentSeller::SetPriceText(int price) {
    if (priceText) priceText->SetText(std::to_string(price));
}

void EnvironmentSeller::Purchase(bool isPurchased) {
    for (const auto& object : enableObjects)
        if (object) object->SetActive(isPurchased);
    for (const auto& object : disableObjects)
        if (object) object->SetActive(!isPurchased);
    // Done after both lists, so this decides the state even if the seller's own object is listed
    // in one of them.
    GetGameObject().SetActive(!isPurchased);
}

void EnvironmentSeller::PurchaseVfx() {
    if (!vfx) return;
    // Off and on again, so that a second purchase effect plays afresh.
    vfx->SetActive(false);
    vfx->SetActive(true);
}

// Passes the seller itself, so one handler can serve several sellers.
void EnvironmentSeller::OnPlayerTriggered(Characters::PlayerCharacter&) { Triggered.Raise(*this); }

} // namespace Quorvane::View::Battle
