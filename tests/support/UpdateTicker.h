// A component that runs a test's per-frame work where the game runs its own: in Update, inside the
// real frame loop (the battle state's attack controllers, for one).
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace QuorvaneTest {

class UpdateTicker final : public engine::Component {
public:
    std::function<void()> tick;
    void Update() override {
        if (tick) tick();
    }
    static void Describe(engine::TypeBuilder<UpdateTicker>& t) { t.Name("QuorvaneTest.UpdateTicker"); }
};

} // namespace QuorvaneTest
