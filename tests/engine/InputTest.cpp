/*
 * Checks how keyboard, axis, pointer and joystick input reaches game code, and how input scripts
 * are read and recorded. Reports pushed into Input, or delivered by a ScriptedInput source, wait
 * until World::Frame samples them; components then see that sampled state for the whole frame.
 * Most world tests therefore push reports first, run a number of frames, and compare what a
 * recording component noted in each one. The parser tests work on plain text and check events,
 * order and error positions without a world. The recording tests close the circle: events become
 * script lines, and those lines must parse back to the same events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "support/ScratchDir.h"

using namespace engine;

namespace {

// --- key names ---

TEST(InputKeyNames, CanonicalNamesRoundTrip) {
    int named = 0;
    for (int code = 0; code < 512; ++code) {
        const auto key = static_cast<KeyCode>(code);
        const std::string_view name = KeyCodeName(key);
        if (name.empty()) continue;
        ++named;
        EXPECT_EQ(KeyCodeFromName(name), key) << name;
    }
    // Codes without a name are skipped above, so without this floor the loop would pass even if no
    // code had a name.
    EXPECT_GT(named, 100);
}

TEST(InputKeyNames, LooksUpNamesIgnoringCase) {
    // An empty optional in key means that the lookup has to fail for that name.
    struct Case {
        const char* name;
        std::optional<KeyCode> key;
    };
    // Some keys have a second spelling: "1" finds Alpha1, "Enter" finds Return and "Esc" finds
    // Escape. Names are not trimmed, so "Space " with its trailing blank finds nothing.
    const Case cases[] = {
        {"Space", KeyCode::Space},      {"space", KeyCode::Space},         {"K", KeyCode::K},
        {"k", KeyCode::K},              {"LeftArrow", KeyCode::LeftArrow}, {"LEFTARROW", KeyCode::LeftArrow},
        {"Alpha1", KeyCode::Alpha1},    {"1", KeyCode::Alpha1},            {"Return", KeyCode::Return},
        {"Enter", KeyCode::Return},     {"Esc", KeyCode::Escape},          {"F12", KeyCode::F12},
        {"LeftShift", KeyCode::LeftShift}, {"Foo", std::nullopt},          {"", std::nullopt},
        {"Space ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << "'" << c.name << "'";
    EXPECT_EQ(KeyCodeName(KeyCode::LeftArrow), "LeftArrow");
    // A code without a name gives an empty string, which the round-trip loop above relies on to
    // skip gaps.
    EXPECT_EQ(KeyCodeName(static_cast<KeyCode>(5000)), "");
}

TEST(InputKeyNames, ContentReadsNamesOrNumbersAndWritesNumbers) {
    ReadContext ctx;
    WriteContext wctx;
    KeyCode key = KeyCode::None;
    Codec<KeyCode>::Read(Json("space"), key, ctx);
    EXPECT_EQ(key, KeyCode::Space);
    Codec<KeyCode>::Read(Json(107), key, ctx);
    EXPECT_EQ(key, KeyCode::K);
    // Writing gives the number even for a key that has a name, while reading takes either form.
    EXPECT_EQ(Codec<KeyCode>::Write(KeyCode::LeftArrow, wctx), Json(276));
    EXPECT_THROW(Codec<KeyCode>::Read(Json("Bogus"), key, ctx), ContentError);
    EXPECT_THROW(Codec<KeyCode>::Read(Json(true), key, ctx), ContentError);
    // Both failed reads above must leave the target alone: key still holds the K that was read
    // from 107.
    EXPECT_EQ(key, KeyCode::K);
}

// --- sampling through a world ---

struct KeySeen {
    // The three flags are independent. A press frame has down and held together, and a release
    // followed by a new press in one frame sets all three.
    bool down = false;
    bool held = false;
    bool up = false;
    // Lets whole vectors of frames be compared with a single EXPECT_EQ.
    bool operator==(const KeySeen&) const = default;
};

// Records what Update and LateUpdate of each frame see of one key and the axes.
class Recorder : public Component {
public:
    // Read anew in each frame, so a test can choose another key before its first Run.
    KeyCode key = KeyCode::K;
    std::vector<KeySeen> updates;
    std::vector<KeySeen> lateUpdates;
    std::vector<float> horizontal;
    std::vector<float> vertical;

    // Adds one entry per frame to each of its vectors, so index 0 is the first frame that was run
    // and index i is frame i + 1.
    void Update() override {
        updates.push_back(Seen());
        horizontal.push_back(In().GetAxis("Horizontal"));
        vertical.push_back(In().GetAxis("Vertical"));
    }
    // Keeps its own list, so a test can show that an edge is still visible late in the frame and
    // has not been used up by Update.
    void LateUpdate() override { lateUpdates.push_back(Seen()); }

private:
    Input& In() const { return GetWorld().System<Input>(); }
    // The order of the calls must match the order of the fields in KeySeen: down, held, up.
    KeySeen Seen() const { return {In().GetKeyDown(key), In().GetKey(key), In().GetKeyUp(key)}; }
};

// Gives each test a fresh world whose recorder exists before the first frame, so frame 1 is always
// the first entry in its lists.
class InputWorldTest : public ::testing::Test {
protected:
    // Each pass is one sampling. What a test pushes between two calls of Run is sampled in the
    // first frame of the second call.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60.0f);
    }
    // Must stay declared before input and recorder, because both are initialised from it and
    // members are built in the order of their declaration.
    World world;
    Input& input = world.System<Input>();
    Recorder& recorder = world.CreateObject("recorder").AddComponent<Recorder>();
};

constexpr KeySeen kNone{false, false, false};
// The frame of the press already counts as held, while the frame of the release (kUp) no longer
// does.
constexpr KeySeen kDown{true, true, false};
constexpr KeySeen kHeld{false, true, false};
constexpr KeySeen kUp{false, false, true};

TEST_F(InputWorldTest, KeyEdgesAreSeenByUpdateAndLateUpdateOfTheirFrameOnly) {
    // The press is sampled in frame 1 and held through frame 2; the release is sampled in frame 3,
    // and frame 4 sees nothing.
    input.PushKeyDown(KeyCode::K);
    Run(2);
    input.PushKeyUp(KeyCode::K);
    Run(2);
    const std::vector<KeySeen> expected{kDown, kHeld, kUp, kNone};
    EXPECT_EQ(recorder.updates, expected);
    EXPECT_EQ(recorder.lateUpdates, expected);
}

TEST_F(InputWorldTest, ATapBetweenTwoSamplingsIsHeldForOneFrame) {
    input.PushKeyDown(KeyCode::K);
    // Both reports are waiting when frame 1 samples. The release is put off to frame 2, or Update
    // would never see the key held and a quick tap could be missed.
    input.PushKeyUp(KeyCode::K);
    Run(3);
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kDown, kUp, kNone}));
}

TEST_F(InputWorldTest, RepeatedDownOfAHeldKeyIsNoNewPress) {
    input.PushKeyDown(KeyCode::K);
    Run(1);
    input.PushKeyDown(KeyCode::K);
    Run(1);
    input.PushKeyUp(KeyCode::K);
    input.PushKeyDown(KeyCode::K); // released and pressed again before the next sampling
    Run(1);
    // Here the release comes first and the key was already held, so both changes fit into one
    // sampling. In the opposite order, press then release, the release waits a frame.
    const KeySeen upAndDown{true, true, true};
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kDown, kHeld, upAndDown}));
}

// Reports a press from inside a frame, when that frame's sampling is already over. The flag keeps
// it to a single report.
class PushesInUpdate : public Component {
public:
    void Update() override {
        if (!pushed) GetWorld().System<Input>().PushKeyDown(KeyCode::K);
        pushed = true;
    }
    bool pushed = false;
};

TEST_F(InputWorldTest, ReportsBetweenSamplingsWaitForTheNextFrame) {
    world.CreateObject("pusher").AddComponent<PushesInUpdate>();
    Run(2);
    // The pusher runs after the recorder in frame 1; its press is sampled in frame 2.
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kNone, kDown}));
    // LateUpdate of frame 1 runs after the push and still sees nothing, so the state cannot change
    // between the two passes of one frame.
    EXPECT_EQ(recorder.lateUpdates, (std::vector<KeySeen>{kNone, kDown}));
}

TEST_F(InputWorldTest, AxesAreClampedHeldAndNamedExactly) {
    // The vertical value is beyond the range and arrives as -1. One call is enough for both frames
    // below, since axes keep their value until the next report.
    input.SetAxes(0.5f, -2.0f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f); // not before the sampling
    Run(2);
    // NaN becomes 0, and it does not spoil the other axis: 3 is still clamped to 1.
    input.SetAxes(std::nanf(""), 3.0f);
    Run(1);
    EXPECT_EQ(recorder.horizontal, (std::vector<float>{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(recorder.vertical, (std::vector<float>{-1.0f, -1.0f, 1.0f}));
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
    // Axis names are compared with their case, unlike key names, and an unknown name gives 0
    // instead of an error.
    EXPECT_EQ(input.GetAxis("horizontal"), 0.0f);
}

TEST_F(InputWorldTest, PointerPressAndReleaseAreEdges) {
    input.SetPointer(10.0f, 20.0f, true);
    Run(1);
    EXPECT_TRUE(input.GetPointerDown());
    EXPECT_TRUE(input.IsPointerPressed());
    EXPECT_EQ(input.Pointer().x, 10.0f);
    // With no new report the pointer stays pressed, but the edge lasts for one frame only.
    Run(1);
    EXPECT_FALSE(input.GetPointerDown());
    input.SetPointer(12.0f, 22.0f, false);
    Run(1);
    EXPECT_TRUE(input.GetPointerUp());
    EXPECT_FALSE(input.IsPointerPressed());
    EXPECT_EQ(input.Pointer().y, 22.0f);
}

// --- scripted input ---

const KeyAliases kAliases{{"continue", KeyCode::Space}, {"uiSwitch", KeyCode::U}, {"unbound", KeyCode::None}};

TEST(InputScript, MalformedLinesNameTheFileAndTheLine) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // Frame numbers start at 1. The largest 64-bit signed number, 9223372036854775807, is refused
    // just like the longer one that does not fit at all. NaN counts as outside the range, and
    // "unbound" is a known alias bound to KeyCode::None, so it gets its own message.
    const Case cases[] = {
        {"0 key K", "bad frame number '0'"},
        {"-3 key K", "bad frame number '-3'"},
        {"4x key K", "bad frame number '4x'"},
        {"99999999999999999999 key K", "bad frame number"},
        {"9223372036854775807 key K", "bad frame number"},
        {"5 key Foo", "unknown key name 'Foo'"},
        {"5 key unbound", "alias 'unbound' names no key"},
        {"5 key None", "key 'None' names no key"},
        {"5 key", "expected 'FRAME key NAME'"},
        {"5 key K L", "expected 'FRAME key NAME'"},
        {"5", "missing verb"},
        {"5 jump K", "unknown verb 'jump'"},
        {"5 axis 0.5", "expected 'FRAME axis H V'"},
        {"5 axis 0.5 abc", "axis value 'abc' is not a number"},
        {"5 axis 0.5x 0", "axis value '0.5x' is not a number"},
        {"5 axis 1.5 0", "axis value '1.5' is outside [-1, 1]"},
        {"5 axis 0 -1.01", "axis value '-1.01' is outside [-1, 1]"},
        {"5 axis nan 0", "axis value 'nan' is outside [-1, 1]"},
        {"5 key K sideways", "not 'sideways' after the name"},
        {"5 pointer down 10", "expected 'FRAME pointer down|move|up X Y'"},
        {"5 pointer down 10 20 30", "expected 'FRAME pointer down|move|up X Y'"},
        {"5 pointer drag 10 20", "unknown pointer action 'drag'"},
        {"5 pointer move ten 20", "pointer position 'ten' is not a number"},
        {"5 pointer up 10 -1", "pointer position '-1' is not a non-negative number"},
        {"5 pointer down inf 0", "pointer position 'inf' is not a non-negative number"},
        {"5 pointer down 0 nan", "pointer position 'nan' is not a non-negative number"},
        {"5 tap", "expected 'FRAME tap NAME'"},
    };
    for (const Case& c : cases) {
        // The bad line is the fourth: a comment, a good line and a blank one come before it, and
        // all three must be counted. The trailing comment must be dropped first, or "5 key" would
        // seem to have further words.
        const std::string text = "# warm-up\n1 key continue\n\n" + std::string(c.line) + "  # the bad one\n2 key K\n";
        try {
            ScriptedInput::Parse(text, kAliases, "moves.txt");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(e.line, 4) << c.line;
            EXPECT_EQ(e.file, "moves.txt");
            // Finding the prefix at position 0 means that the message starts with it; the file and
            // line come before the problem text.
            EXPECT_EQ(std::string(e.what()).rfind("moves.txt:4: ", 0), 0u) << e.what();
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << c.line << " -> " << e.problem;
        }
    }
}

TEST(InputScript, ParsesCommentsBlankLinesAndOrdersByFrameThenFile) {
    // Mixes both kinds of line end, a line of blanks only, and a last line without a line end.
    // Signs and exponents are accepted in numbers.
    const auto script = ScriptedInput::Parse("# a whole-line comment\r\n"
                                             "7 key K   # trailing\r\n"
                                             "\r\n"
                                             "   \t\n"
                                             "3 axis +1 -0.5\n"
                                             "7 key continue\n"
                                             "3 key Uiswitch\n"
                                             "7 axis 0 1e-1",
                                             kAliases);
    const auto& events = script.Events();
    ASSERT_EQ(events.size(), 5u);
    const std::vector<int> lines{events[0].line, events[1].line, events[2].line, events[3].line, events[4].line};
    EXPECT_EQ(lines, (std::vector<int>{5, 7, 2, 6, 8}));
    EXPECT_EQ(events[0].kind, ScriptedEvent::Kind::Axis);
    EXPECT_EQ(events[0].horizontal, 1.0f);
    EXPECT_EQ(events[0].vertical, -0.5f);
    EXPECT_EQ(events[1].key, KeyCode::U); // alias, case ignored
    EXPECT_EQ(events[2].key, KeyCode::K);
    EXPECT_EQ(events[3].key, KeyCode::Space);
    EXPECT_FLOAT_EQ(events[4].vertical, 0.1f);
    EXPECT_TRUE(ScriptedInput::Parse("", kAliases).Events().empty());
}

TEST(InputScript, AliasesWinOverKeyNames) {
    // The alias takes the name of a real key, so "K" now means Space, while "J" has no alias and
    // falls back to the key names.
    const KeyAliases aliases{{"k", KeyCode::Space}};
    EXPECT_EQ(ScriptedInput::Parse("1 key K", aliases).Events().at(0).key, KeyCode::Space);
    EXPECT_EQ(ScriptedInput::Parse("1 key J", aliases).Events().at(0).key, KeyCode::J);
}

TEST_F(InputWorldTest, ScriptedPressesAndAxesArriveInTheirFrames) {
    recorder.key = KeyCode::Space;
    // A key line without "down" or "up" is a tap of one frame. The tap of frame 2 is released in
    // frame 3, just where the next one begins, so frame 3 shows all three flags. The axes of frame
    // 1 last until frame 4 sets them to zero.
    input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse("3 key continue\n"
                                                                         "4 axis 0 0\n"
                                                                         "2 key continue\n"
                                                                         "1 axis 0.5 -0.25\n",
                                                                         kAliases)));
    Run(5);
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kNone, kDown, {true, true, true}, kUp, kNone}));
    EXPECT_EQ(recorder.horizontal, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(recorder.vertical, (std::vector<float>{-0.25f, -0.25f, -0.25f, 0.0f, 0.0f}));
}

TEST_F(InputWorldTest, ScriptIsFinishedOnceItsLastPressIsReleased) {
    // AddSource takes over ownership and hands back a reference to the same object, so the cast to
    // the concrete type holds.
    auto& script = static_cast<ScriptedInput&>(
        input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse("2 key K", kAliases))));
    Run(2);
    // The press has been delivered in frame 2, but its release is due in frame 3; a script
    // reported as finished here could be cut off with the key still down.
    EXPECT_FALSE(script.Finished());
    Run(1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(recorder.updates.back(), kUp);
}

TEST_F(InputWorldTest, EventsOfFramesBeforeTheSourceWasAddedAreNotLost) {
    Run(3);
    // Frames 1 to 3 have already passed, so both events are overdue and arrive together in frame
    // 4, the next sampling. The tap still gets its release in frame 5.
    input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse("2 key K\n1 axis 1 1", kAliases)));
    Run(2);
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kNone, kNone, kNone, kDown, kUp}));
    EXPECT_EQ(recorder.horizontal.back(), 1.0f);
}

TEST_F(InputWorldTest, ScriptedPointerPressesMovesAndReleasesInTheirFrames) {
    input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse("2 pointer down 100 200.5\n"
                                                                         "3 pointer move 110 190\n"
                                                                         "5 pointer up 120 180\n"
                                                                         "6 pointer move 1 2\n",
                                                                         kAliases)));
    struct Seen {
        float x, y;
        bool pressed, down, up;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // Goes frame by frame because the recorder of the fixture notes keys and axes but not the
    // pointer.
    for (int i = 0; i < 6; ++i) {
        Run(1);
        seen.push_back({input.Pointer().x, input.Pointer().y, input.IsPointerPressed(), input.GetPointerDown(), input.GetPointerUp()});
    }
    // Frame 4 has no line and keeps the position and the press of frame 3. The move in frame 6
    // comes after the release, so it changes the position without pressing.
    const std::vector<Seen> expected{{0, 0, false, false, false},       {100, 200.5f, true, true, false},
                                     {110, 190, true, false, false},    {110, 190, true, false, false},
                                     {120, 180, false, false, true},    {1, 2, false, false, false}};
    EXPECT_EQ(seen, expected);
}

TEST_F(InputWorldTest, HeldKeysOfAScriptStayDownUntilTheirUpLine) {
    // With "down" the key stays held through frame 3, where a plain "key K" would have let go. The
    // lower-case name in the "up" line releases the same key.
    input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse("2 key K down\n4 key k up\n", kAliases)));
    Run(5);
    EXPECT_EQ(recorder.updates, (std::vector<KeySeen>{kNone, kDown, kHeld, kUp, kNone}));
}

TEST_F(InputWorldTest, ThePointerIgnoresPositionsThatAreNoNumbers) {
    input.SetPointer(std::nanf(""), std::numeric_limits<float>::infinity(), true);
    Run(1);
    EXPECT_EQ(input.Pointer().x, 0.0f);
    EXPECT_EQ(input.Pointer().y, 0.0f);
    // Only the position is ignored: the press in the same report still counts.
    EXPECT_TRUE(input.IsPointerPressed());
}

// --- recording ---

TEST_F(InputWorldTest, TheListenerHearsEachChangeAtTheFrameItTookEffect) {
    std::vector<std::pair<std::int64_t, InputEvent>> heard;
    // The listener writes through a reference, so heard must outlive the frames that are run with
    // it.
    input.SetAppliedListener([&](std::int64_t frame, const InputEvent& e) { heard.emplace_back(frame, e); });
    input.PushKeyDown(KeyCode::K);
    input.PushKeyUp(KeyCode::K); // a tap: its release takes effect a frame later
    input.SetAxes(0.5f, 0.0f);
    input.SetPointer(3.0f, 4.0f, true);
    Run(1);
    input.SetAxes(0.5f, 0.0f); // unchanged: no change heard
    input.PushKeyDown(KeyCode::K);
    input.SetPointer(3.0f, 4.0f, true); // neither moved nor pressed anew
    input.SetPointer(5.0f, 4.0f, false);
    Run(1);
    using K = InputEvent::Kind;
    // The release of the tap shows up in frame 2, ahead of the new press. The pointer's last move
    // is part of its release: one PointerUp at (5, 4), with no separate PointerMove.
    const std::vector<std::pair<std::int64_t, InputEvent>> expected{
        {1, {K::KeyDown, KeyCode::K}}, {1, {K::Axes, KeyCode::None, 0.5f, 0.0f}}, {1, {K::PointerDown, KeyCode::None, 3, 4}},
        {2, {K::KeyUp, KeyCode::K}},   {2, {K::KeyDown, KeyCode::K}},             {2, {K::PointerUp, KeyCode::None, 5, 4}}};
    EXPECT_EQ(heard, expected);
}

TEST(InputRecording, LinesReadBackAsTheSameEvents) {
    using K = InputEvent::Kind;
    // The fractions are awkward on purpose: a line with too few digits would read back as a
    // neighbouring float. The values must also stay within what the parser accepts, axes in [-1,
    // 1] and positions not negative.
    const InputEvent events[] = {{K::KeyDown, KeyCode::Space}, {K::KeyUp, KeyCode::J},
                                 {K::Axes, KeyCode::None, 0.70710677f, -1e-7f}, {K::PointerDown, KeyCode::None, 359.999f, 0.1f},
                                 {K::PointerMove, KeyCode::None, 720, 1280}, {K::PointerUp, KeyCode::None, 0, 1e-3f}};
    // Matched to events by index, since scripts and live input have separate Kind types.
    const ScriptedEvent::Kind kinds[] = {ScriptedEvent::Kind::KeyDown, ScriptedEvent::Kind::KeyUp, ScriptedEvent::Kind::Axis,
                                         ScriptedEvent::Kind::PointerDown, ScriptedEvent::Kind::PointerMove,
                                         ScriptedEvent::Kind::PointerUp};
    std::string text;
    // Frames start at 1 because the parser refuses 0. Giving each event its own frame also fixes
    // the order after parsing.
    for (std::size_t i = 0; i < std::size(events); ++i) text += ScriptRecorder::Line(static_cast<std::int64_t>(i + 1), events[i], kAliases) + "\n";
    EXPECT_NE(text.find("1 key continue down"), std::string::npos) << text; // the alias bound to the key
    const auto script = ScriptedInput::Parse(text, kAliases);
    ASSERT_EQ(script.Events().size(), std::size(events));
    for (std::size_t i = 0; i < std::size(events); ++i) {
        const ScriptedEvent& e = script.Events()[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(e.frame, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(e.kind, kinds[i]);
        EXPECT_EQ(e.key, events[i].key);
        EXPECT_EQ(e.horizontal, events[i].x); // bit for bit
        EXPECT_EQ(e.vertical, events[i].y);
    }
}

TEST(InputRecording, AFileThatCannotBeWrittenIsFoundAtOnce) {
    EXPECT_THROW(ScriptRecorder("/nonexistent-dir/rec.txt", kAliases), InputScriptError);
    EXPECT_THROW(ScriptRecorder("/", kAliases), InputScriptError);
    // On Linux this device opens normally but fails each write for lack of space. The error can
    // only show in the constructor if the header is really written out there, not left in a
    // buffer.
    if (std::filesystem::exists("/dev/full")) {
        try {
            ScriptRecorder("/dev/full", kAliases, {"header"});
            ADD_FAILURE() << "wrote the header to a full device";
        } catch (const InputScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot write the recording"), std::string::npos);
        }
    }
}

TEST(InputRecording, EveryLineOfAHeaderEntryIsAComment) {
    QuorvaneTest::ScratchDir dir("quorvane-recording");
    const std::filesystem::path file = dir.path / "session.txt";
    {
        // A content folder whose name holds a line break that looks like a script line.
        ScriptRecorder recorder(file, kAliases, {"replay: quorvane --content /srv/q\n1 key Escape", "last"});
        recorder.Record(2, {InputEvent::Kind::KeyDown, KeyCode::Space});
        // Closing puts the text on disk before the file is read back below.
        recorder.Close();
    }
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line break inside the first entry gets its own "# ". Without it, "1 key Escape" would be
    // replayed as a real key press in frame 1.
    EXPECT_EQ(text, "# replay: quorvane --content /srv/q\n# 1 key Escape\n# last\n2 key continue down\n");
    const auto script = ScriptedInput::Parse(text, kAliases);
    ASSERT_EQ(script.Events().size(), 1u) << text;
    EXPECT_EQ(script.Events()[0].key, KeyCode::Space);
}

TEST(InputScreen, TheSafeAreaMustLieInsideTheScreen) {
    EXPECT_NO_THROW(Screen::Full(1, 1).Check());
    EXPECT_NO_THROW(Screen::Full(8192, 8192).Check());
    EXPECT_NO_THROW((Screen{1080, 2400, {0, 100, 1080, 2200}}).Check());
    // Sides run from 1 to 8192, and the area must have a size and end within the screen: {1, 0,
    // 100, 100} would end at 101 of 100. In the last entry x + width is beyond a 32-bit int, so a
    // sum that wraps round would wrongly pass.
    const Screen refused[] = {Screen::Full(0, 10), Screen::Full(10, 8193),     {100, 100, {0, 0, 101, 100}},
                              {100, 100, {1, 0, 100, 100}}, {100, 100, {-1, 0, 50, 50}}, {100, 100, {0, 0, 0, 50}},
                              {100, 100, {0, 100, 1, 1}},   {100, 100, {2147483647, 0, 2, 2}}};
    for (const Screen& s : refused) {
        EXPECT_THROW(s.Check(), std::invalid_argument) << s.width << "x" << s.height << " " << s.safeArea.x << " " << s.safeArea.y;
    }
    World world;
    EXPECT_EQ(world.System<Input>().Screen(), Screen::Full(720, 1280));
    EXPECT_THROW(world.System<Input>().SetScreen(refused[2]), std::invalid_argument);
    // A refused screen leaves the current one in place, here still the default.
    EXPECT_EQ(world.System<Input>().Screen(), Screen::Full(720, 1280));
}

TEST(InputJoystickStart, EveryPressStartsTheJoystickUntilAPredicateIsSet) {
    World world;
    Input& input = world.System<Input>();
    EXPECT_TRUE(input.StartsJoystick(10, 1200));
    input.SetJoystickStart([](float, float y) { return y < 640.0f; });
    EXPECT_TRUE(input.StartsJoystick(10, 100));
    EXPECT_FALSE(input.StartsJoystick(10, 1200));
    // An empty function removes the predicate, and each press starts the joystick again.
    input.SetJoystickStart({});
    EXPECT_TRUE(input.StartsJoystick(10, 1200));
}

// --- the joystick drag ---

// One table for every source of pointer reports: the window pushes them between samplings, a
// script reports them at its frames; both must drag the joystick alike.
TEST(InputJoystickDrag, PointerReportsDragTheAxesWhateverTheirSource) {
    struct Step {
        const char* line; // a script line without its frame, or "" for none
        float h, v;       // the axes Update sees in that frame
        bool dragging;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // The axes follow the distance from the press point: 40 gives 0.5 and 80 gives full
    // deflection. The far move by (300, 400) has length 500 and keeps its direction, 300/500 = 0.6
    // and 400/500 = 0.8.
    const Case cases[] = {
        {"right, up, clamped, released",
         {{"pointer down 300 200", 0, 0, true},
          {"pointer move 340 200", 0.5f, 0, true},
          {"pointer move 300 280", 0, 1, true},
          {"pointer move 600 600", 0.6f, 0.8f, true}, // (300, 400) is 5 radii: clamped to length 1
          {"pointer move 302 201", 0, 0, true},       // inside the dead zone
          {"pointer up 340 200", 0, 0, false}}},
        {"a press the predicate refuses moves nothing",
         {{"pointer down 300 1000", 0, 0, false}, {"pointer move 380 1000", 0, 0, false}, {"pointer up 380 1000", 0, 0, false}}},
        {"a drag wins over reported axes, and gives them back on release",
         {{"axis -1 0", -1, 0, false},
          {"pointer down 100 100", 0, 0, true},
          {"pointer move 100 60", 0, -0.5f, true},
          {"pointer up 100 60", -1, 0, false}}},
        {"a move without a press drags nothing",
         {{"pointer move 100 100", 0, 0, false}, {"pointer move 200 100", 0, 0, false}}},
    };
    for (const bool scripted : {false, true}) {
        for (const Case& c : cases) {
            // A new world for each case starts the frame count at 1 again, as the script lines
            // need, and carries no drag over from the case before.
            World world;
            Input& input = world.System<Input>();
            Recorder& seen = world.CreateObject("recorder").AddComponent<Recorder>();
            // The bottom half of the screen is the joystick's, the top half the interface's.
            input.SetJoystickStart([](float, float y) { return y < 640.0f; });
            std::string script;
            // Step i becomes frame i + 1, so a scripted step takes effect in the same pass of the
            // loop below as a pushed one.
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                script += std::to_string(i + 1) + " " + c.steps[i].line + "\n";
            }
            if (scripted) input.AddSource(std::make_unique<ScriptedInput>(ScriptedInput::Parse(script)));
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                if (!scripted) {
                    // The parser is used here just to split the line; frame 1 is only there to
                    // make it valid. Pointer events carry x and y in horizontal and vertical.
                    const ScriptedEvent e = ScriptedInput::Parse(std::string("1 ") + c.steps[i].line).Events().front();
                    // SetPointer needs the pressed state with each report. A move passes on the
                    // current one, so that it neither starts nor ends a press.
                    if (e.kind == ScriptedEvent::Kind::Axis) input.SetAxes(e.horizontal, e.vertical);
                    else if (e.kind == ScriptedEvent::Kind::PointerMove) input.SetPointer(e.horizontal, e.vertical, input.IsPointerPressed());
                    else input.SetPointer(e.horizontal, e.vertical, e.kind == ScriptedEvent::Kind::PointerDown);
                }
                world.Frame(1.0f / 60.0f);
                const std::string where = std::string(scripted ? "script: " : "pushed: ") + c.what + ", step " + std::to_string(i + 1);
                EXPECT_NEAR(seen.horizontal.back(), c.steps[i].h, 1e-6f) << where;
                EXPECT_NEAR(seen.vertical.back(), c.steps[i].v, 1e-6f) << where;
                EXPECT_EQ(input.JoystickDragging(), c.steps[i].dragging) << where;
            }
        }
    }
}

TEST_F(InputWorldTest, ADragIsHeardAsPointerChangesOnlyAndStartsWherePressed) {
    std::vector<InputEvent> heard;
    input.SetAppliedListener([&](std::int64_t, const InputEvent& e) { heard.push_back(e); });
    input.SetPointer(100, 100, true);
    Run(1);
    input.SetPointer(180, 100, true);
    Run(1);
    // The drag moves the axis, yet no Axes event is expected below. The pointer events are enough,
    // since a script that replays them drags the joystick again.
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input.JoystickOrigin().x, 100.0f);
    EXPECT_EQ(input.JoystickOrigin().y, 100.0f);
    input.SetPointer(180, 100, false);
    Run(1);
    using K = InputEvent::Kind;
    const std::vector<InputEvent> expected{{K::PointerDown, KeyCode::None, 100, 100},
                                           {K::PointerMove, KeyCode::None, 180, 100},
                                           {K::PointerUp, KeyCode::None, 180, 100}};
    EXPECT_EQ(heard, expected);
}

TEST_F(InputWorldTest, TheJoystickRadiusSetsTheFullDeflection) {
    // The radius must be above 0, the second value below 1, and NaN is refused too.
    EXPECT_THROW(input.SetJoystick({0.0f, 0.05f}), std::invalid_argument);
    EXPECT_THROW(input.SetJoystick({80.0f, 1.0f}), std::invalid_argument);
    EXPECT_THROW(input.SetJoystick({std::nanf(""), 0.05f}), std::invalid_argument);
    input.SetJoystick({40.0f, 0.0f});
    input.SetPointer(100, 100, true);
    // Both reports arrive before one sampling. The origin must stay at 100, where the press was,
    // which gives 20 / 40 = 0.5; had only the last report counted, the drag would start at 120 and
    // give 0.
    input.SetPointer(120, 100, true);
    Run(1);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.5f);
}

TEST(InputScript, LoadsFromAFileAndReportsItsPath) {
    const auto dir = std::filesystem::temp_directory_path() / ("quorvane_input_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto good = dir / "good.txt";
    const auto bad = dir / "bad.txt";
    // The unnamed stream is destroyed at the end of the statement, so the file is complete and
    // closed before Load opens it.
    std::ofstream(good) << "1 key continue\n2 axis 0 1\n";
    std::ofstream(bad) << "1 key continue\n\n2 key Nope\n";

    EXPECT_EQ(ScriptedInput::Load(good, kAliases).Events().size(), 2u);
    try {
        ScriptedInput::Load(bad, kAliases);
        ADD_FAILURE() << "accepted a bad script";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()), bad.string() + ":3: unknown key name 'Nope'");
    }
    try {
        ScriptedInput::Load(dir / "missing.txt", kAliases);
        ADD_FAILURE() << "loaded a missing file";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(e.line, 0);
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

TEST(InputScript, AFolderOrAnUnreadableFileIsAnErrorNotAnEmptyScript) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quorvane_input_dir_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "locked.txt") << "1 key continue\n";
    // The content is written first, because after this an ordinary user can no longer open the
    // file.
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
    const bool root = ::access((dir / "locked.txt").c_str(), R_OK) == 0; // root reads anything
    // On Linux a folder can be opened for reading and fails only at the read itself, so a loader
    // that checked just the opening would take it for an empty script.
    for (const auto& path : {dir / "folder", dir / "locked.txt"}) {
        if (root && path.filename() == "locked.txt") continue;
        try {
            ScriptedInput::Load(path, kAliases);
            ADD_FAILURE() << "loaded " << path;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(e.line, 0);
            EXPECT_EQ(e.file, path.string());
            EXPECT_NE(std::string(e.what()).find("cannot"), std::string::npos) << e.what();
        }
    }
    // Deleting the locked file works because that needs write access to its folder, not to the
    // file.
    std::filesystem::remove_all(dir);
}

} // namespace
