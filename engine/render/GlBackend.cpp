// OpenGL 3.3 core back end: one offscreen target of the render size, drawn camera by camera, then
// (in a window) scaled into the window's drawable area. Its parts live under detail/: the target,
// the shadow map, meshes and textures on the GPU, batches, the overlay, and the shaders.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/render/detail/Backend.h"
#include "engine/render/detail/GlBatches.h"
#include "engine/render/detail/GlMeshes.h"
#include "engine/render/detail/GlOverlay.h"
#include "engine/render/detail/GlProgram.h"
#include "engine/render/detail/GlShadowMap.h"
#include "engine/render/detail/GlState.h"
#include "engine/render/detail/GlSurface.h"
#include "engine/render/detail/GlTarget.h"
#include "engine/render/detail/GlTextures.h"
#include "engine/render/detail/GlslPreamble.h"
#include "engine/render/detail/LitFragmentShader.h"
#include "engine/render/detail/LitVertexShader.h"
#include "engine/render/detail/OutlineFragmentShader.h"
#include "engine/render/detail/ScreenDoorShader.h"
#include "engine/render/detail/ShadowLightnessShader.h"
#include "engine/render/detail/UnlitShader.h"
#include "engine/window/Window.h"

namespace engine {
namespace {

using namespace render_detail;

// The list's vertices go to GL as they are: three floats of position, four of colour, two of uv.
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Rgba) == 4 * sizeof(float) && sizeof(Vec2) == 2 * sizeof(float));
static_assert(sizeof(DrawVertex) == 9 * sizeof(float));
// CreateStreams hands these offsets to GL, colour at byte 12 and uv at byte 28, so a reordered
// DrawVertex fails to compile instead of drawing garbage.
static_assert(offsetof(DrawVertex, color) == 3 * sizeof(float) && offsetof(DrawVertex, uv) == 7 * sizeof(float));

// Owns the GL context and what is created in it. The constructor either builds the lot or cleans
// up and throws. The public calls that use GL make the context current first, since another one
// may have been made current in between.
class GlBackend final : public RenderSystem::Backend {
public:
    // The window outlives the backend: it is the game's, or the process's offscreen surface.
    GlBackend(SDL_Window* window_, Window* shown_, int width_, int height_, int samples_)
        : window(window_), shown(shown_), wantedSamples(samples_) {
        context = SDL_GL_CreateContext(window);
        if (!context) {
            // The text is copied before a later SDL call can replace it. A constructor that throws
            // gets no destructor call, so the failing paths here call Release themselves.
            const std::string error = SDL_GetError();
            Release();
            throw RenderError("cannot create an OpenGL 3.3 core context: " + error);
        }
        // epoxy gives the version as major times ten plus minor, so 3.2 reads as 32 and is
        // refused.
        if (epoxy_gl_version() < 33) {
            Release();
            throw RenderError("OpenGL 3.3 is needed, found " + std::to_string(epoxy_gl_version() / 10) + "." +
                              std::to_string(epoxy_gl_version() % 10));
        }
        if (shown) SDL_GL_SetSwapInterval(1);
        try {
            // Each program's variant is a switch on one source, so the per-item and instanced
            // twins cannot drift apart.
            const char* const instanced = kDefineInstanced;
            const char* const screenDoor = kDefineScreenDoor;
            // Link takes the vertex pieces, then the fragment pieces. In the variants below a
            // define stands ahead of the sources it switches, as the GLSL preprocessor reads from
            // the top.
            lit = Link({kLitVertexShader}, {kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            unlit = Link({kUnlitVertexShader}, {kUnlitFragmentShader});
            litInstanced = Link({instanced, kLitVertexShader},
                                {instanced, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            outlineInstanced = Link({instanced, kDefineOutline, kLitVertexShader}, {kScreenDoorShader, kOutlineFragmentShader});
            litFaded = Link({kLitVertexShader}, {screenDoor, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            litInstancedFaded = Link({instanced, kLitVertexShader},
                                     {instanced, screenDoor, kShadowLightnessShader, kScreenDoorShader, kLitFragmentShader});
            outlineInstancedFaded = Link({instanced, kDefineOutline, kLitVertexShader},
                                         {screenDoor, kScreenDoorShader, kOutlineFragmentShader});
            overlay.Create();
            shadowMap.Create();
            batches.Create();
            description = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " (" +
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")";
            target.Create(width_, height_, wantedSamples);
            CreateStreams();
            textures.Create();
        } catch (...) {
            Release();
            throw;
        }
    }

    ~GlBackend() override { Release(); }

    std::string Name() const override { return description; }

    void Resize(int w, int h) override {
        MakeCurrent();
        target.Delete();
        target.Create(w, h, wantedSamples);
    }

    void SetSamples(int s) override {
        MakeCurrent();
        wantedSamples = s;
        // The size is read before Delete, so the new target does not depend on what a deleted one
        // reports.
        const int w = target.Width();
        const int h = target.Height();
        target.Delete();
        target.Create(w, h, wantedSamples);
    }

    // Draws one frame: the shadow map, then the cameras in list order, each followed by its own
    // overlay, then the resolve and, with a window, the present.
    void Draw(const DrawList& list) override {
        MakeCurrent();
        batched = list.batched;
        // Set before the shadow pass, which already draws through the same meshes.
        meshes.SetCoarseness(list.coarseShadows, list.coarseSmallParts);
        // Comes first because the lit programs sample the map. The target's framebuffer and
        // viewport are bound after it, so the cameras do not depend on the bindings this pass
        // leaves.
        shadowMap.Draw(list.shadow, batched, meshes, batches);
        glBindFramebuffer(GL_FRAMEBUFFER, target.DrawFramebuffer());
        glViewport(0, 0, target.Width(), target.Height());
        // With no camera nothing else would clear the target, and the last frame would stay on
        // show.
        if (list.cameras.empty()) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        overlay.Upload(list, textures, target.Width(), target.Height());
        for (std::size_t i = 0; i < list.cameras.size(); ++i) {
            DrawCamera(list, list.cameras[i]);
            // Drawn straight after its camera, so a later camera can cover it. The index picks the
            // part of the upload that belongs to this camera.
            overlay.Draw(i, textures.White(), target.Width(), target.Height());
        }
        target.Resolve();
        meshes.Sweep();
        textures.Sweep();
        if (shown) target.Present(window);
        glFinish();
    }

    FrameImage ReadFrame() const override {
        MakeCurrent();
        return target.Read();
    }

private:
    void MakeCurrent() const { SDL_GL_MakeCurrent(window, context); }

    // The vertex array remembers the layout and the buffer, so DrawUnlit refills the buffer and
    // binds the array. Attributes 0, 1 and 2 are position, colour and uv, and the unlit shader has
    // to agree.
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
    }

    // Serves the destructor and a constructor that failed half way: stream and program handles
    // still at 0 are skipped, and a null context makes a second call do nothing. GL objects go
    // first, while the context is current, and the context last.
    void Release() {
        if (context) {
            MakeCurrent();
            meshes.Release();
            textures.Release();
            overlay.Release();
            if (streamVbo) glDeleteBuffers(1, &streamVbo);
            if (streamVao) glDeleteVertexArrays(1, &streamVao);
            for (const GLuint program : {lit, unlit, litInstanced, outlineInstanced, litFaded, litInstancedFaded, outlineInstancedFaded}) {
                if (program) glDeleteProgram(program);
            }
            batches.Release();
            shadowMap.Release();
            if (target.Made()) target.Delete();
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
    }

    // --- one camera ---

    void DrawCamera(const DrawList& list, const CameraDraws& camera) {
        const Matrix4x4& viewProjection = camera.viewProjection;
        meshes.SetView(viewProjection, target.Height());
        // Nothing reads the stencil, so it is cleared with the depth: the packed depth-stencil is then
        // cleared whole, which the software rasteriser does faster than keeping the stencil bits.
        switch (camera.clearFlags) {
        case CameraClear::SolidColor:
            glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        // Keeps the colours of earlier cameras and draws this one over them, whatever their depth
        // was.
        case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); break;
        case CameraClear::Nothing: break;
        }

        glEnable(GL_DEPTH_TEST);
        // Equal depth must pass: a transparent mesh is drawn twice over the same surface, and with
        // GL_LESS its colour pass would lose to its own depth.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // outward faces turn clockwise once z runs into the screen
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        if (batched) {
            UseLitProgram(litInstanced, viewProjection, list.light);
            glCullFace(GL_BACK);
            DrawBatched(camera.opaque, viewProjection);
            // An outline is the mesh pushed outwards with its front faces culled, so the far side
            // shows as a rim around the figure.
            glCullFace(GL_FRONT);
            UseOutlineProgram(outlineInstanced, viewProjection);
            DrawBatched(camera.outlines, viewProjection);
        }
        UseLitProgram(lit, viewProjection, list.light);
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
        // The outline draws leave front faces culled; the transparent meshes below need the back
        // faces culled again.
        glCullFace(GL_BACK);

        DrawUnlit(list.lines, GL_LINES, viewProjection, textures.White());

        glEnable(GL_BLEND);
        BlendOver();
        // Transparent items are tested against depth but do not write it, so sprites, trails and
        // particles do not cut holes in one another.
        glDepthMask(GL_FALSE);
        for (const auto& d : camera.transparent) {
            if (d.kind == DrawKind::Mesh) {
                // Set again for each mesh, since a sprite, trail or particle item before it
                // switches to the unlit program.
                UseLitProgram(lit, viewProjection, list.light);
                glEnable(GL_CULL_FACE);
                // Its own depth first: of a fading figure only the nearest surface shows, as it
                // will once opaque, and what lies behind it still shows through.
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glDepthMask(GL_TRUE);
                DrawMesh(d);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_FALSE);
                // The colour pass: the depth just written lets the nearest surface through, so
                // overlapping parts of the mesh do not blend on top of each other.
                DrawMesh(d);
            } else {
                glDisable(GL_CULL_FACE);
                // Adds the colour, weighted by alpha, to what is there: 0.8 at alpha 0.5 over 0.3
                // gives 0.7. The usual blend is put back after the draw, for the items that
                // follow.
                if (d.additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                DrawUnlit(d.triangles, GL_TRIANGLES, viewProjection, UnlitTexture(d));
                if (d.additive) BlendOver();
            }
        }
        // glClear obeys the depth mask: left off, the next camera's depth clear would do nothing.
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
            DrawBatched(camera.faded, viewProjection);
            glCullFace(GL_FRONT);
            UseOutlineProgram(outlineInstancedFaded, viewProjection);
            DrawBatched(camera.fadedOutlines, viewProjection);
            return;
        }
        // One program draws both lists, with each item's lit flag and outline width telling
        // surfaces from outlines. It is handed to DrawMesh so that the uniforms go to it and the
        // coverage is set.
        UseLitProgram(litFaded, viewProjection, light);
        glCullFace(GL_BACK);
        for (const auto& d : camera.faded) DrawMesh(d, litFaded);
        glCullFace(GL_FRONT);
        for (const auto& d : camera.fadedOutlines) DrawMesh(d, litFaded);
    }

    // Particles are soft dots and trails soft-edged ribbons; sprites show their image.
    GLuint UnlitTexture(const DrawItem& d) {
        switch (d.kind) {
        case DrawKind::Sprite: return textures.Of(d.image);
        case DrawKind::Particles: return textures.Dot();
        case DrawKind::Trail: return textures.Ribbon();
        case DrawKind::Mesh: break;
        }
        // Meshes end up here. With no default case above, a compiler can warn when a new DrawKind
        // is not handled.
        return textures.White();
    }

    // Shaded surfaces or outlines of the camera being drawn, through the instanced program in use.
    void DrawBatched(const std::vector<DrawItem>& items, const Matrix4x4& viewProjection) {
        batches.Prepare(items, viewProjection, true, true, meshes, shadowMap.Look());
        batches.Draw();
    }

    void UseOutlineProgram(GLuint program, const Matrix4x4& viewProjection) {
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
    }

    // The lit programs, per item and instanced, share their uniforms: the light and the shadow map.
    void UseLitProgram(GLuint program, const Matrix4x4& viewProjection, const DrawLight& light) {
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        glUniform3f(glGetUniformLocation(program, "uLightDirection"), light.direction.x, light.direction.y, light.direction.z);
        glUniform3f(glGetUniformLocation(program, "uLightColor"), light.color.r, light.color.g, light.color.b);
        glUniform3f(glGetUniformLocation(program, "uAmbient"), light.ambient.r, light.ambient.g, light.ambient.b);
        glUniformMatrix4fv(glGetUniformLocation(program, "uShadowMatrix"), 1, GL_FALSE, shadowMap.Matrix().m);
        // One and a half shadow texels, so a texel of 0.02 gives an offset of 0.03; zero while the
        // map is off.
        glUniform1f(glGetUniformLocation(program, "uShadowOffset"), shadowMap.On() ? shadowMap.TexelSize() * 1.5f : 0.0f);
        glUniform1i(glGetUniformLocation(program, "uShadowMap"), 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowMap.Texture());
        // Unit 0 is made active again so that later texture binds do not replace the shadow map on
        // unit 1.
        glActiveTexture(GL_TEXTURE0);
    }

    // Through the lit program, or its screen-pattern twin (which also reads the item's coverage).
    void DrawMesh(const DrawItem& d, GLuint program = 0) {
        // 0 stands for the lit program. Whichever it is must already be in use, since glUniform
        // writes to the current program while the locations are looked up in this one.
        if (program == 0) program = lit;
        if (!d.mesh) return;
        const GpuMesh& gpu = meshes.ViewShape(d);
        if (gpu.indexCount == 0) return;
        float normalMatrix[9];
        // Normals need a matrix of their own: under uneven scale the model matrix would tilt them
        // off the surface.
        NormalMatrixOf(d.model, normalMatrix);
        const ShadowLook shadow = shadowMap.Look();
        glUniformMatrix4fv(glGetUniformLocation(program, "uModel"), 1, GL_FALSE, d.model.m);
        glUniformMatrix3fv(glGetUniformLocation(program, "uNormalMatrix"), 1, GL_FALSE, normalMatrix);
        glUniform1f(glGetUniformLocation(program, "uExtrude"), d.outlineWidth);
        glUniform1i(glGetUniformLocation(program, "uLit"), d.lit ? 1 : 0);
        glUniform1f(glGetUniformLocation(program, "uShadowStrength"), shadow.on && d.receiveShadows ? shadow.strength : 0.0f);
        glUniform4f(glGetUniformLocation(program, "uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
        // The plain lit program is linked without the screen-door define, so the coverage is set
        // for the faded twin alone.
        if (program != lit) glUniform1f(glGetUniformLocation(program, "uCoverage"), d.coverage);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
    }

    // The vertices are already in world space, so no model matrix is set. This changes the current
    // program and the texture on unit 0; a caller that goes on with meshes must set its lit
    // program again.
    void DrawUnlit(const std::vector<DrawVertex>& vertices, GLenum mode, const Matrix4x4& viewProjection, GLuint texture) {
        if (vertices.empty()) return;
        glUseProgram(unlit);
        glUniformMatrix4fv(glGetUniformLocation(unlit, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        glUniform1i(glGetUniformLocation(unlit, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        // Gives the buffer new storage on each call, so the one buffer can serve draw after draw
        // without disturbing vertices that the GPU is still reading.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(DrawVertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
        glBindVertexArray(0);
    }

    SDL_Window* window = nullptr;
    // Null when offscreen, where the swap interval and Present are skipped.
    Window* shown = nullptr;
    SDL_GLContext context = nullptr;
    // The sample count asked for, kept so that Resize can rebuild the target with it.
    int wantedSamples = 4;
    std::string description;
    // The programs stay 0 until linked, which Release reads as nothing to delete.
    GLuint lit = 0;
    GLuint unlit = 0;
    GLuint litInstanced = 0;
    GLuint outlineInstanced = 0;
    GLuint litFaded = 0; // the programs of renderers drawn in part: they discard
    GLuint litInstancedFaded = 0;
    GLuint outlineInstancedFaded = 0;
    GLuint streamVao = 0;
    GLuint streamVbo = 0;
    bool batched = true; // this frame's list allows batches
    // Release frees what these hold while the context still exists; their own destructors run
    // after it, when the context is gone.
    GlTarget target;
    GlShadowMap shadowMap;
    GlMeshes meshes;
    GlTextures textures;
    GlBatches batches;
    GlOverlay overlay;
};

} // namespace

std::unique_ptr<RenderSystem::Backend> render_detail::MakeOffscreenGlBackend(int width, int height, int samples) {
    // SDL reads the GL attributes when a window and its context are made, so they are set ahead of
    // both OffscreenSurface and the constructor.
    render_detail::SetContextAttributes();
    return std::make_unique<GlBackend>(render_detail::OffscreenSurface(), nullptr, width, height, samples);
}

std::unique_ptr<RenderSystem::Backend> render_detail::MakeWindowGlBackend(Window& window, int width, int height, int samples) {
    render_detail::SetContextAttributes();
    // The window stays with the caller and must outlive the backend. Passing it as shown as well
    // turns on the swap interval and presenting.
    return std::make_unique<GlBackend>(static_cast<SDL_Window*>(window.NativeHandle()), &window, width, height, samples);
}

} // namespace engine
