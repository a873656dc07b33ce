// The picture cameras draw into: an offscreen target of the render size, multisampled or not
// (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include "engine/render/Render.h"

struct SDL_Window;

namespace engine::render_detail {

// fbo is the picture that is read and shown. With more than one sample, frames are drawn into a
// multisampled drawFbo and resolved into fbo once all cameras are drawn; with one, drawFbo is fbo.
class GlTarget {
public:
    // Throws RenderError when the GL cannot make it. Samples beyond the GL's most are lowered.
    void Create(int width, int height, int wantedSamples);
    void Delete();
    bool Made() const { return fbo != 0; }

    int Width() const { return width; }
    int Height() const { return height; }
    // Where cameras draw.
    GLuint DrawFramebuffer() const { return drawFbo; }

    // Brings the drawn samples into the picture.
    void Resolve() const;
    // The picture, rows from the top.
    FrameImage Read() const;
    // Scales the picture into the window's drawable area, fitted and centred, and swaps.
    void Present(SDL_Window* window) const;

private:
    int width = 0;
    int height = 0;
    int samples = 1;
    GLuint fbo = 0;     // the resolved picture
    GLuint drawFbo = 0; // where cameras draw: fbo, or the multisampled target
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    GLuint sampledColor = 0;
};

} // namespace engine::render_detail
