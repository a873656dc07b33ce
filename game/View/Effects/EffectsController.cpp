#include "View/Effects/EffectsController.h"

#include <typeinfo>

namespace Quorvane::View::Effects {

EffectsController::~EffectsController() = default;

void EffectsController::Add(std::unique_ptr<Effect> effect) {
    if (!effect) return;
    const Effect& added = *effect;
    const std::type_info& kind = typeid(added);
    for (const auto& running : effects) {
        const Effect& current = *running;
        if (typeid(current) == kind) {
            running->Reset();
            return;
        }
    }
    effect->Init();
    effects.push_back(std::move(effect));
}

void EffectsController::Update() {
    updating = true;
    disposedDuringUpdate = false;
    // By index: an effect's update may add to the list (its target's Damage can hand it a new
    // effect) or dispose the whole list (its target died).
    for (std::size_t i = 0; i < effects.size();) {
        Effect& effect = *effects[i];
        if (effect.IsExpired()) {
            effect.Dispose();
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        effect.Update();
        if (disposedDuringUpdate) break;
        ++i;
    }
    updating = false;
    released.clear();
}

void EffectsController::Dispose() {
    // Moved out first: a Dispose that reaches back here finds an empty list.
    std::vector<std::unique_ptr<Effect>> disposing = std::move(effects);
    effects.clear();
    for (const auto& effect : disposing) effect->Dispose();
    if (updating) {
        disposedDuringUpdate = true;
        for (auto& effect : disposing) released.push_back(std::move(effect));
    }
}

} // namespace Quorvane::View::Effects
