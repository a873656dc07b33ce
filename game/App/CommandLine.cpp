/*
 * Turns the argument list into an Options value and supplies the usage text, script key names,
 * default data folder and screen that go with it. ParseCommandLine walks the arguments once; each
 * option takes its values from the arguments behind it and hands them to strict parsers, which
 * throw std::invalid_argument quoting the option and the refused text. Checks that involve several
 * options wait until the walk is over, so the order of options does not matter to them. The files
 * and folders named are not opened here. The usage text is built once, on first request, and ends
 * with the generated list of key names.
 */
#include "App/CommandLine.h"

#include "Autoplay/Policy.h"
#include "Configuration/InputScheme.h"
#include "engine/input/Input.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace Quorvane::App {

namespace {

// Unlike std::isdigit, this ignores the locale and is well defined for negative char values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Numbers on the command line are plain decimal digits: no sign, no spaces, no "0x", no exponent,
// no "inf" or "nan", so that a typo is refused instead of read as something else.
std::uint64_t ParseCount(const std::string& option, const std::string& text, std::uint64_t max, const char* what) {
    // Builds the exception without throwing it, so that each "throw refuse()" shows where control
    // leaves. The message is put together only on failure.
    const auto refuse = [&] {
        return std::invalid_argument(option + ": '" + text + "' is not " + what + " (plain decimal digits, at most " +
                                     std::to_string(max) + ")");
    };
    // Without this test an empty text would skip the loop and pass as 0.
    if (text.empty()) throw refuse();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) throw refuse();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the value can neither pass max nor wrap. With max 8192 and
        // 819 read so far, a 2 gives (8192 - 2) / 10 = 819 and is accepted as 8192; a 3 gives 818
        // and is refused. max must be at least 9, or max - digit would itself wrap.
        if (value > (max - digit) / 10) throw refuse();
        value = value * 10 + digit;
    }
    return value;
}

// Seconds: digits with an optional fraction ("0.016", "1", ".5"), positive and small enough for a float.
float ParseSeconds(const std::string& option, const std::string& text) {
    const auto refuse = [&] {
        return std::invalid_argument(option + ": '" + text + "' is not a positive number of seconds (plain decimal, such as 0.016)");
    };
    const std::size_t point = text.find('.');
    // With no point, find returns npos and this takes the whole text. A second point, as in
    // "1.2.3", ends up in the fraction and fails the digit test.
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // True for an empty string, which lets ".5" and "1" through; the condition below deals with
    // the cases where a part may not be empty.
    const auto allDigits = [](const std::string& s) {
        for (const char c : s) {
            if (!IsDigit(c)) return false;
        }
        return true;
    };
    // Refuses "" and "." because both parts are empty, and "1." because a point must be followed
    // by digits.
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string::npos && fraction.empty())) {
        throw refuse();
    }
    // The text is plain decimal now, which strtod reads exactly as written (whatever the locale's
    // decimal point, the C locale is in force).
    errno = 0;
    // strtod does not reset errno on success, hence the clearing just before; a value out of a
    // double's range sets it to ERANGE.
    const double seconds = std::strtod(text.c_str(), nullptr);
    const float step = static_cast<float>(seconds);
    // The double and the float are both tested. "0." followed by fifty zeros and a 1 is a positive
    // double but becomes 0 as a float, and a clock with a step of 0 would not advance. A plain "0"
    // is refused here too.
    if (errno != 0 || !(seconds > 0.0) || !std::isfinite(step) || !(step > 0.0f) ||
        seconds > static_cast<double>(std::numeric_limits<float>::max())) {
        throw refuse();
    }
    return step;
}

// "WxH": two sides of plain decimal digits, 1..Screen::kMaxSide each.
ScreenSize ParseScreenSize(const std::string& option, const std::string& text) {
    const auto refuse = [&] {
        return std::invalid_argument(option + ": '" + text + "' is not a screen size WxH (such as 1080x2400; each side 1 to " +
                                     std::to_string(engine::Screen::kMaxSide) + " plain decimal pixels)");
    };
    // Only a lower-case x separates the sides. The split is at the first one, so in "10x20x30" the
    // height text is "20x30" and fails as a number.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) throw refuse();
    const auto side = [&](const std::string& digits) {
        const auto max = static_cast<std::uint64_t>(engine::Screen::kMaxSide);
        std::uint64_t value = 0;
        // ParseCount would quote only the bad side; replacing its exception makes the message
        // quote the whole text and show the expected form.
        try {
            value = ParseCount(option, digits, max, "a side");
        } catch (const std::invalid_argument&) {
            throw refuse();
        }
        // ParseCount accepts 0, so the lower bound is tested apart: "1080x0" is refused here.
        if (value < 1) throw refuse();
        return static_cast<int>(value);
    };
    return {side(text.substr(0, x)), side(text.substr(x + 1))};
}

// Accepts 0, unlike a screen side, since an area may begin at the left or bottom edge. A minus
// sign is not a digit, so negative positions are refused.
int ParsePixels(const std::string& option, const std::string& text) {
    return static_cast<int>(ParseCount(option, text, static_cast<std::uint64_t>(engine::Screen::kMaxSide), "a number of pixels"));
}

} // namespace

// The index moves on inside the value helpers as well, so an option and its values are consumed
// together. An option given twice keeps its last value. --help only sets a flag: the arguments
// after it are still parsed and can still throw.
Options ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so "--input --headless" names a file
        // called "--headless". The reference a was bound before the index moves and goes on naming
        // the option in messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        // Options uses an empty string for "not given", as the --autoplay check below relies on,
        // so an empty path would pass unnoticed as a missing option.
        auto path = [&]() -> std::string {
            const std::string& v = value();
            if (v.empty()) throw std::invalid_argument(a + " needs a non-empty path");
            return v;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            // The limit is the largest int64, so the cast cannot overflow. 0 is accepted.
            o.frames = static_cast<std::int64_t>(
                ParseCount(a, value(), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), "a number of frames"));
        } else if (a == "--fixed-dt") {
            o.fixedDt = ParseSeconds(a, value());
        } else if (a == "--seed") {
            o.seed = ParseCount(a, value(), std::numeric_limits<std::uint64_t>::max(), "a seed");
        } else if (a == "--data-dir") {
            o.dataDir = path();
        } else if (a == "--no-save") {
            o.noSave = true;
        } else if (a == "--content") {
            o.contentDir = path();
        } else if (a == "--input") {
            o.inputFile = path();
        } else if (a == "--analytics") {
            o.analyticsFile = path();
        } else if (a == "--battle-log") {
            o.battleLogFile = path();
        } else if (a == "--screenshot") {
            o.screenshotFile = path();
        } else if (a == "--record") {
            o.recordFile = path();
        } else if (a == "--audio-out") {
            o.audioOutFile = path();
        } else if (a == "--autoplay") {
            o.autoplay = value();
            // The policy is checked here but kept as text in Options. A wrong name gets an error
            // listing the known ones, so a new policy appears there by itself.
            if (!Autoplay::PolicyFromName(o.autoplay)) {
                std::string names;
                for (const std::string& name : Autoplay::PolicyNames()) names += (names.empty() ? "" : ", ") + name;
                throw std::invalid_argument("--autoplay: '" + o.autoplay + "' is not a policy (" + names + ")");
            }
        } else if (a == "--battles") {
            o.battles = static_cast<std::int64_t>(
                ParseCount(a, value(), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()), "a number of battles"));
            // ParseCount lets 0 through, and a target of 0 would be met before any battle is
            // played.
            if (*o.battles < 1) throw std::invalid_argument("--battles: '0' is not a number of battles (at least 1)");
        } else if (a == "--until-chapter") {
            o.untilChapter = static_cast<int>(
                ParseCount(a, value(), static_cast<std::uint64_t>(std::numeric_limits<int>::max()), "a chapter level"));
        } else if (a == "--screen") {
            o.screen = ParseScreenSize(a, value());
        } else if (a == "--safe-area") {
            // Four numbers or none: "--safe-area 1 2 3 --headless" is a missing number, not a bad one.
            const auto pixels = [&]() {
                // The bounds test must come first, as it guards args[i + 1]. rfind with position 0
                // is a "starts with" test. "-5" has a single dash, so it passes on to ParsePixels
                // and is refused there as a bad number.
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                    throw std::invalid_argument(
                        "--safe-area takes four numbers, X Y W H (pixels from the bottom-left, such as 0 96 1080 2208)");
                }
                return ParsePixels(a, args[++i]);
            };
            engine::ScreenRect area;
            // Each call consumes the next argument, so these statements must stay in the order X,
            // Y, W, H. As arguments of one function call their order of evaluation would be
            // unspecified.
            area.x = pixels();
            area.y = pixels();
            area.width = pixels();
            area.height = pixels();
            o.safeArea = area;
        } else {
            throw std::invalid_argument("unknown option '" + a + "' (see --help)");
        }
    }
    // Tested after the loop, so the pair is refused whichever option comes first.
    if (!o.autoplay.empty() && !o.inputFile.empty()) {
        throw std::invalid_argument("--autoplay plays by itself: it takes no --input script");
    }
    // Waits for the final screen, because --screen may follow --safe-area. "0 96 1080 2208" fits a
    // 1080x2400 screen, its top edge being 96 + 2208 = 2304, but is too wide for the default
    // 720x1280.
    if (o.safeArea) {
        try {
            ScreenOf(o).Check();
        } catch (const std::invalid_argument& e) {
            // The message from Check is kept and prefixed, so that the user sees which option it
            // concerns.
            throw std::invalid_argument(std::string("--safe-area: ") + e.what());
        }
    }
    return o;
}

// The safe area has to be set last, because assigning the full screen replaces the whole object.
// Nothing is validated here: ParseCommandLine calls Check on the result, and Options filled in
// another way need the same call.
engine::Screen ScreenOf(const Options& o) {
    engine::Screen s;
    if (o.screen) s = engine::Screen::Full(o.screen->width, o.screen->height);
    if (o.safeArea) s.safeArea = *o.safeArea;
    return s;
}

// A variable that is set but empty counts as missing. With neither one usable the result is a
// relative path, which depends on the folder the game is started from. The folder is only named
// here, not created.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quorvane";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quorvane";
    return ".quorvane";
}

std::vector<std::string> ScriptKeyNames() {
    std::vector<std::string> names;
    // Binding names come from the reflected fields of the input scheme, so a field described there
    // appears in this list and in the usage text without a change here.
    for (const engine::FieldInfo& field : engine::TypeOf<Configuration::InputScheme>().fields) names.push_back(field.name);
    // Key codes run below 512; every name the engine knows is listed, canonical spelling first.
    for (int code = 1; code < 512; ++code) {
        const std::string_view name = engine::KeyCodeName(static_cast<engine::KeyCode>(code));
        // Codes without a name give an empty view and are skipped. emplace_back is needed because
        // the conversion from string_view to string is explicit.
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

namespace {

// The options are described by hand and the key names are appended from ScriptKeyNames. A new
// option therefore needs a line here besides its branch in ParseCommandLine, whose "unknown
// option" error sends the user to this text.
std::string BuildUsageText() {
    // Some values are repeated as plain text: 0.0166667 is kRecordStepText, 8192 the largest
    // screen side and 720x1280 the default screen. They must be changed together with the code.
    std::string text =
        "usage: quorvane [options]\n"
        "  --headless          run without a window, renderer or audio device\n"
        "  --frames N          stop after N passes of the frame loop\n"
        "  --fixed-dt S        use a simulated clock with steps of S seconds (headless default 1/60)\n"
        "  --seed N            fix every random source\n"
        "  --data-dir DIR      where the saved progress lives (default $XDG_DATA_HOME/quorvane,\n"
        "                      else ~/.local/share/quorvane); one running game holds it at a time\n"
        "  --no-save           play from the saved progress without saving anything (also while\n"
        "                      another game holds the data folder)\n"
        "  --content DIR       load the content from DIR instead of the shipped content\n"
        "  --input FILE        scripted input, one event per line (# comments), from a file or a pipe\n"
        "                      of at most 64 MiB:\n"
        "                        FRAME key NAME             pressed: down in FRAME, up in the next\n"
        "                        FRAME key NAME down|up     held from one line to the other\n"
        "                        FRAME axis H V             joystick axes from FRAME on, each in [-1, 1]\n"
        "                        FRAME pointer down|move|up X Y   screen pixels from the bottom-left\n"
        "                                                   (a press off the interface drags the joystick)\n"
        "                        FRAME tap NAME             press in FRAME, release in the next, on the centre\n"
        "                                                   of the first active, interactable element named\n"
        "                                                   NAME (an error naming file and line if none)\n"
        "  --record FILE       write the session's input (keys, axes, pointer) as an --input script; the\n"
        "                      session runs on a fixed step of 0.0166667 s paced to the clock, and\n"
        "                      --headless --fixed-dt 0.0166667 --seed N --input FILE replays it frame\n"
        "                      for frame (without --seed one is picked; FILE's header names it)\n"
        "  --analytics FILE    append each analytics report to FILE as one JSON line\n"
        "  --battle-log FILE   append one JSON line per battle once it is won or lost: battle (its number\n"
        "                      in the run), chapter, wave, level, boss, won, seconds, bossSeconds, kills,\n"
        "                      enemies, health, maxHealth, coinsBefore, coinsAfter, coinsEarned,\n"
        "                      coinsSpent (in the hub so far), nextUpgradePrice (cheapest next health,\n"
        "                      speed or weapon level on offer), weapon, weaponLevel, healthLevel,\n"
        "                      speedLevel, chaptersCompleted, enemiesDamageMultiplier, gameSeconds\n"
        "  --screenshot FILE   write the last rendered frame as a PNG (offscreen when headless)\n"
        "  --audio-out FILE    write everything the run played, mixed at the sound volume, as one WAV file\n"
        "                      (16-bit PCM, mono, 44100 Hz) on the game's clock: a sound started at game\n"
        "                      time t starts at sample t * 44100\n"
        "  --autoplay POLICY   the game plays itself, through the joystick and taps a person has; in the\n"
        "                      window any key, click or touch hands it back. POLICY: stand (never moves,\n"
        "                      buys nothing), kite (moves, buys nothing), greedy (moves, buys the cheapest\n"
        "                      affordable upgrade), bow, staff, axe (buy that weapon, then upgrade it and health)\n"
        "  --battles N         stop (exit 0) once N battles have ended and been left, back in the hub\n"
        "  --until-chapter C   stop (exit 0) once the saved chapter level reaches C\n"
        "  --screen WxH        screen size of headless and offscreen runs (default 720x1280)\n"
        "  --safe-area X Y W H its safe area: four numbers, pixels from the bottom-left (default the\n"
        "                      whole screen)\n"
        "  --help              show this text\n"
        "Numbers are plain decimal: N is digits only, S is digits with an optional fraction (0.016),\n"
        "pixels are digits only (at most 8192).\n"
        "Exit codes: 2 a bad argument (found before the game starts: options, numbers, and the folder and\n"
        "files they name), 3 bad content, 1 a failure while running.\n"
        "In the window: drag anywhere (mouse or finger), W/A/S/D, the arrow keys or a game controller's\n"
        "left stick move; the controller's south button (A) is 'continue'; F11 toggles full-screen;\n"
        "minimising pauses the game.\n"
        "NAME in --input, ignoring case, is an input-scheme binding or a key (also 0-9, Enter, Esc):\n";
    // Appends only: g++ 12 in Release warns (-Wrestrict, wrongly) on assigning a literal to a
    // string that a temporary was just built from.
    std::string line = " ";
    for (const std::string& name : ScriptKeyNames()) {
        // Wraps at 96 characters, counting the space before the name. A line of 90 takes a name of
        // 5 and reaches 96 exactly; a name of 6 starts a new line. Shrinking to one character
        // keeps the leading space, so each line is indented by two.
        if (line.size() + 1 + name.size() > 96) {
            text.append(line).append("\n");
            line.resize(1);
        }
        line.append(" ").append(name);
    }
    // The loop writes a line out only when the next name does not fit, so the last one is still
    // pending here.
    text.append(line).append("\n");
    return text;
}

} // namespace

// The static string is built on the first call, once even if threads race for it, and lives until
// the program ends. That keeps the returned pointer valid; with an ordinary local it would dangle
// as soon as the function returned.
const char* UsageText() {
    static const std::string text = BuildUsageText();
    return text.c_str();
}

} // namespace Quorvane::App
