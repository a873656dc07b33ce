// The animated figure of a merchant (and of a chapter's king): idle in the hub, hidden in battles.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class MerchantCharacter : public engine::Component {
public:
    void Idle();
    void Hide();

    static void Describe(engine::TypeBuilder<MerchantCharacter>& t) { t.Name("MerchantCharacter"); }
};

} // namespace Quorvane::View::Environment
