#include "Model/RootModel.h"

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
    Prefs::SavePlayer(*this);
    Saved.Raise(*this);
}

} // namespace Quorvane::Model
