// GL shader programs of the back end, built from the shader files beside this one.
#pragma once

#include <epoxy/gl.h>

#include <initializer_list>

namespace engine::render_detail {

// A program from its vertex and fragment sources, each given in parts that are read one after the
// other after the desktop GL preamble. Throws RenderError with the driver's log when a shader does
// not compile or the program does not link.
GLuint Link(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment);

} // namespace engine::render_detail
