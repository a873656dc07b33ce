// A zone on the hub floor that watches the player stand in it: it reports entering and leaving and,
// while the player stays, a repeating signal, first `firstDelay` seconds after entering and then
// every `interval` seconds. With `resetIfMove`, walking inside restarts the countdown, so the signal
// only repeats while the player stands still. Merchants open their shops on Enter and close them on
// Exit; sellers take one payment per Triggered.
//
// The zone's object carries a trigger collider on the "Zone" layer, which pairs with the player's
// body and with hit triggers; only a collider whose own object carries the PlayerCharacter (the
// body, not its hit trigger) counts. A character that dies inside leaves (with an Exit) at the
// zone's next Update, and a dead one never enters: its body is out of the physics world without a
// leave event, and a seller must not take a dead player's coins.
#pragma once

#include <map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Characters {

class PlayerCharacter;

class CharacterTriggerInterval : public engine::Component, public engine::ITriggerListener {
public:
    // One character's countdown inside the zone.
    struct CharacterSnapshot {
        CharacterSnapshot(float lastTriggerTime, const engine::Vec3& lastPosition)
            : LastTriggerTime(lastTriggerTime), LastPosition(lastPosition) {}
        float LastTriggerTime; // game time the countdown runs from
        engine::Vec3 LastPosition; // where it stood at entry or at the last restart
    };

    // Farther than this from the recorded position (0.1 units) counts as having moved.
    static constexpr float kMoveSqrDistance = 0.01f;

    // In order of entry.
    const std::vector<engine::Ref<PlayerCharacter>>& Characters() const { return characters; }
    // How far the character's countdown has run, in [0, 1]. std::out_of_range for a character
    // that is not inside.
    float GetProgress(const PlayerCharacter& character) const;
    const CharacterSnapshot& Snapshot(const PlayerCharacter& character) const { return snapshots.at(&character); }

    engine::Event<PlayerCharacter&> Enter;
    engine::Event<PlayerCharacter&> Triggered;
    engine::Event<PlayerCharacter&> Exit;

    void Update() override;
    // Forgets everyone inside without telling Exit: a zone switched off closes nothing.
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<CharacterTriggerInterval>& t) {
        t.Name("CharacterTriggerInterval")
            .Field("interval", &CharacterTriggerInterval::interval)
            .Field("firstDelay", &CharacterTriggerInterval::firstDelay)
            .Field("resetIfMove", &CharacterTriggerInterval::resetIfMove);
    }

    // Editor-set.
    float interval = 1.0f;
    float firstDelay = 0.0f;
    bool resetIfMove = false;

private:
    bool IsListed(const PlayerCharacter* character) const;
    // Forgets characters whose objects are gone (a destroyed body leaves no leave event).
    void ForgetGone();
    // Lets out, with an Exit, every character that died inside.
    void LetTheDeadOut();

    std::vector<engine::Ref<PlayerCharacter>> characters;
    std::map<const PlayerCharacter*, CharacterSnapshot> snapshots;
};

} // namespace Quorvane::View::Characters
