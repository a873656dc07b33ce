// The arrow's bounce, its growing and shrinking and the navigator come with the tutorial code.
#include "View/Tutorial/TutorialArrow.h"

namespace Quorvane::View::Tutorial {

void TutorialArrow::SetActive(bool /*active*/) {}

} // namespace Quorvane::View::Tutorial
