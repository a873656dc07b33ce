// The animated figure of a merchant (and of a chapter's king): idle in the hub, hidden in battles.
// Its animator plays animation/MerchantController.json, whose triggers are "Idle" and "Hide".
#pragma once

#include <cstdint>

#include "engine/animation/Animation.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class MerchantCharacter : public engine::Component {
public:
    // The animator's ids of the trigger parameters "Idle" and "Hide".
    static inline const std::int32_t IdleTriggerId = engine::Animator::StringToHash("Idle");
    static inline const std::int32_t HidingTriggerId = engine::Animator::StringToHash("Hide");

    engine::Animator* GetAnimator() const { return animator.Get(); }

    // Sets the trigger "Idle": the figure comes back and stands idle.
    void Idle();
    // Sets the trigger "Hide": the figure shrinks away.
    void Hide();

    static void Describe(engine::TypeBuilder<MerchantCharacter>& t) {
        t.Name("MerchantCharacter").Field("animator", &MerchantCharacter::animator);
    }

private:
    engine::Ref<engine::Animator> animator;
};

} // namespace Quorvane::View::Environment
