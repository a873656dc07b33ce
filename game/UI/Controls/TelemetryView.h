// Markers that follow world objects on the canvas: one marker per followed transform, placed each
// frame where the camera sees it. Nothing in the game uses it yet: it is a control for screens to
// carry.
#pragma once

#include <vector>

#include "UI/Common/BaseView.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

class TelemetryView final : public Common::BaseView {
public:
    class TelemetryItem {
    public:
        // The first item made sets the camera and the canvas (the screen controller's) that every
        // item uses; they are set again only once they are gone.
        TelemetryItem(engine::Transform& target, engine::RectTransform& telemetry, engine::Camera* camera);

        engine::Transform* Target() const { return target.Get(); }
        engine::RectTransform* Telemetry() const { return telemetry.Get(); }
        // The marker's anchored position becomes the target's screen point in canvas units.
        void UpdatePosition() const;
        // Destroys the marker.
        void Dispose() const;

        static engine::Camera* SharedCamera() { return camera.Get(); }
        static engine::Canvas* SharedCanvas() { return canvas.Get(); }

    private:
        static inline engine::Ref<engine::Camera> camera;
        static inline engine::Ref<engine::Canvas> canvas;
        engine::Ref<engine::Transform> target;
        engine::Ref<engine::RectTransform> telemetry;
    };

    void Setup(engine::Camera* camera, const std::vector<engine::Transform*>* targets);
    void AddTarget(engine::Transform& target);
    // False (and an error in the log) when no item follows target; the list is then unchanged.
    bool RemoveTarget(const engine::Transform& target);
    void Clear();

    const std::vector<TelemetryItem>& Items() const { return items; }

    void Update() override;

    static void Describe(engine::TypeBuilder<TelemetryView>& t) {
        t.Name("TelemetryView").Base<Common::BaseView>().Field("telemetryItemPrefab", &TelemetryView::telemetryItemPrefab);
    }

private:
    engine::Prefab<engine::RectTransform> telemetryItemPrefab;
    std::vector<TelemetryItem> items;
    engine::Ref<engine::Camera> camera;
};

} // namespace Quorvane::UI::Controls
