#include "View/Items/Coin.h"

#include <algorithm>

#include "engine/core/World.h"

namespace Quorvane::View {

void Coin::Awake() {
    coinCost = defaultCost;
    UpdateCoinView();
}

Coin& Coin::Setup(int cost, Model::ItemType currency) {
    coinCost = cost;
    type = currency;
    UpdateCoinView();
    return *this;
}

void Coin::UpdateCoinView() {
    for (const auto& [currency, view] : coinViews.Entries()) {
        if (view) view->SetActive(currency == type);
    }
}

engine::Task Coin::MoveToTarget(engine::Transform& target) {
    engine::Task flight = Fly(engine::Ref<Coin>(this), engine::Ref<engine::Transform>(&target));
    flight.BindTo(*this);
    return flight;
}

engine::Task Coin::Fly(engine::Ref<Coin> coin, engine::Ref<engine::Transform> target) {
    // A coin that another flight has already destroyed waits, unmoved, for its removal, which
    // stops this task through its binding.
    auto moving = [coin, target] {
        if (!coin || !target) return false;
        return coin->IsMarkedForDestroy() || coin->TargetMoving(*target);
    };
    // One step a frame, from the frame after the start on (a wait's condition is also asked as
    // the wait begins).
    co_await engine::NextFrame();
    do {
        co_await engine::WaitWhile(moving);
        if (!coin || !target) co_return;
        // Another flight that arrived in the same pass destroyed it first: that one counts.
    } while (coin->IsMarkedForDestroy());
    coin->GetWorld().Destroy(coin->GetGameObject());
}

bool Coin::TargetMoving(const engine::Transform& target) {
    engine::Transform& self = GetTransform();
    const float fraction = std::clamp(GetWorld().DeltaTime() * kApproachRate, 0.0f, 1.0f);
    const engine::Vec3 position = self.Position();
    const engine::Vec3 targetPosition = target.Position();
    self.SetPosition(position + (targetPosition - position) * fraction);
    return (targetPosition - self.Position()).Length() > kArrivalDistance;
}

} // namespace Quorvane::View
