// Buttons, sliders and the scroll view.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/Ui.h"
#include "engine/ui/detail/UiDetail.h"

namespace engine {

using ui_detail::Component2;
using ui_detail::SetComponent2;

// --- Selectable ---

bool Selectable::IsInteractable() const { return interactable && EffectiveGroupState(GetGameObject()).interactable; }

// The order of the tests sets the priority. A control that is not interactable is Disabled
// whatever the pointer does, and Pressed needs both flags. Sliding off while holding gives Normal,
// and since pointerDown stays set, coming back shows Pressed again.
Selectable::State Selectable::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown && pointerInside) return State::Pressed;
    if (pointerInside) return State::Highlighted;
    return State::Normal;
}

// An assigned graphic wins over the one on the control's own object. The result can be null, so
// ApplyTint has to test it.
Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetGameObject().GetComponent<Graphic>();
}

void Selectable::ApplyTint() const {
    Graphic* g = TargetGraphic();
    if (!g) return;
    // A component that is switched off leaves its graphic white. disabledColor is for one that is
    // still active but not interactable.
    if (!IsActiveAndEnabled()) {
        g->SetTintColor({1.0f, 1.0f, 1.0f, 1.0f});
        return;
    }
    switch (CurrentState()) {
    case State::Normal: g->SetTintColor(normalColor); break;
    case State::Highlighted: g->SetTintColor(highlightedColor); break;
    case State::Pressed: g->SetTintColor(pressedColor); break;
    case State::Disabled: g->SetTintColor(disabledColor); break;
    }
}

void Selectable::OnPointerDown(PointerEventData&) {
    pointerDown = true;
    ApplyTint();
}
void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown = false;
    ApplyTint();
}
void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside = true;
    ApplyTint();
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside = false;
    ApplyTint();
}
void Selectable::OnDisable() {
    // Both flags must fall before the tint is worked out. Kept, they would make a control disabled
    // under a held pointer count as pressed when it is enabled again.
    pointerDown = false;
    pointerInside = false;
    ApplyTint();
}

// --- Button ---

void Button::OnPointerClick(PointerEventData&) {
    // Two separate conditions: the first covers this component and its object, the second its own
    // flag and the canvas groups above it.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
}

// --- Slider ---

float Slider::NormalizedValue() const {
    // Equal ends would divide by zero. Reversed ends are fine: with minValue 10, maxValue 0 and
    // value 4 the result is -6 / -10 = 0.6.
    if (maxValue == minValue) return 0.0f;
    return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float v) { SetValue(LerpF(minValue, maxValue, Clamp01(v))); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// The one path by which the setters above change the value. With notify false, everything happens
// except the event.
void Slider::Set(float v, bool notify) {
    // The ends may be given in reverse, and Clamp needs them in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    float next = Clamp(v, lo, hi);
    if (wholeNumbers) next = std::round(next);
    // Compared after clamping and rounding, so with wholeNumbers a request for 3.2 on a value of 3
    // is no change and raises nothing.
    const bool changed = next != value;
    value = next;
    // Runs even when the value is the same, because the ends or the direction may have changed
    // since. It comes before the event, so listeners find the fill already matching the value.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Raise(value);
}

// The fill is sized through its anchors, which are fractions of its parent, so it follows the
// parent's size without a new call. The axis across the slider stays stretched from 0 to 1.
void Slider::UpdateVisuals() {
    RectTransform* fill = fillRect.Get();
    if (!fill) return;
    const float n = NormalizedValue();
    Vec2 aMin{0.0f, 0.0f}, aMax{1.0f, 1.0f};
    switch (direction) {
    case Direction::LeftToRight: aMax.x = n; break;
    // At n = 0.25 the anchors run from 0.75 to 1, the right-hand quarter.
    case Direction::RightToLeft: aMin.x = 1.0f - n; break;
    case Direction::BottomToTop: aMax.y = n; break;
    case Direction::TopToBottom: aMin.y = 1.0f - n; break;
    }
    fill->SetAnchorMin(aMin);
    fill->SetAnchorMax(aMax);
}

void Slider::SetFromPointer(const Vec2& screenPoint) {
    if (!IsInteractable()) return;
    RectTransform* fill = fillRect.Get();
    // The fill's anchors are fractions of its parent, so the pointer has to be measured in that
    // same rectangle. Without a fill or a parent rectangle the pointer changes nothing.
    RectTransform* area = fill ? fill->ParentRectTransform() : nullptr;
    if (!area) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, screenPoint, local)) return;
    const UiRect r = area->Rect();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const float size = vertical ? r.height : r.width;
    if (size <= 0.0f) return;
    // The local point is measured from the area's own origin, so its near edge is taken off first.
    // With r.x = -100, a width of 200 and local.x = 50, n is 0.75, and RightToLeft turns that into
    // 0.25. A point beyond the ends gives n outside 0 to 1, which SetNormalizedValue clamps.
    float n = vertical ? (local.y - r.y) / size : (local.x - r.x) / size;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1.0f - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    // The base sets the pressed flag and tint. The value then jumps to the press at once, without
    // waiting for a drag.
    Selectable::OnPointerDown(data);
    SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) { SetFromPointer(data.position); }

// --- ScrollRect ---

namespace {

// Turns the distance dragged past an edge into the distance shown. It starts at about 0.55 of the
// pull and flattens towards viewSize without reaching it: a pull of 100 in a view of 200 gives (1
// - 1 / 1.275) * 200, about 43. The sign of the pull is kept.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}

// A critically damped spring towards target (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float originalTo = target;
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // True when the step has gone past the target. The output then snaps onto it and the velocity
    // becomes zero, so there is no swing back. The division needs dt above zero, which LateUpdate
    // ensures before calling.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = (output - originalTo) / dt;
    }
    return output;
}

} // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetGameObject().GetComponent<RectTransform>();
}

// Measures both boxes in the view's local space, where they can be compared directly. Without a
// view both stay empty; without content the content box equals the view, which leaves nothing to
// scroll or correct.
void ScrollRect::UpdateBounds(Box& view, Box& contentBox) const {
    view = {};
    contentBox = {};
    const RectTransform* vr = ViewRect();
    const RectTransform* c = content.Get();
    if (!vr) return;
    const UiRect r = vr->Rect();
    view = {r.Min(), r.Max()};
    if (!c) {
        contentBox = view;
        return;
    }
    Vec3 corners[4];
    // Going through world space takes in any scale or rotation between content and view. The box
    // encloses all four turned corners.
    c->GetWorldCorners(corners);
    const Transform& vt = vr->GetTransform();
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    // The negated maximum is needed here, because min() of a float is the smallest positive value,
    // not the lowest.
    Vec2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Vec3& w : corners) {
        const Vec3 p = vt.InverseTransformPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, placed by the content's pivot.
    Vec2 size = hi - lo;
    Vec2 centre = (lo + hi) * 0.5f;
    const Vec2 excess = view.Size() - size;
    const Vec2 pivot = c->Pivot();
    if (excess.x > 0.0f) {
        // With the view from -100 to 100 and content from -100 to 0 with pivot 0, the excess is
        // 100 and the centre moves from -50 to 0. The box then matches the view exactly, so small
        // content resting at its pivot's side needs no correction.
        centre.x -= excess.x * (pivot.x - 0.5f);
        size.x = view.Size().x;
    }
    if (excess.y > 0.0f) {
        centre.y -= excess.y * (pivot.y - 0.5f);
        size.y = view.Size().y;
    }
    contentBox = {centre - size * 0.5f, centre + size * 0.5f};
}

// Answers how far the content must be shifted, after moving by delta, so that it covers the view
// again. Zero on an axis means it already does, or that the axis does not scroll.
Vec2 ScrollRect::CalculateOffset(const Box& view, const Box& contentBox, const Vec2& delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    for (int a = 0; a < 2; ++a) {
        if (a == 0 ? !horizontal : !vertical) continue;
        const float lo = Component2(contentBox.min, a) + Component2(delta, a);
        const float hi = Component2(contentBox.max, a) + Component2(delta, a);
        const float maxOffset = Component2(view.max, a) - hi;
        const float minOffset = Component2(view.min, a) - lo;
        // With the view from 0 to 100, content from 0 to 300 and delta 20, the low edge lands at
        // 20 and the offset is -20. The small tolerance keeps rounding noise from counting as a
        // gap, which would keep the elastic spring working.
        if (minOffset < -0.001f) SetComponent2(offset, a, minOffset);
        else if (maxOffset > 0.001f) SetComponent2(offset, a, maxOffset);
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Vec2 current = c->AnchoredPosition();
    // An axis that does not scroll keeps its present coordinate, so callers can pass a full
    // position.
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    // Setting the position lays out the content's whole tree, so an unchanged one is not written.
    if (!(position == current)) c->SetAnchoredPosition(position);
}

Vec2 ScrollRect::NormalizedPosition() const {
    Box view, box;
    UpdateBounds(view, box);
    Vec2 out;
    for (int a = 0; a < 2; ++a) {
        const float contentSize = Component2(box.Size(), a), viewSize = Component2(view.Size(), a);
        const float viewMin = Component2(view.min, a), contentMin = Component2(box.min, a);
        // With nothing hidden the division below would be by zero or nearly so. The answer is then
        // one of the two ends.
        if (contentSize <= viewSize + 0.001f) SetComponent2(out, a, viewMin > contentMin ? 1.0f : 0.0f);
        else SetComponent2(out, a, (viewMin - contentMin) / (contentSize - viewSize));
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(const Vec2& value) {
    // The axes go one after the other, and each call measures the bounds afresh after the move
    // before it.
    SetNormalizedPositionAxis(value.x, 0);
    SetNormalizedPositionAxis(value.y, 1);
}

// The inverse of NormalizedPosition: 0 lines up the low edges, 1 the high ones. With the view from
// 0 to 100 and content 300 wide, 0.25 puts the content's low edge at 0 - 0.25 * 200 = -50. The
// value is not clamped.
void ScrollRect::SetNormalizedPositionAxis(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    Box view, box;
    UpdateBounds(view, box);
    const float hidden = Component2(box.Size(), axis) - Component2(view.Size(), axis);
    const float wantedMin = Component2(view.min, axis) - value * hidden;
    const float delta = wantedMin - Component2(box.min, axis);
    if (std::fabs(delta) > 0.01f) {
        Vec2 ap = c->AnchoredPosition();
        SetComponent2(ap, axis, Component2(ap, axis) + delta);
        c->SetAnchoredPosition(ap);
    }
    // Leftover speed would carry the content away from the place just set.
    SetComponent2(velocity, axis, 0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* vr = ViewRect();
    if (!IsActiveAndEnabled() || !vr || !content) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vr, data.position, local)) return;
    // Kept in the view's space, which does not move with the content. OnDrag measures against
    // these two starting values.
    pointerStartLocal = local;
    contentStartPosition = content->AnchoredPosition();
    // Set last, so a press that cannot be converted starts no drag and OnDrag ignores what
    // follows.
    dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* vr = ViewRect();
    if (!dragging || !IsActiveAndEnabled() || !vr || !content) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vr, data.position, local)) return;
    // Worked out from the start of the drag, not from the event before, so errors do not add up
    // and the content returns with the pointer.
    Vec2 position = contentStartPosition + (local - pointerStartLocal);
    Box view, box;
    UpdateBounds(view, box);
    // The boxes show the content where it stands now, so the delta is taken from its present
    // position, not from the start of the drag.
    const Vec2 offset = CalculateOffset(view, box, position - content->AnchoredPosition());
    // The full offset brings the content back to the edge, which is where Clamped leaves it.
    // Elastic then gives part of the pull back: 100 past the edge in a view of 200 ends about 43
    // past it.
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.Size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.Size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging = false; }

void ScrollRect::OnDisable() {
    dragging = false;
    velocity = {};
}

// First moves content that is not being dragged, or learns its speed from the drag, then reports
// any change of position or bounds. The report also covers moves made by OnDrag or from outside.
void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // Unscaled time keeps scrolling alive while the game's time is slowed or stopped.
    const float dt = GetWorld().Time().unscaledDeltaTime;
    Box view, box;
    UpdateBounds(view, box);
    // The spring and the speed measurement both divide by dt.
    if (dt > 0.0f) {
        const Vec2 offset = CalculateOffset(view, box, {});
        if (!dragging && (offset.x != 0.0f || offset.y != 0.0f || velocity.x != 0.0f || velocity.y != 0.0f)) {
            Vec2 position = c->AnchoredPosition();
            for (int a = 0; a < 2; ++a) {
                float speed = Component2(velocity, a);
                if (movementType == MovementType::Elastic && Component2(offset, a) != 0.0f) {
                    const float from = Component2(position, a);
                    // The spring updates speed by reference, and it goes back into velocity below,
                    // so the motion carries on from frame to frame.
                    SetComponent2(position, a, SmoothDamp(from, from + Component2(offset, a), speed, elasticity, dt));
                    if (std::fabs(speed) < 1.0f) speed = 0.0f;
                } else if (inertia) {
                    // The rate is what remains of the speed after one second, so the slowdown does
                    // not depend on the frame rate: a rate of 0.25 over half a second leaves 0.5
                    // of it.
                    speed *= std::pow(decelerationRate, dt);
                    // Decay alone never reaches zero. The cut ends the motion, so later frames can
                    // skip this block.
                    if (std::fabs(speed) < 1.0f) speed = 0.0f;
                    SetComponent2(position, a, Component2(position, a) + speed * dt);
                } else {
                    speed = 0.0f;
                }
                SetComponent2(velocity, a, speed);
            }
            if (movementType == MovementType::Clamped) {
                // The boxes were measured before the step, so the step itself is passed as delta.
                // This stops coasting content at the edge.
                position = position + CalculateOffset(view, box, position - c->AnchoredPosition());
            }
            SetContentAnchoredPosition(position);
        }
        if (dragging && inertia) {
            // prevPosition still holds the end of the last update, so the difference is what the
            // drag moved since then.
            const Vec2 moved = c->AnchoredPosition() - prevPosition;
            const Vec2 newVelocity = moved * (1.0f / dt);
            // Blending evens out jerky pointer steps: at dt = 0.02 the speed goes a fifth of the
            // way to the new one. The cap stops frames longer than a tenth of a second from
            // overshooting. What is stored at release becomes the coasting speed.
            velocity = velocity + (newVelocity - velocity) * std::min(1.0f, dt * 10.0f);
        }
    }
    Box nowView, nowContent;
    // Measured again because the block above may have moved the content.
    UpdateBounds(nowView, nowContent);
    const Vec2 now = c->AnchoredPosition();
    if (!hasPrev || !(nowView == prevView) || !(nowContent == prevContent) || !(now == prevPosition)) {
        // The first pass just records a starting state; there is nothing yet to compare it with.
        if (hasPrev) onValueChanged.Raise(NormalizedPosition());
        prevView = nowView;
        prevContent = nowContent;
        prevPosition = now;
        hasPrev = true;
    }
}

} // namespace engine
