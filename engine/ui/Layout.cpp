// Layout rectangles, the canvas, canvas groups, layout groups and fitters.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/ui/Ui.h"
#include "engine/ui/detail/UiDetail.h"

namespace engine {

using ui_detail::Component2;
using ui_detail::SetComponent2;

namespace ui_detail {
// The upright box around all four corners. For a rotated element it is larger than the element
// itself.
UiRect ScreenBox(const RectTransform& rect) {
    Vec3 c[4];
    rect.GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace ui_detail

// --- RectTransform ---

RectTransform* RectTransform::Of(const GameObject& object) {
    // RectTransform is final, so comparing the dynamic type is exact, and much cheaper than a cast.
    // Every object's Transform comes first and is never one: passing it over by its address spares
    // the comparison of type names that a different type costs.
    const Component* transform = &object.GetTransform();
    for (const auto& c : object.Components()) {
        if (c.get() == transform) continue;
        const Component& component = *c;
        if (typeid(component) == typeid(RectTransform)) return static_cast<RectTransform*>(c.get());
    }
    return nullptr;
}

const RectTransform::Parts& RectTransform::GetParts() const {
    const auto& list = GetGameObject().Components();
    // Components go only at the end of a frame and come only at the end of the list, so the count
    // and the last one tell whether the list is still the one the parts were found in.
    if (partsCount == list.size() && !list.empty() && partsLast.Get() == list.back().get()) return parts;
    parts = Parts{};
    for (const auto& c : list) {
        Component* comp = c.get();
        // The first component of a kind wins, while graphics are all kept in component order. Each
        // component lands in one slot at most.
        if (auto* v = dynamic_cast<Canvas*>(comp)) parts.canvas = parts.canvas ? parts.canvas : v;
        else if (auto* g = dynamic_cast<CanvasGroup*>(comp)) parts.group = parts.group ? parts.group : g;
        else if (auto* sr = dynamic_cast<ScrollRect*>(comp)) parts.scroll = parts.scroll ? parts.scroll : sr;
        else if (auto* m = dynamic_cast<RectMask2D*>(comp)) parts.mask = parts.mask ? parts.mask : m;
        else if (auto* lg = dynamic_cast<LayoutGroup*>(comp)) parts.layoutGroup = parts.layoutGroup ? parts.layoutGroup : lg;
        else if (auto* f = dynamic_cast<ContentSizeFitter*>(comp)) parts.fitter = parts.fitter ? parts.fitter : f;
        else if (auto* gr = dynamic_cast<Graphic*>(comp)) parts.graphics.push_back(gr);
    }
    // Stored together with the parts, these two are what the test above compares on the next call.
    partsCount = list.size();
    partsLast = list.empty() ? Ref<Component>() : Ref<Component>(list.back().get());
    return parts;
}

// The setters store their value and lay out this element and those below it at once, so a change
// is visible right after the call.
void RectTransform::SetAnchorMin(const Vec2& value) { anchorMin = value; ApplyLayout(); }
void RectTransform::SetAnchorMax(const Vec2& value) { anchorMax = value; ApplyLayout(); }
void RectTransform::SetPivot(const Vec2& value) { pivot = value; ApplyLayout(); }
void RectTransform::SetAnchoredPosition(const Vec2& value) {
    anchoredPosition = value;
    applied = false; // the value given wins over where the transform is
    ApplyLayout();
}

// Once placed, the position is read back from the transform, so direct moves of the transform are
// included: a local x of 70 with the reference at 50 reads as 20. Before that the stored field is
// the answer.
Vec2 RectTransform::AnchoredPosition() const {
    if (!applied) return anchoredPosition;
    const Vec3& local = GetTransform().LocalPosition();
    return {local.x - appliedReference.x, local.y - appliedReference.y};
}
void RectTransform::SetSizeDelta(const Vec2& value) { sizeDelta = value; ApplyLayout(); }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = axis == Axis::Horizontal ? 0 : 1;
    const float parentSize = Component2(ParentRect().Size(), a);
    // The size delta is what the size has beyond the span of the anchors. With a parent of 400,
    // anchors at 0.25 and 0.75 and a wanted size of 300, it is 300 - 200 = 100.
    SetComponent2(sizeDelta, a, size - parentSize * (Component2(anchorMax, a) - Component2(anchorMin, a)));
    ApplyLayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int a = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    // Both anchors go to the same edge, so the span between them is zero and the size delta is the
    // whole size.
    SetComponent2(anchorMin, a, anchor);
    SetComponent2(anchorMax, a, anchor);
    SetComponent2(sizeDelta, a, size);
    const float p = Component2(pivot, a);
    SetComponent2(anchoredPosition, a, end ? -inset - size * (1.0f - p) : inset + size * p);
    ApplyLayout();
}

// Worked out from the parents on each call and not stored, so it follows them without being told.
// The cost grows with the depth of the hierarchy.
UiRect RectTransform::Rect() const { return ui_detail::RectIn(ParentRect(), anchorMin, anchorMax, pivot, sizeDelta); }

UiRect RectTransform::ParentRect() const {
    const GameObject* parent = GetGameObject().Parent();
    if (!parent) return {};
    // A parent's RectTransform is asked first, even on a canvas; Canvas::Refresh keeps that one at
    // the canvas's size. The canvas itself answers when there is none, and any other parent counts
    // as an empty rectangle.
    if (const auto* rt = Of(*parent)) return rt->Rect();
    if (const auto* canvas = parent->GetComponent<Canvas>()) return ui_detail::CanvasRect(*canvas);
    return {};
}

void RectTransform::GetLocalCorners(Vec3 (&corners)[4]) const {
    const UiRect r = Rect();
    // The corners go around from low x, low y, by way of the low x side. Callers that index them
    // depend on this order.
    corners[0] = {r.XMin(), r.YMin(), 0.0f};
    corners[1] = {r.XMin(), r.YMax(), 0.0f};
    corners[2] = {r.XMax(), r.YMax(), 0.0f};
    corners[3] = {r.XMax(), r.YMin(), 0.0f};
}

void RectTransform::GetWorldCorners(Vec3 (&corners)[4]) const {
    GetLocalCorners(corners);
    const Affine3& m = GetTransform().LocalToWorld();
    for (Vec3& c : corners) c = m.MultiplyPoint(c);
}

UiRect RectTransform::ScreenRect() const { return ui_detail::ScreenBox(*this); }

Canvas* RectTransform::GetCanvas() const {
    // Labels ask this for every drawing: the parts found once per element answer it without
    // searching every component of every parent again.
    for (const GameObject* o = &GetGameObject(); o; o = o->Parent()) {
        if (const RectTransform* rt = Of(*o)) {
            // A canvas being destroyed no longer counts, as for GetComponent.
            if (Canvas* c = rt->GetParts().canvas; c && !c->IsMarkedForDestroy()) return c;
        } else if (auto* c = o->GetComponent<Canvas>()) {
            return c;
        }
    }
    return nullptr;
}

RectTransform* RectTransform::ParentRectTransform() const {
    const GameObject* parent = GetGameObject().Parent();
    return parent ? Of(*parent) : nullptr;
}

// Puts the transform at its anchor reference plus the anchored position. The field and the
// transform can each be the newer one, and the applied flag tells which: when set, the transform
// is.
void RectTransform::ApplyPosition(const UiRect& parentRect) {
    // The canvas places its own object.
    if (GetParts().canvas) return;
    // The reference is the point between the anchors that the pivot picks. With a parent from x =
    // -200 and 400 wide, anchors 0 and 1 and pivot 0.25, it is -200 + 400 * 0.25 = -100.
    const Vec2 reference{
        parentRect.x + parentRect.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x),
        parentRect.y + parentRect.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y)};
    Transform& t = GetTransform();
    const Vec3 local = t.LocalPosition();
    if (applied) {
        // Whatever moved the transform since moved the anchored position; the field follows, so
        // that a copy made now starts where this one stands.
        anchoredPosition = {local.x - appliedReference.x, local.y - appliedReference.y};
        // With the same reference the transform already stands in the right place, so it is not
        // written.
        if (reference == appliedReference) return;
    }
    appliedReference = reference;
    applied = true;
    // Layout works in x and y; the depth stays as it was set.
    t.SetLocalPosition({reference.x + anchoredPosition.x, reference.y + anchoredPosition.y, local.z});
}

// Goes from parent to child, handing each level its rectangle so that no child has to work its way
// up again. A child without a RectTransform ends the walk on its branch.
void RectTransform::ApplyTree(const UiRect& parentRect) {
    ApplyPosition(parentRect);
    const UiRect own = ui_detail::RectIn(parentRect, anchorMin, anchorMax, pivot, sizeDelta);
    for (const auto& child : GetGameObject().Children()) {
        if (auto* rt = Of(*child)) rt->ApplyTree(own);
    }
}

void RectTransform::ApplyLayout() { ApplyTree(ParentRect()); }

// --- utility ---

namespace RectTransformUtility {

// Meets the pointer's ray with the rectangle's plane. The plane has no borders here, so points
// outside the rectangle succeed too. On failure worldPoint is left untouched.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vec2& screenPoint, Vec3& worldPoint) {
    const Affine3& m = rect.GetTransform().LocalToWorld();
    const Vec3 normal = Cross(m.x, m.y);
    // The interface's world is the screen: the pointer looks along +z.
    const Vec3 origin{screenPoint.x, screenPoint.y, 0.0f};
    const Vec3 dir{0.0f, 0.0f, 1.0f};
    const float denom = Dot(dir, normal);
    // The ray runs along the plane when the rectangle is seen edge-on, or has no area at zero
    // scale. The limit grows with the normal's length, so large scales are judged alike.
    if (std::fabs(denom) < 1e-6f * std::max(1.0f, normal.Length())) return false;
    // A negative t is accepted: an element in front of or behind the z = 0 plane can be hit either
    // way.
    const float t = Dot(m.t - origin, normal) / denom;
    worldPoint = origin + dir * t;
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screenPoint, Vec2& localPoint) {
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, world)) return false;
    // Back in local space the point can be compared with Rect(), whatever the element's rotation
    // or scale.
    const Vec3 local = rect.GetTransform().InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, const Vec2& screenPoint) {
    Vec2 local;
    // The point is tested in local space, so a rotated element is hit on its true shape and not on
    // its upright box. One seen edge-on contains nothing.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, local) && rect.Rect().Contains(local);
}

Vec2 WorldToScreenPoint(const Vec3& worldPoint) { return {worldPoint.x, worldPoint.y}; }

Vec3 WorldToCanvasPoint(const Camera& camera, const Canvas& canvas, const Vec3& worldPoint) {
    const float k = canvas.ScaleFactor();
    // Turns the camera's pixels into canvas units: at a scale of 2, pixel 960 becomes 480. The
    // origin is still that of the camera's screen point.
    return camera.WorldToScreenPoint(worldPoint) / k;
}

} // namespace RectTransformUtility

// --- Canvas ---

namespace {
// Null without a world or without the system, so a caller can look without requiring either.
UiSystem* FindUi(const Component& c) { return c.HasWorld() ? c.GetWorld().FindSystem<UiSystem>() : nullptr; }
} // namespace

int Canvas::ScreenWidth() const {
    if (HasWorld()) return GetWorld().System<UiSystem>().ScreenWidth();
    return RenderSystem::kDefaultWidth;
}

int Canvas::ScreenHeight() const {
    if (HasWorld()) return GetWorld().System<UiSystem>().ScreenHeight();
    return RenderSystem::kDefaultHeight;
}

UiRect Canvas::SafeArea() const {
    if (HasWorld()) return GetWorld().System<UiSystem>().SafeArea();
    return {0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

float Canvas::ScaleFactor() const {
    const float w = static_cast<float>(ScreenWidth());
    const float h = static_cast<float>(ScreenHeight());
    // A missing size has no logarithm. Falling back to 1 also keeps the result positive for
    // callers that divide by it.
    if (w <= 0.0f || h <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    // Every element placed over the 3D scene asks this each frame: the logarithms are worked out
    // again only when one of their inputs changed.
    ScaleInputs inputs{w, h, referenceResolution.x, referenceResolution.y, matchWidthOrHeight};
    if (scaleKnown && inputs == scaleInputs) return scale;
    // Blending logarithms treats growing and shrinking alike: twice the reference width and half
    // its height at a match of 0.5 give 2^0 = 1. Twice the width at the same height gives 2^0.5,
    // about 1.41.
    const float logW = std::log2(w / referenceResolution.x);
    const float logH = std::log2(h / referenceResolution.y);
    scale = std::exp2(LerpF(logW, logH, Clamp01(matchWidthOrHeight)));
    scaleInputs = inputs;
    scaleKnown = true;
    return scale;
}

Vec2 Canvas::Size() const {
    const float k = ScaleFactor();
    // The screen in canvas units: 1920 pixels at a scale of 2 are 960.
    return {static_cast<float>(ScreenWidth()) / k, static_cast<float>(ScreenHeight()) / k};
}

// The first camera in the render system's order that draws this canvas's layer, or null when none
// does.
Camera* Canvas::WorldCamera() const {
    if (!HasWorld()) return nullptr;
    const auto* render = GetWorld().FindSystem<RenderSystem>();
    if (!render) return nullptr;
    for (Camera* cam : render->Cameras()) {
        if (cam->Draws(GetGameObject().Layer())) return cam;
    }
    return nullptr;
}

void Canvas::Refresh() {
    const float k = ScaleFactor();
    Transform& t = GetTransform();
    // The canvas's origin lies at the middle of the screen, and its scale turns canvas units into
    // pixels. This is what lets the interface treat world positions as screen positions.
    t.SetLocalPosition({static_cast<float>(ScreenWidth()) * 0.5f, static_cast<float>(ScreenHeight()) * 0.5f,
                        t.LocalPosition().z});
    t.SetLocalScale({k, k, 1.0f});
    const UiRect own = ui_detail::CanvasRect(*this);
    if (auto* rt = GetGameObject().GetComponent<RectTransform>()) {
        // The fields are written directly because each setter would lay out the whole tree; the
        // pass below does it once. Anchors on one point make the size independent of any parent.
        rt->anchorMin = {0.0f, 0.0f};
        rt->anchorMax = {0.0f, 0.0f};
        rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {};
        rt->sizeDelta = own.Size();
    }
    // The setters lay their element's tree out at once, a move of a transform only shifts its
    // anchored position (which AnchoredPosition reads from the transform): what else can put an
    // element where the layout would not is a change of the canvas's own rectangle or of the
    // hierarchy (an element attached, moved to another parent, given a component). Without
    // either, the pass below would leave every element where it stands.
    const std::uint64_t version = HasWorld() ? GetWorld().HierarchyVersion() : 0;
    if (laidOut && version == laidOutVersion && own.x == laidOutRect.x && own.y == laidOutRect.y &&
        own.width == laidOutRect.width && own.height == laidOutRect.height)
        return;
    for (const auto& child : GetGameObject().Children()) {
        if (auto* rt = RectTransform::Of(*child)) rt->ApplyTree(own);
    }
    // Noted after the pass, so the next Refresh can return early as long as neither the version
    // nor the rectangle differs.
    laidOut = true;
    laidOutVersion = version;
    laidOutRect = own;
}

void Canvas::OnEnable() {
    GetWorld().System<UiSystem>().Register(*this);
    // Lays the tree out right away, so sizes are valid before the next regular refresh.
    Refresh();
}

void Canvas::OnDisable() {
    // Looks the system up without requiring it, so disabling works when it is not there.
    if (auto* ui = FindUi(*this)) ui->Unregister(*this);
}

// --- groups ---

GroupState EffectiveGroupState(const GameObject& object) {
    // Walks from the object to the root. Alphas multiply, so 0.5 inside 0.5 gives 0.25, and a
    // single group that says no is enough to turn interaction or raycasts off.
    GroupState s;
    for (const GameObject* o = &object; o; o = o->Parent()) {
        bool stop = false;
        for (const auto& c : o->Components()) {
            const auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            // A group that is switched off is passed over entirely, including its wish to ignore
            // the parents.
            if (!g || !g->Enabled() || g->IsMarkedForDestroy()) continue;
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the whole object is read, so other groups on the same object still count.
        if (stop) break;
    }
    return s;
}

// --- layout groups ---

Vec2 LayoutPreferredSize(const GameObject& object) {
    // Each axis is settled separately. A LayoutElement answers with a value of zero or more; a
    // negative one means it has no say, and the fallback fills in.
    Vec2 size;
    bool haveX = false, haveY = false;
    if (const auto* e = object.GetComponent<LayoutElement>(); e && e->Enabled()) {
        if (e->preferredWidth >= 0.0f) { size.x = e->preferredWidth; haveX = true; }
        if (e->preferredHeight >= 0.0f) { size.y = e->preferredHeight; haveY = true; }
    }
    // Leaving here saves measuring a nested layout group, which would go through all its own
    // children.
    if (haveX && haveY) return size;
    Vec2 fallback;
    // An enabled layout group comes before a graphic, so a panel with a background is sized by its
    // contents, not its picture.
    if (const auto* g = object.GetComponent<LayoutGroup>(); g && g->Enabled()) {
        fallback = g->PreferredSize();
    } else if (const auto* gr = object.GetComponent<Graphic>(); gr && gr->Enabled()) {
        fallback = gr->PreferredSize();
    }
    if (!haveX) size.x = fallback.x;
    if (!haveY) size.y = fallback.y;
    return size;
}

namespace {

// One child during a layout pass. On an axis the group does not control, preferred is the child's
// present size delta.
struct LayoutChild {
    RectTransform* rect;
    Vec2 preferred;
    Vec2 flexible;
};

std::vector<LayoutChild> LayoutChildren(const GameObject& object, bool controlW, bool controlH) {
    std::vector<LayoutChild> out;
    for (const auto& child : object.Children()) {
        // Children that are inactive, have no rectangle or opt out take no room and no spacing
        // either.
        if (!child->ActiveSelf()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        const auto* e = child->GetComponent<LayoutElement>();
        if (e && e->Enabled() && e->ignoreLayout) continue;
        LayoutChild c{rt, rt->SizeDelta(), {}};
        if (controlW || controlH) {
            const Vec2 p = LayoutPreferredSize(*child);
            if (controlW) c.preferred.x = p.x;
            if (controlH) c.preferred.y = p.y;
        }
        if (e && e->Enabled()) {
            // A negative share would take room away from the siblings.
            if (controlW) c.flexible.x = std::max(0.0f, e->flexibleWidth);
            if (controlH) c.flexible.y = std::max(0.0f, e->flexibleHeight);
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

// Along the main axis the children add up; across it the largest one counts. Three children of 50
// with spacing 10 and padding 5 at both ends need 150 + 20 + 10 = 180. A nested group is measured
// the same way through LayoutPreferredSize.
Vec2 LayoutGroup::PreferredSize() const {
    const auto children = LayoutChildren(GetGameObject(), childControlWidth, childControlHeight);
    const int main = IsVertical() ? 1 : 0;
    Vec2 size{padding.left + padding.right, padding.top + padding.bottom};
    float along = 0.0f, across = 0.0f;
    for (const auto& c : children) {
        along += Component2(c.preferred, main);
        across = std::max(across, Component2(c.preferred, 1 - main));
    }
    // The count is unsigned, so subtracting one from an empty list would wrap to a huge number.
    if (!children.empty()) along += spacing * static_cast<float>(children.size() - 1);
    SetComponent2(size, main, Component2(size, main) + along);
    SetComponent2(size, 1 - main, Component2(size, 1 - main) + across);
    return size;
}

void LayoutGroup::SetLayout() {
    auto* own = GetGameObject().GetComponent<RectTransform>();
    if (!own) return;
    // Gathered before any child is moved, so the sizes worked with are those from before this
    // pass.
    auto children = LayoutChildren(GetGameObject(), childControlWidth, childControlHeight);
    const UiRect rect = own->Rect();
    const int main = IsVertical() ? 1 : 0;
    const Vec2 total = PreferredSize();
    const float paddingStart[2] = {padding.left, padding.top};
    const float paddingSum[2] = {padding.left + padding.right, padding.top + padding.bottom};
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    // The alignment counts row by row in threes: the remainder is the column, the quotient the
    // row. Value 5 gives 1.0 across and 0.5 down.
    const float alignment[2] = {static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f,
                                static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f};
    for (auto& c : children) {
        for (int a = 0; a < 2; ++a) {
            // Forced expansion gives a child at least one share and keeps a larger one. It comes
            // after the preferred sizes are known and does not change them.
            if (expand[a]) SetComponent2(c.flexible, a, std::max(Component2(c.flexible, a), 1.0f));
        }
    }
    // Anchored at the parent's top-left corner; x grows to the right, insets from the top down.
    const auto place = [](RectTransform& r, int axis, float pos, std::optional<float> size) {
        Vec2 aMin = r.AnchorMin(), aMax = r.AnchorMax();
        // One axis is changed at a time and the other keeps its anchors, so the two passes below
        // do not disturb each other.
        SetComponent2(aMin, axis, axis == 0 ? 0.0f : 1.0f);
        SetComponent2(aMax, axis, axis == 0 ? 0.0f : 1.0f);
        r.SetAnchorMin(aMin);
        r.SetAnchorMax(aMax);
        Vec2 sd = r.SizeDelta();
        if (size) SetComponent2(sd, axis, *size);
        r.SetSizeDelta(sd);
        Vec2 ap = r.AnchoredPosition();
        const float s = Component2(sd, axis), p = Component2(r.Pivot(), axis);
        // Turns the distance of the near edge from the parent's edge into a pivot position. With
        // pos 10, size 40 and pivot 0.5, x becomes 30 and y becomes -30, since y grows upwards.
        SetComponent2(ap, axis, axis == 0 ? pos + s * p : -pos - s * (1.0f - p));
        r.SetAnchoredPosition(ap);
    };
    const float rectSize[2] = {rect.width, rect.height};
    const auto startOffset = [&](int axis, float required) {
        // With a group of 300, 200 required and padding of 10 at both ends, 80 is left over; an
        // alignment of 0.5 starts the content at 10 + 40 = 50.
        const float surplus = rectSize[axis] - (required + paddingSum[axis]);
        return paddingStart[axis] + surplus * alignment[axis];
    };

    // Along the row or column.
    {
        const int a = main;
        float pos = paddingStart[a];
        float flexMultiplier = 0.0f;
        float totalFlex = 0.0f;
        for (const auto& c : children) totalFlex += Component2(c.flexible, a);
        const float surplus = rectSize[a] - Component2(total, a);
        // Without room to spare the children keep their preferred sizes from the start padding on
        // and may run past the end.
        if (surplus > 0.0f) {
            // With no child to stretch, the whole run is aligned as a block. The total already
            // holds the padding, which startOffset adds itself, so it is taken off first.
            // Otherwise the shares split the surplus: 90 over shares 1 and 2 adds 30 and 60.
            if (totalFlex == 0.0f) pos = startOffset(a, Component2(total, a) - paddingSum[a]);
            else flexMultiplier = surplus / totalFlex;
        }
        for (auto& c : children) {
            const float size = Component2(c.preferred, a) + Component2(c.flexible, a) * flexMultiplier;
            if (control[a]) {
                place(*c.rect, a, pos, size);
            } else {
                // The group may not resize this child, so the extra room becomes a larger cell and
                // the child is aligned inside it.
                const float offsetInCell = (size - Component2(c.rect->SizeDelta(), a)) * alignment[a];
                place(*c.rect, a, pos + offsetInCell, std::nullopt);
            }
            // Moves on by the cell, not by the child's own size, so uncontrolled children keep
            // their share of the room.
            pos += size + spacing;
        }
    }
    // Across it.
    {
        const int a = 1 - main;
        const float inner = rectSize[a] - paddingSum[a];
        for (auto& c : children) {
            const float preferred = Component2(c.preferred, a);
            const float flexible = Component2(c.flexible, a);
            // A child the group may not resize cannot be given less room than it has now.
            const float lo = control[a] ? 0.0f : Component2(c.rect->SizeDelta(), a);
            // A flexible child may fill the group, another stops at its preferred size. Taking the
            // larger of the two also keeps the bounds in order, which std::clamp requires.
            const float hi = std::max(lo, flexible > 0.0f ? rectSize[a] : preferred);
            // With 100 inside the padding and a preferred 60, a controlled child gets 60, or the
            // full 100 when it is flexible. If the padding is larger than the group, it gets 0.
            const float required = std::clamp(inner, lo, hi);
            const float start = startOffset(a, required);
            if (control[a]) {
                place(*c.rect, a, start, required);
            } else {
                const float offsetInCell = (required - Component2(c.rect->SizeDelta(), a)) * alignment[a];
                place(*c.rect, a, start + offsetInCell, std::nullopt);
            }
        }
    }
}

} // namespace engine
