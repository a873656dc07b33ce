// The flash of a bought weapon upgrade, through the real frame loop and its tweens.
#include <gtest/gtest.h>

#include "UI/Shops/ShopUpgradeEffect.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

using Quorvane::UI::Controls::ShopUpgradeEffect;

namespace {

constexpr float kDt = 1.0f / 64.0f; // a power of two, so the 0.5 s flash ends on a frame

class ShopUpgradeEffectTest : public ::testing::Test {
protected:
    ShopUpgradeEffectTest() {
        engine::RegisterUiTypes();
        engine::RegisterType<ShopUpgradeEffect>();
        object = &world.CreateObject("Flash");
        object->SetActive(false);
        object->AddComponent<engine::RectTransform>();
        image = &object->AddComponent<engine::Image>();
        image->color = {1, 1, 1, 0.8f};
        engine::ReadContext ctx;
        effect = &object->AddComponent<ShopUpgradeEffect>();
        engine::TypeOf<ShopUpgradeEffect>().ReadFields(
            engine::Json{{"duration", 0.5}, {"startScale", 0.5}, {"endScale", 1.5}}, effect, ctx);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }

    engine::World world;
    engine::GameObject* object = nullptr;
    engine::Image* image = nullptr;
    ShopUpgradeEffect* effect = nullptr;
};

TEST_F(ShopUpgradeEffectTest, GrowsAndFadesOverItsDurationThenSwitchesItselfOff) {
    object->SetActive(true);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 0.5f);
    Frames(16); // a quarter of a second
    EXPECT_TRUE(object->ActiveSelf());
    EXPECT_GT(object->GetTransform().LocalScale().x, 0.9f);
    EXPECT_LT(object->GetTransform().LocalScale().x, 1.5f);
    EXPECT_NEAR(image->color.a, 0.4f, 0.05f);
    Frames(17);
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.5f);
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(ShopUpgradeEffectTest, EveryEnablePlaysTheSameFlashFromTheAuthoredAlpha) {
    object->SetActive(true);
    Frames(40);
    ASSERT_FALSE(object->ActiveSelf());
    object->SetActive(true);
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 0.5f);
    EXPECT_TRUE(effect->IsPlaying());
    // Switched off halfway, it stops where it is and starts over on the next enable.
    Frames(8);
    object->SetActive(false);
    Frames(40);
    EXPECT_FALSE(effect->IsPlaying());
    object->SetActive(true);
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);
}

} // namespace
