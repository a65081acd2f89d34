// The control request dispatcher: one request, run on the interface thread.
#include "zendral_ui/control/control.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "app/dwg_file.hpp"
#include "control_internal.hpp"
#include "dialogs/hatchdlg.hpp"
#include "menus/shortcuts.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/app/ui_commands.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui {

using nlohmann::json;
using zendral_base::JsonBox;

// --- Requests ---------------------------------------------------------------

std::pair<ControlRequest, PendingReply> ControlRequest::make(std::string method, JsonBox params) {
    auto [tx, rx] = zendral_base::channel<OutgoingReply>();
    auto state = std::make_shared<std::atomic<std::uint8_t>>(
        static_cast<std::uint8_t>(RequestState::Queued));
    ControlRequest request{std::move(tx), std::move(method), std::move(params), state};
    return {std::move(request), PendingReply{std::move(rx), state}};
}

JsonBox finished(OutgoingReply reply) {
    if (reply.finish) reply.finish(reply.value.get());
    return std::move(reply.value);
}

JsonBox PendingReply::wait(std::chrono::milliseconds timeout) && {
    auto got = reply.recv_for(timeout);
    if (got.state == zendral_base::RecvState::Value) return finished(std::move(*got.value));
    auto queued = static_cast<std::uint8_t>(RequestState::Queued);
    if (state->compare_exchange_strong(queued,
                                       static_cast<std::uint8_t>(RequestState::Abandoned))) {
        return JsonBox(json{{"error", "timeout"}, {"ok", false}, {"state", "not-run"}});
    }
    // Taken: the reply may have come between the wait and the exchange.
    got = reply.try_recv();
    if (got.state == zendral_base::RecvState::Value) return finished(std::move(*got.value));
    return JsonBox(json{{"error", "timeout"}, {"ok", false}, {"state", "may-have-run"}});
}

namespace control {

// --- Shared helpers ---------------------------------------------------------

namespace detail {

std::optional<std::string> text_param(const json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> number_param(const json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    const auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<bool> flag_param(const json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    const auto it = params.find(key);
    if (it == params.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

zendral_base::Result<std::optional<std::string>, std::string> path_param(const json& params) {
    std::optional<std::string> path = text_param(params, "path");
    if (path && path->find('\0') != std::string::npos)
        return zendral_base::fail(std::string("`path` must not contain a NUL character"));
    return path;
}

std::optional<std::string> not_png(const std::string& path) {
    const std::string ext =
        zendral_base::utf8::ascii_lower(std::filesystem::path(path).extension().string());
    if (ext == ".png") return std::nullopt;
    return "cannot write " + path + ": the file name must end in .png";
}

// The history lines from `from` on, in English (as echoed without a
// translation), whatever the interface's language: scripts read them.
std::vector<std::string> english_lines(const zendral_engine::Session& session, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < session.history.size(); ++i)
        out.emplace_back(session.english_line(i));
    return out;
}

// The lines echoed since the session's echo count was `echoes`: counted by
// echoes, not by the history's length, since the history drops its oldest
// lines when full (and the menu clears it); those of them it still holds.
std::vector<std::string> output_since(const CadApp& app, std::uint64_t echoes) {
    const auto& history = app.session.history;
    const std::uint64_t echoed = app.session.echoes - echoes;
    const std::size_t from = echoed >= history.size()
                                 ? 0
                                 : history.size() - static_cast<std::size_t>(echoed);
    return english_lines(app.session, from);
}

bool lisp_waiting(const zendral_engine::Session& session) {
    return session.lisp.request_prompt && session.lisp.request_prompt(session).has_value();
}

std::optional<CanvasView> canvas_view(const CadApp& app) {
    const canvas::CanvasState& c = app.canvas;
    if (!c.shown || !c.view) return std::nullopt;
    return CanvasView{c.rect.min_x, c.rect.min_y,   c.rect.max_x,
                      c.rect.max_y, c.view->center, c.view->scale};
}
std::string input_buffer(const CadApp& app) {
    return app.cmdline.buffer;
}
void clear_input_buffer(CadApp& app) {
    app.cmdline.buffer.clear();
}
bool history_expanded(const CadApp& app) {
    return app.cmdline.history_expanded;
}

} // namespace detail

using namespace detail;

JsonBox ok(json value) {
    // Built member by member: a list of pairs would copy the result, which
    // for the whole list of controls is large.
    json reply(json::value_t::object);
    json::object_t& members = *reply.get_ptr<json::object_t*>();
    members.emplace("ok", true);
    members.emplace("result", std::move(value));
    return JsonBox(std::move(reply));
}

JsonBox err(std::string_view message) {
    return JsonBox(json{{"error", std::string(message)}, {"ok", false}});
}

JsonBox wrap(const zendral_base::Result<JsonBox, std::string>& result) {
    return result ? ok(result->get()) : err(result.error());
}

std::string unknown_method(std::string_view name) {
    return "unknown method `" + std::string(name) +
           "`; `control.methods` lists them (docs/control-protocol.md)";
}

namespace {

struct MethodRow {
    const char* method;
    const char* params;
    const char* description;
};

constexpr std::array<MethodRow, 27> kMethods{{
    {"cmdline.input", "{text}",
     "Type a line at the command line exactly like a user (commands, prompts, keywords; empty = "
     "Enter)."},
    {"cmdline.script", "{text}", "Run a multi-line script, like a .scr file."},
    {"cmdline.key", "{key: \"enter\"|\"escape\"}", "Press Enter or Escape at the command line."},
    {"cmdline.state", "", "Current prompt, keywords, accepted input kinds and history tail."},
    {"engine.execute", "{command, params}",
     "Run any command with JSON parameters. Never opens a dialog."},
    {"engine.commands", "",
     "Every command: id, label, menu path, shortcut, aliases, params doc, enabled."},
    {"drawing.inspect", "{entities?, limit?}",
     "Drawing summary and entities with handles and geometry."},
    {"ui.inspect", "",
     "UI state, canvas rect, view, cursor and snap, performance, keyboard focus, what the "
     "window's loop did before this frame."},
    {"ui.elements", "{label?, role?, focused?, window?}",
     "Visible controls seen in the last frame: widget id, rectangle, state, focus, window and "
     "whether they are cut off."},
    {"ui.menu.list", "", "The menu tree."},
    {"ui.menu.invoke", "{command}", "Invoke a menu item like a click (interactive)."},
    {"ui.pointer", "{x, y, space?, button?, action?}",
     "Click or move in the drawing area (world coordinates by default). Right button = Enter."},
    {"ui.click", "{x, y, button?, shift?, ctrl?, count?}",
     "Real click of the interface, in window points; count 2 is a double click."},
    {"ui.move", "{x, y}", "Real pointer move over the interface, in window points."},
    {"ui.drag", "{x, y, to: [x, y], button?}", "Real press, move and release."},
    {"ui.key", "{key, cmd?, shift?, alt?}", "Synthetic key press."},
    {"ui.text", "{text}", "Synthetic text input."},
    {"ui.set", "UiState fields", "Change UI state: palettes, toolbars, command line, theme…"},
    {"ui.resize", "{width, height}", "Resize the window."},
    {"ui.focus", "", "Activate the native window."},
    {"ui.screenshot", "{path?}",
     "PNG of a settled frame of the window, and what that frame shows (needs a presented "
     "frame)."},
    {"ui.render", "{path?, width?, height?, fit?}",
     "Headless render of the drawing; replies pngBase64."},
    {"app.open", "{path}", "Open a drawing."},
    {"app.save", "{path?}", "Save the drawing (Save As with a path)."},
    {"app.quit", "", "Quit without the unsaved-changes prompt."},
    {"control.methods", "", "This list."},
    {"ping", "", "Replies \"pong\"."},
}};

// The command named by a text `command`, else a text `id`.
std::optional<std::string> command_of(const json& params) {
    if (auto c = text_param(params, "command")) return c;
    return text_param(params, "id");
}

// The command-line state with what the action printed, and its error.
json with_output(const CadApp& app, std::uint64_t before, std::optional<std::string> error) {
    json state = cmdline_state(app);
    if (!state.is_object()) return state;
    state["output"] = output_since(app, before);
    if (error) state["error"] = std::move(*error);
    return state;
}

// While a command of a control request runs: no file dialog opens.
struct ControlCall {
    CadApp& app;
    bool was;
    explicit ControlCall(CadApp& a) : app(a), was(std::exchange(a.control_call, true)) {}
    ControlCall(const ControlCall&) = delete;
    ControlCall& operator=(const ControlCall&) = delete;
    ~ControlCall() { app.control_call = was; }
};

// A command run for a control request. When its work goes on between frames
// (a script, a Lisp program), the reply waits for the answer it leaves.
ControlOutcome run_for_request(CadApp& app, std::string_view id, const json& args) {
    app.session.deferred.reset();
    RunResult r = [&] {
        const ControlCall call(app);
        return app.run(id, args);
    }();
    zendral_engine::DeferredAnswer answer = std::exchange(app.session.deferred, nullptr);
    if (!answer || !r) return wrap(r);
    return control::DeferredReply{[answer](CadApp&) -> std::optional<JsonBox> {
        if (!*answer) return std::nullopt;
        const zendral_engine::EngineResult<zendral_engine::JsonValue>& done = **answer;
        return done ? ok(done->get()) : err(done.error().text());
    }, {}};
}

// A DWG file is converted by a program of its own, which may take minutes:
// it is opened in the background, as the interface opens files, and the
// reply waits for the drawing while the window goes on answering.
ControlOutcome open_in_background(CadApp& app, const std::string& path) {
    auto answer = std::make_shared<std::optional<RunResult>>();
    app.open_answers.emplace_back(path, answer);
    app.open_path(path);
    // The job just started: a request that gives up stops its conversion,
    // whose converter and temporary folder would otherwise stay for minutes.
    std::shared_ptr<std::atomic<bool>> cancel;
    if (!app.opening.jobs.empty() && app.opening.jobs.back().path == path)
        cancel = app.opening.jobs.back().cancel;
    return control::DeferredReply{
        [answer](CadApp&) -> std::optional<JsonBox> {
            if (!*answer) return std::nullopt;
            const RunResult& done = **answer;
            return done ? ok(done->get()) : err(done.error());
        },
        [cancel](CadApp&) {
            if (cancel) cancel->store(true, std::memory_order_release);
        }};
}

ControlOutcome engine_execute(CadApp& app, const json& params) {
    const auto id = command_of(params);
    if (!id) return err("missing `command`");
    json args = json::object();
    if (const auto it = params.find("params"); it != params.end() && !it->is_null()) args = *it;
    // OPEN of a DWG file converts it in the background, as app.open does.
    if (*id == "open" && args.is_object()) {
        const auto path = args.find("path");
        if (path != args.end() && path->is_string() && args.size() == 1 &&
            opening::is_dwg_file(path->get<std::string>()))
            return open_in_background(app, path->get<std::string>());
    }
    return run_for_request(app, *id, args);
}

// The reply of `cmdline.script`: what it printed and the state after it; a
// script that goes on between frames answers at its end.
ControlOutcome cmdline_script(CadApp& app, const json& params) {
    const std::uint64_t echoes = app.session.echoes;
    auto r = app.session.script(text_param(params, "text").value_or(""));
    if (!r) return err(r.error().text());
    if (!app.session.script_feed)
        return ok(json{{"output", output_since(app, echoes)}, {"state", cmdline_state(app)}});
    auto ended = std::make_shared<std::optional<zendral_engine::EngineResult<void>>>();
    app.session.script_feed->on_end = [ended](zendral_engine::Session&,
                                              const zendral_engine::EngineResult<void>& fed) {
        *ended = fed;
    };
    return control::DeferredReply{[ended, echoes](CadApp& a) -> std::optional<JsonBox> {
        if (!*ended) return std::nullopt;
        if (!**ended) return err((*ended)->error().text());
        return ok(json{{"output", output_since(a, echoes)}, {"state", cmdline_state(a)}});
    }, {}};
}

JsonBox cmdline_key(CadApp& app, const json& params) {
    const std::uint64_t before = app.session.echoes;
    std::string key = text_param(params, "key").value_or("enter");
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::optional<std::string> error;
    if (key == "esc" || key == "escape") {
        // Escape stops the drawings being opened and the files being written
        // before anything else.
        const bool opening = app.opening.cancel();
        const bool writing = app.session.writes.cancel(app.session);
        if (!opening && !writing) app.session.escape();
    } else if (hatchdlg::holds_enter(app)) {
        // The hatch dialog holds back the Enter that would repeat a command.
    } else if (cmdline::idle(app.session)) {
        // The repeat goes through the interface gate, as the keyboard's
        // Enter does: a command repeats through its dialog.
        if (auto r = app.run_cmdline("", true); !r) error = r.error();
    } else if (auto r = app.session.input(zendral_engine::Input{zendral_engine::Input::Enter{}});
               !r) {
        error = r.error().text();
        app.session.echo(*error);
    }
    return ok(with_output(app, before, std::move(error)));
}

JsonBox ui_set(CadApp& app, const json& params) {
    json state = to_json(app.ui_state);
    if (!state.is_object()) state = json::object();
    if (params.is_object()) {
        for (const auto& [k, v] : params.items()) state[k] = v;
    }
    auto read = ui_state_from_json(state);
    if (!read) return err(read.error());
    if (auto problem = docking::Workspace::validate(read->docking)) return err(*problem);
    app.ui_state = std::move(*read);
    return ok(to_json(app.ui_state));
}

JsonBox drawing_inspect(CadApp& app, const json& params) {
    auto r = app.session.execute("drawing.inspect", params);
    if (!r) return err(r.error().text());
    return ok(r->get());
}

JsonBox reply_of(const Reply& r) {
    return r ? ok(*r) : err(r.error());
}

} // namespace

JsonBox methods_json() {
    json out = json::array();
    for (const MethodRow& row : kMethods) {
        out.push_back(
            {{"description", row.description}, {"method", row.method}, {"params", row.params}});
    }
    return JsonBox(std::move(out));
}

JsonBox all_commands(const CadApp& app) {
    json out = json::array();
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs()) {
        out.push_back(spec.info(app.session).get());
    }
    for (const menus::UiCommand& row : menus::ui_commands()) {
        json menu = json::array();
        for (std::string_view text : row.menu) menu.push_back(text);
        out.push_back({{"enabled", true},
                       {"id", row.id},
                       {"label", row.label},
                       {"menu", std::move(menu)},
                       {"shortcut",
                        row.shortcut ? json(menus::shortcut_label(*row.shortcut)) : json(nullptr)},
                       {"ui", true}});
    }
    return JsonBox(std::move(out));
}

json menu_json(const menus::Entry& entry) {
    return std::visit(
        zendral_base::Overloaded{
            [](const menus::Item& item) {
                return json{{"command", item.command},
                            {"enabled", item.enabled},
                            {"label", item.label},
                            {"shortcut", item.shortcut ? json(*item.shortcut) : json(nullptr)}};
            },
            [](const menus::Submenu& sub) {
                json children = json::array();
                for (const menus::Entry& child : sub.children) children.push_back(menu_json(child));
                return json{{"children", std::move(children)}, {"label", sub.label}};
            }},
        entry.v);
}

json cmdline_state(const CadApp& app) {
    const zendral_engine::Session& s = app.session;
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    json out = json::object();
    out["prompt"] = s.prompt_text();
    out["running"] = s.running ? json(s.running->name) : json(nullptr);
    out["keywords"] = prompt ? json(prompt->keywords) : json::array();
    if (prompt) {
        const zendral_engine::Accept& a = prompt->accept;
        out["accept"] = {{"enter", a.enter},
                         {"number", a.number},
                         {"point", a.point},
                         {"select", a.select},
                         {"text", a.text}};
    } else {
        out["accept"] = nullptr;
    }
    out["buffer"] = input_buffer(app);
    const auto& h = s.history;
    const std::size_t from = h.size() > 20 ? h.size() - 20 : 0;
    out["history"] = english_lines(s, from);
    // The same lines as the command line shows them, in the interface's
    // language.
    out["historyShown"] =
        std::vector<std::string>(h.begin() + static_cast<std::ptrdiff_t>(from), h.end());
    out["historyExpanded"] = history_expanded(app);
    return out;
}

namespace {

// The methods that run while a modal window is open: they read, picture, feed
// the window, resize or focus it, or quit.
bool runs_under_modal(std::string_view m) {
    static constexpr std::string_view kRun[] = {"ping",
                                                "control.methods",
                                                "cmdline.state",
                                                "engine.commands",
                                                "drawing.inspect",
                                                "document.inspect",
                                                "ui.inspect",
                                                "ui.elements",
                                                "ui.menu.list",
                                                "ui.click",
                                                "ui.move",
                                                "ui.drag",
                                                "ui.key",
                                                "ui.text",
                                                "ui.resize",
                                                "ui.focus",
                                                "ui.screenshot",
                                                "ui.render",
                                                "app.quit"};
    return std::find(std::begin(kRun), std::end(kRun), m) != std::end(kRun);
}

} // namespace

ControlOutcome handle(CadApp& app, Frame& frame, const ControlRequest& request, bool modal) {
    const std::string& m = request.method;
    // "params": null is no parameters, as a request without them: it never
    // reaches a command as the null that asks for a dialog.
    static const json kNoParams = json::object();
    const json& p = request.params.get().is_null() ? kNoParams : request.params.get();
    if (modal && !runs_under_modal(m)) {
        const bool known =
            m == "command" || std::any_of(kMethods.begin(), kMethods.end(),
                                          [&](const MethodRow& r) { return m == r.method; });
        if (known) return err(kModalOpen);
    }

    if (m == "ping") return ok("pong");
    if (m == "cmdline.input") {
        const std::uint64_t before = app.session.echoes;
        // The typed text is read where the request holds it: it may be
        // millions of characters long.
        const auto text = p.is_object() ? p.find("text") : p.end();
        const std::string_view line = text != p.end() && text->is_string()
                                          ? std::string_view(text->get_ref<const std::string&>())
                                          : std::string_view();
        auto r = app.run_cmdline(line);
        return ok(with_output(app, before, r ? std::nullopt : std::optional(r.error())));
    }
    if (m == "cmdline.script") return cmdline_script(app, p);
    if (m == "cmdline.key") return cmdline_key(app, p);
    if (m == "cmdline.state") return ok(cmdline_state(app));
    if (m == "engine.execute" || m == "command") return engine_execute(app, p);
    if (m == "engine.commands") return ok(all_commands(app).get());
    if (m == "drawing.inspect" || m == "document.inspect") return drawing_inspect(app, p);
    if (m == "ui.inspect") return inspect(app, frame);
    if (m == "ui.elements") return ok(elements(p, focused_widget()));
    if (m == "ui.menu.list") {
        json list = json::array();
        for (const menus::Menu& menu : menus::tree(app)) {
            json children = json::array();
            for (const menus::Entry& entry : menu.entries) children.push_back(menu_json(entry));
            list.push_back({{"children", std::move(children)}, {"label", menu.heading}});
        }
        return ok(list);
    }
    if (m == "ui.menu.invoke") {
        const auto id = command_of(p);
        if (!id) return err("missing `command`");
        clear_input_buffer(app);
        app.start(*id);
        return ok(cmdline_state(app));
    }
    if (m == "ui.pointer") return reply_of(pointer(app, p));
    if (m == "ui.click") return reply_of(click(app, p));
    if (m == "ui.move") return reply_of(move(app, p));
    if (m == "ui.drag") return reply_of(drag(app, p));
    if (m == "ui.key") return reply_of(key(app, p));
    if (m == "ui.text") return reply_of(text(app, p));
    if (m == "ui.set") return ui_set(app, p);
    if (m == "ui.resize") {
        const auto w = number_param(p, "width");
        const auto h = number_param(p, "height");
        if (!w || !h) return err("missing width/height");
        // The window framework takes whole points; a size it cannot take
        // is refused rather than ignored.
        const auto fits = [](double v) { return v >= 1.0 && v <= kMaxWindowSide; };
        if (!fits(*w) || !fits(*h)) return err(kBadWindowSize);
        frame.inner_size = std::pair{static_cast<float>(*w), static_cast<float>(*h)};
        return ok(nullptr);
    }
    if (m == "ui.focus") {
        frame.focus = true;
        return ok(nullptr);
    }
    if (m == "ui.screenshot") {
        auto path = path_param(p);
        if (!path) return err(path.error());
        if (*path) {
            if (auto bad = not_png(**path)) return err(*bad);
        }
        return DeferredShot{std::move(*path)};
    }
    if (m == "ui.render") return render(app, p);
    if (m == "app.open") {
        const auto path = path_param(p);
        if (!path) return err(path.error());
        if (!*path) return err("missing path");
        if (opening::is_dwg_file(**path)) return open_in_background(app, **path);
        return run_for_request(app, "open", json{{"path", **path}});
    }
    if (m == "app.save") {
        const auto path = path_param(p);
        if (!path) return err(path.error());
        return run_for_request(app, *path ? "saveas" : "qsave", p);
    }
    if (m == "app.quit") {
        app.quit_requested = true;
        app.close_allowed = true;
        frame.close = true;
        return ok(nullptr);
    }
    if (m == "control.methods") return ok(methods_json().get());
    return err(unknown_method(m));
}

} // namespace control
} // namespace zendral_ui
