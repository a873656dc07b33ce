// A fight on the shipped templates: the content world with the model, the pools the weapons take
// from and a floor with a navigation surface; the hub's player armed with a shipped weapon, enemies
// of the shipped kinds facing it, and the battle's per-frame work ticked where the battle state
// ticks it, in Update inside the real frame loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Weapons/Weapon.h"
#include "support/ContentWorld.h"
#include "support/UpdateTicker.h"

namespace QuorvaneTest {

template <typename Param>
class FightFixture : public ContentWorldTest<::testing::TestWithParam<Param>> {
protected:
    // floorSide: the side of the square floor the fight stands on.
    explicit FightFixture(float floorSide_ = 60.0f) : floorSide(floorSide_) {}

    void SetUp() override {
        engine::RegisterType<UpdateTicker>();
        this->BindModel();
        this->WeaponPools();
        ASSERT_TRUE(this->NavigableFloor(floorSide));
    }

    // The hub's player at the origin, holding the shipped weapon of that name (none when empty).
    Quorvane::View::Characters::PlayerCharacter& ArmedPlayer(const std::string& weapon) {
        auto& player = this->SpawnPlayer();
        if (!weapon.empty()) {
            player.SetWeapon(*this->Template("templates/weapons/" + weapon + ".json").template GetComponent<Quorvane::View::Weapons::Weapon>());
        }
        return player;
    }

    // An enemy of the shipped kind at `at`, facing the origin, not yet set up.
    Quorvane::View::Characters::EnemyCharacter& PlaceEnemy(const std::string& kind, const engine::Vec3& at) {
        engine::GameObject& object = this->world->Instantiate(this->Template("templates/enemies/" + kind + ".json"), at,
                                                              engine::Quat::LookRotation(-at.Normalized(), engine::Vec3::Up()));
        return *object.template GetComponent<Quorvane::View::Characters::EnemyCharacter>();
    }

    // Runs `tick` every frame from the next one on, as the battle state runs its attack controllers.
    void TickEachFrame(std::function<void()> tick) {
        this->world->CreateObject("Battle").template AddComponent<UpdateTicker>().tick = std::move(tick);
    }

private:
    float floorSide;
};

} // namespace QuorvaneTest
