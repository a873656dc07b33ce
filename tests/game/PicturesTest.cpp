// The shipped pictures read at a glance: the weapon icons are outlined silhouettes of a few colours
// at least as large as a focused shop card shows them, the chapters' pictures are scenes rather than
// plain discs and the large one is as large as the chapter-changed popup shows it, and the burning
// ground is a soft-edged picture under flickering flames rather than flat boxes.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Configuration/BattleConfig.h"
#include "Configuration/GameConfig.h"
#include "HubFixture.h"
#include "engine/content/Content.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;

namespace {

engine::FrameImage Picture(const engine::AssetRef<engine::Sprite>& sprite) {
    return engine::ReadPng(std::filesystem::path(QUORVANE_CONTENT_DIR) / sprite.path);
}

// Colours that cover a fair share of the opaque pixels, in coarse steps (32 levels a channel), so
// that antialiasing and soft shading do not count as colours of their own.
int MainColours(const engine::FrameImage& image) {
    std::vector<int> counts(8 * 8 * 8, 0);
    int opaque = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            if (p[3] < 250) continue;
            ++opaque;
            ++counts[(p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32];
        }
    return static_cast<int>(std::count_if(counts.begin(), counts.end(), [&](int c) { return c * 50 >= opaque; }));
}

// The share of the opaque pixels at the silhouette's edge (next to a clear pixel, 2 px in) that
// are dark: an outlined picture has a dark rim all round.
float DarkRim(const engine::FrameImage& image) {
    auto alpha = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
        return static_cast<int>(image.Pixel(x, y)[3]);
    };
    int rim = 0, dark = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (alpha(x, y) < 250) continue;
            bool edge = false;
            for (int dy = -2; dy <= 2 && !edge; ++dy)
                for (int dx = -2; dx <= 2 && !edge; ++dx) edge = alpha(x + dx, y + dy) < 128;
            if (!edge) continue;
            ++rim;
            const std::uint8_t* p = image.Pixel(x, y);
            dark += std::max({p[0], p[1], p[2]}) < 90 ? 1 : 0;
        }
    return rim ? static_cast<float>(dark) / rim : 0.0f;
}

class PicturesTest : public QuorvaneTest::HubFixture {
protected:
    // The canvas size of an element of a shipped interface template, found by name.
    engine::Vec2 SizeIn(const std::string& templatePath, const std::string& name) {
        engine::GameObject& made = game->World().Instantiate(*game->Content().LoadTemplate(templatePath));
        std::vector<engine::RectTransform*> rects;
        made.GetComponentsInChildren<engine::RectTransform>(rects, true);
        engine::Vec2 size;
        for (const engine::RectTransform* r : rects)
            if (r->GetGameObject().Name() == name) size = r->SizeDelta();
        game->World().Destroy(made);
        return size;
    }
};

TEST_F(PicturesTest, WeaponIconsAreOutlinedSilhouettesOfAFewColoursAsLargeAsAFocusedCardShowsThem) {
    StartGame();
    // A card in the middle of the shop is shown at one and a half times its size.
    const float shown = SizeIn("templates/ui/shops/WeaponCard.json", "Icon").x * 1.5f;
    ASSERT_GT(shown, 100.0f);
    std::set<std::string> paths;
    for (const auto& weapon : Service<Configuration::GameConfig>().Weapons()) {
        SCOPED_TRACE(weapon->Name());
        const engine::FrameImage icon = Picture(weapon->Icon());
        ASSERT_GT(icon.width, 0) << weapon->Icon().path;
        EXPECT_GE(icon.width, shown);
        EXPECT_GE(icon.height, shown);
        EXPECT_GE(MainColours(icon), 4);
        EXPECT_GT(DarkRim(icon), 0.9f) << "an outline all round";
        paths.insert(weapon->Icon().path);
    }
    EXPECT_EQ(paths.size(), Service<Configuration::GameConfig>().Weapons().size()) << "a picture each";
}

TEST_F(PicturesTest, ChapterPicturesAreScenesAndTheLargeOneIsAsLargeAsThePopupShowsIt) {
    StartGame();
    const float shown = SizeIn("templates/ui/popups/ChapterChangedPopup.json", "Chapter").x;
    ASSERT_GT(shown, 100.0f);
    const auto& battle = Service<Configuration::GameConfig>().Battle();
    std::set<std::string> paths;
    for (int chapter = 0; chapter < battle.Chapters().Count(); ++chapter) {
        SCOPED_TRACE(chapter);
        const Configuration::ChapterConfig& config = battle.GetChapterConfig(chapter);
        for (const auto* sprite : {&config.ChapterIcon(), &config.ChapterLargeIcon()}) {
            SCOPED_TRACE(sprite->path);
            const engine::FrameImage picture = Picture(*sprite);
            ASSERT_GT(picture.width, 0);
            EXPECT_GE(MainColours(picture), 4) << "sky, ground and what stands on it";
            paths.insert(sprite->path);
        }
        EXPECT_GE(Picture(config.ChapterLargeIcon()).width, shown);
    }
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(battle.Chapters().Count()) * 2);
}

TEST_F(PicturesTest, BurningGroundIsASoftEdgedPictureUnderFlickeringFlames) {
    StartGame();
    engine::GameObject& ground = game->World().Instantiate(*game->Content().LoadTemplate("templates/damage/BurningGround.json"));
    std::vector<engine::MeshRenderer*> meshes;
    ground.GetComponentsInChildren<engine::MeshRenderer>(meshes, true);
    EXPECT_TRUE(meshes.empty()) << "flat boxes stack into squares where areas overlap";

    std::vector<engine::SpriteRenderer*> sprites;
    ground.GetComponentsInChildren<engine::SpriteRenderer>(sprites, true);
    ASSERT_EQ(sprites.size(), 1u);
    const engine::SpriteRenderer& floor = *sprites[0];
    EXPECT_FALSE(floor.billboard) << "it lies on the ground";
    const engine::FrameImage picture = Picture(floor.sprite);
    ASSERT_GT(picture.width, 0);
    // Clear all along its border, fading in toward a glowing middle.
    int border = 0;
    for (int i = 0; i < picture.width; ++i)
        border = std::max({border, static_cast<int>(picture.Pixel(i, 0)[3]), static_cast<int>(picture.Pixel(i, picture.height - 1)[3]),
                           static_cast<int>(picture.Pixel(0, i * picture.height / picture.width)[3]),
                           static_cast<int>(picture.Pixel(picture.width - 1, i * picture.height / picture.width)[3])});
    EXPECT_EQ(border, 0);
    const int middle = picture.Pixel(picture.width / 2, picture.height / 2)[3];
    const int halfway = picture.Pixel(picture.width * 7 / 8, picture.height / 2)[3];
    EXPECT_GT(middle, 150);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, middle) << "a soft edge, not a hard one";

    // Flames that come and go for as long as the ground burns.
    std::vector<engine::ParticleEmitter*> emitters;
    ground.GetComponentsInChildren<engine::ParticleEmitter>(emitters, true);
    ASSERT_FALSE(emitters.empty());
    Frames(60);
    for (const engine::ParticleEmitter* emitter : emitters) {
        EXPECT_TRUE(emitter->looping);
        EXPECT_TRUE(emitter->IsEmitting());
        EXPECT_GT(emitter->ParticleCount(), 0u);
    }
    game->World().Destroy(ground);
}

} // namespace
