// The audio module: clips, sources on the game's clock, the software mix, WAV files, and sounds as
// content.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "support/ScratchDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// 10 ms frames: 441 output samples each, exactly.
constexpr float kStep = 0.01f;
// The step times the mix rate, 0.01 * 44100. It comes out whole, so the tests can name exact
// sample indices; a different kStep would move this value and the literal indices below, such as
// 441, 882 and 1764.
constexpr std::int64_t kStepSamples = 441;

// A flat signal makes each mixed sample simply the value times its volumes, so expected results
// need no thought about the position in the clip. The length counts samples at the clip's own
// rate: 3000 samples at 22050 fill 6000 samples of the mix.
std::shared_ptr<const AudioClip> ConstantClip(std::int16_t value, std::size_t length, int rate = AudioSystem::kMixRate) {
    auto clip = std::make_shared<AudioClip>();
    clip->path = "test";
    clip->sampleRate = rate;
    clip->samples.assign(length, value);
    return clip;
}

// Each test gets its own world, so game time starts at 0 and no source from another test is still
// playing.
class AudioWorld : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the registration has to bear being repeated within
    // one process.
    void SetUp() override { RegisterAudioTypes(); }

    // Makes a new object for each source, with the counter keeping the names apart. The source has
    // its clip and volume but is not started; the test calls Play at the moment it wants. The
    // reference lasts only as long as the object lives in the world.
    AudioSource& Source(std::shared_ptr<const AudioClip> clip, float volume = 1.0f) {
        AudioSource& s = world.CreateObject("Source" + std::to_string(++made)).AddComponent<AudioSource>();
        s.SetClip(std::move(clip));
        s.SetVolume(volume);
        return s;
    }
    // Moves the game clock on by n steps. With a capture running, the mix grows by 441 samples for
    // each of them, so sample k * 441 is the first one of frame k, counted from 0.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    AudioSystem& Audio() { return world.System<AudioSystem>(); }

    World world;
    int made = 0;
};

// --- the mix ---

struct MixCase {
    std::string name;
    std::int16_t a, b;     // the two clips' constant values
    float volumeA, volumeB;
    float listener;
    std::int16_t onlyA, both, onlyB; // what the mix holds where A plays alone, both play, B plays alone
};

// GoogleTest finds this overload by the argument's type and prints the case's name, not a dump of
// the struct's bytes.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class AudioMix : public AudioWorld, public ::testing::WithParamInterface<MixCase> {};

TEST_P(AudioMix, TwoOverlappingSourcesAreSummedAtTheirVolumes) {
    const MixCase& c = GetParam();
    Audio().SetListenerVolume(c.listener);
    Audio().StartCapture();
    AudioSource& a = Source(ConstantClip(c.a, 1000), c.volumeA);
    AudioSource& b = Source(ConstantClip(c.b, 1000), c.volumeB);
    // One frame passes before either source starts, so samples 0 to 440 must hold silence and a
    // start that is counted from the wrong frame shows up.
    Frames(1);
    a.Play(); // from sample 441 to 1441
    Frames(1);
    b.Play(); // from sample 882 to 1882
    Frames(3);

    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    // An assertion that ends the test, since the lookups below index the vector without a bounds
    // check.
    ASSERT_EQ(mix.size(), 5u * kStepSamples);
    const auto at = [&](std::size_t i) { return mix[i]; };
    // The lookups come in pairs on both sides of each start and end: 440 and 441, 881 and 882,
    // 1440 and 1441, 1881 and 1882. A source that starts or ends one sample off therefore fails.
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(440), 0);
    EXPECT_EQ(at(441), c.onlyA);
    EXPECT_EQ(at(881), c.onlyA);
    EXPECT_EQ(at(882), c.both);
    EXPECT_EQ(at(1440), c.both);
    EXPECT_EQ(at(1441), c.onlyB);
    EXPECT_EQ(at(1881), c.onlyB);
    EXPECT_EQ(at(1882), 0);
    EXPECT_EQ(at(mix.size() - 1), 0);
}

// Each expected value is the clip's value times its source's volume, summed, then times the
// listener's. SourceVolumes gives 10000 * 0.5 = 5000 alone, 5000 + 30000 * 0.25 = 12500 together
// and 7500 for B alone. The sums chosen here come through unbent, so they can be compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioMix,
    ::testing::Values(MixCase{"Sum", 10000, 12000, 1.0f, 1.0f, 1.0f, 10000, 22000, 12000},
                      MixCase{"NegativeSum", -10000, -12000, 1.0f, 1.0f, 1.0f, -10000, -22000, -12000},
                      MixCase{"SourceVolumes", 10000, 30000, 0.5f, 0.25f, 1.0f, 5000, 12500, 7500},
                      // Shaped after the listener volume, which brings this sum below the bend.
                      MixCase{"ListenerVolumeAfterTheSum", 20000, 20000, 1.0f, 1.0f, 0.5f, 10000, 20000, 10000},
                      MixCase{"ListenerOffIsSilence", 30000, 30000, 1.0f, 1.0f, 0.0f, 0, 0, 0},
                      MixCase{"SourcesAtZeroAreSilence", 30000, 30000, 0.0f, 0.0f, 1.0f, 0, 0, 0}),
    [](const auto& p) { return p.param.name; });

// --- the master mix's shape ---

// 0.7 of full scale, as the game's clips are made: -3.1 dBFS.
constexpr std::int16_t kClipPeak = 22937;

// Takes -32767 as full scale too, so that both directions are judged by the same distance from
// zero.
bool AtFullScale(std::int16_t s) { return s >= 32767 || s <= -32767; }

TEST_F(AudioWorld, SoundsSummedPastFullScaleBendBelowItAndASoundAloneStaysAsItWas) {
    // n sounds at the clip's peak at once, upward and downward: the sum grows with n, never to full scale.
    Audio().StartCapture();
    // Must stay in rising order, because each result is compared with the one before it. The last
    // group sums to 200 * 22937 = 4587400, about 140 times what a sample can hold.
    const std::vector<int> counts = {1, 2, 3, 5, 10, 40, 200};
    for (const int n : counts) {
        // The clip is exactly one frame long, so a group has ended when the next begins and the
        // sums do not mix. Group k fills frame 2k upward and frame 2k + 1 downward.
        for (int i = 0; i < n; ++i) Source(ConstantClip(kClipPeak, 441)).Play();
        Frames(1);
        // Negating a 16-bit value yields an int, hence the cast back. The value is far from
        // -32768, so it fits.
        for (int i = 0; i < n; ++i) Source(ConstantClip(static_cast<std::int16_t>(-kClipPeak), 441)).Play();
        Frames(1);
    }
    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    ASSERT_EQ(mix.size(), counts.size() * 2 * kStepSamples);
    std::int16_t previous = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        SCOPED_TRACE(counts[k]);
        // One sample stands for the whole frame, since the clips are constant. For the count 3, k
        // is 2: up is read at 4 * 441 = 1764 and down at 5 * 441 = 2205.
        const std::int16_t up = mix[2 * k * kStepSamples];
        const std::int16_t down = mix[(2 * k + 1) * kStepSamples];
        if (counts[k] == 1) {
            EXPECT_EQ(up, kClipPeak) << "a sound alone is not touched";
        }
        // Equal is accepted: near the top the curve is so flat that a larger sum may round to the
        // same 16-bit value.
        EXPECT_GE(up, previous) << "more sounds sound no quieter";
        EXPECT_LT(up, 32767);
        // The curve bends both directions alike; the tolerance of 1 leaves room for rounding.
        EXPECT_NEAR(down, -up, 1);
        previous = up;
    }
    // Even the largest sum keeps 0.2 dB below full scale.
    EXPECT_LT(previous, 31800);
}

TEST_F(AudioWorld, ACrowdOfOverlappingSoundsHasNoSampleAtFullScale) {
    // 60 short tones at the clips' level, a few at a time and many at once, as a battle's kills are.
    Audio().StartCapture();
    std::vector<std::shared_ptr<const AudioClip>> tones;
    // Each tone advances by a different angle per sample, from 0.05 for the first to 0.205 for the
    // last, so their peaks drift against each other and the sum takes many shapes.
    for (int t = 0; t < 6; ++t) {
        auto clip = std::make_shared<AudioClip>();
        clip->path = "tone" + std::to_string(t);
        clip->sampleRate = 22050;
        // 4000 samples at 22050 fill 8000 samples of the mix, a little over 18 frames. Sounds
        // started every third frame therefore pile up on several earlier ones.
        for (int i = 0; i < 4000; ++i) {
            clip->samples.push_back(static_cast<std::int16_t>(kClipPeak * std::sin(i * (0.05 + 0.031 * t))));
        }
        tones.push_back(std::move(clip));
    }
    for (int frame = 0; frame < 60; ++frame) {
        // Frame 20 starts 30 at once.
        const int starts = frame == 20 ? 30 : frame % 3 == 0 ? 2 : 0;
        // Rotates through the six tones. The 30 starts of frame 20 hold each tone five times, and
        // those five copies run in step and add up fully.
        for (int i = 0; i < starts; ++i) Source(tones[static_cast<std::size_t>((frame + i) % 6)]).Play();
        Frames(1);
    }
    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    const auto clipped = std::count_if(mix.begin(), mix.end(), AtFullScale);
    // Compares by distance from zero, so a deep trough counts as much as a peak.
    const auto loudest = *std::max_element(mix.begin(), mix.end(), [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(clipped, 0);
    // Guards the check above it: a mix that was merely quiet would also have no sample at full
    // scale.
    EXPECT_GT(std::abs(loudest), 30000) << "the crowd sums far past full scale";
}

TEST_F(AudioWorld, AClipOfAnotherRateIsStretchedOntoTheMixWithStraightLinesBetweenItsSamples) {
    Audio().StartCapture();
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = AudioSystem::kMixRate / 2;
    clip->samples = {1000, 3000, -1000};
    AudioSource& s = Source(clip);
    s.Play(); // at game time 0: sample 0
    Frames(1);
    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    // At half the mix's rate each clip sample spans two output samples. The odd ones lie halfway:
    // (1000 + 3000) / 2 = 2000 and (3000 - 1000) / 2 = 1000. The last sample has no successor to
    // lean towards, so it is held at -1000 for its second place, and then comes silence.
    const std::vector<std::int16_t> expected = {1000, 2000, 3000, 1000, -1000, -1000, 0};
    ASSERT_GE(mix.size(), expected.size());
    EXPECT_EQ(std::vector<std::int16_t>(mix.begin(), mix.begin() + 7), expected);
}

TEST_F(AudioWorld, AVolumeChangeCountsFromTheFrameItIsMadeIn) {
    Audio().StartCapture();
    // Ten frames long while the test runs five, so the zeros checked below come from the volume
    // and not from the clip's end.
    AudioSource& s = Source(ConstantClip(20000, 10 * kStepSamples));
    s.Play();
    Frames(2);
    Audio().SetListenerVolume(0.0f); // at sample 882
    Frames(2);
    Audio().SetListenerVolume(1.0f); // at sample 1764
    s.SetVolume(0.5f);
    Frames(1);
    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    ASSERT_EQ(mix.size(), 5u * kStepSamples);
    // 881 and 882 are neighbours across the frame border: the new volume applies in full from the
    // first sample of the next frame, without a fade. At the end 20000 * 0.5 * 1.0 gives 10000.
    EXPECT_EQ(mix[881], 20000);
    EXPECT_EQ(mix[882], 0);
    EXPECT_EQ(mix[1763], 0);
    EXPECT_EQ(mix[1764], 10000);
}

// --- playing on the game's clock ---

TEST_F(AudioWorld, ASourcePlaysForItsClipsLengthOfGameTimeAndThenReportsNotPlaying) {
    // 50 ms of clip, started at 10 ms: it plays until game time 60 ms.
    AudioSource& s = Source(ConstantClip(100, 5 * kStepSamples));
    // Giving a source a clip does not start it.
    EXPECT_FALSE(s.IsPlaying());
    Frames(1);
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    Frames(4); // game time 50 ms
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(Audio().PlayingCount(), 1);
    // The end is not part of the playing time: at exactly 60 ms the source already reports that it
    // has stopped, and the system's count agrees.
    Frames(1); // 60 ms
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(Audio().PlayingCount(), 0);
}

// What a component's Update sees of a source, frame by frame.
class PlayingProbe : public Component {
public:
    Ref<AudioSource> source;
    std::vector<bool> seen;
    // Adds one entry per frame, so the index in the list is the frame's number. The first test
    // covers a reference that points to nothing.
    void Update() override { seen.push_back(source && source->IsPlaying()); }
};

TEST_F(AudioWorld, TheFrameWhoseTimeReachesTheClipsEndAlreadySeesItNotPlaying) {
    AudioSource& s = Source(ConstantClip(100, 2 * kStepSamples));
    PlayingProbe& probe = world.CreateObject("Probe").AddComponent<PlayingProbe>();
    probe.source = Ref<AudioSource>(&s);
    s.Play(); // game time 0 to 20 ms
    Frames(3);
    // The clock moves before the updates run, so the first Update sees 10 ms and the second
    // already 20 ms, which is the clip's end. That is why only one entry is true although the clip
    // lasts two frames.
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, false, false}));
}

TEST_F(AudioWorld, WhetherASourcePlaysDependsOnGameTimeNotOnTheFrameStep) {
    // The same clip started at game time 0 on three clocks: each reports playing exactly while
    // game time is before 0.25 s.
    for (const float step : {1.0f / 60.0f, 1.0f / 30.0f, 0.05f}) {
        // A world for each step, so that each clock starts at 0; the fixture's own world takes no
        // part.
        World w;
        AudioSource& s = w.CreateObject("Source").AddComponent<AudioSource>();
        s.SetClip(ConstantClip(100, static_cast<std::size_t>(AudioSystem::kMixRate / 4)));
        s.Play();
        while (s.IsPlaying()) {
            // The small tolerance absorbs the rounding of a float time added up over many frames.
            // With a step of 0.05 the fifth frame lands on 0.25, give or take that error.
            EXPECT_LT(w.GameTime(), 0.25f + 1e-4f) << step;
            w.Frame(step);
        }
        EXPECT_GE(w.GameTime(), 0.25f - 1e-4f) << step;
        // The end is noticed in the first frame at or past 0.25 s, so less than one step late. At
        // 1/30 s that is the eighth frame, at about 0.267 s.
        EXPECT_LT(w.GameTime(), 0.25f + step) << step;
    }
}

TEST_F(AudioWorld, AStoppedOrDisabledSourceReportsNotPlayingAndIsSilentFromThen) {
    Audio().StartCapture();
    // The values 1000, 2000 and 4000 give each combination a different sum, so a sample tells
    // which sources were playing: 7000 is all three, 6000 lacks the first, 4000 is the third
    // alone. The clips outlast the five frames, so none of them falls silent by itself.
    AudioSource& stopped = Source(ConstantClip(1000, 10 * kStepSamples));
    AudioSource& disabled = Source(ConstantClip(2000, 10 * kStepSamples));
    AudioSource& destroyed = Source(ConstantClip(4000, 10 * kStepSamples));
    stopped.Play();
    disabled.Play();
    destroyed.Play();
    Frames(1);
    EXPECT_EQ(Audio().CapturedSamples()[440], 7000);
    stopped.Stop();
    Frames(1);
    disabled.GetGameObject().SetActive(false);
    Frames(1);
    world.Destroy(destroyed.GetGameObject());
    // Two frames, because destruction takes effect at the end of a frame: the first still holds
    // the sound, the second does not. Only the other two sources are asked afterwards, since the
    // third is gone by then.
    Frames(2);
    EXPECT_FALSE(stopped.IsPlaying());
    EXPECT_FALSE(disabled.IsPlaying());
    const std::vector<std::int16_t>& mix = Audio().CapturedSamples();
    EXPECT_EQ(mix[441], 6000);
    EXPECT_EQ(mix[882], 4000);
    EXPECT_EQ(mix[1323], 4000); // destroyed at the end of that frame
    EXPECT_EQ(mix[1764], 0);
    EXPECT_EQ(Audio().PlayingCount(), 0);
}

TEST_F(AudioWorld, AnInactiveSourceOrOneWithoutAClipDoesNotStart) {
    AudioSource& empty = world.CreateObject("Empty").AddComponent<AudioSource>();
    // Without a clip Play has no effect and raises no error.
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());
    AudioSource& inactive = Source(ConstantClip(100, 1000));
    inactive.GetGameObject().SetActive(false);
    inactive.Play();
    EXPECT_FALSE(inactive.IsPlaying());
    EXPECT_EQ(Audio().PlayingCount(), 0);
}

// --- WAV files ---

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Puts the bytes together with the lowest first, as WAV files store them: 22 56 00 00 in hex
    // is 0x5622, or 22050. The step through unsigned char matters, as a plain char above 0x7F
    // could be negative and would fill the upper bits with ones.
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

TEST(AudioWav, TheWriterMakesAPlainMono16BitPcmHeaderAndTheReaderReadsItBack) {
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    const std::string bytes = EncodeWav(22050, samples);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and the size itself: 56 - 8 = 48.
    EXPECT_EQ(U32(bytes, 4), 36u + 12u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(bytes, 16), 16u);
    EXPECT_EQ(U16(bytes, 20), 1);     // PCM
    EXPECT_EQ(U16(bytes, 22), 1);     // channels
    EXPECT_EQ(U32(bytes, 24), 22050u);
    EXPECT_EQ(U32(bytes, 28), 44100u); // bytes per second
    EXPECT_EQ(U16(bytes, 32), 2);     // bytes per frame
    EXPECT_EQ(U16(bytes, 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(U32(bytes, 40), 12u);
    // The fifth sample, four samples of two bytes past the 44-byte header. It is the lowest 16-bit
    // value, which has no positive counterpart.
    EXPECT_EQ(static_cast<std::int16_t>(U16(bytes, 44 + 2 * 4)), -32768);

    const AudioClip clip = ReadWav("sounds/x.wav", bytes);
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.samples, samples);
    EXPECT_DOUBLE_EQ(clip.Length(), 6.0 / 22050.0);
}

TEST_F(AudioWorld, TheCaptureIsAsLongAsTheRunsGameTimeAndWritesAsOneWavFile) {
    QuorvaneTest::ScratchDir dir("quorvane-audio");
    Audio().StartCapture();
    // Thirty frames of 1/60 s hold 735 samples each, 22050 in all, which makes the 44100 data
    // bytes expected below.
    for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
    const fs::path file = dir.path / "out.wav";
    Audio().WriteCapture(file);
    const std::string bytes = QuorvaneTest::ReadText(file);
    ASSERT_EQ(bytes.size(), 44u + 2u * 22050u); // half a second
    EXPECT_EQ(U32(bytes, 24), static_cast<std::uint32_t>(AudioSystem::kMixRate));
    EXPECT_EQ(U32(bytes, 40), 2u * 22050u);
}

// A minimal WAV file with the given format fields and data bytes.
std::string Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const std::string& data,
                std::uint16_t blockAlign = 0) {
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [](std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    // Zero asks for the matching block size, so 2 channels of 16 bits give 4. A case that needs a
    // contradictory header passes its own value.
    if (blockAlign == 0) blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    std::string s = "RIFF";
    put32(s, static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, format);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * blockAlign);
    put16(s, blockAlign);
    put16(s, bits);
    s += "data";
    put32(s, static_cast<std::uint32_t>(data.size()));
    // Odd data lengths are written as they are, without a padding byte after them.
    return s + data;
}

TEST(AudioWav, EightBitAndStereoFilesAreFoldedIntoOne16BitChannel) {
    // Eight-bit samples are unsigned around 0x80, so 0x80 becomes 0, 0xff becomes 127 * 256 and
    // 0x00 becomes -128 * 256. The length is given because the string holds a zero byte, where a
    // plain literal would end.
    const AudioClip eight = ReadWav("a.wav", Wav(1, 1, 8000, 8, std::string("\x80\xff\x00", 3)));
    EXPECT_EQ(eight.samples, (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));
    // Two frames of left, right: (1000, 3000) and (-2000, 0).
    const AudioClip stereo = ReadWav("b.wav", Wav(1, 2, 8000, 16, std::string("\xe8\x03\xb8\x0b\x30\xf8\x00\x00", 8)));
    // Each frame becomes the mean of its two channels: (1000 + 3000) / 2 = 2000 and (-2000 + 0) /
    // 2 = -1000.
    EXPECT_EQ(stereo.samples, (std::vector<std::int16_t>{2000, -1000}));
}

struct BadWavCase {
    std::string name;
    std::string bytes;
    std::string problem; // a part of it
};

class AudioBadWav : public ::testing::TestWithParam<BadWavCase> {};

TEST_P(AudioBadWav, IsAContentErrorNamingTheFile) {
    try {
        ReadWav("sounds/bad.wav", GetParam().bytes);
        FAIL() << "read";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "sounds/bad.wav");
        EXPECT_NE(e.problem.find(GetParam().problem), std::string::npos) << e.what();
    }
}

// Several cases are a valid file bent in one place. Cutting at 36 keeps the RIFF head of 12 bytes
// and the format chunk of 24 but no data chunk; cutting at 46 leaves two of the four data bytes
// announced. BlockSizeWrong claims 2 where stereo 16-bit needs 4, and NoSamples has one byte, less
// than a single frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBadWav,
    ::testing::Values(BadWavCase{"NotRiff", "ID3\x03 an mp3, say", "not a WAV file"},
                      BadWavCase{"Empty", "", "not a WAV file"},
                      BadWavCase{"NoFormat", std::string("RIFF\x0c\0\0\0WAVEdata\0\0\0\0", 20), "no format chunk"},
                      BadWavCase{"NoData", Wav(1, 1, 8000, 16, "").substr(0, 36), "no data chunk"},
                      BadWavCase{"ChunkPastTheEnd", Wav(1, 1, 8000, 16, "abcd").substr(0, 46), "runs past the end"},
                      BadWavCase{"Float", Wav(3, 1, 8000, 32, "abcd"), "not integer PCM"},
                      BadWavCase{"TwentyFourBits", Wav(1, 1, 8000, 24, "abc"), "24 bits"},
                      BadWavCase{"NoChannels", Wav(1, 0, 8000, 16, "ab", 2), "no channels"},
                      BadWavCase{"RateZero", Wav(1, 1, 0, 16, "ab"), "sample rate 0"},
                      BadWavCase{"BlockSizeWrong", Wav(1, 2, 8000, 16, "abcd", 2), "block size"},
                      BadWavCase{"NoSamples", Wav(1, 1, 8000, 16, "a"), "holds no samples"}),
    [](const auto& p) { return p.param.name; });

// --- sounds as content ---

class AudioContent : public ::testing::Test {
public:
    void SetUp() override { RegisterAudioTypes(); }
    void Write(const std::string& path, const std::string& bytes) { QuorvaneTest::WriteText(dir.path / path, bytes); }
    // Puts the path into the JSON as it stands, without escaping, so it suits only paths free of
    // quotes and backslashes.
    static std::string SourceTemplate(const std::string& clip) {
        return R"({"kind": "template", "root": {"name": "S", "components": [{"type": "AudioSource", "fields": {"clip": ")" + clip +
               R"("}}]}})";
    }

protected:
    QuorvaneTest::ScratchDir dir{"quorvane-audio-content"};
};

TEST_F(AudioContent, ASourceTemplateLoadsItsClipByContentPath) {
    Write("sounds/ok.wav", EncodeWav(22050, std::vector<std::int16_t>(2205, 500)));
    Write("templates/S.json", SourceTemplate("sounds/ok.wav"));
    ContentStore store(dir.path);
    store.LoadAll();
    const AudioSource* source = store.LoadTemplate("templates/S.json")->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_EQ(source->Clip()->path, "sounds/ok.wav");
    EXPECT_DOUBLE_EQ(source->Clip()->Length(), 0.1);
    // The template and a direct load share one clip object; the path is the key, and the file is
    // not turned into a second copy.
    EXPECT_EQ(source->Clip(), store.LoadAsset<AudioClip>("sounds/ok.wav").get());
}

struct SoundContentCase {
    std::string name;
    std::function<void(AudioContent&)> setUp;
    std::string file;
    // Empty when the sound file itself is at fault. When a template refers to something unusable,
    // the error names the template and the place of the reference, so the writer knows which line
    // to change.
    std::string fieldPath;
    std::string problem;
};

TEST_F(AudioContent, ABadOrMissingSoundIsAContentErrorOfTheCheckBeforeAnythingRuns) {
    const std::vector<SoundContentCase> cases = {
        {"Unreadable", [](AudioContent& t) { t.Write("sounds/bad.wav", "not a sound at all"); }, "sounds/bad.wav", "",
         "not a WAV file"},
        {"Missing", [](AudioContent& t) { t.Write("templates/S.json", SourceTemplate("sounds/gone.wav")); }, "templates/S.json",
         "root.components[0].fields.clip", "missing file 'sounds/gone.wav'"},
        {"NotASound", [](AudioContent& t) {
             t.Write("templates/S.json", SourceTemplate("config/A.json"));
             t.Write("config/A.json", R"({"kind": "template", "root": {}})");
         }, "templates/S.json", "root.components[0].fields.clip", "expected an asset"},
    };
    for (const SoundContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case wrote. LoadAll reads the whole tree, so a leftover bad.wav
        // would raise its own error in the next case.
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        c.setUp(*this);
        ContentStore store(dir.path);
        try {
            store.LoadAll();
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, c.file) << e.what();
            EXPECT_EQ(e.fieldPath, c.fieldPath) << e.what();
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
        }
    }
}

TEST(AudioFile, AnOutputPathThatCannotBeWrittenIsRefusedAndNothingIsLeftBehind) {
    QuorvaneTest::ScratchDir dir("quorvane-audio-path");
    EXPECT_THROW(CheckAudioFileCanBeWritten(dir.path / "missing/out.wav"), AudioError);
    EXPECT_THROW(CheckAudioFileCanBeWritten(dir.path), AudioError); // a folder
    EXPECT_THROW(CheckAudioFileCanBeWritten(""), AudioError);
    EXPECT_NO_THROW(CheckAudioFileCanBeWritten(dir.path / "new.wav"));
    // The check for a usable path must not itself leave an empty file there.
    EXPECT_FALSE(fs::exists(dir.path / "new.wav"));
}

} // namespace

// --- the sound card ---

// Sets an environment variable (SDL's audio driver, by default) while it lives.
class AudioDriver {
public:
    explicit AudioDriver(const std::string& value, const char* name_ = "SDL_AUDIODRIVER") : name(name_) {
        // Copied into a string before the variable is changed, because the pointer from getenv may
        // no longer be valid after setenv.
        if (const char* old = std::getenv(name)) previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~AudioDriver() {
        if (previous.empty()) ::unsetenv(name);
        else ::setenv(name, previous.c_str(), 1);
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name has to outlive the
    // object; string literals do.
    const char* name;
    std::string previous;
};

// The same sounds, stops and volume changes, with or without a card; what the game's mix holds.
std::vector<std::int16_t> PlayAScene(bool withDevice, bool& opened) {
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    // Without a device wanted, the short circuit skips OpenDevice and reports false.
    opened = withDevice && audio.OpenDevice();
    audio.StartCapture();
    AudioSource& a = world.CreateObject("A").AddComponent<AudioSource>();
    AudioSource& b = world.CreateObject("B").AddComponent<AudioSource>();
    a.SetClip(ConstantClip(3000, 3000, 22050));
    b.SetClip(ConstantClip(-2000, 5000));
    a.Play();
    world.Frame(kStep);
    b.Play();
    b.SetVolume(0.5f);
    world.Frame(kStep);
    audio.SetListenerVolume(0.5f);
    a.Play(); // again from the start
    world.Frame(kStep);
    b.Stop();
    // 200 ms more, enough for A to finish by itself. Restarted at 20 ms with a clip of about 136
    // ms, it ends near 156 ms, so the capture also covers a natural end and the silence after it.
    for (int i = 0; i < 20; ++i) world.Frame(kStep);
    return audio.CapturedSamples();
}

TEST(AudioDevice, ACardPlaysAlongWithoutChangingTheGamesMix) {
    const AudioDriver driver("dummy");
    bool opened = false;
    const std::vector<std::int16_t> silent = PlayAScene(false, opened);
    const std::vector<std::int16_t> aloud = PlayAScene(true, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(aloud, silent);
    // Two silent captures would also be equal, so this makes sure the scene was heard at all.
    EXPECT_NE(silent, std::vector<std::int16_t>(silent.size(), 0));
}

TEST(AudioDevice, WithoutACardTheGamePlaysSilentAndSaysSoOnce) {
    const AudioDriver driver("no-such-driver");
    LogCapture log;
    // Starts as true, so the false expected below must have been written by the call.
    bool opened = true;
    const std::vector<std::int16_t> mix = PlayAScene(true, opened);
    EXPECT_FALSE(opened);
    ASSERT_EQ(log.Entries().size(), 1u);
    // A search for the last match limited to position 0 finds the text only at the very start, so
    // this tests the message's beginning and leaves the reason in the brackets open.
    EXPECT_EQ(log.Entries()[0].message.rfind("no sound device (", 0), 0u) << log.Entries()[0].message;
    bool unused = false;
    EXPECT_EQ(mix, PlayAScene(false, unused));
}

// SDL's "disk" driver is a card that writes what it plays to a file (floats, two channels), so the
// card's own mix can be read back: it is shaped as the game's is.
TEST(AudioDevice, TheCardsMixIsShapedAsTheGamesIsSoACrowdNeverReachesFullScale) {
    QuorvaneTest::ScratchDir dir("quorvane-audio-card");
    const fs::path file = dir.path / "card.raw";
    const AudioDriver driver("disk");
    const AudioDriver output(file.string(), "SDL_DISKAUDIOFILE");
    // Uses the overload that reports errors by code, so a file that does not exist yet counts as 0
    // bytes and does not throw.
    const auto fileSize = [&] {
        std::error_code ignored;
        const auto size = fs::file_size(file, ignored);
        return ignored ? std::uintmax_t{0} : size;
    };
    // The card plays on the real clock: wait until it has written that many more seconds.
    const auto playFor = [&](double seconds) {
        // Two channels of four-byte floats: 0.3 s is 0.3 * 44100 * 2 * 4 = 105840 bytes beyond the
        // present size.
        const std::uintmax_t until = fileSize() + static_cast<std::uintmax_t>(seconds * AudioSystem::kMixRate * 2 * sizeof(float));
        // Gives up after 2000 waits of 10 ms, roughly 20 s, so a card that stops writing fails the
        // checks below and does not hang the run.
        for (int i = 0; i < 2000 && fileSize() < until; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    {
        // The world lives in a block of its own, so the audio system is gone before the file is
        // read back.
        World world;
        AudioSystem& audio = world.System<AudioSystem>();
        ASSERT_TRUE(audio.OpenDevice());
        const auto clip = ConstantClip(kClipPeak, 4410); // 0.1 s
        audio.Start(clip, 1.0f);
        playFor(0.3);
        // Forty copies at 0.7 sum to about 28 times full scale. The wait before them is three
        // times the clip's length, so the single sound has ended.
        for (int i = 0; i < 40; ++i) audio.Start(clip, 1.0f);
        playFor(0.3);
    }
    const std::string bytes = QuorvaneTest::ReadText(file);
    std::vector<float> played(bytes.size() / sizeof(float));
    std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
    ASSERT_GT(played.size(), 2u * 4410u * 2u);
    // A whole number below 2^15 divided by a power of two is exact in a float, so the count below
    // may compare for equality.
    const float alone = static_cast<float>(kClipPeak) / 32768.0f;
    const auto heardAlone = std::count(played.begin(), played.end(), alone);
    float loudest = 0.0f;
    for (const float v : played) loudest = std::max(loudest, std::fabs(v));
    // The sound has 4410 samples on each channel; asking for 4000 leaves some slack at its edges.
    EXPECT_GE(heardAlone, 2 * 4000) << "the sound alone, as it was made, on both channels";
    EXPECT_GT(loudest, 0.9f) << "the forty together";
    EXPECT_LT(loudest, 0.975f) << "and below full scale";
}
