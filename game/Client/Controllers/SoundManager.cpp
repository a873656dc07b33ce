/*
 * Plays sounds by kind through a pool of audio sources that grows on demand. Play drops a request
 * that comes too soon after the last one or finds too many copies of its clip running; otherwise
 * it notes the start and passes the clip to PlayClip, which reuses an idle source or creates one.
 * TryPlay is the way in for callers that cannot be sure a manager exists. Sound on and off is a
 * listener volume plus a saved preference. The type description and the codec at the end tie clips
 * and kinds to their names in data.
 */
#include "Client/Controllers/SoundManager.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "Model/Prefs.h"
#include "engine/core/World.h"

namespace Quorvane::Client::Controllers {

// These names are also the form in which the codec reads and writes a kind, so renaming one makes
// data with the old name unreadable. A value that no case covers gives an empty name.
std::string_view SoundKindName(SoundKind kind) {
    switch (kind) {
    case SoundKind::Click: return "Click";
    case SoundKind::Swing: return "Swing";
    case SoundKind::Shot: return "Shot";
    case SoundKind::Explosion: return "Explosion";
    case SoundKind::Hit: return "Hit";
    case SoundKind::EnemyDeath: return "EnemyDeath";
    case SoundKind::Coin: return "Coin";
    case SoundKind::Purchase: return "Purchase";
    case SoundKind::Win: return "Win";
    case SoundKind::Lose: return "Lose";
    }
    return {};
}

void SoundManager::Awake() {
    Singleton::Awake();
    audioSources.clear();
    // Empty means never started. A zero would look like a start at clock zero and could suppress
    // sounds early in the clock's run.
    lastStarts.fill(std::nullopt);
    // A player who switched the sound off finds it off at the next start.
    if (Model::Prefs::HasStore() && !Model::Prefs::LoadSoundOn()) {
        GetWorld().System<engine::AudioSystem>().SetListenerVolume(0.0f);
    }
}

void SoundManager::On() { Switch(true); }

void SoundManager::Off() { Switch(false); }

// Muting goes through the listener: no source is stopped, and Play keeps working and counting as
// before. Without a preference store the volume still changes, but the choice is not saved.
void SoundManager::Switch(bool on) {
    GetWorld().System<engine::AudioSystem>().SetListenerVolume(on ? 1.0f : 0.0f);
    if (Model::Prefs::HasStore()) Model::Prefs::SaveSoundOn(on);
}

const engine::AssetRef<engine::AudioClip>& SoundManager::Clip(SoundKind kind) const {
    switch (kind) {
    case SoundKind::Click: return clickClip;
    case SoundKind::Swing: return swingClip;
    case SoundKind::Shot: return shotClip;
    case SoundKind::Explosion: return explosionClip;
    case SoundKind::Hit: return hitClip;
    case SoundKind::EnemyDeath: return enemyDeathClip;
    case SoundKind::Coin: return coinClip;
    case SoundKind::Purchase: return purchaseClip;
    case SoundKind::Win: return winClip;
    case SoundKind::Lose: return loseClip;
    }
    // There is no clip reference to return for a value that no case covers, so it throws where
    // SoundKindName returns an empty name.
    throw std::invalid_argument("no sound of kind " + std::to_string(static_cast<int>(kind)));
}

void SoundManager::Play(SoundKind kind) {
    const std::int64_t now = GetWorld().System<engine::AudioSystem>().SampleClock();
    // Clicks skip the limits, so quick presses all sound. A dropped request does not touch the
    // last start: with an interval of 100 samples and requests at 0, 60 and 120, the one at 60 is
    // dropped and the one at 120 plays, because it is measured from 0.
    if (kind != SoundKind::Click && WithinRepeatLimits(kind, now)) return;
    lastStarts[static_cast<std::size_t>(kind)] = now;
    PlayClip(Clip(kind));
}

bool SoundManager::WithinRepeatLimits(SoundKind kind, std::int64_t now) const {
    // Seconds times the mix rate gives samples, the unit of the clock it is compared with; 0.05 s
    // at 48000 would be 2400. It is computed once, on first use.
    static const std::int64_t interval = std::llround(kRepeatInterval * engine::AudioSystem::kMixRate);
    const std::optional<std::int64_t>& last = lastStarts[static_cast<std::size_t>(kind)];
    if (last && now - *last < interval) return true;
    // The count goes by clip, so two kinds that share a clip also share this limit.
    return PlayingCount(Clip(kind).Get()) >= kMaxPlayingOfAKind;
}

int SoundManager::PlayingCount(const engine::AudioClip* clip) const {
    int count = 0;
    for (const engine::Ref<engine::AudioSource>& source : audioSources) {
        // A source destroyed since it was pooled leaves an empty reference, which is passed over.
        if (source && source->Clip() == clip && source->IsPlaying()) ++count;
    }
    return count;
}

void SoundManager::TryPlay(SoundKind kind) {
    // With no manager, or one that is inactive or disabled, the sound is dropped silently, so
    // gameplay code can call this anywhere.
    if (SoundManager* manager = Instance(); manager && manager->IsActiveAndEnabled()) manager->Play(kind);
}

void SoundManager::PlayClip(const engine::AssetRef<engine::AudioClip>& clip) {
    for (const engine::Ref<engine::AudioSource>& source : audioSources) {
        // Only an idle source is taken, so a running sound is not cut off. If three sounds
        // overlap, the pool grows to three sources, and a later sound reuses the first idle one.
        if (source && !source->IsPlaying()) {
            PlaySound(clip, *source);
            return;
        }
    }
    PlaySound(clip, CreateAudioSource());
}

engine::AudioSource& SoundManager::CreateAudioSource() {
    // The new source is parented to the manager's transform. The dereference relies on the prefab
    // having been set, which the validation below checks.
    engine::GameObject& made = GetWorld().Instantiate(*audioSourcePrefab.root, &GetTransform());
    engine::AudioSource* source = made.GetComponent<engine::AudioSource>();
    audioSources.emplace_back(source);
    return *source;
}

void SoundManager::PlaySound(const engine::AssetRef<engine::AudioClip>& clip, engine::AudioSource& source) {
    // A reused source still holds its previous clip, so the new one has to be set before playing.
    source.SetClip(clip);
    source.Play();
}

void SoundManager::PlayRandomClip(const std::vector<engine::AssetRef<engine::AudioClip>>& clips, int& prevClipIndex) {
    const int count = static_cast<int>(clips.size());
    // An index outside the list, such as -1, means there is no previous clip, and then a single
    // clip is enough. After that call the index is 0, and a second call with the same single clip
    // throws.
    const bool prevNamesAClip = prevClipIndex >= 0 && prevClipIndex < count;
    // The draw below repeats until it differs from the previous one: without another clip to land
    // on it would never end.
    if (count == 0 || (count == 1 && prevNamesAClip)) {
        throw std::invalid_argument("PlayRandomClip needs a clip other than the previous one (" + std::to_string(count) + " clips, previous " +
                                    std::to_string(prevClipIndex) + ")");
    }
    // Starting at the previous index makes the loop draw at least once. With three clips and a
    // previous index of 1, it ends on 0 or 2.
    int index = prevClipIndex;
    while (index == prevClipIndex) index = GetWorld().Rng().Next(count);
    // Goes directly to PlayClip, so neither the repeat interval nor the limit per clip applies
    // here.
    PlayClip(clips[static_cast<std::size_t>(index)]);
    prevClipIndex = index;
}

void SoundManager::Describe(engine::TypeBuilder<SoundManager>& t) {
    t.Name("SoundManager")
        .Field("audioSourcePrefab", &SoundManager::audioSourcePrefab)
        .Field("clickClip", &SoundManager::clickClip)
        .Field("swingClip", &SoundManager::swingClip)
        .Field("shotClip", &SoundManager::shotClip)
        .Field("explosionClip", &SoundManager::explosionClip)
        .Field("hitClip", &SoundManager::hitClip)
        .Field("enemyDeathClip", &SoundManager::enemyDeathClip)
        .Field("coinClip", &SoundManager::coinClip)
        .Field("purchaseClip", &SoundManager::purchaseClip)
        .Field("winClip", &SoundManager::winClip)
        .Field("loseClip", &SoundManager::loseClip)
        .Validate([](const SoundManager& m, engine::ReadContext& ctx) {
            if (!m.audioSourcePrefab) ctx.Error("audioSourcePrefab must name an audio source template");
            for (const SoundKind kind : kSoundKinds) {
                // The loop carries on after an error, so one read reports every kind that lacks a
                // clip.
                if (!m.Clip(kind)) ctx.Error("the " + std::string(SoundKindName(kind)) + " sound has no clip");
            }
        });
}

} // namespace Quorvane::Client::Controllers

namespace engine {

// Matching is exact, including case: "Coin" is read, "coin" is an error. On an error the target
// keeps the value it had.
void Codec<Quorvane::Client::Controllers::SoundKind>::Read(const Json& j, Quorvane::Client::Controllers::SoundKind& v, ReadContext& ctx) {
    using namespace Quorvane::Client::Controllers;
    if (!j.is_string()) return ctx.Error(std::string("expected a sound name, found ") + detail::JsonTypeName(j));
    const std::string name = j.get<std::string>();
    std::string known;
    for (const SoundKind kind : kSoundKinds) {
        if (SoundKindName(kind) == name) {
            v = kind;
            return;
        }
        // Collects the names passed so far for the error message, putting the comma only between
        // them.
        known += (known.empty() ? "" : ", ") + std::string(SoundKindName(kind));
    }
    ctx.Error("'" + name + "' is not a sound; the sounds are " + known);
}

// Written by name rather than number, so reordering the enumerators does not change the meaning of
// saved data.
Json Codec<Quorvane::Client::Controllers::SoundKind>::Write(const Quorvane::Client::Controllers::SoundKind& v, WriteContext&) {
    return std::string(Quorvane::Client::Controllers::SoundKindName(v));
}

} // namespace engine
