// Text layout and the glyph atlas. This test looks inside the interface module: it uses the text
// engine of engine/ui/detail/Text.h directly, with the DejaVu Sans of the system's fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/detail/Text.h"
#include "support/ScratchDir.h"

using namespace engine;
using namespace engine::ui_detail;

namespace {

// Absolute paths, so these tests need the fonts installed at this place.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One font serves many tests, so its atlas carries glyphs over from one to the next. Tests that
// count glyphs or watch the atlas load their own.
std::shared_ptr<Font> Sans() {
    static std::shared_ptr<Font> font = Font::Load(kSans);
    return font;
}

TextSettings Settings(float size, Vec2 rect, bool wrap = true) {
    TextSettings s;
    s.size = size;
    s.rect = rect;
    s.wrap = wrap;
    return s;
}

// The width a string takes on one line.
float Width(Font& font, const std::string& text, float size = 20.0f) {
    // With wrapping off and a very wide rectangle nothing breaks the line, so the preferred width
    // is the sum of advances and kerning. A newline in the text would give the widest line
    // instead.
    return font.Layout(text, Settings(size, {10000, 1000}, false)).preferredSize.x;
}

// Equal uv mean the same pixels of the atlas. This holds between layouts of one font whose uv
// stamp has not changed; growing the atlas gives the same glyph other uv.
bool SameGlyph(const GlyphQuad& a, const GlyphQuad& b) { return a.uvMin == b.uvMin && a.uvMax == b.uvMax; }

} // namespace

TEST(TextTest, LoadingRefusesWhatIsNotAFont) {
    QuorvaneTest::ScratchDir dir("text");
    QuorvaneTest::WriteText(dir.path / "notes.ttf", "not a font at all, only words");
    QuorvaneTest::WriteText(dir.path / "empty.ttf", "");
    // Three ways to fail: no file, a file with other content, and a file with no bytes.
    for (const auto& file : {dir.path / "missing.ttf", dir.path / "notes.ttf", dir.path / "empty.ttf"}) {
        try {
            Font::Load(file);
            // Reached only when loading did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << file << " loaded";
        } catch (const FontError& e) {
            // The message has to name the file, so that whoever reads it can tell which font
            // failed.
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
        }
    }
    // A real font has to load, or a loader that refuses everything would pass.
    EXPECT_NO_THROW(Font::Load(kSansBold));
}

// Widths are given in units of measured text, so the cases need no pixel values from the font.
struct WrapCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string text;
    float widthOfWords; // wrap width, in widths of "aaaa aaaa" (two words)
    float slack;        // pixels added to it
    bool wrap;
    // Drawn glyphs only: spaces make no quad, and an empty line counts 0.
    std::vector<int> quadsPerLine;
};

class TextWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, LinesBreakAtTheWidth) {
    const WrapCase& c = GetParam();
    // The reference outlives the returned pointer because the static in Sans keeps the font alive.
    Font& font = *Sans();
    const float twoWords = Width(font, "aaaa aaaa");
    // With a factor of 1, a slack of +1 leaves a pixel to spare for two words and -1 makes them a
    // pixel too wide.
    const float width = twoWords * c.widthOfWords + c.slack;
    const TextLayout layout = font.Layout(c.text, Settings(20, {width, 400}, c.wrap));
    std::vector<int> counts;
    for (const TextLine& line : layout.lines) {
        counts.push_back(line.quadCount);
        // An unwrapped line is meant to run past the width, so only wrapped ones are measured
        // against it.
        if (c.wrap) {
            EXPECT_LE(line.width, width + 0.01f);
        }
    }
    EXPECT_EQ(counts, c.quadsPerLine);
    int total = 0;
    for (const int n : counts) total += n;
    // Every quad must belong to some line; the counts per line alone would miss stray ones.
    EXPECT_EQ(static_cast<int>(layout.quads.size()), total);
}

// A width of 1.2 holds two words but not three, so the last word goes down alone, or takes its
// neighbour along when a no-break space joins them: {4, 8}. Half of "aaaa aaaa" is four letters
// and half a space; less 3 pixels, four letters still fit but not five. Spaces at a break count
// for nothing. The no-break space literal is closed before "aaaa" because a hex escape would take
// the following a's as more digits.
INSTANTIATE_TEST_SUITE_P(
    TextTest, TextWrapTest,
    testing::Values(WrapCase{"TwoWordsFit", "aaaa aaaa aaaa aaaa", 1, 1, true, {8, 8}},
                    WrapCase{"TwoWordsJustDoNot", "aaaa aaaa aaaa aaaa", 1, -1, true, {4, 4, 4, 4}},
                    WrapCase{"ManySpacesWhereItBreaks", "aaaa aaaa     aaaa", 1, 1, true, {8, 4}},
                    WrapCase{"BreaksAfterTwoOfThree", "aaaa aaaa aaaa", 1.2f, 0, true, {8, 4}},
                    WrapCase{"NoBreakSpaceHoldsWordsTogether", "aaaa aaaa\xC2\xA0" "aaaa", 1.2f, 0, true, {4, 8}},
                    WrapCase{"LongWordBreaksInside", "aaaaaaaaaaaa", 0.5f, -3, true, {4, 4, 4}},
                    WrapCase{"NewlineBreaks", "aa\naa aa\n\naa", 10, 0, true, {2, 4, 0, 2}},
                    WrapCase{"NoWrapKeepsOneLine", "aaaa aaaa aaaa aaaa", 1, -1, false, {16}}),
    [](const testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

// Checks that lines are filled greedily: no line could have taken one more word.
TEST(TextTest, WrappedLinesAreAsFullAsTheyCanBe) {
    Font& font = *Sans();
    const std::string text = "the quick brown fox jumps over the lazy dog";
    const float width = 150.0f;
    const TextLayout layout = font.Layout(text, Settings(20, {width, 400}));
    // Three lines give at least one that has both a line before it and one after it.
    ASSERT_GE(layout.lines.size(), 3u);
    // Each line but the last would pass the width with the next line's first word on it: rebuild
    // the words from the count of glyphs in each line.
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        // The end needs its own branch: npos + 1 wraps to 0, and the loop would start again from
        // the first word.
        start = space == std::string::npos ? text.size() : space + 1;
    }
    std::size_t w = 0;
    for (std::size_t l = 0; l < layout.lines.size(); ++l) {
        std::string line;
        int glyphs = 0;
        // Takes words until their letters reach the line's glyph count. If a line of 8 glyphs
        // broke inside "brown" after "quick", the sum would go from 5 to 10 and the check below
        // would fail.
        while (w < words.size() && glyphs < layout.lines[l].quadCount) {
            line += (line.empty() ? "" : " ") + words[w];
            // Bytes can stand for glyphs because the text is plain ASCII.
            glyphs += static_cast<int>(words[w].size());
            ++w;
        }
        EXPECT_EQ(glyphs, layout.lines[l].quadCount) << "line " << l << " did not break between words";
        // The line is rebuilt without a space at its end, so this also shows that the space at the
        // break adds no width.
        EXPECT_NEAR(layout.lines[l].width, Width(font, line), 0.01f);
        EXPECT_LE(layout.lines[l].width, width);
        // The last line has no next word to try.
        if (w < words.size()) {
            EXPECT_GT(Width(font, line + " " + words[w]), width) << line;
        }
        // The quad ranges of the lines and the line index stored in each quad must agree.
        for (int q = layout.lines[l].firstQuad; q < layout.lines[l].firstQuad + layout.lines[l].quadCount; ++q) {
            EXPECT_EQ(layout.quads[q].line, static_cast<int>(l));
        }
    }
    // No word was lost between two lines.
    EXPECT_EQ(w, words.size());
}

struct AlignCase {
    HorizontalAlign horizontal;
    VerticalAlign vertical;
};

class TextAlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignTest, TheBlockSitsWhereTheAlignmentSays) {
    Font& font = *Sans();
    const float size = 24.0f;
    const Vec2 rect{300, 200};
    // The default alignment is replaced by the case's; the reference layout further down keeps it.
    TextSettings s = Settings(size, rect);
    s.horizontal = GetParam().horizontal;
    s.vertical = GetParam().vertical;
    const TextLayout layout = font.Layout("Hello\nwide world", s);
    // Same text and rectangle with default alignment, whose lines start at x = 0. The glyph
    // comparison below depends on that.
    const TextLayout left = font.Layout("Hello\nwide world", Settings(size, rect));
    ASSERT_EQ(layout.lines.size(), 2u);
    const float ascent = font.Ascent(size);
    const float descent = font.Descent(size);
    // Two lines: the ascent of the first, one line height between the baselines, the descent of
    // the second.
    const float blockHeight = ascent + descent + font.LineHeight(size);
    EXPECT_NEAR(layout.preferredSize.y, blockHeight, 0.01f);

    for (std::size_t l = 0; l < 2; ++l) {
        const TextLine& line = layout.lines[l];
        float x = 0.0f;
        if (s.horizontal == HorizontalAlign::Center) x = std::round((rect.x - line.width) / 2);
        if (s.horizontal == HorizontalAlign::Right) x = std::round(rect.x - line.width);
        EXPECT_EQ(line.x, x);
        // Glyphs move with their line, nothing else changes.
        for (int q = 0; q < line.quadCount; ++q) {
            // Compared exactly, as the shift is a whole number of pixels.
            EXPECT_EQ(layout.quads[line.firstQuad + q].min.x, left.quads[line.firstQuad + q].min.x + x);
        }
        if (s.horizontal == HorizontalAlign::Right) {
            // Rounding the start can move the right end by up to half a pixel.
            EXPECT_NEAR(line.x + line.width, rect.x, 0.5f);
        }
    }
    // The y axis points up and the rectangle runs from 0 to its height, so the first line has the
    // higher baseline and the block's bottom lies below the second.
    const float top = layout.lines[0].baseline + ascent;
    const float bottom = layout.lines[1].baseline - descent;
    EXPECT_NEAR(layout.lines[0].baseline - layout.lines[1].baseline, font.LineHeight(size), 1.0f);
    switch (s.vertical) {
    case VerticalAlign::Top: EXPECT_NEAR(top, rect.y, 1.0f); break;
    // The gap above is rect.y - top and the gap below is bottom; centred means they are equal.
    // Rounded baselines account for the tolerance.
    case VerticalAlign::Middle: EXPECT_NEAR(top - rect.y, -bottom, 1.5f); break;
    case VerticalAlign::Bottom: EXPECT_NEAR(bottom, 0.0f, 1.0f); break;
    }
    for (const GlyphQuad& q : layout.quads) {
        EXPECT_GE(q.min.y, bottom - 0.5f);
        EXPECT_LE(q.max.y, top + 0.5f);
    }
}

// Five of the nine combinations, enough to use each horizontal and each vertical value at least
// once.
INSTANTIATE_TEST_SUITE_P(TextTest, TextAlignTest,
                         testing::Values(AlignCase{HorizontalAlign::Left, VerticalAlign::Top},
                                         AlignCase{HorizontalAlign::Center, VerticalAlign::Middle},
                                         AlignCase{HorizontalAlign::Right, VerticalAlign::Bottom},
                                         AlignCase{HorizontalAlign::Center, VerticalAlign::Top},
                                         AlignCase{HorizontalAlign::Right, VerticalAlign::Middle}));

struct TagCase {
    const char* name;
    std::string text;
    std::vector<Rgba> colours; // per drawn glyph
};

// A colour no tag in the cases sets, so glyphs left untouched by a tag can be told apart.
constexpr Rgba kBase{1, 0, 0, 1};
// The alpha digits 80 are hexadecimal for 128, and 128 of 255 is about 0.502, not exactly a half.
constexpr Rgba kHalfWhite{1, 1, 1, 128.0f / 255.0f};
constexpr Rgba kGreen{0, 1, 0, 1};
constexpr Rgba kBlue{0, 0, 1, 1};

class TextTagTest : public testing::TestWithParam<TagCase> {};

TEST_P(TextTagTest, ColourTagsColourWhatFollows) {
    TextSettings s = Settings(20, {1000, 100});
    s.color = kBase;
    const TextLayout layout = Sans()->Layout(GetParam().text, s);
    std::vector<Rgba> colours;
    for (const GlyphQuad& q : layout.quads) colours.push_back(q.color);
    // Stops the test on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(colours.size(), GetParam().colours.size());
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const Rgba& got = colours[k];
        const Rgba& want = GetParam().colours[k];
        EXPECT_NEAR(got.r, want.r, 1e-6f) << "glyph " << k;
        EXPECT_NEAR(got.g, want.g, 1e-6f) << "glyph " << k;
        EXPECT_NEAR(got.b, want.b, 1e-6f) << "glyph " << k;
        EXPECT_NEAR(got.a, want.a, 1e-6f) << "glyph " << k;
    }
}

// A tag that is not well formed is drawn as text, each character counting: "<#12345>x" has nine. A
// valid tag draws nothing and holds until the next one. The end tag goes back to the base colour,
// not to the colour before: after green and then blue, "c" is red again. The space in "a b" makes
// no quad, so two colours are expected.
INSTANTIATE_TEST_SUITE_P(
    TextTest, TextTagTest,
    testing::Values(
        TagCase{"Fraction", "12<#ffffff80>/40", {kBase, kBase, kHalfWhite, kHalfWhite, kHalfWhite}},
        TagCase{"ClosedByEndTag", "<color=#00ff00ff>ab</color>c", {kGreen, kGreen, kBase}},
        TagCase{"ColorWithoutAlpha", "<color=#0000FF>a", {kBlue}},
        TagCase{"NextTagTakesOver", "<#00ff00>a<#0000ff>b</color>c", {kGreen, kBlue, kBase}},
        TagCase{"ShortHexIsText", "<#12345>x", std::vector<Rgba>(9, kBase)},
        TagCase{"BadDigitIsText", "<#00ff0g>x", std::vector<Rgba>(10, kBase)},
        TagCase{"UnknownTagIsText", "<b>x</b>", std::vector<Rgba>(8, kBase)},
        TagCase{"UnclosedIsText", "a<#00ff00", std::vector<Rgba>(9, kBase)},
        TagCase{"SpacesAreNotDrawn", "<#00ff00>a b", {kGreen, kGreen}}),
    [](const testing::TestParamInfo<TagCase>& param) { return std::string(param.param.name); });

TEST(TextTest, TagsTakeNoRoom) {
    Font& font = *Sans();
    // The tag stands between "2" and "/". Exact equality shows that the pair is spaced as if the
    // tag were not there.
    EXPECT_EQ(Width(font, "12<#ffffff80>/40"), Width(font, "12/40"));
}

TEST(TextTest, PreferredSizeFitsTheTextAndSizesALabel) {
    Font& font = *Sans();
    const std::string text = "Level 12\nCoins 1250";
    TextSettings s = Settings(18, {1000, 1000});
    const TextLayout free = font.Layout(text, s);
    // The preferred width is that of the widest line, here whichever of the two is wider in this
    // font.
    EXPECT_NEAR(free.preferredSize.x, std::max(Width(font, "Level 12", 18), Width(font, "Coins 1250", 18)), 0.01f);
    EXPECT_NEAR(free.preferredSize.y, font.Ascent(18) + font.Descent(18) + font.LineHeight(18), 0.01f);
    // Keeps the comparison above from passing with both sides at zero.
    EXPECT_GT(free.preferredSize.x, 50.0f);

    // A rectangle of the preferred size holds all of it, even when cut to fit.
    s.rect = free.preferredSize;
    // An exact fit is the edge case: if rounding made the block a trifle too large for its own
    // size, truncation would drop a line or a glyph.
    s.overflow = TextOverflow::Truncate;
    const TextLayout sized = font.Layout(text, s);
    EXPECT_FALSE(sized.truncated);
    EXPECT_EQ(sized.quads.size(), free.quads.size());
    for (const GlyphQuad& q : sized.quads) {
        EXPECT_GE(q.min.x, -1.0f);
        EXPECT_LE(q.max.x, s.rect.x + 2.0f); // a glyph's ink may pass its advance by a pixel or so
    }

    // Wrapped, the preferred height is that of the lines it wraps into; spacing spreads them.
    s = Settings(18, {Width(font, "Coins", 18) + 1, 1000});
    const TextLayout wrapped = font.Layout(text, s);
    // The width holds one word, so the text becomes "Level", "12", "Coins" and "1250".
    ASSERT_EQ(wrapped.lines.size(), 4u);
    EXPECT_NEAR(wrapped.preferredSize.y, font.Ascent(18) + font.Descent(18) + 3 * font.LineHeight(18), 0.01f);
    s.lineSpacing = 2.0f;
    // Four lines have three gaps, and a spacing of 2 doubles each to make six line heights. The
    // ascent and the descent are not scaled.
    EXPECT_NEAR(font.Layout(text, s).preferredSize.y, font.Ascent(18) + font.Descent(18) + 6 * font.LineHeight(18), 0.01f);
    // Empty text takes no room at all, not the height of one line.
    EXPECT_EQ(font.Layout("", s).preferredSize, (Vec2{0, 0}));
}

TEST(TextTest, KerningPullsPairsTogether) {
    Font& font = *Sans();
    // At size 40 the pair must close up by more than a pixel, well beyond rounding error.
    EXPECT_LT(Width(font, "AV", 40), Width(font, "A", 40) + Width(font, "V", 40) - 1.0f);
    // The opposite case: a pair without kerning is exactly as wide as its two letters.
    EXPECT_NEAR(Width(font, "HH", 40), 2 * Width(font, "H", 40), 0.01f);
}

TEST(TextTest, TheAtlasKeepsEachGlyphOncePerSize) {
    const auto font = Font::Load(kSans); // a fresh atlas
    const auto atlas = font->Atlas();
    const TextLayout first = font->Layout("aaa", Settings(20, {500, 100}));
    ASSERT_EQ(first.quads.size(), 3u);
    // Three quads share one entry in the atlas.
    EXPECT_EQ(font->GlyphCount(), 1);
    EXPECT_TRUE(SameGlyph(first.quads[0], first.quads[2]));
    const auto version = font->AtlasVersion();
    const TextLayout again = font->Layout("a a", Settings(20.2f, {500, 100})); // rounds to the same size
    // The version moves when the atlas image changes, so an unchanged version shows that nothing
    // was drawn again.
    EXPECT_EQ(font->AtlasVersion(), version);
    EXPECT_EQ(font->GlyphCount(), 1);
    // The space makes no quad, so index 1 is the second "a".
    EXPECT_TRUE(SameGlyph(again.quads[1], first.quads[0]));
    font->Layout("a", Settings(30, {500, 100}));
    EXPECT_EQ(font->GlyphCount(), 2);
    // Another size needs its own bitmap, hence a second entry and a changed image.
    EXPECT_GT(font->AtlasVersion(), version);
    EXPECT_EQ(font->Atlas(), atlas); // the same image, changed in place

    // Drawn 1:1 on whole pixels, and the atlas has ink where the uv point.
    const GlyphQuad& q = first.quads[0];
    EXPECT_EQ(q.min.x, std::round(q.min.x));
    EXPECT_EQ(q.min.y, std::round(q.min.y));
    // The quad's size in pixels equals the size of its uv area in the atlas, so no scaling blurs
    // the glyph.
    EXPECT_FLOAT_EQ((q.max.x - q.min.x), (q.uvMax.x - q.uvMin.x) * static_cast<float>(atlas->width));
    EXPECT_FLOAT_EQ((q.max.y - q.min.y), (q.uvMax.y - q.uvMin.y) * static_cast<float>(atlas->height));
    int ink = 0;
    // uv count from the bottom and pixel rows from the top, so the first row comes from uvMax.y:
    // in an atlas 256 high, 0.75 gives row 64. Rounding undoes the division by the atlas size.
    for (int y = static_cast<int>(std::lround((1 - q.uvMax.y) * atlas->height)); y < std::lround((1 - q.uvMin.y) * atlas->height); ++y) {
        for (int x = static_cast<int>(std::lround(q.uvMin.x * atlas->width)); x < std::lround(q.uvMax.x * atlas->width); ++x) {
            // The fourth channel holds the coverage; only pixels more than about half covered
            // count as ink.
            ink += atlas->Pixel(x, y)[3] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 20);
}

TEST(TextTest, TheAtlasGrowsAndLaterLayoutsPointIntoIt) {
    const auto font = Font::Load(kSans);
    const TextLayout small = font->Layout("g", Settings(16, {100, 100}));
    const auto stamp = font->UvStamp();
    EXPECT_EQ(small.uvStamp, stamp);
    std::string alphabet;
    // All visible ASCII characters, 94 of them. The loop can end because the last one is 126, and
    // a char still holds 127.
    for (char c = '!'; c <= '~'; ++c) alphabet += c;
    // Large glyphs on one very wide line, so the atlas has to grow while this single layout is
    // being made.
    const TextLayout big = font->Layout(alphabet, Settings(90, {100000, 1000}, false));
    EXPECT_GT(font->Atlas()->width * font->Atlas()->height, 256 * 256);
    // uv are fractions of the atlas size: the pixel at 64 is 0.25 of 256 but 0.125 of 512. Growth
    // therefore makes the uv of earlier layouts stale, and the stamp tells their holder to lay out
    // again.
    EXPECT_NE(font->UvStamp(), stamp);
    // The layout that caused the growth carries the new stamp, so its glyphs placed before the
    // growth must have uv for the final size as well.
    EXPECT_EQ(big.uvStamp, font->UvStamp());
    // The glyph laid out before the growth kept its pixels: laid out again it points at them.
    const TextLayout again = font->Layout("g", Settings(16, {100, 100}));
    ASSERT_EQ(again.quads.size(), 1u);
    EXPECT_EQ(again.quads[0].max.x - again.quads[0].min.x, small.quads[0].max.x - small.quads[0].min.x);
    // Old uv left in the big layout, or wrong scaling after growth, could point outside the image.
    for (const TextLayout* layout : {&big, &again}) {
        for (const GlyphQuad& q : layout->quads) {
            EXPECT_GE(q.uvMin.x, 0.0f);
            EXPECT_LE(q.uvMax.x, 1.0f);
            EXPECT_GE(q.uvMin.y, 0.0f);
            EXPECT_LE(q.uvMax.y, 1.0f);
        }
    }
}

TEST(TextTest, Utf8AndTheMissingGlyph) {
    Font& font = *Sans();
    const TextLayout accents = font.Layout("é×✓", Settings(20, {500, 100}));
    // Sequences of two, two and three bytes: one quad per character, not one per byte.
    ASSERT_EQ(accents.quads.size(), 3u);
    // The code points U+E000 and U+F0000, in three and four bytes, for which this font has no
    // glyph.
    const TextLayout missing = font.Layout("\xEE\x80\x80\xF3\xB0\x80\x80", Settings(20, {500, 100})); // two private-use points
    ASSERT_EQ(missing.quads.size(), 2u);
    EXPECT_TRUE(SameGlyph(missing.quads[0], missing.quads[1])) << "both draw the font's missing glyph";
    // The accents must have glyphs of their own; otherwise all the texts would show the missing
    // glyph.
    for (const GlyphQuad& q : accents.quads) EXPECT_FALSE(SameGlyph(q, missing.quads[0]));
    EXPECT_FALSE(SameGlyph(accents.quads[0], accents.quads[1]));
    EXPECT_FALSE(SameGlyph(accents.quads[1], accents.quads[2]));
    // The accent is drawn, not dropped in favour of the plain letter.
    EXPECT_FALSE(SameGlyph(accents.quads[0], font.Layout("e", Settings(20, {500, 100})).quads[0]));

    // Broken sequences each read as one replacement character, and what follows still reads.
    for (const std::string& broken : {std::string("\xC3"), std::string("\xE2\x9C"), std::string("\xFF"),
                                      std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
        // In order: a lead byte without its continuation, a three-byte sequence cut after two, a
        // byte UTF-8 never uses, an overlong form of the slash, and an encoded surrogate. The "x"
        // behind them shows whether decoding finds its place again.
        const TextLayout layout = font.Layout(broken + "x", Settings(20, {500, 100}));
        ASSERT_FALSE(layout.quads.empty()) << "bytes of " << broken.size();
        EXPECT_TRUE(SameGlyph(layout.quads.back(), font.Layout("x", Settings(20, {500, 100})).quads[0]));
        // At most one replacement for each broken byte, plus the "x".
        EXPECT_LE(layout.quads.size(), broken.size() + 1);
    }
}

TEST(TextTest, OverflowTruncateAndEllipsis) {
    Font& font = *Sans();
    const float size = 20.0f;
    // Room for two lines, with a pixel to spare so that rounding does not cost the second.
    const float twoLines = font.Ascent(size) + font.Descent(size) + font.LineHeight(size) + 1;
    const std::string text = "one\ntwo\nthree\nfour";
    TextSettings s = Settings(size, {200, twoLines});
    // By default text may run out of its rectangle: all four lines stay, and nothing is reported
    // as cut.
    EXPECT_EQ(font.Layout(text, s).lines.size(), 4u);
    EXPECT_FALSE(font.Layout(text, s).truncated);
    s.overflow = TextOverflow::Truncate;
    const TextLayout cut = font.Layout(text, s);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_TRUE(cut.truncated);
    // "one" and "two": the third line is dropped whole.
    EXPECT_EQ(cut.quads.size(), 6u);
    for (const GlyphQuad& q : cut.quads) EXPECT_GE(q.min.y, -0.5f);

    // The ellipsis is a single character with its own glyph, so it adds one quad and not three.
    const GlyphQuad dots = font.Layout("…", Settings(size, {200, 100})).quads.at(0);
    s.overflow = TextOverflow::Ellipsis;
    const TextLayout ended = font.Layout(text, s);
    ASSERT_EQ(ended.lines.size(), 2u);
    // The six letters that fit and the ellipsis after them, on the last line kept.
    EXPECT_EQ(ended.quads.size(), 7u);
    EXPECT_TRUE(SameGlyph(ended.quads.back(), dots));

    // One line too wide, not wrapped: cut at its end, with the ellipsis inside the width.
    const float width = Width(font, "abcdefgh", size);
    s = Settings(size, {width, 100}, false);
    s.overflow = TextOverflow::Truncate;
    const TextLayout narrow = font.Layout("abcdefghijkl", s);
    EXPECT_EQ(narrow.quads.size(), 8u);
    EXPECT_LE(narrow.lines[0].width, width + 0.01f);
    s.overflow = TextOverflow::Ellipsis;
    const TextLayout narrowDots = font.Layout("abcdefghijkl", s);
    EXPECT_TRUE(SameGlyph(narrowDots.quads.back(), dots));
    EXPECT_LE(narrowDots.lines[0].width, width + 0.01f);
    // The ellipsis takes its room from the letters: at least one of the eight gives way, which
    // leaves eight quads at most, the ellipsis included.
    EXPECT_LT(narrowDots.quads.size(), 9u);
    s.overflow = TextOverflow::Ellipsis;
    s.rect.x = 1000;
    EXPECT_FALSE(font.Layout("abcdefghijkl", s).truncated); // nothing cut, no ellipsis
    EXPECT_EQ(font.Layout("abcdefghijkl", s).quads.size(), 12u);
}

namespace {

// Pixels of the atlas under a quad's uv that carry ink.
int InkUnder(const FrameImage& atlas, const GlyphQuad& q) {
    int ink = 0;
    // Turns the v coordinate over, as uv start at the bottom and pixel rows at the top. The right
    // and bottom limits are exclusive, so a neighbouring glyph is not counted.
    const int top = static_cast<int>(std::lround((1 - q.uvMax.y) * atlas.height));
    const int bottom = static_cast<int>(std::lround((1 - q.uvMin.y) * atlas.height));
    const int left = static_cast<int>(std::lround(q.uvMin.x * atlas.width));
    const int right = static_cast<int>(std::lround(q.uvMax.x * atlas.width));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) ink += atlas.Pixel(x, y)[3] > 128 ? 1 : 0;
    }
    return ink;
}

} // namespace

TEST(TextTest, AFullAtlasStartsOverAndLayoutsAfterThatPointAtTheirGlyphs) {
    // The second argument limits the side of the atlas. Unable to grow past 256, it has to start
    // over when full.
    const auto font = Font::Load(kSans, 256);
    std::string alphabet;
    for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
    const TextSettings big = Settings(80, {100000, 1000}, false);
    // The first half of the alphabet takes up enough of the atlas that the second half finds no
    // room beside it.
    const TextLayout first = font->Layout(alphabet.substr(0, 13), big);
    const auto stamp = font->UvStamp();
    const int kept = font->GlyphCount();
    // Checked before the next layout, which clears these pixels.
    for (const GlyphQuad& q : first.quads) EXPECT_GT(InkUnder(*font->Atlas(), q), 10);

    const TextLayout second = font->Layout(alphabet.substr(13), big); // does not fit beside the first
    EXPECT_EQ(font->Atlas()->width, 256);
    EXPECT_EQ(font->Atlas()->height, 256);
    EXPECT_NE(font->UvStamp(), stamp) << "the first layout's uv are stale now";
    // Fewer than both halves together, which shows that old glyphs were dropped, not merely
    // covered.
    EXPECT_LT(font->GlyphCount(), kept + 13);
    EXPECT_EQ(second.quads.size(), 13u);
    // The stamp is taken after the restart, so a holder comparing it finds this layout up to date.
    EXPECT_EQ(second.uvStamp, font->UvStamp());
    for (const GlyphQuad& q : second.quads) EXPECT_GT(InkUnder(*font->Atlas(), q), 10);

    // More than the whole atlas holds in one layout: what fits is drawn, the rest left out.
    const TextLayout huge = font->Layout(alphabet + alphabet, Settings(90, {100000, 1000}, false));
    // Letters of the second alphabet reuse the entries of the first, so at most 26 bitmaps are
    // needed. Even these do not all fit at size 90, and the letters without a place get no quad.
    EXPECT_LT(huge.quads.size(), 52u);
    // Each quad that is returned still has ink under it: no glyph of this layout may lose its
    // pixels to a later one of the same layout.
    for (const GlyphQuad& q : huge.quads) EXPECT_GT(InkUnder(*font->Atlas(), q), 10);
    // A glyph bigger than the atlas itself is left out without rasterising it.
    EXPECT_TRUE(font->Layout("W", Settings(400, {1000, 1000})).quads.empty());
}
