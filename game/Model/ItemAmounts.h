// Amounts per currency in insertion order: rewards, prices and the inventory's changes.
#pragma once

#include "Model/Enums.h"
#include "Utils/SerializableDictionary.h"

namespace Quorvane::Model {

using ItemAmounts = Utils::SerializableDictionary<ItemType, int>;

} // namespace Quorvane::Model
