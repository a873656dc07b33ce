// The limits that loaded configuration must respect, and the helpers its checks share.
//
// Every check runs while the content is loaded (each record's description carries its checks), so
// a configuration that breaks one never reaches the game. Each rejection is an engine::ContentError
// naming the content file, the field path inside it and the problem.
//
// Limits checked where the record is read:
//   battle      at least two chapters; keys exactly 0..N-1, each once, Keys and Values of equal
//               length; chapter ids non-empty and distinct
//   chapter     at least one wave; a chapter view template; every spawnPointId names a spawn point
//               of that view; every purchasable view id names an environment seller of that view,
//               and every seller of the view has a purchasable view
//   wave        maxUnits 1 or more; every chunk has an enemy template; every enemy type the wave spawns has a reward
//               record in that wave (the first for its type) with an alternative of positive weight
//   weapon      a non-empty id, a weapon template and at least one upgrade level
//   player      at least one health and one speed level; every health level positive
// Characters' own maxHealth (player and enemy templates) is positive, checked by their components.
//   item        a coin template to drop
//   root        every sub-asset and the environment template present; at least one weapon; weapon
//               ids distinct; every currency used in a price or a reward has an item (weapon prices
//               other than 0, upgrade levels above the first, wave rewards, enemy rewards,
//               purchasable view prices), reported in the file that uses the currency
// The scenes the game needs and what they carry are checked at start-up in App/RequiredScenes.h.
#pragma once

#include <initializer_list>
#include <string>

#include "Model/Enums.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration::Limits {

std::string ItemTypeName(Model::ItemType type);
std::string EnemyTypeName(Model::EnemyType type);
// A configured number as a problem text quotes it ("-5", "0.25").
std::string Number(float value);
// "[3]", the path segment of a list element.
std::string Index(std::size_t i);

// Reports problem at the reader's current path extended by segments.
void Reject(engine::ReadContext& ctx, std::initializer_list<std::string> segments, const std::string& problem);

} // namespace Quorvane::Configuration::Limits
