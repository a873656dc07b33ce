/*
 * Checks that a Container shares one object per bound type. BindInstance registers a ready object,
 * while BindLazy names the constructor arguments and builds nothing until Inject or Resolve asks.
 * Pointer members listed in Injections are filled after construction, so they start out null.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/di/Container.h"

using engine::Container;

namespace {

struct Model {
    int value = 1;
};
struct Config {
    int limit = 5;
};

struct Service {
    explicit Service(Model& m) : model(m) { ++made; }
    Model& model;
    Config* config = nullptr;
    static inline int made = 0;
    static void Injections(engine::InjectionList<Service>& l) { l.Add(&Service::config); }
};

struct Client {
    Service* service = nullptr;
    Model* model = nullptr;
    static void Injections(engine::InjectionList<Client>& l) { l.Add(&Client::service).Add(&Client::model); }
};

TEST(ContainerTest, SingleInstancesLazyCreationAndInjection) {
    Container c;
    auto model = std::make_shared<Model>();
    c.BindInstance(model);
    c.BindInstance(std::make_shared<Config>());
    // The counter is static and outlives a single test, so it starts from zero here.
    Service::made = 0;
    c.BindLazy<Service, Model>();
    EXPECT_EQ(Service::made, 0); // nothing made before it is asked for

    Client client;
    c.Inject(client);
    ASSERT_NE(client.service, nullptr);
    EXPECT_EQ(client.model, model.get());
    EXPECT_EQ(&client.service->model, model.get()); // constructed with the bound model
    EXPECT_EQ(client.service->config, &c.Resolve<Config>()); // then injected
    EXPECT_EQ(&c.Resolve<Service>(), client.service);  // the same object every time
    EXPECT_EQ(Service::made, 1);
}

TEST(ContainerTest, AskingForSomethingUnboundFails) {
    Container c;
    Client client;
    // Client asks for Service first, and this container has no bindings, so Inject must throw
    // instead of leaving null pointers.
    EXPECT_THROW(c.Inject(client), engine::InjectionError);
}

} // namespace
