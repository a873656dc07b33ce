// One wave's place on the hub's level strip: its picture and an optional marker (a boss).
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Views {

class LevelView final : public engine::Component {
public:
    engine::Image* MainImage() const { return mainImage.Get(); }
    engine::Image* PointImage() const { return pointImage.Get(); }

    static void Describe(engine::TypeBuilder<LevelView>& t) {
        t.Name("LevelView").Field("mainImage", &LevelView::mainImage).Field("pointImage", &LevelView::pointImage);
    }

private:
    engine::Ref<engine::Image> mainImage;
    engine::Ref<engine::Image> pointImage;
};

} // namespace Quorvane::UI::Views
