/*
 * Captures the rotation to hold and describes the fields for content. Until Save has run, the held
 * rotation is the identity.
 */
#include "UI/Controls/SaveRotation.h"

#include <string>

namespace Quorvane::UI::Controls {

void SaveRotation::Save() {
    // Custom angles ignore how the object stands; otherwise its rotation at this moment is taken,
    // so saving in Awake or in Start can differ.
    rotation = isCustomRotation ? engine::Quat::Euler(customRotation.x, customRotation.y, customRotation.z)
                                : GetGameObject().GetTransform().Rotation();
}

void SaveRotation::Describe(engine::TypeBuilder<SaveRotation>& t) {
    t.Name("SaveRotation")
        .Field("isCustomRotation", &SaveRotation::isCustomRotation)
        .Field("customRotation", &SaveRotation::customRotation)
        .Field("saveMethod", &SaveRotation::saveMethod)
        .Field("updateMethod", &SaveRotation::updateMethod)
        .Validate([](const SaveRotation& s, engine::ReadContext& ctx) {
            // A number outside the enum would match none of the comparisons in the callbacks, and
            // nothing would be saved or applied.
            const int save = static_cast<int>(s.saveMethod);
            const int update = static_cast<int>(s.updateMethod);
            if (save < 0 || save > 1) ctx.Error("saveMethod must be 0..1, found " + std::to_string(save));
            if (update < 0 || update > 2) ctx.Error("updateMethod must be 0..2, found " + std::to_string(update));
        });
}

} // namespace Quorvane::UI::Controls
