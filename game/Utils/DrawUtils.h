// Debug drawing of box outlines. Nothing in the game calls either: they are for whoever debugs a
// box by hand.
#pragma once

#include "engine/math/Math.h"

namespace Quorvane::Utils::DrawUtils {

// The twelve edges of the box as gizmo lines in `color`: the bottom face, the top face, then the
// four uprights. The gizmo colour in force before each line is restored after it.
void DrawBoundsGizmos(const engine::Bounds& b, const engine::Rgba& color);

// The same twelve edges as debug lines shown for `delay` seconds, coloured by their place: face
// edges blue, red, yellow, magenta; uprights white, grey, green, cyan.
void DrawBounds(const engine::Bounds& b, float delay);

} // namespace Quorvane::Utils::DrawUtils
