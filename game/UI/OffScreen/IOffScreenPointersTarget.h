// What a thing that the battle screen's off-screen pointers follow offers them.
#pragma once

#include "engine/math/Math.h"

namespace Quorvane::View {

class IOffScreenPointersTarget {
public:
    virtual ~IOffScreenPointersTarget() = default;

    // The target's world position.
    virtual engine::Vec3 Position() const = 0;
    // While true the target's pointer is removed.
    virtual bool IsDisabled() const = 0;
};

} // namespace Quorvane::View
