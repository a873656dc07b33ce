#include "Autoplay/Steering.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvane::Autoplay {

namespace {

using engine::Vec3;

Vec3 Flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }

float GroundDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.z * b.z; }

// A quarter turn to the left on the ground, times the side it circles to.
Vec3 Across(const Vec3& v, float side) { return Vec3{-v.z, 0.0f, v.x} * side; }

Vec3 UnitOr(const Vec3& v, const Vec3& otherwise) {
    const float length = v.Length();
    return length > 1e-4f ? v / length : otherwise;
}

// Enemies that shoot strike from afar anyway: keeping out of their reach would mean running all
// battle long, so only the reach of those that strike (no longer than this) is kept away from;
// shots are dodged instead.
constexpr float kMaxKeptReach = 2.5f;
// How much further than an enemy's reach it keeps away.
constexpr float kReachMargin = 1.0f;
// How close to an enemy's weapon reach it wants to stand: a little inside its own.
constexpr float kOwnReachShare = 0.96f;
// A shot is dodged while it would pass this close, up to this far ahead of it.
constexpr float kShotClearance = 1.3f;
constexpr float kShotLookAhead = 12.0f;
constexpr float kLandingMargin = 0.8f;
constexpr float kFireMargin = 0.6f;
// Slower than this while it means to move, for kStuckTime, it is held up: it steps aside for
// kDetourTime.
constexpr float kStuckSpeed = 1.0f;
constexpr float kStuckTime = 0.3f;
constexpr float kDetourTime = 0.6f;
// Below this push it stands: no dithering about a balanced spot.
constexpr float kDeadPush = 0.2f;

// The quickest way out of the burning squares it stands in, or zero when it stands in none.
Vec3 OutOfFire(const Sight& sight, const Vec3& p) {
    Vec3 out;
    for (const Sight::Fire& fire : sight.fires) {
        if (!InFire(fire, p, kFireMargin)) continue;
        const Vec3 off = p - Flat(fire.centre);
        // The nearer edge, x or z, is the shorter way out.
        const float leftX = fire.halfWidth + kFireMargin - std::fabs(off.x);
        const float leftZ = fire.halfDepth + kFireMargin - std::fabs(off.z);
        if (leftX < leftZ) out += Vec3{off.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
        else out += Vec3{0.0f, 0.0f, off.z < 0.0f ? -1.0f : 1.0f};
    }
    return out;
}

Vec3 AwayFromLandings(const Sight& sight, const Vec3& p, const Vec3& fallback) {
    Vec3 out;
    for (const Sight::Landing& landing : sight.landings) {
        const Vec3 off = p - Flat(landing.at);
        const float keep = landing.radius + kLandingMargin;
        const float distance = off.Length();
        if (distance < keep) out += UnitOr(off, fallback) * (1.0f + (keep - distance) / keep);
    }
    return out;
}

Vec3 DodgeShots(const Sight& sight, const Vec3& p, float side) {
    Vec3 out;
    for (const Sight::Shot& shot : sight.shots) {
        const Vec3 heading = UnitOr(Flat(shot.heading), Vec3{});
        if (heading.SqrLength() == 0.0f) continue;
        const Vec3 off = p - Flat(shot.position);
        const float ahead = GroundDot(off, heading);
        if (ahead < -0.5f || ahead > kShotLookAhead) continue;
        const Vec3 lateral = off - heading * ahead;
        const float miss = lateral.Length();
        if (miss >= kShotClearance) continue;
        out += UnitOr(lateral, Across(heading, side)) * (0.8f + 2.5f * (kShotClearance - miss) / kShotClearance);
    }
    return out;
}

Vec3 Kite(const Sight& sight, const Vec3& p, float side) {
    Vec3 out;
    const Sight::Foe* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    for (const Sight::Foe& foe : sight.foes) {
        const float distance = (p - Flat(foe.position)).Length();
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &foe;
        }
    }
    if (!nearest) return out;
    for (const Sight::Foe& foe : sight.foes) {
        const Vec3 off = p - Flat(foe.position);
        const float distance = off.Length();
        const Vec3 away = UnitOr(off, Across(p - Flat(sight.middle), side));
        const float strike = std::min(foe.reach, kMaxKeptReach);
        if (foe.swinging && foe.reach <= kMaxKeptReach && distance < strike + kReachMargin) {
            // Straight out of reach before the blow lands: nothing else counts as much.
            out += away * (3.0f + 3.0f * (strike + kReachMargin - distance));
            continue;
        }
        if (&foe == nearest) {
            // Held just inside its own weapon's reach: the weapon strikes, and a sword, a little
            // longer than a club, strikes first.
            const float want = sight.weaponReach * kOwnReachShare;
            out += away * std::clamp((want - distance) * 1.5f, -1.0f, 1.5f);
            if (distance < want + 1.0f) out += Across(away, side) * 0.5f;
            continue;
        }
        // An enemy that shoots is no danger up close (its shots are dodged); one that strikes is.
        const float keep = strike + kReachMargin;
        if (foe.reach <= kMaxKeptReach && distance < keep) {
            const float closeness = (keep - distance) / keep;
            out += away * (0.5f + 2.0f * closeness) + Across(away, side) * 0.6f;
        }
    }
    return out;
}

// Back toward the middle once past the roaming distance, or past the enemy furthest out: an
// enemy that stays by the edge is still gone after.
Vec3 KeepToTheGround(const Sight& sight, const Vec3& p) {
    const Vec3 middle = Flat(sight.middle);
    float roam = sight.roam;
    for (const Sight::Foe& foe : sight.foes) roam = std::max(roam, (Flat(foe.position) - middle).Length() + 1.0f);
    const Vec3 home = middle - p;
    const float distance = home.Length();
    if (distance <= roam) return {};
    return home / distance * std::min(1.5f, 0.3f + (distance - roam) * 0.5f);
}

Vec3 Unit(const Vec3& push) { return push.Length() < kDeadPush ? Vec3{} : push.Normalized(); }

} // namespace

bool InFire(const Sight::Fire& fire, const Vec3& point, float margin) {
    return std::fabs(point.x - fire.centre.x) < fire.halfWidth + margin && std::fabs(point.z - fire.centre.z) < fire.halfDepth + margin;
}

Vec3 Steer(const Sight& sight, SteerMemory& memory, float dt) {
    const Vec3 p = Flat(sight.player);
    // Fire and landings first: whatever the enemies do, standing there is a sure hit.
    if (const Vec3 out = OutOfFire(sight, p); out.SqrLength() > 0.0f) return Unit(out + KeepToTheGround(sight, p) * 0.5f);
    const Vec3 towardMiddle = UnitOr(Flat(sight.middle) - p, Vec3{1.0f, 0.0f, 0.0f});
    if (const Vec3 out = AwayFromLandings(sight, p, Across(towardMiddle, memory.circling)); out.SqrLength() > 0.0f)
        return Unit(out + KeepToTheGround(sight, p) * 0.5f);

    const Vec3 push = DodgeShots(sight, p, memory.circling) + Kite(sight, p, memory.circling) + KeepToTheGround(sight, p);
    Vec3 move = Unit(push);
    // Pressed against a tree, a fence or a crowd: a step aside, to one side and then the other.
    const float moved = (p - Flat(memory.lastPosition)).Length();
    if (memory.detourTime > 0.0f) {
        memory.detourTime -= dt;
        if (move.SqrLength() > 0.0f) move = Unit(Across(move, memory.circling) + move * 0.3f);
    } else if (move.SqrLength() > 0.0f && dt > 0.0f && moved < kStuckSpeed * dt) {
        memory.stuckTime += dt;
        if (memory.stuckTime > kStuckTime) {
            memory.circling = -memory.circling;
            memory.stuckTime = 0.0f;
            memory.detourTime = kDetourTime;
        }
    } else {
        memory.stuckTime = 0.0f;
    }
    memory.lastPosition = p;
    return move;
}

} // namespace Quorvane::Autoplay
