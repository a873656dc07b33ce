#include "Utils/Vector3Comparer.h"

#include "engine/mesh/SmoothedNormals.h"

namespace Quorvane::Utils {

// The engine owns the rule, so the outline tools and the back end's own smoothing cannot drift apart.
bool Vector3Comparer::Equals(const engine::Vec3& a, const engine::Vec3& b) { return engine::SamePosition(a, b); }

std::int32_t Vector3Comparer::Hash(const engine::Vec3& v) { return engine::PositionHash(v); }

} // namespace Quorvane::Utils
