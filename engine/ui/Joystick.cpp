// The floating joystick: where a free press lands, it shows the input's axes.
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

namespace engine {

void FloatingJoystick::Prepare() {
    for (RectTransform* part : {base.Get(), knob.Get()}) {
        if (!part) continue;
        // The joystick's own picture must not be a target for the pointer, or it could get in the
        // way of the presses it is meant to show.
        for (Graphic* g : part->GetParts().graphics) g->raycastTarget = false;
    }
    Show(false);
}

void FloatingJoystick::OnEnable() {
    auto* input = GetWorld().FindSystem<Input>();
    if (!input) return;
    UiSystem& ui = GetWorld().System<UiSystem>();
    // The input calls this to ask whether a press may start the joystick, and a press over the
    // interface may not. It holds a reference to the UI system, so OnDisable takes it out again.
    input->SetJoystickStart([&ui](float x, float y) { return !ui.IsPointerOverUi(Vec2{x, y}); });
    hookSet = true;
}

void FloatingJoystick::OnDisable() {
    // A joystick that never set the hook leaves the input's setting alone.
    if (hookSet) {
        if (auto* input = GetWorld().FindSystem<Input>()) input->SetJoystickStart({});
        hookSet = false;
    }
    Show(false);
}

void FloatingJoystick::Show(bool value) {
    shown = value;
    if (RectTransform* b = base.Get()) b->GetGameObject().SetActive(value);
}

void FloatingJoystick::Update() {
    const auto* input = GetWorld().FindSystem<Input>();
    RectTransform* b = base.Get();
    if (!input || !b) return;
    const PointerPosition p = input->JoystickOrigin();
    // The input has already decided whether this press drags the joystick; the picture follows it.
    if (input->GetPointerDown() && input->JoystickDragging()) {
        const RectTransform* area = b->ParentRectTransform();
        Vec2 local;
        if (area && RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, {p.x, p.y}, local)) {
            const float z = b->GetTransform().LocalPosition().z;
            b->GetTransform().SetLocalPosition({local.x, local.y, z});
            Show(true);
        }
    }
    if (shown && !input->IsPointerPressed()) Show(false);
    if (!shown) return;
    if (RectTransform* k = knob.Get()) {
        const float z = k->GetTransform().LocalPosition().z;
        // The knob shows the axes, not the pointer: an axis of 0.5 with a range of 80 puts it 40
        // units out.
        k->GetTransform().SetLocalPosition({input->GetAxis("Horizontal") * knobRange, input->GetAxis("Vertical") * knobRange, z});
    }
}

} // namespace engine
