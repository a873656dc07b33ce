// A named place of a chapter where enemies appear.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Battle {

class SpawnPoint : public engine::Component {
public:
    const std::string& Id() const { return id; }
    float Radius() const { return radius; }

    static void Describe(engine::TypeBuilder<SpawnPoint>& t) {
        t.Name("SpawnPoint").Field("id", &SpawnPoint::id).Field("radius", &SpawnPoint::radius);
    }

private:
    std::string id;
    float radius = 1.0f;
};

} // namespace Quorvane::View::Battle
