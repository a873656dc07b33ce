// A world with a small offscreen render target (90x160, the portrait shape) for tests that check
// pixels. Where no GL context can be made the test is skipped; a fixture that derives from this one
// and adds to SetUp returns at once when IsSkipped().
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace QuorvaneTest {

class OffscreenRenderTest : public testing::Test {
protected:
    void SetUp() override {
        system = &world.System<engine::RenderSystem>();
        system->SetSize(90, 160);
        try {
            system->StartOffscreen();
        } catch (const engine::RenderError& e) {
            GTEST_SKIP() << "no offscreen GL here: " << e.what();
        }
    }

    // The colour of pixel (x, y), rows from the top.
    static std::array<int, 3> At(const engine::FrameImage& image, int x, int y) {
        const std::uint8_t* p = image.Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    engine::World world;
    engine::RenderSystem* system = nullptr;
};

} // namespace QuorvaneTest
