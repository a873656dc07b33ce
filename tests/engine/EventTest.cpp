#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

using engine::Event;

namespace {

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

} // namespace
