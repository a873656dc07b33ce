// A merchant of the hub: its figure stands on the chapter's mark; walking into its zone or out of
// it is told to whoever runs the shops (the merchants controller, while the hub is played).
#pragma once

#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Environment/MerchantCharacter.h"
#include "View/Tutorial/TutorialArrow.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class Merchant : public engine::Component {
public:
    engine::Event<> PlayerEnter;
    engine::Event<> PlayerExit;

    // The tutorial arrow above the merchant; null when it has none. The game switches it by its
    // object's active flag.
    Tutorial::TutorialArrow* TutorialArrow() const { return tutorialArrow.Get(); }
    Characters::CharacterTriggerInterval* Trigger() const { return trigger.Get(); }
    MerchantCharacter* Character() const { return character.Get(); }
    // Idle (true) or hiding (false); the zone stays on either way, while the disc that marks it on
    // the floor goes with the merchant, since it means nothing during a battle.
    void EnableMerchant(bool isEnable);
    engine::GameObject* FloorMark() const { return floorMark.Get(); }

    void Awake() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<Merchant>& t) {
        t.Name("Merchant")
            .Field("trigger", &Merchant::trigger)
            .Field("character", &Merchant::character)
            .Field("tutorialArrow", &Merchant::tutorialArrow)
            .Field("floorMark", &Merchant::floorMark);
    }

private:
    void OnPlayerEnter(Characters::PlayerCharacter& player);
    void OnPlayerExit(Characters::PlayerCharacter& player);

    engine::Ref<Characters::CharacterTriggerInterval> trigger;
    engine::Ref<MerchantCharacter> character;
    engine::Ref<Tutorial::TutorialArrow> tutorialArrow;
    engine::Ref<engine::GameObject> floorMark;
};

} // namespace Quorvane::View::Environment
