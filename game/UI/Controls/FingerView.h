// The finger marker of recorded play sessions: follows the pointer, shown while it is pressed and
// drawn over its siblings. It lives with the interface controls, in the gameplay namespace.
#pragma once

#include "UI/Common/BaseView.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Gameplay {

class FingerView final : public UI::Common::BaseView {
public:
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    static void Describe(engine::TypeBuilder<FingerView>& t) {
        t.Name("FingerView").Base<UI::Common::BaseView>().Field("rectImage", &FingerView::rectImage);
    }

private:
    engine::Ref<engine::GameObject> rectImage;
};

} // namespace Quorvane::Gameplay
