/*
 * Normalizes a direction, testing its length before dividing so that zero input never yields NaN.
 */
#include "View/Characters/InputHandler.h"

namespace Quorvane::View::Characters {

engine::Vec3 InputHandler::NormalizedOrZero(const engine::Vec3& v) {
    const float length = v.Length();
    return length > kMinLength ? v / length : engine::Vec3{};
}

} // namespace Quorvane::View::Characters
