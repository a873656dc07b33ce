#include "View/Tutorial/FirstSellerTutorialArrow.h"

#include "Model/RootModel.h"

namespace Quorvane::View::Tutorial {

void FirstSellerTutorialArrow::Injections(engine::InjectionList<FirstSellerTutorialArrow>& list) {
    list.Add(&FirstSellerTutorialArrow::model);
}

void FirstSellerTutorialArrow::Awake() {
    // A chapter shown outside the game (a benchmark, a picture test) has no player data: its arrow
    // then stays as authored.
    if (engine::Container::Global().IsBound<Model::RootModel>()) engine::Container::Global().Inject(*this);
}

void FirstSellerTutorialArrow::Update() {
    if (!arrow || !model) return;
    const auto& tutorial = model->Tutorial();
    const bool show = tutorial.FirstBattlePassed() && !tutorial.WeaponUpgradeTutorialPassed();
    if (arrow->ActiveSelf() != show) arrow->SetActive(show);
}

} // namespace Quorvane::View::Tutorial
