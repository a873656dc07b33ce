/*
 * Keeps one shared table of layer names and numbers that the lookups and GetMask read, so SetNames
 * changes what later calls answer.
 */
#include "engine/core/Layers.h"

#include <stdexcept>

namespace engine::Layers {

namespace {
std::map<std::string, int>& Table() {
    static std::map<std::string, int> table{{"Default", 0}, {"UI", 5}};
    return table;
}
} // namespace

void SetNames(const std::map<std::string, int>& names) {
    // Checks the numbers before the table is replaced, so a throw leaves the old names in place.
    for (const auto& [name, layer] : names) {
        if (layer < 0 || layer >= kCount) throw std::invalid_argument("layer '" + name + "' is not in 0..31");
    }
    Table() = names;
    if (!Table().count("Default")) Table()["Default"] = 0;
}

const std::map<std::string, int>& Names() { return Table(); }

int NameToLayer(std::string_view name) {
    auto it = Table().find(std::string(name));
    return it == Table().end() ? -1 : it->second;
}

std::string LayerToName(int layer) {
    // The map runs in name order, so of two names for one layer the alphabetically first wins.
    for (const auto& [name, number] : Table()) {
        if (number == layer) return name;
    }
    return {};
}

LayerMask GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) throw std::invalid_argument("unknown layer '" + std::string(name) + "'");
        // With the starting table, "Default" and "UI" give 1 | 32 = 33.
        mask |= MaskOf(layer);
    }
    return mask;
}

} // namespace engine::Layers
