/*
 * Works out each frame which pieces of scenery stand between this object and the player, and tells
 * each piece whether it is in the way. Pieces come from a search of the world on enable and from
 * Add, and are held as checked references that may go null. LateUpdate draws a segment from its
 * own position to a point above the player's, runs a coarse box test and then a rounder test per
 * part, and passes the result to the piece's Step.
 */
#include "View/Cameras/SightLine.h"

#include <algorithm>
#include <cmath>

#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/FadingScenery.h"
#include "engine/core/World.h"

namespace Quorvane::View::Cameras {

void SightLine::OnEnable() {
    Singleton::OnEnable();
    for (Environment::FadingScenery* piece : GetWorld().FindObjectsOfType<Environment::FadingScenery>()) Add(*piece);
}

void SightLine::OnDisable() {
    // After this no LateUpdate steps the pieces, so a half-faded one would stay that way without
    // Show.
    for (const auto& ref : pieces) {
        if (Environment::FadingScenery* piece = ref.Get()) piece->Show();
    }
    pieces.clear();
    Singleton::OnDisable();
}

void SightLine::Add(Environment::FadingScenery& piece) {
    // A piece added twice keeps one entry, otherwise it would be stepped twice in a frame.
    for (const auto& ref : pieces) {
        if (ref.Get() == &piece) return;
    }
    pieces.emplace_back(&piece);
}

void SightLine::Remove(Environment::FadingScenery& piece) {
    std::erase_if(pieces, [&](const engine::Ref<Environment::FadingScenery>& ref) { return ref.Get() == &piece || !ref; });
}

bool SightLine::FindTarget() {
    // A target marked for destruction still reads as non-null, so it is checked apart and the
    // player looked up again.
    if (target && !target->IsMarkedForDestroy()) return true;
    auto* player = GetWorld().FindObjectOfType<Characters::PlayerCharacter>();
    target = player && !player->IsMarkedForDestroy() ? engine::Ref<engine::Transform>(&player->GetTransform()) : nullptr;
    return static_cast<bool>(target);
}

// Clips the segment against the grown box axis by axis. From x = 0 to 10 with a box of 4..6 and
// radius 1, the planes lie at 3 and 7, so x leaves 0.3..0.7; an empty overlap across axes is a
// miss.
bool SightLine::SegmentMeetsBox(const engine::Vec3& from, const engine::Vec3& to, float radius, const engine::Bounds& box) {
    const float grow = std::max(0.0f, radius);
    const engine::Vec3 lo = box.Min() - engine::Vec3{grow, grow, grow};
    const engine::Vec3 hi = box.Max() + engine::Vec3{grow, grow, grow};
    const float start[3] = {from.x, from.y, from.z};
    const float delta[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float low[3] = {lo.x, lo.y, lo.z};
    const float high[3] = {hi.x, hi.y, hi.z};
    // The part of the segment, 0..1, inside each pair of the box's planes.
    float enter = 0.0f;
    float leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to these planes: dividing by a delta near 0 is useless, so the start alone
        // decides.
        if (std::fabs(delta[axis]) < 1e-9f) {
            if (start[axis] < low[axis] || start[axis] > high[axis]) return false;
            continue;
        }
        float a = (low[axis] - start[axis]) / delta[axis];
        float b = (high[axis] - start[axis]) / delta[axis];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    return true;
}

// Tests the ellipsoid that fills the grown box, so a segment that only cuts a corner misses. With
// extents 2 and radius 1 the semi-axes are 3, and a nearest point 1.5 off centre along one axis
// gives 0.25, a hit.
bool SightLine::SegmentMeetsRound(const engine::Vec3& from, const engine::Vec3& to, float radius, const engine::Bounds& box) {
    const float grow = std::max(0.0f, radius);
    const engine::Vec3 semi = box.extents + engine::Vec3{grow, grow, grow};
    if (!(semi.x > 0.0f && semi.y > 0.0f && semi.z > 0.0f)) return false;
    // In the space where the ellipsoid is the unit sphere: the segment's nearest point to its centre.
    const auto unit = [&](const engine::Vec3& p) {
        const engine::Vec3 d = p - box.center;
        return engine::Vec3{d.x / semi.x, d.y / semi.y, d.z / semi.z};
    };
    const engine::Vec3 a = unit(from);
    const engine::Vec3 ab = unit(to) - a;
    const float length = engine::Dot(ab, ab);
    // The clamp keeps the nearest point between the ends; a segment of almost no length uses its
    // start.
    const float t = length > 1e-12f ? std::clamp(-engine::Dot(a, ab) / length, 0.0f, 1.0f) : 0.0f;
    const engine::Vec3 nearest = a + ab * t;
    return engine::Dot(nearest, nearest) <= 1.0f;
}

bool SightLine::SegmentMeetsPiece(const engine::Vec3& from, const engine::Vec3& to, float radius,
                                  Environment::FadingScenery& piece) {
    if (!SegmentMeetsBox(from, to, radius, piece.WorldBounds())) return false;
    const std::vector<engine::Bounds>& parts = piece.PartBounds();
    return std::any_of(parts.begin(), parts.end(), [&](const engine::Bounds& b) { return SegmentMeetsRound(from, to, radius, b); });
}

void SightLine::LateUpdate() {
    if (pieces.empty()) return;
    const float dt = GetWorld().DeltaTime();
    const bool seen = FindTarget();
    const engine::Vec3 eye = GetTransform().Position();
    const engine::Vec3 body = seen ? target->Position() + engine::Vec3{0.0f, targetHeight, 0.0f} : eye;
    // Must precede the loop, which dereferences every reference unchecked.
    std::erase_if(pieces, [](const engine::Ref<Environment::FadingScenery>& ref) { return !ref; });
    for (const auto& ref : pieces) {
        Environment::FadingScenery& piece = *ref.Get();
        // Without a player nothing hides, yet each piece is still stepped.
        const bool hiding = seen && SegmentMeetsPiece(eye, body, radius, piece);
        piece.Step(hiding, dt, fadeDuration, fadedCoverage);
    }
}

} // namespace Quorvane::View::Cameras
