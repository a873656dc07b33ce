/*
 * Picks points by distance, walks and rearranges transform hierarchies, and runs delayed or
 * frame-stepped work. The overloads taking a transform pass its position on to the point versions,
 * which reject an empty list before reading it. Clearing and sorting children both work from the
 * separate list GetChildren builds, so they can alter the hierarchy while looping. Bounce and
 * InvokeWithDelay reach the task scheduler through the component's world.
 */
#include "Utils/SceneExtensions.h"

#include <cmath>
#include <utility>

namespace Quorvane::Utils::SceneExtensions {

engine::Random NewGenerator() { return engine::Random(ListExtensions::Rng().NextRaw()); }

engine::Vec3 GetClosest(const engine::Vec3& position, const std::vector<engine::Vec3>& targets) {
    detail::RequireEntries(targets.size());
    engine::Vec3 result = targets.front();
    float best = engine::Distance(position, result);
    // Starts at 1 because the first target is already the result to beat.
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const float distance = engine::Distance(position, targets[i]);
        if (distance < best) {
            best = distance;
            result = targets[i];
        }
    }
    return result;
}

engine::Vec3 GetClosest(const engine::Transform& self, const std::vector<engine::Vec3>& targets) {
    return GetClosest(self.Position(), targets);
}

engine::Vec3 GetFurthest(const engine::Vec3& position, const std::vector<engine::Vec3>& targets, float maxDistance) {
    detail::RequireEntries(targets.size());
    // Starts below any real distance so that a target exactly at `position` (distance 0) can still
    // win. With distances 3, 12 and 7 and a maximum of 10, 3 is taken, 12 is refused and 7
    // replaces 3.
    float best = -std::numeric_limits<float>::max();
    engine::Vec3 result;
    for (const engine::Vec3& target : targets) {
        const float distance = engine::Distance(position, target);
        if (distance <= maxDistance && distance > best) {
            best = distance;
            result = target;
        }
    }
    return result;
}

engine::Vec3 GetFurthest(const engine::Transform& self, const std::vector<engine::Vec3>& targets, float maxDistance) {
    return GetFurthest(self.Position(), targets, maxDistance);
}

std::vector<engine::Transform*> GetChildren(const engine::Transform& self) {
    std::vector<engine::Transform*> children;
    children.reserve(static_cast<std::size_t>(self.ChildCount()));
    for (int i = 0; i < self.ChildCount(); ++i) children.push_back(&self.GetChild(i));
    return children;
}

std::string GetPathToGO(const engine::Transform& transform) {
    const std::string& name = transform.GetGameObject().Name();
    const engine::Transform* parent = transform.Parent();
    // Recurses up to the root, which has no parent and so adds no leading slash.
    return parent ? GetPathToGO(*parent) + "/" + name : name;
}

void SetLayerRecursively(engine::GameObject& object, int layer) {
    object.SetLayer(layer);
    for (const auto& child : object.Children()) SetLayerRecursively(*child, layer);
}

void Clear(engine::Transform& self) {
    engine::World* world = self.GetGameObject().GetWorld();
    if (!world) return;
    for (engine::Transform* child : GetChildren(self)) world->Destroy(child->GetGameObject());
}

namespace {
constexpr float kMatrixTolerance = 0.1f;

// Column by column from the left, each column from the top down.
bool ComesBefore(const engine::Transform& a, const engine::Transform& b) {
    const engine::Vec3& pa = a.LocalPosition();
    const engine::Vec3& pb = b.LocalPosition();
    // An x gap below 0.1 means the same column: 0.0 and 0.05 fall through to the y test, where the
    // higher y comes first. Gaps below 0.1 on both axes answer false either way round, so neither
    // child comes first.
    if (std::fabs(pa.x - pb.x) >= kMatrixTolerance) return pa.x < pb.x;
    return pa.y - pb.y >= kMatrixTolerance;
}
} // namespace

void SortChildrenAsMatrix(engine::Transform& self) {
    std::vector<engine::Transform*> order = GetChildren(self);
    // Insertion sort: the tolerance makes the order intransitive, which the standard sorts may not
    // be given.
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Swaps only on a strict "comes before", so children that count as equal keep their
        // earlier sibling order.
        for (std::size_t j = i; j > 0 && ComesBefore(*order[j], *order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->SetSiblingIndex(static_cast<int>(i));
        order[i]->GetGameObject().SetName(std::to_string(i));
    }
}

bool EqualsWithThreshold(const engine::Vec3& first, const engine::Vec3& second, double threshold) {
    // Widening to double first keeps the subtraction from rounding to float. A NaN coordinate
    // fails its comparison, so the answer is then false.
    return std::fabs(static_cast<double>(first.x) - second.x) <= threshold &&
           std::fabs(static_cast<double>(first.y) - second.y) <= threshold &&
           std::fabs(static_cast<double>(first.z) - second.z) <= threshold;
}

namespace detail {

engine::TaskScheduler& SchedulerOf(const engine::Component& component) {
    return component.GetWorld().System<engine::TaskScheduler>();
}

int ToMilliseconds(float seconds) {
    // Written as a negation so that NaN also yields 0, along with zero and negative delays.
    if (!(seconds > 0.0f)) return 0;
    const double ms = std::round(static_cast<double>(seconds) * 1000.0);
    // Converting a double beyond int's range is undefined, so long delays are capped: 3,000,000
    // seconds would be 3,000,000,000 ms and becomes 2,147,483,647.
    return ms >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                      : static_cast<int>(ms);
}

} // namespace detail

engine::Task Bounce(engine::Ref<engine::Transform> self, Curve curve) {
    if (!self) co_return;
    engine::TaskScheduler& scheduler = detail::SchedulerOf(*self);
    // Read once, so each step scales the original size instead of compounding the previous step.
    const engine::Vec3 base = self->LocalScale();
    float elapsed = 0.0f;
    // With a last key at 0.5 and frames of 0.2 seconds, the curve is sampled at 0, 0.2 and 0.4;
    // 0.6 ends the loop and the final line applies the last key's value.
    while (elapsed <= curve.LastKeyTime()) {
        self->SetLocalScale(base * curve.Evaluate(elapsed));
        elapsed += self->GetWorld().DeltaTime();
        co_await scheduler.NextFrame();
        // The target may have been destroyed during the wait, so it is tested again before the
        // next use.
        if (!self) co_return;
    }
    self->SetLocalScale(base * curve.LastKeyValue());
}

namespace {
// `action` is taken by value so that the coroutine owns it across the wait, after InvokeWithDelay
// has returned.
engine::Task DelayedCall(engine::TaskScheduler& scheduler, int milliseconds, std::function<void()> action) {
    co_await scheduler.Delay(milliseconds);
    if (action) action();
}
} // namespace

engine::RoutineHandle InvokeWithDelay(engine::Component& target, float delay, std::function<void()> action) {
    engine::TaskScheduler& scheduler = detail::SchedulerOf(target);
    return scheduler.StartRoutine(target, DelayedCall(scheduler, detail::ToMilliseconds(delay), std::move(action)));
}

} // namespace Quorvane::Utils::SceneExtensions
