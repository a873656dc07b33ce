// The sound manager of the gameplay scene, its sounds, and the listeners that play them: the
// shipped "Sounds" object instanced into a bare world, buttons from tests/fixtures/sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Game.h"
#include "Client/Controllers/SoundManager.h"
#include "View/Weapons/Weapon.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "support/AudioOut.h"

using Quorvane::Client::Controllers::SoundKind;
using Quorvane::Client::Controllers::SoundManager;
namespace fs = std::filesystem;

// PlayRandomClip is the manager's own, for sounds with several takes; nothing of the game calls it yet.
namespace Quorvane::Client::Controllers {
struct SoundManagerTestAccess {
    static void PlayRandomClip(SoundManager& m, const std::vector<engine::AssetRef<engine::AudioClip>>& clips, int& prev) {
        m.PlayRandomClip(clips, prev);
    }
};
} // namespace Quorvane::Client::Controllers
using Quorvane::Client::Controllers::SoundManagerTestAccess;

namespace {

constexpr float kStep = 0.01f; // 441 samples a frame

// The clip's own samples in the mix from `start` on, after silence.
void ExpectClipAt(const std::vector<std::int16_t>& mix, const engine::AudioClip& clip, std::int64_t start) {
    if (start > 0) {
        EXPECT_EQ(mix[static_cast<std::size_t>(start - 1)], 0) << "before " << clip.path;
    }
    EXPECT_TRUE(QuorvaneTest::HoldsClipAt(mix, clip, start)) << clip.path << " at sample " << start;
}

// The range includes `from` and excludes `to`, so the start of a later sound can be passed as the
// end. `to` must not exceed the length of the mix.
bool Silent(const std::vector<std::int16_t>& mix, std::int64_t from, std::int64_t to) {
    for (std::int64_t i = from; i < to; ++i) {
        if (mix[static_cast<std::size_t>(i)] != 0) return false;
    }
    return true;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's component types must be known before scene objects that use them are read and
        // instanced.
        Quorvane::App::RegisterGameTypes();
        const engine::GameObject* sounds = shipped.SceneObjects("scenes/FirstScene.json").FindChild("Sounds");
        ASSERT_NE(sounds, nullptr);
        manager = world.Instantiate(*sounds).GetComponent<SoundManager>();
        ASSERT_NE(manager, nullptr);
        // Capture starts before the first frame, so a value of SampleClock can be used directly as
        // an index into the captured mix.
        audio.StartCapture();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    const engine::AudioClip& ClipOf(SoundKind kind) const { return *manager->Clip(kind); }
    // The source that plays the clip of that kind, if one does.
    const engine::AudioSource* PlayingOf(SoundKind kind) const {
        for (const auto& s : manager->AudioSources()) {
            if (s && s->IsPlaying() && s->Clip() == manager->Clip(kind).Get()) return s.Get();
        }
        return nullptr;
    }

    // Order matters: the audio reference is taken from the world, so the world has to be declared
    // before it. The content store comes first and therefore outlives the world made from it.
    engine::ContentStore shipped{QUORVANE_CONTENT_DIR, Quorvane::App::GameLayerNames()};
    engine::World world;
    engine::AudioSystem& audio = world.System<engine::AudioSystem>();
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, TheFirstFreeSourceIsReusedInOrderAndANewOneIsMadeOnlyWhenEveryOnePlays) {
    // The click lasts 35 ms, the hit 120 ms. (One kind twice this close would be one sound.)
    ASSERT_NEAR(ClipOf(SoundKind::Click).Length(), 0.035, 1e-3);
    // The steps below depend on these two lengths. If the shipped clips change, the test stops
    // here instead of failing in the reuse checks.
    ASSERT_NEAR(ClipOf(SoundKind::Hit).Length(), 0.12, 1e-3);
    EXPECT_TRUE(manager->AudioSources().empty());
    manager->PlayClickSound(); // 0 .. 35 ms
    ASSERT_EQ(manager->AudioSources().size(), 1u);
    Frames(1);
    manager->PlayHitSound(); // 10 .. 130 ms: the first still plays
    ASSERT_EQ(manager->AudioSources().size(), 2u);
    // These point to the sources themselves and not into the list, so they stay usable when the
    // list grows.
    const engine::AudioSource* first = manager->AudioSources()[0].Get();
    const engine::AudioSource* second = manager->AudioSources()[1].Get();
    EXPECT_EQ(&first->GetTransform().Parent()->GetGameObject(), &manager->GetGameObject());

    Frames(3); // 40 ms: the first is done, the second is not
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    // Goes to the freed first source, although the second was the last one used: the search starts
    // from the front of the list.
    manager->PlayWinSound();
    EXPECT_EQ(manager->AudioSources().size(), 2u);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_EQ(first->Clip(), &ClipOf(SoundKind::Win));

    manager->PlayCoinSound(); // both play now
    ASSERT_EQ(manager->AudioSources().size(), 3u);
    EXPECT_TRUE(manager->AudioSources()[2]->IsPlaying());
    // The hit, the win and the coin, each on its own source.
    EXPECT_EQ(audio.PlayingCount(), 3);
}

TEST_F(SoundManagerTest, SoundsStartedWhileOffAreSilentAndOnRestoresFullVolume) {
    manager->Off();
    EXPECT_EQ(audio.ListenerVolume(), 0.0f);
    manager->PlayCoinSound(); // at 0
    // These 40 frames put 17640 samples into the mix, in which the muted coin would show up if it
    // were audible.
    Frames(40);
    manager->On();
    EXPECT_EQ(audio.ListenerVolume(), 1.0f);
    // Read immediately before the call, so it is the sample at which the coin has to start.
    const std::int64_t at = audio.SampleClock();
    manager->PlayCoinSound();
    Frames(40);
    const std::vector<std::int16_t>& mix = audio.CapturedSamples();
    // The muted stretch must be zero right up to the second coin. Turning the sound on does not
    // bring back the one started before.
    EXPECT_TRUE(Silent(mix, 0, at));
    ExpectClipAt(mix, ClipOf(SoundKind::Coin), at);
}

TEST_F(SoundManagerTest, EachSoundPlaysItsOwnClipAtTheTimeItIsAskedFor) {
    struct Call {
        SoundKind kind;
        std::function<void(SoundManager&)> play;
    };
    const std::vector<Call> calls = {
        {SoundKind::Click, [](SoundManager& m) { m.PlayClickSound(); }},
        {SoundKind::Swing, [](SoundManager& m) { m.PlaySwingSound(); }},
        {SoundKind::Shot, [](SoundManager& m) { m.PlayShotSound(); }},
        {SoundKind::Explosion, [](SoundManager& m) { m.PlayExplosionSound(); }},
        {SoundKind::Hit, [](SoundManager& m) { m.PlayHitSound(); }},
        {SoundKind::EnemyDeath, [](SoundManager& m) { m.PlayEnemyDeathSound(); }},
        {SoundKind::Coin, [](SoundManager& m) { m.PlayCoinSound(); }},
        {SoundKind::Purchase, [](SoundManager& m) { m.PlayPurchaseSound(); }},
        {SoundKind::Win, [](SoundManager& m) { m.PlayWinSound(); }},
        {SoundKind::Lose, [](SoundManager& m) { m.PlayLoseSound(); }},
    };
    // One a second, each alone in the mix, half by its own operation and half by Play(kind).
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        starts.push_back(audio.SampleClock());
        // Even positions use the named operation and odd ones Play(kind), so both ways in are
        // covered in one pass: Click, Shot, Hit, Coin and Win by name, the other five by kind.
        if (i % 2 == 0) calls[i].play(*manager);
        else manager->Play(calls[i].kind);
        // One second, and the shipped clips are all shorter, so each sound ends before the next
        // begins and ExpectClipAt finds silence in front of it.
        Frames(100);
    }
    const std::vector<std::int16_t>& mix = audio.CapturedSamples();
    for (std::size_t i = 0; i < calls.size(); ++i) ExpectClipAt(mix, ClipOf(calls[i].kind), starts[i]);
}

TEST_F(SoundManagerTest, TheShippedSoundsAreShortMonoClipsEachOfItsOwn) {
    for (const SoundKind kind : Quorvane::Client::Controllers::kSoundKinds) {
        const engine::AudioClip& clip = ClipOf(kind);
        SCOPED_TRACE(clip.path);
        // A search limited to position 0, which makes it a test for the prefix.
        EXPECT_EQ(clip.path.rfind("sounds/", 0), 0u);
        EXPECT_GT(clip.Length(), 0.02);
        EXPECT_LT(clip.Length(), 1.0);
        EXPECT_EQ(clip.sampleRate, 22050);
        for (const SoundKind other : Quorvane::Client::Controllers::kSoundKinds) {
            if (other != kind) {
                // Compares the samples and not the paths, so the same recording stored under two
                // names fails as well.
                EXPECT_NE(ClipOf(other).samples, clip.samples) << Quorvane::Client::Controllers::SoundKindName(other);
            }
        }
    }
}

// Stands outside the fixture, because SetUp there always creates a manager.
TEST(SoundManagerAbsent, TryPlayWithoutAManagerDoesNothing) {
    Quorvane::App::RegisterGameTypes();
    engine::World world;
    engine::AudioSystem& audio = world.System<engine::AudioSystem>();
    // Also shows that managers of earlier tests in the same process have left nothing behind.
    ASSERT_EQ(SoundManager::Instance(), nullptr);
    for (const SoundKind kind : Quorvane::Client::Controllers::kSoundKinds) SoundManager::TryPlay(kind);
    world.Frame(kStep);
    EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST_F(SoundManagerTest, TryPlayStopsReachingTheManagerOnceItsObjectIsGone) {
    SoundManager::TryPlay(SoundKind::Hit);
    EXPECT_NE(PlayingOf(SoundKind::Hit), nullptr);
    world.Destroy(manager->GetGameObject());
    // One frame for the destruction to take effect. The hit lasts 120 ms and only 10 have passed,
    // so the count of zero below means that it was cut off with its object.
    Frames(1);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    SoundManager::TryPlay(SoundKind::Hit);
    EXPECT_EQ(audio.PlayingCount(), 0);
}

// --- the repeat limits ---

struct RepeatCase {
    std::string name;
    SoundKind kind;
    int perAsk;                // times the sound is asked for at each of the frames below
    // Must rise strictly. The loop moves to the next entry only when the frame number matches it,
    // so a repeated or smaller value would never be reached and the test would not end.
    std::vector<int> askedAt;  // frames of 10 ms
    std::vector<int> startsAt; // the frames in which a new sound of it started
};

// Found by the test framework when it prints a parameter; without it a failing case would be shown
// as raw bytes.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class SoundRepeatTest : public SoundManagerTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(SoundRepeatTest, AKindStartsOncePerIntervalAndAtMostFourPlayAtOnce) {
    const RepeatCase& c = GetParam();
    std::vector<int> starts;
    for (int frame = 0, next = 0; next < static_cast<int>(c.askedAt.size()); ++frame) {
        if (frame == c.askedAt[static_cast<std::size_t>(next)]) {
            // No frame runs between the two counts, so nothing can end in between and the
            // difference is the number of sounds newly started.
            const int before = audio.PlayingCount();
            for (int i = 0; i < c.perAsk; ++i) SoundManager::TryPlay(c.kind);
            const int after = audio.PlayingCount();
            EXPECT_LE(after - before, 1) << "frame " << frame;
            if (after > before) starts.push_back(frame);
            ++next;
        }
        // Checked in every frame up to the last request, including those in which nothing is asked
        // for.
        EXPECT_LE(audio.PlayingCount(), SoundManager::kMaxPlayingOfAKind) << "frame " << frame;
        Frames(1);
    }
    EXPECT_EQ(starts, c.startsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, SoundRepeatTest,
    ::testing::Values(
        // A crowd in one frame is one sound.
        RepeatCase{"TwoHundredInOneFrame", SoundKind::Swing, 200, {0}, {0}},
        // 80 ms (8 frames) after a start the kind may start again, not sooner.
        RepeatCase{"WithinTheInterval", SoundKind::Coin, 1, {0, 4, 7, 8, 9, 15, 16, 40}, {0, 8, 16, 40}},
        // Every 80 ms a 0.8 s explosion: four play, then a new one only as the oldest ends.
        RepeatCase{"FourAtOnce", SoundKind::Explosion, 1, {0, 8, 16, 24, 32, 40, 72, 80, 88, 96, 104, 112, 152, 160},
                   {0, 8, 16, 24, 80, 88, 96, 104, 160}},
        // Asked for three times a frame, as a hit reported by two effects and a strike is.
        RepeatCase{"ThriceAFrame", SoundKind::Hit, 3, {0, 1, 2, 8, 9}, {0, 8}}),
    [](const auto& p) { return p.param.name; });

TEST_F(SoundManagerTest, ClicksAreNeverHeldBack) {
    // Taps 40 ms apart, 80 ms apart, and five in one frame: every one clicks.
    const std::vector<int> askedAt = {0, 4, 12, 20, 20, 20, 20, 20};
    int started = 0;
    for (int frame = 0, next = 0; next < static_cast<int>(askedAt.size()); ++frame) {
        while (next < static_cast<int>(askedAt.size()) && askedAt[static_cast<std::size_t>(next)] == frame) {
            const int before = audio.PlayingCount();
            SoundManager::TryPlay(SoundKind::Click);
            started += audio.PlayingCount() - before;
            ++next;
        }
        Frames(1);
    }
    EXPECT_EQ(started, static_cast<int>(askedAt.size()));
    EXPECT_EQ(manager->AudioSources().size(), 5u);
    // The clicks alone in the mix (the first three) are the clip itself, at their times.
    const std::vector<std::int64_t> found = QuorvaneTest::FindClip(audio.CapturedSamples(), ClipOf(SoundKind::Click));
    EXPECT_EQ(found, (std::vector<std::int64_t>{0, 4 * 441, 12 * 441}));
}

TEST_F(SoundManagerTest, ARandomClipIsOneOfTheTakesAndNeverThePreviousOne) {
    const std::vector<engine::AssetRef<engine::AudioClip>> takes = {manager->Clip(SoundKind::Hit), manager->Clip(SoundKind::Swing),
                                                                   manager->Clip(SoundKind::Coin)};
    int prev = -1;
    std::vector<int> seen(takes.size(), 0);
    for (int i = 0; i < 60; ++i) {
        const int before = prev;
        SoundManagerTestAccess::PlayRandomClip(*manager, takes, prev);
        ASSERT_GE(prev, 0);
        ASSERT_LT(prev, 3);
        EXPECT_NE(prev, before) << "call " << i;
        ++seen[static_cast<std::size_t>(prev)];
        // The newest sound is the drawn take, whatever the repeat limits say of its kind.
        const auto playing = std::count_if(manager->AudioSources().begin(), manager->AudioSources().end(), [&](const auto& s) {
            return s && s->IsPlaying() && s->Clip() == takes[static_cast<std::size_t>(prev)].Get();
        });
        EXPECT_GE(playing, 1) << "call " << i;
        Frames(1);
    }
    for (const int n : seen) EXPECT_GT(n, 5) << ::testing::PrintToString(seen);

    // One take and no previous one: that take.
    int none = -1;
    SoundManagerTestAccess::PlayRandomClip(*manager, {manager->Clip(SoundKind::Win)}, none);
    EXPECT_EQ(none, 0);
    EXPECT_NE(PlayingOf(SoundKind::Win), nullptr);
}

TEST_F(SoundManagerTest, ARandomClipWithNoOtherTakeToDrawIsRefused) {
    struct Case {
        std::vector<engine::AssetRef<engine::AudioClip>> clips;
        int prev;
    };
    const std::vector<Case> cases = {{{}, -1}, {{manager->Clip(SoundKind::Win)}, 0}};
    for (const Case& c : cases) {
        int prev = c.prev;
        EXPECT_THROW(SoundManagerTestAccess::PlayRandomClip(*manager, c.clips, prev), std::invalid_argument) << c.clips.size();
        EXPECT_EQ(prev, c.prev);
    }
    EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST_F(SoundManagerTest, OtherKindsAreNotHeldBackByOneThatRepeats) {
    manager->PlayHitSound();
    // Refused, as it comes in the same frame as the first. The sounds after it must still start,
    // which makes three playing and not four.
    manager->PlayHitSound();
    manager->PlaySwingSound();
    manager->PlayShotSound();
    EXPECT_EQ(audio.PlayingCount(), 3);
    EXPECT_NE(PlayingOf(SoundKind::Hit), nullptr);
    EXPECT_NE(PlayingOf(SoundKind::Swing), nullptr);
    EXPECT_NE(PlayingOf(SoundKind::Shot), nullptr);
}

TEST_F(SoundManagerTest, TwoHundredAttackersEveryFrameSoundAsAFewSwingsThatNeverReachFullScale) {
    // One frame of 200 swings is the clip itself, once; then two seconds of 200 a frame.
    const std::int64_t first = audio.SampleClock();
    for (int i = 0; i < 200; ++i) manager->PlaySwingSound();
    // Leaves the first burst on its own for a while, so its clip can be found unmixed in the
    // capture.
    Frames(40);
    for (int frame = 0; frame < 200; ++frame) {
        for (int i = 0; i < 200; ++i) manager->PlaySwingSound();
        Frames(1);
        ASSERT_LE(audio.PlayingCount(), SoundManager::kMaxPlayingOfAKind);
    }
    const std::vector<std::int16_t>& mix = audio.CapturedSamples();
    const std::vector<std::int64_t> found = QuorvaneTest::FindClip(mix, ClipOf(SoundKind::Swing));
    ASSERT_FALSE(found.empty());
    // The samples match the clip itself, so 200 requests in one frame are no louder than a single
    // one.
    EXPECT_EQ(found.front(), first);
    // The magnitudes are compared as int, so even the lowest 16-bit value, whose positive
    // counterpart does not fit, is handled correctly.
    const auto loudest = std::max_element(mix.begin(), mix.end(), [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    // A sample at full scale would suggest that the sum was cut off, so the peak has to stay below
    // it.
    EXPECT_LT(std::abs(static_cast<int>(*loudest)), 32767);
    // Refused requests must not create sources either, or the list would grow with the size of the
    // crowd.
    EXPECT_LE(manager->AudioSources().size(), static_cast<std::size_t>(SoundManager::kMaxPlayingOfAKind));
}

// --- the listeners ---

TEST_F(SoundManagerTest, AButtonWithAClickSoundClicksOnItsTapAndOneWithoutStaysQuiet) {
    engine::Input& input = world.System<engine::Input>();
    engine::UiSystem& ui = world.System<engine::UiSystem>();
    // Tap points are screen positions, so the size has to be set before the canvas gets its first
    // frame.
    ui.SetScreenSize(720, 1280);
    engine::ContentStore fixtures{fs::path(QUORVANE_FIXTURES_DIR) / "sounds"};
    world.Instantiate(*fixtures.LoadTemplate("templates/ClickCanvas.json"));
    Frames(1);
    const auto tap = [&](const char* name) {
        const std::optional<engine::Vec2> at = ui.TapPoint(name);
        // Throws because an ASSERT needs a function that returns nothing, and this lambda returns
        // a sample position. The name of the button becomes the message of the failure.
        if (!at) throw std::logic_error(name);
        input.SetPointer(at->x, at->y, true);
        Frames(1);
        input.SetPointer(at->x, at->y, false);
        Frames(1); // the click comes with the release
        // The clock after the release frame is the sample at which a click from this tap has to
        // begin.
        return audio.SampleClock();
    };
    const std::int64_t quiet = tap("Quiet");
    // 100 ms, which is longer than the click of 35 ms and the repeat interval of 80 ms, so no tap
    // can be swallowed by the one before it.
    Frames(10);
    const std::int64_t first = tap("Play");
    Frames(10);
    const std::int64_t second = tap("Play");
    Frames(10);
    const std::vector<std::int16_t>& mix = audio.CapturedSamples();
    EXPECT_TRUE(Silent(mix, 0, first));
    EXPECT_GT(first, quiet);
    // Exactly two clicks, each at its tap. An extra one on the press, or one from the quiet
    // button, would lengthen the list.
    EXPECT_EQ(QuorvaneTest::FindClip(mix, ClipOf(SoundKind::Click)), (std::vector<std::int64_t>{first, second}));
    EXPECT_EQ(manager->AudioSources().size(), 1u); // the clicks never overlapped
}

struct CueCase {
    std::string templatePath;
    SoundKind sound;
    bool weapon; // the sound comes with an attack; otherwise each time the object is enabled
};

void PrintTo(const CueCase& c, std::ostream* os) { *os << c.templatePath; }

class SoundCueTest : public SoundManagerTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(SoundCueTest, TheShippedTemplateSoundsWhenItsEventComes) {
    const CueCase& c = GetParam();
    engine::GameObject& made = world.Instantiate(*shipped.LoadTemplate(c.templatePath));
    // Anything the template plays on being created has started by now. A weapon must have played
    // nothing, an effect its sound.
    Frames(1);
    if (c.weapon) {
        EXPECT_EQ(audio.PlayingCount(), 0) << "before the attack";
        auto* weapon = made.GetComponent<Quorvane::View::Weapons::Weapon>();
        ASSERT_NE(weapon, nullptr);
        // Raised directly, so no target or attack timing is needed; only the listener on the
        // weapon is under test.
        weapon->Attacked.Raise();
    } else {
        // Enabled once by the instancing; a pool enables it again at every reuse.
        ASSERT_NE(PlayingOf(c.sound), nullptr);
        // One second, so the first sound is over and its repeat interval has passed. Otherwise the
        // second enabling could be refused, or mistaken for the first.
        Frames(100);
        EXPECT_EQ(audio.PlayingCount(), 0);
        made.SetActive(false);
        made.SetActive(true);
    }
    EXPECT_NE(PlayingOf(c.sound), nullptr);
    // Both branches end with exactly one sound, so a template that plays its cue twice or adds
    // another fails here.
    EXPECT_EQ(audio.PlayingCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SoundCueTest,
                         ::testing::Values(CueCase{"templates/weapons/Sword.json", SoundKind::Swing, true},
                                           CueCase{"templates/weapons/Axe.json", SoundKind::Swing, true},
                                           CueCase{"templates/weapons/Bow.json", SoundKind::Shot, true},
                                           CueCase{"templates/weapons/Staff.json", SoundKind::Shot, true},
                                           CueCase{"templates/vfx/Hit.json", SoundKind::Hit, false},
                                           CueCase{"templates/vfx/Explosion.json", SoundKind::Explosion, false},
                                           CueCase{"templates/vfx/Death.json", SoundKind::EnemyDeath, false},
                                           CueCase{"templates/vfx/CoinBurst.json", SoundKind::Coin, false}),
                         [](const auto& p) {
                             // The file name without folder and extension, such as "CoinBurst". A
                             // test name may hold no slashes or dots, and two templates with the
                             // same file name would clash.
                             std::string name = fs::path(p.param.templatePath).stem().string();
                             return name;
                         });

} // namespace
