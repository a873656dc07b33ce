// What a pooled component tells its pool: which template it came from and whether it is done.
#pragma once

#include <string>

#include "engine/core/Random.h"

namespace Quorvane::View::Pool {

class IPoolTarget {
public:
    virtual ~IPoolTarget() = default;

    // The template's id. Instancing copies it, so every instance of a template shares it, and the
    // pool keeps one stack of free instances per id.
    virtual const std::string& Id() const = 0;
    // True once the instance has finished and may be handed out again.
    virtual bool IsDestroyed() const = 0;
};

// A fresh id for a pooled template: a random GUID in its 36-character hyphenated text form
// ("Set ID" in the editor).
std::string NewPoolId(engine::Random& random);
// Whether `id` has that form (8-4-4-4-12 hexadecimal digits).
bool IsPoolId(const std::string& id);

} // namespace Quorvane::View::Pool
