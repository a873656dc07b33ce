#include "Autoplay/AutoplayInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/GameConfig.h"
#include "Configuration/WeaponConfig.h"
#include "Model/RootModel.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/GameplayCamera.h"
#include "View/Characters/CharacterAnimation.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Environment/Merchant.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Weapons/DamageArea.h"
#include "View/Weapons/ShootingProjectile.h"
#include "View/Weapons/ThrowingProjectile.h"
#include "View/Weapons/Weapon.h"
#include "engine/core/Layers.h"
#include "engine/animation/Animation.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace Quorvane::Autoplay {

namespace {

using engine::Vec3;

// Frames between two taps: a tap is pressed in one frame and released in the next, and the
// interface answers a frame later still.
constexpr int kTapFrames = 4;
// A carousel glides to the next card before its buttons are the focused card's.
constexpr int kScrollFrames = 40;
// Presses that took no coins before the bot gives up shopping for the visit (a control it
// misread, a price it cannot pay after all).
constexpr int kMaxRefusedTaps = 3;
// Axes are sent in steps of this size: what a recording writes stays short, and it changes
// nothing a player would notice.
constexpr float kStickStep = 0.01f;

float Quantised(float v) {
    const float q = std::round(v / kStickStep) * kStickStep;
    return q == 0.0f ? 0.0f : q; // never "-0.00"
}

const Client::Controllers::GameController* Game() {
    const App::ScenesManager* scenes = App::ScenesManager::Instance();
    const auto* logic = scenes ? dynamic_cast<const App::Logic::FirstSceneLogic*>(scenes->CurrentLogic()) : nullptr;
    return logic ? &logic->GameController() : nullptr;
}

const UI::PrepareScreen* Prepare() {
    const UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    return screens ? dynamic_cast<const UI::PrepareScreen*>(screens->CurrentScreen()) : nullptr;
}

bool Shown(const engine::Component* view) { return view && view->GetGameObject().ActiveInHierarchy(); }

engine::LayerMask PlayerSide() { return engine::Layers::MaskOf(engine::Layers::NameToLayer("Player")); }

// Whether a character is in (or going into) one of its attack animations: the wind-up a player
// sees before the blow.
bool Swinging(const View::Characters::Character& character) {
    const View::Characters::CharacterSkin* skin = character.Skin();
    const View::Characters::CharacterAnimation* animation = skin ? skin->Animation() : nullptr;
    const engine::Animator* animator = animation ? animation->GetAnimator() : nullptr;
    if (!animator) return false;
    const auto attack = [](const std::string& state) { return state.rfind("Attack", 0) == 0; };
    return attack(animator->CurrentStateName()) || (animator->IsInTransition() && attack(animator->NextStateName()));
}

// Where to walk to reach a merchant's zone: the zone itself from in front of the stall, else first
// around the stall's side, as a person walks round a counter rather than into it.
Vec3 ApproachTo(const View::Environment::Merchant& merchant, const Vec3& player) {
    const Vec3 stall = merchant.GetTransform().Position();
    const View::Characters::CharacterTriggerInterval* trigger = merchant.Trigger();
    if (!trigger) return stall;
    const Vec3 zone = trigger->GetTransform().Position();
    const Vec3 toZone{zone.x - stall.x, 0.0f, zone.z - stall.z};
    const float reach = toZone.Length();
    if (reach < 1e-3f) return zone;
    const Vec3 front = toZone / reach;
    const Vec3 side{-front.z, 0.0f, front.x};
    const Vec3 off{player.x - stall.x, 0.0f, player.z - stall.z};
    const float ahead = off.x * front.x + off.z * front.z;
    const float aside = off.x * side.x + off.z * side.z;
    if (ahead >= 0.7f * reach) return zone;
    constexpr float kPastTheStall = 2.8f;
    const float way = aside < 0.0f ? -kPastTheStall : kPastTheStall;
    // Beside the stall first; once clear of it, on to in front of it.
    if (std::fabs(aside) < kPastTheStall - 0.4f) return stall + side * way + front * ahead;
    return stall + side * way + front * (reach + 1.0f);
}

} // namespace

AutoplayInput::AutoplayInput(Policy policy_, TapPoint tapPoint_) : policy(policy_), tapPoint(std::move(tapPoint_)) {}

void AutoplayInput::Poll(std::int64_t frame, engine::IInputSink& sink) {
    if (!handedBack) Think(frame);
    if (!lines.empty()) {
        engine::ScriptedInput script = engine::ScriptedInput::Parse(lines, {}, "<autoplay>");
        script.SetTapResolver(tapPoint);
        scripts.push_back(std::move(script));
        lines.clear();
    }
    for (engine::ScriptedInput& script : scripts) script.Poll(frame, sink);
    std::erase_if(scripts, [](const engine::ScriptedInput& script) { return script.Finished(); });
}

bool AutoplayInput::CanTap(std::int64_t frame, std::string_view name) const {
    return frame >= nextTapFrame && tapPoint && tapPoint(name).has_value();
}

void AutoplayInput::Tap(std::int64_t frame, std::string_view name, int waitFrames) {
    lines.append(std::to_string(frame)).append(" tap ").append(name).append("\n");
    ++linesWritten;
    nextTapFrame = frame + waitFrames;
}

void AutoplayInput::Stick(std::int64_t frame, const Vec3& ground) {
    // The joystick's axes are turned by the camera's heading before they move the player: turned
    // back here, the player walks where the bot means.
    Vec3 stick = ground;
    if (const View::Environment::GameplayCamera* camera = View::Environment::GameplayCamera::Instance()) {
        const float yaw = camera->GetTransform().Rotation().EulerAngles().y;
        stick = engine::Quat::AngleAxis(-yaw, Vec3::Up()) * ground;
    }
    const float h = Quantised(std::clamp(stick.x, -1.0f, 1.0f));
    const float v = Quantised(std::clamp(stick.z, -1.0f, 1.0f));
    if (h == stickH && v == stickV) return;
    stickH = h;
    stickV = v;
    char line[64];
    std::snprintf(line, sizeof line, "%lld axis %.2f %.2f\n", static_cast<long long>(frame), static_cast<double>(h), static_cast<double>(v));
    lines.append(line);
    ++linesWritten;
}

void AutoplayInput::Think(std::int64_t frame) {
    const Client::Controllers::GameController* game = Game();
    if (!game || !game->Environment()) return;
    // The chapter's popup covers whatever state is under it.
    if (CanTap(frame, "Continue")) {
        Stick(frame, {});
        Tap(frame, "Continue", kTapFrames);
        return;
    }
    const Client::GameStateMachine::GameState* state = game->CurrentState();
    if (dynamic_cast<const Client::GameStateMachine::BattleGameState*>(state)) {
        Battle(frame, *game);
    } else if (dynamic_cast<const Client::GameStateMachine::PrepareGameState*>(state)) {
        if (state != visit) {
            visit = state;
            coinsBeforeTap = -1;
            refusedTaps = 0;
            scrollTaps = 0;
            focused.clear();
            doneShopping = false;
        }
        Hub(frame, *game);
    } else {
        Stick(frame, {});
        // The result screen's one button goes back to the hub (a defeat goes back by itself).
        if (CanTap(frame, "Menu")) Tap(frame, "Menu", kTapFrames);
    }
}

std::optional<Sight> AutoplayInput::LookAtBattle(const Client::Controllers::GameController& game) {
    const View::Environment::EnvironmentView* environment = game.Environment();
    const View::Characters::PlayerCharacter* player = environment ? environment->Player() : nullptr;
    const Client::Battle::EnemiesManager* enemies = game.BattleController().EnemiesManager();
    if (!player || !enemies) return std::nullopt;
    Sight sight;
    sight.player = player->GetTransform().Position();
    if (const View::Weapons::Weapon* weapon = player->CurrentWeapon()) sight.weaponReach = weapon->AttackDistance();
    for (const auto& ref : enemies->Enemies()) {
        const View::Characters::Character* foe = ref.Get();
        if (!foe || foe->IsDead() || !foe->GetGameObject().ActiveInHierarchy()) continue;
        Sight::Foe seen{foe->GetTransform().Position()};
        if (const View::Weapons::Weapon* weapon = foe->CurrentWeapon()) seen.reach = weapon->AttackDistance();
        seen.swinging = Swinging(*foe);
        sight.foes.push_back(seen);
    }
    const engine::LayerMask playerSide = PlayerSide();
    if (View::Pool::ProjectilesManager* projectiles = View::Pool::ProjectilesManager::Instance()) {
        for (const auto& ref : projectiles->GetPool().Active()) {
            const engine::Component* projectile = ref.Get();
            if (!projectile || !projectile->GetGameObject().ActiveInHierarchy()) continue;
            if (const auto* shot = dynamic_cast<const View::Weapons::ShootingProjectile*>(projectile)) {
                if ((shot->Mask() & playerSide) && !shot->IsDestroyed())
                    sight.shots.push_back({shot->GetTransform().Position(), shot->GetTransform().Forward()});
            } else if (const auto* throw_ = dynamic_cast<const View::Weapons::ThrowingProjectile*>(projectile)) {
                if ((throw_->Mask() & playerSide) && !throw_->IsDestroyed())
                    sight.landings.push_back({throw_->Destination(), throw_->ExplosionRadius()});
            }
        }
    }
    if (View::Pool::DamageAreasManager* areas = View::Pool::DamageAreasManager::Instance()) {
        for (const auto& ref : areas->GetPool().Active()) {
            const auto* area = dynamic_cast<const View::Weapons::DamageArea*>(ref.Get());
            if (!area || area->IsDestroyed() || !(area->Mask() & playerSide) || !area->GetGameObject().ActiveInHierarchy()) continue;
            Sight::Fire fire{area->GetTransform().Position()};
            // The scorch on the ground shows the square the trigger covers.
            if (const auto* box = area->GetGameObject().GetComponent<engine::BoxCollider>()) {
                const Vec3 scale = area->GetTransform().LossyScale();
                fire.centre = fire.centre + box->center;
                fire.halfWidth = 0.5f * box->size.x * std::fabs(scale.x);
                fire.halfDepth = 0.5f * box->size.z * std::fabs(scale.z);
            }
            sight.fires.push_back(fire);
        }
    }
    if (const View::Battle::ChapterView* chapter = environment->ChapterView()) {
        sight.middle = chapter->PlayerPos();
        // The enemies come in at the ground's edge.
        float edge = 0.0f;
        for (const auto& point : chapter->SpawnPoints()) {
            if (const View::Battle::SpawnPoint* p = point.Get()) {
                const Vec3 off = p->GetTransform().Position() - sight.middle;
                edge = std::max(edge, std::hypot(off.x, off.z));
            }
        }
        if (edge > 0.0f) sight.roam = std::max(4.0f, 0.7f * edge);
    }
    return sight;
}

void AutoplayInput::Battle(std::int64_t frame, const Client::Controllers::GameController& game) {
    if (!Moves(policy)) {
        Stick(frame, {});
        return;
    }
    const std::optional<Sight> sight = LookAtBattle(game);
    if (!sight) {
        Stick(frame, {});
        return;
    }
    Stick(frame, Steer(*sight, steer, engine::World::Current().DeltaTime()));
}

bool AutoplayInput::WalkTo(std::int64_t frame, const Client::Controllers::GameController& game, const Vec3& to, float within) {
    const View::Characters::PlayerCharacter* player = game.Environment()->Player();
    if (!player) return false;
    const Vec3 at = player->GetTransform().Position();
    const Vec3 way{to.x - at.x, 0.0f, to.z - at.z};
    const float distance = way.Length();
    if (distance <= within) {
        Stick(frame, {});
        return true;
    }
    Stick(frame, way / distance);
    return false;
}

void AutoplayInput::Hub(std::int64_t frame, const Client::Controllers::GameController& game) {
    const UI::PrepareScreen* screen = Prepare();
    const View::Environment::EnvironmentView& environment = *game.Environment();
    if (!screen) {
        Stick(frame, {});
        return;
    }
    const UI::Controls::WeaponsShopScreen* weaponsShop = screen->WeaponsShopScreen();
    const bool weaponsOpen = Shown(weaponsShop);
    const bool upgradesOpen = Shown(screen->PlayerUpgradesShopScreen());
    const Model::RootModel& model = game.Model();
    const int coins = model.Inventory().GetItemAmount(Model::ItemType::Soft);

    // A press that took no coins (and changed no weapon) was refused.
    if (coinsBeforeTap >= 0 && frame >= nextTapFrame) {
        if (coins >= coinsBeforeTap) ++refusedTaps;
        coinsBeforeTap = -1;
        if (refusedTaps >= kMaxRefusedTaps) doneShopping = true;
    }
    std::optional<Purchase> next = doneShopping ? std::nullopt : NextPurchase(policy, game.Config(), model);
    if (next) {
        const View::Environment::Merchant* merchant = next->AtWeaponsMerchant() ? environment.WeaponsMerchant() : environment.PlayerMerchant();
        const bool open = next->AtWeaponsMerchant() ? weaponsOpen : upgradesOpen;
        if (!merchant) {
            doneShopping = true;
            return;
        }
        if (!open) {
            // The shop opens as the player steps into the merchant's zone, the mark on the floor
            // in front of the stall.
            WalkTo(frame, game, ApproachTo(*merchant, environment.Player()->GetTransform().Position()), 0.3f);
            return;
        }
        Stick(frame, {});
        if (frame < nextTapFrame) return;
        std::string control;
        switch (next->kind) {
        case Purchase::Kind::Health: control = "HealthButton"; break;
        case Purchase::Kind::Speed: control = "SpeedButton"; break;
        default:
            if (weaponsShop->FocusedWeaponId() != focused) {
                // A gliding carousel passes cards on its way: the bot reads it once it rests.
                focused = weaponsShop->FocusedWeaponId();
                nextTapFrame = std::max(nextTapFrame, frame + kScrollFrames);
                return;
            }
            if (focused != next->weaponId) {
                // The cards stand in the order the weapons are listed.
                const auto& weapons = game.Config().Weapons();
                const auto place = [&](const std::string& id) {
                    return std::find_if(weapons.begin(), weapons.end(), [&](const auto& w) { return w->Id() == id; }) - weapons.begin();
                };
                const char* button = place(focused) < place(next->weaponId) ? "NextButton" : "PreviousButton";
                if (CanTap(frame, button) && ++scrollTaps <= 2 * static_cast<int>(weapons.size())) Tap(frame, button, kScrollFrames);
                else doneShopping = true;
                return;
            }
            if (next->kind == Purchase::Kind::BuyWeapon) control = "BuyButton";
            else if (next->kind == Purchase::Kind::EquipWeapon) control = "EquipButton";
            else if (const Configuration::WeaponConfig* weapon = game.Config().FindWeapon(next->weaponId)) {
                control = "UpgradeButton";
                for (const char c : weapon->Name()) {
                    if (std::isalnum(static_cast<unsigned char>(c))) control += c;
                }
            }
        }
        if (control.empty() || !CanTap(frame, control)) {
            if (++refusedTaps >= kMaxRefusedTaps) doneShopping = true;
            nextTapFrame = frame + kTapFrames;
            return;
        }
        // Equipping is free: it is seen in the held weapon, not in the coins.
        if (next->kind != Purchase::Kind::EquipWeapon) coinsBeforeTap = coins;
        Tap(frame, control, kTapFrames);
        return;
    }
    // Done: away from the stall (its panel covers the start button), then into the battle.
    if (weaponsOpen || upgradesOpen) {
        if (const View::Battle::ChapterView* chapter = environment.ChapterView()) WalkTo(frame, game, chapter->PlayerPos(), 0.3f);
        return;
    }
    Stick(frame, {});
    if (CanTap(frame, "StartButton")) Tap(frame, "StartButton", kTapFrames);
}

} // namespace Quorvane::Autoplay
