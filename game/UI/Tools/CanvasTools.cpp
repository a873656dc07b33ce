/*
 * Projects world points through the main camera and rescales the pixels for canvas use, while the
 * visibility switch works on the separate `camera` reference.
 */
#include "UI/Tools/CanvasTools.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace Quorvane::UI::Tools {

engine::Vec3 CanvasTools::WorldToScreen(const engine::Vec3& position) const {
    const engine::Camera* main = engine::Camera::Main();
    // Without a main camera the result is the zero vector, which the two scaled variants pass on
    // as zeros.
    if (!main) {
        engine::Log::Error("CanvasTools: no main camera to project with");
        return {};
    }
    return main->WorldToScreenPoint(position);
}

engine::Vec3 CanvasTools::WorldToScreenScaled(const engine::Vec3& position) const {
    const engine::Vec3 p = WorldToScreen(position);
    const float s = CanvasScaleFactor();
    // At a scale factor of 2, pixel (400, 200) becomes (200, 100).
    return {p.x / s, p.y / s, p.z / s};
}

engine::Vec3 CanvasTools::WorldToScreenNormalized(const engine::Vec3& position) const {
    const engine::Vec3 p = WorldToScreen(position);
    const engine::Canvas* c = canvas.Get();
    if (!c) return p;
    return {p.x / static_cast<float>(c->ScreenWidth()), p.y / static_cast<float>(c->ScreenHeight()), p.z};
}

bool CanvasTools::IsUiVisible() const {
    const engine::Camera* target = camera.Get();
    return target && target->Draws(engine::Layers::NameToLayer("UI"));
}

void CanvasTools::SwitchUiVisibility() {
    engine::Camera* target = camera.Get();
    if (!target) return;
    // XOR flips the UI bit alone, so a second call restores the mask.
    target->cullingMask ^= engine::Layers::MaskOf(engine::Layers::NameToLayer("UI"));
}

} // namespace Quorvane::UI::Tools
