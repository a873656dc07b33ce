// Fitting a layout rectangle to the canvas's safe area, the part of the screen that no notch,
// rounded corner or status bar covers. Two ways are used:
// - pinned to the top: stretched across the top of the safe area between its side insets, hanging
//   from the top inset, keeping the rectangle's own height (the currency header);
// - covering: the rectangle covers the safe area on the axes asked for and the whole screen on the
//   others (a screen's content rectangle). It is authored with its lower anchor at the canvas's
//   bottom-left corner and its pivot at its centre, so its anchored position is the centre of what
//   it covers.
// The rectangle's parent must span the whole canvas, so that its offsets are the safe area's insets.
#pragma once

#include "engine/ui/Ui.h"

namespace Quorvane::UI::Common {

struct SafeAreaFit {
    enum class Mode { PinnedToTop, Covering };

    Mode mode = Mode::Covering;
    // The axes a covering rectangle fits to the safe area; unused when pinned to the top.
    bool horizontal = true;
    bool vertical = true;

    static SafeAreaFit PinnedToTop() { return {Mode::PinnedToTop, true, false}; }
    static SafeAreaFit Covering(bool horizontal, bool vertical) { return {Mode::Covering, horizontal, vertical}; }
};

// Places `rect` by `fit` on the canvas's current safe area. A rectangle already in place is left
// untouched: every setter lays the rectangle's tree out again, and the header fits itself each frame.
void FitToSafeArea(engine::RectTransform& rect, const engine::Canvas& canvas, const SafeAreaFit& fit);

} // namespace Quorvane::UI::Common
