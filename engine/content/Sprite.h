// A sprite: an image file of the content tree, known by its content path and its size in pixels.
//
// Loading reads only the PNG header, so content checks stay cheap; the renderer reads the pixel
// data from the same file when it first draws the sprite.
#pragma once

#include <string>
#include <string_view>

namespace engine {

struct Sprite {
    std::string path; // content path, e.g. "sprites/coin.png"
    int width = 0;
    int height = 0;
};

// Reads width and height from the first bytes of a PNG file (signature and IHDR chunk). Throws a
// ContentError naming contentPath when the bytes are not a PNG header or give an impossible size.
Sprite ReadPngHeader(const std::string& contentPath, std::string_view bytes);

} // namespace engine
