// The layout of a volley: its children are the landing points, as offsets from the target in the
// thrower's facing frame (z ahead, x to the right), thrown in sibling order.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {

class ThrowPattern final : public engine::Component {
public:
    int PointsCount() const { return GetTransform().ChildCount(); }
    engine::Vec3 GetPoint(int index) const { return GetTransform().GetChild(index).LocalPosition(); }

    static void Describe(engine::TypeBuilder<ThrowPattern>& t) { t.Name("ThrowPattern"); }
};

} // namespace Quorvane::View::Weapons
