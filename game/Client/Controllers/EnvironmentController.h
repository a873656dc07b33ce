// Runs the current chapter's sellers while the hub is played: shows each in its saved state, takes
// the player's payments and records the purchases.
#pragma once

namespace Quorvane::View::Environment {
class EnvironmentView;
}

namespace Quorvane::Client::Controllers {

class EnvironmentController {
public:
    explicit EnvironmentController(View::Environment::EnvironmentView& environmentView);
    EnvironmentController(const EnvironmentController&) = delete;
    EnvironmentController& operator=(const EnvironmentController&) = delete;

    // Stops listening to the sellers and hides them, so none shows during a battle.
    void Dispose();

private:
    View::Environment::EnvironmentView& environmentView;
};

} // namespace Quorvane::Client::Controllers
