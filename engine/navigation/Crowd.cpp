/*
 * Moves a fixed pool of agents across a Detour navigation mesh. Plan, MoveTarget and ResetTarget
 * set the path in an agent's corridor, and Update then advances the active agents in passes. Grid,
 * walls, neighbours and path corners come first; from these Steer makes a wanted velocity (dvel),
 * Avoid turns it into a chosen one (nvel), and Integrate applies that to the real velocity and
 * position. Overlaps are then pushed apart and the corridor pulls the positions back onto the
 * mesh. Passes share state through the agent records, so their order matters.
 */
#include "engine/navigation/detail/Crowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace engine::navigation_detail {
namespace {

constexpr int kMaxWallSegments = 8; // as many as a local boundary keeps
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;
// A path that ends short of its target is planned again this often while the agent nears its end.
constexpr float kPartialReplanDelay = 1.0f;
constexpr int kPartialReplanLookAhead = 10;

// Flooring keeps cells equally wide across zero: with a cell of 1, -0.5 falls in cell -1, where a
// bare cast would give 0. The clamp keeps huge coordinates inside the int range, outside which the
// conversion is undefined.
int CellOf(float v, float cell) { return static_cast<int>(std::clamp(std::floor(v / cell), -1e9f, 1e9f)); }

// The multiplications are unsigned so that negative cells and overflow wrap in a defined way. The
// mask must be a power of two minus one. Different cells can share a bucket, so readers must
// compare the cell too.
std::uint32_t Hash(int cx, int cz, std::uint32_t mask) {
    return (static_cast<std::uint32_t>(cx) * 73856093u ^ static_cast<std::uint32_t>(cz) * 19349663u) & mask;
}

// Heads for the first corner, bent toward the second so that the agent cuts the turn.
void SmoothSteerDirection(const CrowdAgent& ag, float* dir) {
    if (ag.cornerCount == 0) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    // With a single corner both points are the same; the result is then half of dir0, and
    // normalising gives the straight direction.
    const float* p1 = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
    float dir0[3];
    float dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    // With the agent at the origin and corners (4, 0, 0) and (4, 0, 3), len0 is 4 and dir1 is
    // (0.8, 0, 0.6), giving (2.4, 0, -1.2). The second direction is subtracted, so the heading
    // leans to the outer side before the turn toward +z.
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    if (dtVlen(dir) > 0.0f) dtVnormalize(dir);
}

void StraightSteerDirection(const CrowdAgent& ag, float* dir) {
    if (ag.cornerCount == 0) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    if (dtVlen(dir) > 0.0f) dtVnormalize(dir);
}

// The distance to the end of the path when it is among the corners, at most range.
float DistanceToGoal(const CrowdAgent& ag, float range) {
    if (ag.cornerCount == 0) return range;
    // Returning the full range means "not near the end", which makes the speed scale in Steer
    // exactly 1.
    if (!(ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END)) return range;
    return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.cornerCount - 1) * 3]), range);
}

// Accelerates toward the wanted velocity no faster than the agent can, then moves.
void Integrate(CrowdAgent& ag, float dt) {
    // The largest change of velocity in this step: an acceleration of 8 over 0.05 s allows 0.4, so
    // reaching speed 3 from rest takes eight steps.
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    // Tiny leftover velocities are set to zero so that a stopping agent comes to rest instead of
    // creeping.
    if (dtVlen(ag.vel) > 0.0001f) {
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    } else {
        dtVset(ag.vel, 0, 0, 0);
    }
}

} // namespace

Crowd::Crowd(int maxAgents, dtNavMeshQuery& q)
    : query(q), avoidance(dtAllocObstacleAvoidanceQuery(), &dtFreeObstacleAvoidanceQuery) {
    // A negative count is treated as zero; cast directly to an unsigned size it would become
    // enormous.
    agents.reserve(static_cast<std::size_t>(std::max(maxAgents, 0)));
    for (int i = 0; i < maxAgents; ++i) {
        auto agent = std::make_unique<CrowdAgent>();
        if (!agent->corridor.init(kMaxPathPolys)) throw std::bad_alloc();
        agents.push_back(std::move(agent));
    }
    // The query's capacities match what Avoid can add for one agent: its neighbours and its wall
    // segments.
    if (!avoidance || !avoidance->init(kMaxNeighbours, kMaxWallSegments)) throw std::bad_alloc();
    // Low to high quality steering, as tuned in the Recast demo.
    struct Level {
        unsigned char divs, rings, depth;
    };
    constexpr std::array<Level, kAvoidanceLevels> levels{{{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}}};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The levels share their weights and differ in the sampling pattern: more divisions, rings
        // and depth try more candidate velocities at a higher cost.
        dtObstacleAvoidanceParams& p = avoidanceParams[i];
        p.velBias = 0.5f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = levels[i].divs;
        p.adaptiveRings = levels[i].rings;
        p.adaptiveDepth = levels[i].depth;
    }
}

int Crowd::Add(dtPolyRef ref, const float* pos, const CrowdAgentParams& params) {
    // Takes the first free slot, so an index is reused after Remove. The slot still holds its last
    // agent's state, hence the resets below. Returns -1 when the pool is full.
    for (int i = 0; i < MaxAgents(); ++i) {
        CrowdAgent& ag = Agent(i);
        if (ag.active) continue;
        ag.params = params;
        ag.corridor.reset(ref, pos);
        ag.boundary.reset();
        ag.partial = false;
        ag.sincePlan = 0.0f;
        ag.neighbourCount = 0;
        ag.cornerCount = 0;
        dtVset(ag.vel, 0, 0, 0);
        dtVset(ag.dvel, 0, 0, 0);
        dtVset(ag.nvel, 0, 0, 0);
        dtVset(ag.disp, 0, 0, 0);
        dtVcopy(ag.npos, pos);
        ag.desiredSpeed = 0.0f;
        ag.target = CrowdTarget::None;
        ag.targetRef = 0;
        ag.active = true;
        return i;
    }
    return -1;
}

void Crowd::Remove(int index) {
    if (index >= 0 && index < MaxAgents()) Agent(index).active = false;
}

bool Crowd::Plan(int index, dtPolyRef endRef, const float* goal) {
    CrowdAgent& ag = Agent(index);
    // Reset before the search, so a failed replan also waits the full delay before Update tries
    // again.
    ag.sincePlan = 0.0f;
    const dtPolyRef startRef = ag.corridor.getFirstPoly();
    std::array<dtPolyRef, kMaxPathPolys> path{};
    int count = 0;
    // Detour can report success with a path that stops early, either because the goal is cut off
    // or because the buffer is full. The last polygon then differs from endRef, and the path is
    // handled as partial.
    if (!startRef || dtStatusFailed(query.findPath(startRef, endRef, ag.npos, goal, &filter, path.data(), &count,
                                                   kMaxPathPolys)) ||
        count == 0) {
        return false; // the path walked so far, if any, stays
    }
    // A path that stops short ends at the point of its last polygon nearest the goal.
    float end[3];
    dtVcopy(end, goal);
    const dtPolyRef last = path[static_cast<std::size_t>(count - 1)];
    if (last != endRef) query.closestPointOnPoly(last, goal, end, nullptr);

    ag.corridor.setCorridor(end, path.data(), count);
    // Forces the nearby walls to be looked up again in the next Update.
    ag.boundary.reset();
    ag.partial = last != endRef;
    // The goal is what was asked for, the target where this path really ends. They differ on a
    // partial path, and Update replans toward the goal.
    ag.goalRef = endRef;
    dtVcopy(ag.goalPos, goal);
    ag.targetRef = last;
    dtVcopy(ag.targetPos, end);
    ag.target = CrowdTarget::Valid;
    return true;
}

// Shifts the end of the existing path without a new search, which suits small goal movements.
// False means that the path could not follow to the goal; by then the corridor's end may already
// have moved, while targetPos keeps its old value.
bool Crowd::MoveTarget(int index, const float* goal) {
    CrowdAgent& ag = Agent(index);
    if (ag.target != CrowdTarget::Valid || ag.corridor.getPathCount() == 0) return false;
    if (!ag.corridor.moveTargetPosition(goal, &query, &filter)) return false;
    const float* end = ag.corridor.getTarget();
    // The end slides along the mesh and can stop at a wall, so success of the call is not enough:
    // the end must lie within 0.01 horizontally and 0.5 in height of the goal.
    if (dtVdist2D(end, goal) >= 0.01f || std::fabs(end[1] - goal[1]) >= 0.5f) return false;
    dtVcopy(ag.targetPos, end);
    ag.targetRef = ag.corridor.getLastPoly();
    ag.goalRef = ag.targetRef;
    dtVcopy(ag.goalPos, end);
    ag.partial = false;
    return true;
}

void Crowd::ResetTarget(int index) {
    CrowdAgent& ag = Agent(index);
    ag.target = CrowdTarget::None;
    ag.targetRef = 0;
    ag.partial = false;
    dtVset(ag.dvel, 0, 0, 0);
    // Shrinks the corridor to the polygon under the agent. The current velocity is kept, so the
    // agent brakes at its normal acceleration instead of stopping dead.
    ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
}

// --- the update ---

void Crowd::UpdateGrid(const std::vector<int>& ids) {
    // Cells as wide as the longest query range: a query looks at no more than 3 x 3 of them.
    cellSize = 0.2f;
    // The minimum of 0.2 also keeps the cell size above zero, since positions are divided by it.
    for (int i : ids) cellSize = std::max(cellSize, Agent(i).params.collisionQueryRange);
    // A power of two at least twice the agent count, to keep collisions low: 5 agents get 16
    // buckets, and none get a single bucket with mask 0.
    std::uint32_t buckets = 1;
    while (buckets < 2 * ids.size()) buckets <<= 1;
    const std::uint32_t mask = buckets - 1;

    // Each agent's cell once, then a counting sort of the agents by bucket.
    bucketStart.assign(buckets + 1, 0);
    staged.resize(ids.size());
    stagedBucket.resize(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const CrowdAgent& ag = Agent(ids[k]);
        GridItem& item = staged[k];
        item.cx = CellOf(ag.npos[0], cellSize);
        item.cz = CellOf(ag.npos[2], cellSize);
        item.agent = ids[k];
        dtVcopy(item.pos, ag.npos);
        item.height = ag.params.height;
        stagedBucket[k] = Hash(item.cx, item.cz, mask);
        // Counts go one place ahead so that the running sum turns them into start positions.
        // Buckets holding 2, 0 and 1 agents are stored as 0, 2, 0, 1 and become 0, 2, 2, 3; bucket
        // b then spans entries b to b + 1.
        ++bucketStart[stagedBucket[k] + 1];
    }
    for (std::uint32_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
    items.resize(ids.size());
    // The write positions advance as items are placed, so they are a copy: FindNeighbours still
    // needs the untouched starts.
    fill.assign(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t k = 0; k < ids.size(); ++k) items[static_cast<std::size_t>(fill[stagedBucket[k]]++)] = staged[k];
}

// The nearest few agents within the query range, nearest first. The agent's own cell is looked
// at first; a cell farther away than the farthest neighbour kept so far is skipped.
void Crowd::FindNeighbours(CrowdAgent& ag, int self) {
    const float range = ag.params.collisionQueryRange;
    // The start array holds one entry more than there are buckets, so 16 buckets give size 17 and
    // mask 15. UpdateGrid must have run first.
    const std::uint32_t mask = static_cast<std::uint32_t>(bucketStart.size() - 2);
    const float x = ag.npos[0];
    const float z = ag.npos[2];
    const int ox = CellOf(x, cellSize);
    const int oz = CellOf(z, cellSize);
    const int reach = static_cast<int>(std::ceil(range / cellSize));

    std::array<float, kMaxNeighbours> distances{};
    int n = 0;
    float bound = range * range; // nothing farther can still be kept
    auto scan = [&](int cx, int cz) {
        const std::uint32_t b = Hash(cx, cz, mask);
        for (int k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
            const GridItem& item = items[static_cast<std::size_t>(k)];
            // The cell is compared because other cells can hash to this bucket. Without it, two
            // scanned cells sharing a bucket would add the same agent twice.
            if (item.cx != cx || item.cz != cz || item.agent == self) continue;
            const float dx = item.pos[0] - x;
            const float dz = item.pos[2] - z;
            const float d = dx * dx + dz * dz;
            if (d > bound) continue;
            // Agents on another floor are left out: two agents of height 2 count as neighbours
            // only while their heights differ by less than 2.
            if (std::fabs(item.pos[1] - ag.npos[1]) >= (ag.params.height + item.height) * 0.5f) continue;
            // Insertion into a sorted list. When the list is full, the search starts at the last
            // slot, so the farthest neighbour is the one overwritten.
            int at = std::min(n, kMaxNeighbours - 1);
            while (at > 0 && distances[static_cast<std::size_t>(at - 1)] > d) {
                distances[static_cast<std::size_t>(at)] = distances[static_cast<std::size_t>(at - 1)];
                ag.neighbours[static_cast<std::size_t>(at)] = ag.neighbours[static_cast<std::size_t>(at - 1)];
                --at;
            }
            distances[static_cast<std::size_t>(at)] = d;
            ag.neighbours[static_cast<std::size_t>(at)] = item.agent;
            n = std::min(n + 1, kMaxNeighbours);
            // Once the list is full, the farthest one kept becomes the limit, which lets the loops
            // below skip whole rows and cells.
            if (n == kMaxNeighbours) bound = distances[kMaxNeighbours - 1];
        }
    };
    scan(ox, oz);
    for (int cz = oz - reach; cz <= oz + reach; ++cz) {
        const float lowZ = static_cast<float>(cz) * cellSize;
        // Gap between the agent and this row of cells, zero inside it. With cells of size 1 and z
        // = 1.2, row 2 is 0.8 away and row 0 is 0.2 away.
        const float dz = std::max({lowZ - z, 0.0f, z - (lowZ + cellSize)});
        if (dz * dz > bound) continue;
        for (int cx = ox - reach; cx <= ox + reach; ++cx) {
            if (cx == ox && cz == oz) continue;
            const float lowX = static_cast<float>(cx) * cellSize;
            const float dx = std::max({lowX - x, 0.0f, x - (lowX + cellSize)});
            if (dx * dx + dz * dz <= bound) scan(cx, cz);
        }
    }
    ag.neighbourCount = n;
}

void Crowd::Steer(CrowdAgent& ag) {
    if (ag.target != CrowdTarget::Valid) {
        dtVset(ag.dvel, 0, 0, 0);
        ag.desiredSpeed = 0.0f;
        return;
    }
    float dvel[3];
    if (ag.params.flags & kAnticipateTurns) {
        SmoothSteerDirection(ag, dvel);
    } else {
        StraightSteerDirection(ag, dvel);
    }
    // Slow down over the last two radii of the path.
    const float slowDownRadius = ag.params.radius * 2.0f;
    // For radius 0.5 the slowdown starts 1 unit from the end, and at 0.4 units the agent wants 40%
    // of its speed. The radius must be above zero because it divides here.
    const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
    ag.desiredSpeed = ag.params.maxSpeed;
    dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);

    // Step away from neighbours, more the closer they are.
    if ((ag.params.flags & kSeparation) && ag.neighbourCount > 0) {
        const float separationDist = ag.params.collisionQueryRange;
        const float invSeparationDist = 1.0f / separationDist;
        float w = 0.0f;
        float disp[3] = {0, 0, 0};
        for (int j = 0; j < ag.neighbourCount; ++j) {
            const CrowdAgent& nei = Agent(ag.neighbours[static_cast<std::size_t>(j)]);
            float diff[3];
            dtVsub(diff, ag.npos, nei.npos);
            diff[1] = 0;
            const float distSqr = dtVlenSqr(diff);
            // A neighbour at almost the same point gives no direction to step in and would divide
            // by nearly zero; ResolveCollisions handles that case.
            if (distSqr < 0.00001f || distSqr > separationDist * separationDist) continue;
            const float dist = std::sqrt(distSqr);
            // Falls from the full weight at no distance to zero at the edge of the range; at half
            // the range it is 0.75 of the weight. Dividing by dist below makes diff a unit vector.
            const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
            dtVmad(disp, disp, diff, weight / dist);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            // The push is averaged over the neighbours, so its strength does not grow with the
            // number of them.
            dtVmad(dvel, dvel, disp, 1.0f / w);
            const float speedSqr = dtVlenSqr(dvel);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
        }
    }
    dtVcopy(ag.dvel, dvel);
}

void Crowd::Avoid(CrowdAgent& ag) {
    // An agent that does not want to move has nothing to choose among.
    if (!(ag.params.flags & kObstacleAvoidance) || !(ag.desiredSpeed > 0.0f)) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    // One query object serves all agents, so the previous agent's obstacles must be cleared first.
    avoidance->reset();
    for (int j = 0; j < ag.neighbourCount; ++j) {
        const CrowdAgent& nei = Agent(ag.neighbours[static_cast<std::size_t>(j)]);
        avoidance->addCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
    }
    for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
        const float* s = ag.boundary.getSegment(j);
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue; // walls seen from behind
        avoidance->addSegment(s, s + 3);
    }
    // Nothing to avoid: the wanted velocity stands.
    if (avoidance->getObstacleCircleCount() == 0 && avoidance->getObstacleSegmentCount() == 0) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    // Keeps the table index in range: a level of 7 uses the last entry, a negative one the first.
    const int level = std::clamp(ag.params.avoidanceLevel, 0, kAvoidanceLevels - 1);
    avoidance->sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                                      &avoidanceParams[static_cast<std::size_t>(level)]);
}

// Pushes overlapping agents apart, a share of the overlap at a time.
void Crowd::ResolveCollisions(const std::vector<int>& ids) {
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        for (int i : ids) {
            CrowdAgent& ag = Agent(i);
            // Pushes are gathered in disp from unchanged positions and applied after the loop, so
            // the outcome of a round does not depend on the order of the agents.
            dtVset(ag.disp, 0, 0, 0);
            float w = 0.0f;
            for (int j = 0; j < ag.neighbourCount; ++j) {
                const int other = ag.neighbours[static_cast<std::size_t>(j)];
                const CrowdAgent& nei = Agent(other);
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                const float reach = ag.params.radius + nei.params.radius;
                float dist = dtVlenSqr(diff);
                if (dist > reach * reach) continue;
                dist = std::sqrt(dist);
                float pen = reach - dist;
                if (dist < 0.0001f) {
                    // On top of each other: part sideways, each to its own side.
                    if (i > other) {
                        // With no direction between the two, the push goes at right angles to the
                        // wanted velocity. Comparing indices gives two agents heading the same way
                        // opposite signs, so they separate instead of moving together.
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    } else {
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    }
                    pen = 0.01f;
                } else {
                    // Each agent takes half of the overlap times 0.7, and the division by dist
                    // normalises diff. Two agents of radius 0.5 at distance 0.8 overlap by 0.2,
                    // move 0.07 each and end up 0.94 apart; later rounds close the rest further.
                    pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.0f;
            }
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
        }
        for (int i : ids) dtVadd(Agent(i).npos, Agent(i).npos, Agent(i).disp);
    }
}

void Crowd::Update(float dt) {
    active.clear();
    for (int i = 0; i < MaxAgents(); ++i) {
        if (Agent(i).active) active.push_back(i);
    }

    for (int i : active) {
        CrowdAgent& ag = Agent(i);
        ag.sincePlan += dt;
        // A partial path is searched again only after more than a second and with fewer than 10
        // polygons left, so a distant unreachable goal does not cost a search in each update.
        if (ag.target == CrowdTarget::Valid && ag.partial && ag.sincePlan > kPartialReplanDelay &&
            ag.corridor.getPathCount() < kPartialReplanLookAhead) {
            Plan(i, ag.goalRef, ag.goalPos);
        }
    }

    UpdateGrid(active);
    for (int i : active) {
        CrowdAgent& ag = Agent(i);
        // The walls nearby are looked up again once the agent has walked a quarter of the range.
        const float updateThreshold = ag.params.collisionQueryRange * 0.25f;
        if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(updateThreshold)) {
            ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, &query, &filter);
        }
        // The list is made once here and reused by Steer, Avoid and all the collision rounds,
        // although positions change in between.
        FindNeighbours(ag, i);
    }

    for (int i : active) {
        CrowdAgent& ag = Agent(i);
        if (ag.target != CrowdTarget::Valid) {
            ag.cornerCount = 0;
            continue;
        }
        // Steer reads these corners, and their flags tell DistanceToGoal whether the last one is
        // the end of the path.
        ag.cornerCount = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, kMaxCorners, &query,
                                                 &filter);
        // Cut the path short where the corner after the next one can be seen.
        if ((ag.params.flags & kOptimizeVisibility) && ag.cornerCount > 0) {
            // The shortcut changes the corridor after the corners were taken, so it affects
            // steering from the next update on.
            const float* next = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
            ag.corridor.optimizePathVisibility(next, ag.params.pathOptimizationRange, &query, &filter);
        }
    }

    // Separate loops on purpose: Steer reads neighbours' positions, Avoid reads their current and
    // wanted velocities, and Integrate changes positions and velocities. Merged into one loop,
    // agents would see a mix of old and new values depending on their index.
    for (int i : active) Steer(Agent(i));
    for (int i : active) Avoid(Agent(i));
    for (int i : active) Integrate(Agent(i), dt);
    ResolveCollisions(active);

    for (int i : active) {
        CrowdAgent& ag = Agent(i);
        // Steering and pushing ignore the mesh. The corridor moves along it toward the new
        // position and stops at its edges, so the position it reached is copied back.
        ag.corridor.movePosition(ag.npos, &query, &filter);
        dtVcopy(ag.npos, ag.corridor.getPos());
        if (ag.target != CrowdTarget::Valid) {
            // An agent without a target can still be pushed about; resetting keeps its corridor to
            // the polygon it stands on, where the next Plan starts.
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

} // namespace engine::navigation_detail
