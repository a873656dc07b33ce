/*
 * Eases a piece of scenery between whole and faded by writing one coverage value to all its mesh
 * renderers. Enabling registers the piece with the sight line; disabling restores full coverage
 * before removing it. The renderers are gathered once, by whichever of the bounds or the coverage
 * needs them first, and the measured boxes are kept together with the pose they belong to.
 */
#include "View/Environment/FadingScenery.h"

#include <algorithm>

#include "View/Cameras/SightLine.h"
#include "engine/render/Render.h"

namespace Quorvane::View::Environment {

void FadingScenery::OnEnable() {
    if (Cameras::SightLine* sight = Cameras::SightLine::Instance()) sight->Add(*this);
}

void FadingScenery::OnDisable() {
    Show();
    if (Cameras::SightLine* sight = Cameras::SightLine::Instance()) sight->Remove(*this);
}

void FadingScenery::CollectRenderers() {
    // Taken when first needed, once the piece's tree is whole.
    collected = true;
    renderers.clear();
    std::vector<engine::MeshRenderer*> found;
    GetGameObject().GetComponentsInChildren<engine::MeshRenderer>(found, true);
    for (engine::MeshRenderer* r : found) renderers.emplace_back(r);
}

const engine::Bounds& FadingScenery::WorldBounds() {
    const engine::Transform& t = GetTransform();
    const engine::Vec3 position = t.Position();
    const engine::Quat rotation = t.Rotation();
    const engine::Vec3 scale = t.LossyScale();
    if (boundsKnown && position == boundsPosition && rotation == boundsRotation && scale == boundsScale) return bounds;
    if (!collected) CollectRenderers();
    boundsKnown = true;
    boundsPosition = position;
    boundsRotation = rotation;
    boundsScale = scale;
    bool first = true;
    // Stands only when nothing is drawn: the first real box replaces it instead of growing it, so
    // the piece's origin never stretches the result.
    bounds = {position, {}};
    parts.clear();
    for (const auto& ref : renderers) {
        const engine::MeshRenderer* r = ref.Get();
        if (!r || !r->GetMesh()) continue;
        const engine::Bounds b = r->WorldBounds();
        parts.push_back(b);
        if (first) {
            bounds = b;
            first = false;
        } else {
            bounds.Encapsulate(b.Min());
            bounds.Encapsulate(b.Max());
        }
    }
    return bounds;
}

const std::vector<engine::Bounds>& FadingScenery::PartBounds() {
    // Called for its side effect of refreshing the parts.
    WorldBounds();
    return parts;
}

void FadingScenery::Step(bool hiding, float dt, float duration, float faded) {
    const float target = hiding ? std::clamp(faded, 0.0f, 1.0f) : 1.0f;
    if (coverage == target) return;
    const float span = 1.0f - std::clamp(faded, 0.0f, 1.0f);
    // The same speed in and out: from whole to faded, or back, in `duration`.
    const float move = duration > 0.0f && span > 0.0f ? span * dt / duration : 1.0f;
    // With faded 0.4, duration 0.3 and dt 0.1 the move is 0.2, so coverage runs 1, 0.8, 0.6, 0.4.
    // The min and max land exactly on the target, which the equality test above relies on.
    coverage = coverage < target ? std::min(target, coverage + move) : std::max(target, coverage - move);
    Apply();
}

void FadingScenery::Show() {
    if (coverage == 1.0f) return;
    coverage = 1.0f;
    Apply();
}

void FadingScenery::Apply() {
    if (!collected) CollectRenderers();
    for (const auto& ref : renderers) {
        if (engine::MeshRenderer* r = ref.Get()) r->coverage = coverage;
    }
}

} // namespace Quorvane::View::Environment
