#include "Utils/SceneExtensions.h"

namespace Quorvane::Utils::SceneExtensions {

engine::Random NewGenerator() { return engine::Random(ListExtensions::Rng().NextRaw()); }

} // namespace Quorvane::Utils::SceneExtensions
