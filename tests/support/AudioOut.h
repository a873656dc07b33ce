// Reading what a run played: the --audio-out file, and where a clip sounds in a mix.
//
//     const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(dir / "run.wav");
//     // a click in the 31st and the 91st pass of the frame loop
//     EXPECT_EQ(QuorvaneTest::FindClip(out.samples, click),
//               (std::vector<std::int64_t>{QuorvaneTest::SampleAt(QuorvaneTest::GameTimeAfter(31)),
//                                          QuorvaneTest::SampleAt(QuorvaneTest::GameTimeAfter(91))}));
//
// A clip at a rate that divides the mix rate (the game's sounds are 22050 Hz in a 44100 Hz mix) is
// found by its own samples, which the mix holds exactly where the clip plays alone at full volume.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "support/ScratchDir.h"

namespace QuorvaneTest {

struct AudioOut {
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
};

inline std::uint32_t WavU32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// The file as the plain 44-byte-header WAV that --audio-out promises; the test fails otherwise.
inline AudioOut ReadAudioOut(const std::filesystem::path& file) {
    const std::string b = ReadText(file);
    AudioOut w;
    EXPECT_GE(b.size(), 44u) << file;
    if (b.size() < 44) return w;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(WavU32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(WavU32(b, 16), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(WavU32(b, 40), b.size() - 44);
    w.format = static_cast<std::uint16_t>(WavU32(b, 20) & 0xFFFF);
    w.channels = static_cast<std::uint16_t>(WavU32(b, 20) >> 16);
    w.rate = WavU32(b, 24);
    EXPECT_EQ(WavU32(b, 28), w.rate * 2);
    w.bits = static_cast<std::uint16_t>(WavU32(b, 32) >> 16);
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
        w.samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8)));
    }
    return w;
}

// The game time after that many passes of the frame loop on a fixed step, added up in float as
// the world adds it (so SampleAt of it is exact).
inline double GameTimeAfter(std::int64_t frames, float step = 1.0f / 60.0f) {
    float t = 0.0f;
    for (std::int64_t i = 0; i < frames; ++i) t += step;
    return t;
}

// The mix sample where a sound asked for at that game time starts.
inline std::int64_t SampleAt(double gameTime) { return std::llround(gameTime * engine::AudioSystem::kMixRate); }

inline std::int64_t ClipStride(const engine::AudioClip& clip) { return engine::AudioSystem::kMixRate / clip.sampleRate; }

// Whether the mix holds the clip's own samples from `start` on.
inline bool HoldsClipAt(const std::vector<std::int16_t>& mix, const engine::AudioClip& clip, std::int64_t start) {
    const std::int64_t stride = ClipStride(clip);
    if (start < 0 || start + stride * static_cast<std::int64_t>(clip.samples.size()) > static_cast<std::int64_t>(mix.size())) return false;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        if (mix[static_cast<std::size_t>(start + stride * static_cast<std::int64_t>(i))] != clip.samples[i]) return false;
    }
    return true;
}

// Every sample at which the clip starts in the mix, in order.
inline std::vector<std::int64_t> FindClip(const std::vector<std::int16_t>& mix, const engine::AudioClip& clip) {
    std::vector<std::int64_t> starts;
    EXPECT_EQ(engine::AudioSystem::kMixRate % clip.sampleRate, 0) << clip.path;
    EXPECT_FALSE(clip.samples.empty()) << clip.path;
    if (clip.samples.empty() || engine::AudioSystem::kMixRate % clip.sampleRate != 0) return starts;
    // A clip that begins with silence would be found wherever the mix is silent; start the search
    // at its first sound.
    std::size_t lead = 0;
    while (lead < clip.samples.size() && clip.samples[lead] == 0) ++lead;
    if (lead == clip.samples.size()) return starts;
    const std::int64_t offset = ClipStride(clip) * static_cast<std::int64_t>(lead);
    for (std::int64_t s = 0; s + offset < static_cast<std::int64_t>(mix.size()); ++s) {
        if (mix[static_cast<std::size_t>(s + offset)] == clip.samples[lead] && HoldsClipAt(mix, clip, s)) starts.push_back(s);
    }
    return starts;
}

} // namespace QuorvaneTest
