// The analytics service stand-in of `--analytics FILE`: appends one JSON line per report, each
// line written out before the report returns.
#pragma once

#include <string>

#include "AnalyticsSystems/AnalyticsSdk.h"
#include "Utils/AppendFile.h"

namespace Quorvane::AnalyticsSystems::Implementations {

class FileAnalyticsSdk final : public JsonLineAnalyticsSdk {
public:
    // Opens path for appending, creating it when missing; throws std::system_error when it cannot.
    explicit FileAnalyticsSdk(const std::string& path) : file(path, "analytics file") {}

    const std::string& Path() const { return file.Path(); }

protected:
    // A line that cannot be written is logged as an error; the game goes on.
    void WriteLine(const std::string& line) override { file.WriteLine(line); }

private:
    Utils::AppendFile file;
};

} // namespace Quorvane::AnalyticsSystems::Implementations
