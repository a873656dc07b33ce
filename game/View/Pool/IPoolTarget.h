// What a pooled component tells its pool: which template it came from and whether it is done.
#pragma once

#include <string>

#include "engine/core/Random.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

// A pooled template's id as content sets it. Reading it from a file notes where, so that a repeat
// can be reported at the field that repeats it; a copy (an instance, or a template embedded in
// another) carries the text only.
struct PoolId {
    std::string text;
    std::string file;      // the content file that set it; empty on copies
    std::string fieldPath; // its field path in that file
};

class IPoolTarget {
public:
    virtual ~IPoolTarget() = default;

    // The template's id. Instancing copies it, so every instance of a template shares it, and the
    // pool keeps one stack of free instances per id.
    virtual const std::string& Id() const = 0;
    // True once the instance has finished and may be handed out again.
    virtual bool IsDestroyed() const = 0;
    // The id with where content set it, for the load-time checks; null when the class keeps a
    // plain text id.
    virtual const PoolId* ContentId() const { return nullptr; }
};

// The load-time check of a pooled component's id, for its description's Validate: an empty id
// would put every such template in one stack.
void RejectEmptyPoolId(const std::string& id, engine::ReadContext& ctx);

// A fresh id for a pooled template: a random GUID in its 36-character hyphenated text form
// ("Set ID" in the editor).
std::string NewPoolId(engine::Random& random);
// Whether `id` has that form (8-4-4-4-12 hexadecimal digits).
bool IsPoolId(const std::string& id);

} // namespace Quorvane::View::Pool

template <>
struct engine::Codec<Quorvane::View::Pool::PoolId> {
    static void Read(const Json& j, Quorvane::View::Pool::PoolId& v, ReadContext& ctx) {
        Codec<std::string>::Read(j, v.text, ctx);
        v.file = ctx.File();
        v.fieldPath = ctx.FieldPath();
    }
    static Json Write(const Quorvane::View::Pool::PoolId& v, WriteContext& ctx) { return Codec<std::string>::Write(v.text, ctx); }
    static void Copy(const Quorvane::View::Pool::PoolId& s, Quorvane::View::Pool::PoolId& d, CloneContext&) {
        d.text = s.text;
        d.file.clear();
        d.fieldPath.clear();
    }
};
