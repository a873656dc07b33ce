// The arithmetic of the weapons shop's card carousel, apart from the scene so that it can be
// checked on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Quorvane::UI::Controls::WeaponsCarousel {

// Canvas units from the centre at which a card is back at its own size.
inline constexpr float kFullScaleDistance = 500.0f;
// How much bigger than its own size a card at the very centre is.
inline constexpr float kCentreGrowth = 0.5f;

// The padding on either side of the row of cards, so that the first and the last card can stand in
// the middle of the view: half the canvas width less half a card, to the nearest integer, a tie
// going to the even one (317.5 is 318, 362.5 is 362).
inline int SideMargin(float canvasWidth, float cardWidth) {
    return static_cast<int>(std::nearbyint(canvasWidth * 0.5f - cardWidth * 0.5f));
}

// The scale of a card (and of its navigation dot) this far from the view's centre, either side.
inline float CardScale(float distance) {
    return 1.0f + kCentreGrowth * (1.0f - std::min(std::fabs(distance) / kFullScaleDistance, 1.0f));
}

// The index of the smallest absolute distance; of equal ones the earlier wins. 0 for an empty list.
inline std::size_t NearestIndex(const std::vector<float>& distances) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < distances.size(); ++i) {
        if (std::fabs(distances[i]) < std::fabs(distances[nearest])) nearest = i;
    }
    return nearest;
}

} // namespace Quorvane::UI::Controls::WeaponsCarousel
