// Base of the full-screen views. The `safeArea` rectangle holds the screen's content and is fitted
// to the device's safe area when the screen is shown (ScreenController does the fitting).
#pragma once

#include "UI/Common/BaseView.h"
#include "engine/di/Container.h"

namespace Quorvane::UI::Common {

class BaseScreen : public BaseView {
public:
    bool HorizontalSafeArea() const { return horizontalSafeArea; }
    bool VerticalSafeArea() const { return verticalSafeArea; }
    engine::RectTransform* SafeArea() const { return safeArea.Get(); }

    // Screens that override it call it first.
    void Awake() override { InjectDependencies(engine::Container::Global()); }

    static void Describe(engine::TypeBuilder<BaseScreen>& t) {
        t.Name("BaseScreen")
            .Base<BaseView>()
            .Field("horizontalSafeArea", &BaseScreen::horizontalSafeArea)
            .Field("verticalSafeArea", &BaseScreen::verticalSafeArea)
            .Field("safeArea", &BaseScreen::safeArea);
    }

protected:
    BaseScreen() = default;
    // A screen with marked fields (static Injections) overrides this with container.Inject(*this).
    virtual void InjectDependencies(engine::Container& /*container*/) {}

private:
    bool horizontalSafeArea = false;
    bool verticalSafeArea = false;
    engine::Ref<engine::RectTransform> safeArea;
};

} // namespace Quorvane::UI::Common
