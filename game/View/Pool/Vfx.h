// A pooled visual effect.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

class Vfx : public engine::Component {
public:
    const std::string& Id() const { return id; }
    float LifeTime() const { return lifeTime; }

    static void Describe(engine::TypeBuilder<Vfx>& t) {
        t.Name("Vfx").Field("id", &Vfx::id).Field("lifeTime", &Vfx::lifeTime);
    }

private:
    std::string id;
    float lifeTime = 1.0f;
};

} // namespace Quorvane::View::Pool
