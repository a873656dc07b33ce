#include "View/Pool/PoolIdCheck.h"

#include <map>
#include <string>

#include "View/Pool/IPoolTarget.h"

namespace Quorvane::View::Pool {

namespace {

// Where the template sets the id: the field itself when the file spells it out, else the
// embedded template it came with.
std::string IdFieldPath(const std::string& templatePath, const IPoolTarget& target) {
    if (const PoolId* id = target.ContentId()) {
        if (!id->file.empty() && id->file == templatePath) return id->fieldPath;
        return "root.template";
    }
    return "root.components";
}

} // namespace

void CheckPoolIds(const engine::ContentStore& content) {
    std::map<std::string, std::string> owners; // id -> the first template that has it
    for (const auto& [path, root] : content.LoadedTemplates()) {
        for (const auto& component : root->Components()) {
            const auto* target = dynamic_cast<const IPoolTarget*>(component.get());
            if (!target) continue;
            const std::string& id = target->Id();
            if (id.empty()) {
                throw engine::ContentError(path, IdFieldPath(path, *target), "a pooled template needs an id (a GUID text); it has none");
            }
            const auto [owner, added] = owners.emplace(id, path);
            if (!added && owner->second != path) {
                throw engine::ContentError(path, IdFieldPath(path, *target),
                                           "pool id \"" + id + "\" is already the id of " + owner->second +
                                               "; each pooled template needs its own");
            }
        }
    }
}

} // namespace Quorvane::View::Pool
