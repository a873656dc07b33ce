/*
 * Turns a requested class into a live view made from the template of that class. Screens are
 * cached and reused, with the previous one hidden before the next is looked up; popups are made
 * anew for each request. Open popups are tracked in opening order, which decides which one is
 * closed or pressed first.
 */
#include "UI/Common/ScreenController.h"

#include <algorithm>

#include "UI/Common/SafeAreaFit.h"
#include "Utils/Singleton.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Common {

namespace {
template <typename V>
bool IsExactly(const V& view, const std::type_info& type) {
    // typeid of a polymorphic reference gives the object's real class, so a view derived from the
    // requested class does not match.
    return typeid(view) == type;
}
std::string NameOf(const std::type_info& type) { return Utils::detail::TypeDisplayName(type); }
} // namespace

void ScreenController::Awake() {
    Singleton::Awake();
    cachedScreens.clear();
    cachedScreens.reserve(screenPrefabs.size());
}

std::vector<BasePopup*> ScreenController::CurrentPopups() const {
    // May hold nulls for destroyed popups and ones closed by their own button, since the list is
    // pruned only when the next popup is shown.
    std::vector<BasePopup*> out;
    for (const auto& popup : currentPopups) out.push_back(popup.Get());
    return out;
}

BaseScreen& ScreenController::GetScreen(const std::type_info& type) {
    // A cached screen whose object was destroyed from outside is dropped: kept, it would match
    // first on every later request and make a new screen each time.
    std::erase_if(cachedScreens, [](const engine::Ref<BaseScreen>& s) { return !s; });
    for (const auto& screen : cachedScreens) {
        // A screen awaiting destruction is passed over, and a fresh one is made beside it.
        if (IsExactly(*screen, type) && !screen->GetGameObject().IsMarkedForDestroy()) return *screen;
    }
    const auto prefab = std::find_if(screenPrefabs.begin(), screenPrefabs.end(), [&](const auto& p) {
        return p.Get() && IsExactly(*p.Get(), type);
    });
    if (prefab == screenPrefabs.end())
        throw MissingViewTemplateError("ScreenController: no screen template of class " + NameOf(type));
    BaseScreen& screen = GetWorld().Instantiate(*prefab->Get(), screensRoot.Get());
    cachedScreens.emplace_back(&screen);
    return screen;
}

BaseScreen& ScreenController::ShowScreen(const std::type_info& type) {
    // The current screen is let go before the lookup, so if no template matches and GetScreen
    // throws, no screen is left current. Asking for the screen already shown switches it off and
    // on again.
    if (BaseScreen* current = currentScreen.Get()) {
        current->GetGameObject().SetActive(false);
        currentScreen.Reset();
    }
    BaseScreen& screen = GetScreen(type);
    currentScreen = engine::Ref<BaseScreen>(&screen);
    Show(screen);
    return screen;
}

void ScreenController::Show(BaseScreen& screen) {
    // The screen is activated first; without a controller, canvas or safe area rectangle it still
    // shows, with its layout as authored.
    screen.GetGameObject().SetActive(true);
    ScreenController* controller = Instance();
    engine::Canvas* canvas = controller ? controller->Canvas() : nullptr;
    engine::RectTransform* rect = screen.SafeArea();
    if (!canvas || !rect) return;

    FitToSafeArea(*rect, *canvas, SafeAreaFit::Covering(screen.HorizontalSafeArea(), screen.VerticalSafeArea()));
}

BasePopup& ScreenController::ShowPopup(const std::type_info& type) {
    std::erase_if(currentPopups, [](const engine::Ref<BasePopup>& p) { return !p || !p->IsShowed(); });
    const auto prefab = std::find_if(popupPrefabs.begin(), popupPrefabs.end(), [&](const auto& p) {
        return p.Get() && IsExactly(*p.Get(), type);
    });
    if (prefab == popupPrefabs.end())
        throw MissingViewTemplateError("ScreenController: no popup template of class " + NameOf(type));
    BasePopup& popup = GetWorld().Instantiate(*prefab->Get(), popupsRoot.Get());
    // Appending keeps the list oldest first: ClosePopup searches from the front,
    // PressTopPopupButton from the back.
    currentPopups.emplace_back(&popup);
    return popup;
}

bool ScreenController::ClosePopup(const std::type_info& type) {
    const auto it = std::find_if(currentPopups.begin(), currentPopups.end(), [&](const engine::Ref<BasePopup>& p) {
        return p && p->IsShowed() && IsExactly(*p, type);
    });
    // Asking to close a popup that is already closed (by its own button, say) must not take the
    // game down: it is reported and nothing changes.
    if (it == currentPopups.end()) {
        engine::Log::Error("ScreenController: no open popup of class " + NameOf(type) + " to close");
        return false;
    }
    BasePopup& popup = **it;
    // Erased before closing, because Close runs virtual code that could change the list and
    // invalidate the iterator. The reference names the popup itself, not its list entry, so it
    // stays usable.
    currentPopups.erase(it);
    popup.Close();
    return true;
}

void ScreenController::CloseAllPopups() {
    // Closing runs the popups' own handlers, which may open or close others: work on a copy.
    const std::vector<engine::Ref<BasePopup>> open = currentPopups;
    currentPopups.clear();
    // Checked again at each step, as an earlier popup's closing may have closed or destroyed this
    // one. Popups opened meanwhile go into the emptied list and stay open.
    for (const engine::Ref<BasePopup>& popup : open) {
        if (popup && popup->IsShowed()) popup->Close();
    }
}

bool ScreenController::PressTopPopupButton() {
    for (auto it = currentPopups.rbegin(); it != currentPopups.rend(); ++it) {
        // Closed entries are skipped, but the search ends at the first open one: with A open and B
        // closed after it, A is pressed; with both open, only B is tried, even if its button
        // cannot be pressed.
        if (BasePopup* popup = it->Get(); popup && popup->IsShowed()) return popup->PressOwnButton();
    }
    return false;
}

} // namespace Quorvane::UI::Common
