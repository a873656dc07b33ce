// The open shops drawn offscreen over the first chapter's hub, as a player on a 1080 x 1920 phone
// sees them. QUORVANE_SHOPS_PNG_DIR=dir keeps the pictures (WeaponsShop.png, PlayerUpgradesShop.png).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Render.h"
#include "support/OffscreenRender.h"
#include "tests/game/ShopsFixture.h"

namespace {

using QuorvaneTest::ShopsFixture;

class ShopsRenderTest : public ShopsFixture {
protected:
    void SetUp() override {
        // The gameplay camera of the hub, which also draws the interface.
        const QuorvaneTest::LitOffscreen view = QuorvaneTest::StartLitOffscreen(*world, 1080, 1920, {0, 21, -13.5f}, engine::Quat::Euler(55, 0, 0),
                                                                                engine::Quat::Euler(52, -35, 0));
        if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
        render = &view.render;
        engine::Camera& camera = *view.camera;
        camera.fieldOfView = 50;
        camera.isMain = true;
        camera.clearColor = {0.56f, 0.77f, 0.91f, 1};
        BuildHub();
        environment->Setup(config->Battle().GetChapterView(0));
        Frames(1);
        environment->SetCharactersPoses();
    }

    // The pixel at a share of the element's drawn box (0.5, 0.5 is its centre).
    std::array<int, 3> PixelAt(const engine::FrameImage& image, const std::string& path, float u = 0.5f, float v = 0.5f) const {
        const engine::UiRect box = engine::RectTransform::Of(*Find(path))->ScreenRect();
        const int x = static_cast<int>(box.x + box.width * u);
        const int y = static_cast<int>(box.y + box.height * v);
        const std::uint8_t* p = image.Pixel(x, image.height - 1 - y);
        return {p[0], p[1], p[2]};
    }
    void Keep(const char* name) const {
        if (const char* dir = std::getenv("QUORVANE_SHOPS_PNG_DIR")) render->Screenshot(std::filesystem::path(dir) / name);
    }

    engine::RenderSystem* render = nullptr;
};

TEST_F(ShopsRenderTest, TheWeaponsShopDrawsItsCardsAndTheFocusedWeaponsButton) {
    SetCoins(120);
    OpenWeaponsShop();
    Tap("NextButton");
    Frames(30);
    const engine::FrameImage image = render->ReadFrame();
    Keep("WeaponsShop.png");
    // The buy button's orange face, and the panel's dark blue behind the title.
    const auto buy = PixelAt(image, "WeaponsShop/BuyButton");
    EXPECT_GT(buy[0], 180);
    EXPECT_GT(buy[0], buy[2] + 80);
    const auto panel = PixelAt(image, "WeaponsShop/Dots");
    EXPECT_LT(panel[0] + panel[1] + panel[2], 200);
    // The focused card is lighter than the panel around it.
    const auto card = PixelAt(image, "WeaponsShop/ScrollView/Content/WeaponCardBow/Level");
    EXPECT_GT(card[0] + card[1] + card[2], panel[0] + panel[1] + panel[2]);
}

TEST_F(ShopsRenderTest, TheUpgradesShopDrawsBothUpgrades) {
    SetCoins(40);
    OpenPlayerUpgradesShop();
    Frames(2);
    const engine::FrameImage image = render->ReadFrame();
    Keep("PlayerUpgradesShop.png");
    for (const char* button : {"PlayerUpgradesShop/Health/HealthButton", "PlayerUpgradesShop/Speed/SpeedButton"}) {
        // The green face left of the price, and the gold coin of the price's currency (its centre
        // is the star, a darker gold).
        const auto face = PixelAt(image, button, 0.1f, 0.5f);
        EXPECT_GT(face[1], face[0] + 60) << button;
        EXPECT_GT(face[1], face[2] + 60) << button;
        const auto coin = PixelAt(image, std::string(button) + "/Price/Currency");
        EXPECT_GT(coin[0], 170) << button;
        EXPECT_GT(coin[1], 120) << button;
        EXPECT_LT(coin[2], 120) << button;
    }
    // The health icon is red, the speed icon blue.
    const auto heart = PixelAt(image, "PlayerUpgradesShop/Health/Icon");
    EXPECT_GT(heart[0], heart[2] + 80);
    const auto speed = PixelAt(image, "PlayerUpgradesShop/Speed/Icon", 0.55f, 0.5f);
    EXPECT_GT(speed[2], speed[0] + 80);
}

} // namespace
