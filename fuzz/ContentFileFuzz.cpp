// One content file, read the way the game reads it.
//
// Input: the first line is the content path the bytes stand for ("config/Items.json",
// "templates/chapters/Chapter0.json", "scenes/Boot.json", ...), the rest are the file's bytes. The
// file replaces (or joins) the shipped content in a scratch copy, and a fresh store loads it and
// everything it refers to. Bad content must end in an engine::ContentError; anything else that
// escapes, and every crash, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "App/Game.h"
#include "engine/content/Content.h"
#include "ScratchContent.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using fuzz::ReadFile;
using fuzz::ScratchContent;
using fuzz::WriteFile;

namespace {

// Larger files add nothing the parser has not seen; they only slow the run down.
constexpr std::size_t kMaxInput = 1 << 20;

ScratchContent& Scratch() {
    static ScratchContent scratch("quorvane-fuzz-content");
    static const bool ready = [] {
        engine::Log::SetConsoleEnabled(false);
        Quorvane::App::RegisterGameTypes();
        return true;
    }();
    (void)ready;
    return scratch;
}

// Puts the shipped file back (or removes one the input added) whatever the load did.
class Replaced {
public:
    Replaced(fs::path file_, std::string_view bytes) : file(std::move(file_)) {
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) original = ReadFile(file);
        written = WriteFile(file, bytes);
    }
    ~Replaced() {
        std::error_code ec;
        if (original) WriteFile(file, *original);
        else if (written) fs::remove(file, ec);
    }
    bool Written() const { return written; }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

private:
    fs::path file;
    std::optional<std::string> original;
    bool written = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    std::string path;
    try {
        path = engine::ContentStore::NormalizePath(std::string(input.substr(0, newline)));
    } catch (const engine::ContentError&) {
        return 0; // not a path inside the content root: nothing to write
    }
    ScratchContent& scratch = Scratch();
    const Replaced replaced(scratch.root / path, input.substr(newline + 1));
    if (!replaced.Written()) return 0;
    try {
        engine::ContentStore store(scratch.root, Quorvane::App::GameLayerNames());
        store.Preload({path});
    } catch (const engine::ContentError&) {
        // bad content, reported as it should be
    }
    return 0;
}
