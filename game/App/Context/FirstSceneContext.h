// The context component of the gameplay scene.
#pragma once

#include "App/Context/BaseSceneContext.h"
#include "engine/core/Reflect.h"

namespace Quorvane::App::Context {

class FirstSceneContext final : public BaseSceneContext {
public:
    static FirstSceneContext* Instance() { return instance.Get(); }

    // The latest context to wake replaces the one stored before it. Instance() reads what this
    // left behind, so code that asks for the context must run after Awake.
    void Awake() override { instance = engine::Ref<FirstSceneContext>(this); }

    static void Describe(engine::TypeBuilder<FirstSceneContext>& t) { t.Name("FirstSceneContext"); }

private:
    static inline engine::Ref<FirstSceneContext> instance;
};

} // namespace Quorvane::App::Context
