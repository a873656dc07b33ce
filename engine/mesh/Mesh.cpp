/*
 * Generates primitive meshes and derives normals, tangents and bounds from vertex data. A
 * primitive function feeds quads, lathe rows or caps to a MeshBuilder, then calls Finish, which
 * fills in tangents and bounds. The builder appends vertices first and then triangles that index
 * them, and its Triangle step settles the winding from an outward hint, so the shape code need not
 * order corners itself. The Recalculate functions rewrite a mesh's arrays in place and mark it as
 * changed.
 */
#include "engine/mesh/Mesh.h"

#include <algorithm>
#include <cmath>

// Winding: every triangle (a, b, c) has Cross(b - a, c - a) pointing out of the solid, so physics,
// navigation (walkable floors face +y) and back-face culling all read one rule.

namespace engine {
namespace {

Vec3 AnyPerpendicular(const Vec3& n) {
    // The helper axis must not be nearly parallel to n, or the cross product would shrink toward
    // zero. For n = (0, 1, 0) the x axis is taken and the result is (0, 0, 1). A zero n gives a
    // zero product and falls back to Right.
    const Vec3 axis = std::fabs(n.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    const Vec3 t = Cross(axis, n).Normalized();
    return t.SqrLength() > 0.0f ? t : Vec3::Right();
}

// Builds a primitive one vertex and triangle at a time.
class MeshBuilder {
public:
    explicit MeshBuilder(const char* name) : mesh(std::make_shared<Mesh>()) { mesh->name = name; }

    // Appends to all three arrays together, which keeps their lengths equal; RecalculateTangents
    // relies on that to keep these normals and to use the texture coordinates. The returned index
    // is what Triangle expects.
    std::uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        mesh->uv.push_back(uv);
        return static_cast<std::uint32_t>(mesh->vertices.size() - 1);
    }

    // Degenerate triangles (the poles of a lathe, a capsule band of zero height) are dropped; the
    // rest are wound so that their face normal agrees with the outward hint.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& outward) {
        const auto& v = mesh->vertices;
        const Vec3 face = Cross(v[b] - v[a], v[c] - v[a]);
        // The cross product's length is twice the area, and it is compared squared, so the limit
        // is a length of about 1e-7. A right triangle with legs of 0.0001 (length 1e-8) is dropped
        // too.
        if (face.SqrLength() < 1e-14f) {
            return;
        }
        if (Dot(face, outward) < 0.0f) {
            std::swap(b, c);
        }
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }

    // A flat rectangle centred on `center`, spanned by u * halfU and v * halfV, facing Cross(u, v).
    void Quad(const Vec3& center, const Vec3& u, const Vec3& v, float halfU, float halfV) {
        // n is not normalised, so u and v must be perpendicular unit vectors for the stored
        // normals to have unit length.
        const Vec3 n = Cross(u, v);
        const auto corner = [&](float s, float t) {
            return Vertex(center + u * (s * halfU) + v * (t * halfV), n, {(s + 1.0f) * 0.5f, (t + 1.0f) * 0.5f});
        };
        const std::uint32_t a = corner(-1, -1);
        const std::uint32_t b = corner(1, -1);
        const std::uint32_t c = corner(1, 1);
        const std::uint32_t d = corner(-1, 1);
        Triangle(a, b, c, n);
        Triangle(a, c, d, n);
    }

    // A surface of revolution around y: each profile row is a ring at height y with radius r and the
    // outward normal (radial, up) of the surface there. Rows run from top to bottom.
    struct Row {
        float y;
        float radius;
        float normalRadial;
        float normalUp;
        float v;
    };
    void Lathe(const std::vector<Row>& rows, int segments) {
        const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
        // One column more than segments: the first and last columns share a position, but their u
        // is 0 and 1. Sharing one vertex there would squeeze the whole texture backwards into the
        // last segment.
        const auto columns = static_cast<std::uint32_t>(segments + 1);
        for (const Row& row : rows) {
            for (int j = 0; j <= segments; ++j) {
                const float theta = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
                const Vec3 dir{std::sin(theta), 0.0f, std::cos(theta)};
                // Normalising here lets a row give its normal at any length, as Cone does with its
                // height and radius.
                const Vec3 n = (dir * row.normalRadial + Vec3::Up() * row.normalUp).Normalized();
                Vertex(dir * row.radius + Vec3::Up() * row.y, n,
                       {static_cast<float>(j) / static_cast<float>(segments), row.v});
            }
        }
        for (std::uint32_t i = 0; i + 1 < rows.size(); ++i) {
            for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
                // With 16 segments there are 17 columns, so row 1, column 2 is first + 19 and the
                // vertex below it is first + 36.
                const std::uint32_t upper = first + i * columns + j;
                const std::uint32_t lower = upper + columns;
                // The normals at opposite corners are summed to give one hint for both triangles.
                // On a pole row two corners coincide, so one of the two has no area and Triangle
                // drops it.
                const Vec3 outward = mesh->normals[upper] + mesh->normals[lower + 1];
                Triangle(upper, lower, upper + 1, outward);
                Triangle(upper + 1, lower, lower + 1, outward);
            }
        }
    }

    // A flat disc at height y facing up (+1) or down (-1).
    void Cap(float y, float radius, float facing, int segments) {
        const Vec3 n{0.0f, facing, 0.0f};
        const std::uint32_t centre = Vertex({0.0f, y, 0.0f}, n, {0.5f, 0.5f});
        const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
        for (int j = 0; j <= segments; ++j) {
            const float theta = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const float s = std::sin(theta);
            const float c = std::cos(theta);
            // The caps need their own rim vertices because the side's share positions but not
            // normals. Multiplying by facing flips v on the lower cap, which gives both caps the
            // same bitangent sign.
            Vertex({s * radius, y, c * radius}, n, {0.5f + s * 0.5f, 0.5f + c * 0.5f * facing});
        }
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            // The fan runs from +z toward +x, which faces up; for the lower cap Triangle swaps the
            // corners.
            Triangle(centre, first + j, first + j + 1, n);
        }
    }

    std::shared_ptr<Mesh> Finish() {
        mesh->RecalculateTangents();
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    std::shared_ptr<Mesh> mesh;
};

int AtLeast(int value, int minimum) { return std::max(value, minimum); }

} // namespace

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
    } else {
        // Starts from a real vertex: a default box would pull the origin into the bounds of a mesh
        // that lies away from it.
        bounds = Bounds::FromMinMax(vertices.front(), vertices.front());
        for (const Vec3& v : vertices) {
            bounds.Encapsulate(v);
        }
    }
    MarkChanged();
}

void Mesh::RecalculateNormals() {
    // Unnormalised face normals weight each face by its area, so slivers barely bend a vertex.
    std::vector<Vec3> sum(vertices.size());
    // Stepping while t + 2 is in range ignores an incomplete last triple. The indices themselves
    // are not checked and must be below the vertex count.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t];
        const std::uint32_t b = indices[t + 1];
        const std::uint32_t c = indices[t + 2];
        const Vec3 face = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        sum[a] += face;
        sum[b] += face;
        sum[c] += face;
    }
    normals.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3 n = sum[i].Normalized();
        // A vertex used by no triangle, or whose faces cancel out, gets +y so that the normal
        // still has unit length.
        normals[i] = n.SqrLength() > 0.0f ? n : Vec3::Up();
    }
    MarkChanged();
}

void Mesh::RecalculateTangents() {
    // The tangents are built against the normals, so a missing or mismatched normal array is
    // rebuilt first, replacing what it held.
    if (normals.size() != vertices.size()) {
        RecalculateNormals();
    }
    const std::size_t count = vertices.size();
    std::vector<Vec3> uDir(count);
    std::vector<Vec3> vDir(count);
    if (uv.size() == count) {
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::uint32_t a = indices[t];
            const std::uint32_t b = indices[t + 1];
            const std::uint32_t c = indices[t + 2];
            const Vec3 e1 = vertices[b] - vertices[a];
            const Vec3 e2 = vertices[c] - vertices[a];
            const Vec2 d1 = uv[b] - uv[a];
            const Vec2 d2 = uv[c] - uv[a];
            // Twice the signed area of the triangle in texture space. Near zero the texture gives
            // no direction, and dividing by it would blow up.
            const float det = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(det) < 1e-12f) {
                continue;
            }
            const float r = 1.0f / det;
            // Solves for the directions in which u and v grow. With edges (2, 0, 0) and (0, 0, -2)
            // and texture steps (1, 0) and (0, 1), det is 1, su is (2, 0, 0) and sv is (0, 0, -2).
            const Vec3 su = (e1 * d2.y - e2 * d1.y) * r;
            const Vec3 sv = (e2 * d1.x - e1 * d2.x) * r;
            for (const std::uint32_t i : {a, b, c}) {
                uDir[i] += su;
                vDir[i] += sv;
            }
        }
    }
    tangents.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& n = normals[i];
        // Takes out the part along the normal, since summed directions from several faces need not
        // be perpendicular to it. With no usable texture coordinates the sum is zero and the
        // fallback below applies.
        Vec3 t = (uDir[i] - n * Dot(n, uDir[i])).Normalized();
        if (t.SqrLength() == 0.0f) {
            t = AnyPerpendicular(n);
        }
        // Negative where v runs against Cross(n, t), as on mirrored texture, so a shader can
        // rebuild the bitangent from normal, tangent and w.
        const float w = Dot(Cross(n, t), vDir[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = {t.x, t.y, t.z, w};
    }
    MarkChanged();
}

std::shared_ptr<Mesh> Mesh::Box(const Vec3& size) {
    MeshBuilder builder("Box");
    const Vec3 h = size * 0.5f;
    // Each face is spanned by (u, v) with Cross(u, v) the outward normal.
    builder.Quad({h.x, 0, 0}, {0, 0, -1}, {0, 1, 0}, h.z, h.y);
    builder.Quad({-h.x, 0, 0}, {0, 0, 1}, {0, 1, 0}, h.z, h.y);
    builder.Quad({0, 0, h.z}, {1, 0, 0}, {0, 1, 0}, h.x, h.y);
    builder.Quad({0, 0, -h.z}, {-1, 0, 0}, {0, 1, 0}, h.x, h.y);
    builder.Quad({0, h.y, 0}, {1, 0, 0}, {0, 0, -1}, h.x, h.z);
    builder.Quad({0, -h.y, 0}, {1, 0, 0}, {0, 0, 1}, h.x, h.z);
    return builder.Finish();
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    // Fewer than three segments enclose no volume, and a single ring would leave two poles with
    // nothing between them.
    segments = AtLeast(segments, 3);
    rings = AtLeast(rings, 2);
    std::vector<MeshBuilder::Row> rows;
    for (int i = 0; i <= rings; ++i) {
        const float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
        // The sine of a float pi is not exactly zero. Forcing it puts the last ring on one point,
        // so the pole's collapsed triangles are reliably dropped.
        const float s = i == rings ? 0.0f : std::sin(phi);
        const float c = std::cos(phi);
        rows.push_back({radius * c, radius * s, s, c, 1.0f - static_cast<float>(i) / static_cast<float>(rings)});
    }
    MeshBuilder builder("Sphere");
    builder.Lathe(rows, segments);
    return builder.Finish();
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments) {
    segments = AtLeast(segments, 4);
    // A capsule shorter than its two caps is a sphere.
    height = std::max(height, 2.0f * radius);
    // Distance from the origin to each cap's centre: radius 0.5 and height 2 give 0.5, and a
    // sphere gives 0.
    const float halfBody = height * 0.5f - radius;
    const int capRings = AtLeast(segments / 4, 2);
    std::vector<MeshBuilder::Row> rows;
    const auto addHemisphere = [&](float centreY, float fromPhi) {
        for (int k = 0; k <= capRings; ++k) {
            const float phi = fromPhi + 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings);
            // The poles are the first row of the upper half and the last row of the lower half;
            // their radius is forced to zero as in Sphere.
            const bool pole = (fromPhi == 0.0f && k == 0) || (fromPhi > 0.0f && k == capRings);
            const float s = pole ? 0.0f : std::sin(phi);
            const float c = std::cos(phi);
            const float y = centreY + radius * c;
            rows.push_back({y, radius * s, s, c, height > 0.0f ? (y + height * 0.5f) / height : 0.5f});
        }
    };
    // The upper half comes first so that the rows descend. Each half ends on its own equator, and
    // the lathe joins the two equators into the straight body, which has zero height for a sphere.
    addHemisphere(halfBody, 0.0f);
    addHemisphere(-halfBody, 0.5f * kPi);
    MeshBuilder builder("Capsule");
    builder.Lathe(rows, segments);
    return builder.Finish();
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    const float h = height * 0.5f;
    MeshBuilder builder("Cylinder");
    builder.Lathe({{h, radius, 1.0f, 0.0f, 1.0f}, {-h, radius, 1.0f, 0.0f, 0.0f}}, segments);
    builder.Cap(h, radius, 1.0f, segments);
    builder.Cap(-h, radius, -1.0f, segments);
    return builder.Finish();
}

// The apex gets one vertex per column, each with the slant normal of its side. For radius 1 and
// height 2 the slant runs along (-1, 2) and the normal is (2, 1) before scaling, perpendicular to
// it.
std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    MeshBuilder builder("Cone");
    // The slant's outward normal is perpendicular to the line from the rim (radius, 0) to the apex (0, height).
    builder.Lathe({{height, 0.0f, height, radius, 1.0f}, {0.0f, radius, height, radius, 0.0f}}, segments);
    builder.Cap(0.0f, radius, -1.0f, segments);
    return builder.Finish();
}

std::shared_ptr<Mesh> Mesh::Plane(const Vec2& size) {
    MeshBuilder builder("Plane");
    // Cross of +x and -z is +y, so the plane faces up and v grows toward -z.
    builder.Quad(Vec3::Zero(), {1, 0, 0}, {0, 0, -1}, size.x * 0.5f, size.y * 0.5f);
    return builder.Finish();
}

} // namespace engine
