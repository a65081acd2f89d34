// The control dispatcher driven directly with an application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../control_rig.hpp"
#include "gpu/frame_picture.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_ui {
namespace {

using nlohmann::json;
using testing::Rig;

// Method names match by exact case, and the empty string is refused the same way as a name that
// does not exist. The error quotes the name just as it was sent.
TEST(ControlDispatch, PingAndUnknownMethods) {
    Rig rig;
    EXPECT_EQ(rig.call("ping"), json::parse(R"({"ok":true,"result":"pong"})"));
    for (const char* name : {"Ping", "", "nope.method"}) {
        const json r = rig.call(name);
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["error"], std::string("unknown method `") + name +
                                  "`; `control.methods` lists them (docs/control-protocol.md)");
    }
}

TEST(ControlDispatch, MethodTableListsTheTwentySevenPublicMethods) {
    Rig rig;
    const json list = rig.result("control.methods");
    // The count is asserted before anything is read, because front(), back() and list[2] are
    // undefined on an array that is too short.
    ASSERT_EQ(list.size(), 27u);
    EXPECT_EQ(list.front()["method"], "cmdline.input");
    EXPECT_EQ(list.back(), json::parse(R"({"description":"Replies \"pong\".","method":"ping",
                                           "params":""})"));
    EXPECT_EQ(list[2]["params"], R"({key: "enter"|"escape"})");
    // `command` and `document.inspect` are answered by the dispatcher, as other tests here show by
    // comparing them with `engine.execute` and `drawing.inspect`, but they must stay out of the
    // public list.
    for (const json& row : list) {
        EXPECT_NE(row["method"], "command");
        EXPECT_NE(row["method"], "document.inspect");
        // Every listed method is dispatched (none falls through to unknown).
        const json r = rig.call(row["method"].get<std::string>(), json("not an object"));
        // A reply without an error already proves that the name was recognised. One with an error
        // is fine too, since a string is a poor argument for a method that wants an object; only
        // the unknown-method text counts as a failure.
        if (r.is_object() && r.contains("error")) {
            EXPECT_EQ(r["error"].get<std::string>().find("unknown method"), std::string::npos)
                << row["method"];
        }
    }
}

// `t.echo` returns its parameters under `args`, so the reply shows exactly what reached the
// command.
TEST(ControlDispatch, EngineExecuteTakesTheCommandAndItsParams) {
    Rig rig;
    const json a = rig.call("engine.execute", {{"command", "t.echo"}, {"params", {{"n", 1}}}});
    EXPECT_EQ(a, json::parse(R"({"ok":true,"result":{"args":{"n":1}}})"));
    // "command" is the same method under another name.
    EXPECT_EQ(rig.call("command", {{"command", "t.echo"}, {"params", {{"n", 1}}}}), a);

    struct Case {
        const char* name;
        json params;
        json expected;
    };
    // The rows depend on how nlohmann::json reads braces: a list made up only of pairs that start
    // with a string becomes an object, and other lists become arrays. So `{{"id", "t.echo"}}` is
    // {"id":"t.echo"}. Absent and null `params` both reach the command as {}.
    const Case cases[] = {
        {"id instead of command",
         {{"id", "t.echo"}},
         {{"ok", true}, {"result", {{"args", json::object()}}}}},
        {"null params",
         {{"command", "t.echo"}, {"params", nullptr}},
         {{"ok", true}, {"result", {{"args", json::object()}}}}},
        {"command wins over id",
         {{"command", "t.echo"}, {"id", "nothing"}},
         {{"ok", true}, {"result", {{"args", json::object()}}}}},
        {"no command",
         {{"params", json::object()}},
         {{"error", "missing `command`"}, {"ok", false}}},
        {"command not text", {{"command", 5}}, {{"error", "missing `command`"}, {"ok", false}}},
        {"unknown command",
         {{"command", "t.none"}},
         {{"error", "unknown command `t.none`"}, {"ok", false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.call("engine.execute", c.params), c.expected) << c.name;
    // Parameters are read by key only: an array holding the command's name is answered like an
    // object without `command`.
    EXPECT_EQ(rig.call("engine.execute", json::array({"t.echo"})),
              json::parse(R"({"error":"missing `command`","ok":false})"));
}

TEST(ControlDispatch, CommandLineInputReportsStateOutputAndErrors) {
    Rig rig;
    const json started = rig.result("cmdline.input", {{"text", "t.points"}});
    // `running` keeps the command's own spelling, while the echoed history line further down shows
    // it in capitals.
    EXPECT_EQ(started["running"], "t.points");
    EXPECT_EQ(started["prompt"], rig.app.session.prompt_text());
    EXPECT_EQ(started["keywords"], json::array({"Undo", "Close"}));
    EXPECT_EQ(started["accept"], json::parse(R"({"enter":true,"number":false,"point":true,
                                                 "select":false,"text":false})"));
    EXPECT_EQ(started["output"], json::array({"Command: T.POINTS"}));
    EXPECT_FALSE(started.contains("error"));

    // A typed point reaches the running command; {} is Enter and ends it.
    const json typed = rig.result("cmdline.input", {{"text", "3,4"}});
    // One line, although the session has already echoed the start of the command: `output` covers
    // this request alone, not the history so far.
    EXPECT_EQ(typed["output"].size(), 1u);
    const json ended = rig.result("cmdline.input", json::object());
    EXPECT_EQ(ended["running"], nullptr);
    EXPECT_EQ(ended["prompt"], "Command:");

    // A line that fails is still a success envelope, with the error inside.
    const json bad = rig.call("cmdline.input", {{"text", "t.nothing.here"}});
    // These two are assertions rather than expectations because `bad` is const, and operator[] on
    // a const json object is undefined when the key is absent.
    ASSERT_EQ(bad["ok"], true);
    ASSERT_TRUE(bad["result"].contains("error"));
    // The caller gets the engine's text; the history the user's words.
    EXPECT_EQ(bad["result"]["error"], "unknown command `t.nothing.here`");
    const json output = bad["result"]["output"];
    // The line is searched for, not compared by position, so other lines echoed by the same
    // request do not matter.
    EXPECT_NE(std::find(output.begin(), output.end(), json("Unknown command \"t.nothing.here\".")),
              output.end());
}

TEST(ControlDispatch, ALongTypedLineIsOneUnknownWordCutInTheHistory) {
    // Two megabytes of one word between ideographic spaces and blanks: the
    // error names the word whole, as typed, without the white space around
    // it; the history's line of it is cut with a note of its length.
    Rig rig;
    std::string word;
    // Each round adds 4 bytes but 3 characters, as the last character takes two bytes in UTF-8.
    // 500,000 rounds make 2,000,000 bytes and 1,500,000 characters; the figures checked below are
    // in characters.
    for (int i = 0; i < 500'000; ++i) word += "aB\xC3\xA9";
    const std::string ideographic = "\xE3\x80\x80";
    const json reply =
        rig.result("cmdline.input", {{"text", ideographic + "  " + word + ideographic + " \t"}});
    const std::string error = "unknown command `" + word + "`";
    ASSERT_TRUE(reply.contains("error"));
    // Comparing inside EXPECT_TRUE keeps two megabytes of text out of the failure message, which
    // EXPECT_EQ would print on both sides.
    EXPECT_TRUE(reply["error"] == error);
    ASSERT_EQ(reply["output"].size(), 1u);
    const std::string line = reply["output"][0];
    // The history says it in the user's words.
    const std::string shown = "Unknown command \"" + word + "\".";
    // The length in the note is that of the whole sentence, not of the word: 17 characters up to
    // and including the opening quote, 1,500,000 for the word, and 2 for the closing quote and
    // full stop, 1,500,019 together.
    const std::string note = "\xE2\x80\xA6 (cut: 1,500,019 characters)";
    ASSERT_TRUE(line.ends_with(note)) << line.substr(line.size() - 60);
    // The limit applies to the kept text alone, and the note comes on top of it. Taking off
    // note.size() bytes is right because substr also works in bytes; only the count is in
    // characters.
    EXPECT_EQ(zendral_base::utf8::count(line.substr(0, line.size() - note.size())),
              zendral_engine::kMaxHistoryChars);
    EXPECT_TRUE(shown.starts_with(line.substr(0, line.size() - note.size())));
}

TEST(ControlDispatch, CommandLineKeyCancelsOrEnters) {
    Rig rig;
    rig.result("cmdline.input", {{"text", "t.points"}});
    // The key is given here as upper-case `ESC` and in other tests as `escape`; both must cancel.
    const json esc = rig.result("cmdline.key", {{"key", "ESC"}});
    EXPECT_EQ(esc["running"], nullptr);
    EXPECT_EQ(esc["output"], json::array({"*Cancel*"}));

    // The cancelled command is started afresh, so that there is something running for the second
    // key to end.
    rig.result("cmdline.input", {{"text", "t.points"}});
    const json tab = rig.result("cmdline.key", {{"key", "tab"}}); // anything else is Enter
    EXPECT_EQ(tab["running"], nullptr);
    EXPECT_FALSE(tab.contains("error"));
}

TEST(ControlDispatch, CommandLineStateShowsTheLastTwentyHistoryLines) {
    Rig rig;
    const json idle = rig.result("cmdline.state");
    EXPECT_EQ(idle["prompt"], "Command:");
    EXPECT_EQ(idle["running"], nullptr);
    EXPECT_EQ(idle["keywords"], json::array());
    EXPECT_EQ(idle["accept"], nullptr);
    EXPECT_EQ(idle["buffer"], "");
    EXPECT_EQ(idle["historyExpanded"], false);

    // Clearing first leaves only the numbered lines in the history, so the expected arrays can be
    // exact.
    rig.app.session.history.clear();
    for (int i = 1; i <= 3; ++i) rig.app.session.echo("line " + std::to_string(i));
    // With fewer than twenty lines the reply holds what there is, oldest first, without padding.
    EXPECT_EQ(rig.result("cmdline.state")["history"], json::array({"line 1", "line 2", "line 3"}));
    for (int i = 4; i <= 25; ++i) rig.app.session.echo("line " + std::to_string(i));
    const json h = rig.result("cmdline.state")["history"];
    ASSERT_EQ(h.size(), 20u);
    EXPECT_EQ(h.front(), "line 6");
    EXPECT_EQ(h.back(), "line 25");
}

// A reply's "output" is what the request echoed, also when the history
// drops its oldest lines meanwhile (past its count of lines or of bytes):
// the same lines as the same request answers with a history that has room.
TEST(ControlDispatch, OutputIsWhatTheRequestEchoedWhenTheHistoryOverflows) {
    struct Request {
        const char* what;
        const char* before; // a line typed first, when not empty
        const char* method;
        json params;
    };
    const Request requests[] = {
        {"typed line", "", "cmdline.input", {{"text", "t.points"}}},
        {"key", "t.points", "cmdline.key", {{"key", "escape"}}},
        {"script", "", "cmdline.script", {{"text", "t.points\n1,1\n2,2\n\n"}}},
        {"lisp", "", "engine.execute",
         {{"command", "lisp"}, {"params", {{"code", "(princ \"one\") (terpri) (princ \"two\")"}}}}},
    };
    // Fills up to the limit on the number of lines, so that the next echo has to push out the
    // oldest one.
    const auto full_of_lines = [](zendral_engine::Session& s) {
        while (s.history.size() < zendral_engine::kMaxHistory) s.echo("old");
    };
    const auto full_of_bytes = [](zendral_engine::Session& s) {
        // Clearing lets `held` count from zero. The loop stops when one more line of this length
        // would pass kMaxHistoryBytes, and the lines are exactly as long as the history keeps
        // uncut.
        s.history.clear();
        const std::string line(zendral_engine::kMaxHistoryChars, 'o');
        for (std::size_t held = 0; held + line.size() <= zendral_engine::kMaxHistoryBytes;
             held += line.size())
            s.echo(line);
    };
    for (const Request& r : requests) {
        // A new Rig for each run makes the runs of one request start alike and differ only in how
        // full the history is when the request arrives.
        const auto run = [&](const std::function<void(zendral_engine::Session&)>& fill) {
            Rig rig;
            // This line goes in before the fill, so its echoes are old history by the time the
            // request is measured. `*r.before` is the first character, which is zero for an empty
            // string.
            if (*r.before) rig.result("cmdline.input", {{"text", r.before}});
            if (fill) fill(rig.app.session);
            // `echoes` less the lines still held gives the lines that are gone. It is taken after
            // the fill, so what full_of_bytes clears is already part of the starting figure.
            const std::uint64_t dropped = rig.app.session.echoes - rig.app.session.history.size();
            const json output = rig.result(r.method, r.params)["output"];
            // The history did drop lines during the request when filled.
            if (fill) {
                // Without this check the comparisons below could pass on a history that never
                // overflowed during the request, and would then prove nothing about dropped lines.
                EXPECT_GT(rig.app.session.echoes - rig.app.session.history.size(), dropped)
                    << r.what;
            }
            return output;
        };
        // nullptr becomes an empty std::function, which skips the fill. This run is the yardstick,
        // and it must not be empty, or equal outputs would mean little.
        const json roomy = run(nullptr);
        ASSERT_TRUE(roomy.is_array()) << r.what;
        EXPECT_FALSE(roomy.empty()) << r.what;
        EXPECT_EQ(run(full_of_lines), roomy) << r.what << ", history full of lines";
        EXPECT_EQ(run(full_of_bytes), roomy) << r.what << ", history full of bytes";
    }
}

TEST(ControlDispatch, TypedButNotEnteredTextShowsOnlyInTheBuffer) {
    Rig rig;
    // The buffer is set directly, as if the user had typed the letters and not yet pressed Enter.
    rig.app.cmdline.buffer = "circ";
    rig.app.cmdline.history_expanded = true;
    const json state = rig.result("cmdline.state");
    EXPECT_EQ(state["buffer"], "circ");
    EXPECT_EQ(state["historyExpanded"], true);
    // Searching the dumped text of the whole history finds the letters in whichever line they
    // might have leaked into.
    EXPECT_EQ(state["history"].dump().find("circ"), std::string::npos);
    // A menu click starts its command on an empty command line.
    const json invoked = rig.result("ui.menu.invoke", {{"command", "t.points"}});
    EXPECT_EQ(invoked["buffer"], "");
    EXPECT_EQ(invoked["running"], "t.points");
}

TEST(ControlDispatch, ScriptFailureIsAFailureEnvelope) {
    Rig rig;
    // The script starts `t.points`, gives one point, and its empty last line acts as Enter and
    // ends the command, hence the null `running`. Here the state sits under its own `state` key,
    // beside `output`, unlike the reply of `cmdline.input`.
    const json good = rig.result("cmdline.script", {{"text", "t.points\n1,1\n\n"}});
    EXPECT_TRUE(good["output"].is_array());
    EXPECT_EQ(good["state"]["running"], nullptr);
    // Raising the flag by hand puts the session in the middle of a script without running one. The
    // second script is then refused as a whole with `ok` false, whereas a bad line sent to
    // `cmdline.input` still answers `ok` true with the error inside.
    rig.app.session.script_running = true; // a script is already running
    const json bad = rig.call("cmdline.script", {{"text", "t.points"}});
    EXPECT_EQ(bad["ok"], false);
    EXPECT_FALSE(bad.contains("output"));
}

// "params": null is no parameters, and no control request waits on a file
// dialog: a command that would ask in one fails instead. Typed at the
// command line, as the user types it, the same command asks.
TEST(ControlDispatch, NullParamsAreNoParamsAndNoRequestOpensAFileDialog) {
    Rig rig;
    int asked = 0;
    // Both dialog callbacks add to the same counter and return no path, so one number tells
    // whether a file dialog was reached at all.
    rig.app.services.open_dialog = [&](const std::filesystem::path&) -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    };
    rig.app.services.save_dialog =
        [&](std::string_view, const std::filesystem::path&,
            const SaveAttempt&)
        -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    };
    // The drawing has no file yet: a plain save, which needs a path.
    const json without = rig.call("app.save");
    EXPECT_EQ(without["ok"], false) << without;
    for (const char* method : {"app.save", "drawing.inspect", "cmdline.state", "ui.elements"}) {
        // The two replies are compared with each other, not with a fixed text, so this holds for
        // methods that succeed and for `app.save`, which fails here both times.
        EXPECT_EQ(rig.call(method, nullptr), rig.call(method)) << method;
    }
    // The expected value is wrapped in parentheses because EXPECT_EQ is a macro: the preprocessor
    // would split its arguments at commas that stand only inside braces.
    EXPECT_EQ(rig.call("engine.execute", {{"command", "t.echo"}, {"params", nullptr}}),
              (json{{"ok", true}, {"result", {{"args", json::object()}}}}));
    for (const char* command : {"ui.saveas", "ui.open", "ui.newtemplate"}) {
        const json r = rig.call("engine.execute", {{"command", command}});
        EXPECT_EQ(r["ok"], false) << command;
        // value() supplies an empty text when there is no `error`, so a reply without one fails
        // this expectation instead of reading an absent key.
        EXPECT_NE(r.value("error", std::string()).find("dialog"), std::string::npos) << r;
    }
    // The errors alone could come after a dialog had been shown and dismissed; the zero count
    // proves that neither callback was reached.
    EXPECT_EQ(asked, 0);
    // The mark of a control call must be down again once the requests have returned, including
    // those that failed.
    EXPECT_FALSE(rig.app.control_call);

    (void)rig.call("cmdline.input", {{"text", "saveas"}});
    EXPECT_EQ(asked, 1);
}

// While runs yield between frames, a Lisp program or a script started by a
// request goes on after the request was handled, and its reply comes when
// it ends; meanwhile other requests are answered, and Escape through the
// channel ends it.
TEST(ControlDispatch, ARunThatGoesOnBetweenFramesIsAnsweredAtItsEnd) {
    Rig rig;
    zendral_engine::Session& s = rig.app.session;
    // With yield_runs set, a long run advances in slices through lisp_tick() or script_tick(), and
    // its request hands back a DeferredReply to poll instead of a finished reply.
    s.yield_runs = true;
    // `(while t)` never ends by itself, so only the Escape sent below can complete this reply.
    auto out = rig.outcome("engine.execute",
                           {{"command", "lisp"}, {"params", {{"code", "(while t)"}}}});
    auto* later = std::get_if<control::DeferredReply>(&out);
    ASSERT_NE(later, nullptr);
    // poll() returns an empty optional while the run is still going, before a tick as well as
    // after one.
    EXPECT_FALSE(later->poll(rig.app));
    s.lisp_tick();
    EXPECT_FALSE(later->poll(rig.app));
    EXPECT_EQ(rig.result("ping"), "pong");
    (void)rig.call("cmdline.key", {{"key", "escape"}});
    const std::optional<zendral_base::JsonBox> cancelled = later->poll(rig.app);
    ASSERT_TRUE(cancelled);
    // A cancelled program is a success envelope with the error inside the result, next to the
    // lines it echoed. In the braces below, pairs make objects, while the two plain strings of
    // `output` make an array.
    EXPECT_EQ(cancelled->get(),
              (json{{"ok", true},
                    {"result",
                     {{"error", "Function cancelled"},
                      {"output", {"*Cancel*", "; error: Function cancelled"}}}}}));

    // A script of many lines: its output and state come at its end. It runs
    // a line a slice here, so that it outlasts its request on any machine.
    zendral_engine::SlicePace& pace = s.lisp_state->pace;
    // `pace` refers to the session's own settings, so these writes must come before the script is
    // sent: the request itself may already run the first lines.
    pace.min_us = pace.max_us = 0;
    pace.min_lines = 0;
    std::string text;
    // Each script line echoes one line, which gives the 600 expected in `output`.
    for (int i = 0; i < 600; ++i) text += "t.echo {}\n";
    out = rig.outcome("cmdline.script", {{"text", text}});
    // get_if returns a pointer into `out`, so it is fetched again after `out` has been assigned a
    // new outcome.
    later = std::get_if<control::DeferredReply>(&out);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->poll(rig.app));
    while (s.script_running) s.script_tick();
    const std::optional<zendral_base::JsonBox> ended = later->poll(rig.app);
    ASSERT_TRUE(ended);
    const json& reply = ended->get();
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["result"]["output"].size(), 600u);
    EXPECT_EQ(reply["result"]["state"]["prompt"], "Command:");
}

TEST(ControlDispatch, DrawingInspectRunsTheInspectionCommand) {
    Rig rig;
    const json a = rig.call("drawing.inspect", {{"entities", true}});
    ASSERT_EQ(a["ok"], true) << a;
    EXPECT_EQ(rig.call("document.inspect", {{"entities", true}}), a);
    // Passing false builds a rig with no drawing open, which makes the command unavailable.
    Rig empty(false);
    // The engine's own sentence comes back as the failure.
    EXPECT_EQ(
        empty.call("drawing.inspect"),
        (json{{"error", "command `drawing.inspect` is not available right now: no drawing open"},
              {"ok", false}}));
}

TEST(ControlDispatch, UiSetChangesOnlyWhatReadsBack) {
    Rig rig;
    const UiState before = rig.app.ui_state;
    const json changed = rig.result("ui.set", {{"showToolbar", false}, {"theme", "light"}});
    EXPECT_EQ(changed["showToolbar"], false);
    EXPECT_EQ(rig.app.ui_state.showToolbar, false);
    EXPECT_EQ(rig.app.ui_state.theme, ThemePref::Light);

    // Taken after the valid change, so the comparisons below prove that a refused value leaves the
    // state exactly as it was.
    const UiState now = rig.app.ui_state;
    const json wrong = rig.call("ui.set", {{"showToolbar", "no"}});
    EXPECT_EQ(wrong["ok"], false);
    EXPECT_FALSE(wrong["error"].get<std::string>().empty());
    EXPECT_EQ(rig.app.ui_state, now);

    // An unknown key is ignored rather than refused: the reply is a success that carries the
    // unchanged state.
    const json unknown = rig.result("ui.set", {{"noSuchKey", 1}});
    EXPECT_EQ(unknown, to_json(now));
    EXPECT_EQ(rig.app.ui_state, now);
    // Guards the earlier checks: had the first call changed nothing, the later equalities would
    // hold trivially.
    EXPECT_NE(now, before);
}

TEST(ControlDispatch, TheDockingCommandAnswersWithTheWholeWorkspace) {
    Rig rig;
    const json closed =
        rig.result("engine.execute", {{"command", "ui.dock"},
                                      {"params", {{"operation", "close"}, {"panel", "layers"}}}});
    EXPECT_EQ(closed, (json{{"docking", docking::to_json(rig.app.ui_state.docking)}}));
    // Closing a panel takes it out of the layout and records it among the hidden ones, so it has
    // to be looked for in both places.
    EXPECT_FALSE(rig.app.ui_state.docking.layout.contains(docking::Panel::Layers));
    ASSERT_EQ(rig.app.ui_state.docking.hidden.size(), 1u);

    // Snapshot after the close, so that the call without a panel is shown to fail before it
    // touches the docking state.
    const UiState now = rig.app.ui_state;
    EXPECT_EQ(
        rig.call("engine.execute", {{"command", "ui.dock"}, {"params", {{"operation", "close"}}}}),
        (json{{"error", "panel is required"}, {"ok", false}}));
    EXPECT_EQ(rig.app.ui_state, now);

    const json reset = rig.result("engine.execute", {{"command", "ui.dock.reset"}});
    EXPECT_EQ(reset, (json{{"docking", docking::to_json(docking::Workspace::defaults())}}));
}

TEST(ControlDispatch, WindowCommandsGoThroughTheFrame) {
    Rig rig;
    EXPECT_EQ(rig.call("ui.resize", {{"width", 800}}),
              json::parse(R"({"error":"missing width/height","ok":false})"));
    // A request with only one dimension must not be applied in part: the frame has received no
    // size at all.
    EXPECT_FALSE(rig.frame.inner_size);
    EXPECT_EQ(rig.call("ui.resize", {{"width", 800}, {"height", 600.5}}),
              json::parse(R"({"ok":true,"result":null})"));
    ASSERT_TRUE(rig.frame.inner_size);
    // Whole and fractional numbers are both accepted. 800 and 600.5 are exact as floats, so plain
    // equality is reliable.
    EXPECT_EQ(*rig.frame.inner_size, (std::pair{800.0f, 600.5f}));

    EXPECT_EQ(rig.call("ui.focus")["ok"], true);
    EXPECT_TRUE(rig.frame.focus);

    EXPECT_EQ(rig.call("app.quit")["ok"], true);
    EXPECT_TRUE(rig.app.quit_requested);
    EXPECT_TRUE(rig.app.close_allowed);
    EXPECT_TRUE(rig.frame.close);
}

TEST(ControlDispatch, UnderAModalDialogOnlyWhatLeavesTheStateAloneRuns) {
    Rig rig;
    // Calls the handler directly, because its last argument says that a modal dialog is open. A
    // finished reply comes back as json; any other outcome becomes the text "deferred", so both
    // kinds can be compared with EXPECT_EQ.
    const auto modal = [&](const std::string& method, json params = json::object()) {
        auto [request, pending] =
            ControlRequest::make(method, zendral_base::JsonBox(std::move(params)));
        auto out = control::handle(rig.app, rig.frame, request, true);
        auto* reply = std::get_if<OutgoingReply>(&out);
        return reply ? finished(std::move(*reply)).get() : json("deferred");
    };
    const json refused = {{"error", std::string(control::kModalOpen)}, {"ok", false}};
    const std::size_t history = rig.app.session.history.size();
    for (const char* method :
         {"cmdline.input", "cmdline.script", "cmdline.key", "engine.execute", "command",
          "ui.menu.invoke", "ui.pointer", "ui.set", "app.open", "app.save"}) {
        // One object carries arguments for the various methods, so a refusal cannot be mistaken
        // for a complaint about a missing `text`, `command`, `path`, `x` or `y`.
        EXPECT_EQ(modal(method, {{"text", "line"},
                                 {"command", "t.echo"},
                                 {"path", "/tmp/x.dxf"},
                                 {"x", 1},
                                 {"y", 2}}),
                  refused)
            << method;
    }
    // The refusal must come before anything is echoed or started: the history keeps its length and
    // no command is running.
    EXPECT_EQ(rig.app.session.history.size(), history);
    EXPECT_FALSE(rig.app.session.running);

    EXPECT_EQ(modal("ping"), (json{{"ok", true}, {"result", "pong"}}));
    EXPECT_EQ(modal("ui.text", {{"text", "plate.dxf"}})["ok"], true);
    EXPECT_EQ(modal("ui.key", {{"key", "enter"}})["ok"], true);
    // The text and the key together queue three events, which shows that input meant for the
    // dialog itself still gets through.
    EXPECT_EQ(rig.app.injected_events.size(), 3u);
    EXPECT_EQ(modal("ui.elements")["ok"], true);
    EXPECT_EQ(modal("cmdline.state")["ok"], true);
    // A screenshot is accepted under a dialog too, but its outcome is not a finished reply.
    EXPECT_EQ(modal("ui.screenshot"), json("deferred"));
    // An unknown name is still answered as one.
    EXPECT_EQ(modal("Ping")["error"], control::unknown_method("Ping"));
    EXPECT_EQ(modal("app.quit")["ok"], true);
    EXPECT_TRUE(rig.frame.close);
}

TEST(ControlDispatch, OpenAndSaveNeedTheirArguments) {
    Rig rig;
    EXPECT_EQ(rig.call("app.open"), json::parse(R"({"error":"missing path","ok":false})"));
    // A path of the wrong type counts as no path: 3 gets the same error as an empty call.
    EXPECT_EQ(rig.call("app.open", {{"path", 3}}),
              json::parse(R"({"error":"missing path","ok":false})"));
}

TEST(ControlDispatch, ScreenshotIsDeferredWithItsPath) {
    Rig rig;
    auto with = rig.outcome("ui.screenshot", {{"path", "/tmp/x.png"}});
    ASSERT_TRUE(std::holds_alternative<control::DeferredShot>(with));
    EXPECT_EQ(std::get<control::DeferredShot>(with).path, "/tmp/x.png");
    // Here a path that is not text is dropped instead of refused, unlike in `app.open`: the shot
    // is still deferred, with an empty path.
    auto without = rig.outcome("ui.screenshot", {{"path", 7}});
    ASSERT_TRUE(std::holds_alternative<control::DeferredShot>(without));
    EXPECT_FALSE(std::get<control::DeferredShot>(without).path);
}

TEST(ControlDispatch, EngineCommandsDescribeEveryRow) {
    Rig rig;
    const json list = rig.result("engine.commands");
    const std::size_t engine_rows = zendral_engine::command_specs().size();
    // The engine's rows come first and the 56 interface rows after them. Adding or removing an
    // interface command changes this figure, and also the offsets 5 and 29 below if its row comes
    // before them.
    ASSERT_EQ(list.size(), engine_rows + 56);
    EXPECT_EQ(list.front()["id"], zendral_engine::command_specs().front().name);
    EXPECT_TRUE(list.front().contains("enabled"));
    // The interface commands follow, in their table's order.
    for (std::size_t i = engine_rows; i < list.size(); ++i) {
        EXPECT_EQ(list[i]["ui"], true) << i;
        EXPECT_EQ(list[i]["enabled"], true) << i;
    }
    EXPECT_EQ(list[engine_rows]["id"], "ui.spacemouse");
    EXPECT_EQ(list[engine_rows + 5],
              json::parse(R"({"enabled":true,"id":"ui.open","label":"Open...","menu":[],)"
                          R"("shortcut":"Ctrl+O","ui":true})"));
    EXPECT_EQ(
        list[engine_rows + 29],
        json::parse(R"({"enabled":true,"id":"ui.saveformat.dwg","label":"DWG",)"
                    R"("menu":["File","Default Save Format","DWG"],"shortcut":null,"ui":true})"));
}

TEST(ControlDispatch, MenuListGivesTheElevenMenusWithNestedSubmenus) {
    Rig rig(false);
    // The path is set without a drawing being opened, which gives the `Open Recent` submenu one
    // entry. Its label is the file name alone, and its command carries the position in the list, 0
    // here.
    rig.app.ui_state.recentFiles = {"/drawings/plan.dxf"};
    const json list = rig.result("ui.menu.list");
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0]["label"], "File");
    EXPECT_EQ(list[10]["label"], "Help");
    for (const json& menu : list) EXPECT_EQ(menu.size(), 2u) << menu.dump(); // children, label
    const json& file = list[0]["children"];
    const auto recent = std::find_if(file.begin(), file.end(),
                                     [](const json& e) { return e["label"] == "Open Recent"; });
    // The iterator must be checked before it is read, since dereferencing end() is undefined.
    ASSERT_NE(recent, file.end());
    EXPECT_EQ((*recent)["children"],
              json::parse(R"([{"command":"ui.recent.0","enabled":true,"label":"plan.dxf",)"
                          R"("shortcut":null},{"command":"ui.recent.clear","enabled":true,)"
                          R"("label":"Clear Recent Files","shortcut":null}])"));
    // Without a drawing, "Close" (which needs one) is listed but disabled.
    const auto close = std::find_if(
        file.begin(), file.end(), [](const json& e) { return e.value("command", "") == "close"; });
    ASSERT_NE(close, file.end());
    EXPECT_EQ((*close)["enabled"], false);
}

TEST(ControlDispatch, MenuInvokeStartsTheCommandInteractively) {
    Rig rig;
    EXPECT_EQ(rig.call("ui.menu.invoke"),
              json::parse(R"({"error":"missing `command`","ok":false})"));
    // The command may be named by `id` as well, as with `engine.execute`.
    const json state = rig.result("ui.menu.invoke", {{"id", "t.points"}});
    EXPECT_EQ(state["running"], "t.points");
}

TEST(ControlMenu, EntriesAsJson) {
    using namespace menus;
    // The entries cover the forms that matter: an item with a shortcut, one without, whose
    // shortcut is written as null, and an empty submenu, which keeps an empty `children` array and
    // has neither `command` nor `enabled`.
    Entry open{Item{"Open...", "open", "Ctrl+O", true}};
    Entry close{Item{"Close", "close", std::nullopt, false}};
    Entry recent{Submenu{"Open Recent", {}}};
    Entry file{Submenu{"File", {open, recent, close}}};
    EXPECT_EQ(control::menu_json(file), json::parse(R"({"children":[
        {"command":"open","enabled":true,"label":"Open...","shortcut":"Ctrl+O"},
        {"children":[],"label":"Open Recent"},
        {"command":"close","enabled":false,"label":"Close","shortcut":null}],
        "label":"File"})"));
}

TEST(ControlInspect, SnapshotWithAndWithoutADrawing) {
    Rig empty(false);
    const json a = empty.result("ui.inspect");
    EXPECT_EQ(a["view"], nullptr);
    EXPECT_EQ(a["session"]["documents"], json::array());
    EXPECT_EQ(a["cursor"], nullptr);
    EXPECT_EQ(a["snap"], nullptr);
    EXPECT_EQ(a["canvasRect"], nullptr);
    EXPECT_EQ(a["window"], json::array({1280.0, 720.0}));
    EXPECT_EQ(a["focus"], json::parse(R"({"id":null,"keyboardInput":false,"label":null,
                                          "role":null})"));
    EXPECT_EQ(a["ui"], to_json(empty.app.ui_state));
    EXPECT_EQ(a["theme"], "dark");
    EXPECT_EQ(a["frame"], nullptr); // none drawn yet
    Frame drawn;
    drawn.input.frame = 41;
    // Recording a frame by hand is enough to turn the null into its number, 41; nothing has to be
    // drawn.
    empty.app.record_frame(drawn, false);
    EXPECT_EQ(empty.result("ui.inspect")["frame"], 41);

    Rig rig;
    rig.app.ui_state.theme = ThemePref::Light;
    rig.app.ui_state.animations = AnimationPref::Off;
    const json b = rig.result("ui.inspect");
    EXPECT_EQ(b["view"], json::parse(R"({"center":[6.0,4.5],"height":10.0})"));
    EXPECT_EQ(b["session"]["documents"].size(), 1u);
    EXPECT_EQ(b["theme"], "light");
    EXPECT_EQ(b["animations"], false);
    EXPECT_EQ(b["closePrompt"], nullptr);
    EXPECT_EQ(b["snap"], nullptr);

    // The object snap under the cursor, by its name and drawing point.
    rig.app.canvas.pending_snap = zendral_engine::SnapHit{{10, 5}, 1, "Endpoint", {}, {}};
    EXPECT_EQ(rig.result("ui.inspect")["snap"],
              json::parse(R"({"mode":"Endpoint","point":[10.0,5.0]})"));
}

TEST(ControlInspect, AppliedThemeAnimationsAndClosePrompt) {
    Rig rig;
    rig.app.ui_state.theme = ThemePref::System;
    // With nothing applied, the preference `System` reads as dark. Once applied_theme is set it
    // decides alone: 1 gives light, even after the preference changes to Dark.
    EXPECT_EQ(rig.result("ui.inspect")["theme"], "dark"); // nothing applied yet
    rig.app.applied_theme = 1;
    EXPECT_EQ(rig.result("ui.inspect")["theme"], "light");
    rig.app.ui_state.theme = ThemePref::Dark; // the preference waits for the next frame
    EXPECT_EQ(rig.result("ui.inspect")["theme"], "light");

    rig.app.ui_state.animations = AnimationPref::System;
    // While the preference is `System`, the system's value decides: 0 means off, and 2 must read
    // as on.
    rig.app.system_animations = 0;
    EXPECT_EQ(rig.result("ui.inspect")["animations"], false);
    rig.app.system_animations = 2; // not read yet counts as on
    EXPECT_EQ(rig.result("ui.inspect")["animations"], true);

    // uiMs comes from the application object, while frameMs comes from a figure handed to gpu
    // through a free function. 12.5 and 31.25 are exact in binary, so they can be compared
    // directly.
    rig.app.draw_ms = 12.5;
    gpu::count_frame_ms(31.25);
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["uiMs"], 12.5);
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["frameMs"], 31.25);

    const auto& doc = rig.app.session.docs.front();
    // The prompt is stored as a document id and reported as that document's name. An id that
    // matches no open document, like the one 1000 higher below, gives null instead of failing.
    rig.app.closing = CloseState{doc.id, {doc.id}, false, nullptr};
    EXPECT_EQ(rig.result("ui.inspect")["closePrompt"], doc.name);
    rig.app.closing = CloseState{doc.id + 1000, {doc.id + 1000}, false, nullptr}; // closed meanwhile
    EXPECT_EQ(rig.result("ui.inspect")["closePrompt"], nullptr);
}

TEST(ControlInspect, PerfSaysWhetherABackgroundBuildIsUnderWay) {
    Rig rig;
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["building"], false);
    canvas::rebuild::RebuildRequest request;
    request.drawing = rig.app.session.docs.front().drawing;
    // The `building` flag follows the job held in rebuild_job: it turns true once the job is
    // stored and false after reset().
    rig.app.canvas.rebuild_job =
        canvas::rebuild::spawn(std::move(request), canvas::ListKey{}, std::nullopt, {});
    ASSERT_TRUE(rig.app.canvas.rebuild_job);
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["building"], true);
    rig.app.canvas.rebuild_job.reset();
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["building"], false);
    // And whether the canvas shows a stand-in for the full list.
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["standIn"], false);
    rig.app.canvas.stand_in = true;
    EXPECT_EQ(rig.result("ui.inspect")["perf"]["standIn"], true);
}

// The selected handles are written as texts by the thread that waits for
// the reply, not between two frames: they are what was selected when the
// request ran, whatever the selection is by the time they are written.
TEST(ControlInspect, TheSelectedHandlesAreWrittenByTheConnectionAsTheyWereAsked) {
    Rig rig;
    std::vector<zendral_model::Handle> chosen;
    // 20,000 handles counted up from 0x2A and then reversed, so the expected texts are in the
    // order of the selection, and sorted output would fail.
    for (std::uint64_t h = 0x2A; h < 0x2A + 20'000; ++h) chosen.push_back({h});
    std::reverse(chosen.begin(), chosen.end());
    rig.app.session.set_selection(chosen);
    json expected = json::array();
    for (const zendral_model::Handle h : chosen) expected.push_back(h.hex());

    control::ControlOutcome out = rig.outcome("ui.inspect");
    OutgoingReply* reply = std::get_if<OutgoingReply>(&out);
    ASSERT_NE(reply, nullptr);
    // At this point the reply has an empty selection, and `finish` holds the work that will fill
    // it in.
    EXPECT_EQ(reply->value.get()["result"]["session"]["selection"], json::array());
    ASSERT_TRUE(reply->finish);
    // Emptying the selection before the reply is finished proves that the pending work has its own
    // copy and does not read the session.
    rig.app.session.set_selection({});
    zendral_base::JsonBox whole;
    // The reply is finished on another thread, and join() comes before `whole` is read, so the
    // main thread never looks at it while it is being written.
    std::thread connection([&] { whole = finished(std::move(*reply)); });
    connection.join();
    EXPECT_EQ(whole.get()["result"]["session"]["selection"], expected);
    EXPECT_EQ(whole.get()["result"]["session"]["documents"].size(), 1u);

    // Nothing selected: the reply is whole as it leaves.
    out = rig.outcome("ui.inspect");
    reply = std::get_if<OutgoingReply>(&out);
    ASSERT_NE(reply, nullptr);
    EXPECT_FALSE(reply->finish);
    EXPECT_EQ(reply->value.get()["result"]["session"]["selection"], json::array());
}

} // namespace
} // namespace zendral_ui
