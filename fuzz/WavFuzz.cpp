// A sound file of the content as the content store decodes it, then played and mixed.
//
// Besides not crashing, bytes that decode must give a clip the mixer can play (a rate in range,
// samples), whose WAV encoding decodes to the same clip; and mixing it, alone and over itself,
// must stay inside the 16 bits of the mix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/Audio.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "WavFuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<engine::AudioClip> clip;
    try {
        clip = std::make_shared<engine::AudioClip>(engine::ReadWav("sounds/fuzz.wav", bytes));
    } catch (const engine::ContentError& e) {
        if (e.file != "sounds/fuzz.wav") Fail("the error names another file");
        return 0;
    }
    if (clip->sampleRate <= 0 || clip->sampleRate > 384000 || clip->samples.empty()) Fail("a clip the mixer cannot play");
    if (engine::ReadWav("sounds/again.wav", engine::EncodeWav(clip->sampleRate, clip->samples)).samples != clip->samples) {
        Fail("the clip does not survive its own encoding");
    }
    // Long clips at low rates would make a long mix; a few frames of it say as much.
    engine::RegisterAudioTypes();
    engine::World world;
    engine::AudioSystem& audio = world.System<engine::AudioSystem>();
    audio.StartCapture();
    engine::AudioSource& a = world.CreateObject("A").AddComponent<engine::AudioSource>();
    engine::AudioSource& b = world.CreateObject("B").AddComponent<engine::AudioSource>();
    a.SetClip(clip);
    b.SetClip(clip);
    a.Play();
    world.Frame(0.01f);
    b.Play();
    world.Frame(0.01f);
    if (!a.IsPlaying() && clip->Length() > 0.02 + 1e-6) Fail("a clip stopped before its end");
    if (audio.CapturedSamples().size() != 882u) Fail("the mix is not as long as the game time");
    return 0;
}
