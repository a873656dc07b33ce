#include "View/Characters/CharacterTriggerInterval.h"

#include <algorithm>

#include "View/Characters/PlayerCharacter.h"
#include "engine/core/World.h"

namespace Quorvane::View::Characters {

float CharacterTriggerInterval::GetProgress(const PlayerCharacter& character) const {
    const CharacterSnapshot& snapshot = snapshots.at(&character);
    return std::clamp((GetWorld().GameTime() - snapshot.LastTriggerTime) / interval, 0.0f, 1.0f);
}

bool CharacterTriggerInterval::IsListed(const PlayerCharacter* character) const {
    return std::any_of(characters.begin(), characters.end(), [&](const auto& c) { return c.Get() == character; });
}

void CharacterTriggerInterval::ForgetGone() {
    if (std::all_of(characters.begin(), characters.end(), [](const auto& c) { return static_cast<bool>(c); })) return;
    std::erase_if(characters, [](const engine::Ref<PlayerCharacter>& c) { return !c; });
    // Keys are only compared here, never followed: a gone character's key is a stale address.
    std::erase_if(snapshots, [this](const auto& entry) { return !IsListed(entry.first); });
}

void CharacterTriggerInterval::LetTheDeadOut() {
    // A dead player's body leaves the physics world without a leave event; to the zone it has left
    // (a seller must not go on taking its coins, a shop must close). Revived, its body enters again.
    std::vector<engine::Ref<PlayerCharacter>> dead;
    for (const auto& c : characters)
        if (c && c->IsDead()) dead.push_back(c);
    for (const auto& c : dead) {
        if (!c || !IsListed(c.Get())) continue; // an earlier Exit handler may have let it out
        std::erase_if(characters, [&](const engine::Ref<PlayerCharacter>& listed) { return listed.Get() == c.Get(); });
        snapshots.erase(c.Get());
        Exit.Raise(*c);
    }
}

void CharacterTriggerInterval::Update() {
    ForgetGone();
    LetTheDeadOut();
    const float now = GetWorld().GameTime();
    // A handler may let the player out or switch the zone off: walk a copy, skip who has left.
    const std::vector<engine::Ref<PlayerCharacter>> inside = characters;
    for (const engine::Ref<PlayerCharacter>& ref : inside) {
        PlayerCharacter* character = ref.Get();
        if (!character) continue;
        auto it = snapshots.find(character);
        if (it == snapshots.end()) continue;
        CharacterSnapshot& snapshot = it->second;
        const engine::Vec3 position = character->GetTransform().Position();
        const bool moved = resetIfMove && (position - snapshot.LastPosition).SqrLength() > kMoveSqrDistance;
        if (moved) {
            snapshot.LastTriggerTime = now;
            snapshot.LastPosition = position;
        } else if (interval <= now - snapshot.LastTriggerTime) {
            snapshot.LastTriggerTime = now;
            Triggered.Raise(*character);
        }
    }
}

void CharacterTriggerInterval::OnDisable() {
    characters.clear();
    snapshots.clear();
}

void CharacterTriggerInterval::OnTriggerEnter(engine::Collider& other) {
    PlayerCharacter* character = other.GetGameObject().GetComponent<PlayerCharacter>();
    if (!character || character->IsDead() || IsListed(character)) return;
    characters.emplace_back(character);
    // Set back so that the first signal comes firstDelay after entering.
    const float now = GetWorld().GameTime();
    snapshots.insert_or_assign(character, CharacterSnapshot(now - interval + firstDelay, character->GetTransform().Position()));
    Enter.Raise(*character);
}

void CharacterTriggerInterval::OnTriggerExit(engine::Collider& other) {
    PlayerCharacter* character = other.GetGameObject().GetComponent<PlayerCharacter>();
    if (!character) return;
    std::erase_if(characters, [&](const engine::Ref<PlayerCharacter>& c) { return c.Get() == character; });
    snapshots.erase(character);
    Exit.Raise(*character);
}

} // namespace Quorvane::View::Characters
