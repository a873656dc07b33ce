// Pins an object's world rotation (a label over a turning character stays upright): saved once,
// re-applied at the chosen point of every physics step or frame.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace Quorvane::UI::Controls {

class SaveRotation final : public engine::Component {
public:
    enum class SaveMethod : std::int32_t { OnCreation = 0, OnFirstFrame = 1 };
    enum class UpdateMethod : std::int32_t { PhysicsStep = 0, EveryFrame = 1, AfterFrame = 2 };

    const engine::Quat& SavedRotation() const { return rotation; }

    void Awake() override {
        if (saveMethod == SaveMethod::OnCreation) Save();
    }
    void Start() override {
        if (saveMethod == SaveMethod::OnFirstFrame) Save();
    }
    void FixedUpdate() override {
        if (updateMethod == UpdateMethod::PhysicsStep) Apply();
    }
    void Update() override {
        if (updateMethod == UpdateMethod::EveryFrame) Apply();
    }
    void LateUpdate() override {
        if (updateMethod == UpdateMethod::AfterFrame) Apply();
    }

    static void Describe(engine::TypeBuilder<SaveRotation>& t);

private:
    void Save();
    void Apply() { GetGameObject().GetTransform().SetRotation(rotation); }

    bool isCustomRotation = false;
    engine::Vec3 customRotation;
    SaveMethod saveMethod = SaveMethod::OnCreation;
    UpdateMethod updateMethod = UpdateMethod::AfterFrame;
    engine::Quat rotation = engine::Quat::Identity();
};

} // namespace Quorvane::UI::Controls
