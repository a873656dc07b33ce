// The running effects of one character: at most one of each class, refreshed instead of stacked,
// updated every frame, disposed once expired. Owned by the character, which updates it while it is
// alive and disposes it on death.
#pragma once

#include <memory>
#include <vector>

#include "View/Effects/Effect.h"

namespace Quorvane::View::Effects {

class EffectsController {
public:
    EffectsController() = default;
    EffectsController(const EffectsController&) = delete;
    EffectsController& operator=(const EffectsController&) = delete;
    ~EffectsController();

    // A second effect of the class of one already running refreshes that one (which keeps its own
    // settings) and is dropped without being initialised; any other is initialised and listed.
    void Add(std::unique_ptr<Effect> effect);
    // Disposes and unlists the effects that had expired, updates the others, in order of addition.
    // An effect that expires in its own update goes at the next call.
    void Update();
    // Disposes every effect and empties the list. Safe from inside an effect's update (a burn tick
    // that kills its target): the walk stops, and the disposed effects are released after it.
    void Dispose();

    const std::vector<std::unique_ptr<Effect>>& Effects() const { return effects; }

private:
    std::vector<std::unique_ptr<Effect>> effects;
    // Effects disposed while the update walk still stood in one of them; released when it ends.
    std::vector<std::unique_ptr<Effect>> released;
    bool updating = false;
    bool disposedDuringUpdate = false;
};

} // namespace Quorvane::View::Effects
