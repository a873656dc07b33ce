/*
 * Keeps a canvas label over a world point by projecting that point through the main camera. The
 * label is made once, on enabling or, if the template or canvas was lacking then, by a later
 * Place. Text set earlier is stored and applied on creation. Disabling only hides the label; it
 * hangs under the canvas, not under this object, so OnDestroy has to remove it explicitly.
 */
#include "View/Environment/WorldLabel.h"

#include <algorithm>

#include "UI/Common/ScreenController.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace Quorvane::View::Environment {

void WorldLabel::SetText(std::string value) {
    text = std::move(value);
    if (labelText) labelText->SetText(text);
}

bool WorldLabel::MakeLabel() {
    if (label) return true;
    if (!labelPrefab) return false;
    const UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    engine::Canvas* canvas = screens ? screens->Canvas() : nullptr;
    if (!canvas) return false;
    engine::RectTransform& made = GetWorld().Instantiate(*labelPrefab.Get(), &canvas->GetGameObject().GetTransform());
    // First under the canvas: drawn before the screens and popups, so they cover it.
    made.GetTransform().SetSiblingIndex(0);
    label = engine::Ref<engine::RectTransform>(&made);
    labelText = engine::Ref<engine::Text>(made.GetGameObject().GetComponentInChildren<engine::Text>());
    if (labelText) labelText->SetText(text);
    return true;
}

void WorldLabel::OnEnable() {
    if (!MakeLabel()) return;
    Place();
}

void WorldLabel::OnDisable() {
    if (label) label->GetGameObject().SetActive(false);
}

void WorldLabel::LateUpdate() { Place(); }

void WorldLabel::Place() {
    if (!label && !MakeLabel()) return;
    const engine::Camera* camera = engine::Camera::Main();
    const UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    const engine::Canvas* canvas = screens ? screens->Canvas() : nullptr;
    if (!camera || !canvas) return;
    const engine::Vec3 p = camera->WorldToScreenPoint(GetTransform().Position());
    const bool inFront = p.z > 0.0f;
    // Also brings back a label that OnDisable hid.
    if (label->GetGameObject().ActiveSelf() != inFront) label->GetGameObject().SetActive(inFront);
    if (!inFront) return;
    const float s = canvas->ScaleFactor();
    // Anchored at the canvas's bottom-left, so the anchored position is the point in canvas units.
    label->SetAnchorMin({0.0f, 0.0f});
    label->SetAnchorMax({0.0f, 0.0f});
    // Kept whole on the screen: a tag over something near an edge slides in rather than being cut.
    const engine::UiRect area = label->ParentRect();
    const engine::Vec2 size = label->SizeDelta();
    const engine::Vec2 pivot = label->Pivot();
    // A label larger than the canvas puts lo above hi, which std::clamp does not allow; the value
    // then stays unclamped.
    auto keep = [](float v, float lo, float hi) { return lo > hi ? v : std::clamp(v, lo, hi); };
    // With pivot 0.5, label width 100 and area width 800, x is held within 50 to 750: pixel 1580
    // at scale 2 gives 790 and ends at 750.
    label->SetAnchoredPosition({keep(p.x / s, pivot.x * size.x, area.width - (1.0f - pivot.x) * size.x),
                                keep(p.y / s, pivot.y * size.y, area.height - (1.0f - pivot.y) * size.y)});
}

void WorldLabel::OnDestroy() {
    if (label) GetWorld().Destroy(label->GetGameObject());
}

} // namespace Quorvane::View::Environment
