// Finds, caches and shows the screens and popups; reachable from everywhere.
#pragma once

#include "UI/Views/HeaderView.h"
#include "Utils/Singleton.h"
#include "engine/core/Reflect.h"

namespace Quorvane::UI {

class ScreenController final : public Utils::Singleton<ScreenController> {
public:
    Views::HeaderView* HeaderView() const { return headerView.Get(); }

    static void Describe(engine::TypeBuilder<ScreenController>& t) {
        t.Name("ScreenController").Field("headerView", &ScreenController::headerView);
    }

private:
    engine::Ref<Views::HeaderView> headerView;
};

} // namespace Quorvane::UI
