// The analytics writer of --analytics FILE: a run of game-flow reports with arbitrary levels,
// progress and failure reasons, written to a file as the game writes it.
//
// The input is a list of reports, each a byte naming it followed by its arguments: a level or a
// progress is four bytes (little-endian), a reason one byte of length and that many bytes. Besides
// not crashing, the file must hold one line per report, each line one JSON object that parses back
// to the report's event and arguments. A reason that is not UTF-8 cannot be JSON text: the writer
// refuses it with a JSON type error and writes nothing of that report.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsSystems/Implementations/FileAnalyticsSdk.h"
#include "ScratchContent.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"

namespace {

namespace fs = std::filesystem;
using Quorvane::AnalyticsSystems::Implementations::FileAnalyticsSdk;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "AnalyticsFuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

fs::path& Scratch() {
    static fs::path dir;
    return dir;
}

// One writer for the whole run, as in a game session; the file is emptied before each input.
FileAnalyticsSdk& Writer() {
    static FileAnalyticsSdk writer((Scratch() / "analytics.jsonl").string());
    return writer;
}

class Bytes {
public:
    Bytes(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    bool Empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::int32_t Int() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    std::string Text() {
        const std::size_t n = Byte();
        std::string s;
        for (std::size_t i = 0; i < n && at < size; ++i) s += static_cast<char>(data[at++]);
        return s;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Whether text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // How many continuation bytes follow, and the bits of the first byte.
        std::size_t n = 0;
        if (c >= 0x80) {
            if (c >= 0xc2 && c <= 0xdf) n = 1;
            else if (c >= 0xe0 && c <= 0xef) n = 2;
            else if (c >= 0xf0 && c <= 0xf4) n = 3;
            else return false;
        }
        std::uint32_t code = n == 0 ? c : c & (0x7fu >> (n + 1));
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= text.size()) return false;
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            code = (code << 6) | (d & 0x3f);
        }
        if ((n == 2 && code < 0x800) || (n == 3 && code < 0x10000) || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fuzz::ScratchParent() / "quorvane-analyticsfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch directory", pattern);
    Scratch() = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(Scratch(), ec);
    });
    engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FileAnalyticsSdk& writer = Writer();
    if (::truncate(writer.Path().c_str(), 0) != 0) Fail("cannot empty the analytics file", writer.Path());

    std::vector<engine::Json> expected;
    Bytes in(data, size);
    while (!in.Empty()) {
        engine::Json report = engine::Json::object();
        switch (in.Byte() % 4) {
        case 0:
            writer.GameplayStarted();
            report["event"] = "GameplayStarted";
            break;
        case 1: {
            const std::int32_t level = in.Int();
            writer.LevelStarted(level);
            report["event"] = "LevelStarted";
            report["level"] = level;
            break;
        }
        case 2:
            writer.LevelCompleted();
            report["event"] = "LevelCompleted";
            break;
        default: {
            const std::string reason = in.Text();
            const std::int32_t progress = in.Int();
            try {
                writer.LevelFailed(reason, progress);
            } catch (const engine::JsonError&) {
                if (IsUtf8(reason)) Fail("a UTF-8 reason was refused", reason);
                continue;
            }
            if (!IsUtf8(reason)) Fail("a reason that is not UTF-8 was written", reason);
            report["event"] = "LevelFailed";
            report["reason"] = reason;
            report["progress"] = progress;
            break;
        }
        }
        expected.push_back(std::move(report));
    }

    const std::string text = fuzz::ReadFile(writer.Path());
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) Fail("the last report has no line break", text);
        const std::string one = text.substr(start, end - start);
        if (line >= expected.size()) Fail("more lines than reports", text);
        const engine::Json parsed = engine::Json::parse(one, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) Fail("a line that is not a JSON object", one);
        if (parsed != expected[line]) Fail("a line that does not parse back to its report", one);
        ++line;
        start = end + 1;
    }
    if (line != expected.size()) Fail("fewer lines than reports", text);
    return 0;
}
