// The check across content files that every pooled template has an id of its own.
#pragma once

#include "engine/content/Content.h"

namespace Quorvane::View::Pool {

// Over the templates the store has loaded: a template whose root carries a pooled component with
// an empty id, or with the id of another template, is a content error (engine::ContentError naming
// the later file in path order, the id's field path and the file it repeats). Two templates with
// one id would share a stack of free instances, and asking for one would hand out the other.
void CheckPoolIds(const engine::ContentStore& content);

} // namespace Quorvane::View::Pool
