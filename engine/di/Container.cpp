#include "engine/di/Container.h"

namespace engine {

Container& Container::Global() {
    static Container container;
    return container;
}

void Container::Clear() {
    // Lazy instances may hold pointers to earlier ones: release them in an order that keeps
    // those alive while they go (everything shared is released once the map is gone).
    auto doomed = std::move(bindings);
    bindings.clear();
    doomed.clear();
}

} // namespace engine
