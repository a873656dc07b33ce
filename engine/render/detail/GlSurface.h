// What GL contexts are made on: the context attributes the back end asks for, and the process's
// hidden offscreen window.
#pragma once

struct SDL_Window;

namespace engine::render_detail {

// OpenGL 3.3 core, double-buffered; set before a context or a window for one is made.
void SetContextAttributes();

// The hidden window that offscreen contexts are made on, made on first use (through SDL's
// offscreen driver when there is no display). Throws RenderError when none can be made.
SDL_Window* OffscreenSurface();

} // namespace engine::render_detail
