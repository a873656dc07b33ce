/*
 * Owns the framebuffers that a frame is drawn into, and carries the finished picture to memory or
 * to a window. Drawing goes to drawFbo; Resolve then copies it into fbo, which is the one Read and
 * Present take from. With multisampling, Resolve must therefore run before either of them, while
 * with one sample both names mean the same framebuffer and it does nothing.
 */
#include "engine/render/detail/GlTarget.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/window/Window.h"

namespace engine::render_detail {

// Overwrites the handles without deleting what they named, so a target already made needs Delete
// before it is made again.
void GlTarget::Create(int width_, int height_, int wantedSamples) {
    width = width_;
    height = height_;
    GLint most = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Wanting 8 where the GL allows 4 gives 4, and wanting 0 gives 1, the plain path without a
    // second framebuffer.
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
        // Acts on the depth buffer bound just above, so it has to come before sampledColor is
        // bound in its place.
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
    // Attaches to whichever framebuffer was bound last: drawFbo when multisampled, otherwise fbo.
    // Depth belongs where cameras draw, and its sample count must match the colour buffer beside
    // it.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    for (const GLuint target : {fbo, drawFbo}) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            throw RenderError("cannot make an offscreen target of " + std::to_string(width) + "x" + std::to_string(height) +
                              " with " + std::to_string(samples) + " samples");
        }
    }
}

void GlTarget::Delete() {
    // Only a multisampled target has a second framebuffer of its own to delete.
    if (drawFbo != fbo) glDeleteFramebuffers(1, &drawFbo);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    if (sampledColor) glDeleteRenderbuffers(1, &sampledColor);
    fbo = drawFbo = colorBuffer = depthBuffer = sampledColor = 0;
}

void GlTarget::Resolve() const {
    if (drawFbo == fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // Blitting from a multisampled to a single-sampled framebuffer merges the samples of each
    // pixel. The two rectangles must be the same size for this.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

FrameImage GlTarget::Read() const {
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
        // GL returns the bottom row first, so rows are copied in reverse: with a height of 3,
        // output row 0 comes from row 2 of the buffer.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row), row,
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return image;
}

void GlTarget::Present(SDL_Window* window) const {
    int dw = 0;
    int dh = 0;
    // Asks for pixels, which can outnumber the window's own units on high-density displays.
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    const FitRect fit = FitRect::Fit(dw, dh, width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    // Whatever the fitted picture leaves uncovered stays black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Window rows run down, GL rows up: the fitted rectangle is mirrored vertically.
    const int y0 = dh - fit.y - fit.height;
    // For 101 drawable rows and a fit of y = 0 and height = 100, y0 is 1, so the spare row lies at
    // the bottom of the window. Scaling in a blit needs a single-sampled source, which fbo is.
    glBlitFramebuffer(0, 0, width, height, fit.x, y0, fit.x + fit.width, y0 + fit.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

} // namespace engine::render_detail
