// How the autoplay bot moves in a battle, worked out from what it sees (Sight) alone: a plain
// function of the picture, so that it can be tried on a made-up one.
//
// In order of urgency: out of burning ground, away from where a thrown pot or bomb will land,
// sideways out of the line of an incoming shot, then kiting: closer to the nearest enemy until the
// weapon reaches it, out of the reach of an enemy that winds up a strike (its hit lands a moment
// after the swing starts, where it can no longer reach), away from every other enemy whose reach it
// would enter, circling rather than backing into a wall, and back toward the middle of the ground
// when it strays too far.
#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace Quorvane::Autoplay {

// Ground positions and directions on the x-z plane (y is ignored).
struct Sight {
    struct Foe {
        engine::Vec3 position;
        float reach = 1.5f; // how far its weapon strikes
        bool swinging = false; // in its attack's wind-up: its hit lands a moment later
    };
    struct Shot {
        engine::Vec3 position;
        engine::Vec3 heading; // unit, along its flight
    };
    struct Landing {
        engine::Vec3 at;
        float radius = 2.0f;
    };
    struct Fire {
        engine::Vec3 centre;
        float halfWidth = 1.5f; // half of the burning square's side, x and z
        float halfDepth = 1.5f;
    };

    engine::Vec3 player;
    float weaponReach = 1.5f;
    std::vector<Foe> foes;
    std::vector<Shot> shots;
    std::vector<Landing> landings;
    std::vector<Fire> fires;
    engine::Vec3 middle;       // the middle of the ground
    float roam = 10.0f;        // how far from the middle it may go before it heads back
};

// What steering keeps from one frame to the next.
struct SteerMemory {
    float circling = 1.0f; // which way it circles its enemies: +1 or -1
    engine::Vec3 lastPosition;
    float stuckTime = 0.0f;
    float detourTime = 0.0f; // seconds left of a step aside
};

// A direction on the ground (x, z) of length at most 1; zero to stand.
engine::Vec3 Steer(const Sight& sight, SteerMemory& memory, float dt);

// Whether a point is in (or within margin of) a burning square.
bool InFire(const Sight::Fire& fire, const engine::Vec3& point, float margin);

} // namespace Quorvane::Autoplay
