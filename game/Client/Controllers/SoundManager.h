// Plays the game's short sounds through a set of audio sources that grows as needed, and switches
// all sound on and off. One instance lives on the gameplay scene's "Sounds" object.
//
// Sources are children of the manager's object, made from its audio source template and kept for
// its life. A sound goes to the first source, in the order they were made, that plays nothing; a
// new source is made only when every one plays. So there are as many sources as sounds have once
// played at the same time.
//
// Callers that may run without the gameplay scene (fixture scenes in tests) use TryPlay, which
// does nothing when there is no manager.
#pragma once

#include <string_view>
#include <vector>

#include "Utils/Singleton.h"
#include "engine/audio/Audio.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Client::Controllers {

// The game's sounds. Content names them by these names ("Click", "EnemyDeath", ...).
enum class SoundKind : int { Click, Swing, Shot, Explosion, Hit, EnemyDeath, Coin, Purchase, Win, Lose };

// Every kind, in the order above.
inline constexpr SoundKind kSoundKinds[] = {SoundKind::Click, SoundKind::Swing, SoundKind::Shot,
                                            SoundKind::Explosion, SoundKind::Hit, SoundKind::EnemyDeath,
                                            SoundKind::Coin, SoundKind::Purchase, SoundKind::Win, SoundKind::Lose};

std::string_view SoundKindName(SoundKind kind);

class SoundManager final : public Utils::Singleton<SoundManager> {
public:
    void Awake() override;

    // The listener volume: 1 and 0. Sounds started while it is off are silent.
    void On();
    void Off();

    void PlayClickSound() { PlayClip(clickClip); }
    void PlaySwingSound() { PlayClip(swingClip); }
    void PlayShotSound() { PlayClip(shotClip); }
    void PlayExplosionSound() { PlayClip(explosionClip); }
    void PlayHitSound() { PlayClip(hitClip); }
    void PlayEnemyDeathSound() { PlayClip(enemyDeathClip); }
    void PlayCoinSound() { PlayClip(coinClip); }
    void PlayPurchaseSound() { PlayClip(purchaseClip); }
    void PlayWinSound() { PlayClip(winClip); }
    void PlayLoseSound() { PlayClip(loseClip); }
    // The sound of that kind, the same as its Play...Sound above.
    void Play(SoundKind kind);
    // Play on the scene's manager; nothing when there is none.
    static void TryPlay(SoundKind kind);

    const engine::AssetRef<engine::AudioClip>& Clip(SoundKind kind) const;
    // The sources made so far, in the order they were made.
    const std::vector<engine::Ref<engine::AudioSource>>& AudioSources() const { return audioSources; }

    static void Describe(engine::TypeBuilder<SoundManager>& t);

private:
    void PlayClip(const engine::AssetRef<engine::AudioClip>& clip);
    engine::AudioSource& CreateAudioSource();
    static void PlaySound(const engine::AssetRef<engine::AudioClip>& clip, engine::AudioSource& source);

    engine::Prefab<engine::AudioSource> audioSourcePrefab;
    engine::AssetRef<engine::AudioClip> clickClip;
    engine::AssetRef<engine::AudioClip> swingClip;
    engine::AssetRef<engine::AudioClip> shotClip;
    engine::AssetRef<engine::AudioClip> explosionClip;
    engine::AssetRef<engine::AudioClip> hitClip;
    engine::AssetRef<engine::AudioClip> enemyDeathClip;
    engine::AssetRef<engine::AudioClip> coinClip;
    engine::AssetRef<engine::AudioClip> purchaseClip;
    engine::AssetRef<engine::AudioClip> winClip;
    engine::AssetRef<engine::AudioClip> loseClip;

    std::vector<engine::Ref<engine::AudioSource>> audioSources;
};

} // namespace Quorvane::Client::Controllers

namespace engine {
// A sound kind is written by its name.
template <>
struct Codec<Quorvane::Client::Controllers::SoundKind> {
    static void Read(const Json& j, Quorvane::Client::Controllers::SoundKind& v, ReadContext& ctx);
    static Json Write(const Quorvane::Client::Controllers::SoundKind& v, WriteContext&);
    static void Copy(const Quorvane::Client::Controllers::SoundKind& s, Quorvane::Client::Controllers::SoundKind& d, CloneContext&) {
        d = s;
    }
};
} // namespace engine
