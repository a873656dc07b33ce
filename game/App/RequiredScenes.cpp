/*
 * Holds a table of needed scenes and their components, and throws at the first entry that fails,
 * the boot scene being tested first. For each entry CheckRequiredScenes finds the scene's file,
 * then lets Carries search the object trees; Listed only words the missing-scene error.
 */
#include "App/RequiredScenes.h"

#include <map>
#include <typeindex>
#include <vector>

#include "App/ApplicationInitializer.h"
#include "App/ScenesManager.h"
#include "engine/content/Content.h"
#include "engine/core/Reflect.h"

namespace Quorvane::App {

namespace {

struct Requirement {
    std::string scene;
    std::vector<const engine::TypeInfo*> components;
};

// An enabled component of the type on an object active in the hierarchy, anywhere in the tree.
bool Carries(const engine::GameObject& object, std::type_index type) {
    // An inactive object ends the search of its whole branch, so an active child below it does not
    // count.
    if (!object.ActiveSelf()) return false;
    for (const auto& c : object.Components()) {
        // typeid on the reference gives the component's real class, and the match is exact: a
        // derived class does not count.
        const engine::Component& component = *c;
        if (std::type_index(typeid(component)) == type && component.Enabled()) return true;
    }
    for (const auto& child : object.Children()) {
        if (Carries(*child, type)) return true;
    }
    return false;
}

std::string Listed(const std::map<std::string, std::string>& files) {
    if (files.empty()) return "there are no scenes under 'scenes/'";
    std::string s = "the scenes are";
    const char* separator = " ";
    for (const auto& [name, file] : files) {
        s += separator + ("'" + name + "' (" + file + ")");
        separator = ", ";
    }
    return s;
}

} // namespace

void CheckRequiredScenes(engine::ContentStore& content, const std::string& bootScene) {
    // The gameplay scene's name is read from a temporary ScenesManager, so it cannot drift from
    // the name loaded later. An empty component list asks for no component, only for the scene
    // itself.
    const std::vector<Requirement> requirements = {
        {bootScene, {&engine::TypeOf<ApplicationInitializer>(), &engine::TypeOf<ScenesManager>()}},
        {ScenesManager().FirstSceneName, {}},
    };
    const std::map<std::string, std::string> files = content.SceneFiles();
    for (const Requirement& r : requirements) {
        const auto it = files.find(r.scene);
        if (it == files.end()) {
            throw engine::ContentError("scenes/" + r.scene + ".json", "",
                                       "missing: the game needs a scene named '" + r.scene + "'; " + Listed(files));
        }
        const engine::GameObject& scene = content.SceneObjects(it->second);
        for (const engine::TypeInfo* component : r.components) {
            bool found = false;
            // Once found is true, the short circuit skips the remaining trees.
            for (const auto& root : scene.Children()) found = found || Carries(*root, component->type);
            if (!found) {
                throw engine::ContentError(it->second, "objects",
                                           "the scene '" + r.scene + "' needs an enabled " + component->name +
                                               " on an active object");
            }
        }
    }
}

} // namespace Quorvane::App
