#include "UI/Common/BaseView.h"

#include "engine/core/Log.h"

namespace Quorvane::UI::Common {

void BaseView::AddOnEnableSubscription(engine::Event<>& clickEvent, std::function<void()> callback) {
    auto [it, added] = subscriptions.try_emplace(&clickEvent, Subscription{std::move(callback), 0});
    if (!added) {
        engine::Log::Error("BaseView on '" + GetGameObject().Name() +
                           "': a callback is already subscribed to this event; the first one stays");
        return;
    }
    if (IsActiveAndEnabled()) Attach(clickEvent, it->second);
}

void BaseView::Attach(engine::Event<>& clickEvent, Subscription& subscription) {
    if (subscription.token != 0) return;
    subscription.token = clickEvent.Subscribe(subscription.callback);
}

void BaseView::OnEnable() {
    for (auto& [clickEvent, subscription] : subscriptions) Attach(*clickEvent, subscription);
}

void BaseView::OnDisable() {
    for (auto& [clickEvent, subscription] : subscriptions) {
        if (subscription.token == 0) continue;
        clickEvent->Unsubscribe(subscription.token);
        subscription.token = 0;
    }
}

} // namespace Quorvane::UI::Common
