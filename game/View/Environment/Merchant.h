// A merchant of the hub: its figure stands on the chapter's mark; walking into its zone or out of
// it is told to whoever runs the shops.
#pragma once

#include "View/Tutorial/TutorialArrow.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class Merchant : public engine::Component {
public:
    engine::Event<> PlayerEnter;
    engine::Event<> PlayerExit;

    // The tutorial arrow above the merchant; null when it has none.
    Tutorial::TutorialArrow* TutorialArrow() const { return tutorialArrow.Get(); }
    // Idle (true) or hiding (false); the zone stays on either way.
    void EnableMerchant(bool isEnable);

    static void Describe(engine::TypeBuilder<Merchant>& t) {
        t.Name("Merchant").Field("tutorialArrow", &Merchant::tutorialArrow);
    }

private:
    engine::Ref<Tutorial::TutorialArrow> tutorialArrow;
};

} // namespace Quorvane::View::Environment
