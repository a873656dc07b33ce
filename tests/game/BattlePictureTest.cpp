// The battle and result screens drawn offscreen on the shipped gameplay scene: enemies from the
// shipped templates walking at the player with their bars over them, the kill progress, a pointer
// on the edge toward an enemy out of view, and the result screen of a win. Set
// QUORVANE_PICTURE_DIR to keep the pictures (battle.png, result.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/GameController.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/ScreenController.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "HubFixture.h"

using namespace Quorvane;
using View::Characters::EnemyCharacter;

namespace {

struct Colour {
    int r, g, b;
};

Colour At(const engine::FrameImage& image, const engine::Vec2& screenPoint) {
    const int x = static_cast<int>(screenPoint.x);
    const int y = image.height - 1 - static_cast<int>(screenPoint.y); // rows from the top
    const std::uint8_t* p = image.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

class BattlePictureTest : public QuorvaneTest::HubFixture {
protected:
    void SetUp() override {
        const char* keep = std::getenv("QUORVANE_PICTURE_DIR");
        pictures = keep ? std::filesystem::path(keep) : dir;
        options.seed = 5;
        options.screenshotFile = (pictures / "battle.png").string();
        LaunchGame();
        if (IsSkipped()) return;
        Frames(4);
        environment = Environment();
    }
    void TearDown() override {
        manager.reset();
        game.reset();
    }
    const EnemyCharacter& Template(const char* kind) const {
        return *game->Content().LoadTemplate(std::string("templates/enemies/") + kind + ".json")->GetComponent<EnemyCharacter>();
    }
    std::vector<EnemyCharacter*> Living() const {
        std::vector<EnemyCharacter*> out;
        for (const auto& c : manager->Enemies()) out.push_back(dynamic_cast<EnemyCharacter*>(c.Get()));
        return out;
    }
    engine::FrameImage Draw(const std::string& file) {
        engine::RenderSystem& render = game->World().System<engine::RenderSystem>();
        render.DrawNow();
        render.Screenshot(pictures / file);
        return render.ReadFrame();
    }

    std::filesystem::path pictures;
    View::Environment::EnvironmentView* environment = nullptr;
    std::unique_ptr<Client::Battle::EnemiesManager> manager;
};

TEST_F(BattlePictureTest, BattleWithBarsProgressAndAPointerThenTheResultOfAWin) {
    const auto& points = environment->SpawnPoints();
    ASSERT_GE(points.size(), 3u);
    manager = std::make_unique<Client::Battle::EnemiesManager>(*environment, 8);
    UI::ScreenController& screens = *UI::ScreenController::Instance();
    UI::BattleScreen& screen = screens.ShowScreen<UI::BattleScreen>();
    View::Characters::PlayerCharacter& player = *environment->Player();
    screen.Setup(*manager, player);
    screen.SetTargets(points);

    // A group at each of two spawn points walks up to the player.
    manager->SpawnEnemy(Template("Melee"), points[0]->Id(), 3);
    manager->SpawnEnemy(Template("Big"), points[1]->Id(), 1);
    manager->SpawnEnemy(Template("Range"), points[1]->Id(), 2);
    Frames(240);
    // Hits of different weight, so that the bars show; one enemy killed for the progress.
    View::Weapons::DamageHit hit;
    float share = 0.15f;
    for (EnemyCharacter* enemy : Living()) {
        hit.Damage = static_cast<float>(enemy->MaxHp()) * share;
        enemy->Damage(hit);
        share += 0.12f;
    }
    hit.Damage = 30;
    player.Damage(hit);
    Living().front()->Die();
    // A late one, held beyond the top right of the view: the pointers follow it.
    manager->SpawnEnemy(Template("Melee"), points[2]->Id(), 1);
    EnemyCharacter& late = *Living().back();
    late.controller->SetEnabled(false);
    late.GetTransform().SetPosition(player.GetTransform().Position() + engine::Vec3{16, 0, 30});
    screen.SetupEnemiesTargets({&late});
    Frames(30);

    const engine::FrameImage battle = Draw("battle.png");
    const UI::Tools::CanvasTools* tools = UI::Tools::CanvasTools::Instance();
    ASSERT_NE(tools, nullptr);
    // Every wounded enemy in view shows its bar, red, over it.
    int barsSeen = 0;
    for (EnemyCharacter* enemy : Living()) {
        if (enemy == &late) continue;
        const UI::Controls::UnitInfoView* view = nullptr;
        for (const auto& v : screen.UnitInfoViews())
            if (v && v->Follows(*enemy)) view = v.Get();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->HealthBar()->GetGameObject().ActiveInHierarchy());
        // The left end of the current-health bar, which every wounded enemy still has.
        const engine::UiRect bar = engine::RectTransform::Of(view->HealthBar()->CurrentHealth()->GetGameObject())->ScreenRect();
        if (bar.x < 0 || bar.y < 0 || bar.XMax() >= battle.width || bar.YMax() >= battle.height) continue; // partly out of view
        const Colour c = At(battle, {bar.x + bar.width * 0.05f + 3.0f, bar.y + bar.height * 0.5f});
        EXPECT_GT(c.r, c.g + 80) << "enemy bar at " << bar.x << "," << bar.y;
        ++barsSeen;
    }
    EXPECT_GE(barsSeen, 3);
    // The progress: 1 of 8 killed, the fill's left part is the bar's gold, its right part is not.
    const engine::UiRect progress = engine::RectTransform::Of(screen.ProgressBar()->GetGameObject())->ScreenRect();
    const Colour filled = At(battle, {progress.x + progress.width * 0.06f, progress.y + progress.height * 0.5f});
    const Colour empty = At(battle, {progress.x + progress.width * 0.6f, progress.y + progress.height * 0.5f});
    EXPECT_GT(filled.r, 180);
    EXPECT_GT(filled.g, 120);
    EXPECT_LT(empty.r, 120);
    // The late enemy is out of view: its pointer is on the edge, red, drawn.
    const UI::Controls::OffScreenPointer* pointer = screen.OffScreenPointers()->PointerOf(late);
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(pointer->IsActive());
    EXPECT_FLOAT_EQ(pointer->Alpha(), 1.0f);
    const engine::UiRect arrow = engine::RectTransform::Of(pointer->GetGameObject())->ScreenRect();
    const Colour a = At(battle, arrow.Center());
    EXPECT_GT(a.r, a.g + 100) << "pointer at " << arrow.x << "," << arrow.y;

    UI::ResultScreen& result = screens.ShowScreen<UI::ResultScreen>();
    auto reward = std::make_shared<Model::ItemAmounts>();
    reward->Set(Model::ItemType::Soft, 35);
    reward->Set(Model::ItemType::Hard, 2);
    result.Setup(Model::MatchResult(Model::ResultName::Win, reward));
    Frames(2);
    const engine::FrameImage win = Draw("result.png");
    // The title is drawn in orange over the light panel.
    const engine::UiRect title = engine::RectTransform::Of(result.Result()->GetGameObject())->ScreenRect();
    int orange = 0;
    for (float x = title.x; x < title.XMax(); x += 2.0f) {
        const Colour c = At(win, {x, title.y + title.height * 0.5f});
        orange += (c.r > 200 && c.g > 100 && c.g < 190 && c.b < 90) ? 1 : 0;
    }
    EXPECT_GT(orange, 10);
    EXPECT_TRUE(result.SoftInfo()->GetGameObject().ActiveInHierarchy());
    EXPECT_TRUE(result.HardInfo()->GetGameObject().ActiveInHierarchy());
}

} // namespace
