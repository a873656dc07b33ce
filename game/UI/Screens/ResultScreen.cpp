// The outcome, the rewards and the menu button come with the result screen.
#include "UI/Screens/ResultScreen.h"

namespace Quorvane::UI {

void ResultScreen::Setup(const Model::MatchResult& /*matchResult*/) {}

} // namespace Quorvane::UI
