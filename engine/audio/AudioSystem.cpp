#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/detail/Device.h"
#include "engine/audio/detail/SoftClip.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Output samples a clip lasts: its length at the mix rate, rounded up so its last sample is heard.
std::int64_t MixedLength(const AudioClip& clip) {
    // 100 samples at 48000 give 91.875, so 92. Output sample 91 still reads clip index 99, so
    // positions below this length stay inside the clip. The rate must be above 0, which
    // AudioSource::Play checks.
    const auto frames = static_cast<std::int64_t>(clip.samples.size());
    return (frames * AudioSystem::kMixRate + clip.sampleRate - 1) / clip.sampleRate;
}

// The clip's value at output sample k of its sound: exact at the clip's own samples, straight lines
// between them. Integer positions keep a long run as exact as a short one.
float ClipValue(const AudioClip& clip, std::int64_t k) {
    // For a 22050 clip, k = 3 gives 66150: index 1, rest 22050, so the value halfway between
    // samples 1 and 2.
    const std::int64_t at = k * clip.sampleRate;
    const auto index = static_cast<std::size_t>(at / AudioSystem::kMixRate);
    const float a = clip.samples[index];
    const std::int64_t rest = at % AudioSystem::kMixRate;
    // The last sample has no successor to lean towards, so it is held.
    if (rest == 0 || index + 1 >= clip.samples.size()) return a;
    const float b = clip.samples[index + 1];
    return a + (b - a) * (static_cast<float>(rest) / static_cast<float>(AudioSystem::kMixRate));
}

// A sum of 16-bit values as a sample of the master mix. Scaling by a power of two is exact, so a mix
// below the knee comes out exactly as it was summed.
std::int16_t ToSample(float v) {
    constexpr float fullScale = 32768.0f;
    const float shaped = audio_detail::ShapeMix(v / fullScale) * fullScale;
    return static_cast<std::int16_t>(std::clamp(std::lround(shaped), -32768L, 32767L));
}

} // namespace

AudioSystem::AudioSystem(World& w) : WorldSystem(w) {}

// Defined here because destroying the unique_ptr needs the full Device type, which the header only
// declares.
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetListenerVolume(float value) {
    Advance();
    listenerVolume = std::clamp(value, 0.0f, 1.0f);
    if (device) {
        for (const Voice& v : voices) device->SetVolume(v.channel, *v.clip, DeviceVolume(v));
    }
}

bool AudioSystem::OpenDevice() {
    if (device) return true;
    std::string why;
    device = audio_detail::Device::Open(why);
    if (!device) Log::Info("no sound device (" + why + "); playing silent");
    return device != nullptr;
}

void AudioSystem::StartCapture() {
    if (capturing) return;
    Advance();
    capturing = true;
    // Silence stands in for the time already passed, so captured.size() equals mixed and an index
    // is a sample of game time.
    captured.assign(static_cast<std::size_t>(mixed), 0);
}

const std::vector<std::int16_t>& AudioSystem::CapturedSamples() {
    Advance();
    return captured;
}

void AudioSystem::WriteCapture(const std::filesystem::path& file) { WriteWavFile(file, kMixRate, CapturedSamples()); }

std::int64_t AudioSystem::SampleClock() const {
    return std::llround(static_cast<double>(world.GameTime()) * kMixRate);
}

int AudioSystem::PlayingCount() const {
    const std::int64_t now = SampleClock();
    // Finished voices stay in the list until the next Advance, so the end is compared and not the
    // list's size.
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [now](const Voice& v) { return now < v.endSample; }));
}

void AudioSystem::FrameEnd() { Advance(); }

std::uint64_t AudioSystem::Start(std::shared_ptr<const AudioClip> clip, float volume) {
    Advance();
    Voice v;
    v.id = ++lastId;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.startSample = SampleClock();
    v.endSample = v.startSample + MixedLength(*clip);
    v.clip = std::move(clip);
    if (device) {
        v.channel = device->Play(v.clip, DeviceVolume(v));
        // A channel the card finished early may have come back for this sound: it is this one's now.
        for (Voice& other : voices) {
            if (other.channel == v.channel) other.channel = -1;
        }
    }
    // Added only after the loop above, which would otherwise clear the new voice's own channel.
    voices.push_back(std::move(v));
    return voices.back().id;
}

void AudioSystem::Stop(std::uint64_t id) {
    // Mixes the voice up to now before it is erased; a voice already past its end goes here, and
    // the search then finds nothing.
    Advance();
    const auto it = std::find_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; });
    if (it == voices.end()) return;
    if (device) device->Halt(it->channel, *it->clip);
    voices.erase(it);
}

bool AudioSystem::IsPlaying(std::uint64_t id) const {
    const Voice* v = Find(id);
    return v && SampleClock() < v->endSample;
}

void AudioSystem::SetVolume(std::uint64_t id, float volume) {
    Voice* v = Find(id);
    if (!v) return;
    Advance();
    // The erase can also shift the voices, so the earlier pointer may name another one.
    v = Find(id); // Advance may have let it go
    if (!v) return;
    v->volume = std::clamp(volume, 0.0f, 1.0f);
    if (device) device->SetVolume(v->channel, *v->clip, DeviceVolume(*v));
}

AudioSystem::Voice* AudioSystem::Find(std::uint64_t id) {
    const auto it = std::find_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; });
    return it == voices.end() ? nullptr : &*it;
}

const AudioSystem::Voice* AudioSystem::Find(std::uint64_t id) const {
    const auto it = std::find_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; });
    return it == voices.end() ? nullptr : &*it;
}

float AudioSystem::DeviceVolume(const Voice& v) const { return v.volume * listenerVolume; }

void AudioSystem::MixInto(std::vector<float>& out, std::int64_t first) const {
    const auto last = first + static_cast<std::int64_t>(out.size());
    for (const Voice& v : voices) {
        // Only the overlap of the span and the voice is mixed. With first 1000, 735 samples and a
        // voice from 1500 to 1600, out[500] to out[599] are written.
        const std::int64_t from = std::max(first, v.startSample);
        const std::int64_t to = std::min(last, v.endSample);
        for (std::int64_t s = from; s < to; ++s) {
            out[static_cast<std::size_t>(s - first)] += ClipValue(*v.clip, s - v.startSample) * v.volume;
        }
    }
}

void AudioSystem::Advance() {
    const std::int64_t now = std::max(SampleClock(), mixed);
    if (capturing && now > mixed) {
        std::vector<float> sum(static_cast<std::size_t>(now - mixed), 0.0f);
        MixInto(sum, mixed);
        // Grown by push_back alone: reserving the exact size each frame would copy the whole
        // capture every frame, and a long run would take time in the square of its length.
        for (const float v : sum) captured.push_back(ToSample(v * listenerVolume));
    }
    mixed = now;
    std::erase_if(voices, [now](const Voice& v) { return v.endSample <= now; });
}

// --- the source ---

void AudioSource::SetClip(AssetRef<AudioClip> newClip) {
    Stop();
    clip = std::move(newClip);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> newClip) {
    AssetRef<AudioClip> ref;
    // Read before the pointer is moved from. A null clip still goes on, which stops the sound and
    // leaves the source without one.
    if (newClip) ref.path = newClip->path;
    ref.asset = std::move(newClip);
    SetClip(std::move(ref));
}

void AudioSource::SetVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    // The id may belong to a finished sound; ids are not reused, so the system then ignores it.
    if (AudioSystem* audio = voice && HasWorld() ? GetWorld().FindSystem<AudioSystem>() : nullptr) audio->SetVolume(voice, volume);
}

void AudioSource::Play() {
    Stop();
    // The old sound has stopped even when these checks refuse a new one.
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0 || !IsActiveAndEnabled()) return;
    voice = GetWorld().System<AudioSystem>().Start(clip.asset, volume);
}

void AudioSource::Stop() {
    if (!voice) return;
    // Found, not made: a world that is shutting down makes no new systems.
    if (AudioSystem* audio = HasWorld() ? GetWorld().FindSystem<AudioSystem>() : nullptr) audio->Stop(voice);
    voice = 0;
}

bool AudioSource::IsPlaying() const {
    if (!voice || !HasWorld()) return false;
    const AudioSystem* audio = GetWorld().FindSystem<AudioSystem>();
    return audio && audio->IsPlaying(voice);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Name("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Validate([](const AudioSource& s, ReadContext& ctx) {
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (!(s.volume >= 0.0f && s.volume <= 1.0f)) ctx.Error("volume must lie in 0..1");
        });
}

void RegisterAudioTypes() { RegisterType<AudioSource>(); }

} // namespace engine
