// Scenery between the camera and the player fades while it hides him, in the hub and in battles:
// the shipped game through the real frame loop, the player just beyond the forest tree that stands
// before the first gate. That tree is drawn in part, through the screen pattern, and nothing else
// is; once he walks off it comes back whole within a fifth of a second. On a gate's ring, the gate
// behind him stays whole.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Client/GameStateMachine/BattleGameState.h"
#include "HubFixture.h"
#include "View/Battle/ChapterView.h"
#include "View/Cameras/SightLine.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/FadingScenery.h"
#include "engine/render/Render.h"

using namespace Quorvane;
using engine::Vec3;
using View::Environment::FadingScenery;

namespace {

class SightLineTest : public QuorvaneTest::HubFixture {
protected:
    SightLineTest() { options.fixedDt = kDt; }

    View::Environment::EnvironmentView& Environment() const { return *Controller().Environment(); }
    FadingScenery& Piece(const std::string& path) const {
        engine::Transform* t = Environment().ChapterView()->GetTransform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return *t->GetGameObject().GetComponent<FadingScenery>();
    }
    void Put(const Vec3& at) { Environment().Player()->GetTransform().SetPosition(at); }
    void RunFor(float seconds) { Frames(static_cast<int>(seconds / kDt + 0.5f)); }

    // The pieces drawn in part now.
    std::set<std::string> FadedPieces() const {
        std::set<std::string> out;
        for (FadingScenery* piece : game->World().FindObjectsOfType<FadingScenery>()) {
            if (piece->IsFaded()) out.insert(piece->GetGameObject().Name());
        }
        return out;
    }

    // How the main camera's draw list draws a renderer's surface: the coverage it is drawn with
    // (1 in the whole pass), or nothing when it is not drawn.
    std::optional<float> DrawnCoverage(const engine::MeshRenderer& r) const {
        const engine::DrawList list = game->World().System<engine::RenderSystem>().BuildDrawList();
        const engine::Matrix4x4 model = engine::LocalToWorldMatrix(r.GetTransform());
        const auto same = [&](const engine::DrawItem& item) { return std::equal(model.m, model.m + 16, item.model.m); };
        for (const engine::CameraDraws& camera : list.cameras) {
            for (const auto& item : camera.opaque) {
                if (same(item)) return 1.0f;
            }
            for (const auto& item : camera.faded) {
                if (same(item)) return item.coverage;
            }
        }
        return std::nullopt;
    }
    void ExpectDrawnWith(FadingScenery& piece, float coverage, const std::string& what) const {
        std::vector<engine::MeshRenderer*> renderers;
        piece.GetGameObject().GetComponentsInChildren(renderers);
        ASSERT_FALSE(renderers.empty());
        for (const auto* r : renderers) {
            const std::optional<float> drawn = DrawnCoverage(*r);
            ASSERT_TRUE(drawn.has_value()) << what << ": " << r->GetGameObject().Name() << " is drawn";
            EXPECT_NEAR(*drawn, coverage, 1e-4f) << what << ": " << r->GetGameObject().Name();
        }
    }

    static constexpr float kDt = 0.02f;
};

TEST_F(SightLineTest, TheTreeBeforeTheGateFadesWhileItHidesThePlayerInTheHubAndInABattle) {
    for (const bool battle : {false, true}) {
        const std::string what = battle ? "in a battle" : "in the hub";
        game.reset(); // the running game holds the data folder
        StartGame();
        if (battle) {
            Controller().ChangeState(std::make_unique<Client::GameStateMachine::BattleGameState>(Controller()));
            Frames(2);
            ASSERT_NE(dynamic_cast<Client::GameStateMachine::BattleGameState*>(Controller().CurrentState()), nullptr);
        }
        const auto* sight = View::Cameras::SightLine::Instance();
        ASSERT_NE(sight, nullptr);
        FadingScenery& before = Piece("Walkable/Obstacles/Tree0"); // before the first gate, on the west
        FadingScenery& aside = Piece("Walkable/Obstacles/Tree1");  // before the second, on the east
        const Vec3 tree = before.GetTransform().Position();
        EXPECT_TRUE(FadedPieces().empty()) << what << ": at the start nothing hides the player";
        ExpectDrawnWith(before, 1.0f, what);

        // Just beyond the tree as the camera sees it: it stands on the line from the camera to him.
        Put(tree + Vec3{0, 0, 1.4f});
        RunFor(0.3f);
        EXPECT_EQ(FadedPieces(), (std::set<std::string>{"Tree0"})) << what << ": only the tree in the way";
        EXPECT_FLOAT_EQ(before.Coverage(), sight->fadedCoverage) << what;
        ExpectDrawnWith(before, sight->fadedCoverage, what);
        ExpectDrawnWith(aside, 1.0f, what);

        // Walked off: back to whole over the fade's time, not at once.
        Put(Environment().ChapterView()->PlayerPos());
        RunFor(sight->fadeDuration / 2);
        EXPECT_GT(before.Coverage(), sight->fadedCoverage + 0.1f) << what;
        EXPECT_LT(before.Coverage(), 0.9f) << what;
        RunFor(sight->fadeDuration / 2 + 2 * kDt);
        EXPECT_TRUE(FadedPieces().empty()) << what;
        ExpectDrawnWith(before, 1.0f, what);

        // On the ring before the middle gate, nothing between him and the camera: the gate behind him,
        // whose box holds the ring he stands on, stays whole.
        Put(Environment().ChapterView()->SpawnPoints()[2]->GetTransform().Position());
        RunFor(0.3f);
        EXPECT_TRUE(FadedPieces().empty()) << what << ": the gate behind him stays whole";
    }
}

// The tests of the line itself. A box meets it where it stands between, or comes within the line's
// thickness of it; not before it, nor beside it beyond the thickness. A part's round (the ellipsoid
// in its box, grown by the thickness) is what the sight line takes for a part: it misses the empty
// corner over a pine's shoulder that the box still holds.
TEST(SightLineGeometryTest, ABoxAndAPartsRoundMeetTheThickenedLineOnlyWhereTheyStandBetween) {
    const engine::Bounds box{{0, 1, 0}, {1, 1, 1}};
    struct Case {
        const char* what;
        Vec3 from, to;
        bool box, round;
    };
    const Case cases[] = {
        {"through the middle", {0, 1, -10}, {0, 1, 3}, true, true},
        {"ends inside it", {0, 10, -10}, {0, 0.9f, 0.5f}, true, true},
        {"ends before it", {0, 10, -10}, {0, 5, -4}, false, false},
        {"passes beside within the thickness", {1.4f, 1, -10}, {1.4f, 1, 10}, true, true},
        {"passes beside beyond it", {1.6f, 1, -10}, {1.6f, 1, 10}, false, false},
        {"passes over it", {0, 2.6f, -10}, {0, 2.6f, 10}, false, false},
        {"grazes the top corner", {-10, 2.35f, 1.35f}, {10, 2.35f, 1.35f}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(View::Cameras::SightLine::SegmentMeetsBox(c.from, c.to, 0.5f, box), c.box) << c.what;
        EXPECT_EQ(View::Cameras::SightLine::SegmentMeetsRound(c.from, c.to, 0.5f, box), c.round) << c.what;
    }
}

} // namespace
