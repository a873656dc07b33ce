#include "engine/audio/detail/Device.h"
#include "engine/audio/detail/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

namespace engine::audio_detail {

namespace {

// Enough for every sound a battle can have at once; a sound past them is not heard on the card,
// although it still plays on the game's clock.
constexpr int kChannels = 64;
constexpr int kBufferFrames = 1024;

// The finished sum of SDL_mixer's channels, before it goes to the card: shaped as the software mix
// is. The mixer works in floats, whose sums SDL2 does not clip, so the shape sees a loud moment
// whole; in 16 bits the sum would already be clipped hard here.
void ShapeOutput(void*, Uint8* stream, int length) {
    const auto count = static_cast<std::size_t>(length) / sizeof(float);
    for (std::size_t i = 0; i < count; ++i) {
        float v = 0.0f;
        std::memcpy(&v, stream + i * sizeof(float), sizeof v);
        v = ShapeMix(v);
        std::memcpy(stream + i * sizeof(float), &v, sizeof v);
    }
}

int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// SDL plays through ALSA by loading its library by name, and ALSA's default error handler writes
// every step of a failed open to stderr (eight lines on a machine without a card) before SDL tells
// us what failed, which the one line of the log says already. While one of these lives, the ALSA
// library that SDL loaded, if it did, reports to a handler that drops the lines. The entry point is
// looked up in that library, so nothing is built or linked against ALSA, and nothing happens when
// SDL plays through something else.
class QuietAlsaErrors {
public:
    QuietAlsaErrors() {
        // Only the library already loaded: this never loads ALSA itself.
        library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return;
        setHandler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(&Drop);
    }
    ~QuietAlsaErrors() {
        if (setHandler) setHandler(nullptr); // ALSA's own handler again
        if (library) dlclose(library);
    }
    QuietAlsaErrors(const QuietAlsaErrors&) = delete;
    QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;

private:
    // ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler.
    using Handler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    using SetHandler = int (*)(Handler);
    static void Drop(const char*, int, const char*, int, const char*, ...) {}

    void* library = nullptr;
    SetHandler setHandler = nullptr;
};

} // namespace

std::unique_ptr<Device> Device::Open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    bool opened = false;
    {
        const QuietAlsaErrors quiet;
        // Floats, whatever the card takes (SDL converts to it): the channels' sum is not clipped
        // before ShapeOutput sees it.
        opened = Mix_OpenAudio(AudioSystem::kMixRate, AUDIO_F32SYS, 2, kBufferFrames) == 0;
    }
    if (!opened) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_F32SYS) {
        why = "the mixer did not take float samples";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    Mix_SetPostMix(&ShapeOutput, nullptr);
    return std::unique_ptr<Device>(new Device());
}

Device::~Device() {
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [key, loaded] : chunks) Mix_FreeChunk(loaded.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* Device::ChunkOf(const std::shared_ptr<const AudioClip>& clip) {
    if (const auto it = chunks.find(clip.get()); it != chunks.end()) return it->second.chunk;
    // SDL_mixer converts a WAV file to the card's format itself; the decoded clip is one.
    const std::string bytes = EncodeWav(clip->sampleRate, clip->samples);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (chunk) chunks.emplace(clip.get(), Loaded{clip, chunk});
    return chunk;
}

int Device::Play(const std::shared_ptr<const AudioClip>& clip, float volume) {
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return -1;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
    return channel;
}

bool Device::Holds(int channel, const AudioClip& clip) const {
    if (channel < 0) return false;
    const auto it = chunks.find(&clip);
    return it != chunks.end() && Mix_Playing(channel) && Mix_GetChunk(channel) == it->second.chunk;
}

void Device::Halt(int channel, const AudioClip& clip) {
    if (Holds(channel, clip)) Mix_HaltChannel(channel);
}

void Device::SetVolume(int channel, const AudioClip& clip, float volume) {
    if (Holds(channel, clip)) Mix_Volume(channel, MixVolume(volume));
}

} // namespace engine::audio_detail
