// Fonts, the glyph atlas and text layout. stb_truetype is compiled here with static linkage, so it
// cannot clash with another module's stb.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/ui/detail/Text.h"

namespace engine::ui_detail {
namespace {

constexpr int kFirstAtlasSize = 256;
constexpr int kPadding = 1; // transparent pixels between glyphs, so filtering never reads a neighbour
constexpr int kMaxPixelSize = 1024;
constexpr float kFitSlack = 0.01f; // pixels: a line that fits by a rounding error still fits
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

int PixelSize(float size) {
    if (!(size >= 1.0f)) return 1; // NaN too
    return static_cast<int>(std::min(std::lround(size), static_cast<long>(kMaxPixelSize)));
}

// --- input: UTF-8 and colour tags ---

// One code point from s at i (advanced past it); a malformed sequence reads as U+FFFD, one byte long.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbb" or "rrggbbaa".
std::optional<Rgba> ParseHexColour(std::string_view hex) {
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int hi = HexDigit(hex[k]);
        const int lo = HexDigit(hex[k + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[k / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const char c = s[k];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[k]) return false;
    }
    return true;
}

struct Tag {
    std::size_t length = 0;
    std::optional<Rgba> color; // none: back to the base colour
};

// A colour tag at the start of s, or nothing when s does not start with a well-formed one.
std::optional<Tag> ParseTag(std::string_view s) {
    const std::size_t close = s.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = s.substr(0, close + 1);
    if (tag.size() == 8 && StartsWithNoCase(tag, "</color>")) return Tag{tag.size(), std::nullopt};
    std::string_view hex;
    if (StartsWithNoCase(tag, "<#")) {
        hex = tag.substr(2, tag.size() - 3);
    } else if (StartsWithNoCase(tag, "<color=#")) {
        hex = tag.substr(8, tag.size() - 9);
    } else {
        return std::nullopt;
    }
    const std::optional<Rgba> color = ParseHexColour(hex);
    if (!color) return std::nullopt;
    return Tag{tag.size(), color};
}

struct Item {
    char32_t cp = 0;
    Rgba color;
    int glyph = 0;
    float advance = 0.0f; // pixels
    float kern = 0.0f;    // pixels, against the item before it (used when both are on one line)
};

// Where lines may break (a no-break space is not one).
bool IsSpace(char32_t cp) { return cp == U' ' || cp == U'\t'; }

// A stretch of items [begin, end) that makes one line; width leaves out the spaces at its end.
struct Span {
    int begin = 0;
    int end = 0;
};

} // namespace

// --- the font ---

struct AtlasGlyph {
    int x = 0; // in the atlas, from the top-left; w == 0: nothing to draw
    int y = 0;
    int w = 0;
    int h = 0;
    int x0 = 0; // bitmap box from the pen on the baseline, y down (stb's convention)
    int y0 = 0;
};

struct Shelf {
    int y = 0;
    int height = 0;
    int x = 0;
};

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0; // font units
    int descent = 0; // negative, as stb gives it
    int lineGap = 0;
    std::shared_ptr<FrameImage> atlas = std::make_shared<FrameImage>();
    std::shared_ptr<const FrameImage> atlasView;
    int maxAtlasSize = 0;
    std::uint64_t atlasVersion = 1;
    std::uint64_t uvStamp = 1;
    std::vector<Shelf> shelves;
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs; // glyph index << 32 | pixel size
    std::unordered_map<int, int> advances;               // font units
    std::unordered_map<char32_t, int> glyphOf;

    float Scale(int pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize)); }

    int GlyphOf(char32_t cp) {
        auto it = glyphOf.find(cp);
        if (it != glyphOf.end()) return it->second;
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp)); // 0: the missing glyph
        glyphOf.emplace(cp, glyph);
        return glyph;
    }

    int Advance(int glyph) {
        auto it = advances.find(glyph);
        if (it != advances.end()) return it->second;
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        advances.emplace(glyph, advance);
        return advance;
    }

    void ResetAtlas(int w, int h) {
        atlas->width = w;
        atlas->height = h;
        atlas->rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        for (std::size_t k = 3; k < atlas->rgba.size(); k += 4) atlas->rgba[k] = 0;
        shelves.clear();
        glyphs.clear();
    }

    // Doubles the smaller side, keeping every glyph where it is.
    bool Grow() {
        const int w = atlas->width;
        const int h = atlas->height;
        if (w >= maxAtlasSize && h >= maxAtlasSize) return false;
        const bool wider = w <= h && w < maxAtlasSize;
        const int nw = wider ? std::min(w * 2, maxAtlasSize) : w;
        const int nh = wider ? h : std::min(h * 2, maxAtlasSize);
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(nw) * nh * 4, 255);
        for (std::size_t k = 3; k < grown.size(); k += 4) grown[k] = 0;
        for (int row = 0; row < h; ++row) {
            std::copy_n(atlas->rgba.begin() + static_cast<std::ptrdiff_t>(row) * w * 4, w * 4,
                        grown.begin() + static_cast<std::ptrdiff_t>(row) * nw * 4);
        }
        atlas->width = nw;
        atlas->height = nh;
        atlas->rgba = std::move(grown);
        ++uvStamp;
        ++atlasVersion;
        return true;
    }

    // A place for a w x h bitmap (padding included) on a shelf; false when the atlas is full.
    bool Place(int w, int h, int& x, int& y) {
        Shelf* best = nullptr;
        for (Shelf& shelf : shelves) {
            if (shelf.height >= h && shelf.height <= h + h / 2 + 2 && shelf.x + w <= atlas->width) {
                if (!best || shelf.height < best->height) best = &shelf;
            }
        }
        if (!best) {
            const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
            if (top + h > atlas->height || w > atlas->width) return false;
            shelves.push_back({top, h, 0});
            best = &shelves.back();
        }
        x = best->x;
        y = best->y;
        best->x += w;
        return true;
    }

    // The glyph at this size in the atlas, rasterised on first use; null when it cannot fit even
    // an emptied atlas of the largest size. May grow or re-pack the atlas (uvStamp changes).
    static std::uint64_t Key(int glyph, int pixelSize) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(glyph)) << 32) | static_cast<std::uint32_t>(pixelSize);
    }

    const AtlasGlyph* Find(int glyph, int pixelSize) const {
        auto it = glyphs.find(Key(glyph, pixelSize));
        return it == glyphs.end() ? nullptr : &it->second;
    }

    const AtlasGlyph* Ensure(int glyph, int pixelSize) {
        const std::uint64_t key = Key(glyph, pixelSize);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return &it->second;
        const float scale = Scale(pixelSize);
        AtlasGlyph g;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &g.x0, &g.y0, &x1, &y1);
        const int w = x1 - g.x0;
        const int h = y1 - g.y0;
        if (w <= 0 || h <= 0 || stbtt_IsGlyphEmpty(&info, glyph)) return &glyphs.emplace(key, g).first->second;
        if (w + kPadding > maxAtlasSize || h + kPadding > maxAtlasSize) return nullptr;
        int px = 0;
        int py = 0;
        while (!Place(w + kPadding, h + kPadding, px, py)) {
            if (!Grow()) {
                // Full at the largest size: start over; glyphs come back as layouts ask for them.
                ResetAtlas(atlas->width, atlas->height);
                ++uvStamp;
                ++atlasVersion;
                if (!Place(w + kPadding, h + kPadding, px, py)) return nullptr;
                break;
            }
        }
        g.x = px;
        g.y = py;
        g.w = w;
        g.h = h;
        std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h);
        stbtt_MakeGlyphBitmap(&info, coverage.data(), w, h, w, scale, scale, glyph);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const std::size_t at = (static_cast<std::size_t>(py + row) * atlas->width + (px + col)) * 4;
                atlas->rgba[at + 3] = coverage[static_cast<std::size_t>(row) * w + col];
            }
        }
        ++atlasVersion;
        return &glyphs.emplace(key, g).first->second;
    }
};

std::shared_ptr<Font> Font::Load(const std::filesystem::path& ttfFile, int maxAtlasSize) {
    std::ifstream in(ttfFile, std::ios::binary);
    if (!in) throw FontError("cannot read font file '" + ttfFile.string() + "'");
    auto impl = std::make_unique<Impl>();
    impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw FontError("cannot read font file '" + ttfFile.string() + "'");
    // stb reads the tables it finds without bounds checks: only fonts of our own content go here.
    const unsigned char* bytes = impl->data.data();
    if (impl->data.size() < 12 || stbtt_GetNumberOfFonts(bytes) <= 0) {
        throw FontError("'" + ttfFile.string() + "' is not a TrueType font");
    }
    const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, bytes, offset)) {
        throw FontError("'" + ttfFile.string() + "' is not a TrueType font");
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    impl->maxAtlasSize = std::clamp(maxAtlasSize, 64, 8192);
    const int first = std::min(kFirstAtlasSize, impl->maxAtlasSize);
    impl->ResetAtlas(first, first);
    impl->atlasView = impl->atlas;
    return std::shared_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl_) : impl(std::move(impl_)) {}
Font::~Font() = default;

const std::shared_ptr<const FrameImage>& Font::Atlas() const { return impl->atlasView; }
std::uint64_t Font::AtlasVersion() const { return impl->atlasVersion; }
std::uint64_t Font::UvStamp() const { return impl->uvStamp; }
int Font::GlyphCount() const {
    int n = 0;
    for (const auto& [key, glyph] : impl->glyphs) n += glyph.w > 0 ? 1 : 0;
    return n;
}

float Font::Ascent(float size) const { return static_cast<float>(impl->ascent) * impl->Scale(PixelSize(size)); }
float Font::Descent(float size) const { return static_cast<float>(-impl->descent) * impl->Scale(PixelSize(size)); }
float Font::LineHeight(float size) const {
    return static_cast<float>(impl->ascent - impl->descent + impl->lineGap) * impl->Scale(PixelSize(size));
}

// --- layout ---

namespace {

struct Shaper {
    Font::Impl& font;
    float scale;

    float Kern(const Item& before, const Item& after) const {
        if (before.cp == U'\n' || after.cp == U'\n') return 0.0f;
        return static_cast<float>(stbtt_GetGlyphKernAdvance(&font.info, before.glyph, after.glyph)) * scale;
    }

    // Pen before each item of [begin, end) (kerning included) into pens; the width up to the end
    // of the last item that is not a space.
    float Walk(const std::vector<Item>& items, int begin, int end, std::vector<float>* pens = nullptr) const {
        float pen = 0.0f;
        float width = 0.0f;
        for (int k = begin; k < end; ++k) {
            if (k > begin) pen += items[k].kern;
            if (pens) pens->push_back(pen);
            pen += items[k].advance;
            if (!IsSpace(items[k].cp)) width = pen;
        }
        return width;
    }

    // Greedy lines: at '\n', and with a width to wrap at, before the word (or, in a word longer than
    // the width, the character) that would pass it.
    std::vector<Span> Break(const std::vector<Item>& items, std::optional<float> wrapWidth) const {
        std::vector<Span> spans;
        const int n = static_cast<int>(items.size());
        int start = 0;
        float pen = 0.0f;
        int lastSpace = -1;
        bool sawWord = false; // a non-space before lastSpace on this line
        bool inkOnLine = false;
        for (int k = 0; k < n; ++k) {
            const Item& item = items[k];
            if (item.cp == U'\n') {
                spans.push_back({start, k});
                start = k + 1;
                pen = 0.0f;
                lastSpace = -1;
                sawWord = inkOnLine = false;
                continue;
            }
            const float after = pen + (k > start ? item.kern : 0.0f) + item.advance;
            if (wrapWidth && !IsSpace(item.cp) && inkOnLine && after > *wrapWidth + kFitSlack) {
                int next = k;
                if (lastSpace >= start && sawWord) {
                    spans.push_back({start, lastSpace});
                    next = lastSpace + 1;
                } else {
                    spans.push_back({start, k});
                }
                // Spaces where the line broke belong to no line.
                while (next < n && IsSpace(items[next].cp)) ++next;
                start = next;
                lastSpace = -1;
                sawWord = inkOnLine = false;
                pen = 0.0f;
                k = next - 1;
                continue;
            }
            pen = after;
            if (IsSpace(item.cp)) {
                lastSpace = k;
                sawWord = inkOnLine;
            } else {
                inkOnLine = true;
            }
        }
        spans.push_back({start, n});
        return spans;
    }
};

float Round(float v) { return std::round(v); }

} // namespace

TextLayout Font::Layout(std::string_view text, const TextSettings& settings) {
    TextLayout layout;
    const int pixelSize = PixelSize(settings.size);
    const Shaper shaper{*impl, impl->Scale(pixelSize)};

    std::vector<Item> items;
    items.reserve(text.size());
    Rgba color = settings.color;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            if (const std::optional<Tag> tag = ParseTag(text.substr(i))) {
                color = tag->color.value_or(settings.color);
                i += tag->length;
                continue;
            }
        }
        const char32_t cp = DecodeUtf8(text, i);
        if (cp == U'\r') continue;
        Item item;
        item.cp = cp;
        item.color = color;
        if (cp != U'\n') {
            item.glyph = impl->GlyphOf(cp == U'\t' ? U' ' : cp);
            item.advance = static_cast<float>(impl->Advance(item.glyph)) * shaper.scale;
        }
        if (!items.empty()) item.kern = shaper.Kern(items.back(), item);
        items.push_back(item);
    }
    if (items.empty()) {
        layout.uvStamp = impl->uvStamp;
        return layout;
    }

    const float rectWidth = settings.rect.x;
    const float rectHeight = settings.rect.y;
    std::vector<Span> spans = shaper.Break(items, settings.wrap ? std::optional<float>(rectWidth) : std::nullopt);
    for (const Span& span : shaper.Break(items, std::nullopt)) {
        layout.preferredSize.x = std::max(layout.preferredSize.x, shaper.Walk(items, span.begin, span.end));
    }

    const float ascent = static_cast<float>(impl->ascent) * shaper.scale;
    const float descent = static_cast<float>(-impl->descent) * shaper.scale;
    const float lineStep = static_cast<float>(impl->ascent - impl->descent + impl->lineGap) * shaper.scale * settings.lineSpacing;
    const float blockHeight = ascent + descent + static_cast<float>(spans.size() - 1) * lineStep;
    layout.preferredSize.y = blockHeight;
    float top = rectHeight;
    if (settings.vertical == VerticalAlign::Middle) top = rectHeight - (rectHeight - blockHeight) * 0.5f;
    if (settings.vertical == VerticalAlign::Bottom) top = blockHeight;

    // Which lines stay, and where their baselines are.
    struct Kept {
        Span span;
        float baseline;
    };
    std::vector<Kept> kept;
    const bool cuts = settings.overflow != TextOverflow::Overflow;
    for (std::size_t l = 0; l < spans.size(); ++l) {
        // Fit is judged before the baseline goes to a whole pixel, so a rectangle of the preferred
        // size holds every line.
        const float baseline = top - ascent - static_cast<float>(l) * lineStep;
        if (cuts && (baseline - descent < -kFitSlack || baseline + ascent > rectHeight + kFitSlack)) {
            layout.truncated = true;
            continue;
        }
        kept.push_back({spans[l], Round(baseline)});
    }
    // A line wider than the rectangle loses glyphs from its end.
    std::optional<Item> ellipsis;
    if (settings.overflow == TextOverflow::Ellipsis) {
        Item e;
        e.cp = kEllipsis;
        e.glyph = impl->GlyphOf(kEllipsis);
        e.advance = static_cast<float>(impl->Advance(e.glyph)) * shaper.scale;
        ellipsis = e;
    }
    for (std::size_t l = 0; cuts && l < kept.size(); ++l) {
        Span& span = kept[l].span;
        const bool tooWide = shaper.Walk(items, span.begin, span.end) > rectWidth + kFitSlack;
        if (tooWide) layout.truncated = true;
        const bool withEllipsis = ellipsis && l + 1 == kept.size() && layout.truncated;
        if (!tooWide && !withEllipsis) continue;
        const float room = rectWidth - (withEllipsis ? ellipsis->advance : 0.0f) + kFitSlack;
        while (span.end > span.begin && shaper.Walk(items, span.begin, span.end) > room) --span.end;
    }
    std::vector<Item> lineItems;
    if (ellipsis && layout.truncated && !kept.empty()) {
        // The ellipsis goes at the end of the last kept line, after its own glyphs trimmed to fit.
        Span& span = kept.back().span;
        while (span.end > span.begin && IsSpace(items[span.end - 1].cp)) --span.end;
        Item e = *ellipsis;
        e.color = span.end > span.begin ? items[span.end - 1].color : settings.color;
        if (span.end > span.begin) e.kern = shaper.Kern(items[span.end - 1], e);
        items.insert(items.begin() + span.end, e);
        ++span.end;
        if (span.end < static_cast<int>(items.size())) items[span.end].kern = shaper.Kern(e, items[span.end]);
    }

    // Every glyph into the atlas first, then the quads with its final size. A re-pack while this
    // layout fills the atlas drops glyphs it already placed: fill once more.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t stampBefore = impl->uvStamp;
        for (const Kept& line : kept) {
            for (int k = line.span.begin; k < line.span.end; ++k) {
                if (items[k].cp != U'\n') impl->Ensure(items[k].glyph, pixelSize);
            }
        }
        if (impl->uvStamp == stampBefore) break;
    }

    const float atlasWidth = static_cast<float>(impl->atlas->width);
    const float atlasHeight = static_cast<float>(impl->atlas->height);
    std::vector<float> pens;
    for (const Kept& line : kept) {
        TextLine out;
        pens.clear();
        out.width = shaper.Walk(items, line.span.begin, line.span.end, &pens);
        out.baseline = line.baseline;
        if (settings.horizontal == HorizontalAlign::Center) out.x = Round((rectWidth - out.width) * 0.5f);
        if (settings.horizontal == HorizontalAlign::Right) out.x = Round(rectWidth - out.width);
        out.firstQuad = static_cast<int>(layout.quads.size());
        const int lineIndex = static_cast<int>(layout.lines.size());
        for (int k = line.span.begin; k < line.span.end; ++k) {
            const Item& item = items[k];
            const AtlasGlyph* g = impl->Find(item.glyph, pixelSize); // never moves the atlas now
            if (!g || g->w == 0) continue;
            GlyphQuad q;
            const float x = out.x + Round(pens[static_cast<std::size_t>(k - line.span.begin)]) + static_cast<float>(g->x0);
            q.min = {x, out.baseline - static_cast<float>(g->y0 + g->h)};
            q.max = {x + static_cast<float>(g->w), out.baseline - static_cast<float>(g->y0)};
            q.uvMin = {static_cast<float>(g->x) / atlasWidth, 1.0f - static_cast<float>(g->y + g->h) / atlasHeight};
            q.uvMax = {static_cast<float>(g->x + g->w) / atlasWidth, 1.0f - static_cast<float>(g->y) / atlasHeight};
            q.color = item.color;
            q.line = lineIndex;
            layout.quads.push_back(q);
        }
        out.quadCount = static_cast<int>(layout.quads.size()) - out.firstQuad;
        layout.lines.push_back(out);
    }
    layout.uvStamp = impl->uvStamp;
    return layout;
}

} // namespace engine::ui_detail
