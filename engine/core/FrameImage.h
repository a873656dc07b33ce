// An RGBA image in memory: a frame read back from the renderer, a sprite's decoded pixels, a glyph
// atlas. Kept apart from the renderer so content can hold pixels without knowing how they are drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Rows from the top.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // x from the left, y from the top.
    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// RGBA pixels of the bytes of a PNG file; empty (width 0) when they cannot be decoded.
FrameImage DecodePng(std::string_view bytes);

} // namespace engine
