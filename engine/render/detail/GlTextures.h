// Textures of the back end: the built-in ones (plain white, the particles' soft dot, the trails'
// ribbon) and the images the draw list hands over (sprites, glyph atlases), uploaded once per
// version (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Render.h"

namespace engine::render_detail {

// A texture of RGBA pixels, filtered linearly and clamped at its edges.
GLuint MakeTexture(int width, int height, const std::uint8_t* rgba);

class GlTextures {
public:
    void Create();
    void Release();

    GLuint White() const { return whiteTexture; }
    GLuint Dot() const { return dotTexture; }
    GLuint Ribbon() const { return ribbonTexture; }

    // An image's texture, uploaded once per version; White() for none, and for one that lacks pixels.
    GLuint Of(const DrawImage& image);

    // Drops the textures of images that are gone.
    void Sweep();

private:
    GLuint Image(const std::shared_ptr<const FrameImage>& image, std::uint64_t version);

    // Pixels on the GPU, known by the image's address and told apart from a
    // later image at a reused address by the weak pointer.
    struct GpuImage {
        std::weak_ptr<const FrameImage> source;
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        GLuint texture = 0;
    };

    GLuint whiteTexture = 0;
    GLuint dotTexture = 0;
    GLuint ribbonTexture = 0;
    std::unordered_map<const FrameImage*, GpuImage> images;
};

} // namespace engine::render_detail
