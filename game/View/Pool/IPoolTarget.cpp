/*
 * Makes and checks the text ids that keep pooled templates apart. Generation and the format check
 * share one hyphen layout, so a generated id passes the check.
 */
#include "View/Pool/IPoolTarget.h"

#include <cctype>
#include <cstdint>

namespace Quorvane::View::Pool {

namespace {
constexpr int kIdLength = 36;
bool IsHyphenSlot(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }
} // namespace

std::string NewPoolId(engine::Random& random) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t bits[2] = {random.NextRaw(), random.NextRaw()};
    // Version 4 (random) and the RFC 4122 variant, as GUID generators write them.
    bits[0] = (bits[0] & ~0xf000ull) | 0x4000ull;
    bits[1] = (bits[1] & ~(0xc000ull << 48)) | (0x8000ull << 48);
    std::string id;
    id.reserve(kIdLength);
    int nibble = 0;
    for (int i = 0; i < kIdLength; ++i) {
        if (IsHyphenSlot(i)) {
            id.push_back('-');
            continue;
        }
        const std::uint64_t word = bits[nibble / 16];
        // Digits come from the highest bits down: nibble 0 shifts by 60, nibble 15 by 0, and
        // nibble 16 starts the second word. Nibble 12 is therefore the version digit 4 that opens
        // the third group, and nibble 16 the variant digit, 8 to b.
        const int shift = 60 - 4 * (nibble % 16);
        id.push_back(kHex[(word >> shift) & 0xf]);
        ++nibble;
    }
    return id;
}

void RejectEmptyPoolId(const std::string& id, engine::ReadContext& ctx) {
    if (!id.empty()) return;
    ctx.PushPath("id");
    // A lenient reader returns here; the path must be as it was for the checks that follow.
    struct Restore {
        engine::ReadContext& ctx;
        ~Restore() { ctx.PopPath(); }
    } restore{ctx};
    ctx.Error("a pooled template needs an id (a GUID text); it has none");
}

bool IsPoolId(const std::string& id) {
    if (static_cast<int>(id.size()) != kIdLength) return false;
    for (int i = 0; i < kIdLength; ++i) {
        // isxdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // text.
        const auto c = static_cast<unsigned char>(id[static_cast<std::size_t>(i)]);
        // Upper-case digits pass too, and the version and variant digits are not checked.
        if (IsHyphenSlot(i) ? c != '-' : !std::isxdigit(c)) return false;
    }
    return true;
}

} // namespace Quorvane::View::Pool
