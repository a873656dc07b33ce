// Enumerations shared by the save, the configuration and the views. Stored as their numbers.
#pragma once

namespace Quorvane::Model {

enum class ItemType : int { None = 0, Soft = 1, Hard = 2 };

enum class EnemyType : int { None = 0, Melee = 1, Range = 2, Big = 3, Boss1 = 4, Boss2 = 5 };

enum class ResultName : int { Win = 0, Lose = 1 };

} // namespace Quorvane::Model
