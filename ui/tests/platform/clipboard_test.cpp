// The bridge between the engine clipboard and the pasteboard: which commands
// the copy, cut and paste events give, when a pasted text is loaded, and when
// the engine clipboard is put on the pasteboard.
#include "platform/clipboard.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../control_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::clipboard {
namespace {

// SipHash-1-3 with zero keys of the bytes shown followed by 0xFF, worked out
// from the published definition by a separate implementation (which gives the
// paper's SipHash-2-4 vector for key 00..0f and message 00..0e).
TEST(ClipboardHash, KnownValuesAndLineEndsDoNotCount) {
    struct Case {
        std::string_view text;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"", 0x30406ea523c53defULL},
        {"0\nSECTION\n", 0x51b2b3d84171fe7dULL},
        {"0\r\nSECTION\r\n", 0x51b2b3d84171fe7dULL},
        {"  0\r\nSECTION\n  2\r\nENTITIES\r\n", 0xa9ece97c20b55ce6ULL},
        {"Zeichnung \xc3\xa4\r\n", 0x3496a04e9b461eecULL},
        // A carriage return alone stays; of CR CR LF only the pair is one.
        {"a\rb", 0xb15aa80d11a5fbf5ULL},
        {"\r\r\n", 0xabad7c40cc75e6ecULL},
    };
    for (const Case& c : cases) EXPECT_EQ(hash(c.text), c.hash) << c.text;
    EXPECT_NE(hash("a\rb"), hash("ab"));
    EXPECT_NE(hash("a\n"), hash("a"));
}

// The clipboard drawings of the tests: texts that start like a drawing file
// load; anything else is refused.
constexpr std::string_view kDrawingStart = "  0\nSECTION\n";
const std::string kOurs = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n";
const std::string kOursCrLf =
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
const std::string kTheirs = "  0\nSECTION\n  2\nENTITIES\n  0\nCIRCLE\n  0\nENDSEC\n  0\nEOF\n";

// An engine clipboard that records what it is asked.
struct FakeClip {
    std::optional<ClipState> clip;
    std::optional<std::string> text_form; // what the clipboard's text form gives
    std::uint64_t serial = 40;
    std::vector<std::string> offered; // every text given to load, in order
    std::vector<std::string> broken;  // drawing texts that load refuses
    int text_asked = 0;

    void copy_in_drawing(std::optional<std::string> text) {
        clip = ClipState{true, ++serial};
        text_form = std::move(text);
    }
    EngineClipboard seam() {
        return EngineClipboard{
            [this] {
                ++text_asked;
                return text_form;
            },
            [this](std::string_view text) {
                offered.emplace_back(text);
                if (!text.starts_with(kDrawingStart)) return false;
                if (std::find(broken.begin(), broken.end(), text) != broken.end()) return false;
                clip = ClipState{false, ++serial};
                text_form = std::string(text);
                return true;
            },
            [this] { return clip; },
            [](std::string_view text) { return text.starts_with(kDrawingStart); },
        };
    }
};

std::vector<std::string> pressed(FakeClip& engine, ImGuiStorage& store,
                                 std::vector<InputEvent> events, bool shift = false) {
    return shortcut_commands(engine.seam(), store, events, shift);
}

// What one frame of mirroring put on the pasteboard.
std::optional<std::string> mirrored(FakeClip& engine, ImGuiStorage& store) {
    Frame frame;
    mirror(engine.seam(), store, frame);
    return frame.clipboard;
}

TEST(ClipboardCommands, EachEventGivesItsCommandInEventOrder) {
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        bool shift;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"copy", {Copy{}}, false, {"copyclip"}},
        {"copy with Shift copies with a base point", {Copy{}}, true, {"copybase"}},
        {"cut", {Cut{}}, false, {"cutclip"}},
        {"cut with Shift is still a cut", {Cut{}}, true, {"cutclip"}},
        {"paste", {Paste{"x"}}, false, {"pasteclip"}},
        {"paste with Shift pastes a block", {Paste{"x"}}, true, {"pasteblock"}},
        {"in the order of the events, repeats kept",
         {Paste{"x"}, KeyEvent{Key::C, true, false, {}}, Cut{}, Copy{}, Copy{}},
         false,
         {"pasteclip", "cutclip", "copyclip", "copyclip"}},
        {"no clipboard events", {KeyEvent{Key::V, true, false, {.ctrl = true}}}, false, {}},
    };
    for (const Case& c : cases) {
        FakeClip engine;
        ImGuiStorage store;
        EXPECT_EQ(pressed(engine, store, c.events, c.shift), c.commands) << c.what;
    }
}

TEST(ClipboardMirror, ACopyInADrawingIsMirroredOnceAndPastesWithoutReloading) {
    FakeClip engine;
    ImGuiStorage store;
    EXPECT_EQ(mirrored(engine, store), std::nullopt) << "an empty clipboard";
    EXPECT_EQ(engine.text_asked, 0);

    engine.copy_in_drawing(kOurs);
    EXPECT_EQ(mirrored(engine, store), kOurs);
    EXPECT_EQ(mirrored(engine, store), std::nullopt) << "the same serial is not written again";
    EXPECT_EQ(engine.text_asked, 1);

    // The pasteboard may hand the text back with other line ends.
    EXPECT_EQ(pressed(engine, store, {Paste{kOursCrLf}}), std::vector<std::string>{"pasteclip"});
    EXPECT_EQ(pressed(engine, store, {Paste{kOurs}}, true), std::vector<std::string>{"pasteblock"});
    EXPECT_TRUE(engine.offered.empty());
    EXPECT_TRUE(engine.clip->from_drawing) << "the clipboard still knows its drawing";

    engine.copy_in_drawing(kTheirs);
    EXPECT_EQ(mirrored(engine, store), kTheirs) << "a new copy is mirrored again";
}

TEST(ClipboardMirror, ForeignTextReplacesTheClipboardOnceAndIsNeverWrittenBack) {
    FakeClip engine;
    ImGuiStorage store;
    engine.copy_in_drawing(kOurs);
    ASSERT_EQ(mirrored(engine, store), kOurs);

    // Copied in another instance.
    EXPECT_EQ(pressed(engine, store, {Paste{kTheirs}}), std::vector<std::string>{"pasteclip"});
    EXPECT_EQ(engine.offered, std::vector<std::string>{kTheirs});
    ASSERT_TRUE(engine.clip);
    EXPECT_FALSE(engine.clip->from_drawing);

    const int asked = engine.text_asked;
    EXPECT_EQ(mirrored(engine, store), std::nullopt);
    EXPECT_EQ(engine.text_asked, asked) << "a loaded clipboard is not turned into text";

    EXPECT_EQ(pressed(engine, store, {Paste{kTheirs}}), std::vector<std::string>{"pasteclip"});
    EXPECT_EQ(engine.offered.size(), 1u) << "the loaded text is not loaded again";

    // Our own earlier text is foreign to the clipboard now.
    pressed(engine, store, {Paste{kOurs}});
    EXPECT_EQ(engine.offered, (std::vector<std::string>{kTheirs, kOurs}));
}

TEST(ClipboardMirror, PlainTextStillPastesWhatTheEngineHolds) {
    FakeClip engine;
    ImGuiStorage store;
    engine.copy_in_drawing(kOurs);
    ASSERT_EQ(mirrored(engine, store), kOurs);
    const ClipState before = *engine.clip;

    EXPECT_EQ(pressed(engine, store, {Paste{"hello"}}), std::vector<std::string>{"pasteclip"});
    EXPECT_EQ(pressed(engine, store, {Paste{"hello"}}, true),
              std::vector<std::string>{"pasteblock"});
    // Refused text is not remembered, so each paste offers it again.
    EXPECT_EQ(engine.offered, (std::vector<std::string>{"hello", "hello"}));
    EXPECT_EQ(engine.clip->serial, before.serial);
    // And the stored text is still ours: our text pastes without a reload.
    pressed(engine, store, {Paste{kOurs}});
    EXPECT_EQ(engine.offered.size(), 2u);
}

TEST(ClipboardMirror, ABrokenDrawingTextPastesNothing) {
    FakeClip engine;
    ImGuiStorage store;
    engine.copy_in_drawing(kOurs);
    ASSERT_EQ(mirrored(engine, store), kOurs);
    const std::string broken = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nnot a number\n";
    engine.broken.push_back(broken);

    // Neither the old content nor anything else is pasted for it, and the
    // old content stays the engine's.
    EXPECT_TRUE(pressed(engine, store, {Paste{broken}}).empty());
    EXPECT_TRUE(pressed(engine, store, {Paste{broken}, Copy{}}, true) ==
                std::vector<std::string>{"copybase"});
    EXPECT_TRUE(engine.clip->from_drawing);
    // Ordinary text still pastes what the engine holds.
    EXPECT_EQ(pressed(engine, store, {Paste{"hello"}}), std::vector<std::string>{"pasteclip"});
}

TEST(ClipboardMirror, AClipboardWithoutTextTakesTheSerialAndLeavesThePasteboard) {
    FakeClip engine;
    ImGuiStorage store;
    engine.copy_in_drawing(kOurs);
    ASSERT_EQ(mirrored(engine, store), kOurs);

    engine.copy_in_drawing(std::nullopt); // too many objects for a text
    EXPECT_EQ(mirrored(engine, store), std::nullopt);
    EXPECT_EQ(mirrored(engine, store), std::nullopt);
    EXPECT_EQ(engine.text_asked, 2) << "the refused serial is not asked again";

    // The pasteboard still holds our older text, which is not reloaded: the
    // paste gives what was copied last.
    pressed(engine, store, {Paste{kOurs}});
    EXPECT_TRUE(engine.offered.empty());
}

TEST(ClipboardMirror, ANewCopyAfterAForeignPasteMakesThatTextForeignAgain) {
    FakeClip engine;
    ImGuiStorage store;
    pressed(engine, store, {Paste{kTheirs}});
    ASSERT_EQ(engine.offered.size(), 1u);
    engine.copy_in_drawing(kOurs);
    ASSERT_EQ(mirrored(engine, store), kOurs);
    pressed(engine, store, {Paste{kTheirs}});
    EXPECT_EQ(engine.offered, (std::vector<std::string>{kTheirs, kTheirs}));
}

TEST(ClipboardKeys, TheShortcutModifierWithCXOrVIsCopyCutOrPaste) {
    constexpr Modifiers ctrl{.ctrl = true};
    constexpr Modifiers ctrl_shift{.ctrl = true, .shift = true};
    constexpr Modifiers ctrl_alt{.ctrl = true, .alt = true};
    constexpr Modifiers logo{.super = true};
    struct Case {
        const char* what;
        KeyEvent key;
        bool mac;
        const char* event; // "copy", "cut", "paste:<text>" or "" for none
    };
    const Case cases[] = {
        {"Ctrl+C", {Key::C, true, false, ctrl}, false, "copy"},
        {"Ctrl+Shift+C", {Key::C, true, false, ctrl_shift}, false, "copy"},
        {"Ctrl+X", {Key::X, true, false, ctrl}, false, "cut"},
        {"Ctrl+Shift+V", {Key::V, true, false, ctrl_shift}, false, "paste:board"},
        {"Cmd+V on macOS", {Key::V, true, false, logo}, true, "paste:board"},
        {"Ctrl+V is no paste on macOS", {Key::V, true, false, ctrl}, true, ""},
        {"the logo key is no Control elsewhere", {Key::C, true, false, logo}, false, ""},
        {"AltGr types", {Key::C, true, false, ctrl_alt}, false, ""},
        {"plain C", {Key::C, true, false, {}}, false, ""},
        {"a release", {Key::C, false, false, ctrl}, false, ""},
        {"a held key's repeat", {Key::V, true, true, ctrl}, false, ""},
        {"another letter", {Key::Z, true, false, ctrl}, false, ""},
    };
    for (const Case& c : cases) {
        int reads = 0;
        const auto got = clipboard_event(c.key, c.mac, [&] {
            ++reads;
            return std::string("board");
        });
        std::string seen;
        if (got && std::holds_alternative<Copy>(*got)) seen = "copy";
        if (got && std::holds_alternative<Cut>(*got)) seen = "cut";
        if (got && std::holds_alternative<Paste>(*got))
            seen = "paste:" + std::get<Paste>(*got).text;
        EXPECT_EQ(seen, c.event) << c.what;
        EXPECT_EQ(reads, seen.starts_with("paste") ? 1 : 0) << c.what;
    }
    EXPECT_FALSE(clipboard_event(TextInput{"v"}, false, {}));
}

TEST(ClipboardKeys, EventsFollowTheirPresses) {
    constexpr Modifiers ctrl{.ctrl = true};
    std::vector<InputEvent> events = {KeyEvent{Key::V, true, false, ctrl},
                                      KeyEvent{Key::V, false, false, ctrl}, TextInput{"q"},
                                      KeyEvent{Key::C, true, false, ctrl}};
    add_clipboard_events(events, false, [] { return std::string("board"); });
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(std::get<KeyEvent>(events[0]).key, Key::V);
    EXPECT_EQ(std::get<Paste>(events[1]).text, "board");
    EXPECT_FALSE(std::get<KeyEvent>(events[2]).pressed);
    EXPECT_TRUE(std::holds_alternative<TextInput>(events[3]));
    EXPECT_EQ(std::get<KeyEvent>(events[4]).key, Key::C);
    EXPECT_TRUE(std::holds_alternative<Copy>(events[5]));
}

// A toolkit context without a window: its clipboard is the toolkit's own
// store in memory.
struct ClipToolkit {
    ImGuiContext* ctx = ImGui::CreateContext();
    ClipToolkit() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ClipToolkit() { ImGui::DestroyContext(ctx); }
};

TEST(ClipboardMirror, TheToolkitKeepsTheValuesAcrossFramesAndWindows) {
    ClipToolkit toolkit;
    EXPECT_EQ(storage(), nullptr) << "no frame has begun";
    FakeClip engine;
    engine.copy_in_drawing(kOurs);

    ImGui::NewFrame();
    ImGui::Begin("zd_clip_first");
    ASSERT_NE(storage(), nullptr);
    Frame first;
    mirror(engine.seam(), *storage(), first);
    EXPECT_EQ(first.clipboard, kOurs);
    ImGui::End();
    ImGui::Render();

    // Another frame, another window being drawn: the same values.
    ImGui::NewFrame();
    ImGui::Begin("zd_clip_second");
    ImGui::PushID("deeper");
    ASSERT_NE(storage(), nullptr);
    Frame second;
    mirror(engine.seam(), *storage(), second);
    EXPECT_EQ(second.clipboard, std::nullopt);
    pressed(engine, *storage(), {Paste{kOurs}});
    EXPECT_TRUE(engine.offered.empty());
    ImGui::PopID();
    ImGui::End();
    ImGui::Render();
}

// The events a synthetic press of the control channel gives the next frame.
// What the press before left queued (its modifiers let go) goes to frames of
// its own first.
std::vector<InputEvent> next_frame_after(testing::Rig& rig, const nlohmann::json& key) {
    while (!rig.app.injected_events.empty()) {
        RawInput earlier;
        rig.app.raw_input_hook(earlier);
    }
    rig.call("ui.key", key);
    RawInput raw;
    rig.app.raw_input_hook(raw);
    return raw.events;
}

TEST(ClipboardKeys, SyntheticPressesGiveTheEventsAndAPasteReadsTheClipboard) {
    ClipToolkit toolkit;
    ImGui::SetClipboardText("copied elsewhere");
    testing::Rig rig;

    const auto paste = next_frame_after(rig, {{"key", "V"}, {"ctrl", true}});
    ASSERT_EQ(paste.size(), 3u);
    EXPECT_TRUE(std::get<KeyEvent>(paste[0]).pressed);
    EXPECT_EQ(std::get<Paste>(paste[1]).text, "copied elsewhere");
    EXPECT_FALSE(std::get<KeyEvent>(paste[2]).pressed);

    const auto copy = next_frame_after(rig, {{"key", "C"}, {"cmd", true}, {"shift", true}});
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<Copy>(copy[1]));

    const auto plain = next_frame_after(rig, {{"key", "X"}});
    EXPECT_EQ(plain.size(), 2u) << "X without Control is only a key";

    // While a text field has the keys, they are the field's.
    ImGui::GetIO().WantTextInput = true;
    const auto typing = next_frame_after(rig, {{"key", "V"}, {"ctrl", true}});
    EXPECT_EQ(typing.size(), 2u);
}

TEST(ClipboardKeys, ShiftIsWhatTheFrameLeavesHeld) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    constexpr Modifiers ctrl{.ctrl = true};
    constexpr Modifiers ctrl_shift{.ctrl = true, .shift = true};
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Shift+V",
         {KeyEvent{Key::V, true, false, ctrl_shift}, Paste{"t"},
          KeyEvent{Key::V, false, false, ctrl_shift}},
         {"pasteblock"}},
        {"Ctrl+V", {KeyEvent{Key::V, true, false, ctrl}, Paste{"t"}}, {"pasteclip"}},
        {"Shift let go within the frame",
         {KeyEvent{Key::C, true, false, ctrl_shift}, Copy{}, ModifierState{ctrl}},
         {"copyclip"}},
        {"Shift pressed within the frame",
         {KeyEvent{Key::C, true, false, ctrl}, Copy{}, ModifierState{ctrl_shift}},
         {"copybase"}},
    };
    for (const Case& c : cases) {
        Frame frame;
        frame.input.events = c.events;
        EXPECT_EQ(shortcut_commands(app, frame), c.commands) << c.what;
    }
}

} // namespace
} // namespace zendral_ui::clipboard
