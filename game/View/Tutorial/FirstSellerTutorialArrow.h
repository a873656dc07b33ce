// Switches the arrow over a chapter's first seller by the tutorial flags: on after the first won
// battle, until the first weapon upgrade is bought.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/di/Container.h"

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::View::Tutorial {

class FirstSellerTutorialArrow : public engine::Component {
public:
    engine::GameObject* Arrow() const { return arrow.Get(); }

    void Awake() override;
    void Update() override;

    static void Injections(engine::InjectionList<FirstSellerTutorialArrow>& list);
    static void Describe(engine::TypeBuilder<FirstSellerTutorialArrow>& t) {
        t.Name("FirstSellerTutorialArrow").Field("arrow", &FirstSellerTutorialArrow::arrow);
    }

private:
    engine::Ref<engine::GameObject> arrow;
    Model::RootModel* model = nullptr;
};

} // namespace Quorvane::View::Tutorial
