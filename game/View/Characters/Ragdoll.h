// Switches a figure's limbs between the animation and the physics, and back. While animated, the
// limb bodies are kinematic and their colliders off, so they neither fall nor push the figure's own
// controller; on death they go dynamic. Reset puts every limb back where it was authored (position
// and rotation), so a revived figure is whole even where its clips leave a limb alone.
#pragma once

#include <vector>

#include "engine/animation/Animation.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Characters {

class Ragdoll : public engine::Component {
public:
    void Activate();
    // Every limb gets the whole impulse.
    void Impulse(const engine::Vec3& impulse);
    void ResetRagdoll();
    bool IsActive() const { return active; }

    const std::vector<engine::Ref<engine::Rigidbody>>& Rigidbodies() const { return rigidbodies; }
    const std::vector<engine::Ref<engine::Collider>>& Colliders() const { return colliders; }

    void Awake() override;

    static void Describe(engine::TypeBuilder<Ragdoll>& t) {
        t.Name("Ragdoll")
            .Field("animator", &Ragdoll::animator)
            .Field("rigidbodies", &Ragdoll::rigidbodies)
            .Field("colliders", &Ragdoll::colliders);
    }

private:
    struct LimbPose {
        engine::Ref<engine::Rigidbody> body;
        engine::Vec3 localPosition;
        engine::Quat localRotation;
    };

    engine::Ref<engine::Animator> animator;
    std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
    std::vector<engine::Ref<engine::Collider>> colliders;
    std::vector<LimbPose> limbsPoses;
    bool active = false;
};

} // namespace Quorvane::View::Characters
