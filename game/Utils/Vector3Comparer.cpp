#include "Utils/Vector3Comparer.h"

#include <bit>
#include <cmath>

namespace Quorvane::Utils {

namespace {
std::int32_t FloatHash(float f) { return f == 0.0f ? 0 : std::bit_cast<std::int32_t>(f); }
} // namespace

bool Vector3Comparer::Equals(const engine::Vec3& a, const engine::Vec3& b) {
    return std::fabs(a.x - b.x) < EPSILON && std::fabs(a.y - b.y) < EPSILON && std::fabs(a.z - b.z) < EPSILON;
}

std::int32_t Vector3Comparer::Hash(const engine::Vec3& v) {
    // The left shift is done unsigned so that bits shifted out are simply dropped; the right shift
    // keeps the sign.
    const auto shiftedY = static_cast<std::int32_t>(static_cast<std::uint32_t>(FloatHash(v.y)) << 2);
    return FloatHash(v.x) ^ shiftedY ^ (FloatHash(v.z) >> 2);
}

} // namespace Quorvane::Utils
