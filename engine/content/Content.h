// The content store: configuration assets, object templates, scenes and sprites, read from one
// content root, each file loaded once and shared.
//
// Content paths are relative to the root and '/'-separated: "config/GameConfig.json",
// "templates/Enemy.json", "sprites/coin.png". Empty and "." segments are dropped
// ("./config//A.json" is "config/A.json"); absolute paths, ".." segments and backslashes are
// refused, so no content path can name a file outside the root.
//
// JSON files say what they hold in their top-level "kind":
//   asset     {"kind": "asset", "type": "GameConfig", "fields": {...}}
//             a record type registered with RegisterType<T>(); its fields are read by its
//             description, then its validators run.
//   template  {"kind": "template", "root": <object>}
//   scene     {"kind": "scene", "name": "FirstScene", "objects": [<object>...]}
//             the name defaults to the file name without its extension.
// Other files are known by their extension: ".png" is a Sprite.
//
// An <object> is
//   {"name": "Hand", "active": true, "layer": 0 or "UI", "position": [x, y, z],
//    "rotation": [x, y, z, w] or {"euler": [x, y, z]}, "scale": [x, y, z],
//    "components": [{"type": "TypeName", "enabled": true, "fields": {...}}...],
//    "children": [<object>...]}
// Every member is optional. Layer names resolve through the store's layer table; layers are 0..31.
// An object with a "template" member, {"template": "templates/Coin.json", ...}, is a copy of that
// template's root; its own "name", "active", "layer", "position", "rotation" and "scale" replace
// the template's, and its "components" and "children" are added after the template's own.
// Embedding a template in itself, directly or through others, is an error.
//
// References between objects (Ref<T> fields) are paths of object names, read after the whole file
// and resolved before anything else sees the tree:
//   - in a template, relative to the template's root: "" or "." is the root, "Body/Hand" the child
//     "Hand" of the root's child "Body";
//   - in a scene, the first name is a root object of the scene: "Player/Hand"; "" names nothing;
//   - inside an embedded template, its own paths stay relative to its own root, and the file that
//     embeds it can reach into the copy by the copy's name.
// For Ref<GameObject> the path names the object. For a component field a colon may name the
// component type, "Body/Hand:Weapon"; without it the field takes the first component on that object
// that fits its type (a Ref<Transform> takes the object's transform). A path that names nothing, or
// a target of the wrong type, is an error.
// AssetRef<T> and Prefab<T> fields hold content paths; the files they name are loaded (once) while
// the field is read, so loading a root asset loads everything it reaches.
//
// Limits that keep every reader safe, whatever a file holds: JSON nested at most 256 levels deep,
// object trees (embedded templates included) at most 128 levels deep and of at most 100000 objects
// in one file (an embedded template counts with all its objects), numbers within a double's range,
// and the "position" and "scale" of every object within 100000 units either way.
//
// Every problem is a ContentError naming the content path, the field path inside the file
// ("root.children[2].components[0].fields.maxUnits", "fields.battle.chapters[1]") and what is
// wrong. A bad path, a missing file or a circular reference found while reading a field is
// reported against the file and field that refer to it. Members a reader does not know are
// ignored; an unknown component or asset type is an error.
//
// Templates and the objects scenes are built from live in the store, outside any world, and never
// get calls. The store must outlive the worlds whose scenes it registered and the objects that
// hold its assets or templates.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/content/Sprite.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

// Layer numbers by name, for the "layer" of template and scene objects.
using LayerNames = std::map<std::string, int>;

class ContentStore {
public:
    // 0 "Default" and 5 "UI".
    static LayerNames DefaultLayers();

    explicit ContentStore(std::filesystem::path root, LayerNames layers = DefaultLayers());
    ~ContentStore();
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    const std::filesystem::path& Root() const;

    // The normal form of a content path; throws ContentError when the path is not allowed.
    static std::string NormalizePath(const std::string& contentPath);

    // The asset in the file, which must hold a T (a registered record type, or Sprite for ".png").
    // The same pointer on every request.
    template <typename T>
    std::shared_ptr<const T> LoadAsset(const std::string& contentPath) {
        return std::static_pointer_cast<const T>(LoadAsset(contentPath, std::type_index(typeid(T))));
    }
    std::shared_ptr<const void> LoadAsset(const std::string& contentPath, std::type_index type);

    // The root of the template, owned by the store; instance it with World::Instantiate.
    GameObject* LoadTemplate(const std::string& contentPath);
    // The templates loaded so far, by content path in path order, for checks across files.
    std::vector<std::pair<std::string, const GameObject*>> LoadedTemplates() const;

    // Builds every scene file under "scenes/" now, so that bad scenes fail at start, and registers
    // each under its name. Loading one instances its objects: all of them exist, with references
    // between them resolved, before the first creation call.
    void RegisterScenes(World& world);
    // What a registered scene runs: instances the scene's objects into world.
    void InstantiateScene(const std::string& contentPath, World& world);
    // The scene's name, building the scene if it is not built yet.
    std::string SceneName(const std::string& contentPath);
    // The files of the scenes under "scenes/" by scene name, every one built (so checked); throws
    // ContentError when two scenes share a name.
    std::map<std::string, std::string> SceneFiles();
    // The scene's objects as read: a detached object whose children are the scene's root objects,
    // owned by the store. For checks of what a scene carries; it gets no calls.
    const GameObject& SceneObjects(const std::string& contentPath);

    // Loads each file by what it holds: asset, template, scene or sprite.
    void Preload(const std::vector<std::string>& contentPaths);
    // Loads every ".json" and ".png" file under the root (files of other types are for other
    // loaders), so that a content check finds every bad file, not only the reachable ones.
    void LoadAll();

    // Content paths of the regular files under folder ("" is the root), sorted.
    std::vector<std::string> ListFiles(const std::string& folder = "") const;

    struct State;

private:
    std::unique_ptr<State> state;
};

// A reader for saves: Error records "field path: problem" and lets the field keep its value, so a
// document with one bad field keeps every good one.
class LenientReadContext : public ReadContext {
public:
    explicit LenientReadContext(std::string file_ = {}) : file(std::move(file_)) {}

    std::string File() const override { return file; }
    void Error(const std::string& problem) override;
    bool RefusesUnknownFields() const override { return false; }

    const std::vector<std::string>& Problems() const { return problems; }

private:
    std::string file;
    std::vector<std::string> problems;
};

// Reads what it can of j into target; returns the problems, "field path: problem", in read order.
template <Described T>
std::vector<std::string> ReadRecordLenient(const Json& j, T& target, const std::string& file = {}) {
    LenientReadContext ctx(file);
    ReadRecord(j, target, ctx);
    return ctx.Problems();
}

} // namespace engine
