// The drawing back end behind RenderSystem (internal to engine/render).
#pragma once

#include <memory>
#include <string>

#include "engine/render/Render.h"

namespace engine {

struct RenderSystem::Backend {
    virtual ~Backend() = default;
    // Draws the list as it is, into the target.
    virtual void Draw(const DrawList& list) = 0;
    virtual FrameImage ReadFrame() const = 0;
    virtual std::string Name() const = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void SetSamples(int) {}
};

namespace render_detail {
// Both throw RenderError when no GL 3.3 core context can be made.
std::unique_ptr<RenderSystem::Backend> MakeOffscreenGlBackend(int width, int height, int samples);
std::unique_ptr<RenderSystem::Backend> MakeWindowGlBackend(Window& window, int width, int height, int samples);
} // namespace render_detail

} // namespace engine
