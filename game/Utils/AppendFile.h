// A file that lines are appended to, each written out whole before Write returns, so that a run
// killed at any moment leaves every finished line on the disk.
#pragma once

#include <string>

namespace Quorvane::Utils {

class AppendFile {
public:
    // Opens path for appending, creating it when missing; throws std::system_error (naming `what`
    // and the path) when it cannot.
    AppendFile(const std::string& path, const std::string& what);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    const std::string& Path() const { return path; }
    // Appends line and a line break. A line that cannot be written is logged as an error naming
    // `what` and the path; the game goes on.
    void WriteLine(const std::string& line);

private:
    std::string path;
    std::string what;
    int fd = -1;
};

} // namespace Quorvane::Utils
