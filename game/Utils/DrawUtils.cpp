/*
 * Turns a box into twelve line segments and draws them in one of two ways: as gizmos in a single
 * colour, or as timed debug lines coloured by edge. Both go through Edges, whose order the
 * colouring depends on: 0 to 3 bottom, 4 to 7 top, 8 to 11 uprights.
 */
#include "Utils/DrawUtils.h"

#include <array>

#include "engine/render/Render.h"

namespace Quorvane::Utils::DrawUtils {

namespace {

using engine::Rgba;
using engine::Vec3;

struct Edge {
    Vec3 from;
    Vec3 to;
};

// Bottom face (x-,z-) (x+,z-) (x+,z+) (x-,z+) back to the start, the top face the same way, then
// the uprights at those four corners.
std::array<Edge, 12> Edges(const engine::Bounds& b) {
    const Vec3 lo = b.Min();
    const Vec3 hi = b.Max();
    // Only x and z matter here; the height of 0 is replaced by at() when an edge is built.
    const std::array<Vec3, 4> corners{Vec3{lo.x, 0, lo.z}, Vec3{hi.x, 0, lo.z}, Vec3{hi.x, 0, hi.z}, Vec3{lo.x, 0, hi.z}};
    auto at = [](const Vec3& corner, float y) { return Vec3{corner.x, y, corner.z}; };
    std::array<Edge, 12> edges;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3& a = corners[i];
        // The modulo closes the loop: corner 3 joins back to corner 0.
        const Vec3& c = corners[(i + 1) % 4];
        edges[i] = {at(a, lo.y), at(c, lo.y)};
        edges[4 + i] = {at(a, hi.y), at(c, hi.y)};
        edges[8 + i] = {at(a, lo.y), at(a, hi.y)};
    }
    return edges;
}

constexpr std::array<Rgba, 4> kFaceColors{Rgba{0, 0, 1, 1}, Rgba{1, 0, 0, 1}, Rgba{1, 0.92156863f, 0.015686275f, 1},
                                          Rgba{1, 0, 1, 1}};
constexpr std::array<Rgba, 4> kUprightColors{Rgba{1, 1, 1, 1}, Rgba{0.5f, 0.5f, 0.5f, 1}, Rgba{0, 1, 0, 1},
                                             Rgba{0, 1, 1, 1}};

void DrawLineColorGizmos(const Vec3& start, const Vec3& end, const Rgba& color) {
    // The gizmo colour is shared state, so it is put back for whatever draws next.
    const Rgba previous = engine::Gizmos::Color();
    engine::Gizmos::SetColor(color);
    engine::Gizmos::DrawLine(start, end);
    engine::Gizmos::SetColor(previous);
}

} // namespace

void DrawBoundsGizmos(const engine::Bounds& b, const Rgba& color) {
    for (const Edge& e : Edges(b)) DrawLineColorGizmos(e.from, e.to, color);
}

void DrawBounds(const engine::Bounds& b, float delay) {
    const auto edges = Edges(b);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // Bottom and top edges at the same place share a colour: edges 2 and 6 both take face
        // colour 2, while edge 9 takes upright colour 1.
        const Rgba& color = i < 8 ? kFaceColors[i % 4] : kUprightColors[i - 8];
        engine::DebugDraw::Line(edges[i].from, edges[i].to, color, delay);
    }
}

} // namespace Quorvane::Utils::DrawUtils
