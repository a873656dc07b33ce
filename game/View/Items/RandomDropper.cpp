/*
 * Picks where drops land by treating the drop areas like a shuffled deck. The first request
 * searches the object tree and caches what it finds; each request then takes a random area out of
 * the unused list, which is refilled from the cache when empty. The chosen area draws the point
 * around its own position.
 */
#include "View/Items/RandomDropper.h"

#include <cmath>

namespace Quorvane::View {

namespace {
// A full turn, as the drop angle is drawn: both ends included.
constexpr float kFullTurn = 6.2831855f;
} // namespace

engine::Vec3 RandomPointInCircle::GetRandomPosition() {
    engine::Random& random = GetWorld().Rng();
    const float angle = random.Range(0.0f, kFullTurn);
    const float distance = random.Range(0.0f, radius);
    return GetTransform().Position() + engine::Vec3{std::cos(angle) * distance, 0.0f, std::sin(angle) * distance};
}

const std::vector<engine::Ref<RandomPointInCircle>>& RandomDropper::RandomPoints() {
    if (!collected) {
        collected = true;
        std::vector<RandomPointInCircle*> found;
        GetGameObject().GetComponentsInChildren<RandomPointInCircle>(found);
        for (RandomPointInCircle* point : found) randomPoints.emplace_back(point);
    }
    return randomPoints;
}

bool RandomDropper::TryGetRandomDropPoint(engine::Vec3& point) {
    if (unusedRandomPoints.empty()) unusedRandomPoints = RandomPoints();
    // An area destroyed since it was collected is passed over.
    while (!unusedRandomPoints.empty()) {
        const int index = GetWorld().Rng().Range(0, static_cast<int>(unusedRandomPoints.size()));
        // A copy, since the erase below would leave a reference pointing at another element or
        // past the end.
        const engine::Ref<RandomPointInCircle> area = unusedRandomPoints[static_cast<std::size_t>(index)];
        unusedRandomPoints.erase(unusedRandomPoints.begin() + index);
        if (area) {
            point = area->GetRandomPosition();
            return true;
        }
        // The cycle ended on a destroyed area, so start another with the survivors; if none are
        // left, the list stays empty and the loop ends with false.
        if (unusedRandomPoints.empty()) {
            std::erase_if(randomPoints, [](const engine::Ref<RandomPointInCircle>& r) { return !r; });
            unusedRandomPoints = randomPoints;
        }
    }
    return false;
}

} // namespace Quorvane::View
