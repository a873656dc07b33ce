#include "UI/Common/SafeAreaFit.h"

#include <cmath>
#include <optional>

namespace Quorvane::UI::Common {

namespace {

struct Placement {
    std::optional<engine::Vec2> anchorMin; // kept as authored when empty
    engine::Vec2 anchorMax;
    std::optional<engine::Vec2> pivot; // kept as authored when empty
    engine::Vec2 anchoredPosition;
    engine::Vec2 sizeDelta;
};

Placement Place(const engine::RectTransform& rect, const engine::Canvas& canvas, const SafeAreaFit& fit) {
    const engine::UiRect area = canvas.SafeArea();
    const float s = canvas.ScaleFactor();
    const float screenWidth = static_cast<float>(canvas.ScreenWidth());
    const float screenHeight = static_cast<float>(canvas.ScreenHeight());
    if (fit.mode == SafeAreaFit::Mode::PinnedToTop) {
        const float left = area.x / s;
        const float right = (screenWidth - area.XMax()) / s;
        const float top = (screenHeight - area.YMax()) / s;
        // Stretched across the top, pivot on the top edge: the anchored position moves the top
        // edge down by the top inset, the width gives up both side insets.
        return {engine::Vec2{0.0f, 1.0f}, {1.0f, 1.0f}, engine::Vec2{0.5f, 1.0f}, {(left - right) * 0.5f, -top},
                {-(left + right), rect.SizeDelta().y}};
    }
    // An axis that is not fitted covers the whole screen, centred as well (a position of 0 would
    // put the rectangle's centre on the screen's corner).
    const engine::Vec2 position{fit.horizontal ? area.x + area.width * 0.5f : screenWidth * 0.5f,
                                fit.vertical ? area.y + area.height * 0.5f : screenHeight * 0.5f};
    const engine::Vec2 size{fit.horizontal ? area.width : screenWidth, fit.vertical ? area.height : screenHeight};
    return {std::nullopt, {0.0f, 0.0f}, std::nullopt, {position.x / s, position.y / s}, {size.x / s, size.y / s}};
}

bool Near(const engine::Vec2& a, const engine::Vec2& b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

bool InPlace(const engine::RectTransform& rect, const Placement& p) {
    return (!p.anchorMin || Near(rect.AnchorMin(), *p.anchorMin)) && Near(rect.AnchorMax(), p.anchorMax) &&
           (!p.pivot || Near(rect.Pivot(), *p.pivot)) && Near(rect.AnchoredPosition(), p.anchoredPosition) &&
           Near(rect.SizeDelta(), p.sizeDelta);
}

} // namespace

void FitToSafeArea(engine::RectTransform& rect, const engine::Canvas& canvas, const SafeAreaFit& fit) {
    const Placement p = Place(rect, canvas, fit);
    if (InPlace(rect, p)) return;
    if (p.anchorMin) rect.SetAnchorMin(*p.anchorMin);
    rect.SetAnchorMax(p.anchorMax);
    if (p.pivot) rect.SetPivot(*p.pivot);
    rect.SetAnchoredPosition(p.anchoredPosition);
    rect.SetSizeDelta(p.sizeDelta);
}

} // namespace Quorvane::UI::Common
