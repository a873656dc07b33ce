#include "engine/di/Container.h"

namespace engine {

Container& Container::Global() {
    static Container container;
    return container;
}

void Container::Clear() {
    // Emptied before the instances go, so that a destructor that reaches the container finds it
    // empty; the instances themselves go in the map's order (see the header).
    auto doomed = std::move(bindings);
    bindings.clear();
    doomed.clear();
}

} // namespace engine
