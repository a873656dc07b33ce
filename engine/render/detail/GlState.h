// GL state the back end's passes share (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

namespace engine::render_detail {

// Colour blends by alpha; the target's own alpha only ever rises towards opaque, so a picture over
// an opaque clear stays opaque where glass, sprites or the interface are drawn (screenshots keep it).
inline void BlendOver() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

} // namespace engine::render_detail
