// Keeps the player in sight: each frame, after the camera has followed him, the scenery that stands
// between the camera and the player's body fades, and what no longer does comes back. The line runs
// from the camera to a point `targetHeight` above the player's feet, thickened by `radius` (about
// his half width), and a piece stands in it when one of its drawn parts meets that thickened line.
// A part is taken as the ellipsoid in its box: scenery is cones, spheres, capsules and posts, whose
// boxes are empty at the corners (a pine's box reaches out over the player's head while its tip
// does not), and taking the parts one by one keeps a gate's ring on the ground before it, where he
// may stand, from counting as the gate. The
// pieces are the FadingScenery components of the scene; they ease by themselves, over
// `fadeDuration` seconds of game time each way, down to `fadedCoverage`.
#pragma once

#include <vector>

#include "Utils/Singleton.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace Quorvane::View::Environment {
class FadingScenery;
}

namespace Quorvane::View::Cameras {

// Instance() is the sight line enabled last; null once it is gone or disabled.
class SightLine final : public Utils::Singleton<SightLine, Utils::InstanceRule::EnabledLast> {
public:

    // Takes in the pieces already enabled.
    void OnEnable() override;
    // Every piece whole again.
    void OnDisable() override;
    void LateUpdate() override;

    // Called by the pieces as they are enabled and disabled.
    void Add(Environment::FadingScenery& piece);
    void Remove(Environment::FadingScenery& piece);

    // Whether a box meets the segment from `from` to `to` thickened by `radius` (the box grown by
    // the radius on every side, a little more than the round-ended rod at its corners).
    static bool SegmentMeetsBox(const engine::Vec3& from, const engine::Vec3& to, float radius, const engine::Bounds& box);
    // Whether the ellipsoid in a box, grown by `radius` along each of its axes, meets the segment
    // from `from` to `to`.
    static bool SegmentMeetsRound(const engine::Vec3& from, const engine::Vec3& to, float radius, const engine::Bounds& box);
    // Whether a piece stands on the thickened segment: its whole box first, then its parts' rounds.
    static bool SegmentMeetsPiece(const engine::Vec3& from, const engine::Vec3& to, float radius, Environment::FadingScenery& piece);

    std::size_t PieceCount() const { return pieces.size(); }

    static void Describe(engine::TypeBuilder<SightLine>& t) {
        t.Name("SightLine")
            .Field("targetHeight", &SightLine::targetHeight)
            .Field("radius", &SightLine::radius)
            .Field("fadeDuration", &SightLine::fadeDuration)
            .Field("fadedCoverage", &SightLine::fadedCoverage);
    }

    float targetHeight = 0.9f;
    float radius = 0.5f;
    float fadeDuration = 0.2f;
    float fadedCoverage = 0.3f;

private:
    bool FindTarget();

    std::vector<engine::Ref<Environment::FadingScenery>> pieces;
    engine::Ref<engine::Transform> target;
};

} // namespace Quorvane::View::Cameras
