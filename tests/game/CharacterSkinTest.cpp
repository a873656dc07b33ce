// The figures as the characters use them: weapons on the skin's mounts, the animation parameters,
// the outline, the fade-in, the death colour, the blink, the random swings and the ragdoll. They run
// on the shipped figure templates and animation controller, through the real frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "View/Characters/CharacterAnimation.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/Ragdoll.h"
#include "View/Weapons/Weapon.h"
#include "engine/animation/Animation.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/ScratchDir.h"
#include "support/ContentWorld.h"
#include "tests/fixtures/config/ConfigFixture.h"

using namespace Quorvane::View::Characters;
using Quorvane::View::Weapons::Weapon;
using Quorvane::View::Weapons::WeaponFormat;
using engine::Quat;
using engine::Vec3;

namespace {

// Sixty frames make one second, so the waits below read directly as time: Frames(60) is 1 s,
// Frames(30) is half of one.
constexpr float kDt = 1.0f / 60.0f;

class FigureTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    FigureTest() { step = kDt; }

    EnemyCharacter& Spawn(const std::string& path = "templates/enemies/Melee.json") {
        engine::GameObject& object = world->Instantiate(*store->LoadTemplate(path));
        auto* character = object.GetComponent<EnemyCharacter>();
        EXPECT_NE(character, nullptr);
        EXPECT_NE(character->Skin(), nullptr);
        character->Skin()->Setup();
        return *character;
    }
    const Weapon& WeaponTemplate(const std::string& name) {
        return *store->LoadTemplate("templates/weapons/" + name + ".json")->GetComponent<Weapon>();
    }
    static engine::Animator& AnimatorOf(const Character& c) { return *c.Skin()->GetAnimator(); }
};

// --- weapons on the mounts ---

TEST_F(FigureTest, SetWeaponMountsByKindSetsThePoseAndAnnouncesItOnce) {
    struct Case {
        const char* weapon;
        WeaponFormat format;
        // A pointer to the accessor of the expected mount, called on the enemy's own skin further
        // down. The table can't hold the transform itself because the figure doesn't exist yet.
        engine::Transform* (CharacterSkin::*mount)() const;
        const char* pose;
    };
    const Case cases[] = {{"Sword", WeaponFormat::Melee, &CharacterSkin::MeleeRoot, "IdleMelee"},
                          {"Axe", WeaponFormat::Throwing, &CharacterSkin::ThrowingRoot, "IdleThrowing"},
                          {"Staff", WeaponFormat::Stave, &CharacterSkin::StaveRoot, "IdleStave"},
                          {"Bow", WeaponFormat::Bow, &CharacterSkin::BowRoot, "IdleBow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        EnemyCharacter& enemy = Spawn();
        int changed = 0;
        // Subscribed before the weapon is set. The count is checked again after a second of
        // frames, so an announcement repeated later would fail too.
        enemy.WeaponChanged.Subscribe([&] { ++changed; });
        const Weapon& weaponTemplate = WeaponTemplate(c.weapon);
        // Guards the table: if the shipped weapon had another format, the checks of mount and pose
        // below would test the wrong thing.
        ASSERT_EQ(weaponTemplate.Format(), c.format);
        enemy.SetWeapon(weaponTemplate);
        ASSERT_NE(enemy.CurrentWeapon(), nullptr);
        engine::Transform* mount = (enemy.Skin()->*c.mount)();
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(enemy.CurrentWeapon()->GetTransform().Parent(), mount);
        // The parameter carries the numeric value of the enum, so the animation controller's
        // conditions depend on those values; renumbering WeaponFormat would choose other states.
        EXPECT_EQ(AnimatorOf(enemy).GetInteger("WeaponFormat"), static_cast<int>(c.format));
        EXPECT_TRUE(AnimatorOf(enemy).GetBool("ChangeWeapon"));
        EXPECT_EQ(changed, 1);
        world->Frame(kDt);
        // One frame only starts the transition, so Equip is still the next state and not yet the
        // current one. The 60 frames after this let it finish and pass on to the idle pose.
        EXPECT_EQ(AnimatorOf(enemy).NextStateName(), "Equip");
        EXPECT_FALSE(AnimatorOf(enemy).GetBool("ChangeWeapon")); // taken by the transition
        Frames(60);
        EXPECT_EQ(AnimatorOf(enemy).CurrentStateName(), c.pose);
        EXPECT_EQ(changed, 1);
        // The destruction is carried out within the following frame, so the next case starts
        // without this enemy.
        world->Destroy(enemy.GetGameObject());
        world->Frame(kDt);
    }
}

TEST_F(FigureTest, AWeaponOfNoKindGoesToTheSceneRootAndTheAnimationGetsKindZero) {
    QuorvaneTest::ScratchDir dir;
    QuorvaneTest::WriteText(dir.path / "Fists.json",
                            R"({"kind": "template", "root": {"name": "Fists", "components": [{"type": "MeleeWeapon", "fields": {"format": 0}}]}})");
    // A separate store on the scratch directory, holding just the written template. It is declared
    // after the directory and therefore goes before the directory does.
    engine::ContentStore own(dir.path, QuorvaneTest::GameLayerNames());
    EnemyCharacter& enemy = Spawn();
    // The sword first gives the parameter a non-zero kind. The 0 found at the end must then have
    // been written by the second weapon and can't be a leftover default.
    enemy.SetWeapon(WeaponTemplate("Sword"));
    enemy.SetWeapon(*own.LoadTemplate("Fists.json")->GetComponent<Weapon>());
    EXPECT_EQ(enemy.CurrentWeapon()->GetTransform().Parent(), nullptr);
    EXPECT_EQ(AnimatorOf(enemy).GetInteger("WeaponFormat"), 0);
}

TEST_F(FigureTest, ASecondWeaponReplacesTheFirstAtTheEndOfTheFrame) {
    EnemyCharacter& enemy = Spawn();
    enemy.SetWeapon(WeaponTemplate("Sword"));
    Frames(2);
    // A Ref turns false once its object is destroyed, which a raw pointer could not tell.
    const engine::Ref<Weapon> first(enemy.CurrentWeapon());
    int changed = 0;
    enemy.WeaponChanged.Subscribe([&] { ++changed; });
    enemy.SetWeapon(WeaponTemplate("Bow"));
    EXPECT_TRUE(first) << "still readable until the end of the frame";
    EXPECT_NE(enemy.CurrentWeapon(), first.Get());
    EXPECT_EQ(changed, 1);
    world->Frame(kDt);
    EXPECT_FALSE(first);
    // The old weapon leaves its mount only when it is really destroyed, so the count of children
    // is right after the frame and not directly after SetWeapon.
    EXPECT_EQ(enemy.Skin()->MeleeRoot()->ChildCount(), 0);
    EXPECT_EQ(enemy.Skin()->BowRoot()->ChildCount(), 1);
}

TEST_F(FigureTest, EveryAttackOfTheWeaponPlaysTheAttackOfItsKind) {
    const std::pair<const char*, const char*> cases[] = {{"Sword", "AttackMelee"}, {"Axe", "AttackThrow"},
                                                        {"Staff", "AttackCast"}, {"Bow", "AttackShoot"}};
    for (const auto& [weapon, state] : cases) {
        SCOPED_TRACE(weapon);
        EnemyCharacter& enemy = Spawn();
        enemy.SetWeapon(WeaponTemplate(weapon));
        // Lets Equip run out and the idle pose settle, so the attack starts from the weapon's own
        // pose and not in the middle of a change.
        Frames(60);
        // The weapon's event is the link to the animation: raising it by hand must set the Attack
        // trigger without any call from the character. Which attack state follows is then chosen
        // by the weapon's kind.
        enemy.CurrentWeapon()->Attacked.Raise();
        EXPECT_TRUE(AnimatorOf(enemy).GetBool("Attack"));
        world->Frame(kDt);
        EXPECT_EQ(AnimatorOf(enemy).NextStateName(), state);
        world->Destroy(enemy.GetGameObject());
        world->Frame(kDt);
    }
}

TEST_F(FigureTest, SetSkinClonesTheWeaponOntoTheNewSkinAndDropsTheOld) {
    EnemyCharacter& enemy = Spawn();
    enemy.SetWeapon(WeaponTemplate("Staff"));
    Frames(2);
    // The old skin and weapon are held by Ref because the test later needs to see them die. The
    // parent is read now, while the old skin is still attached.
    const engine::Ref<CharacterSkin> oldSkin(enemy.Skin());
    const engine::Ref<Weapon> oldWeapon(enemy.CurrentWeapon());
    engine::Transform* parent = oldSkin->GetTransform().Parent();
    int changed = 0;
    enemy.WeaponChanged.Subscribe([&] { ++changed; });

    enemy.SetSkin(*store->LoadTemplate("templates/figures/EnemyBig.json")->GetComponent<CharacterSkin>());
    CharacterSkin* skin = enemy.Skin();
    ASSERT_NE(skin, oldSkin.Get());
    EXPECT_EQ(skin->GetTransform().Parent(), parent);
    EXPECT_NE(skin->Animation(), nullptr) << "the new skin is set up";
    ASSERT_NE(enemy.CurrentWeapon(), nullptr) << "the held weapon is copied, components and all";
    ASSERT_NE(enemy.CurrentWeapon(), oldWeapon.Get());
    EXPECT_EQ(enemy.CurrentWeapon()->GetTransform().Parent(), skin->StaveRoot());
    EXPECT_EQ(enemy.CurrentWeapon()->Format(), WeaponFormat::Stave);
    // The new figure has an animator of its own that knows nothing of the staff, so the kind has
    // to be handed over again; 3 is the value of Stave.
    EXPECT_EQ(AnimatorOf(enemy).GetInteger("WeaponFormat"), 3);
    EXPECT_EQ(changed, 1);
    world->Frame(kDt);
    EXPECT_FALSE(oldSkin);
    EXPECT_FALSE(oldWeapon);
    // The old weapon hung below the old skin and goes down with it. A weapon merely pointed at, or
    // cloned under the old mounts, would be gone by now.
    ASSERT_TRUE(enemy.CurrentWeapon()) << "the copy outlives the old weapon";
    // The clone answers the new skin: its attacks play there.
    enemy.CurrentWeapon()->Attacked.Raise();
    EXPECT_TRUE(AnimatorOf(enemy).GetBool("Attack"));
}

// --- materials ---

std::vector<engine::Renderer*> RenderersOf(const CharacterSkin& skin) {
    std::vector<engine::Renderer*> out;
    // The order of the skin's list is kept, so two lists taken from the same skin can be compared
    // index by index.
    for (const auto& r : skin.Renderers()) out.push_back(r.Get());
    return out;
}

// Works on the templates themselves, with nothing spawned. The other tests and the skin's outline
// calls depend on what is checked here: the look at index 0, the outline at index 1.
TEST_F(FigureTest, EveryShippedFigureHasTwoMaterialsOnEveryRendererAndAllItsMounts) {
    for (const char* figure : {"Player", "EnemyMelee", "EnemyRange", "EnemyBig", "EnemyBoss1", "EnemyBoss2"}) {
        SCOPED_TRACE(figure);
        const auto* skin = store->LoadTemplate(std::string("templates/figures/") + figure + ".json")->GetComponent<CharacterSkin>();
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(skin->MeleeRoot(), nullptr);
        EXPECT_NE(skin->ThrowingRoot(), nullptr);
        EXPECT_NE(skin->StaveRoot(), nullptr);
        EXPECT_NE(skin->BowRoot(), nullptr);
        EXPECT_NE(skin->GetRagdoll(), nullptr);
        EXPECT_GE(skin->Renderers().size(), 15u);
        std::vector<engine::MeshRenderer*> meshRenderers;
        skin->GetGameObject().GetComponentsInChildren(meshRenderers, true);
        // A renderer missing from the skin's list would be passed over by the calls that work
        // through it: its outline would stay and it would not fade in or take the death colour.
        EXPECT_EQ(skin->Renderers().size(), meshRenderers.size()) << "every renderer of the model is listed";
        for (engine::Renderer* r : RenderersOf(*skin)) {
            // An ASSERT, since the lines below index the second material.
            ASSERT_EQ(r->SharedMaterials().size(), 2u) << r->GetGameObject().Name();
            EXPECT_FALSE(r->SharedMaterials()[0]->IsOutline());
            EXPECT_TRUE(r->SharedMaterials()[1]->IsOutline());
        }
    }
}

TEST_F(FigureTest, RemoveAndEnableOutlineChangeIndexOneOnEveryRenderer) {
    CharacterSkin& skin = *Spawn().Skin();
    std::map<engine::Renderer*, engine::MaterialPtr> looks;
    // Keeps the shared pointer and not just the colour, so the later comparison proves that the
    // same material is back and not a copy of it.
    for (engine::Renderer* r : RenderersOf(skin)) looks[r] = r->SharedMaterials()[0];
    skin.RemoveOutline();
    for (engine::Renderer* r : RenderersOf(skin)) {
        ASSERT_EQ(r->SharedMaterials().size(), 1u);
        EXPECT_EQ(r->SharedMaterials()[0], looks[r]);
    }
    skin.EnableOutline();
    skin.EnableOutline(); // twice: still one outline
    for (engine::Renderer* r : RenderersOf(skin)) {
        ASSERT_EQ(r->SharedMaterials().size(), 2u);
        EXPECT_EQ(r->SharedMaterials()[0], looks[r]);
        EXPECT_TRUE(r->SharedMaterials()[1]->IsOutline());
    }
}

TEST_F(FigureTest, FadeInEndsOnEachRenderersOwnLookWithTheOutline) {
    CharacterSkin& skin = *Spawn().Skin();
    std::map<engine::Renderer*, engine::MaterialPtr> looks;
    // Counts distinct looks by red and green. With more than three of them, a fade that ended by
    // giving one common material to the whole figure could not pass.
    std::set<std::string> colours;
    for (engine::Renderer* r : RenderersOf(skin)) {
        looks[r] = r->SharedMaterials()[0];
        colours.insert(std::to_string(looks[r]->color.r) + "," + std::to_string(looks[r]->color.g));
    }
    ASSERT_GT(colours.size(), 3u) << "a figure of many colours";

    skin.FadeIn();
    // Checked before any frame has run: FadeIn itself swaps in a blended material of the
    // renderer's own colour with alpha 0, so the figure can't flash up opaque for a frame.
    for (engine::Renderer* r : RenderersOf(skin)) {
        ASSERT_EQ(r->SharedMaterials().size(), 1u) << "no outline while fading in";
        EXPECT_TRUE(r->SharedMaterials()[0]->IsBlended());
        EXPECT_FLOAT_EQ(r->SharedMaterials()[0]->color.a, 0.0f);
        EXPECT_FLOAT_EQ(r->SharedMaterials()[0]->color.r, looks[r]->color.r);
    }
    // Rounded up to whole frames. A duration of 0.99 s would give 59.4, so 60: 30 frames to the
    // middle, then the other 30 and 2 to spare for the step that restores the looks.
    const int frames = static_cast<int>(std::ceil(skin.FadeInDuration() / kDt));
    Frames(frames / 2);
    engine::Renderer* first = RenderersOf(skin).front();
    // The band is wide so that the check needs just a fade under way, not an exact value at this
    // frame.
    EXPECT_GT(first->SharedMaterials()[0]->color.a, 0.2f);
    EXPECT_LT(first->SharedMaterials()[0]->color.a, 0.8f);
    EXPECT_TRUE(skin.IsFadingIn());
    Frames(frames - frames / 2 + 2);
    EXPECT_FALSE(skin.IsFadingIn());
    for (engine::Renderer* r : RenderersOf(skin)) {
        ASSERT_EQ(r->SharedMaterials().size(), 2u);
        EXPECT_EQ(r->SharedMaterials()[0], looks[r]) << r->GetGameObject().Name();
        EXPECT_TRUE(r->SharedMaterials()[1]->IsOutline());
    }
}

TEST_F(FigureTest, DeathDuringTheFadeInKeepsTheTransparentMaterialWithoutOutline) {
    CharacterSkin& skin = *Spawn().Skin();
    skin.FadeIn();
    // About 0.08 s, early enough that the fade is still running when death comes.
    Frames(5);
    skin.SetDeathColor();
    // Two seconds, enough for the fade to have finished had it gone on. Its last step would bring
    // back the opaque look and the outline, so the single blended material proves that death
    // stopped it.
    Frames(120);
    for (engine::Renderer* r : RenderersOf(skin)) {
        ASSERT_EQ(r->SharedMaterials().size(), 1u);
        EXPECT_TRUE(r->SharedMaterials()[0]->IsBlended());
        const engine::Rgba c = r->SharedMaterials()[0]->color;
        EXPECT_FLOAT_EQ(c.r, 0.32f);
        EXPECT_FLOAT_EQ(c.g, 0.3f);
    }
}

TEST_F(FigureTest, ResetColorBringsBackEachRenderersColourAndTouchesNoOtherFigure) {
    CharacterSkin& dead = *Spawn().Skin();
    // Comes from the same template as the first. A death colour written into a material the two
    // share would darken this one as well, which is checked before the reset could hide it.
    CharacterSkin& alive = *Spawn().Skin();
    std::vector<engine::Rgba> before;
    // Colours are copied by value, so they stay as they were whatever SetDeathColor does to the
    // materials.
    for (engine::Renderer* r : RenderersOf(dead)) before.push_back(r->SharedMaterials()[0]->color);
    dead.SetDeathColor();
    for (engine::Renderer* r : RenderersOf(alive)) EXPECT_NE(r->SharedMaterials()[0]->color.r, 0.32f);
    dead.ResetColor();
    const auto renderers = RenderersOf(dead);
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        EXPECT_FLOAT_EQ(renderers[i]->SharedMaterials()[0]->color.r, before[i].r);
        EXPECT_FLOAT_EQ(renderers[i]->SharedMaterials()[0]->color.b, before[i].b);
    }
}

TEST_F(FigureTest, TheBlinkSwitchesTheLastMaterialOfEveryRendererOfThatFigureOnly) {
    CharacterSkin& hit = *Spawn().Skin();
    CharacterSkin& other = *Spawn().Skin();
    hit.Blinking()->Start(1);
    bool seenOn = false;
    // The frame in which the blink switches on isn't fixed here, so the loop polls for up to half
    // a second and stops on the first blinked frame. The materials are then read while the blink
    // is still on.
    for (int i = 0; i < 30 && !seenOn; ++i) {
        world->Frame(kDt);
        seenOn = hit.Blinking()->IsBlinked();
    }
    ASSERT_TRUE(seenOn);
    // On these figures the last material is the outline at index 1. Its _Switch value is what
    // turns the blink on, with 1 for on and 0 for off.
    for (engine::Renderer* r : RenderersOf(hit)) EXPECT_FLOAT_EQ(r->SharedMaterials().back()->GetFloat("_Switch"), 1.0f);
    // The second figure is of the same template, so a value set on a shared material would show up
    // here.
    for (engine::Renderer* r : RenderersOf(other)) EXPECT_FLOAT_EQ(r->SharedMaterials().back()->GetFloat("_Switch"), 0.0f);
    Frames(30);
    EXPECT_FALSE(hit.Blinking()->IsBlinked());
    for (engine::Renderer* r : RenderersOf(hit)) EXPECT_FLOAT_EQ(r->SharedMaterials().back()->GetFloat("_Switch"), 0.0f);
}

TEST_F(FigureTest, ASkinWithoutRenderersSaysSoAndItsLookCallsDoNothing) {
    // Has to exist before Setup, so that it catches the error logged there. The message must name
    // the object, or nobody could tell which figure is incomplete.
    engine::LogCapture log;
    engine::GameObject& bare = world->CreateObject("Bare");
    CharacterSkin& skin = bare.AddComponent<CharacterSkin>();
    skin.Setup();
    ASSERT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Messages(engine::LogLevel::Error)[0].find("Bare"), std::string::npos);
    EXPECT_EQ(skin.Animation(), nullptr) << "no animator, no animation";
    // With no renderers, animator or ragdoll, these calls find nothing to work on and must return
    // quietly. The frames afterwards let anything they might have started run into the gap.
    skin.FadeIn();
    skin.SetDeathColor();
    skin.RemoveOutline();
    skin.EnableOutline();
    skin.ResetColor();
    skin.ActivateRagdoll({0, 0, 1});
    skin.ReviveAnimation();
    Frames(3);
    EXPECT_FALSE(skin.IsFadingIn());
}

// --- animation ---

TEST_F(FigureTest, RunParametersAreInTheModelsOwnFrame) {
    struct Case {
        float yaw;
        Vec3 velocity;
        float speed, moveX, moveZ;
    };
    // Velocity carries the speed, MoveX and MoveZ just the direction: {3, 0, 4} gives 5 with 0.6
    // and 0.8. Facing +x while moving along +z is moving left, so MoveX is -1. At 1e-6 the speed
    // is passed on but the direction is 0, since normalising it would blow up noise.
    const Case cases[] = {{90, {0, 0, 5}, 5, -1, 0}, // facing +x, moving to its left
                          {90, {0, 0, 0}, 0, 0, 0},
                          {90, {2, 0, 0}, 2, 0, 1},
                          {0, {0, 0, -3}, 3, 0, -1},
                          {0, {3, 0, 4}, 5, 0.6f, 0.8f},
                          {180, {1e-6f, 0, 0}, 1e-6f, 0, 0}};
    // One enemy serves all rows, so the resting second row also shows that the -1 of the first is
    // cleared. SetVelocity writes the parameters at once, and no frame is needed between rows.
    EnemyCharacter& enemy = Spawn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        enemy.GetTransform().SetRotation(Quat::Euler(0, c.yaw, 0));
        enemy.Skin()->Animation()->SetVelocity(c.velocity);
        const engine::Animator& a = AnimatorOf(enemy);
        EXPECT_NEAR(a.GetFloat("Velocity"), c.speed, 1e-5f);
        EXPECT_NEAR(a.GetFloat("MoveX"), c.moveX, 1e-5f);
        EXPECT_NEAR(a.GetFloat("MoveZ"), c.moveZ, 1e-5f);
    }
    // The last row left the enemy facing -z, so this moves it backwards; Run must be reached for
    // that direction too. Twenty frames, a third of a second, cover the transition.
    enemy.Skin()->Animation()->SetVelocity({0, 0, 5});
    Frames(20);
    EXPECT_EQ(AnimatorOf(enemy).CurrentStateName(), "Run");
}

TEST_F(FigureTest, EachAttackPutsARandomSwingInPlaceOfAttackMelee) {
    EnemyCharacter& enemy = Spawn();
    CharacterAnimation& animation = *enemy.Skin()->Animation();
    ASSERT_EQ(animation.MeleeAttackClips().size(), 3u);
    const auto clips = AnimatorOf(enemy).Controller()->Clips();
    // The clip of the base controller serves as the key: Resolve is asked what plays in its place.
    std::shared_ptr<const engine::AnimationClip> attackMelee;
    for (const auto& clip : clips)
        if (clip->name == "AttackMelee") attackMelee = clip;
    ASSERT_TRUE(attackMelee);

    std::map<std::string, int> picked;
    constexpr int kAttacks = 600;
    // No frame runs in this loop, so the Attack trigger stays set throughout. It is reset below,
    // before the sword is put on, so the leftover can't start an attack of its own.
    for (int i = 0; i < kAttacks; ++i) {
        animation.Attack();
        ASSERT_EQ(AnimatorOf(enemy).OverrideController(), animation.OverrideController());
        ++picked[animation.OverrideController()->Resolve(attackMelee)->name];
    }
    ASSERT_EQ(picked.size(), 3u);
    for (const auto& clip : animation.MeleeAttackClips()) {
        // With three equal chances 200 picks are expected for each clip, with a standard deviation
        // of about 11.5. The margin of 80 is some seven times that, so chance alone practically
        // can't fail it.
        EXPECT_GT(picked[clip->name], kAttacks / 3 - 80) << clip->name;
        EXPECT_LT(picked[clip->name], kAttacks / 3 + 80) << clip->name;
    }
    // With a melee weapon the attack goes to the state whose clip the swing replaces.
    AnimatorOf(enemy).ResetTrigger("Attack");
    enemy.SetWeapon(WeaponTemplate("Sword"));
    Frames(60);
    animation.Attack();
    EXPECT_NE(animation.OverrideController()->Resolve(attackMelee)->name, "AttackMelee");
    world->Frame(kDt);
    // The override swaps the clip inside the state and leaves the state's name as it was, so
    // AttackMelee is still the right name while a swing plays.
    EXPECT_EQ(AnimatorOf(enemy).NextStateName(), "AttackMelee");
}

TEST_F(FigureTest, WithoutSwingClipsTheControllersOwnAttackMeleePlays) {
    EnemyCharacter& enemy = Spawn();
    // A second animation object on the same animator, with an empty list of swings. It still has
    // an override controller, but its pairs have no replacement, so the original clips are played.
    CharacterAnimation plain(AnimatorOf(enemy), {});
    plain.Attack();
    EXPECT_TRUE(AnimatorOf(enemy).GetBool("Attack"));
    for (const auto& pair : plain.OverrideController()->GetOverrides()) EXPECT_EQ(pair.replacement, nullptr);
    world->Frame(kDt);
    EXPECT_EQ(AnimatorOf(enemy).NextStateName(), "AttackMelee");
}

// --- ragdoll ---

TEST_F(FigureTest, ARagdollActivatedAndResetPutsEveryLimbBackInPose) {
    const engine::GameObject& figureTemplate = *store->LoadTemplate("templates/figures/EnemyMelee.json");
    const Ragdoll& templateRagdoll = *figureTemplate.GetComponent<Ragdoll>();
    std::vector<std::pair<Vec3, Quat>> authored;
    // The template's limbs were never animated, so their local poses are the reference. The
    // spawned figure's limbs can't serve, as its animation has moved them by then.
    for (const auto& body : templateRagdoll.Rigidbodies())
        authored.emplace_back(body->GetTransform().LocalPosition(), body->GetTransform().LocalRotation());

    EnemyCharacter& enemy = Spawn();
    CharacterSkin& skin = *enemy.Skin();
    Ragdoll& ragdoll = *skin.GetRagdoll();
    ASSERT_EQ(ragdoll.Rigidbodies().size(), 11u);
    ASSERT_EQ(ragdoll.Colliders().size(), 11u);
    for (const auto& c : ragdoll.Colliders()) EXPECT_FALSE(c->Enabled()) << "limb colliders are off while animated";
    // Half a second of animation moves the limbs out of the authored pose, so the reset below has
    // to restore more than what the ragdoll itself moved.
    Frames(30);
    const Vec3 headBefore = ragdoll.Rigidbodies()[2]->GetTransform().Position();

    skin.ActivateRagdoll({0, 0, 3});
    // A running animator would write the limbs' poses again and fight the physics, which owns them
    // from here on.
    EXPECT_FALSE(skin.GetAnimator()->Enabled());
    for (const auto& b : ragdoll.Rigidbodies()) EXPECT_FALSE(b->isKinematic);
    for (const auto& c : ragdoll.Colliders()) EXPECT_TRUE(c->Enabled());
    Frames(30);
    const Vec3 headAfter = ragdoll.Rigidbodies()[2]->GetTransform().Position();
    // The first 0.5 s must carry the limb at least 0.3 along +z, the direction of the impulse; the
    // check on y shows gravity acting at the same time.
    EXPECT_GT(headAfter.z - headBefore.z, 0.3f) << "pushed along the impulse";
    EXPECT_LT(headAfter.y, headBefore.y) << "falling";

    skin.ReviveAnimation();
    EXPECT_TRUE(skin.GetAnimator()->Enabled());
    // Checked before another frame runs: a limb still free when the animator takes over again
    // would be moved by both.
    for (const auto& b : ragdoll.Rigidbodies()) EXPECT_TRUE(b->isKinematic);
    for (const auto& c : ragdoll.Colliders()) EXPECT_FALSE(c->Enabled());
    // Pairs by index, which works because the instance lists its bodies in the same order as the
    // template.
    for (std::size_t i = 0; i < authored.size(); ++i) {
        const engine::Transform& limb = ragdoll.Rigidbodies()[i]->GetTransform();
        SCOPED_TRACE(limb.GetGameObject().Name());
        EXPECT_NEAR((limb.LocalPosition() - authored[i].first).Length(), 0.0f, 1e-5f);
        const Quat q = limb.LocalRotation(), a = authored[i].second;
        // q and -q are the same rotation, so the absolute value of their dot product is compared
        // with 1.
        EXPECT_NEAR(std::abs(q.x * a.x + q.y * a.y + q.z * a.z + q.w * a.w), 1.0f, 1e-5f);
    }
    Frames(30);
    // After the same half second of animation the head must be near its earlier place. The 0.05
    // leaves room for the motion of the idle pose, but not for a root that was dragged along with
    // the limbs.
    EXPECT_NEAR((ragdoll.Rigidbodies()[2]->GetTransform().Position() - headBefore).Length(), 0.0f, 0.05f)
        << "the figure stands where it fell from";
}

} // namespace
