// Small text helpers shared by the tests.
#pragma once

#include <string>
#include <string_view>

namespace QuorvaneTest {

// prefix, the number, then suffix ("a3.jsonl"). Appended piece by piece: g++ 12 in Release warns
// (-Wstringop-overflow, a false positive of its char_traits inlining) on "a" + std::to_string(n).
inline std::string Numbered(std::string_view prefix, long long number, std::string_view suffix = {}) {
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

} // namespace QuorvaneTest
