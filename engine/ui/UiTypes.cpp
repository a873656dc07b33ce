// What content can author of the interface: every component's fields and their checks.
#include <cmath>
#include <string>

#include "engine/ui/Ui.h"

namespace engine {

// Ties the fields of the interface components to the names content uses for them, and reports
// values that the rest of the UI should not receive. A Describe function gives the TypeBuilder a
// type name, its base and its fields, and some add a Validate callback that looks at the object as
// a whole. Those callbacks report through the small helpers below, so a message carries the path
// of the field at fault. The codec here reads two-number vectors, and RegisterUiTypes at the end
// makes the concrete components known.
void Codec<Vec2>::Read(const Json& j, Vec2& v, ReadContext& ctx) {
    // The length must be exactly 2: [1, 2, 3] is refused with "found 3 elements" rather than cut
    // short, and a value that is no array is reported by its JSON type.
    if (!j.is_array() || j.size() != 2) {
        ctx.Error(std::string("expected an array of 2 numbers, found ") +
                  (j.is_array() ? std::to_string(j.size()) + " elements" : detail::JsonTypeName(j)));
        return;
    }
    // Numbers gather here first, so a bad second element leaves v as it was instead of half
    // overwritten.
    float f[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!j[i].is_number()) return ctx.Error("element " + std::to_string(i) + " is not a number");
        // A JSON number can exceed what a float holds, 1e300 for example. The message quotes the
        // number as dumped from the JSON.
        if (!detail::ToFloat(j[i], f[i])) return ctx.Error("element " + std::to_string(i) + " (" + j[i].dump() + ") is too large for a float");
    }
    v = {f[0], f[1]};
}

namespace {

// Reports a bad value against the field that holds it.
void FieldError(ReadContext& ctx, const char* field, const std::string& problem) {
    // Push and pop must stay paired around the error; a name left on the path would show up in the
    // errors that follow.
    ctx.PushPath(field);
    ctx.Error(problem);
    ctx.PopPath();
}

// Formats a float for messages without trailing zeros: 0.5 becomes "0.500000" and then "0.5". Six
// decimals are kept at most, so a tiny value such as 0.0000001 reads as "0".
std::string Num(float v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The loop above stops at the point, which protects the zeros of whole numbers: "100.000000"
    // shrinks to "100." and here to "100".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Both ends are allowed. The test is written as a negated "inside" because every comparison with
// NaN is false, so NaN is reported too; "v < lo || v > hi" would let it through.
void CheckRange(ReadContext& ctx, const char* field, float v, float lo, float hi) {
    if (!(v >= lo && v <= hi)) FieldError(ctx, field, "must lie in " + Num(lo) + ".." + Num(hi) + ", found " + Num(v));
}

// Accepts the values 0 to count - 1, so with a count of 3 a stored 3 gives "must be 0..2, found
// 3". The count is passed by hand: an enumerator added at the end of an enum is refused until its
// call here is raised.
template <typename E>
void CheckEnum(ReadContext& ctx, const char* field, E v, int count) {
    const int n = static_cast<int>(v);
    if (n < 0 || n >= count) FieldError(ctx, field, "must be 0.." + std::to_string(count - 1) + ", found " + std::to_string(n));
}

} // namespace

void UiEdges::Describe(TypeBuilder<UiEdges>& t) {
    t.Name("UiEdges")
        .Field("left", &UiEdges::left)
        .Field("right", &UiEdges::right)
        .Field("top", &UiEdges::top)
        .Field("bottom", &UiEdges::bottom);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Name("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        // Saved and copied as it stands: a transform moved since the last layout moved it too.
        .Field("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::AnchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Name("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortOrder", &Canvas::sortOrder)
        .Validate([](const Canvas& c, ReadContext& ctx) {
            // Negated so that a NaN side fails as well. One error shows both sides, so [0, 1080]
            // is reported whole.
            if (!(c.referenceResolution.x > 0.0f && c.referenceResolution.y > 0.0f)) {
                FieldError(ctx, "referenceResolution", "both sides must be above 0, found [" + Num(c.referenceResolution.x) +
                                                           ", " + Num(c.referenceResolution.y) + "]");
            }
            CheckRange(ctx, "matchWidthOrHeight", c.matchWidthOrHeight, 0.0f, 1.0f);
        });
}

// Nested groups multiply their alphas in VisitObject, 0.5 under 0.5 giving 0.25. Keeping each one
// within 0..1 keeps the product there too.
void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
    t.Name("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
        .Validate([](const CanvasGroup& g, ReadContext& ctx) { CheckRange(ctx, "alpha", g.alpha, 0.0f, 1.0f); });
}

// Has no fields of its own: being present and enabled is what makes VisitObject narrow the clip to
// this object's box.
void RectMask2D::Describe(TypeBuilder<RectMask2D>& t) { t.Name("RectMask2D"); }

// Shared part of Text and Image, which pull these fields in through Base<Graphic>.
void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Name("Graphic").Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Name("Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("horizontalAlign", &Text::horizontalAlign)
        .Field("verticalAlign", &Text::verticalAlign)
        .Field("wrap", &Text::wrap)
        .Field("overflow", &Text::overflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Validate([](const Text& x, ReadContext& ctx) {
            // The checks do not depend on each other, so one Text with several bad fields gets an
            // error for each.
            CheckRange(ctx, "fontSize", x.fontSize, 1.0f, 1024.0f);
            CheckEnum(ctx, "horizontalAlign", x.horizontalAlign, 3);
            CheckEnum(ctx, "verticalAlign", x.verticalAlign, 3);
            CheckEnum(ctx, "overflow", x.overflow, 3);
            CheckRange(ctx, "lineSpacing", x.lineSpacing, 0.0f, 100.0f);
        });
}

void FloatingJoystick::Describe(TypeBuilder<FloatingJoystick>& t) {
    t.Name("FloatingJoystick")
        .Field("base", &FloatingJoystick::base)
        .Field("knob", &FloatingJoystick::knob)
        .Field("knobRange", &FloatingJoystick::knobRange)
        .Validate([](const FloatingJoystick& j, ReadContext& ctx) { CheckRange(ctx, "knobRange", j.knobRange, 0.0f, 10000.0f); });
}

void Image::Describe(TypeBuilder<Image>& t) {
    t.Name("Image")
        .Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("border", &Image::border)
        .Field("fillCenter", &Image::fillCenter)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Validate([](const Image& i, ReadContext& ctx) {
            CheckEnum(ctx, "type", i.type, 3);
            CheckEnum(ctx, "fillMethod", i.fillMethod, 3);
            CheckRange(ctx, "fillAmount", i.fillAmount, 0.0f, 1.0f);
            // The allowed origins depend on the fill method: 0..3 for Radial360, 0..1 otherwise.
            // An origin of 3 therefore becomes an error when only fillMethod is changed. The image
            // type plays no part in this check.
            const int origins = i.fillMethod == FillMethod::Radial360 ? 4 : 2;
            if (i.fillOrigin < 0 || i.fillOrigin >= origins) {
                FieldError(ctx, "fillOrigin", "must be 0.." + std::to_string(origins - 1) + " for this fillMethod, found " +
                                                  std::to_string(i.fillOrigin));
            }
            // Needed besides the sum below, where a negative side could hide an oversized one: -5
            // and 37 add up to 32 and would pass on a sprite 32 wide.
            if (i.border.left < 0.0f || i.border.right < 0.0f || i.border.top < 0.0f || i.border.bottom < 0.0f) {
                FieldError(ctx, "border", "no side may be negative");
            }
            // Opposite sides may meet but not overlap: on a sprite 32 wide, 20 + 12 passes and 20
            // + 13 is refused. Without a sprite there is no size to compare with, so the border is
            // not limited here.
            if (i.sprite && (i.border.left + i.border.right > static_cast<float>(i.sprite->width) ||
                             i.border.top + i.border.bottom > static_cast<float>(i.sprite->height))) {
                FieldError(ctx, "border", "is wider than the sprite '" + i.sprite.path + "' (" +
                                              std::to_string(i.sprite->width) + "x" + std::to_string(i.sprite->height) + ")");
            }
        });
}

// Shared part of Button and Slider, which name it as their base.
void Selectable::Describe(TypeBuilder<Selectable>& t) {
    t.Name("Selectable")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor);
}

void Button::Describe(TypeBuilder<Button>& t) { t.Name("Button").Base<Selectable>(); }

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Name("Slider")
        .Base<Selectable>()
        .Field("fillRect", &Slider::fillRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value)
        .Validate([](const Slider& s, ReadContext& ctx) {
            CheckEnum(ctx, "direction", s.direction, 4);
            // Equal bounds are allowed and leave a single valid value; a NaN bound fails the
            // comparison and is reported.
            if (!(s.maxValue >= s.minValue)) {
                FieldError(ctx, "maxValue", "must not be below minValue (" + Num(s.minValue) + "), found " + Num(s.maxValue));
            } else {
                // Checked only once the bounds are in order. With minValue 10 and maxValue 0 no
                // value could fit, and a second error would only repeat the first problem.
                CheckRange(ctx, "value", s.value, s.minValue, s.maxValue);
            }
        });
}

void LayoutElement::Describe(TypeBuilder<LayoutElement>& t) {
    t.Name("LayoutElement")
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight);
}

// Horizontal and vertical groups add no fields to these, so a field added here is described for
// both.
void LayoutGroup::Describe(TypeBuilder<LayoutGroup>& t) {
    t.Name("LayoutGroup")
        .Field("padding", &LayoutGroup::padding)
        .Field("spacing", &LayoutGroup::spacing)
        .Field("childAlignment", &LayoutGroup::childAlignment)
        .Field("childControlWidth", &LayoutGroup::childControlWidth)
        .Field("childControlHeight", &LayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight)
        .Validate([](const LayoutGroup& g, ReadContext& ctx) { CheckEnum(ctx, "childAlignment", g.childAlignment, 9); });
}

void HorizontalLayoutGroup::Describe(TypeBuilder<HorizontalLayoutGroup>& t) {
    t.Name("HorizontalLayoutGroup").Base<LayoutGroup>();
}

void VerticalLayoutGroup::Describe(TypeBuilder<VerticalLayoutGroup>& t) {
    t.Name("VerticalLayoutGroup").Base<LayoutGroup>();
}

// Of the two modes on each axis, Fit in the UI system acts on PreferredSize and leaves the size
// alone otherwise.
void ContentSizeFitter::Describe(TypeBuilder<ContentSizeFitter>& t) {
    t.Name("ContentSizeFitter")
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit)
        .Validate([](const ContentSizeFitter& f, ReadContext& ctx) {
            CheckEnum(ctx, "horizontalFit", f.horizontalFit, 2);
            CheckEnum(ctx, "verticalFit", f.verticalFit, 2);
        });
}

void ScrollRect::Describe(TypeBuilder<ScrollRect>& t) {
    t.Name("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Validate([](const ScrollRect& s, ReadContext& ctx) {
            CheckEnum(ctx, "movementType", s.movementType, 3);
            // Has no upper limit, hence no CheckRange; zero passes and NaN is refused.
            if (!(s.elasticity >= 0.0f)) FieldError(ctx, "elasticity", "must not be negative, found " + Num(s.elasticity));
            CheckRange(ctx, "decelerationRate", s.decelerationRate, 0.0f, 1.0f);
        });
}

// Lists the concrete components. Graphic, Selectable and LayoutGroup are absent because they serve
// above as bases, and UiEdges because it is described as a plain group of four sides. A new
// component needs a line here as well as its Describe.
void RegisterUiTypes() {
    RegisterType<RectTransform>();
    RegisterType<Canvas>();
    RegisterType<CanvasGroup>();
    RegisterType<RectMask2D>();
    RegisterType<Image>();
    RegisterType<Text>();
    RegisterType<FloatingJoystick>();
    RegisterType<Button>();
    RegisterType<Slider>();
    RegisterType<LayoutElement>();
    RegisterType<HorizontalLayoutGroup>();
    RegisterType<VerticalLayoutGroup>();
    RegisterType<ContentSizeFitter>();
    RegisterType<ScrollRect>();
}

} // namespace engine
