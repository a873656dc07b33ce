/*
 * Ties the C++ classes of the game to the content loader, so that scenes and assets read from disk
 * can be turned into objects. One function does it all: it names the game's own classes one at a
 * time and calls group functions for the controls, the battle interface, the configuration and the
 * engine's modules. It keeps no state of its own and returns nothing; what it leaves behind is the
 * engine's registrations. The Game constructor calls it before it creates the content store and
 * loads the content, and that order has to stay.
 */
#include "App/ApplicationInitializer.h"
#include "App/Context/FirstSceneContext.h"
#include "App/Game.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/SoundManager.h"
#include "AnalyticsSystems/SocialSdkManager.h"
#include "Configuration/GameConfig.h"
#include "UI/Buttons/BounceClickAnimationButton.h"
#include "UI/Buttons/ClickSound.h"
#include "UI/Common/ScreenController.h"
#include "UI/Controls/ControlTypes.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Screens/DefeatScreen.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponInfoCard.h"
#include "UI/Shops/WeaponsScrollView.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "UI/Shops/ShopUpgradeEffect.h"
#include "UI/Shops/UpgradeButton.h"
#include "UI/Screens/Battle/BattleUiTypes.h"
#include "UI/Tools/CanvasTools.h"
#include "UI/Views/HeaderView.h"
#include "UI/Views/ItemInfoView.h"
#include "UI/Views/LevelsView.h"
#include "UI/Views/SoundToggle.h"
#include "View/Battle/ChapterView.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/Ragdoll.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "View/Environment/WorldLabel.h"
#include "View/Environment/MerchantCharacter.h"
#include "View/Tutorial/FirstSellerTutorialArrow.h"
#include "View/Tutorial/TutorialArrow.h"
#include "View/Tutorial/TutorialNavigator.h"
#include "View/Items/Coin.h"
#include "View/Items/RandomDropper.h"
#include "View/Pool/Vfx.h"
#include "View/Sounds/SoundCues.h"
#include "View/Weapons/DamageArea.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/ThrowingWeapon.h"
#include "View/Cameras/GameplayCameraFollow.h"
#include "View/Cameras/SightLine.h"
#include "View/Environment/FadingScenery.h"
#include "View/Environment/GameplayCamera.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "SimpleOutline/OutlineNormalsGenerator.h"
#include "engine/animation/Animation.h"
#include "engine/audio/Audio.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace Quorvane::App {

// Runs as the first step of the Game constructor, when neither the content store nor the world
// exists, so nothing called from here may rely on them. It runs once for each Game constructed: a
// process that makes two games one after the other goes through the whole list twice. A new
// component class needs its header included above and a line here, or a place in one of the group
// functions.
void RegisterGameTypes() {
    using namespace Quorvane::View;
    engine::RegisterType<ApplicationInitializer>();
    // The frame loop finds the gameplay controller through ScenesManager::Instance(). While there
    // is no instance that lookup gives null, so no battle is logged and the --battles and
    // --until-chapter goals do not advance.
    engine::RegisterType<ScenesManager>();
    engine::RegisterType<Context::FirstSceneContext>();
    engine::RegisterType<AnalyticsSystems::SocialSdkManager>();
    engine::RegisterType<UI::Common::ScreenController>();
    engine::RegisterType<UI::Tools::CanvasTools>();
    engine::RegisterType<UI::Buttons::ClickAnimationButton>();
    engine::RegisterType<UI::Buttons::BounceClickAnimationButton>();
    engine::RegisterType<UI::Views::HeaderView>();
    engine::RegisterType<UI::Views::ItemInfoView>();
    engine::RegisterType<UI::Views::LevelView>();
    engine::RegisterType<UI::Views::LevelsView>();
    engine::RegisterType<UI::Views::SoundToggle>();
    // This call and the next take no type argument: which classes they cover is decided where they
    // are defined, not in this list.
    UI::Controls::RegisterControlTypes();
    UI::RegisterBattleUiTypes();
    engine::RegisterType<UI::PrepareScreen>();
    engine::RegisterType<UI::BattleScreen>();
    engine::RegisterType<UI::ResultScreen>();
    engine::RegisterType<UI::DefeatScreen>();
    engine::RegisterType<UI::Popups::ChapterChangedPopup>();
    // The shop classes come from headers under UI/Shops but live in the UI::Controls namespace, so
    // the qualifier does not follow the folder.
    engine::RegisterType<UI::Controls::WeaponsShopScreen>();
    engine::RegisterType<UI::Controls::WeaponsScrollView>();
    engine::RegisterType<UI::Controls::WeaponInfoCard>();
    engine::RegisterType<UI::Controls::PlayerUpgradesShopScreen>();
    engine::RegisterType<UI::Controls::UpgradeButton>();
    engine::RegisterType<UI::Controls::ShopUpgradeEffect>();
    engine::RegisterType<Environment::EnvironmentView>();
    engine::RegisterType<Environment::Merchant>();
    engine::RegisterType<Environment::WorldLabel>();
    engine::RegisterType<Environment::MerchantCharacter>();
    engine::RegisterType<Tutorial::TutorialArrow>();
    engine::RegisterType<Tutorial::TutorialNavigator>();
    engine::RegisterType<Tutorial::FirstSellerTutorialArrow>();
    engine::RegisterType<Battle::ChapterView>();
    // SpawnPoint and EnvironmentSeller have no header of their own name among the includes; they
    // arrive through another one. The same goes for the projectiles, ThrowPattern and
    // RandomPointInCircle below, so check for such passengers before dropping an include.
    engine::RegisterType<Battle::SpawnPoint>();
    engine::RegisterType<Battle::EnvironmentSeller>();
    engine::RegisterType<Characters::PlayerCharacter>();
    engine::RegisterType<Characters::EnemyCharacter>();
    engine::RegisterType<Characters::CharacterSkin>();
    engine::RegisterType<Characters::Ragdoll>();
    engine::RegisterType<Characters::CharacterTriggerInterval>();
    engine::RegisterType<Weapons::MeleeWeapon>();
    engine::RegisterType<Weapons::ShootingWeapon>();
    engine::RegisterType<Weapons::ThrowingWeapon>();
    engine::RegisterType<Weapons::ShootingProjectile>();
    engine::RegisterType<Weapons::ThrowingProjectile>();
    engine::RegisterType<Weapons::ThrowPattern>();
    engine::RegisterType<Weapons::HitTrigger>();
    engine::RegisterType<Weapons::DamageArea>();
    engine::RegisterType<Coin>();
    engine::RegisterType<RandomPointInCircle>();
    engine::RegisterType<RandomDropper>();
    engine::RegisterType<Pool::Vfx>();
    // The engine's own types need registering as well. These calls need no world; the constructor
    // fetches the matching systems from it later.
    engine::RegisterRenderTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterNavigationTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    engine::RegisterType<Client::Controllers::SoundManager>();
    engine::RegisterType<UI::Buttons::ClickSound>();
    engine::RegisterType<Sounds::AttackSound>();
    engine::RegisterType<Sounds::EnableSound>();
    engine::RegisterType<Sounds::ImpactSound>();
    engine::RegisterType<Cameras::GameplayCameraFollow>();
    engine::RegisterType<Environment::GameplayCamera>();
    engine::RegisterType<Cameras::SightLine>();
    engine::RegisterType<Environment::FadingScenery>();
    engine::RegisterType<Pool::VfxManager>();
    engine::RegisterType<Pool::ProjectilesManager>();
    engine::RegisterType<Pool::DamageAreasManager>();
    engine::RegisterType<SimpleOutline::OutlineNormalsGenerator>();
    // Must be done before the constructor asks the content store for config/GameConfig.json as a
    // Configuration::GameConfig, which it does right after the content has been loaded and
    // checked.
    Configuration::RegisterTypes();
}

} // namespace Quorvane::App
