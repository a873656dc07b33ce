// Canvas helpers on the canvas object: world positions to screen and canvas positions, and the
// switch that shows or hides the whole interface on one camera.
#pragma once

#include "Utils/Singleton.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Tools {

// The last one created is Instance(); a second canvas is not an error.
class CanvasTools final : public Utils::Singleton<CanvasTools, Utils::InstanceRule::CreatedLast> {
public:
    float CanvasScaleFactor() const { return canvas ? canvas->ScaleFactor() : 1.0f; }

    // The main camera's projection to screen pixels (x, y from the bottom-left, z the depth).
    engine::Vec3 WorldToScreen(const engine::Vec3& position) const;
    // The same, all three components divided by the canvas scale factor (canvas units).
    engine::Vec3 WorldToScreenScaled(const engine::Vec3& position) const;
    // x over the screen width, y over the screen height, z unchanged.
    engine::Vec3 WorldToScreenNormalized(const engine::Vec3& position) const;
    // Toggles whether `camera` draws the layer "UI".
    void SwitchUiVisibility();
    // Whether `camera` draws the layer "UI" (false without a camera).
    bool IsUiVisible() const;

    static void Describe(engine::TypeBuilder<CanvasTools>& t) {
        t.Name("CanvasTools")
            .Field("camera", &CanvasTools::camera)
            .Field("canvas", &CanvasTools::canvas)
            .Field("canvasRect", &CanvasTools::canvasRect);
    }

private:
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RectTransform> canvasRect;
};

} // namespace Quorvane::UI::Tools
