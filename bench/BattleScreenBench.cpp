// The battle screen's per-frame cost with 200 enemies on the shipped gameplay scene, headless and
// without drawing: each enemy wounded (so its bar shows), all of them followed by the off-screen
// pointers, standing in a ring around the player that turns a little every frame so that about
// half are out of view and pointers come and go.
//
// BM_BattleScreenWork is the screen's own work of one frame, as the frame loop runs it: the bars'
// and the pointers' after-frame calls, then the interface's layout pass. BM_BattleFrame is a whole
// pass of the game's frame loop over that scene (every system, the 200 figures' own calls, no
// drawing) with the screen shown, and with the hub's screen shown instead (no bars, no pointers),
// for the difference.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/GameController.h"
#include "UI/Common/ScreenController.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Screens/TutorialScreen.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/ui/Ui.h"

namespace {

using namespace Quorvane;
using engine::Vec3;

class Battle {
public:
    explicit Battle(int count) {
        char pattern[] = "/tmp/quorvane-bench-screen-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("no scratch directory");
        dataDir = pattern;
        App::Options o;
        o.headless = true;
        o.dataDir = dataDir.string();
        o.seed = 7;
        game = std::make_unique<App::Game>(o);
        game->Start();
        Frames(4);
        auto* logic = dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic());
        environment = &quorvane_bench::Need(quorvane_bench::Need(logic, "the game did not start in its first scene").GameController().Environment(), "the game has no environment");
        player = &quorvane_bench::Need(environment->Player(), "the environment has no player");

        manager = std::make_unique<Client::Battle::EnemiesManager>(*environment, count);
        const auto& enemy = quorvane_bench::Need(quorvane_bench::Need(game->Content().LoadTemplate("templates/enemies/Melee.json"), "templates/enemies/Melee.json")
                                                    .GetComponent<View::Characters::EnemyCharacter>(),
                                                "the melee enemy template has no enemy character");
        const auto& points = environment->SpawnPoints();
        for (int i = 0; i < count; ++i) manager->SpawnEnemy(enemy, points[static_cast<std::size_t>(i) % points.size()]->Id(), 1);
        View::Weapons::DamageHit hit;
        hit.Damage = 10;
        for (const auto& c : manager->Enemies()) {
            auto* e = dynamic_cast<View::Characters::EnemyCharacter*>(c.Get());
            e->Damage(hit);
            enemies.push_back(e);
        }
        Frames(60); // the knock-backs settle; then the enemies stay where the ring puts them
        for (auto* e : enemies) e->controller->SetEnabled(false);

        screens = UI::Common::ScreenController::Instance();
        screen = &screens->ShowScreen<UI::BattleScreen>();
        screen->Setup(*manager, *player);
        std::vector<const View::IOffScreenPointersTarget*> targets(enemies.begin(), enemies.end());
        screen->SetupEnemiesTargets(targets);
        Place();
        Frames(30);
    }
    ~Battle() {
        manager.reset();
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Step();
    }
    // A ring of 9 to 21 units around the player: the view reaches about 9 units to the sides.
    void Place() {
        const Vec3 centre = player->GetTransform().Position();
        const std::size_t n = enemies.size();
        for (std::size_t i = 0; i < n; ++i) {
            const float a = angle + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            const float r = 9.0f + 12.0f * static_cast<float>(i % 7) / 6.0f;
            enemies[i]->GetTransform().SetPosition(centre + Vec3{r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        angle += 0.01f;
    }
    void ScreenWork() {
        screen->LateUpdate();
        screen->OffScreenPointers()->LateUpdate();
        game->World().System<engine::UiSystem>().UpdateLayout();
    }

    std::filesystem::path dataDir;
    std::unique_ptr<App::Game> game;
    View::Environment::EnvironmentView* environment = nullptr;
    View::Characters::PlayerCharacter* player = nullptr;
    std::unique_ptr<Client::Battle::EnemiesManager> manager;
    std::vector<View::Characters::EnemyCharacter*> enemies;
    UI::Common::ScreenController* screens = nullptr;
    UI::BattleScreen* screen = nullptr;
    float angle = 0.0f;
};

void BM_BattleScreenWork(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        battle.Place();
        battle.ScreenWork();
    }
    state.counters["bars"] = static_cast<double>(battle.screen->UnitInfoViews().size());
    state.counters["pointers"] = static_cast<double>(battle.screen->OffScreenPointers()->Pointers().size());
}
QUORVANE_BENCHMARK(BM_BattleScreenWork)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(quorvane_bench::MinSeconds(2.0));

// range(1): 1 with the battle screen shown, 0 with a screen without bars or pointers instead.
void BM_BattleFrame(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    if (state.range(1) == 0) battle.screens->ShowScreen<UI::TutorialScreen>();
    for (auto _ : state) {
        battle.Place();
        battle.game->Step();
    }
}
QUORVANE_BENCHMARK(BM_BattleFrame)->Args({200, 1})->Args({200, 0})->ArgNames({"enemies", "screen"})->Unit(benchmark::kMillisecond)->MinTime(quorvane_bench::MinSeconds(2.0));

} // namespace
