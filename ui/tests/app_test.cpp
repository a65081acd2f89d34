// The application object without a window: routing of interface actions,
// the synthetic-input batches, background opening and the frame logic steps
// that need no toolkit.
#include "chrome/theme_fonts.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/platform/input.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "file_hooks_rig.hpp"
#include "zendral_base/process.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_fonts/detail/font_db.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_ui {
namespace {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::Session;

// Gives a session with one drawing, which is current, has no path and counts as saved. Tests rely
// on this: a size of 2 shows that something was opened, and a quit finds nothing to ask about
// until modify() is called.
CadApp make_app() {
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    return app;
}

// History lines added since `from`.
std::vector<std::string> echoed_since(const CadApp& app, std::size_t from) {
    // The mark is a size() taken earlier, so nothing added gives an empty list. It must not exceed
    // the present size, or the iterator range is invalid.
    return {app.session.history.begin() + static_cast<std::ptrdiff_t>(from),
            app.session.history.end()};
}

// A test command that answers {"message": <its "text" argument>}.
EngineResult<JsonValue> say(Session&, const json& args) {
    // args.at throws when "text" is missing, so a caller has to supply it.
    return JsonValue(json{{"message", args.at("text")}});
}
// Hands its "reply" argument back unchanged, so a test can give the echo any shape of JSON, such
// as an array or a message that is a number.
EngineResult<JsonValue> say_raw(Session&, const json& args) {
    return JsonValue(args.at("reply"));
}

// A command that keeps asking for a name and remembers what it got.
struct AskName : zendral_engine::Interactive {
    std::string name() const override { return "ASKNAME"; }
    zendral_engine::Prompt prompt(const Session&) override {
        zendral_engine::Prompt p;
        p.message = "Name:";
        return p;
    }
    // Answers Continue to whatever it is given, so the command stays running. The echoed line is
    // what shows that the input came here and was not taken as an interface command.
    EngineResult<zendral_engine::Step> input(Session& s, zendral_engine::Input) override {
        s.echo("askname got input");
        return zendral_engine::Step::Continue;
    }
};

EngineResult<std::unique_ptr<zendral_engine::Interactive>> start_ask(const Session&) {
    return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<AskName>());
}

// Registers the commands on this session alone and replaces any extra ones set before. A plain
// command has a run function that answers at once; an interactive one has a starter that builds
// the object which then takes the input.
void add_test_commands(Session& s) {
    zendral_engine::CommandSpec a;
    a.name = "test.say";
    a.run = say;
    zendral_engine::CommandSpec b;
    b.name = "test.raw";
    b.run = say_raw;
    zendral_engine::CommandSpec c;
    c.name = "askname";
    c.interactive = true;
    c.starter = start_ask;
    s.extra_commands = {a, b, c};
}

TEST(MessageLines, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
    struct Case {
        json reply;
        std::vector<std::string> lines;
    };
    // A final line feed ends the last line without adding an empty one, while an empty line in the
    // middle is kept. One carriage return is dropped before a line feed, so of two the first
    // stays. Replies that are no object, or whose message is missing or no string, give no lines.
    const std::vector<Case> cases = {
        {json{{"message", "a\r\nb\n"}}, {"a", "b"}},
        {json{{"message", "a\n\nb"}}, {"a", "", "b"}},
        {json{{"message", "one"}}, {"one"}},
        {json{{"message", "x\r\r\n"}}, {"x\r"}},
        {json{{"message", 5}}, {}},
        {json{{"msg", "a"}}, {}},
        {json::array({"message"}), {}},
        {json("message"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(message_lines(c.reply), c.lines) << c.reply.dump();
}

TEST(Run, EchoesMessageLinesOfEngineRepliesOnly) {
    CadApp app = make_app();
    add_test_commands(app.session);
    std::size_t mark = app.session.history.size();
    auto r = app.run("test.say", json{{"text", "a\r\nb\n"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(echoed_since(app, mark), (std::vector<std::string>{"a", "b"}));

    mark = app.session.history.size();
    // Both replies succeed without text to show: in one the message is a number, and in the other
    // the word is an array element and not a key.
    ASSERT_TRUE(app.run("test.raw", json{{"reply", json{{"message", 3}}}}));
    ASSERT_TRUE(app.run("test.raw", json{{"reply", json::array({"message"})}}));
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});
}

TEST(Run, EngineErrorsAreEchoedAndReturnedInterfaceOnesOnlyReturned) {
    CadApp app = make_app();
    std::size_t mark = app.session.history.size();
    auto r = app.run("no.such.command", json::object());
    ASSERT_FALSE(r);
    // The caller keeps the engine's text; the history says it in the user's
    // words.
    EXPECT_EQ(r.error(), "unknown command `no.such.command`");
    EXPECT_EQ(echoed_since(app, mark),
              std::vector<std::string>{"Unknown command \"no.such.command\"."});

    mark = app.session.history.size();
    // The engine knows the command but refuses the name. The caller gets the error with its
    // "invalid parameters" lead, while the history gets the command in capitals and the bare
    // reason.
    auto block = app.run("block", json{{"name", "*bad"}});
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error(), "invalid parameters for `block`: invalid block name");
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{"BLOCK: invalid block name"});

    // An interface command's error is returned without an echo.
    mark = app.session.history.size();
    // The index is part of the id, and no file is remembered under 4. An interface command claims
    // this id and so reports the error itself, which sets it apart from ui.no.such below.
    auto ui = app.run("ui.recent.4", json::object());
    ASSERT_FALSE(ui);
    EXPECT_EQ(ui.error(), "no recent file 4");
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});

    // A "ui." id that no interface command claims is the engine's to report.
    mark = app.session.history.size();
    auto unknown = app.run("ui.no.such", json::object());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unknown command `ui.no.such`");
    EXPECT_EQ(echoed_since(app, mark),
              std::vector<std::string>{"Unknown command \"ui.no.such\"."});
}

TEST(Run, SampleOpensTheSampleDrawingWithoutEcho) {
    CadApp app = make_app();
    // Turned on first so that the check below can tell that opening the sample leaves the start
    // page.
    app.ui_state.startTab = true;
    const std::size_t mark = app.session.history.size();
    auto r = app.run("ui.sample", json::object());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->get(), json(nullptr));
    // The drawing made by make_app stays at index 0; the sample is added behind it and becomes
    // current. It has a name but no path, as it was not opened from a file.
    ASSERT_EQ(app.session.docs.size(), 2u);
    EXPECT_EQ(app.session.current, 1u);
    EXPECT_EQ(app.session.docs[1].name, "Bracket");
    EXPECT_FALSE(app.session.docs[1].path.has_value());
    EXPECT_FALSE(app.session.docs[1].drawing->model.empty());
    EXPECT_TRUE(app.canvas.zoom_extents_pending);
    EXPECT_FALSE(app.ui_state.startTab);
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});
}

TEST(Start, InterfaceCommandsRunAndEngineFailuresAreEchoed) {
    CadApp app = make_app();
    // What start did is read from its effects: a second document for the sample, and an echoed
    // line for the unknown name.
    app.start("ui.sample");
    EXPECT_EQ(app.session.docs.size(), 2u);
    const std::size_t mark = app.session.history.size();
    app.start("nosuchthing");
    EXPECT_EQ(echoed_since(app, mark),
              std::vector<std::string>{"Unknown command \"nosuchthing\"."});
}

// A command picked in a menu is echoed as a user types it, and an error of
// what it then runs in the user's words.
TEST(Start, PickedCommandsAreEchoedAsTyped) {
    CadApp app = make_app();
    std::size_t mark = app.session.history.size();
    // The picked id is layer.current, yet the echo shows CLAYER, the word a user would type. The
    // command then waits for a layer name, which the next line supplies.
    app.start("layer.current");
    std::vector<std::string> lines = echoed_since(app, mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Command: CLAYER");
    mark = app.session.history.size();
    // The line itself succeeds, since the waiting command took it. That there is no such layer
    // shows only in the history, under the command's typed name.
    ASSERT_TRUE(app.run_cmdline("Nowhere"));
    lines = echoed_since(app, mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines, std::vector<std::string>{"CLAYER: no layer \"Nowhere\""});
}

TEST(Cmdline, TypedInterfaceCommandsRunWhileIdle) {
    struct Case {
        const char* line;
        bool opens_sample;
    };
    // Leading blanks are skipped, case does not count and the name ends at the first blank, so
    // further words do not matter. With JSON behind the name the line goes to the engine instead
    // and the sample is not opened.
    const Case cases[] = {
        {"UI.SAMPLE", true},
        {"  ui.sample more words", true},
        {"ui.sample\t{\"x\": 1}", false}, // a name followed by JSON is the engine's form
        {"", false},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        (void)app.run_cmdline(c.line);
        EXPECT_EQ(app.session.docs.size(), c.opens_sample ? 2u : 1u) << c.line;
    }
}

// A blank after a name submits the name at once, so a dialog command typed
// with its JSON arrives as two lines: the name, which opens the dialog, and
// the object, which is that command's arguments.
TEST(Cmdline, AJsonObjectAfterADialogsNameRunsItWithoutTheDialog) {
    struct Case {
        const char* word;
        const char* object;
        const char* dialog;
    };
    // LAYER given arguments answers with the layer list; TABLESTYLE sets
    // the style.
    const Case cases[] = {
        {"layer", R"({"name": "Notes"})", "layers"},
        {"LA", R"({"name": "Notes"})", "layers"},
        {"tablestyle", R"(  {"name": "Standard", "textHeight": 3.5})", "tablestyle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        CadApp app = make_app();
        // A dialog is open from the start so that the test can tell restoring from closing. The
        // name replaces units with its own dialog, and the object on the next line must bring
        // units back, not leave the screen without a dialog.
        app.ui_state.dialog = "units"; // shown before the name was typed
        ASSERT_TRUE(app.run_cmdline(c.word));
        EXPECT_EQ(app.ui_state.dialog, c.dialog);
        const std::size_t mark = app.session.history.size();
        ASSERT_TRUE(app.run_cmdline(c.object)) << app.session.history.back();
        EXPECT_EQ(app.ui_state.dialog, "units");
        const std::vector<std::string> echoed = echoed_since(app, mark);
        // Taken after the command has run. The document holds a shared pointer to a constant
        // Drawing, so an edit puts a new object in its place, and a reference taken earlier would
        // not show the new text height.
        const zendral_model::Drawing& d = *app.session.docs[app.session.current].drawing;
        // The command's answer, no error.
        ASSERT_EQ(echoed.size(), 1u);
        if (std::string_view(c.dialog) == "layers") {
            EXPECT_TRUE(echoed[0].starts_with(R"({"layers":[{)")) << echoed[0];
        } else {
            const zendral_model::TableStyle* style = d.table_styles.find("Standard");
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(style->textHeight, 3.5);
        }
    }

    // Only the line right after the name is its arguments; a JSON object
    // alone stays what it is.
    CadApp app = make_app();
    // The command typed in between breaks the pair: the object is no longer LAYER's arguments and
    // fails as a line of its own.
    ASSERT_TRUE(app.run_cmdline("layer"));
    ASSERT_TRUE(app.run_cmdline("ui.dialog.close"));
    EXPECT_FALSE(app.run_cmdline(R"({"name": "Notes"})"));
    EXPECT_EQ(app.ui_state.dialog, std::nullopt);
}

// Every command that asks for its file in a dialog: cancelling the dialog
// ends the command there, with nothing run and no prompt left asking.
TEST(Cmdline, CancellingACommandsFileDialogEndsTheCommand) {
    for (const char* word : {"xattach", "XA", "open", "recover", "ui.newtemplate", "saveas",
                             "qsave", "import", "export", "publish", "exportpdf"}) {
        SCOPED_TRACE(word);
        CadApp app = make_app();
        // Counts both kinds of dialog, so a command that went on from one to the other would be
        // noticed too.
        int asked = 0;
        app.services.open_dialog = [&](const std::filesystem::path&) {
            ++asked;
            return std::optional<std::string>();
        };
        app.services.save_dialog =
            [&](std::string_view, const std::filesystem::path&,
                const SaveAttempt&) {
                ++asked;
                return std::optional<std::string>();
            };
        // The pointer is kept for comparison. An edit would replace the drawing, so the same
        // pointer afterwards means that nothing ran on it.
        const auto before = app.session.docs[app.session.current].drawing;
        const std::size_t mark = app.session.history.size();
        (void)app.run_cmdline(word);
        // Exactly one question: cancelling must not bring up the dialog again, and a command that
        // asked nothing would leave the test without meaning.
        EXPECT_EQ(asked, 1);
        // The name after << is evaluated only when the check fails, and then running does hold a
        // value.
        EXPECT_FALSE(app.session.running.has_value()) << app.session.running->name;
        EXPECT_EQ(app.session.docs.size(), 1u);
        EXPECT_EQ(app.session.docs[app.session.current].drawing, before);
        EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});
    }
}

TEST(Cmdline, RunningCommandOrWaitingLispTakesTheLine) {
    CadApp app = make_app();
    add_test_commands(app.session);
    // Started through the session and not typed, so the command is already waiting when the line
    // arrives.
    ASSERT_TRUE(app.session.start("askname"));
    ASSERT_TRUE(app.session.running.has_value());
    (void)app.run_cmdline("ui.sample");
    EXPECT_EQ(app.session.docs.size(), 1u);
    // The last history line comes from AskName::input, so the text went to the running command
    // although it names an interface command.
    EXPECT_EQ(app.session.history.back(), "askname got input");

    CadApp lisp = make_app();
    // Lisp counts as waiting while this hook gives a prompt. The typed line is then its input, and
    // the sample stays unopened.
    lisp.session.lisp.request_prompt = [](const Session&) {
        return std::optional<zendral_engine::Prompt>([] {
            zendral_engine::Prompt p;
            p.message = "Enter a name:";
            return p;
        }());
    };
    (void)lisp.run_cmdline("ui.sample");
    EXPECT_EQ(lisp.session.docs.size(), 1u);
}

TEST(LispPaths, ExtensionLspInAnyCaseOnly) {
    // The extension has to belong to the last component and follow a stem. ".lsp" is a whole name
    // without an extension, and in "dir.lsp/plan" the dot belongs to a folder.
    const std::pair<const char*, bool> cases[] = {
        {"/work/tools.lsp", true}, {"TOOLS.LSP", true},     {"a.b.Lsp", true},
        {".lsp", false},           {"/dir/.lsp", false},    {"x.lspx", false},
        {"plan.dxf", false},       {"dir.lsp/plan", false}, {"lsp", false},
    };
    for (const auto& [path, lisp] : cases) EXPECT_EQ(is_lisp_path(path), lisp) << path;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp overwrites the six X in place and creates the folder, so the template has to be
        // a writable string and not a literal. Tests that run at the same time get different
        // folders.
        std::string templ = (std::filesystem::temp_directory_path() / "zd_app_XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    // Takes the folder away with all it holds. It also runs when a failed ASSERT returns from the
    // test early.
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(OpenPath, LispFilesAreLoadedIntoTheCurrentDrawing) {
    TempDir dir;
    const std::string good = (dir.path / "tools.LSP").string();
    // The unnamed stream is closed at the end of the statement, so the text is on disk before
    // open_path reads it.
    std::ofstream(good) << "(setq loaded 7)";
    const std::string broken = (dir.path / "broken.lsp").string();
    std::ofstream(broken) << "(setq x";
    const std::string missing = (dir.path / "gone.lsp").string();

    CadApp app = make_app();
    bool read = false;
    // This reader is for drawings. None of the Lisp files below may reach it, not even those that
    // fail to load, so the flag must still be false at the end.
    app.opening.reader = [&](const std::string&) -> opening::ReadResult {
        read = true;
        return zendral_base::fail("read");
    };
    std::size_t from = app.session.history.size();
    app.open_path(good);
    EXPECT_EQ(echoed_since(app, from), std::vector<std::string>{"tools.LSP successfully loaded."});
    // Lisp reads symbols in capitals, so the variable set as "loaded" is looked up as LOADED.
    EXPECT_EQ(zendral_engine::lisp::to_text(app.session.lisp_var("LOADED"), true), "7");
    // The source text is kept as well, under the file's name without folder and extension.
    EXPECT_EQ(app.session.lisp_file("TOOLS"), "(setq loaded 7)");

    // Text that does not read as Lisp shows the reader's error and no load.
    from = app.session.history.size();
    app.open_path(broken);
    EXPECT_EQ(echoed_since(app, from),
              std::vector<std::string>{"; error: malformed list on input"});

    app.open_path(missing);
    EXPECT_EQ(app.status->text, "APPLOAD: can't read " + missing);
    EXPECT_EQ(app.session.history.back(), "APPLOAD: can't read " + missing);
    // A FIFO is refused at once rather than waited on.
    const std::string fifo = (dir.path / "pipe.lsp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading waits until something writes to it. If the kind of file were not
    // checked first, this call would hang the test, and in the application the interface.
    app.open_path(fifo);
    EXPECT_EQ(app.status->text, "APPLOAD: can't read " + fifo);
    // Lisp files are dealt with inside open_path itself, so none of these calls left a background
    // job behind.
    EXPECT_TRUE(app.opening.jobs.empty());
    EXPECT_FALSE(read);
    EXPECT_EQ(app.session.docs.size(), 1u);
}

TEST(InjectedInput, PointerEventsGoOneAFrameAndKeysUpToTheRelease) {
    const Modifiers shift{false, true, false, false};
    std::vector<InputEvent> queue = {
        PointerMove{{10.0, 20.0}},
        KeyEvent{Key::A, true, false, {}},
        TextInput{"a"},
        KeyEvent{Key::A, false, false, {}},
        PointerButton{{5.0, 6.0}, Button::Primary, true, shift},
        TextInput{"z"},
    };
    // A batch is what one frame may receive, taken from the front of the queue. A pointer event is
    // led by a move to its place and by the state of the modifier keys, even where the event is
    // itself a move, which is why the position appears twice.
    auto first = take_injected_batch(queue);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(std::get<PointerMove>(first[0]).pos, (Vec2{10.0, 20.0}));
    EXPECT_EQ(std::get<ModifierState>(first[1]).mods, Modifiers{});
    EXPECT_EQ(std::get<PointerMove>(first[2]).pos, (Vec2{10.0, 20.0}));

    // From a key press the batch runs on to the release. The text between them goes along, so the
    // press and the letter it types are seen in the same frame.
    auto keys = take_injected_batch(queue);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(std::get<KeyEvent>(keys[0]).pressed);
    EXPECT_EQ(std::get<TextInput>(keys[1]).text, "a");
    EXPECT_FALSE(std::get<KeyEvent>(keys[2]).pressed);

    // The queued press had no move before it, so one to its own position is put in front; without
    // it the click would land where the pointer was last.
    auto press = take_injected_batch(queue);
    ASSERT_EQ(press.size(), 3u);
    EXPECT_EQ(std::get<PointerMove>(press[0]).pos, (Vec2{5.0, 6.0}));
    EXPECT_EQ(std::get<ModifierState>(press[1]).mods, shift);
    EXPECT_TRUE(std::get<PointerButton>(press[2]).pressed);

    auto rest = take_injected_batch(queue); // no release: to the end
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_TRUE(queue.empty());
    // An empty queue gives an empty batch, so it can be asked on each frame without a check.
    EXPECT_TRUE(take_injected_batch(queue).empty());
}

TEST(InjectedInput, HookAppendsAfterTheWindowsOwnEvents) {
    CadApp app = make_app();
    // Press and release form one batch, so a single call of the hook empties this queue.
    app.injected_events = {KeyEvent{Key::B, true, false, {}}, KeyEvent{Key::B, false, false, {}}};
    RawInput raw;
    raw.events.push_back(TextInput{"window"});
    app.raw_input_hook(raw);
    // One event from the window and two injected ones. The window's text must stay in front, since
    // the injected batch is appended to the list.
    ASSERT_EQ(raw.events.size(), 3u);
    EXPECT_EQ(std::get<TextInput>(raw.events[0]).text, "window");
    EXPECT_TRUE(app.injected_events.empty());
}

// A guard for waits on background reads, which take milliseconds: it only
// ends a wait that would never end.
constexpr std::chrono::seconds kReadGuard{60};

// Collects until the jobs are gone (or the guard ran out).
std::vector<std::pair<std::string, opening::ReadResult>> poll_all(opening::Opening& o) {
    // Each poll hands over finished results and drops their jobs. The steady clock does not jump
    // when the system time is set, so the deadline holds. If the guard runs out, the results so
    // far are returned and the caller's count check fails.
    std::vector<std::pair<std::string, opening::ReadResult>> all;
    const auto until = std::chrono::steady_clock::now() + kReadGuard;
    while (!o.jobs.empty() && std::chrono::steady_clock::now() < until) {
        for (auto& r : o.poll()) all.push_back(std::move(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return all;
}

// Makes what a reader returns on success: not a drawing but a function that adds one to the
// session. The read runs in the background while the session is changed later by whoever takes the
// result, so path is captured by value. The two warnings let a test see which one becomes the
// status.
opening::Adopt adopt_as(std::string path) {
    return [path](Session& s) -> EngineResult<JsonValue> {
        const std::size_t i = s.open_drawing(zendral_model::Drawing::bare(), "x", path);
        return JsonValue(json{{"index", i}, {"warnings", json::array({"first note", "second"})}});
    };
}

TEST(Opening, ResultsComeBackPerJobAndAThrowingReaderReadsAsUnreadable) {
    opening::Opening o;
    o.reader = [](const std::string& path) -> opening::ReadResult {
        if (path == "bad") return zendral_base::fail(std::string("bad: broken"));
        // An exception that left the function of a thread would end the program, so the job has to
        // catch it and turn it into an error for this path.
        if (path == "throws") throw std::runtime_error("converter fault");
        return adopt_as(path);
    };
    // The same path twice makes two jobs with a result each; starting does not look for a read
    // already under way.
    o.start("good");
    o.start("good");
    o.start("bad");
    o.start("throws");
    auto done = poll_all(o);
    ASSERT_EQ(done.size(), 4u);
    // Background reads may finish in any order, so the results are gathered by path before they
    // are compared.
    std::map<std::string, std::vector<std::string>> by_path;
    for (auto& [path, r] : done) by_path[path].push_back(r ? "ok" : r.error());
    EXPECT_EQ(by_path["good"], (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(by_path["bad"], std::vector<std::string>{"bad: broken"});
    EXPECT_EQ(by_path["throws"],
              std::vector<std::string>{"open: throws: the file could not be read"});
}

TEST(Opening, WithoutAReaderSaysSo) {
    opening::Opening o;
    // A job is made even though there is no reader, so the error comes back through poll like that
    // of any other failed read.
    o.start("/a/plan.dxf");
    auto done = poll_all(o);
    ASSERT_EQ(done.size(), 1u);
    ASSERT_FALSE(done[0].second);
    EXPECT_EQ(done[0].second.error(),
              "open: /a/plan.dxf: drawing files cannot be read in this build");
}

TEST(Opening, ProgressNamesTheFirstFileAndCountsTheOthers) {
    opening::Opening o;
    auto gate = std::make_shared<std::promise<void>>();
    // Holds the reads until the gate opens, so no job can finish while the texts are checked. It
    // is a shared future because three reads wait for the same promise.
    std::shared_future<void> open_gate = gate->get_future().share();
    o.reader = [open_gate](const std::string& path) -> opening::ReadResult {
        open_gate.wait();
        return adopt_as(path);
    };
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(o.progress_text(now), "");
    o.start("/plans/site.dxf");
    o.start("/plans/b.dxf");
    o.start("/plans/c.dxf");
    // The start is moved back by hand so that no real time has to pass. 2600 ms must show as 3 s,
    // so the seconds are rounded and not cut down to 2.
    o.jobs[0].started = now - std::chrono::milliseconds(2600);
    EXPECT_EQ(o.progress_text(now), "Opening site.dxf and 2 more... 3 s");
    // Leaves the first job alone, and with it the "and 2 more" must go from the text.
    o.jobs.erase(o.jobs.begin() + 1, o.jobs.end());
    EXPECT_EQ(o.progress_text(now), "Opening site.dxf... 3 s");
    o.jobs[0].started = now + std::chrono::seconds(5); // clock went backwards
    EXPECT_EQ(o.progress_text(now), "Opening site.dxf... 0 s");
    // The gate has to open before poll_all. Otherwise the remaining read would keep its job until
    // the guard ran out.
    gate->set_value();
    poll_all(o);
}

TEST(Opened, GoodOpenLeavesTheStartPageAndRemembersThePath) {
    CadApp app = make_app();
    app.ui_state.startTab = true;
    app.opening.reader = [](const std::string& path) -> opening::ReadResult {
        if (path == "/p/bad.dxf") return zendral_base::fail(std::string("/p/bad.dxf: broken"));
        return adopt_as(path);
    };
    app.opening.start("/p/good.dxf");
    const auto until = std::chrono::steady_clock::now() + kReadGuard;
    // Waits for the document and not for the read. finish_opening takes the result and runs its
    // adopt function here, on the thread that owns the session, and only that adds the drawing.
    while (app.session.docs.size() < 2 && std::chrono::steady_clock::now() < until) {
        app.finish_opening();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(app.session.docs.size(), 2u);
    EXPECT_FALSE(app.ui_state.startTab);
    EXPECT_TRUE(app.canvas.zoom_extents_pending);
    EXPECT_EQ(app.ui_state.recentFiles, std::vector<std::string>{"/p/good.dxf"});
    ASSERT_TRUE(app.status);
    // adopt_as gives two warnings; the first becomes the status text.
    EXPECT_EQ(app.status->text, "first note");

    const std::size_t mark = app.session.history.size();
    app.opening.start("/p/bad.dxf");
    while (!app.opening.jobs.empty()) app.finish_opening();
    // The error replaces the status left by the earlier opening and is echoed once, in the
    // reader's own words.
    EXPECT_EQ(app.status->text, "/p/bad.dxf: broken");
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{"/p/bad.dxf: broken"});
}

TEST(Opening, ACancelStopsTheProgramAReadRunsAndItsFailureComesBack) {
    CadApp app = make_app();
    // A read that runs a program for five minutes, as a DWG conversion does.
    std::promise<void> started;
    std::promise<void> ended;
    std::future<void> has_started = started.get_future();
    std::future<void> has_ended = ended.get_future();
    app.opening.reader = [&started, &ended](const std::string& path) -> opening::ReadResult {
        // Set before the program starts, so the cancel below may arrive just before the program
        // runs as well as while it is running. Both have to end as cancelled.
        started.set_value();
        // The sleep and the time limit are both five minutes, so an end within the one-minute
        // guard can only come from the cancel.
        const auto r = zendral_base::process::run({"/bin/sh", "-c", "sleep 300"},
                                                  std::chrono::minutes(5));
        ended.set_value();
        if (r && r->how == zendral_base::process::Ended::cancelled)
            return zendral_base::fail(path + ": cancelled");
        return zendral_base::fail(path + ": not cancelled");
    };
    app.opening.start("/p/site.dwg");
    ASSERT_EQ(has_started.wait_for(kReadGuard), std::future_status::ready)
        << "waited for the read to start";
    auto answer = std::make_shared<std::optional<RunResult>>();
    // Ties the path to a shared slot that is empty until there is an outcome. finish_opening fills
    // it when the job for this path ends and then takes the entry off the list.
    app.open_answers.emplace_back("/p/site.dwg", answer);
    // The result says whether there was a read to stop: true here, and false at the end of the
    // test, when no job is left.
    EXPECT_TRUE(app.opening.cancel());
    ASSERT_EQ(has_ended.wait_for(kReadGuard), std::future_status::ready)
        << "waited for the cancelled read to end";
    // The read's result is sent as the reader returns: the next frames take it.
    const auto until = std::chrono::steady_clock::now() + kReadGuard;
    while (!app.opening.jobs.empty() && std::chrono::steady_clock::now() < until) {
        app.finish_opening();
        std::this_thread::yield();
    }
    ASSERT_TRUE(app.opening.jobs.empty()) << "waited for the cancelled read's result";
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->text, "/p/site.dwg: cancelled");
    // The request that waited for the opening has its outcome.
    ASSERT_TRUE(*answer);
    // One star reaches the optional in the shared slot and the second the result inside it. That
    // result has to be the error, not a success.
    ASSERT_FALSE(**answer);
    EXPECT_EQ((*answer)->error(), "/p/site.dwg: cancelled");
    EXPECT_TRUE(app.open_answers.empty());
    EXPECT_FALSE(app.opening.cancel());
}

TEST(Opened, RepliesThatNameNoPathOrNoStringWarningChangeLittle) {
    CadApp app = make_app(); // drawing 0 has no path
    app.remember_recent("/old.dxf");
    // The first warning is the number 1, so no status is set; the string behind it is not used in
    // its place. Drawing 0 has no path, so there is nothing to remember either.
    app.opened(JsonValue(json{{"index", 0}, {"warnings", json::array({1, "later"})}}));
    EXPECT_EQ(app.ui_state.recentFiles, std::vector<std::string>{"/old.dxf"});
    EXPECT_FALSE(app.status);
    // There is no document 7, and the next reply is not even an object. Both must be passed over
    // without reading outside the list of documents.
    app.opened(JsonValue(json{{"index", 7}}));
    app.opened(JsonValue(json("not an object")));
    EXPECT_EQ(app.ui_state.recentFiles, std::vector<std::string>{"/old.dxf"});
}

TEST(DialogFolder, TheCurrentDrawingsFolderElseTheLastOneUsedElseNone) {
    TempDir dir;
    const std::filesystem::path plans = dir.path / "plans";
    const std::filesystem::path sheets = dir.path / "sheets";
    // These two are the only folders made. "gone" does not exist, and a folder that does not exist
    // is not offered.
    std::filesystem::create_directories(plans);
    std::filesystem::create_directories(sheets);
    struct Case {
        const char* name;
        std::optional<std::string> drawing; // the current drawing's file
        std::string last;                   // the folder last used
        std::filesystem::path start;
    };
    const Case cases[] = {
        {"a drawing with a file", (plans / "plate.dxf").string(), sheets.string(), plans},
        {"an untitled drawing", std::nullopt, sheets.string(), sheets},
        {"a drawing whose folder is gone", (dir.path / "gone" / "a.dxf").string(),
         sheets.string(), sheets},
        {"a last folder that is gone", std::nullopt, (dir.path / "gone").string(), {}},
        {"nothing used yet", std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.session.docs[app.session.current].path = c.drawing;
        app.ui_state.lastFolder = c.last;
        // Begins with a value that no case expects. An empty path is a real answer here, meaning
        // no folder, so a dialog that was not called must not look like one.
        std::filesystem::path given("unset");
        app.services.open_dialog = [&](const std::filesystem::path& start) {
            given = start;
            return std::optional<std::string>();
        };
        EXPECT_EQ(app.dialog_folder(), c.start) << c.name;
        // The same folder has to reach the dialog itself, not just come out of dialog_folder(), so
        // both are compared with the case.
        EXPECT_EQ(app.ask_open(), std::nullopt) << c.name;
        EXPECT_EQ(given, c.start) << c.name;
        EXPECT_EQ(app.ui_state.lastFolder, c.last) << c.name << ": a cancelled dialog changes nothing";
    }
}

TEST(DialogFolder, APathChosenOrOpenedMakesItsFolderTheLastOneUsed) {
    TempDir dir;
    CadApp app = make_app();
    // The folder plans is not created. The last folder is noted from the path's text alone, which
    // is why the save dialog further down is given no folder to start in.
    const std::string chosen = (dir.path / "plans" / "plate.dxf").string();
    app.services.open_dialog = [&](const std::filesystem::path&) {
        return std::optional<std::string>(chosen);
    };
    EXPECT_EQ(app.ask_open(), chosen);
    EXPECT_EQ(app.ui_state.lastFolder, (dir.path / "plans").string());

    std::filesystem::path given("unset");
    const std::string saved = (dir.path / "sheets" / "A1.pdf").string();
    app.services.save_dialog = [&](std::string_view, const std::filesystem::path& start,
                                   const SaveAttempt&) {
        given = start;
        return std::optional<std::string>(saved);
    };
    EXPECT_EQ(app.ask_save("A1.pdf", nullptr), saved);
    EXPECT_EQ(app.ui_state.lastFolder, (dir.path / "sheets").string());
    // The last folder is gone: the dialog was given none.
    EXPECT_EQ(given, std::filesystem::path());

    // A drawing opened from a file counts as a use of its folder.
    app.session.docs[app.session.current].path = "/p/q/good.dxf";
    // The reply carries just the index, so the folder is taken from the path the document has at
    // this moment.
    app.opened(JsonValue(json{{"index", app.session.current}}));
    EXPECT_EQ(app.ui_state.lastFolder, "/p/q");
}

// Keys as the keyboard sends them to the command line: each character its
// own text event, a line break the Enter key.
void type_keys(CadApp& app, std::string_view keys) {
    // The environment is taken from the application again for each key, because the key before may
    // have started or ended a command.
    for (const char c : keys) {
        cmdline::Env env = cmdline::env(app);
        std::vector<InputEvent> events;
        if (c == '\n') {
            events.push_back(KeyEvent{Key::Enter, true, false, {}});
        } else {
            // Sends one byte per event, so the keys have to be ASCII; a longer UTF-8 character
            // would be split.
            events.push_back(TextInput{std::string(1, c)});
        }
        cmdline::keyboard(env, events, false);
    }
}

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string, so a save that did not happen fails the comparison and does not throw.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Typed key by key, the blank after a command whose dialog is a file dialog
// does not open it, or the JSON object typed next would land in its name
// field: the object is the command's arguments, and Enter or a blank opens
// the dialog.
TEST(Cmdline, AFileDialogWaitsForTheKeyAfterTheBlank) {
    test::install_file_hooks();
    TempDir dir;
    int asked = 0;
    // Both dialogs count the question and answer as if cancelled. A file that is written below
    // must therefore come from the typed path and not from a dialog.
    const auto with_dialogs = [&asked](CadApp& app) {
        app.services.open_dialog = [&asked](const std::filesystem::path&) {
            ++asked;
            return std::optional<std::string>();
        };
        app.services.save_dialog =
            [&asked](std::string_view, const std::filesystem::path&,
                     const SaveAttempt&) {
                ++asked;
                return std::optional<std::string>();
            };
    };

    {
        CadApp app = make_app();
        with_dialogs(app);
        const std::filesystem::path plan = dir.path / "plan13.dxf";
        const std::size_t mark = app.session.history.size();
        type_keys(app, "saveas ");
        EXPECT_EQ(asked, 0) << "no dialog at the blank";
        // The opening brace tells the arguments from a second blank or an Enter, so the held
        // command takes what follows. The Enter at the end submits the object.
        type_keys(app, R"({"path": ")" + plan.string() + R"(", "version": 2013})" + "\n");
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(app.cmdline.buffer, "");
        // Searches for "rror" so that a line with "Error" is caught as well as one with "error".
        for (const std::string& line : echoed_since(app, mark))
            EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        EXPECT_EQ(file_text(plan), test::kWrittenBytes);
        // SAVEAS makes the new file the drawing's own.
        EXPECT_EQ(app.session.docs[app.session.current].path, plan.string());
    }
    {
        // An external reference to attach, and XATTACH with its JSON.
        const std::filesystem::path frame = dir.path / "frame.dxf";
        std::ofstream(frame, std::ios::binary) << test::kWrittenBytes;
        CadApp app = make_app();
        with_dialogs(app);
        type_keys(app, "xattach ");
        type_keys(app, R"({"path": ")" + frame.string() + R"(", "at": [5, 5]})" + "\n");
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(app.session.running.has_value());
        std::size_t references = 0;
        // A block with a path is an external reference. Other blocks have none, so the count
        // leaves them out.
        for (const auto& [key, block] : app.session.docs[app.session.current].drawing->blocks)
            if (block->path) ++references;
        EXPECT_EQ(references, 1u) << "the reference is attached";
    }
    // The key after the blank opens the dialog when it is Enter or a blank;
    // the name ended by Enter opens it at once, as before.
    struct Case {
        const char* keys;
        const char* before_last; // typed before the last key
    };
    for (const Case c : {Case{"saveas \n", "saveas "}, Case{"saveas  ", "saveas "},
                         Case{"xattach \n", "xattach "}, Case{"open  ", "open "},
                         Case{"export \n", "export "}}) {
        SCOPED_TRACE(c.keys);
        CadApp app = make_app();
        with_dialogs(app);
        // The counter is shared by the dialogs of all the applications in this test, so it starts
        // over for each case.
        asked = 0;
        type_keys(app, c.before_last);
        EXPECT_EQ(asked, 0);
        // Gives what is left after the held blank, which is the one key under test. "saveas " has
        // seven characters, so from "saveas" with two blanks one blank remains.
        type_keys(app, std::string_view(c.keys).substr(std::string_view(c.before_last).size()));
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(app.session.running.has_value()) << app.session.running->name;
    }
    CadApp app = make_app();
    with_dialogs(app);
    asked = 0;
    type_keys(app, "saveas\n");
    EXPECT_EQ(asked, 1) << "Enter after the name opens the dialog at once";
    // The Enter key that repeats it opens no file dialog: an Enter that
    // reached the command line as the dialog closed would open it again.
    type_keys(app, "\n");
    EXPECT_EQ(asked, 1);
    // Ends whatever the repeated command may have left waiting, so the next keys meet an idle
    // command line.
    app.session.cancel();
    // A word typed after the held blank is a command of its own.
    asked = 0;
    // The letter after the held blank gives up SAVEAS without a question, and the blank after
    // "line" starts LINE at once, since that command has no file dialog to wait for.
    type_keys(app, "saveas line ");
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(app.session.running.has_value());
    EXPECT_EQ(app.session.running->name, "line");
}

TEST(RecentFiles, MovesToTheFrontKeepsNineAndMatchesCase) {
    CadApp app = make_app();
    // Twelve paths go in, /f0 to /f11, and the newest nine stay, /f11 down to /f3.
    for (int i = 0; i < 12; ++i) app.remember_recent("/f" + std::to_string(i));
    ASSERT_EQ(app.ui_state.recentFiles.size(), 9u);
    EXPECT_EQ(app.ui_state.recentFiles.front(), "/f11");
    // The path is already in the list, so it is moved and not added again, and the size stays at
    // nine.
    app.remember_recent("/f9"); // third
    EXPECT_EQ(app.ui_state.recentFiles[0], "/f9");
    EXPECT_EQ(app.ui_state.recentFiles[1], "/f11");
    EXPECT_EQ(app.ui_state.recentFiles.size(), 9u);
    // Paths that differ in case may be different files, so /F9 becomes an entry of its own in
    // front of /f9.
    app.remember_recent("/F9");
    EXPECT_EQ(app.ui_state.recentFiles[0], "/F9");
    EXPECT_EQ(app.ui_state.recentFiles[1], "/f9");
}

TEST(Language, PreferenceThenSystemLanguagesThenEnglish) {
    struct Case {
        i18n::Preference pref;
        std::vector<std::string> system;
        const char* expected;
    };
    // The system's languages are tried in order: xx_YY is unknown and skipped, and de_AT.UTF-8
    // gives de without its region and encoding. A chosen language comes before the system's, so De
    // with a French system gives de. Where a script needs a font, the expected value is asked of
    // the fonts installed.
    const std::vector<Case> cases = {
        {i18n::Preference::Auto, {}, "en"},
        {i18n::Preference::Auto, {"xx_YY", "de_AT.UTF-8", "fr"}, "de"},
        {i18n::Preference::Auto, {"pt_BR"}, "pt-BR"},
        {i18n::Preference::De, {"fr"}, "de"},
        // Korean only with a font that has its Hangul, else the frame stays
        // English (the run without script fonts takes that branch).
        {i18n::Preference::Ko, {}, theme::can_show("ko") ? "ko" : "en"},
        {i18n::Preference::Auto, {"ar_EG"}, theme::can_show("ar") ? "ar" : "en"},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.ui_state.interfaceLanguage = c.pref;
        // Set by hand, so the result does not depend on the languages of the machine that runs the
        // test.
        app.system_languages = c.system;
        EXPECT_EQ(app.language(), c.expected);
        app.ui_state.interfaceLanguage = c.pref; // the preference itself stays
    }
}

// Makes a document count as unsaved. The content stays equal and only the pointer is new, so the
// close tests show that a replaced drawing object is by itself an unsaved change.
void modify(zendral_engine::DocState& doc) {
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
}

TEST(Logic, CloseWithUnsavedDrawingsStartsOneSequenceAndKeepsTheWindow) {
    CadApp app = make_app();
    app.session.new_drawing(false);
    modify(app.session.docs[1]);
    Frame frame;
    frame.close_requested = true;
    app.logic(frame);
    // The window must stay while the prompt is answered, so the request to close it is turned down
    // for this frame.
    EXPECT_TRUE(frame.cancel_close);
    ASSERT_TRUE(app.closing);
    // The first drawing closes at once; the prompt asks about the second.
    ASSERT_EQ(app.session.docs.size(), 1u);
    // The queue holds ids and not positions, because positions shift as drawings close: the
    // changed drawing was at index 1 and is at 0 by now.
    EXPECT_EQ(app.closing->queue, std::deque<std::uint64_t>{app.session.docs[0].id});
    EXPECT_EQ(app.closing->asking, app.session.docs[0].id);
    EXPECT_TRUE(app.closing->quit);

    // Cleared by hand as a marker. A second sequence would set it again, so finding it still false
    // shows that none was started.
    app.closing->quit = false; // a sequence already running is left as it is
    Frame again;
    again.close_requested = true;
    app.logic(again);
    EXPECT_TRUE(again.cancel_close);
    EXPECT_FALSE(app.closing->quit);
}

TEST(Logic, CloseWithNothingUnsavedOrWhenAllowedLetsTheWindowGo) {
    // Two ways to the same end: no drawing is unsaved, or one is but close_allowed is set, which
    // lets the window go without asking again.
    for (bool allowed : {false, true}) {
        CadApp app = make_app();
        if (allowed) {
            modify(app.session.docs[0]);
            app.close_allowed = true;
        }
        Frame frame;
        frame.close_requested = true;
        app.logic(frame);
        EXPECT_FALSE(frame.cancel_close);
        EXPECT_FALSE(app.closing);
    }
}

TEST(Logic, TypedTextOfAnotherScriptIsBakedForTheNextFrame) {
    if (!theme::found_font_files().arabic) GTEST_SKIP() << "no Arabic font installed";
    // A thread of its own: the characters asked for are the thread's.
    std::thread([] {
        // The context that was current is kept and set again at the end, after the new one is
        // destroyed, so later tests find what they had before.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiContext* ctx = ImGui::CreateContext();
        // Asks without the fallback, since FindGlyph would return the replacement glyph for a
        // missing character and hide the gap. The atlas must also hold exactly one font, so the
        // script has to be part of the interface font and not a separate one.
        const auto baked = [](char32_t c) {
            const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
            return atlas->Fonts.Size == 1 &&
                   atlas->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
        };
        CadApp app = make_app();
        app.ui_state.interfaceLanguage = i18n::Preference::En;
        Frame first;
        app.logic(first);
        // logic() only notes which characters are needed; the atlas is rebuilt here, between
        // frames. The result says whether there was anything to do, as the last check in this
        // thread shows.
        ASSERT_TRUE(theme::apply_pending_fonts());
        EXPECT_FALSE(baked(U'س')); // an English interface starts with Latin fonts
        // Arabic typed (at the command line, say) in the English interface.
        Frame typed;
        typed.input.events.push_back(TextInput{"سلام"});
        app.logic(typed);
        ASSERT_TRUE(theme::apply_pending_fonts());
        // The Latin A is among them because the new atlas has to add Arabic to the letters it had,
        // not put it in their place.
        for (const char32_t c : {U'س', U'ل', U'ا', U'م', U'A'}) EXPECT_TRUE(baked(c)) << int(c);
        // What is typed again needs no new atlas.
        app.logic(typed);
        EXPECT_FALSE(theme::apply_pending_fonts());
        ImGui::DestroyContext(ctx);
        ImGui::SetCurrentContext(previous);
    }).join();
}

TEST(Logic, DroppedFilesOpenAndEmptyPathsAreSkipped) {
    TempDir dir;
    const std::string lisp = (dir.path / "x.lsp").string();
    std::ofstream(lisp) << "(princ)";
    CadApp app = make_app();
    std::vector<std::string> read;
    // The reader runs on a job's own thread, so its writes to the list are guarded.
    auto mu = std::make_shared<std::mutex>();
    app.opening.reader = [&read, mu](const std::string& p) -> opening::ReadResult {
        std::lock_guard lock(*mu);
        read.push_back(p);
        return zendral_base::fail(std::string("no"));
    };
    Frame frame;
    // The three drops go three ways: the empty path is skipped, the Lisp file is loaded within
    // this frame, and the drawing becomes a background job.
    frame.input.events = {Dropped{""}, Dropped{lisp}, Dropped{"/d/plan.dxf"}};
    app.logic(frame);
    EXPECT_EQ(app.session.history.back(), "x.lsp successfully loaded.");
    ASSERT_EQ(app.opening.jobs.size(), 1u);
    EXPECT_EQ(app.opening.jobs[0].path, "/d/plan.dxf");
    // Waits for the job before the test ends, because its reader writes to the local list through
    // a reference.
    poll_all(app.opening);
}

TEST(Logic, ControlRequestsAreAnsweredInOrderAndAbandonedOnesSkipped) {
    CadApp app = make_app();
    auto [tx, rx] = zendral_base::channel<ControlRequest>();
    app.control.emplace(std::move(rx));
    auto [first, first_reply] = ControlRequest::make("ping", zendral_base::JsonBox());
    auto [gone, gone_reply] = ControlRequest::make("ping", zendral_base::JsonBox());
    // 2 marks a request whose sender has given up waiting, while 1, checked below, marks one that
    // was taken. It is set before sending, so the frame finds it already abandoned.
    gone.state->store(2);
    auto [third, third_reply] = ControlRequest::make("ping", zendral_base::JsonBox());
    // The state is shared with the request, so this copy, taken before the request is moved into
    // the channel, still shows what became of it.
    auto first_state = first.state;
    tx.send(std::move(first));
    tx.send(std::move(gone));
    tx.send(std::move(third));
    Frame frame;
    app.logic(frame);
    EXPECT_EQ(first_state->load(), 1);
    EXPECT_EQ(first_reply.reply.try_recv().state, zendral_base::RecvState::Value);
    EXPECT_NE(gone_reply.reply.try_recv().state, zendral_base::RecvState::Value);
    EXPECT_EQ(third_reply.reply.try_recv().state, zendral_base::RecvState::Value);
    EXPECT_TRUE(app.control.has_value()); // put back for the next frame
    // The channel is read in logic(), so another frame has to be planned even if nothing happens
    // in the window, or later requests would wait for the next mouse move.
    EXPECT_TRUE(frame.repaint_after.has_value());
}

// A frame says whether its requests changed the drawing or its view: the
// window may leave the drawing of a slow frame that edited to the next frame,
// never that of one that only answered questions.
TEST(Logic, AFrameSaysWhetherItsRequestsEditedTheDrawing) {
    CadApp app = make_app();
    auto [tx, rx] = zendral_base::channel<ControlRequest>();
    app.control.emplace(std::move(rx));
    struct Case {
        const char* method;
        nlohmann::json params;
        bool edited;
    };
    // The cases run in this order on one application, and the later ones need the earlier: the
    // line drawn by the third is what selectall and u have to work on. A command that fails is no
    // edit.
    const Case cases[] = {
        {"ping", nullptr, false},
        {"ui.inspect", nullptr, false},
        {"engine.execute", {{"command", "line"}, {"params", {{"points", {{0, 0}, {10, 0}}}}}}, true},
        {"drawing.inspect", nullptr, false},
        {"engine.execute", {{"command", "selectall"}}, true}, // the selection is an edit too
        {"engine.execute", {{"command", "u"}}, true},
        {"engine.execute",
         {{"command", "zoom"}, {"params", {{"mode", "center"}, {"center", {3, 3}}, {"height", 50}}}},
         true}, // so is a new view
        {"engine.execute", {{"command", "nosuchcommand"}}, false},
    };
    for (const Case& c : cases) {
        // One request goes into each frame, so the frame's edited flag speaks for that request
        // alone.
        auto [request, pending] = ControlRequest::make(c.method, zendral_base::JsonBox(c.params));
        tx.send(std::move(request));
        Frame frame;
        app.logic(frame);
        const auto reply = pending.reply.try_recv();
        ASSERT_EQ(reply.state, zendral_base::RecvState::Value) << c.method;
        EXPECT_EQ(frame.edited, c.edited) << c.method << " " << c.params.dump();
    }
}

TEST(Screenshots, RequestsWaitThreeFramesAndASettledFrame) {
    CadApp app = make_app();
    struct Step {
        double now;
        bool settled;
        std::vector<std::uint64_t> asked;
    };
    // No clock decides but the grace, which only ends a wait for a frame
    // that never settles.
    const auto run = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            Frame f;
            app.issue_screenshots(f, s.now, s.settled);
            EXPECT_EQ(f.screenshots, s.asked) << s.now;
        }
    };
    app.shot_queue = {QueuedShot{1, 1000.0, 0}};
    // The clock stands still at the time of the request, so the grace plays no part. The third
    // frame is refused because the frame before it was not settled, and the fourth sends the
    // request although no time has passed.
    run({
        {1000.0, true, {}},  // frame 1
        {1000.0, true, {}},  // frame 2
        {1000.0, false, {}}, // frame 3, but the last frame was not settled
        {1000.0, true, {1}}, // settled
    });
    EXPECT_TRUE(app.shot_queue.empty());
    // Here three frames are not enough, as none follows a settled one. At 5000 ms of age the
    // request still waits, and at 6000 ms it is sent all the same.
    app.shot_queue = {QueuedShot{2, 5000.0, 0}};
    run({
        {10000.0, false, {}},  // asked at 5000, never settled, within the grace
        {10000.0, false, {}},
        {10000.0, false, {}},
        {11000.0, false, {2}}, // 6000 ms after its request
    });
    EXPECT_TRUE(app.shot_queue.empty());
}

// A frame as the window would report it, recorded as the application does.
void record(CadApp& app, std::uint64_t number, bool waiting) {
    Frame f;
    f.input.frame = number;
    // A count above zero means that the window kept some input for a later frame, so the picture
    // does not yet show everything that was sent.
    f.input.held_back = waiting ? 1 : 0;
    app.record_frame(f, false);
}

TEST(Screenshots, FramesAreRecordedWithWhatTheyShowedAndOnlyTheLastFewKept) {
    CadApp app = make_app();
    EXPECT_TRUE(app.last_frame_settled()); // nothing drawn yet
    record(app, 1, true);
    EXPECT_FALSE(app.last_frame_settled());
    app.injected_events.push_back(PointerMove{{1, 1}});
    // The window holds nothing back for frame 2, but an injected event is still queued. Either
    // reason makes the frame unsettled.
    record(app, 2, false);
    EXPECT_TRUE(app.shown_frame(2)->input_waiting); // a synthetic event still to come
    app.injected_events.clear();
    // After twelve frames the second is forgotten. An image that arrives much later finds no
    // record, and its reply cannot say what it showed.
    for (std::uint64_t n = 3; n <= 12; ++n) record(app, n, false);
    EXPECT_TRUE(app.last_frame_settled());
    EXPECT_EQ(app.shown_frame(2), nullptr);
    ASSERT_NE(app.shown_frame(12), nullptr);
    // No canvas was drawn: the frame shows no drawing.
    const json shows = control::shown_json(*app.shown_frame(12));
    EXPECT_EQ(shows, (json{{"canvasRect", nullptr},
                           {"document", nullptr},
                           {"frame", 12},
                           {"modal", false},
                           {"revision", nullptr},
                           {"settled", true},
                           {"view", nullptr}}));

    ShownFrame drawn;
    drawn.frame = 13;
    // The rectangle is given by two corners, 10,20 and 410,220, but written as origin and size,
    // 400 by 200. At 4 pixels to a drawing unit, the height of 200 pixels shows 200 / 4 = 50
    // units.
    drawn.canvas = canvas::ViewMap{{10, 20, 410, 220}, {5, -2}, 4.0};
    drawn.document = 1;
    drawn.revision = 7;
    drawn.list_current = false; // a background build still to come
    const json seen = control::shown_json(drawn);
    EXPECT_EQ(seen["canvasRect"], json::array({10.0, 20.0, 400.0, 200.0}));
    EXPECT_EQ(seen["view"], (json{{"center", {5.0, -2.0}}, {"height", 50.0}}));
    EXPECT_EQ(seen["document"], 1);
    EXPECT_EQ(seen["revision"], 7);
    EXPECT_EQ(seen["settled"], false);
}

TEST(Screenshots, AnImageOfAnUnsettledFrameIsAskedForAgainWithinTheGrace) {
    CadApp app = make_app();
    auto [tx, rx] = zendral_base::channel<OutgoingReply>();
    // 99000 is the time at which the request expires, far enough off to play no part here. 1000 is
    // when it was made, from which the grace is counted.
    app.pending_shots.push_back(PendingShot{4, std::nullopt, tx, 99000.0, 1000.0});
    record(app, 20, true);
    record(app, 21, false);
    const auto image = [](std::uint64_t frame) {
        return Screenshot{4, 1, 1, {0, 0, 0, 255}, frame};
    };

    Frame early;
    early.input.events = {image(20)};
    app.collect_screenshots(early, 2000.0);
    // Empty means that no reply has gone out. The image is dropped, the same id is queued for a
    // new one, and the request stays pending until that arrives.
    EXPECT_EQ(rx.try_recv().state, zendral_base::RecvState::Empty);
    ASSERT_EQ(app.shot_queue.size(), 1u);
    EXPECT_EQ(app.shot_queue[0].id, 4u);
    EXPECT_EQ(app.pending_shots.size(), 1u);

    Frame later;
    later.input.events = {image(21)};
    app.collect_screenshots(later, 2100.0);
    auto got = rx.try_recv();
    ASSERT_EQ(got.state, zendral_base::RecvState::Value);
    const json reply = got.value->value.get();
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // The reply describes the frame that the image was taken of, found by its number in the
    // record.
    EXPECT_EQ(reply["result"]["shows"]["frame"], 21);
    EXPECT_EQ(reply["result"]["shows"]["settled"], true);
    // The image was written to a file, which the test has to clear away. The file goes first,
    // because remove takes a folder only when it is empty.
    std::filesystem::remove(reply["result"]["path"].get<std::string>());
    std::filesystem::remove(std::filesystem::path(reply["result"]["path"].get<std::string>())
                                .parent_path());
    EXPECT_TRUE(app.pending_shots.empty());

    // Past the grace an unsettled frame is sent, and says so.
    app.pending_shots.push_back(PendingShot{5, std::nullopt, tx, 99000.0, 1000.0});
    Frame late;
    late.input.events = {Screenshot{5, 1, 1, {0, 0, 0, 255}, 20}};
    // At 7000 the request is 6000 ms old and past the grace, so the image of unsettled frame 20 is
    // sent and not asked for again.
    app.collect_screenshots(late, 7000.0);
    got = rx.try_recv();
    ASSERT_EQ(got.state, zendral_base::RecvState::Value);
    const json unsettled = got.value->value.get();
    EXPECT_EQ(unsettled["result"]["shows"]["settled"], false);
    std::filesystem::remove(unsettled["result"]["path"].get<std::string>());
    std::filesystem::remove(std::filesystem::path(unsettled["result"]["path"].get<std::string>())
                                .parent_path());
}

TEST(Screenshots, ImagesAnswerTheirRequestAndLateOnesExpire) {
    CadApp app = make_app();
    auto [tx, rx] = zendral_base::channel<OutgoingReply>();
    // Request 4 gets its image. Request 5 expires at 1000, which is the very time passed below, so
    // reaching the limit is enough. Request 6 has neither and must stay pending.
    app.pending_shots.push_back(PendingShot{4, std::nullopt, tx, 9000.0});
    app.pending_shots.push_back(PendingShot{5, std::nullopt, tx, 1000.0});
    app.pending_shots.push_back(PendingShot{6, std::nullopt, tx, 9000.0});
    Frame f;
    // No request has the id 99, so that image is dropped without a reply.
    f.input.events = {Screenshot{4, 1, 1, {0, 0, 0, 255}}, Screenshot{99, 1, 1, {0, 0, 0, 255}}};
    app.collect_screenshots(f, 1000.0);
    ASSERT_EQ(app.pending_shots.size(), 1u);
    EXPECT_EQ(app.pending_shots[0].id, 6u);
    std::vector<json> replies;
    for (auto r = rx.try_recv(); r.state == zendral_base::RecvState::Value; r = rx.try_recv())
        replies.push_back(r.value->value.get());
    // The image's answer comes first and the expired request's second, so images are matched
    // before the limits are looked at.
    ASSERT_EQ(replies.size(), 2u);
    // No record of the frame: the reply cannot say what it showed.
    EXPECT_EQ(replies[0]["result"]["shows"], nullptr);
    EXPECT_EQ(replies[1],
              (json{{"ok", false},
                    {"error",
                     "no frame was presented (screen locked or window hidden); use ui.render"}}));
}

KeyEvent escape_press() {
    return KeyEvent{Key::Escape, true, false, {}};
}

// Looks for presses alone, so an Escape release that stays in the frame does not count.
bool has_escape(const Frame& frame) {
    for (const InputEvent& e : frame.input.events)
        if (const auto* k = std::get_if<KeyEvent>(&e); k && k->pressed && k->key == Key::Escape)
            return true;
    return false;
}

TEST(Escape, ClosesTheOpenDialogAndGoesNoFurther) {
    CadApp app = make_app();
    ASSERT_TRUE(menus::run_ui_command(app, "layer", nullptr));
    ASSERT_EQ(app.ui_state.dialog, std::optional<std::string>("layers"));
    Frame frame;
    frame.input.events = {escape_press(), KeyEvent{Key::Escape, false, false, {}}};
    // logic() takes the press out of the frame's own event list, which is how whatever reads the
    // list later in the frame is kept from seeing it.
    app.logic(frame);
    EXPECT_FALSE(app.ui_state.dialog);
    // The command line behind would cancel its command with the same press.
    EXPECT_FALSE(has_escape(frame));
    ASSERT_EQ(frame.input.events.size(), 1u); // the release stays

    // With nothing open the press is the command line's.
    Frame idle;
    idle.input.events = {escape_press()};
    app.logic(idle);
    EXPECT_TRUE(has_escape(idle));
}

TEST(Escape, CancelsTheClosePromptBeforeADialog) {
    CadApp app = make_app();
    modify(app.session.docs[0]);
    app.ui_state.dialog = "units";
    // With an unsaved drawing this starts the close prompt, so a prompt and a dialog are open when
    // Escape arrives.
    app.request_quit();
    ASSERT_TRUE(app.closing);
    Frame frame;
    frame.input.events = {escape_press()};
    app.logic(frame);
    // One press closes one thing. The prompt goes and the quit with it, while the units dialog and
    // the drawing stay, and the press is used up.
    EXPECT_FALSE(app.closing);
    EXPECT_FALSE(app.quit_requested);
    EXPECT_EQ(app.session.docs.size(), 1u);
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("units"));
    EXPECT_FALSE(has_escape(frame));
}

TEST(Quit, AsksAboutUnsavedDrawingsAndQuitsAtOnceWithoutThem) {
    // Quitting from the menu or its key goes through the close sequence.
    for (const char* how : {"request_quit", "ui.quit"}) {
        SCOPED_TRACE(how);
        const auto quit = [&](CadApp& app) {
            // Compared as a string_view, because == on two char pointers would compare addresses
            // and not text.
            if (std::string_view(how) == "ui.quit")
                EXPECT_TRUE(app.run("ui.quit", json::object()));
            else
                app.request_quit();
        };
        CadApp clean = make_app();
        quit(clean);
        EXPECT_TRUE(clean.quit_requested);
        EXPECT_FALSE(clean.closing);

        CadApp app = make_app();
        app.session.new_drawing(false);
        modify(app.session.docs[1]);
        quit(app);
        EXPECT_FALSE(app.quit_requested);
        ASSERT_TRUE(app.closing);
        EXPECT_TRUE(app.closing->quit);
        // The clean drawing before it is closed; the changed one waits.
        ASSERT_EQ(app.session.docs.size(), 1u);
        // Compared by id, as the clean drawing has closed and the changed one has moved from index
        // 1 to 0.
        EXPECT_EQ(app.closing->asking, app.session.docs[0].id);

        // Cancel keeps everything; a second quit asks again.
        app.answer_close(CloseAnswer::Cancel);
        EXPECT_FALSE(app.closing);
        // The sequence has to be over before this second quit. One still running would be left as
        // it is, and closing would be set without a new question.
        quit(app);
        EXPECT_FALSE(app.quit_requested);
        EXPECT_TRUE(app.closing);
    }
}

TEST(Fonts, TheFallbackFontsAreFoundOnAThreadOfTheirOwnBeforeTheFirstText) {
    CadApp app = CadApp::make(Session::empty());
    {
        // The database is held here: the look must not be made on this
        // thread, or it would wait for this lock.
        zendral_fonts::ttf::DbLock held = zendral_fonts::ttf::lock();
        app.prepare_fonts();
        // A thread stays joinable until it is joined, even when its work is done, so this check
        // does not depend on timing.
        ASSERT_TRUE(app.font_prep.joinable()) << "the fonts are found on a thread";
        // Assigning a new thread to one that is still joinable ends the program, so a second call
        // must leave the first alone.
        app.prepare_fonts(); // at most once
    }
    // The block above has released the database by now. Joining while it was held would wait
    // forever for a thread that itself waits for the lock.
    app.font_prep.join();
    zendral_fonts::ttf::DbLock db = zendral_fonts::ttf::lock();
    EXPECT_TRUE(db->scanned);
    ASSERT_TRUE(db->ranked) << "the fallback order is taken before any text asks for it";
    // The first fallback file that reads is in memory: the first text with a
    // character its font lacks does not read it from disk.
    bool read = false;
    // Entries without a source are skipped, and the walk goes on until it meets a file that is in
    // memory, so one that could not be read does not fail the test.
    for (const std::string& key : *db->ranked) {
        if (!db->sources.contains(key)) continue;
        read = db->loaded.contains(key);
        if (read) break;
    }
    // A machine without any fallback font has an empty list, and then there is nothing to have
    // loaded.
    if (!db->ranked->empty()) {
        EXPECT_TRUE(read);
    }
    const std::string alt = zendral_fonts::ttf::font_alt();
    // Not all names give a key. Where there is one, the search must already be in the database, so
    // that the first missing font does not start it.
    if (const auto key = zendral_fonts::ttf::detail::request_key(alt)) {
        EXPECT_TRUE(db->found.contains(*key)) << "the substitute for missing fonts is found";
    }
}

TEST(Channel, ClosedWithoutAValueAndReceiverGone) {
    auto [tx, rx] = zendral_base::channel<int>();
    EXPECT_EQ(rx.try_recv().state, zendral_base::RecvState::Empty);
    {
        // The sender is moved into this block so that its end closes the channel while the value
        // is still unread.
        auto moved = std::move(tx);
        EXPECT_TRUE(moved.send(1));
    }
    auto got = rx.try_recv();
    ASSERT_EQ(got.state, zendral_base::RecvState::Value);
    EXPECT_EQ(*got.value, 1);
    // The value sent before the close was still delivered, and Disconnected comes only once the
    // channel is empty. A thread may thus send its result and end at once without losing it.
    EXPECT_EQ(rx.try_recv().state, zendral_base::RecvState::Disconnected);

    auto [tx2, rx2] = zendral_base::channel<int>();
    { auto drop = std::move(rx2); }
    // With the receiver gone, send returns false, so a sender can tell that its value will not be
    // read.
    EXPECT_FALSE(tx2.send(2));
}

} // namespace
} // namespace zendral_ui
