// A bouncing arrow at the next thing the tutorial asks for; the navigator over the player leads
// to the arrows of the highest priority. Arrows are switched by their object's active flag.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Tutorial {

class TutorialArrow : public engine::Component {
public:
    // Registers with the navigator (true) or leaves it (false), without touching the object.
    void SetActive(bool active);
    std::int32_t Priority() const { return priority; }
    bool IsActive() const { return isActive; }

    static void Describe(engine::TypeBuilder<TutorialArrow>& t) {
        t.Name("TutorialArrow").Field("priority", &TutorialArrow::priority);
    }

private:
    std::int32_t priority = 0;
    bool isActive = false;
};

} // namespace Quorvane::View::Tutorial
