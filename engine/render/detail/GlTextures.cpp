/*
 * Makes the built-in textures and keeps a cache of GPU copies of images, keyed by address and
 * refreshed when the version changes. Of is the way in: it gives white for a missing image and
 * otherwise goes through the cache. The cache holds weak pointers, so it does not keep images
 * alive; Sweep deletes the textures of those that have died. Create must run before lookups, since
 * white is the fallback they return.
 */
#include "engine/render/detail/GlTextures.h"

#include "engine/core/Log.h"
#include "engine/render/detail/ParticleImages.h"

namespace engine::render_detail {

// The caller must supply at least w * h * 4 bytes. The new texture is left bound on the active
// unit.
GLuint MakeTexture(int w, int h, const std::uint8_t* rgba) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The default minifying filter expects mipmaps, and with this single level the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

void GlTextures::Create() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture = MakeTexture(1, 1, white);
    const FrameImage dot = SoftDotImage(32);
    dotTexture = MakeTexture(dot.width, dot.height, dot.rgba.data());
    const FrameImage ribbon = RibbonImage(16);
    ribbonTexture = MakeTexture(ribbon.width, ribbon.height, ribbon.rgba.data());
}

void GlTextures::Release() {
    for (auto& [image, gpu] : images) {
        if (gpu.texture != 0) glDeleteTextures(1, &gpu.texture);
    }
    images.clear();
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (dotTexture) glDeleteTextures(1, &dotTexture);
    if (ribbonTexture) glDeleteTextures(1, &ribbonTexture);
    whiteTexture = dotTexture = ribbonTexture = 0;
}

// A change of size makes a new texture.
GLuint GlTextures::Image(const std::shared_ptr<const FrameImage>& image, std::uint64_t version) {
    // Creates an empty entry on first sight, with no source and texture 0.
    GpuImage& gpu = images[image.get()];
    // A new image can land at a dead one's address with the same version number; the expired
    // pointer shows that the entry is not its own.
    const bool same = !gpu.source.expired() && gpu.source.lock() == image;
    // Texture 0 under a matching version means these pixels were already refused, so white is
    // returned without a second warning.
    if (same && gpu.version == version) return gpu.texture != 0 ? gpu.texture : whiteTexture;
    gpu.source = image;
    gpu.version = version;
    // A 2x2 image needs 16 bytes. The signs are tested first, so that no negative size reaches the
    // unsigned product.
    const bool whole = image->width > 0 && image->height > 0 &&
                       image->rgba.size() >= static_cast<std::size_t>(image->width) * image->height * 4;
    if (!whole) {
        // Too few bytes for its size: reading them would run past the buffer. Said once per version.
        Log::Warning("image of " + std::to_string(image->width) + "x" + std::to_string(image->height) +
                     " lacks pixels; drawing it plain");
        if (gpu.texture != 0) glDeleteTextures(1, &gpu.texture);
        gpu.texture = 0;
        return whiteTexture;
    }
    // Same size: the pixels are replaced in place and the texture keeps its name.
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

GLuint GlTextures::Of(const DrawImage& image) {
    return image.pixels ? Image(image.pixels, image.version) : whiteTexture;
}

// Erasing yields the next iterator, so the loop steps forward itself only when an entry stays.
void GlTextures::Sweep() {
    for (auto it = images.begin(); it != images.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
            it = images.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine::render_detail
