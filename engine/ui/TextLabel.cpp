// The Text label: the shared fonts, and the label's layout cached until something it depends on
// changes.
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "engine/ui/detail/Text.h"
#include "engine/ui/detail/UiDetail.h"

namespace engine {

namespace ui_detail {

namespace {

// Draws text labels from two shared fonts, regular and bold, each loaded at first use and kept in
// a map behind a mutex. PrepareMesh gathers the label's settings in pixels and lays the text out
// again only when they, the text, the font or its atlas coordinates differ from the cached ones.
// PreferredSize and PopulateMesh both call it first, then divide the pixel results by the cached
// scale to return to canvas units.
struct FontCache {
    std::mutex mutex;
    // Null once a load failed: it is not tried (and logged) again each frame.
    std::map<bool, std::shared_ptr<Font>> fonts;
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

} // namespace

std::shared_ptr<Font> SharedFont(bool bold) {
    FontCache& cache = Fonts();
    // Held through the load as well, so two threads asking at once cannot both load the same font.
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.fonts.find(bold); it != cache.fonts.end()) return it->second;
    const char* file = bold ? kBoldFontFile : kRegularFontFile;
    std::shared_ptr<Font> font;
    try {
        font = Font::Load(file);
    } catch (const FontError& e) {
        Log::Error(std::string("text labels draw nothing: ") + e.what());
    }
    cache.fonts.emplace(bold, font);
    return font;
}

// Stamps start at 1 and only go up, so the sum changes when a loaded atlas grows or is re-packed,
// and also when another font is loaded.
std::uint64_t LoadedFontsUvStamp() {
    FontCache& cache = Fonts();
    std::lock_guard lock(cache.mutex);
    std::uint64_t sum = 0;
    for (const auto& [bold, font] : cache.fonts) {
        if (font) sum += font->UvStamp();
    }
    return sum;
}

} // namespace ui_detail

namespace {

ui_detail::HorizontalAlign ToDetail(Text::HorizontalAlign a) {
    switch (a) {
    case Text::HorizontalAlign::Center: return ui_detail::HorizontalAlign::Center;
    case Text::HorizontalAlign::Right: return ui_detail::HorizontalAlign::Right;
    default: return ui_detail::HorizontalAlign::Left;
    }
}

ui_detail::VerticalAlign ToDetail(Text::VerticalAlign a) {
    switch (a) {
    case Text::VerticalAlign::Middle: return ui_detail::VerticalAlign::Middle;
    case Text::VerticalAlign::Bottom: return ui_detail::VerticalAlign::Bottom;
    default: return ui_detail::VerticalAlign::Top;
    }
}

ui_detail::TextOverflow ToDetail(Text::Overflow o) {
    switch (o) {
    case Text::Overflow::Truncate: return ui_detail::TextOverflow::Truncate;
    case Text::Overflow::Ellipsis: return ui_detail::TextOverflow::Ellipsis;
    default: return ui_detail::TextOverflow::Overflow;
    }
}

// Each setting that PrepareMesh fills has to be compared here, or a change to it would leave the
// old layout in use.
bool SameSettings(const ui_detail::TextSettings& a, const ui_detail::TextSettings& b) {
    return a.size == b.size && a.rect.x == b.rect.x && a.rect.y == b.rect.y && a.horizontal == b.horizontal &&
           a.vertical == b.vertical && a.wrap == b.wrap && a.overflow == b.overflow && a.lineSpacing == b.lineSpacing &&
           a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
}

} // namespace

// The last layout, in pixels, with the inputs it was made from. While valid is false, the layout
// must not be used.
struct Text::Cache {
    std::shared_ptr<ui_detail::Font> font;
    bool bold = false;
    std::string text;
    ui_detail::TextSettings settings;
    float scale = 1.0f;
    ui_detail::TextLayout layout;
    bool valid = false;
};

namespace {

// Pixels per canvas unit where the label is drawn.
float LabelScale(const Text& label) {
    const RectTransform* rt = label.GetRectTransform();
    const Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
    const float k = canvas ? canvas->ScaleFactor() : 1.0f;
    // Callers divide by this scale, so zero and negative factors become 1.
    return k > 0.0f ? k : 1.0f;
}

} // namespace

void Text::PrepareMesh() const {
    if (!cache) cache = std::make_shared<Cache>();
    Cache& c = *cache;
    if (!c.font || c.bold != bold) {
        c.font = ui_detail::SharedFont(bold);
        c.bold = bold;
        c.valid = false;
    }
    // A failed load leaves valid false, which is how the callers know there is nothing to draw or
    // measure.
    if (!c.font) return;
    const RectTransform* rt = GetRectTransform();
    const Vec2 size = rt ? rt->Rect().Size() : Vec2{};
    const float k = LabelScale(*this);
    ui_detail::TextSettings s;
    // Layout works at the drawn size: font size 16 at scale 1.5 is laid out at 24 pixels, and a
    // rectangle 100 wide becomes 150.
    s.size = fontSize * k;
    s.rect = {size.x * k, size.y * k};
    s.horizontal = ToDetail(horizontalAlign);
    s.vertical = ToDetail(verticalAlign);
    s.wrap = wrap;
    s.overflow = ToDetail(overflow);
    s.lineSpacing = lineSpacing;
    s.color = DrawColor();
    // Another label can make the shared atlas grow or re-pack, which outdates the texture
    // coordinates held here; the stamp reveals that. Glyphs merely added leave it alone, so they
    // force no new layout.
    if (c.valid && c.text == text && c.scale == k && SameSettings(c.settings, s) && c.layout.uvStamp == c.font->UvStamp()) {
        return;
    }
    c.layout = c.font->Layout(text, s);
    c.text = text;
    c.settings = s;
    c.scale = k;
    c.valid = true;
}

// The width is that of the unwrapped lines, but with wrap on the height counts lines broken at the
// rectangle's current width.
Vec2 Text::PreferredSize() const {
    PrepareMesh();
    if (!cache || !cache->valid) return {};
    const Vec2 p = cache->layout.preferredSize;
    return {p.x / cache->scale, p.y / cache->scale};
}

void Text::PopulateMesh(UiMeshBuilder& mesh) const {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return;
    PrepareMesh();
    if (!cache || !cache->valid || cache->layout.quads.empty()) return;
    const Cache& c = *cache;
    DrawImage image;
    image.pixels = c.font->Atlas();
    // Read after PrepareMesh, whose layout may add glyphs. The atlas pointer stays the same when
    // its pixels change, so the version is what tells the two states apart.
    image.version = c.font->AtlasVersion();
    mesh.SetImage(image);
    const UiRect rect = rt->Rect();
    const float inv = 1.0f / c.scale;
    for (const ui_detail::GlyphQuad& q : c.layout.quads) {
        // Quads are measured from the rectangle's lower left corner; at scale 2, a glyph 30 pixels
        // in lands 15 units from rect.x.
        const UiRect pos{rect.x + q.min.x * inv, rect.y + q.min.y * inv, (q.max.x - q.min.x) * inv, (q.max.y - q.min.y) * inv};
        const UiRect uv{q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y};
        mesh.AddQuad(pos, uv, q.color);
    }
}

} // namespace engine
