/*
 * Turns the draw list's overlay batches into one vertex buffer and a list of runs, then draws
 * those runs camera by camera with blending. Upload fills the staged vertices, the runs and the
 * per-camera index into them, and Draw only reads them, so Upload must come first in a frame. Both
 * work from the handles that Create makes and Release deletes. Clips become whole-pixel scissor
 * boxes during Upload, so Draw compares and applies them without any further rounding.
 */
#include "engine/render/detail/GlOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/render/detail/GlProgram.h"
#include "engine/render/detail/GlState.h"
#include "engine/render/detail/GlTextures.h"
#include "engine/render/detail/OverlayShader.h"

namespace engine::render_detail {

static_assert(sizeof(OverlayVertex) == 8 * sizeof(float));
// The attribute setup in Create passes 2, 2 and 4 floats for position, uv and colour; these
// offsets keep the struct in step with those counts.
static_assert(offsetof(OverlayVertex, uv) == 2 * sizeof(float) && offsetof(OverlayVertex, color) == 4 * sizeof(float));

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

void GlOverlay::Create() {
    // No padding is allowed: the stride is 36 bytes and the textured flag sits at byte 32, after
    // the eight floats of the vertex.
    static_assert(sizeof(StagedVertex) == 9 * sizeof(float));
    program = Link({kOverlayVertexShader}, {kOverlayFragmentShader});
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    // Must be bound before the attribute pointers are set, since each pointer records the buffer
    // bound at that moment. Draw then needs only the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    // Offsets within OverlayVertex serve for StagedVertex too, because the vertex is its first
    // member.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(StagedVertex), reinterpret_cast<void*>(offsetof(StagedVertex, textured)));
    glBindVertexArray(0);
}

void GlOverlay::Release() {
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
    vbo = vao = program = 0;
}

// Cut into runs of neighbouring batches that one draw call can draw: the same clip, and the same
// texture or none (a plain batch joins any run). Drawing order inside a call is list order, so
// blending stays right. A batch's stray vertices (not a whole triangle) are left out, so that they
// make no triangle with the next batch's.
void GlOverlay::Upload(const DrawList& list, GlTextures& textures, int targetWidth, int targetHeight) {
    vertices.clear();
    runs.clear();
    firstRun.clear();
    for (const CameraDraws& camera : list.cameras) {
        firstRun.push_back(runs.size());
        // Marks where this camera's runs start, so that its first batch cannot join the last run
        // of the camera before; each camera's range in firstRun must hold its own runs only.
        const std::size_t cameraRuns = runs.size();
        for (const OverlayBatch& batch : camera.overlay) {
            const std::size_t count = batch.triangles.size() / 3 * 3;
            if (count == 0) continue;
            const GLuint texture = textures.Of(batch.image);
            // An image that falls back to the white texture counts as plain here, so it does not
            // split a run.
            const bool textured = texture != textures.White();
            std::optional<ScissorBox> scissor;
            if (batch.clip) scissor = ScissorOf(*batch.clip, targetWidth, targetHeight);
            Run* run = runs.size() > cameraRuns ? &runs.back() : nullptr;
            // With one clip, the batches plain, A, plain, B give two runs: the first starts with
            // texture 0, takes on A and keeps it through the second plain batch, and B opens the
            // next.
            if (run && run->scissor == scissor && (!textured || run->texture == 0 || run->texture == texture)) {
                run->count += count;
                if (textured) run->texture = texture;
            } else {
                // The vertex count is read before this batch's vertices are appended, so it is the
                // index of the run's first vertex.
                runs.push_back({textured ? texture : 0, scissor, vertices.size(), count});
            }
            for (std::size_t k = 0; k < count; ++k) vertices.push_back({batch.triangles[k], textured ? 1.0f : 0.0f});
        }
    }
    // The closing entry lets Draw find the last camera's end the same way as the others'; a camera
    // without overlay gets two equal entries.
    firstRun.push_back(runs.size());
    if (vertices.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(StagedVertex)), vertices.data(),
                 GL_STREAM_DRAW);
}

// The camera index must be below the number of cameras in the last Upload, as firstRun is read at
// camera + 1.
void GlOverlay::Draw(std::size_t camera, GLuint whiteTexture, int targetWidth, int targetHeight) const {
    const std::size_t begin = firstRun[camera];
    const std::size_t end = firstRun[camera + 1];
    if (begin == end) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    BlendOver();
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uTargetSize"), static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    // Tracks the scissor state to skip repeated calls. It starts empty, so the scissor test is
    // expected to be off on entry.
    std::optional<ScissorBox> applied;
    for (std::size_t r = begin; r < end; ++r) {
        const Run& run = runs[r];
        if (run.scissor != applied) {
            if (run.scissor) {
                if (!applied) glEnable(GL_SCISSOR_TEST);
                glScissor(run.scissor->x, run.scissor->y, run.scissor->width, run.scissor->height);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            applied = run.scissor;
        }
        // A run of only plain batches still gets a real texture on the sampler's unit.
        glBindTexture(GL_TEXTURE_2D, run.texture != 0 ? run.texture : whiteTexture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
    }
    if (applied) glDisable(GL_SCISSOR_TEST); // the window's blit is scissored too
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Clearing the depth buffer obeys the depth mask, so writes must be on again before a later
    // depth clear.
    glDepthMask(GL_TRUE);
}

} // namespace engine::render_detail
