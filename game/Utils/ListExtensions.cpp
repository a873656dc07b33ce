/*
 * Supplies list draws with the current world's random source.
 */
#include "Utils/ListExtensions.h"

#include "engine/core/World.h"

namespace Quorvane::Utils::ListExtensions {

// Looked up on every call, so no reference is cached across worlds.
engine::Random& Rng() { return engine::World::Current().Rng(); }

} // namespace Quorvane::Utils::ListExtensions
