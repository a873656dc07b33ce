/*
 * Finds the item's centre in the content's coordinates, then converts it on each requested axis to
 * a scroll position from 0 to 1. The scroll view itself is only read, so the caller has to apply
 * the result.
 */
#include "UI/Shops/ScrollViewFocusFunctions.h"

#include <algorithm>
#include <stdexcept>

namespace ScrollViewFocusFunctions {

namespace {

// The position along one axis that puts the focus point (from the content's lower-left corner, in
// the content's own units) in the viewport's middle; `present` when the content does not overflow.
float FocusAxis(float focus, float contentScale, float contentSize, float viewSize, float present) {
    const float scaledContent = contentSize * contentScale;
    // Content that just fits would make the divisor below zero, so it leaves here too. Written as
    // a negation, the test also catches NaN.
    if (!(scaledContent > viewSize)) return present;
    // With focus 300, scale 1, content 1000 and view 400 this is (300 - 200) / 600, about 0.17. A
    // focus of 100 gives a negative value and is clamped to 0: an item near an edge cannot reach
    // the middle.
    return std::clamp((focus * contentScale - viewSize * 0.5f) / (scaledContent - viewSize), 0.0f, 1.0f);
}

} // namespace

engine::Vec2 CalculateFocusedScrollPosition(const engine::ScrollRect& scrollView, const engine::RectTransform& item,
                                            Direction direction) {
    const engine::RectTransform* content = scrollView.content.Get();
    if (!content) throw std::logic_error("the scroll view has no content to focus in");
    const engine::RectTransform* viewport = content->ParentRectTransform();
    if (!viewport) throw std::logic_error("the scroll view's content is not inside a layout rectangle");

    const engine::UiRect contentRect = content->Rect();
    // Going through world space lets the item sit at any depth below the content.
    const engine::Vec3 world = item.GetTransform().TransformPoint(engine::Vec3(item.Rect().Center().x, item.Rect().Center().y, 0.0f));
    const engine::Vec3 local = content->GetTransform().InverseTransformPoint(world);
    // Local coordinates start at the pivot: with width 1000 and pivot 0.5, a local x of -200 lies
    // 300 from the left edge.
    const engine::Vec2 focus{local.x + contentRect.width * content->Pivot().x, local.y + contentRect.height * content->Pivot().y};

    const engine::Vec3 scale = content->GetTransform().LocalScale();
    const engine::UiRect view = viewport->Rect();
    const engine::Vec2 present = scrollView.NormalizedPosition();
    switch (direction) {
    case Direction::Horizontal:
        return {FocusAxis(focus.x, scale.x, contentRect.width, view.width, present.x), present.y};
    case Direction::Vertical:
        return {present.x, FocusAxis(focus.y, scale.y, contentRect.height, view.height, present.y)};
    case Direction::Both:
        return {FocusAxis(focus.x, scale.x, contentRect.width, view.width, present.x),
                FocusAxis(focus.y, scale.y, contentRect.height, view.height, present.y)};
    }
    throw std::out_of_range("unknown scroll focus direction");
}

} // namespace ScrollViewFocusFunctions
