// Small setters the shop panels share: each leaves an element alone when it already shows what is
// asked, so that refreshing a panel every time the model changes does not re-lay out its texts.
#pragma once

#include <string>
#include <utility>

#include "engine/core/Object.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls::ShopControls {

inline void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get(); o && o->ActiveSelf() != shown) o->SetActive(shown);
}

inline void SetText(const engine::Ref<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.Get(); t && t->text != text) t->SetText(std::move(text));
}

} // namespace Quorvane::UI::Controls::ShopControls
