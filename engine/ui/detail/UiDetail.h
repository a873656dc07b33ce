// Small helpers shared by the interface module's files.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/Ui.h"

namespace engine::ui_detail {

inline float Component2(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetComponent2(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
inline Vec2 Mul(const Vec2& a, const Vec2& b) { return {a.x * b.x, a.y * b.y}; }

// The rectangle of an element whose parent's rectangle is parentRect.
inline UiRect RectIn(const UiRect& parentRect, const Vec2& anchorMin, const Vec2& anchorMax, const Vec2& pivot,
                     const Vec2& sizeDelta) {
    const Vec2 size{parentRect.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                    parentRect.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The canvas's own rectangle, centred on its object.
inline UiRect CanvasRect(const Canvas& canvas) {
    const Vec2 size = canvas.Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

class Font;

inline constexpr const char* kRegularFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The label fonts, loaded on first use and shared by every label of the process; null (logged once)
// when the file cannot be loaded.
std::shared_ptr<Font> SharedFont(bool bold);
// Grows whenever the atlas of a loaded label font is re-packed (the sum of their UvStamps).
std::uint64_t LoadedFontsUvStamp();

// The screen-space box of a rectangle's drawn corners.
UiRect ScreenBox(const RectTransform& rect);

} // namespace engine::ui_detail
