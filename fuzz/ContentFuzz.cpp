// The whole content, loaded and started the way the game does it.
//
// Input: up to a few file records over a scratch copy of the shipped content, each
//   "=== <content path>\n<bytes up to the next record>"   the file's new bytes
//   "--- <content path>\n"                                 the file removed
// Text before the first record is ignored. Then a headless App::Game is made (every file
// loaded and checked), started, and run for a few frames, so content that passes the checks and
// breaks the game later is found as well. Bad content must end in an engine::ContentError;
// anything else that escapes, and every crash, is a finding.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "App/Game.h"
#include "engine/content/Content.h"
#include "ScratchContent.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using fuzz::ReadFile;
using fuzz::ScratchContent;
using fuzz::WriteFile;

namespace {

constexpr std::size_t kMaxInput = 1 << 20;
constexpr std::size_t kMaxFiles = 4;
// Boot, the gameplay load, the first gameplay frames.
constexpr int kFrames = 4;

struct Record {
    bool remove = false;
    std::string path;
    std::string_view bytes;
};

constexpr std::string_view kWrite = "=== ";
constexpr std::string_view kRemove = "--- ";

bool RecordStartsAt(std::string_view input, std::size_t at) {
    const std::string_view rest = input.substr(at);
    return (at == 0 || input[at - 1] == '\n') && (rest.starts_with(kWrite) || rest.starts_with(kRemove));
}

// Where the first record at or after from starts (at the start of a line), or the input's end.
std::size_t NextRecord(std::string_view input, std::size_t from) {
    for (std::size_t at = from; at < input.size();) {
        if (RecordStartsAt(input, at)) return at;
        const auto newline = input.find('\n', at);
        if (newline == std::string_view::npos) break;
        at = newline + 1;
    }
    return input.size();
}

// The records of the input whose paths name a place inside the content root.
std::vector<Record> Records(std::string_view input) {
    std::vector<Record> records;
    std::size_t at = NextRecord(input, 0);
    while (at < input.size() && records.size() < kMaxFiles) {
        const auto newline = input.find('\n', at);
        const std::size_t lineEnd = newline == std::string_view::npos ? input.size() : newline;
        const std::size_t bodyStart = std::min(lineEnd + 1, input.size());
        const std::size_t next = NextRecord(input, bodyStart);
        Record r;
        r.remove = input.substr(at).starts_with(kRemove);
        r.bytes = input.substr(bodyStart, next - bodyStart);
        try {
            r.path = engine::ContentStore::NormalizePath(std::string(input.substr(at + 4, lineEnd - at - 4)));
            records.push_back(r);
        } catch (const engine::ContentError&) {
            // not a path inside the content root: skipped
        }
        at = next;
    }
    return records;
}

ScratchContent& Scratch() {
    static ScratchContent scratch("quorvane-fuzz-tree");
    static const bool ready = [] {
        engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)ready;
    return scratch;
}

// The files the input touched, put back as shipped whatever the run did.
class Changes {
public:
    explicit Changes(const fs::path& root_) : root(root_) {}
    ~Changes() {
        std::error_code ec;
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            const fs::path file = root / it->first;
            if (it->second) WriteFile(file, *it->second);
            else fs::remove(file, ec);
        }
    }
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    void Apply(const Record& r) {
        const fs::path file = root / r.path;
        std::error_code ec;
        std::optional<std::string> original;
        if (fs::is_regular_file(file, ec)) original = ReadFile(file);
        else if (r.remove || fs::exists(file, ec)) return; // nothing to remove, or a folder
        if (r.remove) {
            saved.emplace_back(r.path, std::move(original));
            fs::remove(file, ec);
        } else if (WriteFile(file, r.bytes)) {
            saved.emplace_back(r.path, std::move(original));
        }
    }

private:
    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    ScratchContent& scratch = Scratch();
    const std::vector<Record> records = Records(std::string_view(reinterpret_cast<const char*>(data), size));
    Changes changes(scratch.root);
    for (const Record& r : records) changes.Apply(r);

    Quorvane::App::Options options;
    options.headless = true;
    options.frames = kFrames;
    options.seed = 1;
    options.contentDir = scratch.root.string();
    options.dataDir = (scratch.base / "data").string();
    std::error_code ec;
    fs::remove_all(scratch.base / "data", ec); // every run starts as a new player
    try {
        Quorvane::App::Game game(options);
        game.Start();
        game.Run();
    } catch (const engine::ContentError&) {
        // bad content, reported as it should be
    }
    return 0;
}
