// Drawing offscreen in tests. Where no GL context can be made the test is skipped.
//
// StartLitOffscreen sets up what a test that looks at the content needs: the render system started
// at a size, one camera and one sun.
//
//     const QuorvaneTest::LitOffscreen view =
//         QuorvaneTest::StartLitOffscreen(*world, 480, 320, {0, 3.2f, -2.1f}, Quat::Euler(55, 0, 0), Quat::Euler(52, -35, 0));
//     if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
//
// OffscreenRenderTest is a world with a small target (90x160, the portrait shape) for tests that
// check pixels; a fixture that derives from it and adds to SetUp returns at once when IsSkipped().
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Render.h"

namespace QuorvaneTest {

// Starts the render system offscreen at width x height: empty when it draws, otherwise why it
// cannot, for the skip message.
inline std::string StartOffscreen(engine::RenderSystem& render, int width, int height) {
    render.SetSize(width, height);
    try {
        render.StartOffscreen();
    } catch (const engine::RenderError& e) {
        return std::string("no offscreen GL here: ") + e.what();
    }
    return {};
}

struct CameraAndSun {
    engine::Camera& camera;
    engine::DirectionalLight& sun;
};

// A camera at `eye` turned by `look` and one sun turned by `sun`.
inline CameraAndSun AddCameraAndSun(engine::World& world, const engine::Vec3& eye, const engine::Quat& look, const engine::Quat& sun) {
    engine::GameObject& camera = world.CreateObject("Camera");
    camera.GetTransform().SetPosition(eye);
    camera.GetTransform().SetRotation(look);
    engine::Camera& seen = camera.AddComponent<engine::Camera>();
    engine::GameObject& light = world.CreateObject("Sun");
    light.GetTransform().SetRotation(sun);
    return {seen, light.AddComponent<engine::DirectionalLight>()};
}

struct LitOffscreen {
    engine::RenderSystem& render;
    engine::Camera* camera = nullptr; // null when nothing can be drawn
    engine::DirectionalLight* sun = nullptr;
    std::string unavailable; // why not; empty when drawing
};

// The world's render system drawing offscreen at width x height, with AddCameraAndSun. When no GL
// context can be made, nothing is added to the world and `unavailable` says why.
inline LitOffscreen StartLitOffscreen(engine::World& world, int width, int height, const engine::Vec3& eye, const engine::Quat& look,
                                      const engine::Quat& sun) {
    LitOffscreen view{world.System<engine::RenderSystem>(), nullptr, nullptr, {}};
    view.unavailable = StartOffscreen(view.render, width, height);
    if (!view.unavailable.empty()) return view;
    const CameraAndSun made = AddCameraAndSun(world, eye, look, sun);
    view.camera = &made.camera;
    view.sun = &made.sun;
    return view;
}

// A square of lit ground of one colour at y = 0, drawn only (nothing stands on it).
inline engine::GameObject& DrawnGround(engine::World& world, float side, const engine::Rgba& colour) {
    engine::GameObject& ground = world.CreateObject("Ground");
    ground.AddComponent<engine::MeshFilter>().mesh = engine::Mesh::Plane({side, side});
    ground.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<engine::Material>(colour));
    return ground;
}

class OffscreenRenderTest : public testing::Test {
protected:
    void SetUp() override {
        system = &world.System<engine::RenderSystem>();
        const std::string unavailable = StartOffscreen(*system, 90, 160);
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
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
