// A component that marks a gameplay scene and carries what its logic needs from it.
#pragma once

#include "engine/core/Object.h"

namespace Quorvane::App::Context {

class BaseSceneContext : public engine::Component {
public:
    virtual void Setup() {}
    virtual void Dispose() {}
};

} // namespace Quorvane::App::Context
