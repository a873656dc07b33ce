// The currency header at the top of the screen.
#pragma once

#include <vector>

#include "Model/Enums.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::UI::Views {

class HeaderView final : public engine::Component {
public:
    // Rebuilds the header for these currencies, in order, and shows it.
    void ShowItems(const std::vector<Model::ItemType>& itemTypes) {
        GetGameObject().SetActive(true);
        shownItems = itemTypes;
    }
    void HideHeader() { GetGameObject().SetActive(false); }

    const std::vector<Model::ItemType>& ShownItems() const { return shownItems; }

    static void Describe(engine::TypeBuilder<HeaderView>& t) { t.Name("HeaderView"); }

private:
    std::vector<Model::ItemType> shownItems;
};

} // namespace Quorvane::UI::Views
