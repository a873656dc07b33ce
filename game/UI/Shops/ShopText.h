// The texts the shop panels show, put together in one place.
#pragma once

#include <charconv>
#include <string>

namespace Quorvane::UI::Controls::ShopText {

// A number as a general decimal: the shortest text that reads back as the same float, without
// trailing zeros (8, 0.95, 1.25).
inline std::string General(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// "Level {0}" for a 0-based level: the player sees levels counted from 1.
inline std::string Level(int level) { return "Level " + std::to_string(level + 1); }

// The current figure against the best, the best in half-transparent white.
inline std::string CurrentAgainstBest(float current, float best) {
    return General(current) + "<#ffffff80>/" + General(best);
}

} // namespace Quorvane::UI::Controls::ShopText
