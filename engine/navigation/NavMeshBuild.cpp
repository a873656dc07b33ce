/*
 * Turns a triangle soup and a set of agent sizes into one single-tile Detour navigation mesh.
 * BuildNavMesh() drives the stages in a fixed order: check the settings, flatten and filter the
 * triangles, measure the grid, voxelise, trace polygons, then pack them for Detour. The rcConfig
 * from MakeConfig() lacks bounds and grid size until BuildNavMesh() fills them in, which has to
 * happen before a Recast stage reads it. Recast's intermediate objects are freed at scope exit,
 * while the finished mesh passes to the caller. A failed build returns null and leaves the reason
 * in the error string.
 */
#include "engine/navigation/detail/NavMeshBuild.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace engine::navigation_detail {
namespace {

// A grid larger than this would take hundreds of megabytes; the scenery is too big for the cell size.
constexpr long long kMaxGridCells = 2048LL * 2048LL;
// Far above any scenery; Recast clamps span heights, but only after converting them to int.
constexpr double kMaxGridLayers = 1 << 20;
// Detour stores at most 6 vertices per polygon (DT_VERTS_PER_POLYGON) and refuses mesh data built
// with more.
constexpr int kVertsPerPoly = 6;
// Islands smaller than this (in cells) are dropped: box tops and other ledges nobody can reach.
constexpr int kMinRegionCells = 8 * 8;
// Regions below this many cells are merged into a neighbouring region where possible, which gives
// fewer, larger polygons.
constexpr int kMergeRegionCells = 20 * 20;
// In world units; MakeConfig() converts it to cells, so a cellSize of 0.25 gives 48.
constexpr float kMaxEdgeLength = 12.0f;
// How far, in cells, a simplified contour may stray from the raw voxel outline.
constexpr float kMaxSimplificationError = 1.3f;
// Detour's standard query filter rejects a polygon that shares no bit with its include flags, so a
// polygon left at 0 cannot be walked on or found.
constexpr unsigned short kWalkableFlag = 0x01;

// Passes Recast's error messages to the engine log and drops its progress messages and warnings.
// Timers are off because nothing reads them.
class LogContext : public rcContext {
public:
    LogContext() : rcContext(true) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) Log::Error("navigation build: " + std::string(msg, static_cast<std::size_t>(len)));
    }
};

// Frees a Recast object with its matching function on every return path. Copying is deleted
// because two owners would free the same pointer twice. The pointer may be null after a failed
// allocation, so test it before dereferencing.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* ptr;
    explicit Owned(T* p) : ptr(p) {}
    ~Owned() { if (ptr) Free(ptr); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T& operator*() const { return *ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
};

using Heightfield = Owned<rcHeightfield, rcFreeHeightField>;
using CompactHeightfield = Owned<rcCompactHeightfield, rcFreeCompactHeightfield>;
using ContourSet = Owned<rcContourSet, rcFreeContourSet>;
using PolyMesh = Owned<rcPolyMesh, rcFreePolyMesh>;
using PolyMeshDetail = Owned<rcPolyMeshDetail, rcFreePolyMeshDetail>;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Flat arrays for Recast, without triangles that point outside the vertex list or at a
// non-finite vertex: colliders are written by others, and Recast trusts its input.
struct FlatGeometry {
    // Three floats per vertex. Unusable vertices stay in the list, because removing one would
    // shift the indices of those behind it; only the triangles are filtered.
    std::vector<float> vertices;
    std::vector<int> triangles;

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

// Copies the soup and keeps just the triangles that pass the checks. An empty triangle list is a
// normal result, which BuildNavMesh() reports as having no geometry.
FlatGeometry Flatten(const TriangleSoup& soup) {
    FlatGeometry flat;
    const std::size_t count = soup.vertices.size();
    // Recast takes int counts and indexes floats at vertex * 3, so three times the count has to
    // fit in an int.
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3)) return flat;
    flat.vertices.reserve(count * 3);
    for (const Vec3& v : soup.vertices) flat.vertices.insert(flat.vertices.end(), {v.x, v.y, v.z});
    flat.triangles.reserve(soup.indices.size());
    // The i + 2 bound ignores an incomplete triangle at the end: 7 indices give two triangles and
    // the last index is dropped.
    for (std::size_t i = 0; i + 2 < soup.indices.size(); i += 3) {
        const std::uint32_t a = soup.indices[i], b = soup.indices[i + 1], c = soup.indices[i + 2];
        if (a >= count || b >= count || c >= count) continue;
        if (!Finite(soup.vertices[a]) || !Finite(soup.vertices[b]) || !Finite(soup.vertices[c])) continue;
        flat.triangles.insert(flat.triangles.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    }
    return flat;
}

// Bounds of the vertices that triangles use (stray unused vertices must not widen the grid).
void UsedBounds(const FlatGeometry& flat, float* bmin, float* bmax) {
    // Starts with inverted bounds, so the first vertex visited sets both ends. With no triangles
    // they would stay inverted, hence the empty check before the call.
    for (int k = 0; k < 3; ++k) {
        bmin[k] = std::numeric_limits<float>::max();
        bmax[k] = -std::numeric_limits<float>::max();
    }
    for (const int index : flat.triangles) {
        const float* v = &flat.vertices[static_cast<std::size_t>(index) * 3];
        for (int k = 0; k < 3; ++k) {
            bmin[k] = std::fmin(bmin[k], v[k]);
            bmax[k] = std::fmax(bmax[k], v[k]);
        }
    }
}

// Converts world sizes to whole cells, rounding against the agent so that it is not promised room
// it lacks. With cells of 0.25, a height of 1.8 is 7.2 and becomes 8, a radius of 0.6 is 2.4 and
// becomes 3, but a climb of 0.4 is 1.6 and becomes 1.
rcConfig MakeConfig(const BuildSettings& s) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(kMaxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = kMaxSimplificationError;
    cfg.minRegionArea = kMinRegionCells;
    cfg.mergeRegionArea = kMergeRegionCells;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    // The two detail values are in world units, not cells: heights are sampled every six cells,
    // and the surface may be off by one cell height.
    cfg.detailSampleDist = s.cellSize * 6.0f;
    cfg.detailSampleMaxError = s.cellHeight;
    return cfg;
}

// Voxelises the scenery and filters it down to the spans an agent can stand on.
bool Rasterize(rcContext& ctx, const FlatGeometry& flat, const rcConfig& cfg, rcHeightfield& solid) {
    if (!rcCreateHeightfield(&ctx, solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
    // rcMarkWalkableTriangles() only writes to triangles that are flat enough, so the others must
    // already hold the null area. Steep triangles are still rasterised and block the way as solid
    // spans.
    std::vector<unsigned char> areas(static_cast<std::size_t>(flat.TriangleCount()), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, flat.vertices.data(), flat.VertexCount(),
                            flat.triangles.data(), flat.TriangleCount(), areas.data());
    if (!rcRasterizeTriangles(&ctx, flat.vertices.data(), flat.VertexCount(), flat.triangles.data(), areas.data(),
                              flat.TriangleCount(), solid, cfg.walkableClimb)) {
        return false;
    }
    // Steps lower than the climb stay walkable; ledges and spans without head room do not.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, solid);
    // This has to follow the low-obstacle filter, which marks spans walkable again and would undo
    // the ledge result.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, solid);
    return true;
}

// Runs the Recast stages from voxels to polygons. Each one reads what the previous one stored, so
// the order is fixed, and the first failure ends the chain.
bool BuildPolygons(rcContext& ctx, rcHeightfield& solid, const rcConfig& cfg, rcPolyMesh& pmesh,
                   rcPolyMeshDetail& dmesh) {
    CompactHeightfield chf(rcAllocCompactHeightfield());
    ContourSet cset(rcAllocContourSet());
    if (!chf || !cset) return false;
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid, *chf)) return false;
    // Pulls the walkable area back from walls and edges by the agent's radius, so that paths can
    // later treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // rcBuildRegions() grows its regions from this distance field and fails without it.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    // The border size is 0 because the whole scene is one tile with no neighbours to join.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, pmesh)) return false;
    // The detail mesh takes its heights from the compact heightfield, so that must still be alive
    // here.
    return rcBuildPolyMeshDetail(&ctx, pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh);
}

// Packs both meshes into one Detour data block and hands that block to a new dtNavMesh. Null is
// returned with error set.
NavMeshPtr CreateDetourMesh(rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const BuildSettings& s,
                            std::string& error) {
    // Recast leaves the polygon flags for the caller to fill, and they must be set before the data
    // is packed.
    for (int i = 0; i < pmesh.npolys; ++i) {
        pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    // These are world units, unlike the cell counts of the same names in rcConfig.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = pmesh.cs;
    params.ch = pmesh.ch;
    // The bounding-volume tree lets box searches such as findNearestPoly() skip most polygons of
    // this single large tile.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "the navigation data could not be assembled (too many vertices for one mesh?)";
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA a successful init gives the block to the mesh. After a failure it
    // still belongs to this function and is freed here.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "the navigation data could not be loaded";
        return nullptr;
    }
    return mesh;
}

} // namespace

// This also frees the tile data that CreateDetourMesh() handed over.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

// Returns the first problem found, or an empty string for usable settings. The cell sizes must be
// above 0 because MakeConfig() divides by them; the finite tests keep NaN and infinity out of its
// int conversions.
std::string CheckSettings(const BuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.cellSize)) return "cellSize must be above 0";
    if (!positive(s.cellHeight)) return "cellHeight must be above 0";
    if (!positive(s.agentHeight)) return "agentHeight must be above 0";
    if (!std::isfinite(s.agentRadius) || s.agentRadius < 0.0f) return "agentRadius must not be negative";
    if (!std::isfinite(s.agentMaxClimb) || s.agentMaxClimb < 0.0f) return "agentMaxClimb must not be negative";
    if (!std::isfinite(s.agentMaxSlope) || s.agentMaxSlope < 0.0f || s.agentMaxSlope >= 90.0f) {
        return "agentMaxSlope must be at least 0 and below 90 degrees";
    }
    return {};
}

// Returns null exactly when error is not empty; CheckSettings() clears any old text on entry.
NavMeshPtr BuildNavMesh(const TriangleSoup& geometry, const BuildSettings& settings, std::string& error) {
    error = CheckSettings(settings);
    if (!error.empty()) return nullptr;
    const FlatGeometry flat = Flatten(geometry);
    if (flat.triangles.empty()) {
        error = "no static geometry to build from";
        return nullptr;
    }

    rcConfig cfg = MakeConfig(settings);
    UsedBounds(flat, cfg.bmin, cfg.bmax);
    // Head room above the highest floor, so that its spans are not cut off at the grid top.
    cfg.bmax[1] += settings.agentHeight;
    // Measured in double, as the difference of two large floats could overflow. At a cellSize of
    // 0.25, a scene of 1000 by 1000 units needs 4000 x 4000 = 16,000,000 cells and is refused,
    // since the limit is 4,194,304.
    const double width = std::ceil((static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs);
    const double depth = std::ceil((static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs);
    const double layers = std::ceil((static_cast<double>(cfg.bmax[1]) - cfg.bmin[1]) / cfg.ch);
    // Recast converts cell coordinates to int: a flat strip (depth 0) or a tower must not slip
    // past the area test, and nothing beyond the grid reaches a conversion, here or in Recast.
    if (std::max(width, 1.0) * std::max(depth, 1.0) > static_cast<double>(kMaxGridCells) || layers > kMaxGridLayers) {
        error = "the geometry spans " + std::to_string(width) + " x " + std::to_string(depth) + " x " +
                std::to_string(layers) + " cells (x " + std::to_string(cfg.bmin[0]) + ".." + std::to_string(cfg.bmax[0]) +
                ", y " + std::to_string(cfg.bmin[1]) + ".." + std::to_string(cfg.bmax[1]) + ", z " +
                std::to_string(cfg.bmin[2]) + ".." + std::to_string(cfg.bmax[2]) +
                "), beyond what one navigation grid covers; keep the scenery near the origin or use a larger cellSize";
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // rcCalcGridSize() rounds to the nearest cell, so a strip 0.1 wide with cells of 0.25 gives 0.
    // One cell is the least a heightfield can work with.
    cfg.width = std::max(cfg.width, 1);
    cfg.height = std::max(cfg.height, 1);

    LogContext ctx;
    Heightfield solid(rcAllocHeightfield());
    PolyMesh pmesh(rcAllocPolyMesh());
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!solid || !pmesh || !dmesh) {
        error = "out of memory";
        return nullptr;
    }
    // BuildPolygons() runs only if the voxels succeeded. Recast's own message goes to the log
    // through ctx, so the returned text stays general.
    if (!Rasterize(ctx, flat, cfg, *solid) || !BuildPolygons(ctx, *solid, cfg, *pmesh, *dmesh)) {
        error = "the navigation build failed";
        return nullptr;
    }
    // A build can succeed with no polygons, for example when every slope is too steep.
    // dtCreateNavMeshData() would refuse that too, but with a misleading message.
    if (pmesh->npolys == 0) {
        error = "the geometry has no walkable area for this agent";
        return nullptr;
    }
    return CreateDetourMesh(*pmesh, *dmesh, settings, error);
}

} // namespace engine::navigation_detail
