// Where a scroll view must stand so that one element of its content sits in the middle of its
// viewport, as the normalized scroll position the scroll view takes.
#pragma once

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/ui/Ui.h"

namespace ScrollViewFocusFunctions {

enum class Direction : std::int32_t { Horizontal = 0, Vertical = 1, Both = 2 };

// The normalized position (x, y) that centres `item`, an element of the scroll view's content, in
// the viewport. The viewport is the content's parent, which must be a layout rectangle
// (std::logic_error otherwise). An axis on which the content, at its scale, is not wider than the
// viewport keeps its present position, and so does the axis that `direction` leaves alone; any
// other direction value is std::out_of_range.
engine::Vec2 CalculateFocusedScrollPosition(const engine::ScrollRect& scrollView, const engine::RectTransform& item,
                                            Direction direction);

} // namespace ScrollViewFocusFunctions
