// A merchant of the hub: its figure stands on the chapter's mark.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class Merchant : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Merchant>& t) { t.Name("Merchant"); }
};

} // namespace Quorvane::View::Environment
