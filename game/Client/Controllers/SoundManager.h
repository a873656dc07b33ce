// Plays the game's short sounds through a set of audio sources that grows as needed, and switches
// all sound on and off. One instance lives on the gameplay scene's "Sounds" object.
//
// Sources are children of the manager's object, made from its audio source template and kept for
// its life. A sound goes to the first source, in the order they were made, that plays nothing; a
// new source is made only when every one plays. So there are as many sources as sounds have once
// played at the same time.
//
// A battle asks for far more sounds than anyone can hear: a crowd attacks in one frame, and one hit
// is reported both by the projectile's impact effect and by the target's hit effect. So a kind
// asked for again within kRepeatInterval of its last start, or while kMaxPlayingOfAKind sounds of
// its clip still play, is not started: the crowd sounds as a few voices instead of hundreds summed
// past full scale, and the double report as one hit. The interval counts on the mix's own clock
// (game time), so the same run drops the same requests headless and in a window. Clicks are never
// held back: a person taps one button at a time, and a tap that makes no sound reads as a missed
// tap.
//
// Callers that may run without the gameplay scene (fixture scenes in tests) use TryPlay, which
// does nothing when there is no manager.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
    // Seconds of game time within which a kind is started once.
    static constexpr double kRepeatInterval = 0.08;
    // Sounds of one clip that may play at once.
    static constexpr int kMaxPlayingOfAKind = 4;

    void Awake() override;

    // The listener volume: 1 and 0. Sounds started while it is off are silent. The setting is kept
    // in the preference store (beside the player data, not in it) and comes back at the next start.
    void On();
    void Off();

    void PlayClickSound() { Play(SoundKind::Click); }
    void PlaySwingSound() { Play(SoundKind::Swing); }
    void PlayShotSound() { Play(SoundKind::Shot); }
    void PlayExplosionSound() { Play(SoundKind::Explosion); }
    void PlayHitSound() { Play(SoundKind::Hit); }
    void PlayEnemyDeathSound() { Play(SoundKind::EnemyDeath); }
    void PlayCoinSound() { Play(SoundKind::Coin); }
    void PlayPurchaseSound() { Play(SoundKind::Purchase); }
    void PlayWinSound() { Play(SoundKind::Win); }
    void PlayLoseSound() { Play(SoundKind::Lose); }
    // The sound of that kind, the same as its Play...Sound above; nothing within the repeat limits
    // (which the click does not have).
    void Play(SoundKind kind);
    // Play on the scene's manager; nothing when there is none.
    static void TryPlay(SoundKind kind);

    const engine::AssetRef<engine::AudioClip>& Clip(SoundKind kind) const;
    // The sources made so far, in the order they were made.
    const std::vector<engine::Ref<engine::AudioSource>>& AudioSources() const { return audioSources; }

    static void Describe(engine::TypeBuilder<SoundManager>& t);

private:
    void Switch(bool on);
    bool WithinRepeatLimits(SoundKind kind, std::int64_t now) const;
    int PlayingCount(const engine::AudioClip* clip) const;
    void PlayClip(const engine::AssetRef<engine::AudioClip>& clip);
    engine::AudioSource& CreateAudioSource();
    static void PlaySound(const engine::AssetRef<engine::AudioClip>& clip, engine::AudioSource& source);
    // One of clips at random, never the one at prevClipIndex, which then names it; for sounds with
    // several takes. Nothing in the game calls it: no sound has several takes yet. Needs two clips,
    // or one and a prevClipIndex that names no clip (-1); anything else could never be drawn and
    // throws std::invalid_argument.
    void PlayRandomClip(const std::vector<engine::AssetRef<engine::AudioClip>>& clips, int& prevClipIndex);
    friend struct SoundManagerTestAccess;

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
    // The mix sample at which each kind last started, by kind.
    std::array<std::optional<std::int64_t>, std::size(kSoundKinds)> lastStarts{};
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
