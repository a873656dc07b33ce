/*
 * Tests the engine's event type: the order of a raise, removal by the pair of target and method,
 * and what happens when handlers change the subscriptions or destroy a target in the middle of a
 * raise. Handlers append text to a log owned by the test, so one comparison of the log shows both
 * which of them ran and in what order. Targets come in two sorts: a plain struct that the tests
 * keep alive while it is subscribed, and one derived from engine::Object that may die while still
 * subscribed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

using engine::Event;

namespace {

// The log is borrowed from the test. The event pointer may stay null unless OnValueThenLeave is
// subscribed, because that handler dereferences it.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    Event<int>* event = nullptr;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void OnValueThenLeave(int v) {
        OnValue(v);
        event->Unsubscribe(this, &Listener::OnValueThenLeave);
    }
    void Other(int v) { log->push_back(name + "-other:" + std::to_string(v)); }
};

TEST(EventTest, RaisesInSubscriptionOrderAndRemovesByTargetAndMethod) {
    std::vector<std::string> log;
    Event<int> e;
    Listener a{&log, "a"}, b{&log, "b"};
    e.Subscribe(&a, &Listener::OnValue);
    e.Subscribe(&b, &Listener::OnValue);
    // The same target with a second method: this is what shows later that removing one pair leaves
    // the other in place.
    e.Subscribe(&a, &Listener::Other);
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a-other:1"}));

    EXPECT_TRUE(e.IsSubscribed(&a, &Listener::OnValue));
    e.Unsubscribe(&a, &Listener::OnValue); // only that pair goes
    EXPECT_FALSE(e.IsSubscribed(&a, &Listener::OnValue));
    EXPECT_TRUE(e.IsSubscribed(&a, &Listener::Other));
    log.clear();
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a-other:2"}));
    e.Unsubscribe(&a, &Listener::OnValue); // removing what is not there is harmless
    EXPECT_EQ(e.SubscriberCount(), 2);
}

TEST(EventTest, ChangesDuringARaiseAreSafe) {
    std::vector<std::string> log;
    Event<int> e;
    Listener a{&log, "a", &e}, b{&log, "b", &e}, late{&log, "late", &e};
    e.Subscribe(&a, &Listener::OnValueThenLeave);
    // A lambda has no target and method to name it by, so the token is what removes it later. Left
    // in place, it would log again in the second raise and subscribe late once more.
    auto token = e.Subscribe([&](int v) {
        log.push_back("lambda:" + std::to_string(v));
        e.Unsubscribe(&b, &Listener::OnValue); // removed before its turn: not called
        e.Subscribe(&late, &Listener::OnValue); // added during the raise: from the next raise on
    });
    e.Subscribe(&b, &Listener::OnValue);
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "lambda:1"}));
    e.Unsubscribe(token);
    log.clear();
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"late:2"}));
}

// An engine object: its handlers know when it is gone.
struct ObjectListener : engine::Object {
    ObjectListener(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
};

TEST(EventTest, HandlerOfAGoneTargetIsSkippedAndCountsAsRemoved) {
    std::vector<std::string> log;
    Event<int> e;
    Listener plain{&log, "plain"};
    // The optional keeps its object in its own storage, so reset followed by emplace builds the
    // next object at the same address.
    std::optional<ObjectListener> slot(std::in_place, &log, "old");
    ObjectListener* const address = &*slot;
    e.Subscribe(address, &ObjectListener::OnValue);
    e.Subscribe(&plain, &Listener::OnValue);
    slot.reset(); // gone without unsubscribing
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"plain:1"}));
    EXPECT_FALSE(e.IsSubscribed(address, &ObjectListener::OnValue));
    EXPECT_EQ(e.SubscriberCount(), 1);

    // A new object at the very same address is not taken for the old one.
    slot.emplace(&log, "new");
    ASSERT_EQ(&*slot, address);
    EXPECT_FALSE(e.IsSubscribed(address, &ObjectListener::OnValue));
    e.Subscribe(address, &ObjectListener::OnValue);
    log.clear();
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"plain:2", "new:2"}));
    e.Unsubscribe(address, &ObjectListener::OnValue);
    EXPECT_FALSE(e.IsSubscribed(address, &ObjectListener::OnValue));
    EXPECT_EQ(e.SubscriberCount(), 1);
}

TEST(EventTest, TargetDestroyedByAnEarlierHandlerOfTheSameRaiseIsNotCalled) {
    std::vector<std::string> log;
    Event<int> e;
    auto victim = std::make_unique<ObjectListener>(&log, "victim");
    // Subscribed first, so the victim dies before its own turn in the same raise. The one
    // subscriber counted at the end is this lambda.
    e.Subscribe([&](int) { victim.reset(); });
    e.Subscribe(victim.get(), &ObjectListener::OnValue);
    e.Raise(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.SubscriberCount(), 1);
}

} // namespace
