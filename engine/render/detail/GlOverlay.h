// The interface overlay on the GPU: every camera's batches in one upload per frame, drawn camera by
// camera over its 3D picture (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/render/Render.h"

namespace engine::render_detail {

class GlTextures;

// Pixels of the target a clip lets through: those whose centres lie inside it, within the target.
struct ScissorBox {
    GLint x = 0;
    GLint y = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    bool operator==(const ScissorBox&) const = default;
};

ScissorBox ScissorOf(const OverlayClip& clip, int targetWidth, int targetHeight);

class GlOverlay {
public:
    // Throws RenderError when the program cannot be built.
    void Create();
    void Release();

    void Upload(const DrawList& list, GlTextures& textures, int targetWidth, int targetHeight);
    // The runs of camera i, over its 3D picture.
    void Draw(std::size_t camera, GLuint whiteTexture, int targetWidth, int targetHeight) const;

private:
    // An overlay vertex as it goes to GL: with whether its batch samples a texture.
    struct StagedVertex {
        OverlayVertex vertex;
        float textured;
    };
    struct Run {
        GLuint texture = 0; // 0: plain colour only so far
        std::optional<ScissorBox> scissor;
        std::size_t first = 0;
        std::size_t count = 0;
    };

    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    std::vector<StagedVertex> vertices; // kept between frames for their capacity
    std::vector<Run> runs;
    std::vector<std::size_t> firstRun; // per camera, and one past the last
};

} // namespace engine::render_detail
