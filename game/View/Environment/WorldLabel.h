// A text label that hangs at a point of the 3D world: its label is made from a template on the
// screen controller's canvas (below the screens, so every screen and popup covers it) and is put,
// each frame after all frame work, where the main camera sees this object. It shows while this
// object is active and the point is in front of the camera; the label goes with this object.
//
// The label template's root carries a RectTransform; its first Text below (or on) the root shows
// the text.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::View::Environment {

class WorldLabel final : public engine::Component {
public:
    const std::string& Text() const { return text; }
    void SetText(std::string value);
    // The label on the canvas; null before this object was first active, or without a canvas.
    engine::RectTransform* Label() const { return label.Get(); }

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<WorldLabel>& t) {
        t.Name("WorldLabel").Field("label", &WorldLabel::labelPrefab).Field("text", &WorldLabel::text);
    }

private:
    bool MakeLabel();
    void Place();

    engine::Prefab<engine::RectTransform> labelPrefab;
    std::string text;
    engine::Ref<engine::RectTransform> label;
    engine::Ref<engine::Text> labelText;
};

} // namespace Quorvane::View::Environment
