/*
 * Shared wording and error reporting for the configuration checks: values become text for a
 * message, and a rejection is raised at a field below the reader's current position.
 */
#include "Configuration/ConfigLimits.h"

#include <cstdio>

namespace Quorvane::Configuration::Limits {

std::string ItemTypeName(Model::ItemType type) {
    switch (type) {
    case Model::ItemType::None: return "None";
    case Model::ItemType::Soft: return "Soft";
    case Model::ItemType::Hard: return "Hard";
    }
    // A value without a case above is quoted as its number, so a message can still be built for
    // it.
    return std::to_string(static_cast<int>(type));
}

std::string EnemyTypeName(Model::EnemyType type) {
    switch (type) {
    case Model::EnemyType::None: return "None";
    case Model::EnemyType::Melee: return "Melee";
    case Model::EnemyType::Range: return "Range";
    case Model::EnemyType::Big: return "Big";
    case Model::EnemyType::Boss1: return "Boss1";
    case Model::EnemyType::Boss2: return "Boss2";
    }
    return std::to_string(static_cast<int>(type));
}

std::string Number(float value) {
    char text[32];
    // %g keeps up to six significant digits and drops trailing zeros, so 5.0 reads "5".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string Index(std::size_t i) { return engine::ReadContext::IndexSegment(i); }

void Reject(engine::ReadContext& ctx, std::initializer_list<std::string> segments, const std::string& problem) {
    for (const auto& s : segments) ctx.PushPath(s);
    // A lenient reader returns here; the path must be as it was for the fields that follow.
    struct Restore {
        engine::ReadContext& ctx;
        std::size_t count;
        ~Restore() {
            for (std::size_t i = 0; i < count; ++i) ctx.PopPath();
        }
    } restore{ctx, segments.size()};
    // The error must be raised while the segments are still pushed, as they form the reported
    // path. The guard pops them whether this call returns or throws.
    ctx.Error(problem);
}

} // namespace Quorvane::Configuration::Limits
