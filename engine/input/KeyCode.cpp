/*
 * Maps KeyCode values to text names and back, and reads a KeyCode from JSON given as either a name
 * or a number. One table of canonical names serves both directions, while a second one adds
 * spellings that are accepted on input but not produced on output. The JSON reader sends strings
 * through the name lookup and numbers through the 32-bit integer codec. When either path reports
 * an error, the caller's value keeps what it held before. Lookups scan the tables from the top, so
 * the first match wins.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/input/Input.h"

namespace engine {

namespace {

struct KeyName {
    KeyCode key;
    std::string_view name;
};

// Each name here is both what KeyCodeName returns and what KeyCodeFromName accepts. Renaming an
// entry makes text that uses the old name unreadable, unless the old spelling moves to
// kExtraNames.
constexpr KeyName kKeyNames[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"}, {KeyCode::Tab, "Tab"}, {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"}, {KeyCode::Pause, "Pause"}, {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"}, {KeyCode::Quote, "Quote"}, {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"}, {KeyCode::Period, "Period"}, {KeyCode::Slash, "Slash"},
    {KeyCode::Alpha0, "Alpha0"}, {KeyCode::Alpha1, "Alpha1"}, {KeyCode::Alpha2, "Alpha2"},
    {KeyCode::Alpha3, "Alpha3"}, {KeyCode::Alpha4, "Alpha4"}, {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"}, {KeyCode::Alpha7, "Alpha7"}, {KeyCode::Alpha8, "Alpha8"},
    {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::Semicolon, "Semicolon"}, {KeyCode::Equals, "Equals"},
    {KeyCode::LeftBracket, "LeftBracket"}, {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"}, {KeyCode::BackQuote, "BackQuote"},
    {KeyCode::A, "A"}, {KeyCode::B, "B"}, {KeyCode::C, "C"}, {KeyCode::D, "D"}, {KeyCode::E, "E"},
    {KeyCode::F, "F"}, {KeyCode::G, "G"}, {KeyCode::H, "H"}, {KeyCode::I, "I"}, {KeyCode::J, "J"},
    {KeyCode::K, "K"}, {KeyCode::L, "L"}, {KeyCode::M, "M"}, {KeyCode::N, "N"}, {KeyCode::O, "O"},
    {KeyCode::P, "P"}, {KeyCode::Q, "Q"}, {KeyCode::R, "R"}, {KeyCode::S, "S"}, {KeyCode::T, "T"},
    {KeyCode::U, "U"}, {KeyCode::V, "V"}, {KeyCode::W, "W"}, {KeyCode::X, "X"}, {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::Keypad0, "Keypad0"}, {KeyCode::Keypad1, "Keypad1"}, {KeyCode::Keypad2, "Keypad2"},
    {KeyCode::Keypad3, "Keypad3"}, {KeyCode::Keypad4, "Keypad4"}, {KeyCode::Keypad5, "Keypad5"},
    {KeyCode::Keypad6, "Keypad6"}, {KeyCode::Keypad7, "Keypad7"}, {KeyCode::Keypad8, "Keypad8"},
    {KeyCode::Keypad9, "Keypad9"},
    {KeyCode::KeypadPeriod, "KeypadPeriod"}, {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"}, {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"}, {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"}, {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"}, {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"}, {KeyCode::Home, "Home"}, {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"}, {KeyCode::PageDown, "PageDown"},
    {KeyCode::F1, "F1"}, {KeyCode::F2, "F2"}, {KeyCode::F3, "F3"}, {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"}, {KeyCode::F6, "F6"}, {KeyCode::F7, "F7"}, {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"}, {KeyCode::F10, "F10"}, {KeyCode::F11, "F11"}, {KeyCode::F12, "F12"},
    {KeyCode::Numlock, "Numlock"}, {KeyCode::CapsLock, "CapsLock"}, {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"}, {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"}, {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"}, {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightCommand, "RightCommand"}, {KeyCode::LeftCommand, "LeftCommand"},
    {KeyCode::Print, "Print"}, {KeyCode::Menu, "Menu"},
    {KeyCode::Mouse0, "Mouse0"}, {KeyCode::Mouse1, "Mouse1"}, {KeyCode::Mouse2, "Mouse2"},
};

// Spellings people type that are not canonical names.
constexpr KeyName kExtraNames[] = {
    {KeyCode::Alpha0, "0"}, {KeyCode::Alpha1, "1"}, {KeyCode::Alpha2, "2"}, {KeyCode::Alpha3, "3"},
    {KeyCode::Alpha4, "4"}, {KeyCode::Alpha5, "5"}, {KeyCode::Alpha6, "6"}, {KeyCode::Alpha7, "7"},
    {KeyCode::Alpha8, "8"}, {KeyCode::Alpha9, "9"},
    {KeyCode::Return, "Enter"}, {KeyCode::Escape, "Esc"},
};

// The size test must come first: std::equal takes no end for b and would read past it if b were
// shorter. The casts matter because std::tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Returns an empty view for a code that has no table entry. Otherwise the view points at a string
// literal, so it stays valid for the whole run.
std::string_view KeyCodeName(KeyCode key) {
    for (const KeyName& k : kKeyNames) {
        if (k.key == key) return k.name;
    }
    return {};
}

// Compares whole names without regard to case, canonical names first. "ENTER" matches nothing in
// kKeyNames, then finds "Enter" in kExtraNames and gives Return; "5" gives Alpha5, not Keypad5.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    for (const KeyName& k : kKeyNames) {
        if (EqualsIgnoreCase(k.name, name)) return k.key;
    }
    for (const KeyName& k : kExtraNames) {
        if (EqualsIgnoreCase(k.name, name)) return k.key;
    }
    return std::nullopt;
}

void Codec<KeyCode>::Read(const Json& j, KeyCode& v, ReadContext& ctx) {
    // The JSON string "5" is looked up as a name and gives Alpha5, whereas the JSON number 5 is
    // taken as a raw key code.
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (const auto key = KeyCodeFromName(name)) {
            v = *key;
            return;
        }
        return ctx.Error("unknown key name '" + name + "'");
    }
    if (!j.is_number()) {
        return ctx.Error(std::string("expected a key name or a key code, found ") + detail::JsonTypeName(j));
    }
    std::int32_t raw = 0;
    bool ok = true;
    // Error may return instead of throwing, so the integer codec's failure has to be noticed some
    // other way. Probe passes the message on to the caller's context and clears ok on the way.
    struct Probe : ReadContext {
        ReadContext& outer;
        bool& ok;
        Probe(ReadContext& o, bool& k) : outer(o), ok(k) {}
        void Error(const std::string& p) override {
            ok = false;
            outer.Error(p);
        }
    } probe(ctx, ok);
    Codec<std::int32_t>::Read(j, raw, probe);
    // Any integer the codec accepts is cast without a look at kKeyNames, so the result can be a
    // code for which KeyCodeName returns an empty view.
    if (ok) v = static_cast<KeyCode>(raw);
}

} // namespace engine
