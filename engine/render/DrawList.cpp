// The draw list: the scene worked out camera by camera into the plain data the back end draws.
// Everything that needs the scene (which renderers a camera sees, their matrices, materials, the
// camera-facing geometry of sprites and trails, the pass and the sort) happens here, headless too.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/Render.h"

namespace engine {
namespace {

Rgba Multiply(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

DrawVertex Vertex(const Vec3& p, const Rgba& c, float u = 0.0f, float v = 0.0f) { return {p, c, {u, v}}; }

DrawLight LightOf(const DirectionalLight* l) {
    // Intensity is folded into the colour, so the back end gets one ready value: colour 0.5 at
    // intensity 2 becomes 1. Ambient is passed on unscaled.
    if (l) {
        const Rgba c = l->color;
        return {l->Direction().Normalized(), {c.r * l->intensity, c.g * l->intensity, c.b * l->intensity, 1.0f}, l->ambient};
    }
    // A scene without a light still reads as solid shapes.
    return {Vec3{0.3f, -1.0f, 0.5f}.Normalized(), {0.8f, 0.8f, 0.8f, 1.0f}, {0.45f, 0.45f, 0.5f, 1.0f}};
}

// Builds the quad from two half-length vectors around the transform's position. A billboard takes
// them from the camera's axes and so faces it; otherwise the quad lies in the transform's right
// and forward plane. Width 2 at scale 3 gives a right vector of length 3.
std::vector<DrawVertex> SpriteQuad(const SpriteRenderer& sprite, const Camera& camera) {
    const Transform& t = sprite.GetTransform();
    const Vec3 scale = t.LossyScale();
    const Vec3 right = (sprite.billboard ? camera.GetTransform().Right() : t.Right()) * (0.5f * sprite.width * scale.x);
    const Vec3 up = (sprite.billboard ? camera.GetTransform().Up() : t.Forward()) * (0.5f * sprite.height * scale.y);
    Rgba color = sprite.color;
    if (const auto& material = sprite.GetSharedMaterial()) color = Multiply(color, material->DrawColor());
    const Vec3 c = t.Position();
    // Image rows run from the top, so the top edge samples v = 0.
    const DrawVertex a = Vertex(c - right - up, color, 0, 1);
    const DrawVertex b = Vertex(c + right - up, color, 1, 1);
    const DrawVertex d = Vertex(c + right + up, color, 1, 0);
    const DrawVertex e = Vertex(c - right + up, color, 0, 0);
    return {a, b, d, a, d, e};
}

// A ribbon turned towards the eye, fading with the age of each point; empty when there is none.
std::vector<DrawVertex> TrailRibbon(const TrailRenderer& trail, const Vec3& eye, float now) {
    const auto& points = trail.Points();
    // One point makes no segment, and a point's age is divided by trail.time further down, so zero
    // has to leave here.
    if (points.size() < 2 || trail.time <= 0.0f) return {};
    Rgba color = trail.color;
    float fade = 1.0f;
    if (const auto& material = trail.GetSharedMaterial()) {
        color = Multiply(color, material->DrawColor());
        fade = 1.0f - Clamp01(material->GetFloat("_DistortionBlend"));
    }
    if (fade <= 0.0f) return {};
    std::vector<DrawVertex> strip;
    strip.reserve(points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Both neighbours together give the ribbon's direction at this point. At the ends the
        // index is clamped, so the point stands in for its missing neighbour.
        const Vec3 prev = points[i == 0 ? 0 : i - 1].position;
        const Vec3 next = points[std::min(i + 1, points.size() - 1)].position;
        // u runs from the tail (0) to the head (1): the swoosh narrows and fades towards the tail.
        const float u = static_cast<float>(i) / static_cast<float>(points.size() - 1);
        const float halfWidth = 0.5f * LerpF(trail.endWidth, trail.width, u);
        // The cross product is at right angles to the path and to the line to the eye, so the
        // ribbon's width is seen face on.
        const Vec3 side = Cross(next - prev, eye - points[i].position).Normalized() * halfWidth;
        // Runs from 1 for a new point to 0 at an age of trail.time: with time 0.5, an age of 0.2
        // gives 0.6.
        const float life = Clamp01(1.0f - (now - points[i].time) / trail.time);
        const Rgba c{color.r, color.g, color.b, color.a * life * u * fade};
        strip.push_back(Vertex(points[i].position - side, c, u, 0));
        strip.push_back(Vertex(points[i].position + side, c, u, 1));
    }
    std::vector<DrawVertex> triangles;
    // n points make n - 1 segments of six vertices: 4 points give 8 strip entries and 3 * 6 = 18
    // vertices. The early return for fewer than two points keeps the subtraction from wrapping.
    triangles.reserve((strip.size() / 2 - 1) * 6);
    for (std::size_t i = 0; i + 3 < strip.size(); i += 2) {
        triangles.insert(triangles.end(), {strip[i], strip[i + 1], strip[i + 3], strip[i], strip[i + 3], strip[i + 2]});
    }
    return triangles;
}

// The hit blink is set on a model's last material, which is its outline while it has one: an
// outline's "_Switch" lights the whole figure, its surfaces too, in the outline's switch colour.
Rgba SurfaceColor(const Material& surface, const Material* blinker) {
    // The surface keeps its own colour when its switch is at least as strong as the outline's.
    // Otherwise its plain colour moves towards the outline's switch colour by s, with its alpha
    // kept, so a blink does not change how see-through it is.
    const Rgba own = surface.DrawColor();
    if (!blinker) return own;
    const float s = Clamp01(blinker->GetFloat("_Switch"));
    if (s <= Clamp01(surface.GetFloat("_Switch"))) return own;
    const Rgba base = surface.color;
    const Rgba& to = blinker->switchColor;
    return {LerpF(base.r, to.r, s), LerpF(base.g, to.g, s), LerpF(base.b, to.b, s), base.a};
}

// The comparison is strict and starts at 0, so an outline that is not switched on is passed over
// and a tie keeps the earlier one. Null means no blink. The pointer is borrowed from the
// renderer's material list.
const Material* OutlineBlinker(const std::vector<MaterialPtr>& materials) {
    const Material* best = nullptr;
    for (const auto& m : materials) {
        if (m && m->IsOutline() && m->GetFloat("_Switch") > (best ? best->GetFloat("_Switch") : 0.0f)) best = m.get();
    }
    return best;
}

// Makes one item per material and files it by how it must be drawn: opaque, outlines, transparent
// or one of the two faded lists. The caller's counter runs on across renderers, so order numbers
// do not repeat within a camera.
void AddMeshDraws(const MeshRenderer& renderer, float depth, std::uint32_t& order, CameraDraws& out) {
    const auto* filter = renderer.GetGameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    // NaN reads as nothing drawn, as 0 does.
    const float coverage = renderer.coverage >= 1.0f ? 1.0f : (renderer.coverage > 0.0f ? renderer.coverage : 0.0f);
    if (coverage <= 0.0f) return;
    bool first = true;
    Matrix4x4 model;
    const Material* blinker = OutlineBlinker(renderer.SharedMaterials());
    for (const auto& material : renderer.SharedMaterials()) {
        if (!material) continue;
        if (first) {
            model = LocalToWorldMatrix(renderer.GetTransform());
            first = false;
        }
        DrawItem item;
        item.kind = DrawKind::Mesh;
        item.mesh = filter->mesh;
        item.model = model;
        item.color = material->IsOutline() ? material->DrawColor() : SurfaceColor(*material, blinker);
        item.lit = material->lit && !material->IsOutline();
        item.receiveShadows = renderer.receiveShadows && item.lit;
        item.outlineWidth = material->outlineWidth;
        item.blended = material->IsBlended();
        item.depth = depth;
        item.order = order++;
        if (coverage < 1.0f) {
            // Partial coverage takes two routes. A blended item gets thinner, alpha 0.8 at
            // coverage 0.5 becoming 0.4, and goes on to the lists below. Others keep their alpha
            // and carry the coverage to the back end's screen pattern.
            if (item.blended) {
                item.color.a *= coverage;
            } else {
                item.coverage = coverage;
                (material->IsOutline() ? out.fadedOutlines : out.faded).push_back(std::move(item));
                continue;
            }
        }
        // Outline is tested before blended, so a blended outline lands here and not among the
        // sorted transparent items.
        if (material->IsOutline()) {
            out.outlines.push_back(std::move(item));
        } else if (item.blended) {
            out.transparent.push_back(std::move(item));
        } else {
            out.opaque.push_back(std::move(item));
        }
    }
}

CameraDraws BuildCameraDraws(const RenderSystem& system, const Camera& camera, float now) {
    CameraDraws out;
    const Matrix4x4 view = camera.WorldToCameraMatrix();
    out.viewProjection = camera.ProjectionMatrix() * view;
    out.clearFlags = camera.clearFlags;
    out.clearColor = camera.clearColor;
    const Vec3 eye = camera.GetTransform().Position();
    std::uint32_t order = 0;
    for (const Renderer* r : system.VisibleRenderers(camera)) {
        const float depth = view.MultiplyPoint(r->WorldBounds().center).z;
        if (const auto* mesh = dynamic_cast<const MeshRenderer*>(r)) {
            AddMeshDraws(*mesh, depth, order, out);
            continue;
        }
        DrawItem item;
        item.blended = true;
        item.depth = depth;
        if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(r)) {
            item.kind = DrawKind::Sprite;
            item.triangles = SpriteQuad(*sprite, camera);
            if (const Sprite* image = sprite->sprite.Get()) item.image.pixels = image->pixels;
        } else if (const auto* trail = dynamic_cast<const TrailRenderer*>(r)) {
            item.kind = DrawKind::Trail;
            item.triangles = TrailRibbon(*trail, eye, now);
            if (item.triangles.empty()) continue;
        } else if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(r)) {
            item.kind = DrawKind::Particles;
            item.additive = emitter->additive;
            emitter->AppendQuads(camera.GetTransform().Right(), camera.GetTransform().Up(), item.triangles);
            if (item.triangles.empty()) continue;
        } else {
            continue;
        }
        item.order = order++;
        out.transparent.push_back(std::move(item));
    }
    // Blending needs the farthest first, so depth 12 comes before depth 5. Equal depths, such as
    // two blended materials of one mesh, fall back to the order in which they were added.
    std::stable_sort(out.transparent.begin(), out.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    return out;
}

void AddLines(const std::vector<DebugLine>& lines, std::vector<DrawVertex>& out) {
    for (const auto& l : lines) {
        out.push_back(Vertex(l.from, l.color));
        out.push_back(Vertex(l.to, l.color));
    }
}

// --- the shadow map ---

// The part of the segment a..b with y in [y0, y1], when there is one.
void ClipToBand(const Vec3& a, const Vec3& b, float y0, float y1, std::vector<Vec3>& out) {
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float dy = b.y - a.y;
    // A nearly level segment would divide by almost zero below, so its height alone decides
    // whether it is kept whole or dropped.
    if (std::fabs(dy) < 1e-9f) {
        if (a.y < y0 || a.y > y1) return;
    } else {
        // Fractions of the way from a to b at which the two heights are crossed. From y = 10 to y
        // = -10 with the band 0 to 2 they are 0.5 and 0.4, reversed because the segment falls,
        // hence the swap.
        float ta = (y0 - a.y) / dy;
        float tb = (y1 - a.y) / dy;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return;
    }
    out.push_back(Lerp(a, b, t0));
    out.push_back(Lerp(a, b, t1));
}

// The corners of the camera's view between its near plane and `distance` ahead.
std::array<Vec3, 8> ViewCorners(const Camera& camera, float distance) {
    const Transform& t = camera.GetTransform();
    const float aspect = camera.Aspect();
    std::array<Vec3, 8> out;
    const float depths[2] = {camera.nearClipPlane, std::max(camera.nearClipPlane, distance)};
    for (int k = 0; k < 2; ++k) {
        const float d = depths[k];
        const float halfH = camera.orthographic ? camera.orthographicSize : d * std::tan(camera.fieldOfView * kDeg2Rad * 0.5f);
        const float halfW = halfH * aspect;
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i picks right over left, bit 1 top over bottom, and k far over near, so
            // corner 5 is far, right and bottom. The edge table in BuildShadow depends on this
            // numbering.
            const Vec3 local{(i & 1 ? halfW : -halfW), (i & 2 ? halfH : -halfH), d};
            out[static_cast<std::size_t>(k * 4 + i)] = t.Position() + t.Rotation() * local;
        }
    }
    return out;
}

// Maps the box to -1..1 on each axis, with n going to -1 and f to 1, so z keeps its direction.
// From l = -4 to r = 4 the x scale is 0.25. Opposite sides must differ, as their differences are
// divisors.
Matrix4x4 OrthoBox(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 m;
    m.m[0] = 2.0f / (r - l);
    m.m[5] = 2.0f / (t - b);
    m.m[10] = 2.0f / (f - n);
    m.m[12] = -(r + l) / (r - l);
    m.m[13] = -(t + b) / (t - b);
    m.m[14] = -(f + n) / (f - n);
    return m;
}

// One solid material is enough; outlines and blended materials alone cast nothing. A true result
// also means that the MeshFilter and its mesh exist, which BuildShadow relies on when it collects
// casters.
bool CastsShadow(const MeshRenderer& renderer) {
    if (!renderer.castShadows) return false;
    const auto* filter = renderer.GetGameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return false;
    return std::any_of(renderer.SharedMaterials().begin(), renderer.SharedMaterials().end(),
                       [](const MaterialPtr& m) { return m && !m->IsOutline() && !m->IsBlended(); });
}

// One map for the main light, fitted to the part of the camera's view (up to shadowDistance ahead)
// that lies in the height band of the scene's meshes: for a camera looking down at the ground that
// is far smaller than the whole view, so the map's texels stay small. The fit moves in whole texels,
// so shadows do not shimmer while the camera follows the player.
DrawShadow BuildShadow(const RenderSystem& system, const Camera& camera, const DirectionalLight& light) {
    DrawShadow out;
    const std::vector<Renderer*> visible = system.VisibleRenderers(camera);
    std::vector<const MeshRenderer*> meshes;
    float y0 = 0.0f;
    float y1 = 0.0f;
    for (const Renderer* r : visible) {
        const auto* mesh = dynamic_cast<const MeshRenderer*>(r);
        if (!mesh || !mesh->GetMesh()) continue;
        const Bounds b = mesh->WorldBounds();
        // The first mesh sets the band outright. Taking the minimum with the starting 0 would
        // stretch the band down to height 0 for a scene far above it.
        y0 = meshes.empty() ? b.Min().y : std::min(y0, b.Min().y);
        y1 = meshes.empty() ? b.Max().y : std::max(y1, b.Max().y);
        meshes.push_back(mesh);
    }
    if (meshes.empty()) return out;

    const auto corners = ViewCorners(camera, std::min(camera.farClipPlane, light.shadowDistance));
    // Corners that differ in one bit share an edge: four near, four far and four joining them. The
    // corners of the view's slice inside the band lie on these edges, so clipping the edges is
    // enough to bound it.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::vector<Vec3> points;
    for (const auto& e : kEdges) ClipToBand(corners[static_cast<std::size_t>(e[0])], corners[static_cast<std::size_t>(e[1])], y0, y1, points);
    if (points.empty()) return out;

    const Vec3 direction = light.Direction().Normalized();
    // The up hint must not run along the light's direction, so a nearly vertical light uses the z
    // axis.
    const Quat rotation = Quat::LookRotation(direction, std::fabs(direction.y) > 0.99f ? Vec3{0, 0, 1} : Vec3::Up());
    // Rotation without translation: light-space coordinates then stay put as the camera moves,
    // which the texel snapping below needs.
    const Matrix4x4 view = Matrix4x4::TRS({}, rotation, Vec3::One()).Inverse();
    Vec3 lo = view.MultiplyPoint(points.front());
    Vec3 hi = lo;
    for (const Vec3& p : points) {
        const Vec3 v = view.MultiplyPoint(p);
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // A square map in half-unit steps of size, placed on its own texel grid.
    const float size = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) * 2.0f + 0.5f) * 0.5f;
    // A span of 7.3 gives a size of ceil(15.1) / 2 = 8, so small changes of the view mostly leave
    // the size, and with it the texel, as they were. The added 0.5 leaves at least a quarter unit
    // spare.
    const float texel = size / static_cast<float>(RenderSystem::kShadowMapSize);
    // Rounding the centre down to a whole texel moves the map in texel steps: with a texel of
    // 0.01, 3.456 becomes 3.45.
    const float cx = std::floor((lo.x + hi.x) * 0.5f / texel) * texel;
    const float cy = std::floor((lo.y + hi.y) * 0.5f / texel) * texel;
    const float half = size * 0.5f;

    // Casters anywhere towards the light may throw a shadow into the box, so its near side moves to
    // take them in.
    float nearZ = lo.z;
    // Goes through the system's renderers and not the visible ones, since something outside the
    // view can still throw a shadow into it.
    for (const Renderer* r : system.Renderers()) {
        const auto* mesh = dynamic_cast<const MeshRenderer*>(r);
        if (!mesh || !mesh->IsActiveAndEnabled() || !camera.Draws(mesh->GetGameObject().Layer()) || !CastsShadow(*mesh)) continue;
        const Bounds b = mesh->WorldBounds();
        const Vec3 c = view.MultiplyPoint(b.center);
        const float radius = b.extents.Length();
        if (c.x + radius < cx - half || c.x - radius > cx + half || c.y + radius < cy - half || c.y - radius > cy + half) continue;
        if (c.z - radius > hi.z) continue; // wholly beyond what is seen
        // Light-space z grows away from the light. With lo.z at 10, a caster centred at 4 with
        // radius 1 pulls the near side to 3.
        nearZ = std::min(nearZ, c.z - radius);
        DrawItem item;
        item.kind = DrawKind::Mesh;
        item.mesh = mesh->GetGameObject().GetComponent<MeshFilter>()->mesh;
        item.model = LocalToWorldMatrix(mesh->GetTransform());
        out.casters.push_back(std::move(item));
    }
    out.enabled = true;
    out.strength = Clamp01(light.shadowStrength);
    out.texelSize = texel;
    // Half a unit is added at both ends of the depth range, so surfaces exactly at its limits are
    // not clipped.
    out.viewProjection = OrthoBox(cx - half, cx + half, cy - half, cy + half, nearZ - 0.5f, hi.z + 0.5f) * view;
    return out;
}

} // namespace

// Adding a source twice keeps one entry. The address is stored, so a source must stay alive until
// it is removed.
void RenderSystem::AddOverlaySource(IOverlaySource& source) {
    if (std::find(overlaySources.begin(), overlaySources.end(), &source) == overlaySources.end()) {
        overlaySources.push_back(&source);
    }
}

void RenderSystem::RemoveOverlaySource(const IOverlaySource& source) { std::erase(overlaySources, &source); }

DrawList RenderSystem::BuildDrawList() {
    DrawList list;
    std::vector<const Camera*> active;
    for (const Camera* c : cameras) {
        if (c->IsActiveAndEnabled()) active.push_back(c);
    }
    // Lower depth draws first, so later cameras land on top; equal depths keep their order in the
    // cameras list.
    std::stable_sort(active.begin(), active.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const float now = world.GameTime();
    list.cameras.reserve(active.size());
    for (const Camera* camera : active) {
        list.cameras.push_back(BuildCameraDraws(*this, *camera, now));
        // Two loops, so the sources are all prepared for this camera before the first one appends.
        // The camera's entry must already be in the list, as the overlay is written into it.
        for (IOverlaySource* source : overlaySources) source->PrepareOverlay(*camera);
        for (const IOverlaySource* source : overlaySources) source->AppendOverlay(*camera, list.cameras.back().overlay);
    }
    list.light = LightOf(MainLight());
    const DirectionalLight* sun = MainLight();
    if (sun && sun->IsActiveAndEnabled() && sun->shadowStrength > 0.0f) {
        const Camera* fit = nullptr;
        for (const Camera* c : active) {
            if (c->isMain) {
                fit = c;
                break;
            }
        }
        // Without a main camera the map is fitted to the first one drawn; with no active camera
        // there is no map.
        if (!fit && !active.empty()) fit = active.front();
        if (fit) list.shadow = BuildShadow(*this, *fit, *sun);
    }
    list.batched = batching;
    list.coarseShadows = coarseShadows;
    list.coarseSmallParts = coarseSmallParts;
    AddLines(debugLines, list.lines);
    if (drawGizmos) AddLines(gizmoLines, list.lines);
    return list;
}

} // namespace engine
