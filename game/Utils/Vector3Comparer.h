// Groups positions that are the same point: the key comparer of maps from positions. The rule is
// the engine's (engine/mesh/SmoothedNormals.h), the one mesh smoothing groups vertices by.
//
// The hash uses the exact bits of the coordinates (with -0 counted as +0), so only identical
// positions reliably meet in one bucket; the tolerance of Equals matters only between positions
// whose hashes collide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mesh/SmoothedNormals.h"

namespace Quorvane::Utils {

struct Vector3Comparer {
    static constexpr float EPSILON = engine::kSamePositionTolerance;

    static bool Equals(const engine::Vec3& a, const engine::Vec3& b);
    static std::int32_t Hash(const engine::Vec3& v);

    // The two function-object forms unordered containers ask for.
    bool operator()(const engine::Vec3& a, const engine::Vec3& b) const { return Equals(a, b); }
    std::size_t operator()(const engine::Vec3& v) const { return static_cast<std::uint32_t>(Hash(v)); }
};

} // namespace Quorvane::Utils
