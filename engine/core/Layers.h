// Layers by name: 32 numbered layers, of which the game names some ("Default", "UI", "Enemy", ...).
// A LayerMask is a 32-bit set of layers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = std::uint32_t;

namespace Layers {
constexpr int kCount = 32;
constexpr LayerMask kEverything = 0xffffffffu;

// Replaces the table of names; numbers must be 0..31. "Default" is 0 unless named otherwise.
void SetNames(const std::map<std::string, int>& names);
const std::map<std::string, int>& Names();
// -1 when the name is not in the table.
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
// The mask of the named layers; unknown names throw std::invalid_argument.
LayerMask GetMask(std::initializer_list<std::string_view> names);
inline LayerMask MaskOf(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
inline bool Contains(LayerMask mask, int layer) { return (mask & MaskOf(layer)) != 0; }
} // namespace Layers

} // namespace engine
