// Textures of the back end: the built-in ones (plain white, the particles' soft dot, the trails'
// ribbon), sprite images and run-time images (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

    // Where sprite image files are read from.
    void SetContentRoot(const std::filesystem::path& contentRoot) { root = contentRoot; }
    // A sprite's image by content path, read the first time it is asked for; White() for none, and
    // for a file that cannot be read (said once).
    GLuint Sprite(const std::string& path);
    // A run-time image, uploaded once per version; White() for one that lacks pixels.
    GLuint Image(const std::shared_ptr<const FrameImage>& image, std::uint64_t version);
    // Pixels win over a sprite path.
    GLuint Of(const OverlayImage& image);

    // Drops the textures of run-time images that are gone.
    void Sweep();

private:
    // Run-time pixels (a glyph atlas) on the GPU, known by the image's address and told apart from a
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
    std::map<std::string, GLuint> textures;
    std::filesystem::path root;
};

} // namespace engine::render_detail
