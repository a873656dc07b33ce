// One text written into several stacked labels (an outline or a shadow made of copies).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

class MultilayerText final : public engine::Component {
public:
    void SetValue(const std::string& value) {
        text = value;
        for (const auto& label : textLabels)
            if (label) label->SetText(value);
    }
    const std::string& Value() const { return text; }

    static void Describe(engine::TypeBuilder<MultilayerText>& t) {
        t.Name("MultilayerText").Field("textLabels", &MultilayerText::textLabels).Field("text", &MultilayerText::text);
    }

private:
    std::vector<engine::Ref<engine::Text>> textLabels;
    std::string text;
};

} // namespace Quorvane::UI::Controls
