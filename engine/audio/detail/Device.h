// The sound card, through SDL2_mixer: the one place that knows SDL's audio. The software mixer in
// AudioSystem decides what plays; the device only follows it on the real clock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"

struct Mix_Chunk;

namespace engine::audio_detail {

class Device {
public:
    // The device, or null with why it could not be opened.
    static std::unique_ptr<Device> Open(std::string& why);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The channel that plays the clip now, or -1 when every channel is busy.
    int Play(const std::shared_ptr<const AudioClip>& clip, float volume);
    // Only while the channel still plays that clip: a finished channel may play another sound by now.
    void Halt(int channel, const AudioClip& clip);
    void SetVolume(int channel, const AudioClip& clip, float volume);

private:
    Device() = default;
    Mix_Chunk* ChunkOf(const std::shared_ptr<const AudioClip>& clip);
    bool Holds(int channel, const AudioClip& clip) const;

    struct Loaded {
        std::shared_ptr<const AudioClip> clip; // keeps the key alive
        Mix_Chunk* chunk = nullptr;
    };
    std::map<const AudioClip*, Loaded> chunks;
};

} // namespace engine::audio_detail
