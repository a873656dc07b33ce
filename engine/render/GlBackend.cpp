// OpenGL 3.3 core back end: one offscreen target of the render size, drawn camera by camera, then
// (in a window) scaled into the window's drawable area.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/render/detail/Backend.h"
#include "engine/render/detail/GlProgram.h"
#include "engine/render/detail/GlSurface.h"
#include "engine/render/detail/GlslPreamble.h"
#include "engine/render/detail/LitFragmentShader.h"
#include "engine/render/detail/LitVertexShader.h"
#include "engine/render/detail/OutlineFragmentShader.h"
#include "engine/render/detail/OverlayShader.h"
#include "engine/render/detail/ParticleImages.h"
#include "engine/render/detail/ScreenDoorShader.h"
#include "engine/render/detail/ShadowCasterShader.h"
#include "engine/render/detail/ShadowLightnessShader.h"
#include "engine/render/detail/ShadowShape.h"
#include "engine/render/detail/UnlitShader.h"
#include "engine/window/Window.h"

namespace engine {
namespace {

// The list's vertices go to GL as they are: three floats of position, four of colour, two of uv.
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Rgba) == 4 * sizeof(float) && sizeof(Vec2) == 2 * sizeof(float));
static_assert(sizeof(DrawVertex) == 9 * sizeof(float));
static_assert(offsetof(DrawVertex, color) == 3 * sizeof(float) && offsetof(DrawVertex, uv) == 7 * sizeof(float));
static_assert(sizeof(OverlayVertex) == 8 * sizeof(float));
static_assert(offsetof(OverlayVertex, uv) == 2 * sizeof(float) && offsetof(OverlayVertex, color) == 4 * sizeof(float));

// An overlay vertex as it goes to GL: with whether its batch samples a texture.
struct StagedVertex {
    OverlayVertex vertex;
    float textured;
};
static_assert(sizeof(StagedVertex) == 9 * sizeof(float));

// One draw of a batch as the instanced programs read it (attributes 3..11).
struct Instance {
    float model[16];
    float normalMatrix[9];
    float color[4];
    float look[4]; // extrusion, lit, shadow strength, coverage
};
static_assert(sizeof(Instance) == 33 * sizeof(float));

// The inverse transpose keeps normals perpendicular under non-uniform scale.
void NormalMatrixOf(const Matrix4x4& model, float out[9]) {
    const Matrix4x4 inv = model.Inverse();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.At(c, r);
    }
}

// Whether the mesh's bounds, moved by model and grown by `grow` world units on every side, lie
// wholly outside the clip volume of viewProjection: all eight corners beyond one of its planes.
// Conservative: what it drops could not have drawn a pixel.
bool OutsideView(const Bounds& local, const Matrix4x4& model, float grow, const Matrix4x4& viewProjection) {
    Vec3 lo;
    Vec3 hi;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{i & 1 ? local.Max().x : local.Min().x, i & 2 ? local.Max().y : local.Min().y,
                          i & 4 ? local.Max().z : local.Min().z};
        const Vec3 p = model.MultiplyPoint(corner);
        lo = i == 0 ? p : Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = i == 0 ? p : Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // A margin for the rounding of the projection: a box that grazes a plane is kept.
    grow += 1e-3f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1.0f});
    lo = lo - Vec3{grow, grow, grow};
    hi = hi + Vec3{grow, grow, grow};
    int outside[6] = {}; // x < -w, x > w, y < -w, y > w, z < -w, z > w
    for (int i = 0; i < 8; ++i) {
        const Vec4 c = viewProjection * Vec4{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f};
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    return std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

// Colour blends by alpha; the target's own alpha only ever rises towards opaque, so a picture over
// an opaque clear stays opaque where glass, sprites or the interface are drawn (screenshots keep it).
void BlendOver() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei indexCount = 0;
};

// Run-time pixels (a glyph atlas) on the GPU, known by the image's address and told apart from a
// later image at a reused address by the weak pointer.
struct GpuImage {
    std::weak_ptr<const FrameImage> source;
    std::uint64_t version = 0;
    int width = 0;
    int height = 0;
    GLuint texture = 0;
};

// Pixels of the target a clip lets through: those whose centres lie inside it, within the target.
struct ScissorBox {
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    bool operator==(const ScissorBox&) const = default;
};

ScissorBox ScissorOf(const OverlayClip& clip, int targetWidth, int targetHeight) {
    const auto edge = [](float v, int limit) {
        if (!(v > 0.0f)) return 0; // NaN and negatives alike
        return static_cast<int>(std::min(std::lround(v), static_cast<long>(limit)));
    };
    const int x0 = edge(clip.x, targetWidth);
    const int y0 = edge(clip.y, targetHeight);
    const int x1 = edge(clip.x + clip.width, targetWidth);
    const int y1 = edge(clip.y + clip.height, targetHeight);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

class GlBackend final : public RenderSystem::Backend {
public:
    // The window outlives the backend: it is the game's, or the process's offscreen surface.
    GlBackend(SDL_Window* window_, Window* shown_, int width_, int height_, int samples_)
        : window(window_), shown(shown_), width(width_), height(height_), wantedSamples(samples_) {
        context = SDL_GL_CreateContext(window);
        if (!context) {
            const std::string error = SDL_GetError();
            Release();
            throw RenderError("cannot create an OpenGL 3.3 core context: " + error);
        }
        if (epoxy_gl_version() < 33) {
            Release();
            throw RenderError("OpenGL 3.3 is needed, found " + std::to_string(epoxy_gl_version() / 10) + "." +
                              std::to_string(epoxy_gl_version() % 10));
        }
        if (shown) SDL_GL_SetSwapInterval(1);
        try {
            using namespace render_detail;
            // Each program's variant is a switch on one source, so the per-item and instanced
            // twins cannot drift apart.
            const char* const instanced = kDefineInstanced;
            const char* const screenDoor = kDefineScreenDoor;
            lit = Link({kLitVertexShader}, {kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            unlit = Link({kUnlitVertexShader}, {kUnlitFragmentShader});
            overlay = Link({kOverlayVertexShader}, {kOverlayFragmentShader});
            shadowProgram = Link({kShadowCasterVertexShader}, {kShadowCasterFragmentShader});
            litInstanced = Link({instanced, kLitVertexShader},
                                {instanced, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            shadowInstanced = Link({instanced, kShadowCasterVertexShader}, {kShadowCasterFragmentShader});
            outlineInstanced = Link({instanced, kDefineOutline, kLitVertexShader}, {kScreenDoorShader, kOutlineFragmentShader});
            litFaded = Link({kLitVertexShader}, {screenDoor, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            litInstancedFaded = Link({instanced, kLitVertexShader},
                                     {instanced, screenDoor, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            outlineInstancedFaded = Link({instanced, kDefineOutline, kLitVertexShader},
                                         {screenDoor, kScreenDoorShader, kOutlineFragmentShader});
            glGenBuffers(1, &instanceVbo);
            description = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " (" +
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")";
            CreateTarget();
            CreateShadowMap();
            CreateStreams();
        } catch (...) {
            Release();
            throw;
        }
    }

    ~GlBackend() override { Release(); }

    std::string Name() const override { return description; }

    void Resize(int w, int h) override {
        MakeCurrent();
        width = w;
        height = h;
        DeleteTarget();
        CreateTarget();
    }

    void SetSamples(int s) override {
        MakeCurrent();
        wantedSamples = s;
        DeleteTarget();
        CreateTarget();
    }

    void Draw(const DrawList& list, const std::filesystem::path& contentRoot) override {
        MakeCurrent();
        root = contentRoot;
        batched = list.batched;
        coarseShadows = list.coarseShadows;
        coarseSmallParts = list.coarseSmallParts;
        DrawShadowMap(list.shadow);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glViewport(0, 0, width, height);
        if (list.cameras.empty()) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        UploadOverlays(list);
        for (std::size_t i = 0; i < list.cameras.size(); ++i) {
            DrawCamera(list, list.cameras[i]);
            DrawOverlay(i);
        }
        Resolve();
        SweepCoarseShapes(); // first: a dropped coarse shape's GPU copy goes with the sweep below
        SweepMeshes();
        SweepImages();
        if (shown) Present();
        glFinish();
    }

    FrameImage ReadFrame() const override {
        MakeCurrent();
        FrameImage image;
        image.width = width;
        image.height = height;
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo); // the resolved picture
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        image.rgba.resize(bottomUp.size());
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row), row,
                        image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
        }
        return image;
    }

private:
    // The coarser shapes of one mesh, for small parts.
    struct Coarse {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        std::shared_ptr<const Mesh> shape; // half the segments; nullptr: the mesh has none
        std::shared_ptr<const Mesh> view;  // three quarters of them; nullptr: none
        float radius = 0.0f;
    };

    void MakeCurrent() const { SDL_GL_MakeCurrent(window, context); }

    // fbo is the picture that is read and shown. With more than one sample, frames are drawn into
    // a multisampled drawFbo and resolved into fbo once all cameras are drawn; with one, drawFbo is fbo.
    void CreateTarget() {
        GLint most = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::max(1, std::min(wantedSamples, static_cast<int>(most)));
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        if (samples > 1) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
            glGenFramebuffers(1, &drawFbo);
            glGenRenderbuffers(1, &sampledColor);
            glBindRenderbuffer(GL_RENDERBUFFER, sampledColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sampledColor);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
            drawFbo = fbo;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        for (const GLuint target : {fbo, drawFbo}) {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                throw RenderError("cannot make an offscreen target of " + std::to_string(width) + "x" + std::to_string(height) +
                                  " with " + std::to_string(samples) + " samples");
            }
        }
    }

    void DeleteTarget() {
        if (drawFbo != fbo) glDeleteFramebuffers(1, &drawFbo);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colorBuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
        if (sampledColor) glDeleteRenderbuffers(1, &sampledColor);
        fbo = drawFbo = colorBuffer = depthBuffer = sampledColor = 0;
    }

    void Resolve() {
        if (drawFbo == fbo) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    // --- the shadow map ---

    void CreateShadowMap() {
        const int size = RenderSystem::kShadowMapSize;
        glGenTextures(1, &shadowMap);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Linear filtering of a comparison blends the four nearest results: soft edges for free.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) throw RenderError("cannot make the shadow map");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Casters draw their far sides only: a lit surface then never meets its own depth in the map
    // (no acne on it), and the sides facing away are dark from the light's angle anyway.
    void DrawShadowMap(const DrawShadow& shadow) {
        shadowOn = shadow.enabled && !shadow.casters.empty();
        if (!shadowOn) return;
        const int size = RenderSystem::kShadowMapSize;
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, size, size);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_FRONT);
        if (batched) {
            // Depth only: the order of the casters cannot change the map, so all of one mesh go together.
            glUseProgram(shadowInstanced);
            glUniformMatrix4fv(glGetUniformLocation(shadowInstanced, "uViewProjection"), 1, GL_FALSE, shadow.viewProjection.m);
            PrepareBatches(shadow.casters, shadow.viewProjection, false, true, shadow.texelSize);
            DrawBatches();
        }
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uViewProjection"), 1, GL_FALSE, shadow.viewProjection.m);
        const GLint model = glGetUniformLocation(shadowProgram, "uModel");
        for (const DrawItem& d : shadow.casters) {
            if (batched) break;
            if (!d.mesh) continue;
            const GpuMesh& gpu = ShadowShape(d, shadow.texelSize);
            if (gpu.indexCount == 0) continue;
            glUniformMatrix4fv(model, 1, GL_FALSE, d.model.m);
            glBindVertexArray(gpu.vao);
            glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        }
        glBindVertexArray(0);
        glCullFace(GL_BACK);
        // From clip space to the map's uv and depth.
        Matrix4x4 bias;
        bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
        bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
        shadowMatrix = bias * shadow.viewProjection;
        shadowStrength = shadow.strength;
        shadowTexelWorld = shadow.texelSize;
    }

    void CreateStreams() {
        glGenVertexArrays(1, &streamVao);
        glGenBuffers(1, &streamVbo);
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
        glBindVertexArray(0);

        glGenVertexArrays(1, &overlayVao);
        glGenBuffers(1, &overlayVbo);
        glBindVertexArray(overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(StagedVertex, textured)));
        glBindVertexArray(0);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture = MakeTexture(1, 1, white);
        const FrameImage dot = render_detail::SoftDotImage(32);
        dotTexture = MakeTexture(dot.width, dot.height, dot.rgba.data());
        const FrameImage ribbon = render_detail::RibbonImage(16);
        ribbonTexture = MakeTexture(ribbon.width, ribbon.height, ribbon.rgba.data());
    }

    static GLuint MakeTexture(int w, int h, const std::uint8_t* rgba) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return tex;
    }

    void Release() {
        if (context) {
            MakeCurrent();
            for (auto& [mesh, gpu] : meshes) DeleteMesh(gpu);
            meshes.clear();
            for (auto& [path, tex] : textures) glDeleteTextures(1, &tex);
            textures.clear();
            for (auto& [image, gpu] : images) {
                if (gpu.texture != 0) glDeleteTextures(1, &gpu.texture);
            }
            images.clear();
            if (overlayVbo) glDeleteBuffers(1, &overlayVbo);
            if (overlayVao) glDeleteVertexArrays(1, &overlayVao);
            if (overlay) glDeleteProgram(overlay);
            if (whiteTexture) glDeleteTextures(1, &whiteTexture);
            if (dotTexture) glDeleteTextures(1, &dotTexture);
            if (ribbonTexture) glDeleteTextures(1, &ribbonTexture);
            if (streamVbo) glDeleteBuffers(1, &streamVbo);
            if (streamVao) glDeleteVertexArrays(1, &streamVao);
            if (lit) glDeleteProgram(lit);
            if (shadowProgram) glDeleteProgram(shadowProgram);
            if (litInstanced) glDeleteProgram(litInstanced);
            if (shadowInstanced) glDeleteProgram(shadowInstanced);
            if (outlineInstanced) glDeleteProgram(outlineInstanced);
            if (litFaded) glDeleteProgram(litFaded);
            if (litInstancedFaded) glDeleteProgram(litInstancedFaded);
            if (outlineInstancedFaded) glDeleteProgram(outlineInstancedFaded);
            if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
            if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
            if (shadowMap) glDeleteTextures(1, &shadowMap);
            if (unlit) glDeleteProgram(unlit);
            if (fbo) DeleteTarget();
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
    }

    // --- meshes on the GPU ---

    static void DeleteMesh(GpuMesh& gpu) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteBuffers(1, &gpu.ebo);
    }

    const GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
        GpuMesh& gpu = meshes[mesh.get()];
        // A freed mesh's address can come back for another mesh: the weak pointer tells them apart.
        const bool same = gpu.vao != 0 && gpu.source.lock() == mesh;
        if (same && gpu.version == mesh->Version()) return gpu;
        if (gpu.vao == 0) {
            glGenVertexArrays(1, &gpu.vao);
            glGenBuffers(1, &gpu.vbo);
            glGenBuffers(1, &gpu.ebo);
        }
        gpu.source = mesh;
        gpu.version = mesh->Version();
        const std::size_t n = mesh->vertices.size();
        const std::vector<Vec3> outline = OutlineDirections(*mesh);
        std::vector<float> data;
        data.reserve(n * 9);
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3& p = mesh->vertices[i];
            const Vec3 nrm = i < mesh->normals.size() ? mesh->normals[i] : Vec3::Up();
            const Vec3& o = outline[i];
            data.insert(data.end(), {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, o.x, o.y, o.z});
        }
        std::vector<std::uint32_t> indices;
        indices.reserve(mesh->indices.size());
        for (const auto index : mesh->indices) {
            if (index < n) indices.push_back(index); // a bad index would read past the buffer
        }
        indices.resize(indices.size() / 3 * 3);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = 9 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        gpu.indexCount = static_cast<GLsizei>(indices.size());
        return gpu;
    }

    // Where outlines push each vertex. A model prepared for outlines holds smoothed normals in its
    // tangent channel, marked by w = 0; any other mesh (the primitives keep texture tangents there,
    // w = +-1, which point along the surface) gets the same smoothing here: the mean of the normals
    // of all vertices at its position, so the outline closes over hard edges.
    static std::vector<Vec3> OutlineDirections(const Mesh& mesh) {
        const std::size_t n = mesh.vertices.size();
        std::vector<Vec3> out(n);
        const bool prepared = mesh.tangents.size() >= n &&
                              std::all_of(mesh.tangents.begin(), mesh.tangents.begin() + static_cast<std::ptrdiff_t>(n),
                                          [](const Vec4& t) { return t.w == 0.0f; });
        if (prepared) {
            for (std::size_t i = 0; i < n; ++i) out[i] = {mesh.tangents[i].x, mesh.tangents[i].y, mesh.tangents[i].z};
            return out;
        }
        struct Sum {
            Vec3 normal;
            int count = 0;
        };
        std::map<std::tuple<float, float, float>, Sum> sums;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3& p = mesh.vertices[i];
            Sum& s = sums[{p.x, p.y, p.z}];
            s.normal += i < mesh.normals.size() ? mesh.normals[i] : Vec3::Up();
            ++s.count;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3& p = mesh.vertices[i];
            const Sum& s = sums[{p.x, p.y, p.z}];
            out[i] = s.normal / static_cast<float>(s.count);
        }
        return out;
    }

    // What a caster draws into the shadow map with: its coarser shape (made once per mesh version)
    // when it spans fewer than render_detail::kCoarseShadowTexels of the map across, else itself.
    // The coarser shape lies within a texel or two of the full one there, under the soft edge.
    const GpuMesh& ShadowShape(const DrawItem& d, float texel) {
        const GpuMesh& full = Upload(d.mesh);
        const Coarse& coarse = CoarseOf(d.mesh);
        if (!coarseShadows || !coarse.shape || !(texel > 0.0f)) return full;
        if (2.0f * coarse.radius * LargestScale(d.model) >= render_detail::kCoarseShadowTexels * texel) return full;
        return Upload(coarse.shape);
    }

    // What a surface or outline draws with in the view of the camera being drawn: a round part that
    // spans few pixels there draws from its coarser shape, the same one for its surface and its
    // outline (one mesh and one model each), so the outline's hull still wraps the surface it rings.
    // Chosen by the part's centre, so that all of a part changes together.
    const GpuMesh& ViewShape(const DrawItem& d) {
        const GpuMesh& full = Upload(d.mesh);
        if (!coarseSmallParts || !(viewPixelsPerUnit > 0.0f)) return full;
        const Coarse& coarse = CoarseOf(d.mesh);
        if (!coarse.view) return full;
        const Vec3 centre = d.model.MultiplyPoint(d.mesh->GetBounds().center);
        const Vec4 clip = viewProjectionNow * Vec4{centre.x, centre.y, centre.z, 1.0f};
        if (!(clip.w > 1e-4f)) return full;
        const float pixels = 2.0f * coarse.radius * LargestScale(d.model) * viewPixelsPerUnit / clip.w;
        if (pixels >= render_detail::kCoarseViewPixels) return full;
        if (pixels < render_detail::kCoarsestViewPixels && coarse.shape) return Upload(coarse.shape);
        return Upload(coarse.view);
    }

    // The coarser shapes of a mesh, made once per mesh version.
    const Coarse& CoarseOf(const std::shared_ptr<const Mesh>& mesh) {
        Coarse& coarse = coarseShapes[mesh.get()];
        if (coarse.source.lock() != mesh || coarse.version != mesh->Version()) {
            coarse.source = mesh;
            coarse.version = mesh->Version();
            coarse.shape = render_detail::CoarserShadowShape(*mesh);
            coarse.view = render_detail::CoarserViewShape(*mesh);
            coarse.radius = coarse.shape || coarse.view ? render_detail::RadiusAroundY(*mesh) : 0.0f;
        }
        return coarse;
    }

    static float LargestScale(const Matrix4x4& model) {
        float scale = 0.0f;
        for (int c = 0; c < 3; ++c) scale = std::max(scale, Vec3{model.m[c * 4], model.m[c * 4 + 1], model.m[c * 4 + 2]}.Length());
        return scale;
    }

    // Pixels of the target one world unit spans at clip w = 1 in the camera being drawn: its
    // projection's vertical scale (the length of the view-projection's y row, the view being a
    // rotation and a move) times half the target's height.
    void SetViewScale(const Matrix4x4& viewProjection) {
        viewProjectionNow = viewProjection;
        const Vec3 row{viewProjection.At(1, 0), viewProjection.At(1, 1), viewProjection.At(1, 2)};
        viewPixelsPerUnit = row.Length() * 0.5f * static_cast<float>(height);
    }

    void SweepCoarseShapes() {
        std::erase_if(coarseShapes, [](const auto& entry) { return entry.second.source.expired(); });
    }

    void SweepMeshes() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired()) {
                DeleteMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    GLuint Texture(const std::string& path) {
        if (path.empty()) return whiteTexture;
        auto it = textures.find(path);
        if (it != textures.end()) return it->second;
        GLuint tex = whiteTexture;
        FrameImage image;
        try {
            image = ReadPng(root / ContentStore::NormalizePath(path));
        } catch (const std::exception&) {
        }
        if (image.width > 0) {
            tex = MakeTexture(image.width, image.height, image.rgba.data());
        } else {
            Log::Warning("cannot read sprite image '" + path + "'; drawing it as a plain quad");
        }
        textures[path] = tex;
        return tex;
    }

    // --- run-time images ---

    // Uploaded once per version; a change of size makes a new texture.
    GLuint Texture(const std::shared_ptr<const FrameImage>& image, std::uint64_t version) {
        GpuImage& gpu = images[image.get()];
        const bool same = !gpu.source.expired() && gpu.source.lock() == image;
        if (same && gpu.version == version) return gpu.texture != 0 ? gpu.texture : whiteTexture;
        gpu.source = image;
        gpu.version = version;
        const bool whole = image->width > 0 && image->height > 0 &&
                           image->rgba.size() >= static_cast<std::size_t>(image->width) * image->height * 4;
        if (!whole) {
            // Too few bytes for its size: reading them would run past the buffer. Said once per version.
            Log::Warning("overlay image of " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                         " lacks pixels; drawing it plain");
            if (gpu.texture != 0) glDeleteTextures(1, &gpu.texture);
            gpu.texture = 0;
            return whiteTexture;
        }
        if (gpu.texture != 0 && gpu.width == image->width && gpu.height == image->height) {
            glBindTexture(GL_TEXTURE_2D, gpu.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
        } else {
            if (gpu.texture != 0) glDeleteTextures(1, &gpu.texture);
            gpu.texture = MakeTexture(image->width, image->height, image->rgba.data());
            gpu.width = image->width;
            gpu.height = image->height;
        }
        return gpu.texture;
    }

    void SweepImages() {
        for (auto it = images.begin(); it != images.end();) {
            if (it->second.source.expired()) {
                if (it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
                it = images.erase(it);
            } else {
                ++it;
            }
        }
    }

    GLuint Texture(const OverlayImage& image) {
        if (image.pixels) return Texture(image.pixels, image.version); // pixels win over a sprite path
        return Texture(image.sprite);
    }

    // --- the overlay ---

    // Every camera's overlay goes to GL in one upload per frame, cut into runs of neighbouring
    // batches that one draw call can draw: the same clip, and the same texture or none (a plain
    // batch joins any run). Drawing order inside a call is list order, so blending stays right.
    // A batch's stray vertices (not a whole triangle) are left out, so that they make no triangle
    // with the next batch's.
    void UploadOverlays(const DrawList& list) {
        overlayVertices.clear();
        overlayRuns.clear();
        overlayFirstRun.clear();
        for (const CameraDraws& camera : list.cameras) {
            overlayFirstRun.push_back(overlayRuns.size());
            const std::size_t cameraRuns = overlayRuns.size();
            for (const OverlayBatch& batch : camera.overlay) {
                const std::size_t count = batch.triangles.size() / 3 * 3;
                if (count == 0) continue;
                const GLuint texture = Texture(batch.image);
                const bool textured = texture != whiteTexture;
                std::optional<ScissorBox> scissor;
                if (batch.clip) scissor = ScissorOf(*batch.clip, width, height);
                OverlayRun* run = overlayRuns.size() > cameraRuns ? &overlayRuns.back() : nullptr;
                if (run && run->scissor == scissor && (!textured || run->texture == 0 || run->texture == texture)) {
                    run->count += count;
                    if (textured) run->texture = texture;
                } else {
                    overlayRuns.push_back({textured ? texture : 0, scissor, overlayVertices.size(), count});
                }
                for (std::size_t k = 0; k < count; ++k) overlayVertices.push_back({batch.triangles[k], textured ? 1.0f : 0.0f});
            }
        }
        overlayFirstRun.push_back(overlayRuns.size());
        if (overlayVertices.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVertices.size() * sizeof(StagedVertex)),
                     overlayVertices.data(), GL_STREAM_DRAW);
    }

    // The runs of camera i, over its 3D picture.
    void DrawOverlay(std::size_t i) {
        const std::size_t begin = overlayFirstRun[i];
        const std::size_t end = overlayFirstRun[i + 1];
        if (begin == end) return;
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        BlendOver();
        glUseProgram(overlay);
        glUniform2f(glGetUniformLocation(overlay, "uTargetSize"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(glGetUniformLocation(overlay, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(overlayVao);
        std::optional<ScissorBox> applied;
        for (std::size_t r = begin; r < end; ++r) {
            const OverlayRun& run = overlayRuns[r];
            if (run.scissor != applied) {
                if (run.scissor) {
                    if (!applied) glEnable(GL_SCISSOR_TEST);
                    glScissor(run.scissor->x, run.scissor->y, run.scissor->width, run.scissor->height);
                } else {
                    glDisable(GL_SCISSOR_TEST);
                }
                applied = run.scissor;
            }
            glBindTexture(GL_TEXTURE_2D, run.texture != 0 ? run.texture : whiteTexture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        }
        if (applied) glDisable(GL_SCISSOR_TEST); // the window's blit is scissored too
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    // --- one camera ---

    void DrawCamera(const DrawList& list, const CameraDraws& camera) {
        const Matrix4x4& viewProjection = camera.viewProjection;
        SetViewScale(viewProjection);
        // Nothing reads the stencil, so it is cleared with the depth: the packed depth-stencil is then
        // cleared whole, which the software rasteriser does faster than keeping the stencil bits.
        switch (camera.clearFlags) {
        case CameraClear::SolidColor:
            glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClear::Nothing: break;
        }

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // outward faces turn clockwise once z runs into the screen
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        if (batched) {
            UseLitInstanced(viewProjection, list.light);
            glCullFace(GL_BACK);
            PrepareBatches(camera.opaque, viewProjection, true, true);
            DrawBatches();
            glCullFace(GL_FRONT);
            glUseProgram(outlineInstanced);
            glUniformMatrix4fv(glGetUniformLocation(outlineInstanced, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
            PrepareBatches(camera.outlines, viewProjection, true, true);
            DrawBatches();
        }
        UseLit(viewProjection, list.light);
        glCullFace(GL_BACK);
        for (const auto& d : camera.opaque) {
            if (batched) break;
            DrawMesh(d);
        }
        glCullFace(GL_FRONT);
        for (const auto& d : camera.outlines) {
            if (batched) break;
            if (d.blended) {
                glEnable(GL_BLEND);
                BlendOver();
            }
            DrawMesh(d);
            if (d.blended) glDisable(GL_BLEND);
        }
        DrawFaded(camera, list.light);
        glCullFace(GL_BACK);

        DrawUnlit(list.lines, GL_LINES, viewProjection, whiteTexture);

        glEnable(GL_BLEND);
        BlendOver();
        glDepthMask(GL_FALSE);
        for (const auto& d : camera.transparent) {
            if (d.kind == DrawKind::Mesh) {
                UseLit(viewProjection, list.light);
                glEnable(GL_CULL_FACE);
                // Its own depth first: of a fading figure only the nearest surface shows, as it
                // will once opaque, and what lies behind it still shows through.
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glDepthMask(GL_TRUE);
                DrawMesh(d);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_FALSE);
                DrawMesh(d);
            } else {
                glDisable(GL_CULL_FACE);
                if (d.additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                DrawUnlit(d.triangles, GL_TRIANGLES, viewProjection, UnlitTexture(d));
                if (d.additive) BlendOver();
            }
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Renderers drawn in part, surfaces then outlines, through the programs that keep only the
    // pixels of their coverage's share of the screen pattern. Nothing is blended, so nothing sorts.
    void DrawFaded(const CameraDraws& camera, const DrawLight& light) {
        if (camera.faded.empty() && camera.fadedOutlines.empty()) return;
        const Matrix4x4& viewProjection = camera.viewProjection;
        if (batched) {
            UseLitProgram(litInstancedFaded, viewProjection, light);
            glCullFace(GL_BACK);
            PrepareBatches(camera.faded, viewProjection, true, true);
            DrawBatches();
            glCullFace(GL_FRONT);
            glUseProgram(outlineInstancedFaded);
            glUniformMatrix4fv(glGetUniformLocation(outlineInstancedFaded, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
            PrepareBatches(camera.fadedOutlines, viewProjection, true, true);
            DrawBatches();
            return;
        }
        UseLitProgram(litFaded, viewProjection, light);
        glCullFace(GL_BACK);
        for (const auto& d : camera.faded) DrawMesh(d, litFaded);
        glCullFace(GL_FRONT);
        for (const auto& d : camera.fadedOutlines) DrawMesh(d, litFaded);
    }

    // Particles are soft dots and trails soft-edged ribbons; sprites show their image.
    GLuint UnlitTexture(const DrawItem& d) {
        switch (d.kind) {
        case DrawKind::Sprite: return Texture(d.image);
        case DrawKind::Particles: return dotTexture;
        case DrawKind::Trail: return ribbonTexture;
        case DrawKind::Mesh: break;
        }
        return whiteTexture;
    }

    // --- batches: one instanced call for the draws of one mesh ---

    // Cuts items into batches and uploads their instances. Draws of one mesh are drawn together, in
    // list order, and the batches in the order their meshes first come up. Where the list's order
    // matters that keeps the picture: a renderer's materials over one mesh stay in order (the later
    // wins at one depth), and two different meshes at exactly one depth at a sample are only the
    // rare grazing of intersecting surfaces (the render tests compare whole pictures). A blended
    // item (a fading outline) is never moved: it ends the batches before it and goes alone.
    // Items that cannot reach the view are left out.
    // shadowTexel > 0: the items are shadow casters into a map of texels that size, which small round
    // parts are drawn into with their coarser shape.
    void PrepareBatches(const std::vector<DrawItem>& items, const Matrix4x4& viewProjection, bool shaded, bool cull,
                        float shadowTexel = 0.0f) {
        instances.clear();
        batches.clear();
        std::size_t begin = 0;
        while (begin < items.size()) {
            std::size_t end = begin;
            if (items[begin].blended) {
                end = begin + 1;
            } else {
                while (end < items.size() && !items[end].blended) ++end;
            }
            AddBatches(items, begin, end, viewProjection, shaded, cull, shadowTexel);
            begin = end;
        }
        if (instances.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
    }

    void AddBatches(const std::vector<DrawItem>& items, std::size_t begin, std::size_t end, const Matrix4x4& viewProjection,
                    bool shaded, bool cull, float shadowTexel) {
        kept.clear();
        groupOf.clear();
        groupMeshes.clear();
        for (std::size_t i = begin; i < end; ++i) {
            const DrawItem& d = items[i];
            if (!d.mesh) continue;
            const GpuMesh& gpu = shadowTexel > 0.0f ? ShadowShape(d, shadowTexel) : ViewShape(d);
            if (gpu.indexCount == 0) continue;
            if (cull && OutsideView(d.mesh->GetBounds(), d.model, std::max(0.0f, d.outlineWidth), viewProjection)) continue;
            const auto [it, added] = groupOf.try_emplace(&gpu, groupMeshes.size());
            if (added) groupMeshes.push_back(&gpu);
            kept.push_back({it->second, &d});
        }
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.group < b.group; });
        const Matrix4x4* lastModel = nullptr;
        float normalMatrix[9] = {};
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const DrawItem& d = *kept[k].item;
            if (k == 0 || kept[k].group != kept[k - 1].group) {
                batches.push_back({groupMeshes[kept[k].group], instances.size(), 0, d.blended});
            }
            ++batches.back().count;
            Instance& in = instances.emplace_back();
            std::copy_n(d.model.m, 16, in.model);
            if (shaded) {
                // A renderer's surface and outline share one model matrix: one inverse for both.
                if (!lastModel || !std::equal(lastModel->m, lastModel->m + 16, d.model.m)) NormalMatrixOf(d.model, normalMatrix);
                lastModel = &d.model;
                std::copy_n(normalMatrix, 9, in.normalMatrix);
                in.color[0] = d.color.r;
                in.color[1] = d.color.g;
                in.color[2] = d.color.b;
                in.color[3] = d.color.a;
                in.look[0] = d.outlineWidth;
                in.look[1] = d.lit ? 1.0f : 0.0f;
                in.look[2] = shadowOn && d.receiveShadows ? shadowStrength : 0.0f;
                in.look[3] = d.coverage;
            } else {
                std::fill_n(in.normalMatrix, 9, 0.0f);
                std::fill_n(in.color, 4, 0.0f);
                std::fill_n(in.look, 4, 0.0f);
            }
        }
    }

    void DrawBatches() {
        for (const Batch& b : batches) {
            glBindVertexArray(b.gpu->vao);
            BindInstances(b.first);
            if (b.blended) {
                glEnable(GL_BLEND);
                BlendOver();
            }
            glDrawElementsInstanced(GL_TRIANGLES, b.gpu->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
            if (b.blended) glDisable(GL_BLEND);
        }
        glBindVertexArray(0);
    }

    // Points the bound mesh's instance attributes at instances from `first` on.
    void BindInstances(std::size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const GLsizei stride = sizeof(Instance);
        const std::size_t base = first * sizeof(Instance);
        const auto attribute = [&](GLuint location, GLint size, std::size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
            glVertexAttribDivisor(location, 1);
        };
        for (GLuint c = 0; c < 4; ++c) attribute(3 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
        for (GLuint c = 0; c < 3; ++c) attribute(7 + c, 3, offsetof(Instance, normalMatrix) + c * 3 * sizeof(float));
        attribute(10, 4, offsetof(Instance, color));
        attribute(11, 4, offsetof(Instance, look));
    }

    // The lit and the instanced lit programs share their uniforms: the light and the shadow map.
    void UseLitProgram(GLuint program, const Matrix4x4& viewProjection, const DrawLight& light) {
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        glUniform3f(glGetUniformLocation(program, "uLightDirection"), light.direction.x, light.direction.y, light.direction.z);
        glUniform3f(glGetUniformLocation(program, "uLightColor"), light.color.r, light.color.g, light.color.b);
        glUniform3f(glGetUniformLocation(program, "uAmbient"), light.ambient.r, light.ambient.g, light.ambient.b);
        glUniformMatrix4fv(glGetUniformLocation(program, "uShadowMatrix"), 1, GL_FALSE, shadowMatrix.m);
        glUniform1f(glGetUniformLocation(program, "uShadowOffset"), shadowOn ? shadowTexelWorld * 1.5f : 0.0f);
        glUniform1i(glGetUniformLocation(program, "uShadowMap"), 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
        glActiveTexture(GL_TEXTURE0);
    }

    void UseLitInstanced(const Matrix4x4& viewProjection, const DrawLight& light) { UseLitProgram(litInstanced, viewProjection, light); }

    void UseLit(const Matrix4x4& viewProjection, const DrawLight& light) { UseLitProgram(lit, viewProjection, light); }

    // Through the lit program, or its screen-pattern twin (which also reads the item's coverage).
    void DrawMesh(const DrawItem& d, GLuint program = 0) {
        if (program == 0) program = lit;
        if (!d.mesh) return;
        const GpuMesh& gpu = ViewShape(d);
        if (gpu.indexCount == 0) return;
        // The inverse transpose keeps normals perpendicular under non-uniform scale.
        const Matrix4x4 inv = d.model.Inverse();
        float normalMatrix[9];
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) normalMatrix[c * 3 + r] = inv.At(c, r);
        }
        glUniformMatrix4fv(glGetUniformLocation(program, "uModel"), 1, GL_FALSE, d.model.m);
        glUniformMatrix3fv(glGetUniformLocation(program, "uNormalMatrix"), 1, GL_FALSE, normalMatrix);
        glUniform1f(glGetUniformLocation(program, "uExtrude"), d.outlineWidth);
        glUniform1i(glGetUniformLocation(program, "uLit"), d.lit ? 1 : 0);
        glUniform1f(glGetUniformLocation(program, "uShadowStrength"), shadowOn && d.receiveShadows ? shadowStrength : 0.0f);
        glUniform4f(glGetUniformLocation(program, "uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
        if (program != lit) glUniform1f(glGetUniformLocation(program, "uCoverage"), d.coverage);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
    }

    void DrawUnlit(const std::vector<DrawVertex>& vertices, GLenum mode, const Matrix4x4& viewProjection, GLuint texture) {
        if (vertices.empty()) return;
        glUseProgram(unlit);
        glUniformMatrix4fv(glGetUniformLocation(unlit, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        glUniform1i(glGetUniformLocation(unlit, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
        glBindVertexArray(0);
    }

    void Present() {
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        const FitRect fit = FitRect::Fit(dw, dh, width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Window rows run down, GL rows up: the fitted rectangle is mirrored vertically.
        const int y0 = dh - fit.y - fit.height;
        glBlitFramebuffer(0, 0, width, height, fit.x, y0, fit.x + fit.width, y0 + fit.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(window);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    SDL_Window* window = nullptr;
    Window* shown = nullptr;
    SDL_GLContext context = nullptr;
    int width;
    int height;
    std::string description;
    GLuint lit = 0;
    GLuint unlit = 0;
    GLuint overlay = 0;
    GLuint shadowProgram = 0;
    GLuint litInstanced = 0;
    GLuint shadowInstanced = 0;
    GLuint outlineInstanced = 0;
    GLuint litFaded = 0;              // the programs of renderers drawn in part: they discard
    GLuint litInstancedFaded = 0;
    GLuint outlineInstancedFaded = 0;
    GLuint instanceVbo = 0;
    bool batched = true; // this frame's list allows batches
    bool coarseShadows = true; // this frame's list allows coarser shadow casters
    bool coarseSmallParts = true; // this frame's list allows coarser small parts in the view
    Matrix4x4 viewProjectionNow; // of the camera being drawn
    float viewPixelsPerUnit = 0.0f;
    struct Batch {
        const GpuMesh* gpu = nullptr;
        std::size_t first = 0; // in instances
        std::size_t count = 0;
        bool blended = false;
    };
    struct Kept {
        std::size_t group = 0;
        const DrawItem* item = nullptr;
    };
    // Kept between frames for their capacity.
    std::vector<Instance> instances;
    std::vector<Batch> batches;
    std::vector<Kept> kept;
    std::unordered_map<const GpuMesh*, std::size_t> groupOf;
    std::vector<const GpuMesh*> groupMeshes;
    int wantedSamples = 4;
    int samples = 1;
    GLuint fbo = 0;     // the resolved picture
    GLuint drawFbo = 0; // where cameras draw: fbo, or the multisampled target
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    GLuint sampledColor = 0;
    GLuint shadowFbo = 0;
    GLuint shadowMap = 0;
    bool shadowOn = false;
    float shadowStrength = 0.0f;
    float shadowTexelWorld = 0.0f;
    Matrix4x4 shadowMatrix;
    GLuint streamVao = 0;
    GLuint streamVbo = 0;
    GLuint whiteTexture = 0;
    GLuint dotTexture = 0;
    GLuint ribbonTexture = 0;
    GLuint overlayVao = 0;
    GLuint overlayVbo = 0;
    struct OverlayRun {
        GLuint texture = 0; // 0: plain colour only so far
        std::optional<ScissorBox> scissor;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::vector<StagedVertex> overlayVertices; // kept between frames for their capacity
    std::vector<OverlayRun> overlayRuns;
    std::vector<std::size_t> overlayFirstRun; // per camera, and one past the last

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, Coarse> coarseShapes;
    std::unordered_map<const FrameImage*, GpuImage> images;
    std::map<std::string, GLuint> textures;
    std::filesystem::path root;
};

} // namespace

std::unique_ptr<RenderSystem::Backend> render_detail::MakeOffscreenGlBackend(int width, int height, int samples) {
    render_detail::SetContextAttributes();
    return std::make_unique<GlBackend>(render_detail::OffscreenSurface(), nullptr, width, height, samples);
}

std::unique_ptr<RenderSystem::Backend> render_detail::MakeWindowGlBackend(Window& window, int width, int height, int samples) {
    render_detail::SetContextAttributes();
    return std::make_unique<GlBackend>(static_cast<SDL_Window*>(window.NativeHandle()), &window, width, height, samples);
}

} // namespace engine
