// Recording and replay: every input a recording writes plays back as the
// same event; the header and stored hashes read back, bad lines refused;
// the replay check finds the first difference; every Nth frame is taken.
#include <fstream>
#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "platform/replay/run_tap.h"

namespace kesto::platform {
namespace {

std::string tempFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "kesto_tap_" + name;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps line ends as given, and a second call with the same
    // name overwrites the first file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Fields that a case does not set keep their defaults. The replay test counts on this, as it
// compares key, scan code, character and button for every kind of event.
Event input(EventKind kind) {
    Event e;
    e.kind = kind;
    e.window = headless::kMainWindowHandle;
    return e;
}

Event key(EventKind kind, int32_t code, uint8_t scan, bool extended) {
    Event e = input(kind);
    e.key = code;
    e.scanCode = scan;
    e.extended = extended;
    return e;
}

Event mouse(EventKind kind, MouseButton b, int32_t x, int32_t y, bool nonClient = false) {
    Event e = input(kind);
    e.button = b;
    e.position = {x, y};
    e.nonClient = nonClient;
    return e;
}

// The first event of the recorded kind that the line's replay posts.
Event replayed(const std::string& line, EventKind kind) {
    std::vector<headless::ScriptEntry> entries;
    std::string error;
    // scriptLineFor gives a line without its tick, while the parser expects one in front, so tick
    // 0 is added.
    EXPECT_TRUE(headless::parseScript("0 " + line, "rec", entries, error)) << line << ": " << error;
    auto& b = headless::headlessBackend();
    b.reset();
    b.headlessWindow().create({320, 200}, "t", 1);
    b.headlessWindow().show(true);
    // The focus is taken away first, so that the replayed line has a change to bring about.
    if (kind == EventKind::FocusGained) b.headlessWindow().setFocus(false);
    Event out;
    // Creating and showing the window, and the focus change above, may post events of their own.
    // They are drained here, before anything is played, so that a match below can only come from
    // the replayed line.
    while (b.headlessEvents().next(out, false)) {}
    for (const auto& entry : entries) b.play(entry);
    while (b.headlessEvents().next(out, false))
        if (out.kind == kind) return out;
    return Event{};
}

TEST(RecordingLines, EveryRecordedInputReplaysAsTheSameEvent) {
    Event ch = input(EventKind::Char);
    ch.character = 0xE9;
    Event size = input(EventKind::Size);
    size.size = {400, 300};
    Event moved = input(EventKind::Move);
    moved.position = {17, 33};
    const Event cases[] = {
        key(EventKind::KeyDown, 65, 0x1E, false),
        key(EventKind::KeyUp, 37, 0x4B, true),
        ch,
        mouse(EventKind::MouseMove, MouseButton::None, 12, 190),
        mouse(EventKind::ButtonDown, MouseButton::Left, 5, 6),
        mouse(EventKind::ButtonUp, MouseButton::Right, 7, 8),
        mouse(EventKind::DoubleClick, MouseButton::Middle, 9, 10),
        mouse(EventKind::ButtonDown, MouseButton::Left, 300, 250, true),
        input(EventKind::Close),
        size,
        moved,
        input(EventKind::FocusGained),
        input(EventKind::FocusLost),
    };
    // Each event goes to a line and back through the script parser and the backend, so the writer
    // and the reader are tested against each other and not against a fixed text.
    for (const Event& e : cases) {
        const std::string line = scriptLineFor(e);
        ASSERT_FALSE(line.empty());
        const Event r = replayed(line, e.kind);
        EXPECT_EQ(r.kind, e.kind) << line;
        EXPECT_EQ(r.key, e.key) << line;
        EXPECT_EQ(r.scanCode, e.scanCode) << line;
        EXPECT_EQ(r.extended, e.extended) << line;
        EXPECT_EQ(r.character, e.character) << line;
        EXPECT_EQ(r.button, e.button) << line;
        EXPECT_EQ(r.nonClient, e.nonClient) << line;
        // Only the geometry that belongs to the kind is compared. The test for mouse events relies
        // on EventKind listing them from MouseMove on, and a non-client press is left out because
        // its position is not expected to come back.
        if (e.kind == EventKind::Size) {
            EXPECT_EQ(r.size, e.size) << line;
        } else if (e.kind == EventKind::Move || (e.kind >= EventKind::MouseMove && !e.nonClient)) {
            EXPECT_EQ(r.position, e.position) << line;
        }
    }
    // Timer and paint events have no line in a recording; the empty string says so.
    EXPECT_EQ(scriptLineFor(input(EventKind::Timer)), "");
    EXPECT_EQ(scriptLineFor(input(EventKind::Paint)), "");
}

TEST(RecordingFile, HeaderAndStoredHashesReadBack) {
    // Three kinds of lines start with #: plain comments, header fields marked #@ and stored hashes
    // marked #=. The key line in between is input for the replay and must neither fail the reading
    // nor turn up among the hashes, hence two stored entries.
    const std::string path = tempFile("good", "# a comment\n#@ program 00112233aabbccdd\n#@ seed 42\n"
                                              "#@ clock 2026-01-02 03:04:05\n#@ screen 640x480\n#@ max-ticks 90\n"
                                              "3 key down 65\n#= 3 frame 0123456789abcdef\n#= 4 sound fedcba9876543210\n");
    RecordingHeader h;
    std::vector<HashLine> stored;
    std::string error;
    ASSERT_TRUE(readRecording(path, h, stored, error)) << error;
    EXPECT_EQ(h.program, "00112233aabbccdd");
    EXPECT_EQ(h.seed, "42");
    EXPECT_EQ(h.clock, "2026-01-02 03:04:05");
    EXPECT_EQ(h.screen, (Size{640, 480}));
    EXPECT_EQ(h.maxTicks, 90);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], (HashLine{4, "sound", "fedcba9876543210"}));
}

TEST(RecordingFile, BadLinesAreRefusedWithTheirNumber) {
    // The cases cover a missing height, a negative or too large size, tick limits that are no
    // number, negative, followed by other text or too big for the type, a hash that is too short,
    // an unknown kind of hash and a tick that is no number.
    for (const char* bad : {"#@ screen 640\n", "#@ screen -5x480\n", "#@ screen 640x99999\n", "#@ max-ticks lots\n",
                            "#@ max-ticks -1\n", "#@ max-ticks 12x\n", "#@ max-ticks 99999999999999999999999\n", "#= 3 frame 0123\n", "#= 3 picture 0123456789abcdef\n",
                            "#= x frame 0123456789abcdef\n"}) {
        RecordingHeader h;
        std::vector<HashLine> stored;
        std::string error;
        // The good seed line comes first, so each bad line is the second one, which is the number
        // the error has to give.
        EXPECT_FALSE(readRecording(tempFile("bad", std::string("#@ seed 1\n") + bad), h, stored, error)) << bad;
        EXPECT_NE(error.find(":2: bad recording line"), std::string::npos) << error;
    }
    RecordingHeader h;
    std::vector<HashLine> stored;
    std::string error;
    EXPECT_FALSE(readRecording(::testing::TempDir() + "no_such_recording", h, stored, error));
}

// Options under which the tap keeps its hashes.
RunOptions hashingOptions() {
    RunOptions o;
    o.frameHashes = ::testing::TempDir() + "kesto_tap_hashes";
    return o;
}

// A frame of one row whose pixels are all `value`.
void present(RunTap& tap, uint8_t value) {
    // The pixels live only as long as this call, so the tap must be done with them when frame
    // returns.
    const uint8_t pixels[4] = {value, value, value, value};
    FrameRegion r;
    r.pixels = pixels;
    r.width = 4;
    r.height = 1;
    r.pitch = 4;
    tap.frame(r);
}

// The text in says may turn up either in the message from finish or on standard error; the test
// joins the two before it searches.
struct CheckCase {
    const char* name;
    std::vector<uint8_t> replayed;  // the frames of the replay
    bool passes;
    const char* says;
};

TEST(ReplayCheck, FindsTheFirstDifference) {
    // The recording: frames 1, 2, 3, one a tick.
    int64_t tick = 0;
    RunTap recorder;
    // The tap asks this function for the tick, and it reads the local variable by reference. The
    // tick must therefore be raised before the frame is presented, which gives the three frames
    // the ticks 1, 2 and 3.
    recorder.configure(hashingOptions(), [&] { return tick; }, nullptr);
    std::string text;
    for (uint8_t v : {1, 2, 3}) {
        ++tick;
        present(recorder, v);
    }
    // The hashes are written in the form that readRecording takes, such as "#= 1 frame" followed
    // by the hash. The file holds no input lines, as the check needs only the hashes.
    for (const HashLine& h : recorder.hashes())
        text += "#= " + std::to_string(h.tick) + " " + h.what + " " + h.hash + "\n";
    const std::string path = tempFile("check", text);
    const CheckCase cases[] = {
        {"same", {1, 2, 3}, true, "agrees"},
        {"second differs", {1, 9, 3}, false, "frame hash 2"},
        {"one short", {1, 2}, false, "the first 2 agree"},
    };
    for (const CheckCase& c : cases) {
        RunTap tap;
        RunOptions check;
        check.replay = path;
        check.checkHashes = true;
        // The count starts again for each case, so that the replayed frames fall on the same ticks
        // as the recorded ones.
        tick = 0;
        tap.configure(check, [&] { return tick; }, nullptr);
        for (uint8_t v : c.replayed) {
            ++tick;
            present(tap, v);
        }
        std::string message;
        testing::internal::CaptureStderr();
        // A replay that stops early fails even though all its frames agree: with frames 1 and 2
        // only, the third stored hash is never met, and the report says that the first 2 agree.
        EXPECT_EQ(tap.finish(message), c.passes) << c.name;
        const std::string said = message + testing::internal::GetCapturedStderr();
        EXPECT_EQ(tap.checkPassed(), c.passes) << c.name;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
}

TEST(ReplayCheck, ThePaletteIsPartOfTheFrame) {
    RunTap tap;
    // With default options a frame leaves no hash behind. The same tap is then configured again,
    // and the count of 2 further down shows that this first frame was not kept.
    tap.configure(RunOptions{}, [] { return int64_t(1); }, nullptr);
    present(tap, 5);
    EXPECT_TRUE(tap.hashes().empty());  // nobody asked for them
    tap.configure(hashingOptions(), [] { return int64_t(1); }, nullptr);
    PaletteEntry palette[256] = {};
    present(tap, 5);
    // Both frames have the same pixels, all of index 5, and the same tick. Only the colour of
    // entry 5 changes between them, so differing hashes can only come from the palette.
    palette[5] = {255, 0, 0};
    tap.palette(palette);
    present(tap, 5);
    ASSERT_EQ(tap.hashes().size(), 2u);
    EXPECT_NE(tap.hashes()[0].hash, tap.hashes()[1].hash);
}

TEST(ScreenshotEvery, TakesEveryNthTickWithAFrame) {
    RunOptions o;
    o.screenshotEvery = 2;
    o.screenshotDir = "shots";
    int64_t tick = 0;
    std::vector<std::string> taken;
    RunTap tap;
    // The tap reads the loop's own counter through the reference, so frame and tickEnding see the
    // same tick.
    tap.configure(o, [&] { return tick; }, [&](const std::string& f) { taken.push_back(f); });
    for (tick = 1; tick <= 6; ++tick) {
        // Frames are counted, not ticks. With N = 2 the frames come at ticks 1, 2, 4, 5 and 6; the
        // second is at tick 2 and the fourth at tick 5. The file name carries the tick, filled up
        // to six digits.
        if (tick != 3) present(tap, uint8_t(tick));  // tick 3 presents nothing
        tap.tickEnding(tick);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"shots/frame-000002.png", "shots/frame-000005.png"}));
}

TEST(RecordOptions, ParseAndRefuse) {
    RunOptions o;
    std::string error;
    // A value may follow its option as the next argument or after an equals sign.
    // --screenshot-every takes two arguments, the count and the directory.
    ASSERT_TRUE(parseRunOptions({"--record", "r.txt", "--replay=p.txt", "--force", "--frame-hashes", "h.txt",
                                 "--screenshot-every", "3", "dir", "--check-hashes"},
                                o, error))
        << error;
    EXPECT_EQ(o.record, "r.txt");
    EXPECT_EQ(o.replay, "p.txt");
    EXPECT_TRUE(o.force);
    EXPECT_TRUE(o.checkHashes);
    EXPECT_EQ(o.frameHashes, "h.txt");
    EXPECT_EQ(o.screenshotEvery, 3);
    EXPECT_EQ(o.screenshotDir, "dir");
    // A count of 0, a missing directory, the form with an equals sign for the option that needs
    // two values, and an option without its value are all refused.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--screenshot-every", "0", "dir"}, {"--screenshot-every", "3"}, {"--screenshot-every=3"}, {"--record"}}) {
        RunOptions b;
        EXPECT_FALSE(parseRunOptions(bad, b, error)) << bad[0];
    }
}

}  // namespace
}  // namespace kesto::platform

namespace kesto::platform::headless {
namespace {

TEST(RecordingLines, JoysticksControlActionsAndAnswersReadBackAsWritten) {
    const char* lines[] = {
        "control 3 click", "control 4 double", "control 5 type \"a \\\"b\\\" \\\\ \\# \\x01\\xe9\"",
        "control 6 select 2", "control 7 track 55", "control 8 focus", "control 9 close",
        "control 10 caret 3", "control 10 caret 2 5",
        "answer message enter", "answer message 6", "answer input \"Ann\"", "answer input ok", "answer input cancel",
        "answer file \"C:\\\\GAME\\\\SAVE.DAT\"", "answer file cancel",
        "joystick 1 65535 -5 32767 buttons 9 range -10 70000", "joystick 2 absent",
    };
    for (const char* line : lines) {
        std::vector<ScriptEntry> first, again;
        std::string error;
        ASSERT_TRUE(parseScript(std::string("0 ") + line, "s", first, error)) << line << ": " << error;
        // The written text may differ in form from the line it came from, so it is parsed and
        // written once more, and the two written texts are compared.
        const std::string written = formatUserAction(first[0]);
        ASSERT_TRUE(parseScript("0 " + written, "s", again, error)) << written << ": " << error;
        EXPECT_EQ(formatUserAction(again[0]), written) << line;
        // Equal texts alone would not show a value that was already lost in the first writing.
        // Comparing the parsed fields with those of the original line does.
        EXPECT_EQ(again[0].bytes, first[0].bytes) << line;
        EXPECT_EQ(again[0].value, first[0].value) << line;
        EXPECT_EQ(again[0].valueEnd, first[0].valueEnd) << line;
        EXPECT_EQ(again[0].answerButton, first[0].answerButton) << line;
        EXPECT_EQ(again[0].cancel, first[0].cancel) << line;
        EXPECT_EQ(again[0].keepText, first[0].keepText) << line;
        EXPECT_EQ(again[0].joystick.present, first[0].joystick.present) << line;
        EXPECT_EQ(again[0].joystick.reading.x, first[0].joystick.reading.x) << line;
        EXPECT_EQ(again[0].joystick.reading.zMax, first[0].joystick.reading.zMax) << line;
        EXPECT_EQ(again[0].joystick.reading.buttons, first[0].joystick.reading.buttons) << line;
    }
    std::vector<ScriptEntry> key;
    std::string error;
    ASSERT_TRUE(parseScript("0 key down 65", "s", key, error));
    // Key lines are outside what formatUserAction writes, and it answers with an empty string. For
    // key events scriptLineFor makes the line.
    EXPECT_EQ(formatUserAction(key[0]), "");
}

}  // namespace
}  // namespace kesto::platform::headless

namespace kesto::platform {
namespace {

TEST(RecordingFile, MouseLinesNoteTheirDisplayCell) {
    RunOptions o;
    o.record = ::testing::TempDir() + "kesto_tap_cells.rec";
    RunTap tap;
    tap.configure(o, [] { return int64_t(0); }, nullptr);
    // A display of 10 x 5 cells at zoom 2, 4 pixels in from the left.
    tap.setPlacement({{320, 160}, 2.0, {640, 320}, {4, 0}});
    Event e;
    e.kind = EventKind::ButtonDown;
    e.button = MouseButton::Left;
    // The display is 320 pixels wide for 10 cells, so a cell is 32 pixels, or 64 at zoom 2. The
    // position is 100, 287: without the 4 pixels at the left, 96 / 64 gives 1.5. Rows count from
    // the bottom, where 319 is the last one, so 32 / 64 gives 0.5.
    e.position = {4 + 96, 319 - 32};  // cell (1.5, 0.5)
    // The line starts with the tick passed here, 7, and not with the 0 that the configured
    // function returns.
    tap.input(7, e);
    std::string message;
    // The recording is read back only after finish has reported success.
    ASSERT_TRUE(tap.finish(message)) << message;
    std::ifstream in(o.record);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line feeds at both ends make this a match of the whole line, so nothing may stand before
    // the tick or after the cell.
    EXPECT_NE(text.find("\n7 button down left 100 287  # cell 1.5 0.5\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kesto::platform

namespace kesto::platform {
namespace {

// What a recording writes for these key events, read back from its file.
std::vector<std::string> recordedLines(const std::vector<Event>& events) {
    RunOptions o;
    o.record = ::testing::TempDir() + "kesto_tap_system.rec";
    RunTap tap;
    tap.configure(o, [] { return int64_t(0); }, nullptr);
    for (const Event& e : events) tap.input(1, e);
    std::string message;
    // A failure here is reported but does not stop the helper, which returns a value and so cannot
    // use ASSERT_TRUE.
    EXPECT_TRUE(tap.finish(message)) << message;
    std::ifstream in(o.record);
    std::vector<std::string> lines;
    // Header and comment lines start with # and are dropped, which leaves just the input lines in
    // the order they were recorded.
    for (std::string line; std::getline(in, line);)
        if (line[0] != '#') lines.push_back(line);
    return lines;
}

TEST(RecordingLines, TheSystemFlagIsWrittenWhereAltDoesNotGiveIt) {
    // The flag stays false here, while the recorder has seen Alt go down. That is the case in
    // which a line needs the word nosystem.
    Event altGrA = key(EventKind::KeyDown, 65, 0x1E, false);  // no system key although Alt is down
    Event altDown = key(EventKind::KeyDown, 18, 0x38, true);
    altDown.system = true;
    Event typed = input(EventKind::Char);
    typed.character = 0x40;
    Event plainSystem = key(EventKind::KeyDown, 66, 0x30, false);
    Event altUp = key(EventKind::KeyUp, 18, 0x38, true);
    altUp.system = true;
    plainSystem.system = true;  // a system key with Alt up
    // The order matters, because the recorder works out from earlier keys whether Alt is down. The
    // A and the character come between Alt down and Alt up, and the B follows the release. Alt's
    // own two events have the flag that Alt implies, so their lines carry no extra word.
    const auto lines = recordedLines({altDown, altGrA, typed, altUp, plainSystem});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1 key down 18 scan 56 extended");
    EXPECT_EQ(lines[1], "1 key down 65 scan 30 nosystem");
    EXPECT_EQ(lines[2], "1 char 64 nosystem");
    EXPECT_EQ(lines[3], "1 key up 18 scan 56 extended");
    EXPECT_EQ(lines[4], "1 key down 66 scan 48 system");
    // Played back, each event has the flag it was recorded with.
    std::string script;
    for (const auto& l : lines) script += l + "\n";
    std::vector<headless::ScriptEntry> entries;
    std::string error;
    ASSERT_TRUE(headless::parseScript(script, "rec", entries, error)) << error;
    auto& b = headless::headlessBackend();
    b.reset();
    for (const auto& entry : entries) b.play(entry);
    std::vector<bool> flags;
    // Playing the script may post events of other kinds too, so only key and character events are
    // counted.
    for (Event out; b.headlessEvents().next(out, false);)
        if (out.kind == EventKind::KeyDown || out.kind == EventKind::KeyUp || out.kind == EventKind::Char)
            flags.push_back(out.system);
    // The flags follow the order of recording: Alt down, A, the character, Alt up, B.
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false, true, true}));
}

}  // namespace
}  // namespace kesto::platform
