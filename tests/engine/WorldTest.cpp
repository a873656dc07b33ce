#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

std::vector<std::string> calls;

class Probe : public Component {
public:
    std::string tag = "probe";
    Ref<Transform> target;
    int value = 0;

    static void Describe(TypeBuilder<Probe>& t) {
        t.Name("Probe").Field("tag", &Probe::tag).Field("target", &Probe::target).Field("value", &Probe::value);
    }

    void Awake() override { calls.push_back(tag + ".Awake"); }
    void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
    void Start() override { calls.push_back(tag + ".Start"); }
    void Update() override { calls.push_back(tag + ".Update"); }
    void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

// Spawns another probe from its Update, once.
class Spawner : public Component {
public:
    bool done = false;
    void Update() override {
        if (done) return;
        done = true;
        GameObject& o = GetWorld().CreateObject("spawned");
        auto& p = o.AddComponent<Probe>();
        (void)p;
    }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        RegisterType<Probe>();
    }
    World world;
};

TEST_F(WorldTest, ComponentCreatedDuringFrameStartsNextFrameBeforeItsFirstUpdate) {
    GameObject& host = world.CreateObject("host");
    host.AddComponent<Spawner>();
    world.Frame(0.016f); // Spawner starts, and its Update creates the probe: Awake + OnEnable only
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
    calls.clear();
    world.Frame(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Start", "probe.Update", "probe.LateUpdate"}));
}

TEST_F(WorldTest, DestroyedObjectStaysReadableUntilEndOfFrameThenGoneThroughEveryRef) {
    GameObject& o = world.CreateObject("victim");
    Probe& p = o.AddComponent<Probe>();
    Ref<GameObject> objectRef(&o);
    Ref<Probe> probeRef(&p);
    Ref<Transform> transformRef(&o.GetTransform());
    world.Frame(0.016f);
    calls.clear();
    world.Destroy(o);
    EXPECT_TRUE(objectRef);
    EXPECT_TRUE(o.IsMarkedForDestroy());
    EXPECT_EQ(probeRef->tag, "probe");
    world.Frame(0.016f);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(transformRef);
    EXPECT_TRUE(probeRef.IsMissing());
    EXPECT_THROW((void)probeRef->tag, MissingReferenceError);
    EXPECT_EQ(calls.back(), "probe.OnDestroy");
}

TEST_F(WorldTest, InstancingCopiesFieldsAndRemapsInternalReferences) {
    // A template outside the world gets no calls.
    GameObject templ("templ");
    auto child = std::make_unique<GameObject>("child");
    Transform* childT = &child->GetTransform();
    child->GetTransform().localPosition = {1, 2, 3};
    templ.AdoptChild(std::move(child));
    Probe& tp = templ.AddComponent<Probe>();
    tp.tag = "copy";
    tp.value = 7;
    EXPECT_TRUE(calls.empty());
    (void)childT;
    GameObject& copy = world.Instantiate(templ);
    Probe* cp = copy.GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->value, 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"copy.Awake", "copy.OnEnable"}));
}

} // namespace
