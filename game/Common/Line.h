// The same segment type under the namespace of the shared controls; one type, so values pass
// freely between the two names.
#pragma once

#include "Utils/Line.h"

namespace Quorvane::Common {
using Line = Utils::Line;
} // namespace Quorvane::Common
