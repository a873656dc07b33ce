// A sprite: an image file of the content tree, known by its content path, its size in pixels and
// its pixels.
//
// The pixels are decoded when the content store loads the sprite, so the renderer is handed them
// and never reads files itself: what a frame draws depends on what was loaded, not on the disk.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/FrameImage.h"

namespace engine {

struct Sprite {
    std::string path; // content path, e.g. "sprites/coin.png"
    int width = 0;
    int height = 0;
    // None when the file's header is sound but its data cannot be decoded: drawn as a plain quad.
    std::shared_ptr<const FrameImage> pixels;
};

// Reads width and height from the first bytes of a PNG file (signature and IHDR chunk). Throws a
// ContentError naming contentPath when the bytes are not a PNG header or give an impossible size.
Sprite ReadPngHeader(const std::string& contentPath, std::string_view bytes);

} // namespace engine
