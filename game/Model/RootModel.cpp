#include "Model/RootModel.h"

#include <exception>

#include "Model/Prefs.h"

namespace Quorvane::Model {

engine::Event<RootModel&> RootModel::Saved;

std::shared_ptr<RootModel> RootModel::Load() {
    Prefs::LoadResult loaded = Prefs::ReadPlayer();
    if (loaded.model) {
        // A document that was only partly readable is saved at once, so that the store holds the
        // repaired tree and not the text that was kept aside.
        if (!loaded.keptAsideKey.empty()) loaded.model->Save();
        return loaded.model;
    }
    auto fresh = std::make_shared<RootModel>();
    fresh->Save();
    return fresh;
}

void RootModel::Save() {
    if (openScopes > 0) {
        saveHeld = true;
        return;
    }
    saveHeld = false;
    // A save the store refused is not reported as one.
    if (Prefs::SavePlayer(*this)) Saved.Raise(*this);
}

RootModel::SaveScope::SaveScope(RootModel& m) : model(m), exceptionsAtOpen(std::uncaught_exceptions()) {
    ++model.openScopes;
}

RootModel::SaveScope::~SaveScope() noexcept(false) {
    if (--model.openScopes > 0 || !model.saveHeld) return;
    // Half an action is not written; the next save writes what the tree holds then.
    if (std::uncaught_exceptions() > exceptionsAtOpen) return;
    model.Save();
}

} // namespace Quorvane::Model
