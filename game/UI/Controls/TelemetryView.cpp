/*
 * Creates a marker for each followed transform and moves it every frame to the target's screen
 * point. AddTarget pairs target and marker in an item, and Update places the items. Dropping an
 * item does not destroy its marker, so RemoveTarget and Clear call Dispose first.
 */
#include "UI/Controls/TelemetryView.h"

#include <algorithm>

#include "UI/Common/ScreenController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

TelemetryView::TelemetryItem::TelemetryItem(engine::Transform& target, engine::RectTransform& telemetry,
                                            engine::Camera* camera)
    : target(&target), telemetry(&telemetry) {
    // The parameter hides the static member, hence the qualified name. Items of other views share
    // this camera too, even if they pass a different one.
    if (!TelemetryItem::camera && camera) TelemetryItem::camera = engine::Ref<engine::Camera>(camera);
    if (!canvas) {
        const Common::ScreenController* screens = Common::ScreenController::Instance();
        if (screens && screens->Canvas()) canvas = engine::Ref<engine::Canvas>(screens->Canvas());
    }
}

void TelemetryView::TelemetryItem::UpdatePosition() const {
    // A marker whose target is gone is left where it was last placed.
    if (!target || !telemetry || !camera || !canvas) return;
    const engine::Vec3 p = camera->WorldToScreenPoint(target->Position());
    const float s = canvas->ScaleFactor();
    telemetry->SetAnchoredPosition({p.x / s, p.y / s});
}

void TelemetryView::TelemetryItem::Dispose() const {
    if (telemetry) telemetry->GetWorld().Destroy(telemetry->GetGameObject());
}

void TelemetryView::Setup(engine::Camera* value, const std::vector<engine::Transform*>* targets) {
    camera = engine::Ref<engine::Camera>(value);
    // Null stores only the camera. Items from an earlier call are kept and new ones added after
    // them.
    if (!targets) return;
    for (engine::Transform* target : *targets)
        if (target) AddTarget(*target);
}

void TelemetryView::AddTarget(engine::Transform& target) {
    if (!telemetryItemPrefab) return;
    engine::RectTransform& marker = GetWorld().Instantiate(*telemetryItemPrefab.Get(), &GetGameObject().GetTransform());
    items.emplace_back(target, marker, camera.Get());
}

bool TelemetryView::RemoveTarget(const engine::Transform& target) {
    // Targets are compared by address; one added twice has two markers, and each call removes the
    // earliest left.
    const auto it = std::find_if(items.begin(), items.end(), [&](const TelemetryItem& item) { return item.Target() == &target; });
    if (it == items.end()) {
        engine::Log::Error("TelemetryView: no marker follows " + target.GetGameObject().Name());
        return false;
    }
    it->Dispose();
    items.erase(it);
    return true;
}

void TelemetryView::Clear() {
    for (const TelemetryItem& item : items) item.Dispose();
    items.clear();
}

void TelemetryView::Update() {
    for (const TelemetryItem& item : items) item.UpdatePosition();
}

} // namespace Quorvane::UI::Controls
