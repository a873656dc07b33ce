#include "engine/render/detail/GlSurface.h"

#include <SDL.h>

#include <string>

#include "engine/render/Render.h"
#include "engine/window/Window.h"

namespace engine::render_detail {

namespace {

class SdlVideo {
public:
    // Prefers the real display; falls back to SDL's offscreen driver (software GL through EGL).
    static void Init(bool allowOffscreenFallback) {
        PrepareVideoEnvironment();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        const std::string first = SDL_GetError();
        if (allowOffscreenFallback) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        }
        throw RenderError("cannot start SDL video: " + first);
    }
};

SDL_Window* HiddenWindow() {
    SetContextAttributes();
    return SDL_CreateWindow("Quorvane offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

} // namespace

void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The hidden window that offscreen contexts are made on. It is made once and kept for the life of
// the process: destroying the last GL window unloads the GL driver, and drivers do not all clean up
// after themselves when unloaded.
SDL_Window* OffscreenSurface() {
    static SDL_Window* surface = nullptr;
    if (surface) return surface;
    SdlVideo::Init(true);
    SDL_Window* window = HiddenWindow();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window && driver && std::string(driver) != "offscreen") {
        // A display that cannot give a GL window: try again without it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SdlVideo::Init(false);
        window = HiddenWindow();
    }
    if (!window) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw RenderError("cannot create an offscreen GL surface: " + error);
    }
    surface = window;
    return surface;
}

} // namespace engine::render_detail
