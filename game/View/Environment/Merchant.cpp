/*
 * Passes the trigger zone's enter and exit on as the merchant's own events, without the player,
 * and switches figure and floor mark together.
 */
#include "View/Environment/Merchant.h"

namespace Quorvane::View::Environment {

void Merchant::Awake() {
    if (!trigger) return;
    trigger->Enter.Subscribe(this, &Merchant::OnPlayerEnter);
    trigger->Exit.Subscribe(this, &Merchant::OnPlayerExit);
}

void Merchant::OnDestroy() {
    // Mirrors the pairs subscribed in Awake, so the trigger keeps no handler into a destroyed
    // merchant.
    if (!trigger) return;
    trigger->Enter.Unsubscribe(this, &Merchant::OnPlayerEnter);
    trigger->Exit.Unsubscribe(this, &Merchant::OnPlayerExit);
}

void Merchant::EnableMerchant(bool isEnable) {
    if (floorMark) floorMark->SetActive(isEnable);
    if (!character) return;
    if (isEnable) {
        character->Idle();
    } else {
        character->Hide();
    }
}

void Merchant::OnPlayerEnter(Characters::PlayerCharacter&) { PlayerEnter.Raise(); }

void Merchant::OnPlayerExit(Characters::PlayerCharacter&) { PlayerExit.Raise(); }

} // namespace Quorvane::View::Environment
