// The --input script parser. A malformed script is an InputScriptError that names a line of the
// script; anything else escaping, or an event the grammar does not allow, is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/Input.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view script) {
    std::fprintf(stderr, "InputScriptFuzz: %s\n%.*s\n", what, static_cast<int>(script.size()), script.data());
    std::abort();
}

// The game's bindings, as it hands them to the parser (a few, with one that names no key).
const engine::KeyAliases& Aliases() {
    static const engine::KeyAliases aliases = {{"continue", engine::KeyCode::Space},
                                               {"damagePlayer", engine::KeyCode::K},
                                               {"nextWeapon", engine::KeyCode::E},
                                               {"previousWeapon", engine::KeyCode::Q},
                                               {"burnPlayer", engine::KeyCode::B},
                                               {"uiSwitch", engine::KeyCode::None}};
    return aliases;
}

std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        engine::ScriptedInput script = engine::ScriptedInput::Parse(text, Aliases(), "fuzz.txt");
        std::int64_t previous = 0;
        for (const engine::ScriptedEvent& e : script.Events()) {
            if (e.frame < 1 || e.frame < previous) Fail("events out of frame order", text);
            previous = e.frame;
            if (e.line < 1 || static_cast<std::size_t>(e.line) > LineCount(text)) Fail("event on no line", text);
            if (e.kind == engine::ScriptedEvent::Kind::Key && e.key == engine::KeyCode::None) Fail("a press of no key", text);
            if (e.kind == engine::ScriptedEvent::Kind::Axis &&
                !(std::fabs(e.horizontal) <= 1.0f && std::fabs(e.vertical) <= 1.0f)) {
                Fail("an axis beyond [-1, 1]", text);
            }
        }
    } catch (const engine::InputScriptError& e) {
        if (e.file != "fuzz.txt" || e.line < 1 || static_cast<std::size_t>(e.line) > LineCount(text)) {
            Fail("an error that names no line of the script", text);
        }
    }
    return 0;
}
