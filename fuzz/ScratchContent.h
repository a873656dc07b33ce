// What the content harnesses share: a private copy of the shipped content to change file by file,
// and reading and writing those files. Each harness makes one copy for the process.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#ifndef QUORVANE_CONTENT_DIR
#define QUORVANE_CONTENT_DIR "content"
#endif

namespace fuzz {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// False when the path cannot hold a file (a folder of that name, a file where a folder should be).
inline bool WriteFile(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return false;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Where a harness keeps the files it writes for every input: the RAM disk when the system has one,
// since a disk's file system may write back a file emptied and written again thousands of times a
// second, which the run is not about; else the temporary directory.
inline fs::path ScratchParent() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
    return fs::temp_directory_path();
}

// A copy of the shipped content (or of $QUORVANE_CONTENT_DIR) in a new temporary directory,
// `base`, as base/content; removed with the object.
class ScratchContent {
public:
    explicit ScratchContent(std::string_view name) {
        const char* fromEnv = std::getenv("QUORVANE_CONTENT_DIR");
        const fs::path source = fromEnv && *fromEnv ? fs::path(fromEnv) : fs::path(QUORVANE_CONTENT_DIR);
        std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort(); // no scratch space: nothing can be tested
        base = pattern;
        root = base / "content";
        fs::copy(source, root, fs::copy_options::recursive);
    }
    ~ScratchContent() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    ScratchContent(const ScratchContent&) = delete;
    ScratchContent& operator=(const ScratchContent&) = delete;

    fs::path base;
    fs::path root;
};

} // namespace fuzz
