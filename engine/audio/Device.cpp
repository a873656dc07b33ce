#include "engine/audio/detail/Device.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

namespace engine::audio_detail {

namespace {

// Enough for every sound a battle can have at once; a sound past them is not heard on the card,
// although it still plays on the game's clock.
constexpr int kChannels = 64;
constexpr int kBufferFrames = 1024;

int MixVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

std::unique_ptr<Device> Device::Open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(AudioSystem::kMixRate, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<Device>(new Device());
}

Device::~Device() {
    Mix_HaltChannel(-1);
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
