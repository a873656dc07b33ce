/*
 * Turns script text into input events sorted by frame, feeds them to a sink as their frames come
 * due, and writes applied input changes back out in the same line format. Reading goes from file
 * bytes through a size limit to comment stripping, word splitting and a parser for one line, which
 * either yields an event or throws with file and line. Playback keeps a forward-only position in
 * the sorted events plus the releases it still owes from earlier frames. Recording hangs on the
 * input's single applied listener, so it must be detached before the recorder goes. Write failures
 * are remembered while recording and thrown only when flushing or closing.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/input/Input.h"

namespace engine {

namespace {

std::string Describe(const std::string& file, int line, const std::string& problem) {
    if (line <= 0) return file + ": " + problem;
    return file + ":" + std::to_string(line) + ": " + problem;
}

// Problem texts quote what the script holds, and a token can be the rest of a large file.
constexpr std::size_t kExcerptLength = 40;

// Texts of up to 40 bytes come back whole. For longer ones the cut steps back while it would land
// on a UTF-8 continuation byte: if a two-byte character fills bytes 39 and 40, the cut moves from
// 40 to 39 and the character is dropped entirely.
std::string Excerpt(std::string_view text) {
    if (text.size() <= kExcerptLength) return std::string(text);
    std::size_t cut = kExcerptLength;
    // Not in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

// The words are views into text, which must outlive them. Runs of whitespace count as one
// separator, and a carriage return is whitespace too, so lines ending in CRLF split the same way.
// A blank text gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // Trailing whitespace leaves i equal to start; without this test it would add an empty
        // word.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Parses the words of one line. It keeps references to the aliases and the file name, so it must
// not outlive them; ScriptedInput::Parse makes a temporary one for each line that has words.
class LineParser {
public:
    LineParser(const KeyAliases& a, const std::string& f, int l) : aliases(a), file(f), line(l) {}

    // Needs at least one word, which the caller ensures by skipping blank lines. The frame is
    // checked before the verb, so a lone "abc" is reported as a bad frame number, not as a missing
    // verb. Verbs and actions must match in case, unlike key names.
    ScriptedEvent Parse(const std::vector<std::string_view>& words) const {
        ScriptedEvent e;
        e.line = line;
        e.frame = Frame(words[0]);
        if (words.size() < 2) Fail("missing verb after the frame number (expected 'key', 'axis', 'pointer' or 'tap')");
        const std::string_view verb = words[1];
        if (verb == "key") {
            if (words.size() != 3 && words.size() != 4) Fail("expected 'FRAME key NAME' or 'FRAME key NAME down|up'");
            e.kind = ScriptedEvent::Kind::Key;
            e.key = Key(words[2]);
            if (words.size() == 4) {
                if (words[3] == "down") e.kind = ScriptedEvent::Kind::KeyDown;
                else if (words[3] == "up") e.kind = ScriptedEvent::Kind::KeyUp;
                else Fail("expected 'FRAME key NAME' or 'FRAME key NAME down|up', not '" + Excerpt(words[3]) + "' after the name");
            }
        } else if (verb == "pointer") {
            if (words.size() != 5) Fail("expected 'FRAME pointer down|move|up X Y'");
            const std::string_view phase = words[2];
            if (phase == "down") e.kind = ScriptedEvent::Kind::PointerDown;
            else if (phase == "move") e.kind = ScriptedEvent::Kind::PointerMove;
            else if (phase == "up") e.kind = ScriptedEvent::Kind::PointerUp;
            else Fail("unknown pointer action '" + Excerpt(phase) + "' (expected 'down', 'move' or 'up')");
            e.horizontal = Position(words[3]);
            e.vertical = Position(words[4]);
        } else if (verb == "axis") {
            if (words.size() != 4) Fail("expected 'FRAME axis H V'");
            e.kind = ScriptedEvent::Kind::Axis;
            e.horizontal = Axis(words[2]);
            e.vertical = Axis(words[3]);
        } else if (verb == "tap") {
            if (words.size() < 3) Fail("expected 'FRAME tap NAME'");
            e.kind = ScriptedEvent::Kind::Tap;
            // Rejoins the split name with single spaces, so "12 tap Start   Game" taps "Start
            // Game".
            for (std::size_t i = 2; i < words.size(); ++i) {
                if (i > 2) e.name += ' ';
                e.name += words[i];
            }
        } else {
            Fail("unknown verb '" + Excerpt(verb) + "' (expected 'key', 'axis', 'pointer' or 'tap')");
        }
        return e;
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const { throw InputScriptError(file, line, problem); }

    // The whole word must be consumed, so "12x" and "1.5" fail on the leftover text, "0" and "-3"
    // on the range, and a number too large for 64 bits on the error code.
    std::int64_t Frame(std::string_view word) const {
        std::int64_t frame = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), frame);
        // The release of a press lands one frame later, so the last representable frame is refused.
        if (ec != std::errc() || end != word.data() + word.size() || frame < 1 ||
            frame == std::numeric_limits<std::int64_t>::max()) {
            Fail("bad frame number '" + Excerpt(word) + "' (expected a whole number from 1)");
        }
        return frame;
    }

    // Looks for an exact alias first, then for one that differs only in case, then for a key name.
    // The exact pass matters when two aliases differ only in case: each stays reachable by its own
    // spelling, while any other spelling gets the first in map order.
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
        if (!key) Fail("unknown key name '" + Excerpt(name) + "'");
        // An alias can be bound to KeyCode::None; that is an error here instead of an event that
        // presses nothing.
        if (*key == KeyCode::None) Fail(what + " '" + Excerpt(name) + "' names no key");
        return *key;
    }

    float Number(std::string_view word, const char* what) const {
        std::string_view digits = word;
        // from_chars takes a leading minus but no plus, so one plus is removed to let "+0.5" read
        // as 0.5.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        float value = 0.0f;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
            Fail(std::string(what) + " '" + Excerpt(word) + "' is not a number");
        }
        return value;
    }

    float Axis(std::string_view word) const {
        const float value = Number(word, "axis value");
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused as well.
        if (!(value >= -1.0f && value <= 1.0f)) Fail("axis value '" + Excerpt(word) + "' is outside [-1, 1]");
        return value;
    }

    float Position(std::string_view word) const {
        const float value = Number(word, "pointer position");
        // from_chars reads "inf" and "nan" too.
        if (!(value >= 0.0f) || !std::isfinite(value)) {
            Fail("pointer position '" + Excerpt(word) + "' is not a non-negative number of pixels");
        }
        return value;
    }

    const KeyAliases& aliases;
    const std::string& file;
    int line;
};

} // namespace

// The base class is initialized before the members, so the message is built from file_ before
// file_ is moved from.
InputScriptError::InputScriptError(std::string file_, int line_, const std::string& problem_)
    : std::runtime_error(Describe(file_, line_, problem_)), file(std::move(file_)), line(line_), problem(problem_) {}

// Events own their data (the tap name is copied), so text may go once this returns. The first
// malformed line throws and no events are returned.
ScriptedInput ScriptedInput::Parse(std::string_view text, const KeyAliases& aliases, const std::string& fileName) {
    std::vector<ScriptedEvent> events;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // Without a further newline, find gives npos and min turns it into the end of the text, so
        // a last line without a newline is still read. pos then becomes size + 1, which ends the
        // loop.
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNumber;
        // Cut before splitting, so "5 key K # jump" yields three words and a line holding only a
        // comment yields none.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = SplitWords(line);
        if (words.empty()) continue;
        events.push_back(LineParser(aliases, fileName, lineNumber).Parse(words));
    }
    // Poll stops at the first event that is not due yet and so relies on this order. The sort must
    // be stable: a down and an up of one key in the same frame would otherwise be able to swap.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return ScriptedInput(std::move(events), fileName);
}

std::string ScriptedInput::ReadText(const std::filesystem::path& file) {
    const auto fail = [&](const std::string& problem) { return InputScriptError(file.string(), 0, problem); };
    // Takes the error number by value, so that building the message cannot change it.
    const auto failErrno = [&](const char* what, int error) {
        return fail(std::string(what) + ": " + std::strerror(error));
    };
    // Never blocks: without O_NONBLOCK a FIFO with no writer would hold the open, where no signal
    // handler that restarts calls can end it. Read through the descriptor, so that every read
    // failure is one (a folder opens, and a stream over it would read as an empty script).
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw failErrno("cannot open the input script", errno);
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks about the open descriptor rather than the path, so the checks apply to the very file
    // that is read.
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw failErrno("cannot read the input script", errno);
    const bool pipe = S_ISFIFO(st.st_mode);
    // /dev/zero or a terminal would be read for ever.
    if (!S_ISREG(st.st_mode) && !pipe) {
        throw fail(S_ISDIR(st.st_mode) ? "cannot read the input script: Is a directory"
                                       : "cannot read the input script: not a regular file or a pipe");
    }
    const auto tooLarge = [&] {
        return fail("the input script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB");
    };
    // Refuses a large regular file before reading any of it. A pipe has no size to ask for, so for
    // it only the running count in the loop applies.
    if (!pipe && static_cast<std::uintmax_t>(st.st_size) > kMaxScriptBytes) throw tooLarge();

    std::string text;
    char buffer[8192];
    for (;;) {
        if (pipe) {
            // Waits for data or the end of the writer's text; a pipe no writer has opened yet is
            // waited for as well. poll is never restarted after a signal handler.
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, -1);
            if (ready < 0 && errno == EINTR) throw fail("interrupted while waiting for the input script");
            if (ready < 0) throw failErrno("cannot read the input script", errno);
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // The descriptor is non-blocking, so a pipe may have nothing to give even after poll
            // returned; the loop goes back to waiting.
            if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (errno == EINTR) throw fail("interrupted while reading the input script");
            throw failErrno("cannot read the input script", errno);
        }
        // Zero bytes mean the end of a regular file, or a pipe whose writers have all closed it.
        if (n == 0) break;
        // A file that grows while it is read, or a pipe that never ends, stops here.
        if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) throw tooLarge();
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

ScriptedInput ScriptedInput::Load(const std::filesystem::path& file, const KeyAliases& aliases) {
    return Parse(ReadText(file), aliases, file.string());
}

void ScriptedInput::Poll(std::int64_t frame, IInputSink& sink) {
    // Releases first: a key pressed in two frames in a row goes up and down again in the second.
    std::vector<Release> stillHeld;
    for (const Release& r : releases) {
        // Compares with <= so that a release is still sent if its exact frame was never polled.
        if (r.frame <= frame) sink.PushKeyUp(r.key);
        else stillHeld.push_back(r);
    }
    releases = std::move(stillHeld);
    // A tap's release goes to the sink in a later sampling than its press: both in one would be
    // no press at all for whoever reads the pointer's state once a frame.
    if (tapRelease && tapRelease->frame <= frame) {
        pointerPressed = false;
        sink.SetPointer(tapRelease->at.x, tapRelease->at.y, false);
        tapRelease.reset();
    }

    // Catches up on all events due by now. The position only moves forward, so no event is
    // reported twice.
    for (; next < events.size() && events[next].frame <= frame; ++next) {
        const ScriptedEvent& e = events[next];
        switch (e.kind) {
        case ScriptedEvent::Kind::Axis: sink.SetAxes(e.horizontal, e.vertical); break;
        case ScriptedEvent::Kind::Key:
            sink.PushKeyDown(e.key);
            // Counts from the polled frame, not the event's: a key event of frame 3 first polled
            // in frame 10 goes down in 10 and up in 11, so a late press is held for a frame too.
            releases.push_back({frame + 1, e.key});
            break;
        case ScriptedEvent::Kind::KeyDown: sink.PushKeyDown(e.key); break;
        case ScriptedEvent::Kind::KeyUp: sink.PushKeyUp(e.key); break;
        case ScriptedEvent::Kind::PointerDown:
        case ScriptedEvent::Kind::PointerMove:
        case ScriptedEvent::Kind::PointerUp:
            // A move changes neither way and passes on the state left by the last down, up or tap.
            if (e.kind == ScriptedEvent::Kind::PointerDown) pointerPressed = true;
            if (e.kind == ScriptedEvent::Kind::PointerUp) pointerPressed = false;
            sink.SetPointer(e.horizontal, e.vertical, pointerPressed);
            break;
        case ScriptedEvent::Kind::Tap: {
            // Resolved only now, since what can be tapped depends on the frame being played. An
            // unset resolver counts as finding nothing.
            const std::optional<PointerPosition> at = tapResolver ? tapResolver(e.name) : std::nullopt;
            if (!at) throw InputScriptError(fileName, e.line, "nothing to tap: no active, interactable element named '" + Excerpt(e.name) + "' in frame " + std::to_string(frame));
            pointerPressed = true;
            sink.SetPointer(at->x, at->y, true);
            // Remembers the press position, so the release lands on the same point even if the
            // element has moved by then.
            tapRelease = TapRelease{frame + 1, *at};
            break;
        }
        }
    }
}

// --- recording ---

namespace {

// Nine significant digits read back as the same float.
std::string FloatText(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// The first alias in map order wins: with "continue" and "jump" both bound to Space, "continue" is
// written. A key without an alias gets its canonical name.
std::string KeyText(KeyCode key, const KeyAliases& aliases) {
    for (const auto& [alias, code] : aliases) {
        if (code == key) return alias;
    }
    return std::string(KeyCodeName(key));
}

} // namespace

// Space going down in frame 12 gives "12 key Space down" if no alias is bound to it; axes 0.5 and
// -1 give "12 axis 0.5 -1". The pointer kinds leave the switch to share the coordinates appended
// at the end.
std::string ScriptRecorder::Line(std::int64_t frame, const InputEvent& e, const KeyAliases& aliases) {
    std::string line = std::to_string(frame) + " ";
    switch (e.kind) {
    case InputEvent::Kind::KeyDown: return line + "key " + KeyText(e.key, aliases) + " down";
    case InputEvent::Kind::KeyUp: return line + "key " + KeyText(e.key, aliases) + " up";
    case InputEvent::Kind::Axes: return line + "axis " + FloatText(e.x) + " " + FloatText(e.y);
    case InputEvent::Kind::PointerDown: line += "pointer down "; break;
    case InputEvent::Kind::PointerMove: line += "pointer move "; break;
    case InputEvent::Kind::PointerUp: line += "pointer up "; break;
    }
    return line + FloatText(e.x) + " " + FloatText(e.y);
}

ScriptRecorder::ScriptRecorder(const std::filesystem::path& file, KeyAliases aliases_, const std::vector<std::string>& header)
    : path(file.string()), aliases(std::move(aliases_)) {
    out = std::fopen(path.c_str(), "w");
    if (!out) throw InputScriptError(path, 0, std::string("cannot write the recording: ") + std::strerror(errno));
    bool ok = true;
    // A header entry can hold line breaks (it names a content folder, whose name may have them):
    // each of its lines is a comment of its own, so that none of them replays as input.
    for (const std::string& entry : header) {
        for (std::size_t start = 0;;) {
            const std::size_t end = entry.find('\n', start);
            const std::string line = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // After a failed write, ok stays false and the remaining lines are skipped.
            ok = ok && std::fprintf(out, "# %s\n", line.c_str()) >= 0;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // A full disk shows now, not after the session has been played.
    if (!ok || std::fflush(out) != 0) {
        // Saved first because fclose may change errno. The file is closed by hand because a
        // constructor that throws never runs its destructor.
        const int error = errno;
        std::fclose(out);
        out = nullptr;
        throw InputScriptError(path, 0, std::string("cannot write the recording: ") + std::strerror(error));
    }
}

// The listener captures this, so it is removed before the object goes; an attached Input must
// therefore still be alive here. Write errors are not reported from here, so call Close first to
// learn of them.
ScriptRecorder::~ScriptRecorder() {
    if (attached) attached->SetAppliedListener({});
    if (out) std::fclose(out);
}

// Lets go of an earlier input first, so that only one feeds the file. This replaces whatever
// listener the new input had.
void ScriptRecorder::Attach(Input& input) {
    if (attached) attached->SetAppliedListener({});
    attached = &input;
    input.SetAppliedListener([this](std::int64_t frame, const InputEvent& e) { Record(frame, e); });
}

// Called while the input is being sampled, so a failed write is only noted here and thrown by the
// next Flush or Close. Does nothing once the file is closed.
void ScriptRecorder::Record(std::int64_t frame, const InputEvent& e) {
    if (!out) return;
    const std::string line = Line(frame, e, aliases) + "\n";
    if (std::fputs(line.c_str(), out) < 0) failed = true;
    dirty = true;
}

void ScriptRecorder::Flush() {
    if (!out) return;
    // Frames without changes skip the flush. A failure is never reset, so each later Flush throws
    // as well until Close.
    if (dirty || failed) {
        if (std::fflush(out) != 0) failed = true;
        dirty = false;
    }
    if (failed || std::ferror(out)) throw InputScriptError(path, 0, "cannot write the recording");
}

void ScriptRecorder::Close() {
    if (attached) attached->SetAppliedListener({});
    attached = nullptr;
    if (!out) return;
    std::FILE* f = out;
    // Cleared before anything can throw, so that neither a second Close nor the destructor closes
    // the file again.
    out = nullptr;
    const bool writeFailed = failed || std::fflush(f) != 0 || std::ferror(f);
    // Kept apart from the write check so that the file is closed even when writing failed; closing
    // can itself report an error.
    const bool closeFailed = std::fclose(f) != 0;
    if (writeFailed || closeFailed) throw InputScriptError(path, 0, "cannot write the recording");
}

} // namespace engine
