// The screen after a won battle: the outcome, the rewards and the way back to the hub.
#pragma once

#include "Model/MatchResult.h"
#include "UI/Common/BaseScreen.h"
#include "engine/core/Event.h"

namespace Quorvane::UI {

class ResultScreen : public Common::BaseScreen {
public:
    engine::Event<> MenuButtonClicked;

    // Called by the result state right after the screen is shown.
    void Setup(const Model::MatchResult& matchResult);

    static void Describe(engine::TypeBuilder<ResultScreen>& t) { t.Name("ResultScreen").Base<Common::BaseScreen>(); }
};

} // namespace Quorvane::UI
