// Audio: clips from the content, sources that play them, one listener volume, and the mix.
//
// What the engine guarantees:
//   - A clip is a ".wav" file of the content tree (RIFF WAVE, integer PCM of 8 or 16 bits, any
//     rate, one or more channels, folded to one). The content store decodes it whole when it
//     loads it, so a missing or unreadable sound is a ContentError naming the file before the
//     first frame, like every other asset.
//   - Time is the world's game time. A source started at game time t plays the clip from the
//     output sample round(t * kMixRate) on, and it is playing while the game time is before the
//     clip's end: so the answer is the same headless, in the window, on a fixed or a real step, and
//     a time scale of 0 holds every sound where it is.
//   - Every sound is mixed at its source's volume times the listener volume (both 0..1) and summed;
//     the sum is left as it is up to 0.75 of full scale and bent smoothly above it toward 0.97,
//     never reaching full scale (audio/detail/SoftClip.h), in the software mix and on the card
//     alike, then written as 16 bits. A volume change counts from the moment it is made.
//   - The mix is worked out on the game's clock by the software mixer: always in the sense of which
//     source plays what, and into samples once StartCapture asks for them (for --audio-out). In a
//     window run OpenDevice also sends every sound to the sound card through SDL2_mixer; without
//     a device the game runs silent and logs one line. Nothing of SDL leaves this module.
//   - A source that is disabled, destroyed or given another clip stops.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

namespace audio_detail {
class Device;
}

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded sound, one channel of 16-bit samples at its own rate.
struct AudioClip {
    std::string path; // content path, e.g. "sounds/click.wav"
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    // Seconds.
    double Length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

// Decodes a RIFF WAVE file. Throws a ContentError naming contentPath when the bytes are not one the
// module plays: not RIFF WAVE, no "fmt " or "data" chunk, a chunk cut short, a compressed or float
// format, a bit depth other than 8 or 16, no channels, a rate outside 1..384000, or no samples.
AudioClip ReadWav(const std::string& contentPath, std::string_view bytes);

// One channel of 16-bit PCM as a WAV file's bytes (a 44-byte header, then the samples, little-endian).
std::string EncodeWav(int sampleRate, const std::vector<std::int16_t>& samples);
// Writes EncodeWav's bytes to file; throws AudioError saying why it could not.
void WriteWavFile(const std::filesystem::path& file, int sampleRate, const std::vector<std::int16_t>& samples);
// Throws AudioError when a file cannot be written at that path, leaving nothing behind; for
// checking an output path before a run rather than after it.
void CheckAudioFileCanBeWritten(const std::filesystem::path& file);

// Plays one clip at a time. Play restarts the clip from its beginning.
class AudioSource final : public Component {
public:
    const AudioClip* Clip() const { return clip.Get(); }
    const AssetRef<AudioClip>& ClipRef() const { return clip; }
    // Stops what plays.
    void SetClip(AssetRef<AudioClip> newClip);
    void SetClip(std::shared_ptr<const AudioClip> newClip);

    float Volume() const { return volume; }
    // Clamped to 0..1; a sound that plays takes it from now on.
    void SetVolume(float value);

    // Starts the clip now, when the source is active and enabled and has a clip; otherwise nothing.
    void Play();
    void Stop();
    // Whether the clip started by Play is still within its length on the game's clock.
    bool IsPlaying() const;

    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<AudioSource>& t);

private:
    AssetRef<AudioClip> clip;
    float volume = 1.0f;
    std::uint64_t voice = 0; // 0: none started
};

class AudioSystem final : public WorldSystem {
public:
    // The rate of the software mix and of --audio-out: samples per second, one channel.
    static constexpr int kMixRate = 44100;

    explicit AudioSystem(World& w);
    ~AudioSystem() override;

    float ListenerVolume() const { return listenerVolume; }
    // Clamped to 0..1; applies to every sound, the playing ones from now on.
    void SetListenerVolume(float value);

    // Opens the sound card through SDL2_mixer. Without one the game plays silent: one line in the
    // log says why, and false comes back.
    bool OpenDevice();
    bool HasDevice() const { return device != nullptr; }

    // From now on the mix is kept as samples from sample 0 (game time 0) on; sounds that play
    // already are in it from where they are.
    void StartCapture();
    bool Capturing() const { return capturing; }
    // The mix up to the current game time: round(GameTime() * kMixRate) samples.
    const std::vector<std::int16_t>& CapturedSamples();
    // Writes CapturedSamples as a WAV file.
    void WriteCapture(const std::filesystem::path& file);

    // The output sample of the current game time.
    std::int64_t SampleClock() const;
    // Sounds that play now.
    int PlayingCount() const;

    void FrameEnd() override;

    // For AudioSource: a new sound of the clip from now; the id that names it (never 0).
    std::uint64_t Start(std::shared_ptr<const AudioClip> clip, float volume);
    void Stop(std::uint64_t voice);
    bool IsPlaying(std::uint64_t voice) const;
    void SetVolume(std::uint64_t voice, float volume);

private:
    struct Voice {
        std::uint64_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        float volume = 1.0f;
        std::int64_t startSample = 0;
        std::int64_t endSample = 0; // the first sample past the clip
        int channel = -1;           // the device's, when it has one
    };
    // Mixes the samples up to the current game time with the voices and volumes as they stand,
    // then lets the finished voices go.
    void Advance();
    void MixInto(std::vector<float>& out, std::int64_t first) const;
    float DeviceVolume(const Voice& v) const;
    Voice* Find(std::uint64_t id);
    const Voice* Find(std::uint64_t id) const;

    std::vector<Voice> voices;
    std::uint64_t lastId = 0;
    float listenerVolume = 1.0f;
    bool capturing = false;
    std::int64_t mixed = 0; // samples of the run accounted for
    std::vector<std::int16_t> captured;
    std::unique_ptr<audio_detail::Device> device;
};

void RegisterAudioTypes();

} // namespace engine
