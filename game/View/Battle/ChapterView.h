// The root of a chapter's part of the hub: scenery, spawn points, marks and sellers.
#pragma once

#include <string>
#include <vector>

#include "View/Battle/EnvironmentSeller.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Environment/MerchantCharacter.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/navigation/Navigation.h"

namespace Quorvane::View::Battle {

class ChapterView : public engine::Component {
public:
    const std::vector<engine::Ref<SpawnPoint>>& SpawnPoints() const { return spawnPoints; }
    engine::Transform* EnemiesRoot() const { return enemiesRoot.Get(); }
    engine::Vec3 PlayerPos() const { return Mark(playerTransformPos); }
    const engine::Ref<engine::Transform>& PlayerMerchantPos() const { return playerMerchantTransformPos; }
    const engine::Ref<engine::Transform>& WeaponMerchantPos() const { return weaponMerchantTransformPos; }
    const std::vector<engine::Ref<EnvironmentSeller>>& Sellers() const { return environmentSellers; }
    // The surface whose navigation data is built at run time, once the chapter stands; null when the
    // chapter has none.
    engine::NavMeshSurface* NavigationSurface() const { return navigationSurface.Get(); }
    const std::vector<engine::Ref<engine::GameObject>>& UpgradeViews() const { return upgradeViews; }
    // The chapter's king, who hides during battles; null in a chapter without one.
    Environment::MerchantCharacter* King() const { return king.Get(); }

    // The ids of the spawn points and sellers, for checks of the configuration against the template.
    std::vector<std::string> SpawnPointIds() const;
    std::vector<std::string> SellerIds() const;

    // Shows (true) or hides every object that belongs to the hub and not to battles, in list order.
    void EnableUpgradeViews(bool isEnable);

    static void Describe(engine::TypeBuilder<ChapterView>& t) {
        t.Name("ChapterView")
            .Field("spawnPoints", &ChapterView::spawnPoints)
            .Field("enemiesRoot", &ChapterView::enemiesRoot)
            .Field("playerTransformPos", &ChapterView::playerTransformPos)
            .Field("playerMerchantTransformPos", &ChapterView::playerMerchantTransformPos)
            .Field("weaponMerchantTransformPos", &ChapterView::weaponMerchantTransformPos)
            .Field("navigationSurface", &ChapterView::navigationSurface)
            .Field("king", &ChapterView::king)
            .Field("upgradeViews", &ChapterView::upgradeViews)
            .Field("environmentSellers", &ChapterView::environmentSellers);
    }

private:
    static engine::Vec3 Mark(const engine::Ref<engine::Transform>& mark) {
        return mark ? mark->Position() : engine::Vec3{};
    }

    std::vector<engine::Ref<SpawnPoint>> spawnPoints;
    engine::Ref<engine::Transform> enemiesRoot;
    engine::Ref<engine::Transform> playerTransformPos;
    engine::Ref<engine::Transform> playerMerchantTransformPos;
    engine::Ref<engine::Transform> weaponMerchantTransformPos;
    engine::Ref<engine::NavMeshSurface> navigationSurface;
    engine::Ref<Environment::MerchantCharacter> king;
    std::vector<engine::Ref<engine::GameObject>> upgradeViews;
    std::vector<engine::Ref<EnvironmentSeller>> environmentSellers;
};

} // namespace Quorvane::View::Battle
