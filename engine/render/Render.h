// Rendering: materials, mesh/sprite/trail renderers, cameras, the directional light, debug lines
// and the render system that draws them in phase 9 of the frame.
//
// The render system has two back ends. Without one started (headless) nothing is drawn, yet every
// query works: cameras project, renderers keep their materials, trails record their positions,
// particle emitters simulate their particles.
// With OpenGL (3.3 core) started, each frame is drawn into an offscreen target of the render size
// (720x1280, portrait, unless changed); in a window that target is then scaled to fit the window.
// Screenshots read that target, so they do not depend on the window size and are byte-identical for
// the same scene on the same GL implementation.
//
// Conventions: x right, y up, z forward; a camera looks along its transform's +z. Screen points are
// in pixels of the render size with the origin at the bottom-left. Meshes are wound so that
// Cross(b - a, c - a) points out of the solid (see engine/mesh/Mesh.h); back faces are culled.
//
// Drawing order of one camera: opaque surfaces, outlines, the surfaces and outlines of mesh
// renderers drawn in part (coverage below 1), debug lines, then blended surfaces (meshes with a
// blended material, sprites, trails, particles) sorted back to front. A blended mesh first lays down
// its own depth, so a fading figure shows only its nearest surface, not its insides.
//
// The picture: the target is multisampled (4x unless changed) and resolved before it is read or
// shown. The main light casts shadows into one shadow map fitted to what the main camera sees
// (shadowDistance ahead of it), filtered over a few taps; renderers cast and receive by their flags.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/Sprite.h"
#include "engine/core/FrameImage.h"
#include "engine/core/Layers.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/mesh/Mesh.h"
#include "engine/tween/Tween.h"

namespace engine {

class Window;

// Column-major 4x4 matrix (m[column * 4 + row]), acting on column vectors.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);
    // Maps view space (z forward, from near to far) to GL clip space.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
    // halfHeight: half the height of the view in world units.
    static Matrix4x4 Orthographic(float halfHeight, float aspect, float nearClip, float farClip);

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vec4 operator*(const Vec4& v) const;
    Vec3 MultiplyPoint(const Vec3& p) const;  // with the perspective divide
    Vec3 MultiplyVector(const Vec3& v) const; // upper 3x3 only
    Matrix4x4 Inverse() const;                // general inverse; identity when singular
};

// Floats by name ("_Switch", "_DistortionBlend"), in the order they were first set.
struct MaterialFloats {
    std::vector<std::pair<std::string, float>> values;
};

// A surface look shared by every renderer that lists it (see Renderer::Materials for per-instance
// copies). A material is either a surface (lit or flat colour) or, with outlineWidth > 0, an outline:
// back faces pushed out along the mesh's tangent channel, which holds smoothed normals for models
// prepared for outlines, drawn in outlineColor.
//
// Floats the renderer reads: "_Switch" (0..1) blends the drawn colour towards switchColor (the hit
// blink); "_DistortionBlend" (0..1) on a trail's material fades the trail out as it nears 1.
class Material {
public:
    std::string name;
    Rgba color;
    // Blended (and sorted back to front) when set, or whenever color.a < 1.
    bool transparent = false;
    // Unlit surfaces show their colour as is.
    bool lit = true;
    float outlineWidth = 0.0f; // world units along the tangent channel; > 0 makes an outline material
    Rgba outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba switchColor{1.0f, 1.0f, 1.0f, 1.0f};

    Material() = default;
    explicit Material(const Rgba& c) : color(c) {}

    // The colour this material draws before "_Switch": the outline colour for an outline material.
    // Tweens and fades go through these, so one helper serves surfaces and outlines alike.
    Rgba GetDrawnColor() const { return IsOutline() ? outlineColor : color; }
    void SetDrawnColor(const Rgba& c);
    float GetAlpha() const { return GetDrawnColor().a; }
    void SetAlpha(float alpha);

    void SetFloat(std::string_view property, float value);
    // fallback when the property was never set.
    float GetFloat(std::string_view property, float fallback = 0.0f) const;
    bool HasFloat(std::string_view property) const;
    const MaterialFloats& Floats() const { return floats; }

    bool IsOutline() const { return outlineWidth > 0.0f; }
    bool IsBlended() const;
    // The colour this material draws in this frame: colour or outline colour, after "_Switch".
    Rgba DrawColor() const;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    static void Describe(TypeBuilder<Material>& t);

private:
    MaterialFloats floats;
};

using MaterialPtr = std::shared_ptr<Material>;

template <>
struct Codec<MaterialFloats> {
    // {"_Switch": 0, ...}
    static void Read(const Json& j, MaterialFloats& v, ReadContext& ctx);
    static Json Write(const MaterialFloats& v, WriteContext& ctx);
    static void Copy(const MaterialFloats& s, MaterialFloats& d, CloneContext&) { d = s; }
};

// A material in content, any of:
//   "materials/Skin.json"                   a Material asset, shared by everything that names it
//   "#ff2020" or [1, 0.1, 0.1]              a new lit material of that colour
//   {"color": [1, 0, 0], "outlineWidth": 0.03, "transparent": true, "floats": {"_Switch": 0}}
// Instancing shares the material, as it shares any asset.
template <>
struct Codec<MaterialPtr> {
    static void Read(const Json& j, MaterialPtr& v, ReadContext& ctx);
    static Json Write(const MaterialPtr& v, WriteContext& ctx);
    static void Copy(const MaterialPtr& s, MaterialPtr& d, CloneContext&) { d = s; }
};

// A mesh in content: {"primitive": "Box", "size": [2, 1, 2]}, {"primitive": "Sphere", "radius":
// 0.5, "segments": 16, "rings": 12}, Capsule/Cylinder/Cone with "radius", "height", "segments",
// Plane with "size": [x, z]. Instancing shares the mesh.
template <>
struct Codec<std::shared_ptr<Mesh>> {
    static void Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& ctx);
    static Json Write(const std::shared_ptr<Mesh>& v, WriteContext& ctx);
    static void Copy(const std::shared_ptr<Mesh>& s, std::shared_ptr<Mesh>& d, CloneContext&) { d = s; }
};

// Base of everything drawn. Holds the materials; sorting and culling use the object's layer.
class Renderer : public Component {
public:
    // The list as authored: changing one of these materials changes every renderer that shares it.
    const std::vector<MaterialPtr>& SharedMaterials() const { return materials; }
    void SetSharedMaterials(std::vector<MaterialPtr> list);
    MaterialPtr GetSharedMaterial() const { return materials.empty() ? nullptr : materials.front(); }
    void SetSharedMaterial(MaterialPtr material);

    // By index, as a skin swaps its looks (0 the surface, 1 the outline). Null when there is none.
    MaterialPtr GetSharedMaterial(std::size_t index) const { return index < materials.size() ? materials[index] : nullptr; }
    // Replaces the material at index; throws std::out_of_range past the end.
    void SetSharedMaterial(std::size_t index, MaterialPtr material);
    // Inserts before index (index == count appends); throws std::out_of_range past the end.
    void InsertSharedMaterial(std::size_t index, MaterialPtr material);
    // False, changing nothing, when there is no material at index.
    bool RemoveSharedMaterial(std::size_t index);

    // The list with every material this renderer does not own yet replaced by its own copy, made on
    // first access; later calls return the same copies. Changing them changes only this renderer.
    const std::vector<MaterialPtr>& Materials();
    // Assigns a list as is; the materials in it count as this renderer's own.
    void SetMaterials(std::vector<MaterialPtr> list);
    MaterialPtr GetMaterial();
    // This renderer's own copy of the material at index (see Materials); null when there is none.
    MaterialPtr GetMaterial(std::size_t index);

    // Shadows of the main light: cast into the shadow map, darkened by it where it falls.
    bool castShadows = true;
    bool receiveShadows = true;

    // World-space box of what is drawn (for sorting); empty when there is nothing.
    virtual Bounds WorldBounds() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Renderer>& t);

protected:
    Renderer() = default;

private:
    std::vector<MaterialPtr> materials;
    std::vector<MaterialPtr> owned; // copies made (or assigned) by this renderer
};

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    static void Describe(TypeBuilder<MeshFilter>& t);
};

// Draws the MeshFilter's mesh on the same object once per material (a model's outline is its
// second material).
class MeshRenderer : public Renderer {
public:
    // The share of its pixels the renderer draws, 0..1 (not content: the game sets it while it
    // runs). Below 1 its opaque surfaces and outlines keep only the pixels of a fixed screen pattern
    // that the share admits, the same pixels for both, so what stands behind shows through the rest:
    // a fade that needs no sorting, keeps its depth where it draws and still casts its shadow.
    // Blended materials take the share into their alpha instead. At 0 nothing is drawn in the view;
    // the shadow stays.
    float coverage = 1.0f;

    const Mesh* GetMesh() const;
    Bounds WorldBounds() const override;
    static void Describe(TypeBuilder<MeshRenderer>& t);
};

// A textured quad of width x height world units, tinted by color (times the first material's colour, if
// any). Billboards face the camera; flat sprites lie in the object's xz plane, facing its up axis.
// Always blended.
class SpriteRenderer : public Renderer {
public:
    AssetRef<Sprite> sprite; // none: a plain quad of the colour
    Rgba color;
    float width = 1.0f;
    float height = 1.0f;
    bool billboard = true;

    Bounds WorldBounds() const override;
    static void Describe(TypeBuilder<SpriteRenderer>& t);
};

// A ribbon through the recent world positions of its object, facing the camera, fading from the
// head (color) to the tail (transparent). Positions older than `time` seconds of game time go.
// The ribbon narrows from `width` at the head to `endWidth` at the tail and fades along its length
// as well as with age, so a swing reads as a swoosh. While `emitting` is off no new positions are
// recorded and the old ones age out; switching it on again starts a fresh ribbon.
class TrailRenderer : public Renderer {
public:
    float time = 0.5f;
    float width = 0.2f;
    float endWidth = 0.0f;
    Rgba color;
    float minVertexDistance = 0.05f;
    bool emitting = true;

    struct Point {
        Vec3 position;
        float time;
    };
    const std::vector<Point>& Points() const { return points; }
    void Clear() { points.clear(); }
    // Records the object's position now (the renderer does it each LateUpdate).
    void Sample();

    // A pooled object must not streak from where it was last used.
    void OnEnable() override;
    void LateUpdate() override { Sample(); }
    Bounds WorldBounds() const override;
    static void Describe(TypeBuilder<TrailRenderer>& t);

private:
    std::vector<Point> points;
    bool wasEmitting = true;
};

// --- particles ---
// A particle emitter: many small camera-facing quads, born at the object and then simulated in
// world space (moving the object later does not drag its particles along). It simulates in its
// LateUpdate from the frame time, headless too; the draw list turns its live particles into one
// blended item of triangles (DrawKind::Particles) in the transparent pass, drawn with a soft round
// dot, added to the picture when `additive` is set, blended over it otherwise.
//
// Emission runs for `duration` seconds from Play (again and again when `looping`): `rateOverTime`
// particles per second, plus each burst's `count` at its `time` into the cycle; never more than
// `maxParticles` alive. A particle flies off at a random speed in a random direction inside a
// cone of `spreadAngle` degrees around the object's up (or forward) axis, from a random point
// inside `radius`, falls with `gravity` (world units/s² downwards; negative rises), slows by `drag`
// (share of its speed lost per second) and dies after its lifetime. Its colour is its start colour
// (a random mix of startColor and startColorMax when that is set) times the colour over its life;
// its size is its start size times the size over its life (world units: the object's scale does
// not change it); its colour is also tinted by the material colour, if any.
// Random draws come from the emitter's own stream, seeded from the world's random source on each
// Play, so a seeded run repeats particle for particle.
//
// Content form (ranges are a number or [min, max]):
//   {"type": "ParticleEmitter", "fields": {
//      "duration": 0.2, "looping": false, "playOnEnable": true, "maxParticles": 40,
//      "rateOverTime": 0, "bursts": [{"time": 0, "count": 14}],
//      "lifetime": [0.25, 0.4], "speed": [3, 6], "size": [0.08, 0.14],
//      "axis": "up", "spreadAngle": 70, "radius": 0.05, "gravity": 6, "drag": 2,
//      "startColor": "#ffffff", "startColorMax": "#ffe066",
//      "colorOverLife": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 0.6, 0.1, 0]}],
//      "sizeOverLife": [{"time": 0, "size": 1}, {"time": 1, "size": 0.3}],
//      "additive": true}}
// A gradient or size curve without keys is 1 throughout; between keys it is linear, before the
// first and after the last it holds. Keys must be in rising time order.
struct DrawVertex;

struct ParticleRange {
    float min = 1.0f;
    float max = 1.0f;
};

struct ParticleBurst {
    float time = 0.0f; // seconds into the cycle
    int count = 1;
    static void Describe(TypeBuilder<ParticleBurst>& t);
};

struct ParticleColorKey {
    float time = 0.0f; // share of the particle's life, 0..1
    Rgba color;
    static void Describe(TypeBuilder<ParticleColorKey>& t);
};

struct ParticleSizeKey {
    float time = 0.0f; // share of the particle's life, 0..1
    float size = 1.0f; // times the start size
    static void Describe(TypeBuilder<ParticleSizeKey>& t);
};

template <>
struct Codec<ParticleRange> {
    static void Read(const Json& j, ParticleRange& v, ReadContext& ctx);
    static Json Write(const ParticleRange& v, WriteContext& ctx);
    static void Copy(const ParticleRange& s, ParticleRange& d, CloneContext&) { d = s; }
};

class ParticleEmitter : public Renderer {
public:
    // emission
    float duration = 1.0f;
    bool looping = false;
    bool playOnEnable = true;
    int maxParticles = 100;
    float rateOverTime = 0.0f;
    std::vector<ParticleBurst> bursts;
    // each particle
    ParticleRange lifetime{1.0f, 1.0f};
    ParticleRange speed{1.0f, 1.0f};
    ParticleRange size{0.1f, 0.1f};
    std::string axis = "up"; // "up" or "forward": the object axis the cone opens around
    float spreadAngle = 25.0f;
    float radius = 0.0f;
    float gravity = 0.0f;
    float drag = 0.0f;
    Rgba startColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::optional<Rgba> startColorMax;
    std::vector<ParticleColorKey> colorOverLife;
    std::vector<ParticleSizeKey> sizeOverLife;
    bool additive = false;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        Rgba color;     // start colour
        float size = 0; // start size
        float age = 0;
        float lifetime = 1;
    };

    // Starts emission from the beginning of its cycle, with a fresh random stream; particles
    // already alive carry on.
    void Play();
    // Ends emission; particles already alive carry on until they die.
    void Stop();
    // Removes every particle at once.
    void Clear();
    // Emission is running.
    bool IsEmitting() const { return emitting; }
    // Emitting, or particles still alive.
    bool IsAlive() const { return emitting || !particles.empty(); }
    float PlayTime() const { return playTime; } // seconds since Play
    const std::vector<Particle>& Particles() const { return particles; }
    std::size_t ParticleCount() const { return particles.size(); }
    // One step of dt seconds: ages, moves and retires particles, then emits (the frame loop calls
    // it from LateUpdate with the frame time).
    void Simulate(float dt);

    // The colour and size a particle shows now (before the material colour).
    Rgba ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    // Two triangles per live particle, spanned by the camera's right and up axes.
    void AppendQuads(const Vec3& cameraRight, const Vec3& cameraUp, std::vector<DrawVertex>& out) const;

    // Enabling plays afresh when playOnEnable is set; disabling drops every particle and stops.
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    Bounds WorldBounds() const override;
    static void Describe(TypeBuilder<ParticleEmitter>& t);

private:
    void Emit(int count);
    float RandomValue();
    float RandomRange(const ParticleRange& r) { return LerpF(r.min, r.max, RandomValue()); }

    std::vector<Particle> particles;
    Bounds bounds;
    float playTime = 0.0f;
    float cycleTime = 0.0f;
    bool emitting = false;
    std::uint64_t randomState = 0;
};

struct ScreenRay {
    Vec3 origin;
    Vec3 direction; // unit
};

enum class CameraClear : std::int32_t { SolidColor = 0, DepthOnly = 1, Nothing = 2 };

class Camera : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    LayerMask cullingMask = Layers::kEverything;
    Rgba clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClear clearFlags = CameraClear::SolidColor;
    bool orthographic = false;
    float orthographicSize = 5.0f; // half the view height in world units
    float depth = 0.0f;            // cameras draw in rising depth order
    bool isMain = false;

    // The first enabled main camera of the current world, in enabling order; null when none.
    static Camera* Main();

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // Pixels from the bottom-left of the render target; z is the distance in front of the camera
    // along its forward axis (negative behind it).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const; // x, y in 0..1 across the view
    // The ray from the camera through a screen point (pixels, bottom-left origin).
    ScreenRay ScreenPointToRay(const Vec2& screen) const;
    bool Draws(int layer) const { return Layers::Contains(cullingMask, layer); }

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<Camera>& t);
};

class DirectionalLight : public Component {
public:
    Rgba color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
    Rgba ambient{0.42f, 0.44f, 0.5f, 1.0f};
    // 0 casts no shadows; 1 leaves only the ambient light in them.
    float shadowStrength = 0.6f;
    // How far ahead of the main camera shadows are drawn; the map covers that much of the view.
    float shadowDistance = 40.0f;

    // The way the light travels: the object's forward axis.
    Vec3 Direction() const { return GetTransform().Forward(); }

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<DirectionalLight>& t);
};

struct DebugLine {
    Vec3 from;
    Vec3 to;
    Rgba color;
    float expiresAt; // game time; a line is drawn at least once
};

// Lines drawn by the renderer of the current world for a while (game time). Without a world they
// are dropped.
namespace DebugDraw {
void Line(const Vec3& from, const Vec3& to, const Rgba& color = {1, 1, 1, 1}, float seconds = 0.0f);
} // namespace DebugDraw

// Editor-style lines: kept until the end of the next render, drawn only when the render system's
// drawGizmos is set (they are a development aid, not part of the game's picture).
namespace Gizmos {
Rgba Color();
void SetColor(const Rgba& color);
void DrawLine(const Vec3& from, const Vec3& to);
} // namespace Gizmos

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PNG file of an image; throws RenderError, saying why, when it cannot be written.
void WritePng(const FrameImage& image, const std::filesystem::path& file);
// RGBA pixels of a PNG file; empty on failure (width 0).
FrameImage ReadPng(const std::filesystem::path& file);

// --- what a frame draws ---
// The render system works out each frame's drawing from the scene as plain data: the back end is
// handed only this list and draws it as it stands, and the order can be checked without one.

// A vertex of unlit geometry (sprites, trails, lines), in world space.
struct DrawVertex {
    Vec3 position;
    Rgba color;
    Vec2 uv;
};

enum class DrawKind : std::int32_t { Mesh = 0, Sprite = 1, Trail = 2, Particles = 3 };

// What a draw samples: pixels the back end uploads once per version (a sprite's, decoded when the
// content was loaded; a glyph atlas made at run time), or none (plain colour). The back end keeps a
// texture while the pixels live; it never reads a file.
struct DrawImage {
    std::shared_ptr<const FrameImage> pixels; // rows from the top, as FrameImage
    std::uint64_t version = 0;                // grows whenever pixels change, so a back end re-uploads
};

// One draw: a mesh with one of its renderer's materials, or a sprite's, trail's or particle
// emitter's triangles.
struct DrawItem {
    DrawKind kind = DrawKind::Mesh;
    std::shared_ptr<const Mesh> mesh;  // Mesh: drawn through model
    Matrix4x4 model;                   // Mesh: the object's world matrix
    std::vector<DrawVertex> triangles; // Sprite, Trail, Particles: world-space triangles, facing this camera
    DrawImage image;                   // Sprite: its pixels; none: a plain quad
    Rgba color;                        // Mesh: the material's colour in this frame, after "_Switch"
    bool lit = false;                  // Mesh: shaded by the scene light
    float outlineWidth = 0.0f;         // Mesh: > 0 draws back faces pushed out by this much
    bool blended = false;
    bool receiveShadows = false;       // Mesh: darkened where the main light's shadow falls
    float depth = 0.0f;                // view-space depth of the renderer's bounds centre
    std::uint32_t order = 0;           // place in the scene's enabling order (renderer, then material)
    bool additive = false;             // Particles: added to the picture instead of blended over it
    float coverage = 1.0f;             // Mesh, in the faded passes: the renderer's coverage, in (0, 1)
};

// --- the interface overlay ---
// Flat triangles drawn over a camera's picture after all of its 3D passes, batch by batch in list
// order, without depth test. The interface module makes them; the render module knows nothing of
// its components and only draws what sources hand it.

// A vertex in render pixels (origin bottom-left, as Camera::WorldToScreenPoint).
struct OverlayVertex {
    Vec2 position;
    Vec2 uv; // (0, 0) is the bottom-left of the image
    Rgba color;
};

// Pixels of the render target a batch may draw into (x, y from the bottom-left).
struct OverlayClip {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct OverlayBatch {
    DrawImage image;
    std::vector<OverlayVertex> triangles; // three vertices each
    std::optional<OverlayClip> clip;      // none: the whole target
};

// Something that draws over a camera's picture (a canvas). Asked once per camera and frame, in the
// order the sources were added; it decides itself whether that camera shows it. Laying out comes
// first, as a step of its own, so that handing over the triangles only reads.
class IOverlaySource {
public:
    virtual ~IOverlaySource() = default;
    virtual void PrepareOverlay(const Camera&) {}
    virtual void AppendOverlay(const Camera& camera, std::vector<OverlayBatch>& out) const = 0;
};

// Everything one camera draws, pass by pass, in the order of the top of this header.
struct CameraDraws {
    Matrix4x4 viewProjection;
    CameraClear clearFlags = CameraClear::SolidColor;
    Rgba clearColor;
    std::vector<DrawItem> opaque;      // enabling order: of two surfaces at one depth, the later shows
    std::vector<DrawItem> outlines;    // enabling order
    // The opaque surfaces and outlines of mesh renderers drawn in part (MeshRenderer::coverage),
    // each in enabling order, drawn after the outlines through the screen pattern.
    std::vector<DrawItem> faded;
    std::vector<DrawItem> fadedOutlines;
    std::vector<DrawItem> transparent; // back to front (depth falling); ties in enabling order
    std::vector<OverlayBatch> overlay; // last, over everything: the interface
};

struct DrawLight {
    Vec3 direction; // the way the light travels, unit
    Rgba color;     // times the intensity
    Rgba ambient;
};

// The main light's shadow map: drawn from the casters (opaque meshes of renderers that cast, near
// enough to fall into view), read by surfaces that receive.
struct DrawShadow {
    bool enabled = false;      // a light with strength > 0 and a camera to fit the map to
    float strength = 0.0f;
    Matrix4x4 viewProjection;  // world to the map's clip space
    float texelSize = 0.0f;    // world units of one texel of the map
    std::vector<DrawItem> casters;
};

struct DrawList {
    std::vector<CameraDraws> cameras; // active cameras in rising depth; none: the frame is cleared to black
    DrawLight light;                  // the main light, or a neutral one so a scene without reads as solid
    DrawShadow shadow;
    std::vector<DrawVertex> lines;    // pairs, drawn by every camera: debug lines, gizmos when drawGizmos
    bool batched = true;              // the back end may draw runs of one mesh as one instanced call
    bool coarseShadows = true;        // small round casters may draw into the shadow map coarser
    bool coarseSmallParts = true;     // round parts a few pixels across may draw coarser in the view
};

class RenderSystem final : public WorldSystem {
public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;

    explicit RenderSystem(World& w);
    ~RenderSystem() override;

    // --- back end ---
    // Draws with OpenGL into an offscreen target, through a hidden SDL window (the "offscreen" video
    // driver when there is no display). Throws RenderError when no GL 3.3 context can be made.
    void StartOffscreen();
    // Draws with OpenGL and shows each frame in the window, scaled to fit. Throws RenderError.
    void StartInWindow(Window& window);
    // Back to headless; releases the GL objects.
    void Stop();
    bool IsDrawing() const;
    // "none", or the GL renderer's own description.
    std::string BackendName() const;

    // Samples per pixel of the target (1, 2, 4 or 8; more than the GL offers is lowered to its
    // most). Default 4.
    void SetSamples(int samples);
    int Samples() const { return samples; }
    static constexpr int kShadowMapSize = 1024;

    // The render size in pixels; cameras project into it. Default 720x1280.
    void SetSize(int width, int height);
    int Width() const { return width; }
    int Height() const { return height; }

    // On (the default), the back end draws every frame in phase 9. Off, frames draw nothing, for a
    // run that nobody watches and that keeps only one picture: DrawNow draws that one.
    void SetDrawEachFrame(bool on) { drawEachFrame = on; }
    bool DrawsEachFrame() const { return drawEachFrame; }
    // On (the default), the back end draws the surfaces, outlines and shadow casters that share a
    // mesh in one instanced call each and skips what lies outside the view; off, it draws item by
    // item. The picture is the same either way (the render tests compare them); off is the
    // reference that comparisons and benchmarks measure against.
    void SetBatching(bool on) { batching = on; }
    bool Batching() const { return batching; }
    // On (the default), round parts (capsules, spheres) that span few texels of the shadow map draw
    // into it with half their segments: the shadow pass does about half the vertex work for a crowd,
    // and the shadows' outlines move by at most a texel or two, under their soft edge. Off draws
    // every caster with its own mesh, the reference to compare against.
    void SetCoarseShadows(bool on) { coarseShadows = on; }
    bool CoarseShadows() const { return coarseShadows; }
    // On (the default), round parts (capsules, spheres) that span few pixels of the picture draw,
    // surface and outline alike, from the same primitive with fewer segments: three quarters of them
    // below 12 pixels across, half below 4. A limb or a hand of a figure in the battle view is such
    // a part, so the surface and outline passes do about a quarter less vertex and triangle work
    // for a crowd, while the silhouettes move by well under a pixel. Off draws every part with its
    // own mesh, the reference to compare against.
    void SetCoarseSmallParts(bool on) { coarseSmallParts = on; }
    bool CoarseSmallParts() const { return coarseSmallParts; }
    // Draws the scene as it stands now, outside the frame loop (after a frame's removals and scene
    // load); nothing without a back end. Lines that went in this frame's render are not in it.
    void DrawNow();

    // --- the last frame ---
    // Throws RenderError when nothing has been drawn yet or the file cannot be written.
    FrameImage ReadFrame() const;
    void Screenshot(const std::filesystem::path& pngFile) const;
    std::int64_t FramesDrawn() const { return framesDrawn; }

    // --- what is drawn ---
    bool drawGizmos = false;
    void AddDebugLine(const DebugLine& line) { debugLines.push_back(line); }
    void AddGizmoLine(const DebugLine& line) { gizmoLines.push_back(line); }
    const std::vector<DebugLine>& DebugLines() const { return debugLines; }
    const std::vector<DebugLine>& GizmoLines() const { return gizmoLines; }

    // Enabled components, in enabling order (kept by the components themselves).
    void Register(Camera& camera);
    void Unregister(Camera& camera);
    void Register(Renderer& renderer);
    void Unregister(Renderer& renderer);
    void Register(DirectionalLight& light);
    void Unregister(DirectionalLight& light);
    // Sources of overlay drawing, asked in the order they were added. A source removes itself
    // before it goes away.
    void AddOverlaySource(IOverlaySource& source);
    void RemoveOverlaySource(const IOverlaySource& source);
    const std::vector<Camera*>& Cameras() const { return cameras; }
    const std::vector<Renderer*>& Renderers() const { return renderers; }
    DirectionalLight* MainLight() const { return lights.empty() ? nullptr : lights.front(); }

    // The renderers a camera draws: active, enabled and on a layer in its culling mask.
    std::vector<Renderer*> VisibleRenderers(const Camera& camera) const;
    // What drawing the scene now would draw; works headless too. Leaves out what has nothing to
    // draw: a mesh renderer without a mesh, null materials, a trail of fewer than two points.
    // Lets the overlay sources lay out for each camera before they hand over its overlay.
    DrawList BuildDrawList();

    void Render() override;

    struct Backend;
    // Draws through another back end (one that records what it is handed, in tests).
    void StartWith(std::unique_ptr<Backend> other);

private:
    void ExpireLines();

    int width = kDefaultWidth;
    int height = kDefaultHeight;
    int samples = 4;
    std::unique_ptr<Backend> backend;
    std::vector<Camera*> cameras;
    std::vector<Renderer*> renderers;
    std::vector<DirectionalLight*> lights;
    std::vector<IOverlaySource*> overlaySources;
    std::vector<DebugLine> debugLines;
    std::vector<DebugLine> gizmoLines;
    std::int64_t framesDrawn = 0;
    bool drawEachFrame = true;
    bool batching = true;
    bool coarseShadows = true;
    bool coarseSmallParts = true;
};

// The world-space matrix of a transform (parents included, shear from non-uniform parent scale too).
Matrix4x4 LocalToWorldMatrix(const Transform& transform);

// Throws RenderError saying why when a PNG file cannot be made at this path (its folder is missing,
// it is a folder, it may not be written), so a run can refuse it before it starts. Leaves the file
// system as it found it: an existing file keeps its bytes, a new one is not left behind.
void CheckImageFileCanBeWritten(const std::filesystem::path& pngFile);

// Registers Material (asset), MeshFilter, MeshRenderer, SpriteRenderer, TrailRenderer,
// ParticleEmitter, Camera and DirectionalLight for content.
void RegisterRenderTypes();

// --- tweens of a material (the current world's tween system plays them) ---
// The drawn colour (see Material::GetDrawnColor) from its value when the tween starts. The tween
// holds the material weakly: once nothing else holds it, the tween runs on without effect.
Tween TweenColor(const MaterialPtr& material, const Rgba& end, float duration);
Tween TweenAlpha(const MaterialPtr& material, float end, float duration);
// A named float ("_Switch", "_DistortionBlend"); one never set starts from 0.
Tween TweenFloat(const MaterialPtr& material, std::string property, float end, float duration);

} // namespace engine
