#include "zendral_ui/app.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include "app/closing.hpp"
#include "app/dwg_file.hpp"
#include "app/replacing.hpp"
#include "chrome/chrome.hpp"
#include "chrome/theme_fonts.hpp"
#include "dialogs/hatchdlg.hpp"
#include "dialogs/text_focus.hpp"
#include "docking/docking_command.hpp"
#include "i18n/echo_text.hpp"
#include "menus/shortcuts.hpp"
#include "palettes/patterns.hpp"
#include "plot/exchange.hpp"
#include "plot/plot_dialog.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/log.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/siphash.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/blockedit/blockedit.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_fonts/ttf.hpp"
#include "zendral_model/dynblock_grips.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_ui/app/autosave.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/dialogs/dialog_host.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/mtext/mtext_editor.hpp"

namespace zendral_ui {

namespace {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;
using zendral_base::fail;
using zendral_base::JsonBox;

constexpr std::size_t kMaxRecent = 9;
// A screenshot shows the first settled frame at least three frames after its
// request (new windows find their size and place over their first frames).
// The grace only keeps a request from waiting for ever on a frame that never
// settles; then the image of whatever frame comes is sent, and the reply says
// it was not settled. The deadline is for the image itself, after the grace.
constexpr std::uint32_t kShotMinFrames = 3;
constexpr double kShotSettleGraceMs = 6000.0;
constexpr double kShotDeadlineMs = 8000.0;
// The frames whose records are kept: an image arrives one frame after the
// frame it shows.
constexpr std::size_t kShownFramesKept = 8;

// Splits at Unicode white space, skipping empty pieces: the first word and
// the rest after it, its leading white space removed.
std::pair<std::string_view, std::string_view> first_word(std::string_view line) {
    std::size_t pos = 0;
    std::size_t start = std::string_view::npos;
    while (pos < line.size()) {
        const std::size_t at = pos;
        // An ASCII byte is a character of its own, told without decoding.
        char32_t cp = static_cast<unsigned char>(line[pos]);
        if (cp < 0x80)
            ++pos;
        else
            cp = utf8::decode(line, pos);
        const bool white = utf8::is_white_space(cp);
        if (start == std::string_view::npos) {
            if (!white) start = at;
        } else if (white) {
            return {line.substr(start, at - start), utf8::trim_start(line.substr(at))};
        }
    }
    if (start == std::string_view::npos) return {{}, {}};
    return {line.substr(start), {}};
}

// The history shows an error as the user reads it, in the interface's
// language; callers over the control channel keep its text.
void echo_error(zendral_engine::Session& session, const zendral_engine::EngineError& error) {
    session.echo(error);
}

} // namespace

double now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0.0;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

CadApp CadApp::make(zendral_engine::Session session, Services services) {
    CadApp app;
    app.session = std::move(session);
    // What the session echoes for the user is shown in the interface's
    // language as it stands when the line is echoed.
    app.session.translate = &i18n::echo_text;
    app.services = std::move(services);
    app.canvas.start_grip_edit = [](zendral_engine::Session& s, std::vector<canvas::GripRef> grips) {
        return s.start_grip_edit(std::move(grips));
    };
    app.canvas.dyn_services.grips = &zendral_model::dynblock::grips::grips;
    app.canvas.dyn_services.start_drag = [](zendral_engine::Session& s, zendral_model::Handle h,
                                            std::int32_t node, zendral_model::dynblock::GripPart part) {
        return s.start_dyn_grip(h, node, part);
    };
    app.canvas.dyn_services.properties = &zendral_model::dynblock::reference::custom_properties;
    return app;
}

void CadApp::set_status(std::string text) {
    status = Status{std::move(text), now_ms()};
}

std::filesystem::path CadApp::dialog_folder() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (session.has_document()) {
        const std::optional<std::string>& file = session.docs[session.current].path;
        if (file && !file->empty()) {
            const fs::path folder = fs::path(*file).parent_path();
            if (!folder.empty() && fs::is_directory(folder, ec)) return folder;
        }
    }
    if (!ui_state.lastFolder.empty() && fs::is_directory(ui_state.lastFolder, ec))
        return fs::path(ui_state.lastFolder);
    return {};
}

namespace {

// The folder of a path a file dialog gave, as the workspace file keeps it.
std::string folder_of(const std::string& path) {
    return utf8::lossy(std::filesystem::path(path).parent_path().native());
}

} // namespace

std::optional<std::string> CadApp::ask_open() {
    if (file_dialog_hold) {
        file_dialog_hold->asked = true;
        return std::nullopt;
    }
    std::optional<std::string> path = services.open_dialog(dialog_folder());
    if (path) ui_state.lastFolder = folder_of(*path);
    return path;
}

std::optional<std::string> CadApp::ask_open(const std::vector<BrowserFilter>& types) {
    if (!services.open_typed_dialog) return ask_open();
    if (file_dialog_hold) {
        file_dialog_hold->asked = true;
        return std::nullopt;
    }
    std::optional<std::string> path = services.open_typed_dialog(dialog_folder(), types);
    if (path) ui_state.lastFolder = folder_of(*path);
    return path;
}

std::optional<std::string> CadApp::ask_template() {
    if (!services.template_dialog) return ask_open();
    if (file_dialog_hold) {
        file_dialog_hold->asked = true;
        return std::nullopt;
    }
    const std::string current = zendral_engine::qnew_template();
    return services.template_dialog(current.empty() ? std::filesystem::path()
                                                    : std::filesystem::path(current).parent_path());
}

std::optional<std::string> CadApp::ask_save(
    std::string_view suggested,
    const SaveAttempt& save) {
    if (file_dialog_hold) {
        file_dialog_hold->asked = true;
        return std::nullopt;
    }
    std::optional<std::string> path = services.save_dialog(suggested, dialog_folder(), save);
    if (path) ui_state.lastFolder = folder_of(*path);
    return path;
}

std::optional<std::string> CadApp::ask_save(
    std::string_view suggested, const std::vector<BrowserFilter>& types,
    const SaveAttempt& save) {
    if (!services.save_typed_dialog) return ask_save(suggested, save);
    std::optional<std::string> path =
        services.save_typed_dialog(suggested, dialog_folder(), types, save);
    if (path) ui_state.lastFolder = folder_of(*path);
    return path;
}

void CadApp::remember_recent(const std::string& path) {
    auto& recent = ui_state.recentFiles;
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
}

std::string CadApp::language() const {
    const std::string code = i18n::resolve(ui_state.interfaceLanguage, system_languages);
    return theme::can_show(code) ? code : "en";
}

// --- Routing -----------------------------------------------------------------

namespace {

// The DWG file of a typed OPEN with its JSON arguments (`open {"path": …}`),
// which is converted in the background as the menu's Open converts it; none
// for any other line, which the command line runs as typed. A line typed
// while a script runs is refused there, as any other.
std::optional<std::string> typed_dwg_open(const zendral_engine::Session& session,
                                          std::string_view word, std::string_view rest) {
    if (session.script_feed || !utf8::ascii_iequal(word, "open") || !rest.starts_with('{'))
        return std::nullopt;
    const nlohmann::json args = nlohmann::json::parse(rest, nullptr, false);
    if (!args.is_object() || args.size() != 1) return std::nullopt;
    const auto path = args.find("path");
    if (path == args.end() || !path->is_string()) return std::nullopt;
    std::string p = path->get<std::string>();
    if (p.empty() || !opening::is_dwg_file(p)) return std::nullopt;
    return p;
}

} // namespace

RunResult CadApp::run(std::string_view name, const nlohmann::json& args) {
    if (auto answer = menus::run_ui_command(*this, name, args)) return std::move(*answer);
    auto outcome = session.execute(name, args);
    if (!outcome) {
        echo_error(session, outcome.error());
        return fail(outcome.error().text());
    }
    for (std::string& line : message_lines(outcome->get())) session.echo(std::move(line));
    return std::move(*outcome);
}

void CadApp::start(std::string_view name) {
    if (menus::run_ui_command(*this, name, nullptr)) return;
    if (auto r = session.pick(name); !r) echo_error(session, r.error());
}

zendral_base::Result<void, std::string> CadApp::run_cmdline(std::string_view line,
                                                            bool at_blank) {
    // What runs for the typed line runs as typed (see `typed_call`).
    const bool typed_before_call = std::exchange(typed_call, true);
    struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{typed_call, typed_before_call};
    const bool lisp_waiting = session.lisp.request_prompt && session.lisp.request_prompt(session);
    // An empty line is Enter, which repeats nothing while the hatch dialog
    // waits.
    if (utf8::trim(line).empty() && !lisp_waiting && hatchdlg::holds_enter(*this)) return {};
    const std::optional<TypedWord> typed_before = std::exchange(typed_word, std::nullopt);
    if (!session.running && !lisp_waiting) {
        // Enter (or a blank) after a word whose file dialog was held back
        // opens that dialog now.
        if (typed_before && typed_before->file_dialog_held && utf8::trim(line).empty()) {
            (void)menus::run_ui_command(*this, utf8::ascii_lower(typed_before->name), nullptr);
            return {};
        }
        if (const std::string_view object = utf8::trim(line);
            typed_before && object.starts_with('{')) {
            if (typed_before->dialog_opened && ui_state.dialog == typed_before->dialog_opened)
                ui_state.dialog = typed_before->dialog_before;
            return run_cmdline(typed_before->name + " " + std::string(object));
        }
        const auto [word, rest] = first_word(line);
        if (!word.empty() && !(!rest.empty() && rest.front() == '{')) {
            const std::string name = utf8::ascii_lower(word);
            std::optional<std::string> dialog_before = ui_state.dialog;
            // At the blank after a word alone, a file dialog would open
            // before the next key and take what follows, a JSON object of
            // arguments too: the dialog waits for that key instead.
            if (at_blank && rest.empty()) file_dialog_hold = FileDialogHold{};
            const bool claimed = menus::run_ui_command(*this, name, nullptr).has_value();
            const bool held = file_dialog_hold && file_dialog_hold->asked;
            file_dialog_hold.reset();
            if (claimed || held) {
                // A command that opened its dialog was started all the same:
                // Enter repeats it.
                if (zendral_engine::find_command(name) != nullptr) session.last_command = name;
                if (rest.empty()) {
                    std::optional<std::string> opened;
                    if (ui_state.dialog != dialog_before) opened = ui_state.dialog;
                    typed_word =
                        TypedWord{std::string(word), std::move(dialog_before), opened, held};
                }
                if (held)
                    set_status(utf8::ascii_upper(word) +
                               ": press Enter for the file dialog, or type the arguments "
                               "as a JSON object");
                return {};
            }
        }
        // Enter repeats the last command started, through its dialog when it
        // has one. The Enter key does not reopen a file dialog: an Enter
        // that reaches the command line as such a dialog closes would open
        // it again; the command repeats at the command line instead.
        if (word.empty() && session.last_command) {
            if (at_blank) file_dialog_hold = FileDialogHold{};
            const bool claimed =
                menus::run_ui_command(*this, *session.last_command, nullptr).has_value();
            const bool held = file_dialog_hold && file_dialog_hold->asked;
            file_dialog_hold.reset();
            if (claimed && !held) return {};
        }
        if (auto dwg = typed_dwg_open(session, word, rest)) {
            open_path(*dwg);
            return {};
        }
    }
    if (auto r = session.cmdline(line); !r) {
        echo_error(session, r.error());
        return fail(r.error().text());
    }
    return {};
}

void CadApp::load_lisp(const std::string& path, const std::string& source) {
    if (auto r = session.lisp_load(path, source, false); !r) echo_error(session, r.error());
}

bool is_lisp_path(std::string_view path) {
    const fs::path name = fs::path(std::string(path)).filename();
    if (name.empty() || name == "." || name == "..") return false;
    const std::string n = name.string();
    const std::size_t dot = n.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return utf8::ascii_lower(n.substr(dot + 1)) == "lsp";
}

void CadApp::open_path(const std::string& path) {
    if (!is_lisp_path(path)) {
        opening.start(path);
        return;
    }
    // A Lisp program is read whole, at most 64 MiB of it, and only from a
    // regular file: a FIFO or device would stall or flood the interface.
    constexpr std::uint64_t kLispFileLimit = std::uint64_t{64} << 20;
    auto text = zendral_base::disk::read_regular_file(path, kLispFileLimit);
    if (!text) {
        const std::string message = "APPLOAD: can't read " + path;
        session.echo(message);
        set_status(message);
        return;
    }
    load_lisp(path, zendral_base::utf8::lossy(*text));
}

std::vector<InputEvent> take_injected_batch(std::vector<InputEvent>& queue) {
    std::vector<InputEvent> batch;
    if (queue.empty()) return batch;
    const InputEvent& first = queue.front();
    std::size_t count = 0;
    if (const auto* move = std::get_if<PointerMove>(&first)) {
        batch.push_back(PointerMove{move->pos});
        batch.push_back(ModifierState{});
        count = 1;
    } else if (const auto* button = std::get_if<PointerButton>(&first)) {
        batch.push_back(PointerMove{button->pos});
        batch.push_back(ModifierState{button->mods});
        count = 1;
    } else {
        count = queue.size();
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const auto* key = std::get_if<KeyEvent>(&queue[i]);
            if (key != nullptr && !key->pressed) {
                count = i + 1;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) batch.push_back(std::move(queue[i]));
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    return batch;
}

void CadApp::note_painted() {
    // The GL paint runs after the frame's record is made: a frame that
    // showed a picture still being drawn over frames, with the last whole one
    // in its place, did not show the drawing as it stands.
    if (const auto& res = canvas.gpu_resources;
        res && res->unfinished_frame != 0 && res->unfinished_frame == res->frames) {
        canvas.stretched = true;
        if (!shown_frames.empty() && shown_frames.back().canvas) shown_frames.back().stretched = true;
    }
}

namespace {

// Whether a drop-down list or a menu is open in front (a modal prompt on top
// is neither).
bool popup_in_front() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->OpenPopupStack.Size == 0) return false;
    const ImGuiWindow* top = g->OpenPopupStack.back().Window;
    return top == nullptr || (top->Flags & ImGuiWindowFlags_Modal) == 0;
}

// The toolkit moves through a menu or a drop-down list with the keyboard
// (the arrows move the highlight and open or close submenus; Enter or Space
// picks) only while one is open in front: elsewhere the arrows and Enter are
// the command line's. Set before the frame begins, it also tells the frame
// that a menu was in front when it began.
void menu_keyboard(bool on) {
    if (ImGui::GetCurrentContext() == nullptr) return;
    ImGuiIO& io = ImGui::GetIO();
    const bool was = (io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) != 0;
    if (on == was) return;
    if (on) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
        // No keyboard highlight is left on the window the menu went back to.
        ImGui::GetCurrentContext()->NavDisableHighlight = true;
    }
}

bool menu_keyboard_on() {
    return ImGui::GetCurrentContext() != nullptr &&
           (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) != 0;
}

bool menu_key(Key key) {
    switch (key) {
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
    case Key::Home:
    case Key::End:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Enter:
    case Key::KeypadEnter:
    case Key::Space:
        return true;
    default:
        return false;
    }
}

// Left closes the submenu in front and goes back to its entry in the menu
// that opened it. The toolkit does so by itself only for a submenu of a
// submenu; a menu of the menu bar is left to the bar, whose Left moves to
// the menu beside it.
void close_submenu_in_front() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    const int open = g->OpenPopupStack.Size;
    if (open < 2) return;
    ImGuiWindow* top = g->OpenPopupStack[open - 1].Window;
    const ImGuiWindow* under = g->OpenPopupStack[open - 2].Window;
    if (top == nullptr || under == nullptr || g->NavWindow != top) return;
    if ((top->Flags & ImGuiWindowFlags_ChildMenu) == 0) return;
    if ((under->Flags & ImGuiWindowFlags_Modal) != 0) return;
    ImGui::ClosePopupToLevel(open - 1, true);
    ImGui::NavMoveRequestCancel();
}

// The keys that move through the menu in front and pick from it are the
// menu's: the command line behind does not recall its lines, submit or
// repeat a command with them.
void menu_keys_front(Frame& frame) {
    if (!menu_keyboard_on()) return;
    const bool left = std::any_of(frame.input.events.begin(), frame.input.events.end(),
                                  [](const InputEvent& e) {
                                      const auto* k = std::get_if<KeyEvent>(&e);
                                      return k != nullptr && k->pressed && k->key == Key::Left;
                                  });
    if (left) close_submenu_in_front();
    std::erase_if(frame.input.events, [](const InputEvent& e) {
        if (const auto* k = std::get_if<KeyEvent>(&e)) return menu_key(k->key);
        if (const auto* t = std::get_if<TextInput>(&e)) return t->text == " ";
        return false;
    });
}

} // namespace

void CadApp::raw_input_hook(RawInput& raw) {
    menu_keyboard(popup_in_front());
    note_painted();
    if (frame_cap) frame_cap->wait();
    const bool typing = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput;
    std::vector<InputEvent> injected = take_injected_batch(injected_events);
    // A synthetic Ctrl+C, X or V is the system's copy, cut or paste, as the
    // window reports a real one; the paste reads the pasteboard through the
    // toolkit (the system's in the window, the toolkit's own elsewhere).
    if (!typing) {
        add_clipboard_events(injected, menus::apple_keys(), [] {
            const char* text =
                ImGui::GetCurrentContext() != nullptr ? ImGui::GetClipboardText() : nullptr;
            return std::string(text != nullptr ? text : "");
        });
    }
    for (InputEvent& e : injected) raw.events.push_back(std::move(e));
    // Tab belongs to the command line unless a text field is being edited or
    // is opening.
    if (!typing && !text_focus::holding()) cmdline::capture_tab(raw.events);
}

// --- Opening -----------------------------------------------------------------

void CadApp::finish_opening() {
    for (auto& [path, read] : opening.poll()) {
        // A control request that waits for this opening gets its outcome.
        const auto waiting =
            std::find_if(open_answers.begin(), open_answers.end(),
                         [&, p = path](const auto& answer) { return answer.first == p; });
        RunResult outcome = fail(std::string());
        if (!read) {
            outcome = fail(read.error());
        } else {
            auto adopted = (*read)(session);
            if (adopted) {
                outcome = std::move(*adopted);
            } else {
                outcome = fail(adopted.error().text());
            }
        }
        if (!outcome) session.echo(outcome.error());
        if (waiting != open_answers.end()) {
            *waiting->second = outcome;
            open_answers.erase(waiting);
        }
        opened(std::move(outcome));
    }
}

void CadApp::opened(RunResult outcome) {
    namespace zlog = zendral_base::log;
    if (!outcome) {
        zlog::warn("zendral_ui::opening", outcome.error());
        set_status(outcome.error());
        return;
    }
    ui_state.startTab = false;
    canvas.zoom_extents_pending = true;
    const nlohmann::json& value = outcome->get();
    if (value.is_object()) {
        const auto index = value.find("index");
        if (index != value.end() && index->is_number_integer() && index->get<std::int64_t>() >= 0) {
            const auto i = static_cast<std::size_t>(index->get<std::int64_t>());
            // A drawing authored as a dynamic block offers to open itself in
            // the block editor.
            if (i < session.docs.size() && session.docs[i].drawing &&
                zendral_engine::blockedit::has_dynamic_data(*session.docs[i].drawing,
                                                            "*Model_Space"))
                ui_state.dialog = "authoring";
            if (i < session.docs.size() && session.docs[i].path) {
                remember_recent(*session.docs[i].path);
                ui_state.lastFolder = folder_of(*session.docs[i].path);
                zlog::info("zendral_ui::opening", "opened " + *session.docs[i].path);
            }
        }
        const auto warnings = value.find("warnings");
        if (warnings != value.end() && warnings->is_array() && !warnings->empty() &&
            warnings->front().is_string())
            set_status(warnings->front().get<std::string>());
    }
}

// --- Screenshots -------------------------------------------------------------

void CadApp::record_frame(const Frame& frame, bool modal) {
    ShownFrame shown;
    shown.frame = frame.input.frame;
    shown.modal = modal;
    shown.input_waiting = !injected_events.empty() || frame.input.held_back > 0;
    // A modal window's frame shows that window alone; a main frame shows the
    // canvas when this frame drew the drawing on it.
    if (!modal && canvas.drawn_frame == frame.input.frame && canvas.view &&
        session.has_document()) {
        shown.canvas = canvas.view;
        shown.document = session.current;
        shown.revision = session.docs[session.current].revision;
        shown.list_current = canvas.list_current;
        shown.stretched = canvas.stretched;
    }
    shown_frames.push_back(std::move(shown));
    while (shown_frames.size() > kShownFramesKept) shown_frames.pop_front();
}

const ShownFrame* CadApp::shown_frame(std::uint64_t number) const {
    for (const ShownFrame& f : shown_frames)
        if (f.frame == number) return &f;
    return nullptr;
}

bool CadApp::last_frame_settled() const {
    return shown_frames.empty() || shown_frames.back().settled();
}

void CadApp::collect_screenshots(Frame& frame, double now) {
    if (pending_shots.empty()) return;
    for (const InputEvent& e : frame.input.events) {
        const auto* shot = std::get_if<Screenshot>(&e);
        if (shot == nullptr) continue;
        const auto it = std::find_if(pending_shots.begin(), pending_shots.end(),
                                     [&](const PendingShot& p) { return p.id == shot->id; });
        if (it == pending_shots.end()) continue;
        // The frame was judged by the one before it; a request answered
        // meanwhile, or a background build started in it, can still leave
        // it unsettled. Then a later frame is asked for.
        const ShownFrame* shown = shown_frame(shot->frame);
        if (shown != nullptr && !shown->settled() && now < it->asked + kShotSettleGraceMs) {
            shot_queue.push_back(QueuedShot{it->id, it->asked, kShotMinFrames});
            continue;
        }
        PendingShot entry = std::move(*it);
        pending_shots.erase(it);
        JsonBox reply = control::save_screenshot(*shot, entry.path);
        nlohmann::json& body = reply.get();
        if (body.value("ok", false) && body.contains("result"))
            body["result"]["shows"] = shown ? control::shown_json(*shown) : nlohmann::json(nullptr);
        entry.reply.send(std::move(reply));
    }
    std::vector<PendingShot> kept;
    for (PendingShot& p : pending_shots) {
        if (p.deadline <= now) {
            p.reply.send(JsonBox(nlohmann::json{
                {"ok", false},
                {"error",
                 "no frame was presented (screen locked or window hidden); use ui.render"}}));
        } else {
            kept.push_back(std::move(p));
        }
    }
    pending_shots = std::move(kept);
}

void CadApp::issue_screenshots(Frame& frame, double now, bool settled) {
    std::vector<QueuedShot> kept;
    for (QueuedShot q : shot_queue) {
        ++q.frames;
        const bool ready =
            q.frames >= kShotMinFrames && (settled || now >= q.time + kShotSettleGraceMs);
        if (ready) {
            frame.screenshots.push_back(q.id);
        } else {
            kept.push_back(q);
        }
    }
    shot_queue = std::move(kept);
}

// --- Housekeeping ------------------------------------------------------------

bool CadApp::has_unsaved() const {
    return std::any_of(session.docs.begin(), session.docs.end(),
                       [](const zendral_engine::DocState& d) { return d.is_dirty(); });
}

// --- Frame -------------------------------------------------------------------

namespace {

// Closes the drop-down list or menu open in front, if any, with the submenus
// it opened: everything stacked above the last modal prompt, which stays.
bool close_front_popup() {
    if (!popup_in_front()) return false;
    ImGuiContext* g = ImGui::GetCurrentContext();
    int level = g->OpenPopupStack.Size;
    while (level > 0) {
        const ImGuiWindow* w = g->OpenPopupStack[level - 1].Window;
        if (w != nullptr && (w->Flags & ImGuiWindowFlags_Modal) != 0) break;
        --level;
    }
    ImGui::ClosePopupToLevel(level, true);
    return true;
}

// Escape closes what stands in front: the close prompt (as its Cancel), else
// a menu or a drop-down open over the canvas, the command line, the tabs,
// the menu bar or the dialog (the dialog keeps its unapplied choices), else
// the open dialog. The press is taken out of the frame, so the command line
// behind does not cancel its command as well.
void escape_front(CadApp& app, Frame& frame) {
    // The toolkit's own keyboard moves may have closed the menu on this
    // Escape already, as the frame began.
    const bool menu = popup_in_front() || menu_keyboard_on();
    const bool in_front = app.closing || app.replace_asked || app.ui_state.dialog ||
                          !app.recovery.empty() || menu;
    if (!in_front && app.opening.jobs.empty() && !app.session.writes.busy()) return;
    std::vector<InputEvent>& events = frame.input.events;
    const auto escape = std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
        const auto* key = std::get_if<KeyEvent>(&e);
        return key != nullptr && key->pressed && key->key == Key::Escape;
    });
    if (escape == events.end()) return;
    events.erase(escape);
    // With nothing in front, Escape stops the drawings being opened (a DWG
    // conversion ends at once; their failures come back as the reads end)
    // and the files being written that have not begun writing (nothing is
    // written).
    if (!in_front) {
        app.opening.cancel();
        (void)app.session.writes.cancel(app.session);
        frame.request_repaint();
        return;
    }
    // The recovery prompt stands in front of everything: Escape is its Later,
    // which keeps the files for the next start.
    const bool question = !app.recovery.empty() || app.closing.has_value() || app.replace_asked;
    if (!app.recovery.empty()) {
        app.recovery.clear();
    } else if (app.closing) {
        app.answer_close(CloseAnswer::Cancel);
    } else if (app.replace_asked) {
        app.answer_replace(false);
    } else if (close_front_popup() || menu) {
        // The dialog behind stays as it is.
    } else if (app.ui_state.dialog == "preview") {
        exchange::close(app, false); // drops the preview, back to the Plot dialog if it asked
    } else {
        app.ui_state.dialog.reset();
    }
    // The keys pressed with it were typed at the question too: the command
    // line, which reads the frame once the question has gone, never sees
    // them (an Enter there would start the last command again).
    if (question) {
        std::erase_if(events, [](const InputEvent& e) {
            return std::holds_alternative<KeyEvent>(e) || std::holds_alternative<TextInput>(e);
        });
    }
    frame.request_repaint();
}

} // namespace

bool CadApp::refresh_fonts(std::string_view typed) {
    // Installed again when the language changes, or when a drawing name or
    // typed text brings characters the script fonts were not baked with.
    bool new_characters = theme::want_characters(typed);
    for (const zendral_engine::DocState& doc : session.docs)
        new_characters = theme::want_characters(doc.name) || new_characters;
    const std::string lang = language();
    if (fonts_language == lang && !new_characters) return false;
    theme::install_fonts(ImGui::GetCurrentContext(), lang);
    fonts_language = lang;
    return true;
}

void CadApp::warm_up() {
    if (canvas.gpu && canvas.gpu_resources) gpu::warm_up(*canvas.gpu_resources);
    // This thread's first parallel loop joins it to the task scheduler,
    // which looks its stack up in the process's memory map (long, with the
    // GL driver's mappings) and starts the workers: done at rest, the first
    // read of a drawing, whose parallel loops run on this thread, does not
    // wait for that.
    tbb::parallel_for(0, 2, [](int) {}, tbb::simple_partitioner{});
}

void CadApp::prepare_fonts() {
    if (font_prep.joinable()) return;
    try {
        font_prep = std::jthread([] {
            pthread_setname_np(pthread_self(), "zendral-fonts");
            // The first lock scans the folders; the text of a drawing that
            // needs a font meanwhile waits for the scan, as it would have.
            try {
                zendral_fonts::ttf::prepare_fallback();
                (void)zendral_fonts::ttf::find(zendral_fonts::ttf::font_alt());
            } catch (...) {
                // Nothing is kept of a failed look: the first text looks again.
            }
        });
    } catch (const std::system_error& e) {
        // The first text finds the fonts itself.
        zendral_base::log::warn("zendral_ui::fonts", std::string("could not start the font thread (") +
                                                         e.what() + ")");
    }
}

namespace {

// Changes whenever a drawing, its selection, its views or the set of open
// drawings does; cheap enough for every frame (a few drawings open).
std::uint64_t edit_mark(const zendral_engine::Session& session) {
    zendral_base::SipHasher h;
    h.u64(session.docs.size());
    for (const zendral_engine::DocState& doc : session.docs) {
        h.u64(doc.id).u64(doc.revision);
        h.u64(reinterpret_cast<std::uintptr_t>(doc.drawing.get()));
        h.u64(doc.selection.size()).u64(reinterpret_cast<std::uintptr_t>(doc.selection.data()));
        h.u8(doc.layout.has_value()).text(doc.layout ? std::string_view(*doc.layout) : "");
        for (const auto& [space, view] : doc.views)
            h.f64(view.center.x).f64(view.center.y).f64(view.height);
    }
    return h.finish();
}

} // namespace

void CadApp::logic(Frame& frame) {
    const std::uint64_t mark_before = edit_mark(session);
    // Lisp: due start-up files, and a program that yielded its last frame;
    // then the next lines of a running script. Either keeps the frames
    // coming while it has work left.
    session.lisp_tick();
    session.script_tick();
    if (session.lisp_computing() || session.script_feed) frame.request_repaint(0.0);

    // Window close: unsaved drawings keep the window open while the prompt asks.
    if (frame.close_requested && !close_allowed && has_unsaved()) {
        request_quit();
        frame.cancel_close = true;
    }

    std::string typed;
    for (const InputEvent& ev : frame.input.events)
        if (const auto* t = std::get_if<TextInput>(&ev)) typed += t->text;
    if (refresh_fonts(typed)) frame.request_repaint();

    // Theme: both cells are written every frame; the toolkit's style only
    // when the theme or following the system changed.
    const bool follow = ui_state.theme == ThemePref::System;
    const bool light =
        ui_state.theme == ThemePref::Light || (follow && frame.system_light.value_or(false));
    const theme::Theme in_force = light ? theme::Theme::Light : theme::Theme::Dark;
    theme::ACTIVE = in_force;
    theme::CANVAS = canvas_settings();
    if (applied_theme == 2 || (applied_theme == 1) != light || follow != applied_follow_system) {
        theme::apply(ImGui::GetCurrentContext(), in_force, follow);
        applied_theme = light ? 1 : 0;
        applied_follow_system = follow;
    }

    // Animations: the toolkit has no animation of its own to switch.
    const bool animate = ui_state.animations == AnimationPref::On ||
                         (ui_state.animations == AnimationPref::System && system_animations != 0);
    applied_animations = animate ? 1 : 0;

    // Control requests, and the replies that waited for their work.
    answer_control(frame, false);
    answer_pending_calls();
    // A reply waiting for its work is asked again soon even where that work
    // ends without waking the window (its answer may be left after this
    // frame's turn to send it).
    if (!pending_calls.empty()) frame.request_repaint(0.1);

    // Opening (its progress window is drawn with the interface).
    finish_opening();
    // Files being written: the finished one's answer, and the next starts.
    // The status bar counts the seconds while one runs.
    if (session.writes.tick(session)) frame.request_repaint();
    if (session.writes.busy()) frame.request_repaint(0.25);
    // The close prompt waiting for its save goes on once the save answered.
    follow_close_save();

    if (!injected_events.empty()) frame.request_repaint();

    const double now = now_ms();
    collect_screenshots(frame, now);
    issue_screenshots(frame, now, last_frame_settled() && injected_events.empty());
    if (!shot_queue.empty() || !pending_shots.empty()) frame.request_repaint(0.016);

    gpu_fault_tick(frame);
    managers::plot_window_resume(*this);
    // A finished canvas pick brings the hatch dialog back in this frame.
    hatchdlg::resume(*this);
    autosave_tick(frame);

    escape_front(*this, frame);
    menu_keys_front(frame);
    menus::shortcuts(*this, frame);

    // Dropped files.
    std::vector<std::string> dropped;
    for (const InputEvent& e : frame.input.events)
        if (const auto* d = std::get_if<Dropped>(&e)) dropped.push_back(utf8::lossy(d->path));
    for (const std::string& path : dropped)
        if (!path.empty()) open_path(path);
    frame.edited = edit_mark(session) != mark_before;
}

void CadApp::ui(Frame& frame) {
    draw(frame);
}

void CadApp::answer_control(Frame& frame, bool modal) {
    // The receiver stays in place while requests run: one of them may open a
    // modal window, whose frames answer the requests that come meanwhile.
    while (control) {
        auto got = control->try_recv();
        if (got.state != zendral_base::RecvState::Value) break;
        ControlRequest req = std::move(*got.value);
        std::uint8_t waiting = 0;
        if (!req.state->compare_exchange_strong(waiting, 1)) continue; // abandoned
        auto reply = req.reply;
        auto handled = control::handle(*this, frame, req, modal);
        std::visit(zendral_base::Overloaded{
                       [&](OutgoingReply& value) { reply.send(std::move(value)); },
                       [&](control::DeferredShot& shot) {
                           const double now = now_ms();
                           const std::uint64_t id = ++next_shot_id;
                           shot_queue.push_back(QueuedShot{id, now, 0});
                           pending_shots.push_back(
                               PendingShot{id, std::move(shot.path), reply,
                                           now + kShotSettleGraceMs + kShotDeadlineMs, now});
                       },
                       [&](control::DeferredReply& later) {
                           pending_calls.push_back(PendingCall{std::move(later), reply});
                       }},
                   handled);
        frame.request_repaint();
    }
}

void CadApp::answer_pending_calls() {
    // Each reply whose work has ended goes; the others wait for a later frame.
    for (std::size_t i = 0; i < pending_calls.size();) {
        if (!pending_calls[i].reply.receiver_alive()) {
            // Nobody waits any more: the work is not left running for nothing.
            const control::DeferredReply abandoned = std::move(pending_calls[i].reply_when);
            pending_calls.erase(pending_calls.begin() + static_cast<std::ptrdiff_t>(i));
            if (abandoned.give_up) abandoned.give_up(*this);
            continue;
        }
        std::optional<JsonBox> answer = pending_calls[i].reply_when.poll(*this);
        if (!answer) {
            ++i;
            continue;
        }
        pending_calls[i].reply.send(std::move(*answer));
        pending_calls.erase(pending_calls.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CadApp::modal_input_hook(RawInput& raw) {
    menu_keyboard(popup_in_front());
    note_painted();
    // Only the channel's synthetic input: the modal window owns every key.
    for (InputEvent& e : take_injected_batch(injected_events)) raw.events.push_back(std::move(e));
}

void CadApp::modal_logic(Frame& frame) {
    // Requests see the controls of the frame drawn before; then the list
    // starts again for the modal window's drawing of this frame.
    answer_control(frame, true);
    // Replies of work that ended meanwhile (a render drawn off this thread)
    // go while the modal window stands.
    answer_pending_calls();
    control::begin_frame();
    if (!injected_events.empty()) frame.request_repaint();
    // Files are written on while a modal window is open, the save dialog's
    // own among them: their answers come in its frames.
    if (session.writes.tick(session)) frame.request_repaint();
    if (session.writes.busy()) frame.request_repaint(0.25);
    // A modal frame is read back as soon as it is drawn: its record is made
    // before the screenshots are asked for.
    record_frame(frame, true);
    const double now = now_ms();
    collect_screenshots(frame, now);
    issue_screenshots(frame, now, last_frame_settled());
    if (!shot_queue.empty() || !pending_shots.empty()) frame.request_repaint(0.016);
    if (quit_requested) frame.close = true;
}

void CadApp::draw(Frame& frame) {
    const auto t0 = std::chrono::steady_clock::now();
    control::begin_frame();
    // Every label of this frame is shown in the language in effect now, so
    // a changed preference shows from the next frame without a restart.
    i18n::set_current(language());
    opening.show(frame);

    // The toolbar takes the top edge first; the menu bar stands under it.
    chrome::title_and_toolbar(*this);
    // This system has no native menu bar, so the in-window one is always
    // shown, whatever inWindowMenu says.
    menus::menu_bar(*this);

    const ImGuiViewport* vp = ImGui::GetMainViewport();

    // The bars take their strips first; the central area is what they leave.
    const canvas::Rect central =
        chrome::bars(*this, frame,
                     {vp->WorkPos.x, vp->WorkPos.y, vp->WorkPos.x + vp->WorkSize.x,
                      vp->WorkPos.y + vp->WorkSize.y});

    ImGui::SetNextWindowPos(ImVec2(central.min_x, central.min_y));
    ImGui::SetNextWindowSize(ImVec2(central.width(), central.height()));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Under the panels the area's background is a plain rectangle, which the
    // renderer clears rather than shades (the panels cover its corners).
    const bool start_page = chrome::shows_start_page(*this);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding,
                        start_page ? ImGui::GetStyle().WindowRounding : 0.0f);
    ImGui::Begin("zd_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar(); // the windows begun inside keep their own rounding

    if (start_page) {
        chrome::start_page(*this, central);
    } else {
        // The canvas, in its panel, draws the command line over itself.
        docking::show(*this, frame);
    }

    ImGui::End();
    ImGui::PopStyleVar(2);
    // The multiline-text editor floats over the canvas, under any dialog.
    mtext_editor::show(*this, frame);
    dialogs::show(*this);
    palettes::patterns::prompt_picker(*this);

    closing::prompt(*this, frame);
    replacing::prompt(*this, frame);
    autosave::show(*this, frame);

    autosave::gpu_notice(*this);

    const auto t1 = std::chrono::steady_clock::now();
    draw_ms = t1 > t0 ? std::chrono::duration<double, std::milli>(t1 - t0).count() : 0.0;
    record_frame(frame, false);
}

void install_canvas_gpu(CadApp& app) {
    canvas::CanvasState& c = app.canvas;
    // Meshes made for an earlier context are of no use in this one.
    c.main_mesh_key.reset();
    c.hover_gpu.key.reset();
    c.selection_gpu.key.reset();
    if (!c.use_gpu) {
        c.gpu_resources.reset();
        c.gpu = false;
        return;
    }
    auto res = gpu::install(app.gpu_faults);
    if (res) {
        c.gpu_resources = std::move(*res);
        c.gpu = true;
    } else {
        zendral_base::log::warn("zendral_ui::gpu",
                                "the canvas draws without its GPU pipelines: " + res.error());
        c.gpu_resources.reset();
        c.gpu = false;
    }
}

ShellApp shell_app(CadApp& app) {
    // The window's GL context is current here: the canvas draws through
    // pipelines of its own when the context has what they need, else with
    // the toolkit's shapes.
    install_canvas_gpu(app);
    ShellApp s;
    s.raw_input_hook = [&app](RawInput& raw) { app.raw_input_hook(raw); };
    s.logic = [&app](Frame& f) { app.logic(f); };
    s.ui = [&app](Frame& f) { app.ui(f); };
    s.quit = [&app] { return app.quit_requested; };
    s.modal_input_hook = [&app](RawInput& raw) { app.modal_input_hook(raw); };
    s.modal_logic = [&app](Frame& f) { app.modal_logic(f); };
    s.first_rest = [&app] { app.warm_up(); };
    return s;
}

} // namespace zendral_ui
