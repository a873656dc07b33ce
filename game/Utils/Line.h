// A segment between two points (the off-screen pointers describe the screen's sides with these).
#pragma once

#include "engine/math/Math.h"

namespace Quorvane::Utils {

struct Line {
    engine::Vec3 A;
    engine::Vec3 B;

    constexpr Line() = default;
    constexpr Line(const engine::Vec3& a, const engine::Vec3& b) : A(a), B(b) {}
    constexpr bool operator==(const Line&) const = default;
};

} // namespace Quorvane::Utils
