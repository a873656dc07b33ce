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
//  10. removal of destroyed objects, the systems' FrameEnd, then a pending scene load.
// Only components that have had their Start get FixedUpdate, Update and LateUpdate. Within a phase
// the systems run in the order of SystemOrder below, whatever the order in which they were first
// used.
#pragma once

#include <array>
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
class PhysicsWorld;
class Input;
class TaskScheduler;
class NavigationSystem;
class TweenSystem;
class AnimationSystem;
class RenderSystem;
class AudioSystem;

// The place of each engine system in the phases of the frame. A phase calls the systems that take
// part in it in this order, so what one system leaves is what the next one sees:
//   (3) PhysicsWorld simulates and raises trigger events, then TaskScheduler resumes the waits for
//       the physics step, which see the step's outcome;
//   (6) TaskScheduler resumes the frame waits and steps the routines, then NavigationSystem moves
//       the crowd, so a destination set there counts from this frame;
//   (7) TweenSystem plays the tweens, then AnimationSystem poses the animators, so an animation
//       has the last word on a transform that both move;
//   (4) Input and (9) RenderSystem are alone in theirs;
//  (10) TaskScheduler resumes the end-of-frame waits, then AudioSystem mixes up to the frame's
//       time and lets the sounds that have ended go.
// A system the table does not know (a test's probe) comes after these, in the order of first use.
enum class SystemOrder { Physics, Input, Tasks, Navigation, Tweens, Animation, Render, Audio, Other };
template <typename T> inline constexpr SystemOrder kSystemOrder = SystemOrder::Other;
template <> inline constexpr SystemOrder kSystemOrder<PhysicsWorld> = SystemOrder::Physics;
template <> inline constexpr SystemOrder kSystemOrder<Input> = SystemOrder::Input;
template <> inline constexpr SystemOrder kSystemOrder<TaskScheduler> = SystemOrder::Tasks;
template <> inline constexpr SystemOrder kSystemOrder<NavigationSystem> = SystemOrder::Navigation;
template <> inline constexpr SystemOrder kSystemOrder<TweenSystem> = SystemOrder::Tweens;
template <> inline constexpr SystemOrder kSystemOrder<AnimationSystem> = SystemOrder::Animation;
template <> inline constexpr SystemOrder kSystemOrder<RenderSystem> = SystemOrder::Render;
template <> inline constexpr SystemOrder kSystemOrder<AudioSystem> = SystemOrder::Audio;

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
    // Phase 10, once destroyed objects are gone and before a pending scene load.
    virtual void FrameEnd() {}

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
    // Replaces the current scene at the end of this frame. One load runs per frame: a later request
    // in the same frame wins. A request for the scene already pending shares its SceneLoad; one for
    // another scene ends the pending SceneLoad at once, done, with an error that says it was
    // replaced, since its scene will never be loaded.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    const std::string& SceneName() const { return sceneName; }
    Event<const std::string&> SceneLoaded;

    // --- systems ---
    // The world's system of type T, made on first use and put in its place (kSystemOrder<T>).
    template <typename T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        auto sys = std::make_unique<T>(*this);
        T& ref = *sys;
        AddSystem(SystemTypeId<T>(), kSystemOrder<T>, std::move(sys));
        return ref;
    }
    // Asked many times a frame (the canvas's screen size, the input of every controller): a slot
    // by a number fixed per type, not a search by type name.
    template <typename T>
    T* FindSystem() const {
        const std::size_t id = SystemTypeId<T>();
        return id < systemById.size() ? static_cast<T*>(systemById[id]) : nullptr;
    }
    // The systems in the order the phases call them.
    std::vector<const WorldSystem*> Systems() const;

    // Grows whenever an object joins the world, changes its parent or its place among its
    // siblings, gains or loses a component, or goes: a pass that worked something out of the
    // hierarchy (the interface layout) can tell that it still holds.
    std::uint64_t HierarchyVersion() const { return hierarchyVersion; }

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
    struct SystemSlot {
        SystemOrder order;
        std::unique_ptr<WorldSystem> system;
    };
    // A number per system type, the same in every world, given on first use.
    static std::size_t NextSystemTypeId();
    template <typename T>
    static std::size_t SystemTypeId() {
        static const std::size_t id = NextSystemTypeId();
        return id;
    }
    void AddSystem(std::size_t typeId, SystemOrder order, std::unique_ptr<WorldSystem> system);
    template <typename F>
    void EachSystem(F&& call);
    void RunStarts();
    void RunPhase(void (Component::*method)(), std::uint8_t idleBit);
    void CompactEnabledOrder();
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
    // One entry of the per-frame order, with the phases its component is known to have nothing to
    // do in beside it, so that a phase walks past those without touching the component.
    struct EnabledEntry {
        Component* component;
        std::uint8_t idle;
    };
    std::vector<EnabledEntry> enabledOrder;  // per-frame order; null entries are compacted later
    // For each component phase (FixedUpdate, Update, LateUpdate), the places in enabledOrder of the
    // entries not known to be idle in it, ascending: a phase walks these only, so the many
    // components with nothing to do per frame (colliders, renderers, images) cost it nothing. A
    // list keeps an entry that went null or idle until the phase next walks past it.
    std::array<std::vector<std::size_t>, 3> phaseLists;
    static std::size_t PhaseSlot(std::uint8_t idleBit) { return idleBit == 1 ? 0 : idleBit == 2 ? 1 : 2; }
    void RebuildPhaseLists();
    // Grows whenever the enabled order is renumbered or emptied, so a phase notices it mid-walk.
    std::uint64_t orderEpoch = 0;
    std::vector<Ref<Component>> startQueue;
    std::vector<Ref<GameObject>> destroyQueue;
    std::vector<Ref<Component>> componentDestroyQueue;
    std::map<std::string, SceneBuilder> scenes;
    std::string sceneName;
    std::shared_ptr<SceneLoad> pendingLoad;
    std::vector<SystemSlot> systems; // sorted by order; equal orders in the order of first use
    std::vector<WorldSystem*> systemById; // by SystemTypeId; null for a type this world has not made
    World* previousCurrent = nullptr;
    std::uint64_t hierarchyVersion = 0;
    std::size_t emptyEntries = 0; // null entries of enabledOrder
    // The component phase that runs: its first `phaseEnd` entries of enabledOrder are those enabled
    // when it began, `phaseCursor` the one whose turn it is. `phaseOwed` holds the components that
    // were enabled when it began, lost their entry before their turn (disabled), and so are still
    // owed their call should they be enabled again in the phase.
    bool inComponentPhase = false;
    std::size_t phaseCursor = 0;
    std::size_t phaseEnd = 0;
    std::vector<Ref<Component>> phaseOwed;
};

} // namespace engine
