// The world: the objects of the loaded scene, the clock and the frame loop.
//
// One pass of Frame() runs, in this order:
//   1. the clock: frame time = the real or fixed step, capped at 1/3 s, times the time scale;
//   2. first-frame calls (Start) that are due;
//   3. as many physics steps of FixedDeltaTime as the accumulated game time allows, each with
//      the FixedUpdate calls, then the systems' PhysicsStep (simulation, trigger events, waits);
//   4. input sampling;
//   5. per-frame calls (Update), in the order components were enabled;
//   6. the systems' FrameWaits (next-frame and timed waits, frame-stepped routines);
//   7. the systems' Tweens;
//   8. after-frame calls (LateUpdate);
//   9. the systems' Render;
//  10. removal of destroyed objects, the systems' EndOfFrame, then a pending scene load.
// Only components that have had their Start get FixedUpdate, Update and LateUpdate.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"

namespace engine {

class World;

// A module that takes part in the frame: tasks, tweens, physics, input, rendering.
class WorldSystem {
public:
    explicit WorldSystem(World& w) : world(w) {}
    virtual ~WorldSystem() = default;
    WorldSystem(const WorldSystem&) = delete;
    WorldSystem& operator=(const WorldSystem&) = delete;

    virtual void PhysicsStep(float /*fixedDt*/) {}
    virtual void SampleInput() {}
    virtual void FrameWaits() {}
    virtual void Tweens() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}

protected:
    World& world;
};

struct TimeState {
    float time = 0.0f;              // game time, scaled
    float deltaTime = 0.0f;         // frame time, scaled
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 1.0f / 50.0f;
    double realtime = 0.0;
    std::int64_t frameCount = 0;
    int targetFrameRate = -1;
};

// Loading state of a scene; done once the scene has replaced the previous one.
struct SceneLoad {
    std::string name;
    bool isDone = false;
    std::string error;
};

// Builds the objects of a scene into the world. First-frame calls come in the next frame, so every
// creation call of the scene runs before any of them; a builder that needs references between its
// objects resolved before their creation calls builds them inactive and activates them at the end.
using SceneBuilder = std::function<void(World&)>;

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class World {
public:
    friend class GameObject;
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that is running (the most recently created one that is still alive).
    static World& Current();
    static bool HasCurrent();

    // --- the frame ---
    // Runs one pass; dt is the real or fixed step in seconds before capping and scaling.
    void Frame(float dt);
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;

    TimeState& Time() { return time; }
    const TimeState& Time() const { return time; }
    float DeltaTime() const { return time.deltaTime; }
    float GameTime() const { return time.time; }
    float TimeScale() const { return time.timeScale; }
    void SetTimeScale(float s) { time.timeScale = s; }

    Random& Rng() { return random; }

    // --- objects ---
    // A new, active, empty object at the root of the scene (or under parent).
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    // Deep copy of original's tree and components, references inside the tree remapped to the copy.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    template <typename T>
    T& Instantiate(const T& originalComponent, Transform* parent = nullptr) {
        GameObject& copy = Instantiate(originalComponent.GetGameObject(), parent);
        return *static_cast<T*>(FindCounterpart(originalComponent, copy));
    }

    // Marks for removal at the end of the frame; the object stays readable until then.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Keeps a root object alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots; }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& r : roots) r->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    GameObject* FindRoot(std::string_view name) const;

    // --- scenes ---
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool HasScene(const std::string& name) const;
    // Replaces the current scene at once (objects are built and activated before it returns).
    void LoadScene(const std::string& name);
    // Replaces the current scene at the end of this frame.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    const std::string& SceneName() const { return sceneName; }
    Event<const std::string&> SceneLoaded;

    // --- systems ---
    template <typename T>
    T& System() {
        auto it = systemIndex.find(std::type_index(typeid(T)));
        if (it != systemIndex.end()) return *static_cast<T*>(it->second);
        auto sys = std::make_unique<T>(*this);
        T& ref = *sys;
        systemIndex[std::type_index(typeid(T))] = sys.get();
        systems.push_back(std::move(sys));
        return ref;
    }
    template <typename T>
    T* FindSystem() const {
        auto it = systemIndex.find(std::type_index(typeid(T)));
        return it == systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }

    void SetApplicationPaused(bool paused);
    // Destroys every object now, with disable and destroy calls; used on shutdown.
    void Clear();

    // Internal, used by GameObject and Component.
    void OnActivated(GameObject& object);
    void OnDeactivated(GameObject& object);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void AwakeAndEnable(Component& c);

private:
    void RunStarts();
    void RunPhase(void (Component::*method)());
    void RemoveDestroyed();
    void DestroyNow(GameObject& object);
    void RemoveComponentNow(Component& c);
    void DoLoadScene(const std::string& name);
    void Attach(std::unique_ptr<GameObject> object, Transform* parent);
    void SetWorldRecursive(GameObject& object);
    Component* FindCounterpart(const Component& original, GameObject& copyRoot) const;
    std::unique_ptr<GameObject> CloneDetached(const GameObject& original);

    TimeState time;
    float fixedAccumulator = 0.0f;
    Random random;
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<Component*> enabledOrder;    // per-frame order; null entries are compacted later
    std::vector<Ref<Component>> startQueue;
    std::vector<Ref<GameObject>> destroyQueue;
    std::vector<Ref<Component>> componentDestroyQueue;
    std::map<std::string, SceneBuilder> scenes;
    std::string sceneName;
    std::shared_ptr<SceneLoad> pendingLoad;
    std::vector<std::unique_ptr<WorldSystem>> systems;
    std::map<std::type_index, WorldSystem*> systemIndex;
    World* previousCurrent = nullptr;
    bool inPhase = false;
    bool compactPending = false;
};

} // namespace engine
