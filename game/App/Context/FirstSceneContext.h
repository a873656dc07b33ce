// The context component of the gameplay scene.
#pragma once

#include "App/Context/BaseSceneContext.h"
#include "Utils/Singleton.h"
#include "engine/core/Reflect.h"

namespace Quorvane::App::Context {

// Instance() is the context made last.
class FirstSceneContext final
    : public Utils::Singleton<FirstSceneContext, Utils::InstanceRule::CreatedLast, BaseSceneContext> {
public:
    static void Describe(engine::TypeBuilder<FirstSceneContext>& t) { t.Name("FirstSceneContext"); }
};

} // namespace Quorvane::App::Context
