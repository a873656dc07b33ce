// Pointers on the edge of the safe area toward the followed targets that are out of view: each sits
// where the line from the safe area's centre to the target's projected point leaves the safe area,
// turned to point out across that edge. Lives inside the battle screen.
//
// The view's rectangle covers the whole canvas and the pointer template is anchored at its
// bottom-left corner, so a pointer's anchored position is a canvas point from the bottom-left.
#pragma once

#include <array>
#include <vector>

#include "UI/Common/BaseView.h"
#include "UI/OffScreen/OffScreenPointer.h"
#include "Utils/Line.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace Quorvane::View {
class IOffScreenPointersTarget;
}

namespace Quorvane::UI::Controls {

class OffScreenPointers final : public Common::BaseView {
public:
    // The sides of the safe area, in the order of screenSides, and the rotation (degrees about the
    // screen's z axis) that points a pointer's upward artwork out across each.
    enum Side { Left = 0, Top = 1, Right = 2, Bottom = 3 };
    static constexpr std::array<float, 4> kSideRotations{90.0f, 0.0f, -90.0f, 180.0f};

    // Measures the safe area (in pixels and in canvas units) as the device has it now.
    void Setup();
    // Follows these targets from now on; every pointer goes at once, without fading, and the
    // pointers of the new list are made in the next frame. Targets are held by checked reference,
    // so one destroyed later is skipped.
    void SetTargets(const std::vector<const View::IOffScreenPointersTarget*>& targets);

    // Where the segment from the safe area's centre to point (canvas units, z ignored) leaves the
    // safe area: the crossing and the index of the side, the first side in index order through a
    // corner. False, with (0, 0, 0) and -1, for a point inside the safe area or at its centre.
    bool TryGetProjectionOnSafeArea(const engine::Vec3& point, engine::Vec3& proj, int& sideIndex) const;

    const std::vector<engine::Ref<OffScreenPointer>>& Pointers() const { return pointers; }
    // The live pointer that follows target, or null.
    OffScreenPointer* PointerOf(const View::IOffScreenPointersTarget& target) const;
    engine::Vec3 Origin() const { return origin; }
    const std::array<Utils::Line, 4>& ScreenSides() const { return screenSides; }

    void Awake() override;
    // After the frame's work, for the same reason as the health bars: the targets and the camera
    // have moved by then.
    void LateUpdate() override;
    void OnDisable() override;

    static void Describe(engine::TypeBuilder<OffScreenPointers>& t) {
        t.Name("OffScreenPointers").Base<Common::BaseView>().Field("prefab", &OffScreenPointers::prefab);
    }

private:
    struct Followed {
        const View::IOffScreenPointersTarget* target = nullptr;
        engine::Ref<const engine::Object> life; // the target's component: empty once it is gone
    };
    void RemoveDisabledPointers();
    void DestroyAllPointers();
    OffScreenPointer& Create(const View::IOffScreenPointersTarget& target, const Followed& followed);
    engine::Canvas* ScreenCanvas() const;

    engine::Prefab<OffScreenPointer> prefab;

    std::vector<engine::Ref<OffScreenPointer>> pointers;
    // The targets' checked references, beside the pointers (same index).
    std::vector<engine::Ref<const engine::Object>> pointerTargets;
    engine::Vec3 origin;
    std::array<Utils::Line, 4> screenSides{};
    engine::UiRect safeAreaPixels;
    engine::Ref<engine::Camera> camera;
    std::vector<Followed> targets;
    bool hasTargets = false;
};

} // namespace Quorvane::UI::Controls
