// The scenes the game cannot run without, and what each must carry. Checked with the rest of the
// content, before anything runs: a boot scene without its scenes manager would otherwise pass
// every content check and then fail on the first frame.
//
//   boot scene        the scene the game starts with; an enabled ApplicationInitializer and an
//                     enabled ScenesManager, each on an object active in the hierarchy (the
//                     initializer starts the gameplay load through the manager, whose creation
//                     call makes it reachable)
//   gameplay scene    the one the ScenesManager loads after the boot scene
#pragma once

#include <string>

namespace engine {
class ContentStore;
}

namespace Quorvane::App {

// Throws engine::ContentError naming the scene's file (for a missing scene, the file it would
// conventionally live in, "scenes/<name>.json"), the field path and what is missing.
void CheckRequiredScenes(engine::ContentStore& content, const std::string& bootScene);

} // namespace Quorvane::App
