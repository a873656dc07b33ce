// The hub environment: the player, the two merchants and the mount of the chapter view.
#pragma once

#include <vector>

#include "View/Battle/ChapterView.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/Merchant.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class EnvironmentView : public engine::Component {
public:
    Characters::PlayerCharacter* Player() const { return player.Get(); }
    Merchant* WeaponsMerchant() const { return weaponsMerchant.Get(); }
    Merchant* PlayerMerchant() const { return playerMerchant.Get(); }
    Battle::ChapterView* ChapterView() const { return chapterView.Get(); }
    const std::vector<engine::Ref<Battle::SpawnPoint>>& SpawnPoints() const;

    // Sets up the player, then places an instance of the chapter template.
    void Setup(const engine::Prefab<Battle::ChapterView>& chapterPrefab);
    void SetChapterView(const engine::Prefab<Battle::ChapterView>& chapterPrefab);
    // The player to its mark's position; each merchant to its mark's position and rotation.
    void SetCharactersPoses();
    // Builds the navigation data of the chapter from the scene as it now is.
    void GenerateSurface();
    int SurfaceGenerations() const { return surfaceGenerations; }
    // Destroys the battle's leftovers: projectiles, visual effects and damage areas, in this order.
    void Clear();

    static void Describe(engine::TypeBuilder<EnvironmentView>& t) {
        t.Name("EnvironmentView")
            .Field("player", &EnvironmentView::player)
            .Field("chapterRoot", &EnvironmentView::chapterRoot)
            .Field("weaponsMerchant", &EnvironmentView::weaponsMerchant)
            .Field("playerMerchant", &EnvironmentView::playerMerchant);
    }

private:
    engine::Ref<Characters::PlayerCharacter> player;
    engine::Ref<engine::Transform> chapterRoot;
    engine::Ref<Merchant> weaponsMerchant;
    engine::Ref<Merchant> playerMerchant;
    engine::Ref<Battle::ChapterView> chapterView;
    int surfaceGenerations = 0;
};

} // namespace Quorvane::View::Environment
