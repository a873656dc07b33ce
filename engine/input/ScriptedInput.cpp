#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "engine/input/Input.h"

namespace engine {

namespace {

std::string Describe(const std::string& file, int line, const std::string& problem) {
    if (line <= 0) return file + ": " + problem;
    return file + ":" + std::to_string(line) + ": " + problem;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

class LineParser {
public:
    LineParser(const KeyAliases& a, const std::string& f, int l) : aliases(a), file(f), line(l) {}

    ScriptedEvent Parse(const std::vector<std::string_view>& words) const {
        ScriptedEvent e;
        e.line = line;
        e.frame = Frame(words[0]);
        if (words.size() < 2) Fail("missing verb after the frame number (expected 'key' or 'axis')");
        const std::string_view verb = words[1];
        if (verb == "key") {
            if (words.size() != 3) Fail("expected 'FRAME key NAME'");
            e.kind = ScriptedEvent::Kind::Key;
            e.key = Key(words[2]);
        } else if (verb == "axis") {
            if (words.size() != 4) Fail("expected 'FRAME axis H V'");
            e.kind = ScriptedEvent::Kind::Axis;
            e.horizontal = Axis(words[2]);
            e.vertical = Axis(words[3]);
        } else {
            Fail("unknown verb '" + std::string(verb) + "' (expected 'key' or 'axis')");
        }
        return e;
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const { throw InputScriptError(file, line, problem); }

    std::int64_t Frame(std::string_view word) const {
        std::int64_t frame = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), frame);
        // The release of a press lands one frame later, so the last representable frame is refused.
        if (ec != std::errc() || end != word.data() + word.size() || frame < 1 ||
            frame == std::numeric_limits<std::int64_t>::max()) {
            Fail("bad frame number '" + std::string(word) + "' (expected a whole number from 1)");
        }
        return frame;
    }

    KeyCode Key(std::string_view name) const {
        std::optional<KeyCode> key;
        std::string what = "key";
        if (auto it = aliases.find(name); it != aliases.end()) {
            key = it->second;
            what = "alias";
        } else {
            for (const auto& [alias, code] : aliases) {
                if (EqualsIgnoreCase(alias, name)) {
                    key = code;
                    what = "alias";
                    break;
                }
            }
        }
        if (!key) key = KeyCodeFromName(name);
        if (!key) Fail("unknown key name '" + std::string(name) + "'");
        if (*key == KeyCode::None) Fail(what + " '" + std::string(name) + "' names no key");
        return *key;
    }

    float Axis(std::string_view word) const {
        std::string_view digits = word;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        float value = 0.0f;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
            Fail("axis value '" + std::string(word) + "' is not a number");
        }
        if (!(value >= -1.0f && value <= 1.0f)) Fail("axis value '" + std::string(word) + "' is outside [-1, 1]");
        return value;
    }

    const KeyAliases& aliases;
    const std::string& file;
    int line;
};

} // namespace

InputScriptError::InputScriptError(std::string file_, int line_, const std::string& problem_)
    : std::runtime_error(Describe(file_, line_, problem_)), file(std::move(file_)), line(line_), problem(problem_) {}

ScriptedInput ScriptedInput::Parse(std::string_view text, const KeyAliases& aliases, const std::string& fileName) {
    std::vector<ScriptedEvent> events;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = SplitWords(line);
        if (words.empty()) continue;
        events.push_back(LineParser(aliases, fileName, lineNumber).Parse(words));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return ScriptedInput(std::move(events));
}

ScriptedInput ScriptedInput::Load(const std::filesystem::path& file, const KeyAliases& aliases) {
    // Read through the descriptor, so that every read failure is one (a folder opens, and a stream
    // over it would read as an empty script). Pipes still work: "--input <(generate)".
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw InputScriptError(file.string(), 0, std::string("cannot open the input script: ") + std::strerror(errno));
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw InputScriptError(file.string(), 0, std::string("cannot read the input script: ") + std::strerror(error));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Parse(text, aliases, file.string());
}

void ScriptedInput::Poll(std::int64_t frame, IInputSink& sink) {
    // Releases first: a key pressed in two frames in a row goes up and down again in the second.
    std::vector<Release> stillHeld;
    for (const Release& r : releases) {
        if (r.frame <= frame) sink.PushKeyUp(r.key);
        else stillHeld.push_back(r);
    }
    releases = std::move(stillHeld);

    for (; next < events.size() && events[next].frame <= frame; ++next) {
        const ScriptedEvent& e = events[next];
        if (e.kind == ScriptedEvent::Kind::Axis) {
            sink.SetAxes(e.horizontal, e.vertical);
        } else {
            sink.PushKeyDown(e.key);
            releases.push_back({frame + 1, e.key});
        }
    }
}

} // namespace engine
