// Where the player data lives: one save document under "PlayerData" in the preference store that
// the application installs at start.
//
// A stored value that cannot be read as a save document is never thrown away: its text is kept
// under the first free key "PlayerData.unreadable-N" (N from 1), or under the first earlier such
// key that already holds the same text, and an error names that key. A document that is not JSON
// or not an object gives no model (a new player starts); a document with fields of the wrong type
// or out of range (integers and numbers beyond any range alike) gives the model of every field
// that did read. What the store refuses to read (a FIFO, a device, a directory, a file beyond the
// store's size limit) is moved, unread, to the first free such key, and a new player starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"

namespace Quorvane::Model {

class RootModel;

class Prefs {
public:
    static constexpr const char* PlayerDataKey = "PlayerData";
    static constexpr const char* UnreadableKeyPrefix = "PlayerData.unreadable-";

    static void SetStore(std::shared_ptr<engine::IPreferenceStore> store);
    static bool HasStore();
    // The installed store; throws std::logic_error when none is installed.
    static engine::IPreferenceStore& Store();

    struct LoadResult {
        std::shared_ptr<RootModel> model;   // null when there is no usable document
        std::string keptAsideKey;           // set when the stored text was kept aside
        std::vector<std::string> problems;  // what could not be read, "field path: problem"
    };
    // Reads the stored player; keeps an unreadable document aside as described above.
    static LoadResult ReadPlayer();
    // The stored player, or null when there is none (or none that could be read).
    static std::shared_ptr<RootModel> LoadPlayer();
    // Writes the whole tree under PlayerDataKey, replacing the previous document. Returns whether
    // it was stored (see Write).
    static bool SavePlayer(const RootModel& model);

    // The sound switch, kept beside the player data and not in it: "on" or "off".
    static constexpr const char* SoundKey = "Sound";
    // Whether the game's sound is on: on unless "off" is stored (or nothing can be read).
    static bool LoadSoundOn();
    static bool SaveSoundOn(bool on);

    // A chapter change whose popup the player has not seen yet, kept beside the player data: the
    // chapter level it announces. Written before the save that changes the chapter, so that it
    // counts only when the stored chapter level and first wave agree with it.
    static constexpr const char* ChapterChangedKey = "ChapterChanged";

    // Stores text under key. A store that refuses (a read-only or full folder, a file where the
    // folder should be) is said once on the log, with why; the game plays on, the last value
    // that was stored stays as it is, and every later write tries again (and says so once it
    // succeeds). Returns whether the text was stored.
    static bool Write(const std::string& key, const std::string& text);
    // Removes key; a refusal is said as for Write.
    static bool Delete(const std::string& key);

    // The save document: compact JSON, fields in declared order.
    static std::string ToSaveText(const RootModel& model);

private:
    static std::string KeptAsideKey(int n);
    static std::string KeepAside(const std::string& text);
    static std::string MoveAside();
};

} // namespace Quorvane::Model
