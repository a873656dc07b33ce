// A named place of a chapter where enemies appear.
#pragma once

#include <string>

#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Battle {

class SpawnPoint : public engine::Component, public IOffScreenPointersTarget {
public:
    const std::string& Id() const { return id; }
    float Radius() const { return radius; }

    // Where it stands in the world now.
    engine::Vec3 Position() const override { return GetTransform().Position(); }
    // Off unless someone switches it on; the game itself never does.
    bool IsDisabled() const override { return isDisabled; }
    void SetIsDisabled(bool disabled) { isDisabled = disabled; }

    static void Describe(engine::TypeBuilder<SpawnPoint>& t) {
        t.Name("SpawnPoint").Field("id", &SpawnPoint::id).Field("radius", &SpawnPoint::radius);
    }

private:
    std::string id;
    float radius = 1.0f;
    bool isDisabled = false;
};

} // namespace Quorvane::View::Battle
