// The merchants' stalls as a player walks up to them with the stick, through the real frame loop on
// the shipped content: a foot on the front edge of a merchant's drawn ring opens its shop, and a
// stall stops him at its counter or at its sign, whichever side he walks into it from; he never
// ends up on the counter or inside the stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "Client/GameStateMachine/PrepareGameState.h"
#include "HubFixture.h"
#include "UI/Screens/PrepareScreen.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/GameplayCamera.h"
#include "View/Environment/Merchant.h"
#include "View/Environment/MerchantCharacter.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"

using namespace Quorvane;
using engine::Vec3;

namespace {

Vec3 Flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }

class MerchantStallTest : public QuorvaneTest::HubFixture {
protected:
    // A small step, so that a walk stops within a few centimetres of where it is meant to.
    MerchantStallTest() { options.fixedDt = 0.005f; }

    View::Environment::EnvironmentView& Environment() const { return *Controller().Environment(); }
    View::Characters::PlayerCharacter& Player() const { return *Environment().Player(); }
    Vec3 PlayerAt() const { return Player().GetTransform().Position(); }
    float BodyRadius() const { return Player().GetGameObject().GetComponent<engine::CharacterController>()->radius; }
    UI::PrepareScreen& Screen() const {
        return *dynamic_cast<Client::GameStateMachine::PrepareGameState*>(Controller().CurrentState())->Screen();
    }
    void RunFor(float seconds) { Frames(static_cast<int>(seconds / *options.fixedDt + 0.5f)); }

    // Pushes the stick so that the player walks along the flat world direction `way` (as the camera
    // turns it), until `arrived` or `seconds` are over; then lets go. Answers the highest the
    // player's feet went.
    float Walk(const Vec3& way, float seconds, const std::function<bool()>& arrived = [] { return false; }) {
        const engine::Transform& camera = View::Environment::GameplayCamera::Instance()->GetTransform();
        const Vec3 right = Flat(camera.Right()).Normalized();
        const Vec3 away = Flat(camera.Forward()).Normalized();
        const Vec3 w = Flat(way).Normalized();
        engine::Input& input = game->World().System<engine::Input>();
        input.SetAxes(engine::Dot(w, right), engine::Dot(w, away));
        float highest = PlayerAt().y;
        const float end = game->World().GameTime() + seconds;
        while (!arrived() && game->World().GameTime() < end) {
            game->Step();
            highest = std::max(highest, PlayerAt().y);
        }
        input.SetAxes(0, 0);
        Frames(2);
        return highest;
    }

    struct Stall {
        View::Environment::Merchant* merchant;
        Vec3 place;      // the merchant's feet
        Vec3 front;      // the way the merchant faces, flat: his counter and his ring lie this way
        Vec3 ring;       // the centre of the ring, on the ground
        float ringRadius;
        float counterFront; // how far before the merchant the counter ends, along front
        float signBack;     // how far behind him the sign's posts end
    };
    Stall StallOf(View::Environment::Merchant& merchant) const {
        Stall s{&merchant, Flat(merchant.GetTransform().Position()), Flat(merchant.GetTransform().Forward()).Normalized(), {}, 0, 0, 0};
        const engine::Transform& zone = merchant.Trigger()->GetTransform();
        s.ring = Flat(zone.Position());
        const engine::Transform* ring = zone.Find("Ring");
        s.ringRadius = ring->GetGameObject().GetComponent<engine::MeshFilter>()->mesh->GetBounds().extents.x * ring->LossyScale().x;
        const engine::Transform& figure = merchant.Character()->GetTransform();
        // The reach of a drawn part along front, from the corners of its mesh's own box.
        const auto along = [&](const char* path) {
            const engine::Transform& part = *figure.Find(path);
            const engine::Bounds b = part.GetGameObject().GetComponent<engine::MeshFilter>()->mesh->GetBounds();
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < 8; ++i) {
                const Vec3 local{i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y, i & 4 ? b.Max().z : b.Min().z};
                const float d = engine::Dot(Flat(part.TransformPoint(local)) - s.place, s.front);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            return std::pair{lo, hi};
        };
        s.counterFront = along("CounterTop").second;
        s.signBack = along("Sign/Post").first;
        return s;
    }
    bool ShopOpen(const View::Environment::Merchant& merchant) const {
        if (&merchant == Environment().WeaponsMerchant()) return Screen().WeaponsShopScreen()->GetGameObject().ActiveSelf();
        return Screen().PlayerUpgradesShopScreen()->GetGameObject().ActiveSelf();
    }
};

TEST_F(MerchantStallTest, AFootOnTheFrontEdgeOfTheRingOpensTheShop) {
    StartGame();
    for (View::Environment::Merchant* merchant : {Environment().WeaponsMerchant(), Environment().PlayerMerchant()}) {
        const Stall s = StallOf(*merchant);
        const std::string what = merchant->GetGameObject().Name();
        // Out in front of the ring, then straight at its centre until a foot is 5 cm onto its edge.
        Player().GetTransform().SetPosition(s.ring + s.front * (s.ringRadius + BodyRadius() + 1.0f));
        RunFor(0.1f);
        ASSERT_FALSE(ShopOpen(*merchant)) << what;
        const float stop = s.ringRadius + BodyRadius() - 0.05f;
        Walk(-s.front, 2.0f, [&] { return engine::Distance(Flat(PlayerAt()), s.ring) <= stop; });
        RunFor(0.1f);
        const float distance = engine::Distance(Flat(PlayerAt()), s.ring);
        ASSERT_LE(distance, stop) << what;
        ASSERT_GT(distance, stop - 0.06f) << what << ": the walk stopped at the edge";
        EXPECT_GT(distance, s.ringRadius) << what << ": only a foot is on the ring";
        EXPECT_TRUE(ShopOpen(*merchant)) << what << ": standing on the ring's edge opens the shop";

        Walk(s.front, 0.6f);
        EXPECT_FALSE(ShopOpen(*merchant)) << what << ": walking off closes it";
    }
}

TEST_F(MerchantStallTest, AStallStopsThePlayerAtItsCounterAndAtItsSign) {
    StartGame();
    for (View::Environment::Merchant* merchant : {Environment().WeaponsMerchant(), Environment().PlayerMerchant()}) {
        const Stall s = StallOf(*merchant);
        const std::string what = merchant->GetGameObject().Name();
        ASSERT_GT(s.counterFront, 0.5f) << what;
        ASSERT_LT(s.signBack, -0.5f) << what;

        // From the ring, straight at the merchant behind his counter.
        Player().GetTransform().SetPosition(s.ring);
        RunFor(0.1f);
        float highest = Walk(-s.front, 1.5f);
        float reached = engine::Dot(Flat(PlayerAt()) - s.place, s.front);
        EXPECT_GE(reached, s.counterFront + BodyRadius() - 0.1f) << what << ": stopped before the counter";
        EXPECT_LT(highest, 0.1f) << what << ": never up on the counter";

        // From behind, straight at the back of the stall.
        Player().GetTransform().SetPosition(s.place - s.front * (-s.signBack + BodyRadius() + 1.0f));
        RunFor(0.1f);
        highest = Walk(s.front, 1.5f);
        reached = engine::Dot(Flat(PlayerAt()) - s.place, s.front);
        EXPECT_LE(reached, s.signBack - BodyRadius() + 0.1f) << what << ": stopped behind the sign";
        EXPECT_LT(highest, 0.1f) << what;
    }
}

} // namespace
