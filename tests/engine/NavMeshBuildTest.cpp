// Looks inside the navigation module (engine/navigation/detail/NavMeshBuild.h): the navigation
// build refuses geometry beyond what one grid covers, before any of it is turned into integer cell
// coordinates (beyond an int's range that conversion is undefined).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/navigation/detail/NavMeshBuild.h"

using namespace engine;

namespace {

// A walkable floor of 10 x 10 around the origin.
void AddFloor(TriangleSoup& soup) {
    const std::uint32_t base = static_cast<std::uint32_t>(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}});
    soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

struct FarCase {
    const char* name;
    Vec3 a, b, c; // a triangle besides the floor
};

void PrintTo(const FarCase& c, std::ostream* os) { *os << c.name; }

class NavMeshBuildExtentTest : public ::testing::TestWithParam<FarCase> {};

TEST_P(NavMeshBuildExtentTest, GeometryBeyondTheGridIsRefusedWithAClearError) {
    const FarCase& f = GetParam();
    TriangleSoup soup;
    AddFloor(soup);
    soup.AddTriangle(f.a, f.b, f.c);
    std::string error;
    EXPECT_EQ(navigation_detail::BuildNavMesh(soup, navigation_detail::BuildSettings{}, error), nullptr);
    EXPECT_NE(error.find("beyond what one navigation grid covers"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, NavMeshBuildExtentTest,
                         ::testing::Values(
                             // A wall in the x-y plane has no depth, so the area of the grid stays 0.
                             FarCase{"FlatWallReachingFarAlongX", {0, 0, 0}, {1e30f, 0, 0}, {0, 1, 0}},
                             FarCase{"GroundFarAway", {1e30f, 0, 0}, {1e30f, 0, 10}, {1e30f + 1e25f, 0, 0}},
                             FarCase{"TowerFarUp", {0, 0, 0}, {1, 0, 0}, {0, 1e30f, 0}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NavMeshBuildTest, AFloorNearTheOriginStillBuilds) {
    TriangleSoup soup;
    AddFloor(soup);
    std::string error;
    EXPECT_NE(navigation_detail::BuildNavMesh(soup, navigation_detail::BuildSettings{}, error), nullptr) << error;
}

} // namespace
