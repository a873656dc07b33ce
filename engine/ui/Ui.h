// The interface canvas: layout rectangles, images, canvas groups, pointer events, buttons, sliders,
// layout groups and scroll views, laid out and hit-tested headless and drawn over the 3D picture
// through the render system's overlay.
//
// Space. A Canvas sits on a root object (the system sets that object's local position and scale).
// Its rectangle is the screen divided by the scale factor
// (canvas units), and the UI system drives the canvas object's transform so that its world space is
// the screen: x, y in pixels from the bottom-left of the render target, like
// Camera::WorldToScreenPoint. Every element below it is an object with a RectTransform whose
// Transform still applies (local position, rotation and scale), so "world" points of the interface
// are screen pixels and the one world pose of each object is what drawing and hit tests read.
//
// Layout. A RectTransform places its rectangle in its parent's: anchors (fractions of the parent's
// rectangle), pivot (a fraction of its own), anchored position (pivot from the anchor reference
// point) and size delta (size beyond the anchors' span). The object's local x, y are worked out
// from the anchored position and the parent's rectangle: at creation, on every setter (which carries
// the change down to the children) and in the layout pass, so a parent that moved or changed size
// is always followed. The pass lays a canvas's elements out again only when the canvas's rectangle
// or the world's hierarchy version changed: nothing else can leave an element where the layout
// would not put it. The transform's local position stays the truth in between: moving it (a tween
// of the local position) moves the anchored position with it, and a later change of the parent
// keeps that anchored position. Local z, rotation and scale are the transform's own. Layout groups
// and content size fitters run in the layout pass, which the UI system makes in phase 4 (after input
// sampling, before the pointer is hit-tested), again before the overlay is built in phase 9, and
// whenever UpdateLayout() is called.
//
// Scale factor: 2 ^ lerp(log2(screen w / reference w), log2(screen h / reference h), match). The
// screen is the render system's size unless the UI system is told another (tests, headless phone
// shapes); the safe area is the whole screen unless told otherwise.
//
// Drawing and hit order: canvases in rising sort order (equal orders in enabling order), inside a
// canvas depth first, a parent before its children, children in sibling order. A canvas is drawn
// for each camera whose culling mask holds the canvas object's layer; the pointer reaches it
// whichever camera draws it (a canvas no camera draws still catches it). Inactive objects, disabled components and what a scroll view's
// viewport (or a RectMask2D) clips away are neither drawn nor hit; a fully transparent group is not
// drawn but still catches the pointer unless it stops blocking raycasts. A Canvas below another
// canvas is an ordinary element of the outer one.
//
// Pointer events (one pointer: the mouse or first touch of Input): each frame, after input
// sampling, the topmost element under the pointer that catches it (a Graphic with raycastTarget,
// under groups that all block raycasts) is found. Down goes to the nearest object, from that element
// up, with an IPointerDownHandler; up to the same object on release; click to the nearest
// IPointerClickHandler from the pressed element up, on a release over that same handler without a
// drag; a drag starts when the pointer has moved kDragThreshold canvas units (times the scale factor
// in pixels) from where it went down, and goes to the nearest IDragHandler from the pressed element
// up: begin-drag (IBeginDragHandler) and end-drag (IEndDragHandler) on that object too. Enter and
// exit go to the objects that the pointer comes to lie over or leaves, the whole chain of parents.
// Every active and enabled component of the receiving object that implements the interface gets
// the call, in component order (so a view beside a ScrollRect hears its drags). Handlers may change
// the scene; what they destroy stays readable until the end of the frame, as everywhere.
//
// Drawing: the system is the render system's overlay source while any canvas is enabled. Each
// Graphic adds triangles through a UiMeshBuilder; runs of the same image and clip share a batch.
// Colours carry the groups' alpha; a scroll view's viewport becomes the batch's clip (its screen
// box), and what lies wholly outside a clip is left out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Sprite.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"

namespace engine {

// [x, y] in content.
template <>
struct Codec<Vec2> {
    static void Read(const Json& j, Vec2& v, ReadContext& ctx);
    static Json Write(const Vec2& v, WriteContext&) {
        return Json::array({detail::ShortestDouble(v.x), detail::ShortestDouble(v.y)});
    }
    static void Copy(const Vec2& s, Vec2& d, CloneContext&) { d = s; }
};

class Canvas;
class RectTransform;
class UiSystem;
class Graphic;
class CanvasGroup;
class ScrollRect;
class RectMask2D;
class LayoutGroup;
class ContentSizeFitter;

// An axis-aligned rectangle: position is the lower-left corner.
struct UiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Left and bottom edges inside, right and top outside.
    bool Contains(const Vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const UiRect& o) const = default;
};

// Insets of a rectangle (layout padding, an image's nine-slice border), in canvas units or pixels.
struct UiEdges {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    static void Describe(TypeBuilder<UiEdges>& t);
};

// --- layout rectangles ---

// Lives beside the object's Transform; see the top of this header for what it guarantees.
class RectTransform final : public Component {
public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class Axis { Horizontal, Vertical };

    Vec2 AnchorMin() const { return anchorMin; }
    void SetAnchorMin(const Vec2& value);
    Vec2 AnchorMax() const { return anchorMax; }
    void SetAnchorMax(const Vec2& value);
    Vec2 Pivot() const { return pivot; }
    void SetPivot(const Vec2& value);
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vec2& value);
    Vec2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(const Vec2& value);
    // Sets the size along one axis, whatever the anchors: the size delta takes what they do not span.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors both ends on one edge of the parent and places the rectangle inset from it.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The rectangle in the object's local space (the pivot at the origin), in canvas units.
    UiRect Rect() const;
    // The parent's rectangle in the parent's local space; the canvas's for the canvas's children;
    // empty for an element outside any canvas.
    UiRect ParentRect() const;
    // Corners in world space (screen pixels): bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 (&corners)[4]) const;
    void GetLocalCorners(Vec3 (&corners)[4]) const;
    // The axis-aligned box of the world corners, in screen pixels.
    UiRect ScreenRect() const;

    // The canvas this element lays out in: the nearest Canvas on the object or above it.
    Canvas* GetCanvas() const;
    RectTransform* ParentRectTransform() const;

    // Works the local position out of the anchored position and the parent's rectangle, for this
    // element and everything below it (what the setters and the layout pass do).
    void ApplyLayout();

    void Awake() override { ApplyLayout(); }
    static void Describe(TypeBuilder<RectTransform>& t);

    // The interface components on this object, found once and found again whenever the object's
    // component list changes (the walks of every frame would otherwise search it again and again).
    struct Parts {
        Canvas* canvas = nullptr;
        CanvasGroup* group = nullptr;
        ScrollRect* scroll = nullptr;
        RectMask2D* mask = nullptr;
        LayoutGroup* layoutGroup = nullptr;
        ContentSizeFitter* fitter = nullptr;
        std::vector<Graphic*> graphics;
    };
    const Parts& GetParts() const;
    // The RectTransform of an object, or null.
    static RectTransform* Of(const GameObject& object);

private:
    void ApplyPosition(const UiRect& parentRect);
    void ApplyTree(const UiRect& parentRect);
    friend class UiSystem;
    friend class Canvas;

    // The anchor reference point the local position was last worked out from: a move of the
    // transform itself (a tween) shifts the anchored position with it instead of being undone.
    Vec2 appliedReference;
    bool applied = false;

    mutable Parts parts;
    mutable std::size_t partsCount = 0;
    mutable Ref<Component> partsLast;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100.0f, 100.0f};
};

// Conversions between screen points (pixels from the bottom-left), world points of the interface
// (also screen pixels, see the top of this header) and a rectangle's local points.
namespace RectTransformUtility {
// Whether the screen point lies inside the rectangle as it is drawn (rotations and scales included).
bool RectangleContainsScreenPoint(const RectTransform& rect, const Vec2& screenPoint);
// The screen point in the rectangle's local space (pivot at the origin); false when the rectangle's
// plane is seen edge-on (a rotation about x or y by 90 degrees).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screenPoint, Vec2& localPoint);
// The world point on the rectangle's plane under the screen point.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vec2& screenPoint, Vec3& worldPoint);
// A world point of the interface on the screen (its x and y).
Vec2 WorldToScreenPoint(const Vec3& worldPoint);
// A point of the 3D scene, seen by camera, in canvas units from the canvas's bottom-left corner
// (usable as the anchored position of an element anchored at that corner); z is the depth.
Vec3 WorldToCanvasPoint(const Camera& camera, const Canvas& canvas, const Vec3& worldPoint);
} // namespace RectTransformUtility

// --- the canvas ---

class Canvas final : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 matches the width, 1 the height, between them a blend of the two in log space.
    float matchWidthOrHeight = 0.5f;
    // Canvases with a higher order draw over (and catch the pointer before) lower ones.
    int sortOrder = 0;

    float ScaleFactor() const;
    int ScreenWidth() const;
    int ScreenHeight() const;
    // The device's safe area in screen pixels.
    UiRect SafeArea() const;
    // The canvas's size in canvas units (the screen divided by the scale factor).
    Vec2 Size() const;
    // The first enabled camera (in enabling order) whose culling mask holds this object's layer;
    // null when none draws it.
    Camera* WorldCamera() const;

    // Drives this object's transform and RectTransform from the screen and scale factor.
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<Canvas>& t);

private:
    friend class UiSystem;
    std::uint64_t enableOrder = 0;
    // What the elements were last laid out against: the canvas's rectangle and the world's
    // hierarchy version (see Refresh).
    bool laidOut = false;
    std::uint64_t laidOutVersion = 0;
    UiRect laidOutRect;
    // The last scale factor and what it was worked out from.
    struct ScaleInputs {
        float width, height, referenceWidth, referenceHeight, match;
        bool operator==(const ScaleInputs&) const = default;
    };
    // The elements below with a fitter (children first) and with a layout group (parents
    // first), found again whenever the hierarchy version changes (see UiSystem::UpdateLayout).
    bool driversKnown = false;
    std::uint64_t driversVersion = 0;
    std::vector<RectTransform*> fitted;
    std::vector<RectTransform*> grouped;
    mutable bool scaleKnown = false;
    mutable ScaleInputs scaleInputs{};
    mutable float scale = 1.0f;
};

// Alpha and interaction of a subtree. Nested groups multiply alpha and AND the flags, up to a group
// that ignores its parents.
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    static void Describe(TypeBuilder<CanvasGroup>& t);
};

// What the groups over an object (and on it) amount to.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState EffectiveGroupState(const GameObject& object);

// Clips every element below its object to its rectangle (a scroll view's viewport clips the same
// way without one).
class RectMask2D final : public Component {
public:
    static void Describe(TypeBuilder<RectMask2D>& t);
};

// --- drawing ---

// Where a Graphic puts its triangles: points in the graphic's local rectangle space, mapped to
// screen pixels by its object's world pose; colours are multiplied by the groups' alpha. Runs of the
// same image and clip share one batch.
class UiMeshBuilder {
public:
    UiMeshBuilder(std::vector<OverlayBatch>& out) : batches(out) {}

    void SetImage(const DrawImage& image);
    void AddTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& uva, const Vec2& uvb,
                     const Vec2& uvc, const Rgba& color);
    // Corners counter-clockwise from the bottom-left.
    void AddQuad(const UiRect& rect, const UiRect& uv, const Rgba& color);

    // Set by the UI system for each graphic.
    void Begin(const Affine3& localToWorld, float alpha, const std::optional<OverlayClip>& clip);

private:
    OverlayVertex Vertex(const Vec2& p, const Vec2& uv, const Rgba& color) const;
    std::vector<OverlayBatch>& batches;
    DrawImage image;
    Affine3 map;
    float alpha = 1.0f;
    std::optional<OverlayClip> clip;
    bool fresh = true; // the next triangle opens a batch
};

// Base of everything drawn on a canvas (images; text labels derive from it too).
class Graphic : public Component {
public:
    Rgba color;
    // Catches the pointer (and blocks what lies under it).
    bool raycastTarget = true;

    // A second colour multiplied in at drawing, that controls set (a button's tint) so the authored
    // colour stays as it is.
    Rgba TintColor() const { return tint; }
    void SetTintColor(const Rgba& value) { tint = value; }
    Rgba DrawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }

    RectTransform* GetRectTransform() const;
    // Adds this graphic's triangles (in its rectangle's local space).
    virtual void PopulateMesh(UiMeshBuilder& mesh) const = 0;
    // The size a layout group gives it when it controls the child's size and nothing else says.
    virtual Vec2 PreferredSize() const { return {}; }
    // Called for every graphic to be drawn before any of them adds triangles.
    virtual void PrepareMesh() const {}

    static void Describe(TypeBuilder<Graphic>& t);

protected:
    Graphic() = default;

private:
    Rgba tint;
};

class Image final : public Graphic {
public:
    enum class Type : std::int32_t { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod : std::int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top,
    // 3 left.
    using FillOrigin = std::int32_t;

    AssetRef<Sprite> sprite; // none: a plain rectangle of the colour
    Type type = Type::Simple;
    // The nine-slice border in the sprite's pixels (sprites carry none of their own); drawn at one
    // canvas unit per pixel, shrunk together when the rectangle is smaller than two borders.
    UiEdges border;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    // Simple and filled images keep the sprite's aspect inside the rectangle, placed by the pivot.
    bool preserveAspect = false;

    // The rectangle's size becomes the sprite's size in pixels (canvas units).
    void SetNativeSize();
    void SetSprite(AssetRef<Sprite> value) { sprite = std::move(value); }
    // The fill amount kept within [0, 1], as content checks it, for code that animates bars.
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float value) { fillAmount = Clamp01(value); }

    void PopulateMesh(UiMeshBuilder& mesh) const override;
    Vec2 PreferredSize() const override;
    static void Describe(TypeBuilder<Image>& t);
};

// A text label in DejaVu Sans (regular or bold), laid out in its rectangle; colour tags (<#rrggbb>,
// <#rrggbbaa>, <color=#...>...</color>) colour what follows. Glyphs are rasterised at the font size
// times the canvas scale, so they are drawn 1:1 and crisp; the fonts are loaded once per process and
// shared by every label, which then share the fonts' atlases (and batches). Its preferred size is
// the text's own: the widest line unwrapped, and the height of its lines wrapped at the rectangle's
// width when wrap is on.
class Text final : public Graphic {
public:
    enum class HorizontalAlign : std::int32_t { Left = 0, Center = 1, Right = 2 };
    enum class VerticalAlign : std::int32_t { Top = 0, Middle = 1, Bottom = 2 };
    // Overflow draws every line; Truncate keeps the lines that fit whole and cuts a too-wide line;
    // Ellipsis does the same and ends with "…" when anything was cut.
    enum class Overflow : std::int32_t { Overflow = 0, Truncate = 1, Ellipsis = 2 };

    std::string text;
    float fontSize = 32.0f; // canvas units per em
    bool bold = false;
    HorizontalAlign horizontalAlign = HorizontalAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool wrap = true;
    Overflow overflow = Overflow::Overflow;
    float lineSpacing = 1.0f; // times the font's line height

    void SetText(std::string value) { text = std::move(value); }

    void PopulateMesh(UiMeshBuilder& mesh) const override;
    Vec2 PreferredSize() const override;
    // Lays the text out again when it, its settings, the rectangle, the scale or the font's atlas
    // changed; the UI system does this for every drawn label before any of them makes vertices,
    // since one label's new glyphs can re-pack the atlas under another's.
    void PrepareMesh() const override;
    static void Describe(TypeBuilder<Text>& t);

private:
    struct Cache;
    mutable std::shared_ptr<Cache> cache; // shared_ptr: a clone starts empty rather than aliased
};

// --- pointer events ---

struct PointerEventData {
    Vec2 position;      // screen pixels
    Vec2 delta;         // since the last frame
    Vec2 pressPosition; // where the pointer went down
    Ref<GameObject> pointerPressRaycast; // the element hit at the press
    Ref<GameObject> pointerCurrentRaycast; // the element under the pointer now
    bool dragging = false;
};

// Implemented (as a second base, after Component) by components that want pointer events.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    const Canvas* canvas = nullptr;
};

// --- controls ---

// Something the pointer can work: interactable, and tinted by state (the state is worked out each
// frame after the frame work, and at each of its pointer events).
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    Ref<Graphic> targetGraphic; // none: the first Graphic on the object
    Rgba normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Rgba highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Rgba pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Rgba disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Its own flag and every canvas group over it.
    bool IsInteractable() const;
    State CurrentState() const;
    Graphic* TargetGraphic() const;
    // Applies the tint of the current state to the target graphic.
    void ApplyTint() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;
    void LateUpdate() override { ApplyTint(); }

    static void Describe(TypeBuilder<Selectable>& t);

protected:
    Selectable() = default;
    bool pointerDown = false;
    bool pointerInside = false;
};

class Button final : public Selectable, public IPointerClickHandler {
public:
    // Raised on a click of an interactable button.
    Event<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    static void Describe(TypeBuilder<Button>& t);
};

class Slider final : public Selectable, public IDragHandler {
public:
    enum class Direction : std::int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    // Its anchors follow the value along the direction (anchorMax.x for left to right).
    Ref<RectTransform> fillRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;

    float Value() const { return value; }
    // Clamped (and rounded with wholeNumbers); raises onValueChanged when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float v);

    Event<float> onValueChanged;

    // A press or drag on an interactable slider moves the value to the pointer, along the fill
    // rect's parent.
    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void Awake() override { UpdateVisuals(); }
    static void Describe(TypeBuilder<Slider>& t);

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void SetFromPointer(const Vec2& screenPoint);
    float value = 0.0f;
};

// The on-screen joystick of touch play: hidden until a press lands where no interface element
// catches the pointer (it makes the input's joystick-start hook say so while it is enabled: a press
// on a button is the button's), then shown with the base centred where the press landed and the
// knob off the base's centre by the input's axes times knobRange, hidden again on release. The
// axes are the input's own (a pointer drag, a controller, keys, scripted axes): the picture only
// shows them, so what moves the player and what the knob shows cannot disagree.
// The base is a child of this object with its pivot at its centre, the knob a child of the base;
// neither catches the pointer (it would cover the screen's press test with itself).
class FloatingJoystick final : public Component {
public:
    Ref<RectTransform> base;
    Ref<RectTransform> knob;
    float knobRange = 80.0f; // canvas units from the base's centre at full deflection

    bool Shown() const { return shown; }

    // Both hide the base and take its images off the pointer: Start for references set after the
    // creation call (code that builds the joystick rather than content).
    void Awake() override { Prepare(); }
    void Start() override { Prepare(); }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(TypeBuilder<FloatingJoystick>& t);

private:
    void Prepare();
    void Show(bool value);
    bool shown = false;
    bool hookSet = false;
};

// --- layout ---

enum class TextAnchor : std::int32_t {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

// Overrides of the sizes a layout group reads from a child (negative: not set).
class LayoutElement final : public Component {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
    static void Describe(TypeBuilder<LayoutElement>& t);
};

// Places the active children (in sibling order) in a row or column, in the layout pass. A child's
// preferred size is its LayoutElement's, else its own layout group's total, else its first
// Graphic's PreferredSize. A child whose size is not controlled keeps its rectangle's size.
class LayoutGroup : public Component {
public:
    UiEdges padding;
    float spacing = 0.0f;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    // The group's preferred size along both axes: padding, children and spacing.
    Vec2 PreferredSize() const;
    // Places the children now.
    void SetLayout();

    static void Describe(TypeBuilder<LayoutGroup>& t);

protected:
    LayoutGroup() = default;
    virtual bool IsVertical() const = 0;
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    static void Describe(TypeBuilder<HorizontalLayoutGroup>& t);

protected:
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup final : public LayoutGroup {
public:
    static void Describe(TypeBuilder<VerticalLayoutGroup>& t);

protected:
    bool IsVertical() const override { return true; }
};

// Sizes its rectangle to its content's preferred size along the chosen axes, in the layout pass
// (before a layout group on the same object places the children).
class ContentSizeFitter final : public Component {
public:
    enum class FitMode : std::int32_t { Unconstrained = 0, PreferredSize = 1 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    static void Describe(TypeBuilder<ContentSizeFitter>& t);
};

// Preferred size of an element for layout (see LayoutGroup).
Vec2 LayoutPreferredSize(const GameObject& object);

// --- scroll view ---

// Drags its content inside its viewport (its own rectangle when none), which clips the content.
// Positions, velocities and bounds are in the viewport's local units; time is unscaled frame time,
// so a paused game still scrolls.
class ScrollRect final : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    enum class MovementType : std::int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;     // seconds the content takes to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // share of the speed left after one second

    Vec2 Velocity() const { return velocity; }
    void SetVelocity(const Vec2& value) { velocity = value; }
    bool IsDragging() const { return dragging; }
    // 0 at the left (bottom) end of the content, 1 at the right (top); moving it stops that axis.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(const Vec2& value);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPositionAxis(value, 0); }
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPositionAxis(value, 1); }
    // Stops the movement.
    void StopMovement() { velocity = {}; }
    RectTransform* ViewRect() const;

    // Raised with the normalized position when the content moved in the frame.
    Event<Vec2> onValueChanged;

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<ScrollRect>& t);

private:
    struct Box {
        Vec2 min;
        Vec2 max;
        Vec2 Size() const { return max - min; }
        bool operator==(const Box& o) const = default;
    };
    void SetNormalizedPositionAxis(float value, int axis);
    void UpdateBounds(Box& view, Box& contentBox) const;
    Vec2 CalculateOffset(const Box& view, const Box& contentBox, const Vec2& delta) const;
    void SetContentAnchoredPosition(Vec2 position);

    Vec2 velocity;
    bool dragging = false;
    Vec2 pointerStartLocal;
    Vec2 contentStartPosition;
    Vec2 prevPosition;
    Box prevView;
    Box prevContent;
    bool hasPrev = false;
};

// --- the system ---

// Lays out, hit-tests and draws the canvases of a world, and delivers the pointer's events.
class UiSystem final : public WorldSystem, public IOverlaySource {
public:
    // Canvas units the pointer must move from where it went down before a drag begins.
    static constexpr float kDragThreshold = 10.0f;

    explicit UiSystem(World& w);
    ~UiSystem() override;

    // --- the device ---
    // The screen (default: the render system's size) and its safe area (default: the safe area of
    // the input's Screen while that describes a screen of this size, else all of it).
    void SetScreenSize(int width, int height);
    void ClearScreenSize();
    int ScreenWidth() const;
    int ScreenHeight() const;
    void SetSafeArea(const UiRect& area);
    void ClearSafeArea();
    UiRect SafeArea() const;

    // --- queries ---
    // Every element under the screen point that catches the pointer, topmost first.
    std::vector<RaycastResult> RaycastAll(const Vec2& screenPoint);
    // Whether the point (by default the pointer now) lies over an element that catches it.
    bool IsPointerOverUi(const Vec2& screenPoint);
    bool IsPointerOverUi();
    // The element under the pointer in the last event pass, and the pressed one.
    GameObject* HoveredObject() const { return hovered.Get(); }
    GameObject* PressedObject() const { return pressed.Get(); }

    // The screen centre of the first active, interactable control (a Selectable) whose object is
    // named `name`, in drawing order: where a scripted tap presses. None when there is no such one.
    std::optional<Vec2> TapPoint(std::string_view name);
    // What a script's taps press (ScriptedInput::SetTapResolver): TapPoint as a pointer position.
    // The script must not outlive this system.
    ScriptedInput::TapResolver TapResolver();

    // Runs the layout pass now (fitters, layout groups, then every element's position).
    void UpdateLayout();
    // Canvases in drawing order.
    std::vector<Canvas*> CanvasesInOrder() const;

    // The overlay a camera would draw now.
    std::vector<OverlayBatch> BuildOverlay(const Camera& camera);

    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

    void SampleInput() override;
    // Lays the canvases the camera draws out and readies their graphics' meshes; appending then
    // only reads them.
    void PrepareOverlay(const Camera& camera) override;
    void AppendOverlay(const Camera& camera, std::vector<OverlayBatch>& out) const override;

private:
    struct Walk;
    void ProcessPointer();
    bool DrawsAnyCanvas(const Camera& camera) const;
    void PrepareGraphics(const Camera& camera);
    void AppendCanvases(const Camera& camera, std::vector<OverlayBatch>& out) const;
    void AppendCanvas(const Canvas& canvas, std::vector<OverlayBatch>& out) const;

    std::vector<Canvas*> canvases;
    std::uint64_t nextEnableOrder = 0;
    bool overlayRegistered = false;
    std::optional<std::pair<int, int>> screenSize;
    std::optional<UiRect> safeArea;

    // pointer state
    PointerEventData eventData;
    bool wasPressed = false;
    Ref<GameObject> pressed;       // the element hit at the press
    Ref<GameObject> downHandler;   // got OnPointerDown
    Ref<GameObject> clickHandler;  // would get OnPointerClick
    Ref<GameObject> dragHandler;   // gets the drag events
    Ref<GameObject> hovered;
    std::vector<Ref<GameObject>> enteredChain;
    bool dragging = false;
};

// Registers the interface's components for content.
void RegisterUiTypes();

} // namespace engine
