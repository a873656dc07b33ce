// The draw list: the scene worked out camera by camera into the plain data the back end draws.
// Everything that needs the scene (which renderers a camera sees, their matrices, materials, the
// camera-facing geometry of sprites and trails, the pass and the sort) happens here, headless too.
#include <algorithm>
#include <cmath>

#include "engine/render/Render.h"

namespace engine {
namespace {

Rgba Multiply(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

DrawVertex Vertex(const Vec3& p, const Rgba& c, float u = 0.0f, float v = 0.0f) { return {p, c, {u, v}}; }

DrawLight LightOf(const DirectionalLight* l) {
    if (l) {
        const Rgba c = l->color;
        return {l->Direction().Normalized(), {c.r * l->intensity, c.g * l->intensity, c.b * l->intensity, 1.0f}, l->ambient};
    }
    // A scene without a light still reads as solid shapes.
    return {Vec3{0.3f, -1.0f, 0.5f}.Normalized(), {0.8f, 0.8f, 0.8f, 1.0f}, {0.45f, 0.45f, 0.5f, 1.0f}};
}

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
        const Vec3 prev = points[i == 0 ? 0 : i - 1].position;
        const Vec3 next = points[std::min(i + 1, points.size() - 1)].position;
        // u runs from the tail (0) to the head (1): the swoosh narrows and fades towards the tail.
        const float u = static_cast<float>(i) / static_cast<float>(points.size() - 1);
        const float halfWidth = 0.5f * LerpF(trail.endWidth, trail.width, u);
        const Vec3 side = Cross(next - prev, eye - points[i].position).Normalized() * halfWidth;
        const float life = Clamp01(1.0f - (now - points[i].time) / trail.time);
        const Rgba c{color.r, color.g, color.b, color.a * life * u * fade};
        strip.push_back(Vertex(points[i].position - side, c, u, 0));
        strip.push_back(Vertex(points[i].position + side, c, u, 1));
    }
    std::vector<DrawVertex> triangles;
    triangles.reserve((strip.size() / 2 - 1) * 6);
    for (std::size_t i = 0; i + 3 < strip.size(); i += 2) {
        triangles.insert(triangles.end(), {strip[i], strip[i + 1], strip[i + 3], strip[i], strip[i + 3], strip[i + 2]});
    }
    return triangles;
}

void AddMeshDraws(const MeshRenderer& renderer, float depth, std::uint32_t& order, CameraDraws& out) {
    const auto* filter = renderer.GetGameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    bool first = true;
    Matrix4x4 model;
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
        item.color = material->DrawColor();
        item.lit = material->lit && !material->IsOutline();
        item.outlineWidth = material->outlineWidth;
        item.blended = material->IsBlended();
        item.depth = depth;
        item.order = order++;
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
            if (const Sprite* image = sprite->sprite.Get()) item.image = image->path;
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

} // namespace

void RenderSystem::AddOverlaySource(const IOverlaySource& source) {
    if (std::find(overlaySources.begin(), overlaySources.end(), &source) == overlaySources.end()) {
        overlaySources.push_back(&source);
    }
}

void RenderSystem::RemoveOverlaySource(const IOverlaySource& source) { std::erase(overlaySources, &source); }

DrawList RenderSystem::BuildDrawList() const {
    DrawList list;
    std::vector<const Camera*> active;
    for (const Camera* c : cameras) {
        if (c->IsActiveAndEnabled()) active.push_back(c);
    }
    std::stable_sort(active.begin(), active.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const float now = world.GameTime();
    list.cameras.reserve(active.size());
    for (const Camera* camera : active) {
        list.cameras.push_back(BuildCameraDraws(*this, *camera, now));
        for (const IOverlaySource* source : overlaySources) source->AppendOverlay(*camera, list.cameras.back().overlay);
    }
    list.light = LightOf(MainLight());
    AddLines(debugLines, list.lines);
    if (drawGizmos) AddLines(gizmoLines, list.lines);
    return list;
}

} // namespace engine
