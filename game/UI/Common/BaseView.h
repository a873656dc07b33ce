// Base of every view on the canvas: its button callbacks are attached only while it is enabled, so
// a hidden screen or a closing popup never answers a click.
#pragma once

#include <functional>
#include <map>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Common {

class BaseView : public engine::Component {
public:
    // Derived views call the base handlers when they override these.
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(engine::TypeBuilder<BaseView>& t) { t.Name("BaseView"); }

protected:
    BaseView() = default;

    // Attaches callback to clickEvent whenever the view is enabled (at once, when it is enabled
    // now). Called on creation, once per event; a second callback for the same event is reported and
    // dropped, the first stays.
    // The event must live as long as the view (an event of the view's own).
    void AddOnEnableSubscription(engine::Event<>& clickEvent, std::function<void()> callback);
    // A button's click: the button may be destroyed before the view, and is then left alone.
    void AddOnEnableSubscription(engine::Button& button, std::function<void()> callback);

    engine::RectTransform* RectTransform() const { return engine::RectTransform::Of(GetGameObject()); }

private:
    struct Subscription {
        std::function<void()> callback;
        engine::Event<>::Token token = 0; // 0: not attached now
        engine::Ref<engine::Object> owner;  // the control whose event it is, when it has one
        bool owned = false;
        bool Alive() const { return !owned || owner; }
    };
    void Add(engine::Event<>& clickEvent, Subscription subscription);
    void Attach(engine::Event<>& clickEvent, Subscription& subscription);

    // By event; entries of a control that is gone are dropped before its address can be reused.
    std::map<engine::Event<>*, Subscription> subscriptions;
};

} // namespace Quorvane::UI::Common
