// The battle's screen: health bars over the units, the share of enemies killed, spawn-point
// alerts and the off-screen pointers.
//
// One screen serves every battle: Setup rebuilds its bars for the battle's enemies manager. The
// screen hears of enemies from that manager alone (its spawns and deaths move the bars and the
// pointers) and reads it each frame while it is shown; the battle controller keeps the manager
// alive for as long as the battle screen can be shown with it (until the next battle's Setup).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Model/MatchResult.h"
#include "UI/Common/BaseScreen.h"
#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/Screens/Battle/UnitInfoView.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Client::Battle {
class EnemiesManager;
}
namespace Quorvane::Service {
class BattleService;
}
namespace Quorvane::View::Battle {
class SpawnPoint;
}
namespace Quorvane::View::Characters {
class EnemyCharacter;
class PlayerCharacter;
}

namespace Quorvane::UI {

class BattleScreen : public Common::BaseScreen {
public:
    // The debug buttons; nothing in the game listens.
    engine::Event<> RestartButtonClicked;
    engine::Event<const Model::MatchResult&> WinButtonClicked;
    engine::Event<const Model::MatchResult&> LooseButtonClicked;

    // The spawn points whose alerts are on; the battle controller replaces it while a wave runs.
    // The alerts stay hidden whatever it holds.
    std::set<std::string> EnabledSpawnPointsAlerts;

    // Injection, then the debug buttons are hidden (no code binds them).
    void Awake() override;
    // The bars follow their units, the alerts stay hidden, the progress shows the kills. After the
    // frame's work, so that the bars are placed where the units (moved by their agents after the
    // per-frame calls) and the camera (which follows the player then) are when the frame is drawn.
    void LateUpdate() override;

    // Called by the battle state right after the screen is shown: a bar for the player and one per
    // living enemy (and one per enemy spawned later, gone when it dies), the level numbers, the
    // pointers measured, the header hidden. From then on the pointers follow the manager's
    // GetTargetEnemyCharacters, taken afresh after every spawn chunk and every death.
    void Setup(Client::Battle::EnemiesManager& enemiesManager, View::Characters::PlayerCharacter& player);
    // Rebuilds the spawn-point alerts for these spawn points. A second spawn point with an id
    // already used stops the call (reported); the alerts made before it stay.
    void SetTargets(const std::vector<engine::Ref<View::Battle::SpawnPoint>>& spawnPoints);
    // What the off-screen pointers follow from now on.
    void SetupEnemiesTargets(const std::vector<const View::IOffScreenPointersTarget*>& pointersTargets);

    // The share of the battle's enemies killed; a battle without enemies counts as complete.
    static float ProgressOf(int deadCount, int enemiesCount);

    // Shows the hidden debug buttons, or hides the shown ones.
    void SwitchDebugButtons();
    // The debug buttons' handlers, bound to their buttons; nothing in the game listens to the
    // events they raise.
    void RestartButtonOnClick();
    void WinButtonOnClick();
    void LooseButtonOnClick();

    const std::vector<engine::Ref<Controls::UnitInfoView>>& UnitInfoViews() const { return unitInfoViews; }
    const std::map<std::string, engine::Ref<engine::RectTransform>>& SpawnPointAlerts() const { return spawnPointAlerts; }
    Controls::OffScreenPointers* OffScreenPointers() const { return offScreenPointers.Get(); }
    engine::Image* ProgressBar() const { return progressBar.Get(); }
    engine::Text* NumberLevel() const { return numberLevel.Get(); }
    engine::Text* NumberLevelNext() const { return numberLevelNext.Get(); }
    engine::Transform* SpawnRoot() const { return spawnRoot.Get(); }

    static void Injections(engine::InjectionList<BattleScreen>& l);

    static void Describe(engine::TypeBuilder<BattleScreen>& t) {
        t.Name("BattleScreen")
            .Base<Common::BaseScreen>()
            .Field("numberLevel", &BattleScreen::numberLevel)
            .Field("numberLevelNext", &BattleScreen::numberLevelNext)
            .Field("spawnRoot", &BattleScreen::spawnRoot)
            .Field("infoPrefab", &BattleScreen::infoPrefab)
            .Field("progressBar", &BattleScreen::progressBar)
            .Field("offScreenPointers", &BattleScreen::offScreenPointers)
            .Field("spawnPointAlertPrefab", &BattleScreen::spawnPointAlertPrefab)
            .Field("alertRoot", &BattleScreen::alertRoot)
            .Field("restartButton", &BattleScreen::restartButton)
            .Field("winButton", &BattleScreen::winButton)
            .Field("looseButton", &BattleScreen::looseButton);
    }

protected:
    void InjectDependencies(engine::Container& container) override;

private:
    Controls::UnitInfoView* CreateView(View::Weapons::IDamagable& unit);
    void EnemiesManagerEnemyDead(View::Characters::EnemyCharacter& enemy);
    void EnemiesManagerOnEnemySpawned(View::Characters::EnemyCharacter& enemy);
    void EnemiesManagerOnChunkSpawned();
    void FollowNearestEnemies();

    engine::Ref<engine::Text> numberLevel;
    engine::Ref<engine::Text> numberLevelNext;
    engine::Ref<engine::Transform> spawnRoot;
    engine::Prefab<Controls::UnitInfoView> infoPrefab;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<Controls::OffScreenPointers> offScreenPointers;
    engine::Prefab<engine::RectTransform> spawnPointAlertPrefab;
    engine::Ref<engine::Transform> alertRoot;
    engine::Ref<engine::Button> restartButton;
    engine::Ref<engine::Button> winButton;
    engine::Ref<engine::Button> looseButton;

    Service::BattleService* battleService = nullptr;
    Client::Battle::EnemiesManager* enemiesManager = nullptr;
    std::vector<engine::Ref<Controls::UnitInfoView>> unitInfoViews;
    std::map<std::string, engine::Ref<engine::RectTransform>> spawnPointAlerts;
};

} // namespace Quorvane::UI
