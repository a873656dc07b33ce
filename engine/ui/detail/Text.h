// Text for the interface canvas (internal to engine/ui): a TrueType font with a glyph atlas, and the
// layout of a string in a rectangle. Knows no component; the Text label is built on it.
//
// Contract
// - Units are pixels of the render target; the rectangle's origin is its bottom-left corner, y up,
//   as overlay vertices. Quads and lines come out relative to that corner.
// - The size is the font's em in pixels. It is rounded to whole pixels, and glyphs are rasterised at
//   that size and placed on whole pixels, so drawn 1:1 they are crisp. Pass the size already times
//   the canvas scale.
// - Glyphs go into the font's atlas, one per (glyph, pixel size), the first time a layout needs them;
//   later layouts reuse them. The atlas is white with the coverage in alpha (tint by vertex colour),
//   rows from the top, and its version grows whenever its pixels change (for DrawImage::version).
// - uv follow OverlayVertex: (0, 0) is the atlas's bottom-left. They stay valid while the font's
//   UvStamp() equals the layout's uvStamp; it changes when the atlas grows or is re-packed (not when
//   glyphs are merely added), and a layout made before that must be made again. So: lay out what
//   changed, then, before making vertices, lay out again each layout whose uvStamp is not the
//   font's, and draw with DrawImage{pixels = Atlas(), version = AtlasVersion()}.
// - Colour tags: <#rrggbb>, <#rrggbbaa>, <color=#rrggbb> and <color=#rrggbbaa> set the colour of what
//   follows, as is, until </color> (back to the base colour) or the next tag. Hex digits in either
//   case. Any other '<' is text, as is a malformed tag.
// - UTF-8; a malformed byte reads as U+FFFD. '\n' breaks a line. A character the font lacks draws the
//   font's missing glyph. Spaces advance the pen and make no quad.
// - Wrapping breaks at spaces (not at a no-break space), or inside a word longer than the width. Spaces where a line breaks are
//   not part of any line's width.
// - Overflow: Overflow draws every line, wherever it falls. Truncate keeps only the lines that fit
//   the height whole, and cuts a line wider than the rectangle (unwrapped, or one glyph wider than
//   the width) at its end. Ellipsis truncates the same way and, when anything was cut, ends the
//   last kept line with "…" inside the width.
// - Tagged colours replace the base colour, alpha included; a fade of the whole label (a canvas
//   group) is the caller's to multiply in.
// - Fonts are our own content: stb_truetype trusts the tables of the file it is given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Render.h"

namespace engine::ui_detail {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
enum class TextOverflow { Overflow, Truncate, Ellipsis };

struct TextSettings {
    float size = 16.0f;  // em in pixels, rounded
    Vec2 rect;           // width, height of the rectangle
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wrap = true;
    TextOverflow overflow = TextOverflow::Overflow;
    float lineSpacing = 1.0f; // times the font's line height
    Rgba color{1.0f, 1.0f, 1.0f, 1.0f};
};

struct GlyphQuad {
    Vec2 min;   // bottom-left, pixels from the rectangle's bottom-left
    Vec2 max;   // top-right
    Vec2 uvMin; // at min
    Vec2 uvMax; // at max
    Rgba color;
    int line = 0;
};

struct TextLine {
    int firstQuad = 0;
    int quadCount = 0;
    float x = 0.0f;        // left edge after alignment
    float width = 0.0f;    // pen advance, without the spaces where the line broke
    float baseline = 0.0f; // y of the baseline
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    std::vector<TextLine> lines;
    // The text's own size: the widest line unwrapped, and the height of the lines as laid out here
    // (wrapped at the rectangle's width when wrapping is on), before any truncation.
    Vec2 preferredSize;
    bool truncated = false; // Truncate or Ellipsis cut something
    std::uint64_t uvStamp = 0;
};

class Font {
public:
    // 2048 x 2048 RGBA is 16 MB: as much as a phone should give one font's glyphs.
    static constexpr int kDefaultMaxAtlasSize = 2048;

    // Throws FontError naming the file when it cannot be read or is not a TrueType font. The atlas
    // starts small and doubles up to maxAtlasSize a side (64..8192); full at that, it is emptied and
    // filled again with what layouts ask for from then on.
    static std::shared_ptr<Font> Load(const std::filesystem::path& ttfFile, int maxAtlasSize = kDefaultMaxAtlasSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::shared_ptr<const FrameImage>& Atlas() const;
    std::uint64_t AtlasVersion() const;
    std::uint64_t UvStamp() const;
    // Glyphs in the atlas, over all sizes.
    int GlyphCount() const;

    // At a size (rounded as for layout): ascent above and descent below the baseline (positive),
    // and the distance between baselines at line spacing 1.
    float Ascent(float size) const;
    float Descent(float size) const;
    float LineHeight(float size) const;

    TextLayout Layout(std::string_view text, const TextSettings& settings);

    struct Impl;

private:
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace engine::ui_detail
