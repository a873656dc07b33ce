// The player and the five enemy kinds drawn side by side, offscreen, each with a weapon and at the
// size its character template gives it: every kind shows its own colours, and the big ones stand
// taller (their heads drawn higher). Set QUORVANE_LINEUP_PNG to a file name to keep the picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Weapons/Weapon.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/OffscreenRender.h"

using namespace Quorvane::View::Characters;
using engine::Quat;
using engine::Vec3;

namespace {

struct Figure {
    const char* name;
    const char* figure; // templates/figures
    const char* weapon;
    const char* character; // the template the game makes the character from
    const char* object;    // the character's object in it; empty for the template's root
    float x;
};

using FigureLineup = QuorvaneTest::ContentWorldTest<>;

TEST_F(FigureLineup, EveryKindLooksItsOwnAndTheBigOnesStandTaller) {
    const QuorvaneTest::LitOffscreen view = QuorvaneTest::StartLitOffscreen(*world, 1200, 600, {0, 2.8f, 10.5f}, Quat::LookRotation({0, -0.05f, -1}),
                                                                            Quat::LookRotation({0.3f, -0.6f, -1}));
    if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
    engine::RenderSystem& render = view.render;
    engine::Camera& camera = *view.camera;
    camera.clearColor = {0.85f, 0.9f, 0.95f, 1};

    const Figure figures[] = {
        {"Player", "Player", "Sword", "templates/Environment.json", "Player", 8.0f},
        {"Melee", "EnemyMelee", "Sword", "templates/enemies/Melee.json", "", 5.6f},
        {"Range", "EnemyRange", "Bow", "templates/enemies/Range.json", "", 3.2f},
        {"Big", "EnemyBig", "Axe", "templates/enemies/Big.json", "", 0.4f},
        {"Boss1", "EnemyBoss1", "Staff", "templates/enemies/Boss1.json", "", -3.2f},
        {"Boss2", "EnemyBoss2", "Sword", "templates/enemies/Boss2.json", "", -7.6f}};
    std::vector<CharacterSkin*> skins;
    for (const Figure& f : figures) {
        // The size the game gives the character, so that a figure scaled in the content is seen here.
        const engine::Transform& root = store->LoadTemplate(f.character)->GetTransform();
        const engine::Transform* sized = *f.object ? root.Find(f.object) : &root;
        ASSERT_NE(sized, nullptr) << f.character << " has no " << f.object;
        engine::GameObject& holder = world->CreateObject(f.name);
        holder.GetTransform().SetPosition({f.x, 0, 0});
        holder.GetTransform().SetLocalScale(sized->LossyScale());
        auto& character = holder.AddComponent<EnemyCharacter>();
        character.SetSkin(*store->LoadTemplate(std::string("templates/figures/") + f.figure + ".json")->GetComponent<CharacterSkin>());
        character.SetWeapon(*store->LoadTemplate(std::string("templates/weapons/") + f.weapon + ".json")
                                 ->GetComponent<Quorvane::View::Weapons::Weapon>());
        skins.push_back(character.Skin());
    }
    for (int i = 0; i < 50; ++i) world->Frame(1.0f / 50.0f);
    const engine::FrameImage image = render.ReadFrame();
    if (const char* keep = std::getenv("QUORVANE_LINEUP_PNG")) render.Screenshot(keep);

    auto pixel = [&](const Vec3& point) {
        const Vec3 s = camera.WorldToScreenPoint(point);
        const std::uint8_t* p = image.Pixel(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> background = pixel({0, 9, -20});
    std::vector<std::array<int, 3>> torsos;
    std::vector<float> heights;
    for (std::size_t i = 0; i < std::size(figures); ++i) {
        const Figure& f = figures[i];
        torsos.push_back(pixel(skins[i]->GetTransform().Find("Hips/Spine/SpineMesh")->Position()));
        // Where the head is drawn, in pixel rows from the bottom (weapons held up would spoil a
        // scan of the picture's columns).
        heights.push_back(camera.WorldToScreenPoint(skins[i]->GetTransform().Find("Hips/Spine/Head/HeadMesh")->Position()).y);
        EXPECT_NE(torsos.back(), background) << f.name << " is drawn";
    }
    for (std::size_t i = 0; i < torsos.size(); ++i)
        for (std::size_t j = i + 1; j < torsos.size(); ++j) {
            const int d = std::abs(torsos[i][0] - torsos[j][0]) + std::abs(torsos[i][1] - torsos[j][1]) +
                          std::abs(torsos[i][2] - torsos[j][2]);
            EXPECT_GT(d, 40) << figures[i].name << " and " << figures[j].name << " wear different colours";
        }
    EXPECT_LT(heights[1], heights[3]); // Melee < Big
    EXPECT_LT(heights[3], heights[4]); // Big < Boss1
    EXPECT_LT(heights[4], heights[5]); // Boss1 < Boss2
}

} // namespace
