/*
 * Keeps a view's callbacks in a map keyed by the event's address, and subscribes or unsubscribes
 * them as the view is enabled or disabled. A token of 0 marks an entry as unattached, and both
 * Attach and OnDisable go by it to decide whether there is work to do.
 */
#include "UI/Common/BaseView.h"

#include "engine/core/Log.h"

namespace Quorvane::UI::Common {

void BaseView::AddOnEnableSubscription(engine::Event<>& clickEvent, std::function<void()> callback) {
    Add(clickEvent, Subscription{std::move(callback), 0, {}, false});
}

void BaseView::AddOnEnableSubscription(engine::Button& button, std::function<void()> callback) {
    Add(button.onClick, Subscription{std::move(callback), 0, engine::Ref<engine::Object>(&button), true});
}

void BaseView::Add(engine::Event<>& clickEvent, Subscription subscription) {
    std::erase_if(subscriptions, [](const auto& entry) { return !entry.second.Alive(); });
    auto [it, added] = subscriptions.try_emplace(&clickEvent, std::move(subscription));
    if (!added) {
        engine::Log::Error("BaseView on '" + GetGameObject().Name() +
                           "': a callback is already subscribed to this event; the first one stays");
        return;
    }
    if (IsActiveAndEnabled()) Attach(clickEvent, it->second);
}

void BaseView::Attach(engine::Event<>& clickEvent, Subscription& subscription) {
    // An entry that Add attached at once keeps its token, so a following OnEnable does not
    // subscribe the callback twice.
    if (subscription.token != 0 || !subscription.Alive()) return;
    subscription.token = clickEvent.Subscribe(subscription.callback);
}

void BaseView::OnEnable() {
    for (auto& [clickEvent, subscription] : subscriptions) Attach(*clickEvent, subscription);
}

void BaseView::OnDisable() {
    for (auto& [clickEvent, subscription] : subscriptions) {
        if (subscription.token == 0) continue;
        // Once the owning control is gone, the event pointer must not be followed, so only the
        // token is cleared.
        if (subscription.Alive()) clickEvent->Unsubscribe(subscription.token);
        subscription.token = 0;
    }
}

} // namespace Quorvane::UI::Common
