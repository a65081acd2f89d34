// The interface command gate: the "ui." commands the interface carries out
// itself, and the engine names that, started without arguments, stand for a
// dialog, a palette or a file dialog.
#include "zendral_ui/app/menus.hpp"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/replacing.hpp"
#include "dialogs/bedit.hpp"
#include "dialogs/hatchdlg.hpp"
#include "docking/docking_command.hpp"
#include "options/options.hpp"
#include "palettes/quickcalc.hpp"
#include "palettes/xrefs.hpp"
#include "plot/exchange.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_engine/cmd/plot/plot.hpp"
#include "zendral_engine/sample/sample.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/managers/managers.hpp"

namespace zendral_ui::menus {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::JsonBox;
namespace utf8 = zendral_base::utf8;

// Claimed, with a value or an error text.
std::optional<RunResult> done(json value = nullptr) {
    return RunResult(JsonBox(std::move(value)));
}
std::optional<RunResult> failed(std::string text) {
    return RunResult(fail(std::move(text)));
}
constexpr std::nullopt_t kNotClaimed = std::nullopt;

// A format this build cannot write is not taken: every later save would
// fall back to DXF.
std::optional<RunResult> choose_save_format(CadApp& app, SaveFormat format) {
    if (!save_format_writable(app, format))
        return failed("DWG cannot be the default save format: this build has no DWG writer");
    return done(set_save_format(app, format));
}

// A control request never waits on a file dialog: a command that would ask
// in one fails instead.
std::optional<RunResult> no_dialog(const CadApp& app) {
    if (!app.control_call) return std::nullopt;
    return failed("this asks for a file in a dialog, which a control request never opens; give "
                  "the file in the arguments (`path`)");
}

bool has_key(const json& params, const char* key) {
    return params.is_object() && params.contains(key);
}

// Started without arguments, or a "ui." command that is not handed a file
// ("path") or file contents ("data"): only such calls open file dialogs.
bool interactive(std::string_view id, const json& params) {
    if (params.is_null()) return true;
    return id.starts_with("ui.") && !has_key(params, "path") && !has_key(params, "data");
}

const zendral_engine::DocState* current_doc(const CadApp& app) {
    const auto& s = app.session;
    return s.current < s.docs.size() ? &s.docs[s.current] : nullptr;
}

// The string under `key`, when it is one.
std::optional<std::string> string_param(const json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    const auto it = params.find(key);
    if (it == params.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// "+7" and "12" are positions; "", "-1", "x" and numbers past 64 bits are not.
std::optional<std::uint64_t> recent_position(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The toggle rule: a boolean "on" sets the flag, anything else flips it.
void toggle(bool& flag, const json& params) {
    if (params.is_object()) {
        const auto on = params.find("on");
        if (on != params.end() && on->is_boolean()) {
            flag = on->get<bool>();
            return;
        }
    }
    flag = !flag;
}

// --- Files and drawings ---

// Runs a save command for the path the save dialog offers while the dialog is
// open: a refusal of its arguments is echoed and handed back for the dialog to
// show (it stays open); a file written within the call is kept as the
// outcome; a file written off the interface thread leaves the dialog waiting
// for its answer, which is then the outcome or what the dialog shows.
SaveTry attempt_save(CadApp& app, const char* command, json args,
                     std::optional<RunResult>& outcome) {
    app.session.deferred.reset();
    auto r = app.session.execute(command, std::move(args));
    zendral_engine::DeferredAnswer answer = std::exchange(app.session.deferred, nullptr);
    if (!r) {
        std::string text = r.error().user_text(app.session.translate);
        app.session.echo(r.error());
        return SaveTry(std::move(text));
    }
    if (!answer) {
        outcome = RunResult(std::move(*r));
        return SaveTry();
    }
    SaveTry started;
    // The queue echoes the end of the work, a failure too, when it answers.
    started.progress = [&app, answer, &outcome]() -> SaveProgress {
        if (!*answer)
            return SaveProgress{
                false, std::nullopt,
                app.session.writes.progress_text(std::chrono::steady_clock::now())};
        const zendral_engine::EngineResult<zendral_engine::JsonValue>& ended = **answer;
        if (!ended) return SaveProgress{true, ended.error().user_text(), {}};
        outcome = RunResult(*ended);
        return SaveProgress{true, std::nullopt, {}};
    };
    started.cancel = [&app, answer] { (void)app.session.writes.cancel(app.session, answer); };
    return started;
}

std::optional<RunResult> save_as(CadApp& app) {
    const zendral_engine::DocState* doc = current_doc(app);
    // An opened DWG file is proposed as DXF where DWG can't be written; the
    // save then keeps the drawing's release.
    const std::string suggested = writable_name(
        doc != nullptr ? suggested_name(app.ui_state.saveFormat, std::string_view(doc->name))
                       : suggested_name(app.ui_state.saveFormat, std::nullopt),
        app.services.dwg_writable);
    if (!app.services.save_dialog) return done();
    if (auto refused = no_dialog(app)) return refused;
    std::optional<RunResult> outcome;
    const auto save = [&](const std::string& path) {
        return attempt_save(app, "saveas", saveas_params(app.ui_state.saveVersion, app, path),
                            outcome);
    };
    // Cancelled, perhaps after failed attempts that the history shows.
    if (!app.ask_save(suggested, save) || !outcome) return done();
    return std::move(*outcome);
}

// EXPORTPDF started without arguments: the save dialog asks where the
// sheets go ("<drawing>.pdf" suggested), and only a file written is reported.
std::optional<RunResult> plot_to_file(CadApp& app, const char* command) {
    const zendral_engine::DocState* doc = current_doc(app);
    std::string stem = utf8::lossy(std::filesystem::path(doc->name).stem().string());
    if (stem.empty()) stem = "Drawing";
    auto written = exchange::save_through_dialog(app, stem + ".pdf", command);
    if (!written) return done();
    const json& result = written->get();
    // A plot written off the interface thread reports itself once written.
    if (result.is_object()) app.session.echo("Plotted to " + result.value("path", std::string()));
    return RunResult(std::move(*written));
}

std::optional<RunResult> open_sample(CadApp& app) {
    app.session.open_drawing(zendral_engine::sample::bracket(), "Bracket", std::nullopt);
    app.canvas.zoom_extents_pending = true;
    app.ui_state.startTab = false;
    return done();
}

std::optional<RunResult> files(CadApp& app, std::string_view id, const json& params) {
    const bool inter = interactive(id, params);
    const bool none = params.is_null();
    if (id == "open" || id == "ui.open") {
        if (!inter) return kNotClaimed;
        if (auto refused = no_dialog(app)) return refused;
        if (app.services.open_dialog)
            if (auto path = app.ask_open()) app.open_path(*path);
        return done();
    }
    if (id == "recover") {
        if (!inter || !app.services.open_dialog) return kNotClaimed;
        if (auto refused = no_dialog(app)) return refused;
        if (auto path = app.ask_open())
            app.opened(app.run("recover", json{{"path", *path}}));
        return done();
    }
    if (id == "ui.newtemplate") {
        if (!app.services.open_dialog && !app.services.template_dialog) return done();
        if (auto refused = no_dialog(app)) return refused;
        const std::optional<std::string> path = app.ask_template();
        if (!path) return done();
        auto r = app.session.execute("new", json{{"template", *path}});
        if (!r) return failed(r.error().text());
        return RunResult(std::move(*r));
    }
    if (id == "qsave") {
        const zendral_engine::DocState* doc = current_doc(app);
        if (!inter || doc == nullptr) return kNotClaimed;
        if (!doc->path) return run_ui_command_inner(app, "ui.saveas", nullptr);
        // Someone else wrote the drawing's file since it was opened or saved:
        // the window asks before the save replaces it. A line typed at the
        // command line refuses with the reason, as a script's save does.
        if (!app.control_call && !app.typed_call && replacing::ask_before_save(app)) return done();
        return kNotClaimed;
    }
    if (id == "saveas" || id == "ui.saveas") {
        if (!inter) return kNotClaimed;
        return save_as(app);
    }
    // PLOT and PRINT open the Plot window (the manager route); EXPORTPDF
    // asks for its file straight away.
    if (id == "exportpdf") {
        if (!none || current_doc(app) == nullptr || !app.services.save_dialog) return kNotClaimed;
        return plot_to_file(app, "exportpdf");
    }
    // The exchange commands without arguments ask for their file first.
    if (none && current_doc(app) != nullptr)
        if (auto r = exchange::route(app, id)) return r;
    if (id == "close") {
        if (!none) return kNotClaimed;
        app.request_close(std::nullopt);
        return done();
    }
    if (id == "closeall") {
        if (!none) return kNotClaimed;
        app.request_close_all();
        return done();
    }
    if (id == "ui.recent.clear") {
        app.ui_state.recentFiles.clear();
        return done();
    }
    if (id.starts_with("ui.recent.")) {
        const auto n = recent_position(id.substr(10));
        if (!n) return kNotClaimed;
        const auto& recent = app.ui_state.recentFiles;
        if (*n >= recent.size()) return failed("no recent file " + std::to_string(*n));
        const std::string path = recent[*n]; // opening may reorder the list
        app.open_path(path);
        return done();
    }
    if (id == "ui.sample") return open_sample(app);
    return kNotClaimed;
}

// --- Dialogs ---

std::optional<RunResult> dialogs(CadApp& app, std::string_view id, const json& params) {
    auto open = [&](std::string name) {
        app.ui_state.dialog = std::move(name);
        return done();
    };
    const bool none = params.is_null();
    if (id == "la" || id == "layer" || id == "layers") return none ? open("layers") : kNotClaimed;
    if (id == "qs" || id == "qselect") return none ? open("qselect") : kNotClaimed;
    if (id == "un" || id == "units") return none ? open("units") : kNotClaimed;
    if (id == "ds" || id == "se" || id == "dsettings")
        return none ? open("dsettings") : kNotClaimed;
    if (id == "par" || id == "parameters") return none ? open("parameters") : kNotClaimed;
    // Started bare (its menu item, the shortcut menu, the word typed), FIND
    // asks for the text and its switches in its dialog.
    if (id == "find") return none ? open("find") : kNotClaimed;
    if (id == "ui.dialog.close") {
        app.ui_state.dialog.reset();
        return done();
    }
    if (id.starts_with("ui.dialog.")) {
        const std::string_view name = id.substr(10);
        for (std::string_view known : {"about", "layers", "blocks", "qselect", "language",
                                       "commands", "dsettings", "parameters", "find"})
            if (name == known) return open(std::string(name));
        return kNotClaimed;
    }
    if (id == "parametersclose") {
        if (!none) return kNotClaimed;
        if (app.ui_state.dialog == "parameters") app.ui_state.dialog.reset();
        return done();
    }
    return kNotClaimed;
}

// --- Interface state ---

std::optional<RunResult> interface_state(CadApp& app, std::string_view id, const json& params) {
    UiState& s = app.ui_state;
    struct Toggle {
        std::string_view id;
        bool UiState::*flag;
    };
    static constexpr Toggle kToggles[] = {
        {"ui.toggle.toolbar", &UiState::showToolbar},
        {"ui.toggle.cmdline", &UiState::showCommandLine},
        {"ui.toggle.ucsicon", &UiState::showUcsIcon},
        {"ui.toggle.viewcube", &UiState::showViewcube},
        {"ui.toggle.statusbar", &UiState::showStatusBar},
        {"ui.toggle.filetabs", &UiState::showFileTabs},
        {"ui.toggle.palettes", &UiState::showPalettes},
        {"ui.toggle.toolsets", &UiState::showToolsets},
        {"ui.toggle.menubar", &UiState::inWindowMenu},
        {"ui.toggle.systemcursor", &UiState::systemCursor},
    };
    for (const Toggle& t : kToggles) {
        if (id != t.id) continue;
        toggle(s.*t.flag, params);
        return done();
    }
    // The command line keeps its own history view and line count.
    if (id == "ui.toggle.history" || id == "ui.cmdline.lines") {
        auto value = cmdline::ui_command(app.cmdline, s.historyLines, id, params);
        return done(std::move(*value));
    }
    if (id == "textscr") {
        (void)cmdline::ui_command(app.cmdline, s.historyLines, "ui.toggle.history",
                                  json{{"on", true}});
        return done(json{{"on", true}});
    }
    if (id == "ui.start") {
        s.startTab = true;
        return done();
    }
    if (id == "ui.hidepalettes") {
        s.showToolsets = false;
        s.showPalettes = false;
        return done();
    }
    if (id == "ui.resetpalettes") {
        UiState fresh = UiState::defaults();
        fresh.saveVersion = std::move(s.saveVersion);
        fresh.inWindowMenu = s.inWindowMenu;
        fresh.saveFormat = s.saveFormat;
        fresh.theme = s.theme;
        fresh.animations = s.animations;
        fresh.interfaceLanguage = s.interfaceLanguage;
        // Resetting the palettes is no reason to forget which files were open.
        fresh.recentFiles = std::move(s.recentFiles);
        s = std::move(fresh);
        return done();
    }
    if (id == "ui.cmdline.clear") {
        app.session.history.clear();
        return done();
    }
    if (id == "ui.quit") {
        app.request_quit();
        return done();
    }
    if (id == "ui.noop") return done();
    return kNotClaimed;
}

// --- Preferences ---

std::optional<RunResult> version_step(CadApp& app, std::string_view text) {
    const auto version = zendral_dxf::Version::parse(text);
    if (!version)
        return failed("unknown version \"" + std::string(utf8::first_chars(text, 40)) +
                      "\" (2000, 2004, 2007, 2010, 2013 or 2018)");
    app.ui_state.saveVersion = std::string(zendral_dxf::to_string(*version));
    app.session.echo("New drawings will be saved as version " +
                     std::string(zendral_dxf::to_string(*version)));
    return done(json{{"saveVersion", app.ui_state.saveVersion}});
}

// The status line's word when the chosen language cannot be shown.
std::string unshowable_language_message(std::string_view code) {
    if (code == "ko")
        return "No font covers the Korean interface, so it stays in English. Install a Hangul "
               "font (Malgun Gothic or Nanum Gothic), or build with a Hang/Kore loom-fonts face.";
    if (code == "zh")
        return "No Chinese font is installed, so the interface stays in English. Install one "
               "(Noto Sans CJK, for example) to use Chinese.";
    return "The interface fonts cannot show the language \"" + std::string(code) +
           "\", so the interface stays in English.";
}

std::optional<RunResult> language_step(CadApp& app, i18n::Preference pref) {
    app.ui_state.interfaceLanguage = pref;
    const std::string shown = app.language();
    const std::string resolved = i18n::resolve(pref, app.system_languages);
    if (shown != resolved) app.set_status(unshowable_language_message(resolved));
    return done(json{{"interfaceLanguage", name_of(pref)}, {"shown", shown}});
}

std::optional<RunResult> preferences(CadApp& app, std::string_view id, const json& params) {
    UiState& s = app.ui_state;
    if (id == "ui.theme") {
        if (auto text = string_param(params, "theme")) {
            const auto parsed = theme::ThemePref::parse(*text);
            if (!parsed) return failed("unknown theme \"" + *text + "\" (system, light or dark)");
            s.theme = static_cast<ThemePref>(parsed->value);
        }
        return done(theme_json(s.theme, app.applied_theme));
    }
    if (id == "ui.theme.system" || id == "ui.theme.light" || id == "ui.theme.dark") {
        s.theme = id == "ui.theme.system"  ? ThemePref::System
                  : id == "ui.theme.light" ? ThemePref::Light
                                           : ThemePref::Dark;
        return done(theme_json(s.theme, app.applied_theme));
    }
    if (id == "ui.animations") {
        if (auto text = string_param(params, "animations")) {
            const auto parsed = animations_from_json(json(*text));
            if (!parsed)
                return failed("unknown animations choice \"" +
                              std::string(utf8::first_chars(*text, 40)) + "\" (system, on or off)");
            return done(set_animations(app, *parsed));
        }
        return done(animations_json(s.animations, app.system_animations));
    }
    if (id == "ui.animations.system") return done(set_animations(app, AnimationPref::System));
    if (id == "ui.animations.on") return done(set_animations(app, AnimationPref::On));
    if (id == "ui.animations.off") return done(set_animations(app, AnimationPref::Off));
    if (id == "ui.saveformat") {
        if (auto text = string_param(params, "format")) {
            const auto parsed = save_format_from_json(json(*text));
            if (!parsed) return failed("unknown save format \"" + *text + "\" (dxf or dwg)");
            return choose_save_format(app, *parsed);
        }
        return done(json{{"saveFormat", name_of(s.saveFormat)}});
    }
    if (id == "ui.saveformat.dxf") return choose_save_format(app, SaveFormat::Dxf);
    if (id == "ui.saveformat.dwg") return choose_save_format(app, SaveFormat::Dwg);
    if (id == "ui.saveversion") {
        if (has_key(params, "version")) {
            const json& v = params["version"];
            return version_step(app, v.is_string() ? v.get<std::string>() : v.dump());
        }
        return done(json{{"saveVersion", s.saveVersion}});
    }
    if (id.starts_with("ui.saveversion.")) return version_step(app, id.substr(15));
    if (id == "ui.language") {
        if (auto code = string_param(params, "lang"))
            if (auto pref = preference_from_json(json(*code))) return language_step(app, *pref);
        return failed("language must be " + i18n::codes());
    }
    return kNotClaimed;
}

// --- Palettes and panels ---

std::optional<RunResult> open_panel(CadApp& app, const char* panel) {
    return docking::command(app, false, json{{"operation", "open"}, {"panel", panel}});
}

std::optional<RunResult> panels(CadApp& app, std::string_view id, const json& params) {
    if (id == "ui.panel.veredazuz" || (params.is_null() && (id == "veredazuz" || id == "qc")))
        return palettes::veredazuz::open(app);
    if (id == "ui.dock") return docking::command(app, false, params);
    if (id == "ui.dock.reset") return docking::command(app, true, params);
    if (id == "ui.panel.layers") return open_panel(app, "layers");
    if (id == "ui.panel.properties") return open_panel(app, "properties");
    return kNotClaimed;
}

// Typed names of the properties command, and the tool sets switched on
// explicitly, open their palette rather than only setting a flag.
std::optional<RunResult> palette_names(CadApp& app, std::string_view id, const json& params) {
    if (params.is_null() && (id == "pr" || id == "ch" || id == "props" || id == "properties"))
        return open_panel(app, "properties");
    if (id == "ui.toggle.toolsets" && params.is_object()) {
        const auto on = params.find("on");
        if (on != params.end() && on->is_boolean() && on->get<bool>())
            return open_panel(app, "toolSets");
    }
    return kNotClaimed;
}

} // namespace

json theme_json(ThemePref pref, std::uint8_t applied_theme) {
    const char* shown = "dark";
    if (pref == ThemePref::Light || (pref == ThemePref::System && applied_theme == 1))
        shown = "light";
    return json{{"shown", shown}, {"theme", name_of(pref)}};
}

json animations_json(AnimationPref pref, std::uint8_t system_state) {
    const bool show =
        pref == AnimationPref::On || (pref == AnimationPref::System && system_state != 0);
    return json{{"animations", name_of(pref)}, {"show", show}};
}

json set_animations(CadApp& app, AnimationPref pref) {
    app.ui_state.animations = pref;
    const char* system = app.system_animations == 0 ? "off" : "on";
    if (pref == AnimationPref::System) {
        app.session.echo(std::string("Animation effects follow the system setting (") + system +
                         ")");
    } else {
        app.session.echo(std::string("Animation effects are ") +
                         (pref == AnimationPref::On ? "on" : "off"));
    }
    return animations_json(pref, app.system_animations);
}

bool save_format_writable(const CadApp& app, SaveFormat format) {
    return format != SaveFormat::Dwg || app.services.dwg_writable;
}

json set_save_format(CadApp& app, SaveFormat format) {
    app.ui_state.saveFormat = format;
    app.session.echo(std::string("New drawings will be saved as ") +
                     (format == SaveFormat::Dwg ? "DWG" : "DXF"));
    return json{{"saveFormat", name_of(format)}};
}

json saveas_params(std::string_view save_version, const CadApp& app, std::string_view path) {
    json out{{"path", path}};
    const zendral_engine::DocState* doc = current_doc(app);
    // A drawing that already has a file keeps its release.
    if (doc != nullptr && !doc->path)
        if (auto version = zendral_dxf::Version::parse(save_version))
            out["version"] = std::string(zendral_dxf::to_string(*version));
    return out;
}

std::optional<RunResult> run_ui_command_inner(CadApp& app, std::string_view id,
                                              const json& params) {
    // Subsystems that claim their own ids come first.
    if (auto r = spacemouse::route(app, id, params)) return r;
    if (auto r = panels(app, id, params)) return r;
    if (id == "stylesmanager" && params.is_null()) {
        app.ui_state.dialog = "stylesmanager";
        return done();
    }
    if (auto r = bedit::route(app, id, params)) return r;
    if (auto r = palette_names(app, id, params)) return r;
    if (auto r = xrefs::route(app, id, params)) return r;
    if (auto r = files(app, id, params)) return r;
    if (auto r = managers::route(app, id, params)) return r;
    if (auto r = options::route(app, id, params)) return r;
    if (auto r = options::profile_route(app, id, params)) return r;
    if (auto r = dialogs(app, id, params)) return r;
    if (auto r = hatchdlg::route(app, id, params)) return r;
    if (auto r = interface_state(app, id, params)) return r;
    if (auto r = preferences(app, id, params)) return r;
    return kNotClaimed;
}

std::optional<RunResult> run_ui_command(CadApp& app, std::string_view id, const json& params) {
    // Messages are composed in English until interface catalogs exist, so
    // there is no interface language to set around the call.
    return run_ui_command_inner(app, id, params);
}

} // namespace zendral_ui::menus
