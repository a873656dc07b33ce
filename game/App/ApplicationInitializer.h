// The boot scene's start-up: frame rate, analytics hook-up and the objects that outlive the boot scene.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::App {

class ApplicationInitializer final : public engine::Component {
public:
    void Awake() override;
    void Start() override;

    static void Describe(engine::TypeBuilder<ApplicationInitializer>& t) {
        t.Name("ApplicationInitializer").Field("donDestroyOnLoad", &ApplicationInitializer::donDestroyOnLoad);
    }

private:
    std::vector<engine::Ref<engine::GameObject>> donDestroyOnLoad;
};

} // namespace Quorvane::App
