// Looks inside the navigation module (engine/navigation/detail/): the crowd's own neighbour
// search, checked against the plain answer: every other agent within
// the query range and within reach in height, nearest first, at most six of them.
#include <gtest/gtest.h>

#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/navigation/detail/Crowd.h"
#include "engine/navigation/detail/NavMeshBuild.h"

using namespace engine;
using namespace engine::navigation_detail;

namespace {

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

class CrowdTest : public ::testing::Test {
protected:
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query{dtAllocNavMeshQuery()};
    std::unique_ptr<Crowd> crowd;

    CrowdTest() {
        // A flat floor from -30 to 30 on both axes, its top at y = 0.
        TriangleSoup floor;
        const Vec3 a{-30, 0, -30}, b{30, 0, -30}, c{30, 0, 30}, d{-30, 0, 30};
        floor.AddTriangle(a, c, b);
        floor.AddTriangle(a, d, c);
        BuildSettings settings;
        settings.cellSize = 0.3f;
        std::string error;
        mesh = BuildNavMesh(floor, settings, error);
        EXPECT_TRUE(mesh) << error;
        EXPECT_FALSE(dtStatusFailed(query->init(mesh.get(), 2048)));
        crowd = std::make_unique<Crowd>(256, *query);
    }

    int Add(const Vec3& at, float range, float height = 2.0f) {
        const float center[3] = {at.x, at.y, at.z};
        const float extents[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(center, extents, &crowd->Filter(), &ref, nearest);
        EXPECT_NE(ref, 0u);
        CrowdAgentParams params;
        params.radius = 0.4f;
        params.height = height;
        params.collisionQueryRange = range;
        params.flags = kSeparation | kObstacleAvoidance;
        return crowd->Add(ref, center, params); // where it was asked, even off the floor's height
    }
};

TEST_F(CrowdTest, NeighboursAreTheNearestWithinRangeAndReach) {
    // Dense clusters on both sides of the origin, loners, agents on cell edges, a few with a
    // shorter range, and some too high above the floor to count for the rest.
    Random random(7);
    std::vector<int> ids;
    auto around = [&](Vec3 center, float spread, int count) {
        for (int i = 0; i < count; ++i) {
            const Vec3 p{center.x + random.Range(-spread, spread), 0.0f, center.z + random.Range(-spread, spread)};
            ids.push_back(Add(p, i % 5 == 0 ? 1.5f : 3.0f));
        }
    };
    around({-12, 0, -9}, 2.0f, 40);
    around({7, 0, 11}, 3.0f, 40);
    around({0, 0, 0}, 20.0f, 40);
    for (float x : {-6.0f, -3.0f, 0.0f, 3.0f}) ids.push_back(Add({x, 0.0f, -3.0f}, 3.0f)); // on grid lines
    for (int i = 0; i < 6; ++i) ids.push_back(Add({-12.0f + static_cast<float>(i) * 0.3f, 2.5f, -9.0f}, 3.0f, 2.0f));

    std::vector<std::array<float, 3>> before;
    for (int id : ids) {
        const float* p = crowd->Agent(id).npos;
        before.push_back({p[0], p[1], p[2]});
    }
    crowd->Update(1.0f / 50.0f); // neighbours are found from where the agents stood

    int withFull = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const CrowdAgent& ag = crowd->Agent(ids[i]);
        std::vector<std::pair<float, int>> expected;
        for (std::size_t j = 0; j < ids.size(); ++j) {
            if (j == i) continue;
            const float dx = before[j][0] - before[i][0], dz = before[j][2] - before[i][2];
            const float dy = std::fabs(before[j][1] - before[i][1]);
            const float d = dx * dx + dz * dz;
            const float reach = (ag.params.height + crowd->Agent(ids[j]).params.height) * 0.5f;
            if (d <= ag.params.collisionQueryRange * ag.params.collisionQueryRange && dy < reach) {
                expected.emplace_back(d, ids[j]);
            }
        }
        std::sort(expected.begin(), expected.end());
        const int n = std::min<int>(static_cast<int>(expected.size()), kMaxNeighbours);
        ASSERT_EQ(ag.neighbourCount, n) << "agent " << i;
        for (int k = 0; k < n; ++k) {
            // Equal distances may come in either order; the distance itself must match.
            const int got = ag.neighbours[static_cast<std::size_t>(k)];
            const auto it = std::find(ids.begin(), ids.end(), got);
            ASSERT_NE(it, ids.end());
            const auto& p = before[static_cast<std::size_t>(it - ids.begin())];
            const float dx = p[0] - before[i][0], dz = p[2] - before[i][2];
            EXPECT_FLOAT_EQ(dx * dx + dz * dz, expected[static_cast<std::size_t>(k)].first) << "agent " << i << " #" << k;
        }
        if (n == kMaxNeighbours) ++withFull;
    }
    EXPECT_GT(withFull, 40); // the clusters are dense enough to fill the lists
}

TEST_F(CrowdTest, RemovedAgentsAreNobodysNeighbour) {
    const int a = Add({-0.5f, 0, 0}, 3.0f);
    const int b = Add({0.5f, 0, 0}, 3.0f);
    const int c = Add({0.0f, 0, 1.0f}, 3.0f);
    crowd->Remove(b);
    crowd->Update(1.0f / 50.0f);
    EXPECT_EQ(crowd->Agent(a).neighbourCount, 1);
    EXPECT_EQ(crowd->Agent(a).neighbours[0], c);
    // The freed slot is handed out again.
    EXPECT_EQ(Add({5, 0, 5}, 3.0f), b);
}

} // namespace
