// Saved progress against the configuration it is played with.
#pragma once

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::Configuration {

class GameConfig;

// Brings saved levels that this configuration does not have back into range, each to the nearest
// valid index: the health and speed levels into their lists, each configured weapon's level into
// that weapon's list (levels of unknown weapon ids are left alone), the chapter level into the
// chapter keys, and the wave level into the waves of that chapter. A save from a larger
// configuration would otherwise index past a list, or fail when the next won battle reads its
// chapter. Returns whether anything changed; the caller logs a warning and saves.
bool ClampSavedLevels(Model::RootModel& model, const GameConfig& config);

} // namespace Quorvane::Configuration
