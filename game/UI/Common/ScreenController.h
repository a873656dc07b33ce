// Finds, caches and shows the screens and popups; reachable from everywhere through Instance().
// Exactly one screen is current; any number of popups may be open over it.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "UI/Common/BasePopup.h"
#include "UI/Common/BaseScreen.h"
#include "UI/Views/HeaderView.h"
#include "Utils/Singleton.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Common {

// A request for a screen or popup class that has no template.
class MissingViewTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScreenController final : public Utils::Singleton<ScreenController> {
public:
    void Awake() override;

    // Hides the current screen, shows the screen of class T (made if needed) and makes it current.
    template <typename T>
    T& ShowScreen() {
        return static_cast<T&>(ShowScreen(typeid(T)));
    }
    // The screen of class T, made if needed, without showing or hiding anything.
    template <typename T>
    T& GetScreen() {
        return static_cast<T&>(GetScreen(typeid(T)));
    }
    // A new popup of class T, open.
    template <typename T>
    T& ShowPopup() {
        return static_cast<T&>(ShowPopup(typeid(T)));
    }
    // Closes the oldest open popup of class T; false (and an error in the log) when none is open.
    template <typename T>
    bool ClosePopup() {
        return ClosePopup(typeid(T));
    }
    // Closes every open popup, oldest first.
    void CloseAllPopups();
    // Presses the own button of the newest open popup, the one drawn on top; false when no popup
    // is open or its button cannot be pressed.
    bool PressTopPopupButton();

    engine::Canvas* Canvas() const { return canvas.Get(); }
    Views::HeaderView* HeaderView() const { return headerView.Get(); }
    engine::Camera* UICamera() const { return canvas ? canvas->WorldCamera() : nullptr; }

    BaseScreen* CurrentScreen() const { return currentScreen.Get(); }
    // Where screens and popups are made; popups sit after the screens, so they draw over them.
    engine::Transform* ScreensRoot() const { return screensRoot.Get(); }
    engine::Transform* PopupsRoot() const { return popupsRoot.Get(); }
    std::size_t ScreenTemplateCount() const { return screenPrefabs.size(); }
    std::size_t PopupTemplateCount() const { return popupPrefabs.size(); }
    std::vector<BasePopup*> CurrentPopups() const;

    static void Describe(engine::TypeBuilder<ScreenController>& t) {
        t.Name("ScreenController")
            .Field("screenPrefabs", &ScreenController::screenPrefabs)
            .Field("popupPrefabs", &ScreenController::popupPrefabs)
            .Field("popupsRoot", &ScreenController::popupsRoot)
            .Field("screensRoot", &ScreenController::screensRoot)
            .Field("headerView", &ScreenController::headerView)
            .Field("canvas", &ScreenController::canvas);
    }

private:
    BaseScreen& ShowScreen(const std::type_info& type);
    BaseScreen& GetScreen(const std::type_info& type);
    BasePopup& ShowPopup(const std::type_info& type);
    bool ClosePopup(const std::type_info& type);
    static void Show(BaseScreen& screen);

    std::vector<engine::Prefab<BaseScreen>> screenPrefabs;
    std::vector<engine::Prefab<BasePopup>> popupPrefabs;
    engine::Ref<engine::Transform> popupsRoot;
    engine::Ref<engine::Transform> screensRoot;
    engine::Ref<Views::HeaderView> headerView;
    engine::Ref<engine::Canvas> canvas;

    std::vector<engine::Ref<BaseScreen>> cachedScreens;
    engine::Ref<BaseScreen> currentScreen;
    std::vector<engine::Ref<BasePopup>> currentPopups;
};

} // namespace Quorvane::UI::Common
