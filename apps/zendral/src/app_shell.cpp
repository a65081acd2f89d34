#include "zendral_app/app_shell.hpp"
#include "zendral_ui/shell_watch.hpp"
#include "zendral_app/control_server.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_app/file_dialogs.hpp"
#include "zendral_app/file_io.hpp"
#include "zendral_app/heaps.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/loaded_libraries.hpp"
#include "zendral_base/log.hpp"
#include "zendral_dwg/converter.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_fonts/ttf.hpp"
#include "zendral_ui/app/autosave.hpp"
#include "zendral_ui/shell_events.hpp"

namespace zendral {

namespace {

namespace zlog = zendral_base::log;
constexpr std::string_view kTarget = "zendral";

// In sanitizer builds: the GL driver and the libraries it brings are unloaded
// when the window closes, before the leak check runs, and what they keep in
// their globals then looks leaked from modules that no longer exist, which
// the suppressions cannot name. One more reference that dlclose never drops
// keeps them loaded and nameable.
void pin_system_libraries() {
#if defined(__SANITIZE_ADDRESS__)
    zendral_base::keep_loaded({"/dri/", "gallium", "LLVM", "mesa", "GLX", "glapi", "libGL",
                               "libdrm", "xcb", "X11", "dbus"});
#endif
}

// ZENDRAL_AUTOSAVE_SECONDS: for tests that cannot wait minutes, the autosave
// interval in whole seconds (1 to 86400) in place of SAVETIME's minutes.
std::optional<std::uint32_t> autosave_test_seconds() {
    const char* text = std::getenv("ZENDRAL_AUTOSAVE_SECONDS");
    return test_seconds_from("ZENDRAL_AUTOSAVE_SECONDS",
                             text ? std::optional<std::string_view>(text) : std::nullopt, 86400);
}

} // namespace

std::optional<bool> SystemAnimations::current(std::chrono::steady_clock::time_point now) {
    if (last_query && now - *last_query < std::chrono::seconds(3)) return cached;
    last_query = now;
    // A desktop that does not say asks for no reduced motion.
    const std::optional<bool> reduce = query_reduce_motion ? query_reduce_motion() : std::nullopt;
    cached = !reduce.value_or(false);
    return cached;
}

void App::raw_input_hook(zendral_ui::RawInput& raw) {
    cad.raw_input_hook(raw);
}

void App::logic(zendral_ui::Frame& frame) {
    native_menu::drive(native_menu, *menu_bar, cad, frame, native_menu::Texts::untranslated());
    if (!libraries_pinned) pin_system_libraries(); // loaded with the window's context
    libraries_pinned = true;
    if (desktop_theme.current()) frame.system_light = desktop_theme.current();
    if (auto allowed = animations.current(std::chrono::steady_clock::now()))
        cad.system_animations = *allowed ? 1 : 0;
    cad.logic(frame);
    if (spacemouse) {
        if (auto again = spacemouse->poll(cad, frame.input.focused)) frame.request_repaint(*again);
    }
    if (cad.quit_requested) {
        cad.quit_requested = false;
        frame.close = true;
    }
}

void App::ui(zendral_ui::Frame& frame) {
    cad.ui(frame);
}

void App::persist_workspace(bool force) {
    if (force && workspace.last_error) workspace.last_snapshot.reset();
    const std::optional<std::string> message = workspace.save_if_changed(cad.ui_state);
    if (!message) {
        last_workspace_error.reset();
        return;
    }
    if (message == last_workspace_error) return;
    std::fprintf(stderr, "Vantor CAD workspace: %s\n", message->c_str());
    cad.set_status("Workspace could not be saved: " + *message);
    last_workspace_error = message;
}

void App::save() {
    if (!prefs_store) return;
    const auto store = [this](const char* key, std::string text) {
        const auto it = stored_texts.find(key);
        if (it != stored_texts.end() && it->second == text) return;
        if (auto stored = prefs_store->set(key, text); !stored) {
            zlog::warn(kTarget, stored.error());
            return;
        }
        stored_texts[key] = std::move(text);
    };
    store("zendral.profile", cad.profile_json());
    store("zendral.prefs", cad.prefs_json());
    store("zendral.autosave", zendral_ui::autosave::prefs_json());
}

void App::on_exit() {
    // Files being written are written to their end, and whoever asked for
    // them hears that they were (a save a control request began before the
    // quit is answered as written, not left to time out), before the
    // channel's replies are seen out.
    cad.session.writes.finish(cad.session);
    cad.answer_pending_calls();
    // The reply to the request that ended the run (a script's app.quit) may
    // still be on its way out when the loop ends: the process would take it
    // along. Requests queued and never run are answered as such when the
    // queue goes; a client that stopped reading holds the exit only so long.
    if (cad.control) {
        cad.control.reset();
        (void)control_server::finish_replies(std::chrono::seconds(5));
    }
    persist_workspace(true);
    // Waits for writes in flight, then deletes this run's copies and lock:
    // only an abnormal end leaves them for the recovery prompt.
    if (cad.autosaver) cad.autosaver->shutdown();
}

zendral_ui::opening::Opening start_reading(const Launch& launch) {
    zendral_ui::opening::Opening reading;
    reading.reader = read_drawing_file;
    for (const std::string& path : launch.options.drawings) {
        if (!zendral_ui::is_lisp_path(path)) reading.start(path);
    }
    return reading;
}

App create_app(const Launch& launch, const zendral_ui::CreationContext& context,
               zendral_ui::opening::Opening* reading) {
    // The drawing fonts' folders are listed once and then kept from run to
    // run; set before anything asks for a drawing font.
    if (launch.config)
        zendral_fonts::ttf::use_scan_cache((*launch.config / "font-scan.cache").string());
    App app{zendral_ui::CadApp::make(zendral_engine::Session::empty(), services(launch.config)),
            {}, {}, {}, {}};
    zendral_ui::CadApp& cad = app.cad;
    // The canvas draws through its own GPU pipelines in the window's context.
    if (context.has_gpu) zendral_ui::install_canvas_gpu(cad);
    cad.opening.reader = read_drawing_file;

    auto loaded = workspace::Workspace::load();
    if (loaded.state) cad.ui_state = std::move(*loaded.state);
    if (loaded.message) {
        std::fprintf(stderr, "Vantor CAD workspace: %s\n", loaded.message->c_str());
        cad.set_status(*loaded.message);
        app.last_workspace_error = loaded.message;
    }
    app.workspace = std::move(loaded.record);

    cad.system_languages = interface_languages();

    // The stored strings, in this order. What the state gives right after
    // loading counts as stored: the file is written only once a value
    // changed, so a broken file stays as it is until then.
    // A run killed during a DWG conversion left the conversion's folder.
    (void)zendral_dwg::converter::remove_stale_work_folders();
    if (launch.config) {
        // A run killed while it wrote the workspace or the preferences left
        // its temporary file behind.
        (void)zendral_base::disk::remove_stale_temporaries(launch.config->string());
        app.prefs_store = prefs::Store::open(*launch.config);
        if (auto text = app.prefs_store->get("zendral.profile")) cad.load_profile(*text);
        if (auto text = app.prefs_store->get("zendral.prefs")) cad.load_prefs(*text);
        if (auto text = app.prefs_store->get("zendral.autosave"))
            zendral_ui::autosave::load_prefs(*text);
        app.stored_texts["zendral.profile"] = cad.profile_json();
        app.stored_texts["zendral.prefs"] = cad.prefs_json();
    }

    if (launch.config) {
        cad.enable_autosave(*launch.config / "autosave");
        if (auto seconds = autosave_test_seconds()) cad.autosaver->interval_seconds = seconds;
        // The default folder that enabling chose counts as stored too: the
        // text is written once the user changes a setting.
        if (app.prefs_store)
            app.stored_texts["zendral.autosave"] = zendral_ui::autosave::prefs_json();
        cad.support_folder = prepare_support_folder(*launch.config);
        // Start-up files are read from it, and LOAD looks there.
        cad.session.lisp_state->folder = cad.support_folder;
    }
    // Scripts and the Lisp programs of commands and start-up files run a
    // slice a frame, so that the window stays usable while they run.
    cad.session.yield_runs = true;
    // Saves, exports and plots run off the interface thread then; the window
    // wakes when one is written.
    cad.session.writes.wake = &zendral_ui::shell::wake;
    // A drawing opened here is claimed beside its file, so that another
    // instance opening it says it is open here.
    cad.session.claim_files = true;
    if (launch.options.caret_blink_seconds)
        cad.cmdline.blink_seconds = *launch.options.caret_blink_seconds;
    if (launch.options.present_mode == zendral_ui::gpu::PresentMode::AutoNoVsync)
        cad.frame_cap = zendral_ui::gpu::FrameCap{kMinFrameIntervalNs, std::nullopt};

    if (launch.options.control_port) {
        // The channel only opens with a token that the user alone can read.
        auto token = launch.config
                         ? control_server::prepare_token(*launch.config)
                         : zendral_base::Result<std::string, std::string>(zendral_base::fail(
                               std::string("no configuration directory for the token file")));
        if (token) {
            app.channel_to_open =
                App::ChannelToOpen{*launch.options.control_port, std::move(*token),
                                   !launch.options.drawings.empty() || launch.options.sample};
        } else {
            zlog::error(kTarget, "the control channel stays closed: " + token.error());
        }
    }

    if (launch.options.sample) (void)cad.run("ui.sample", nlohmann::json::object());
    for (const std::string& path : launch.options.drawings) {
        if (reading == nullptr || zendral_ui::is_lisp_path(path)) cad.open_path(path);
    }
    if (reading != nullptr) {
        for (zendral_ui::opening::Job& job : reading->jobs)
            cad.opening.jobs.push_back(std::move(job));
        reading->jobs.clear();
    }
    // The first drawing of a run takes the units the user chose for new ones.
    if (cad.session.docs.empty()) cad.session.new_drawing(zendral_engine::MEASUREINIT == 1);

    // The first frame builds the font atlas once, with the fonts it shows,
    // rather than the toolkit's own font first and these a frame later.
    (void)cad.refresh_fonts();
    // The fonts text falls back to are found beside the first frames.
    cad.prepare_fonts();
    (void)app.animations.current(std::chrono::steady_clock::now());
    // With no drawing for the first frame to show, the canvas's pipelines
    // are linked before it, so that the first drawing opened (by the user
    // or a request as soon as the channel answers) is drawn without the
    // GL's compiling them. A drawing named here is drawn by the first frame,
    // which compiles what it uses, and the rest waits for the first rest.
    if (launch.options.drawings.empty() && !launch.options.sample) cad.warm_up();
    app.spacemouse = SpaceMouseLink::start();
    zlog::info(kTarget, "window open");
    return app;
}

void App::open_channel() {
    if (!channel_to_open) return;
    cad.control = control_server::start(channel_to_open->port, std::move(channel_to_open->token),
                                        &zendral_ui::shell::wake);
    channel_to_open.reset();
}

zendral_ui::ShellApp shell_app(App& app) {
    // A slice of a script or a Lisp program takes most of its frame, but
    // makes way for input and requests (the channel's synthetic input
    // included), so the window answers within a frame. Set here, where the
    // application object has its place for the run.
    app.cad.session.lisp_state->pace.waiting = [&app] {
        return !app.cad.injected_events.empty() || zendral_ui::shell::events_waiting();
    };
    zendral_ui::ShellApp s;
    s.raw_input_hook = [&app](zendral_ui::RawInput& raw) { app.raw_input_hook(raw); };
    s.logic = [&app](zendral_ui::Frame& f) { app.logic(f); };
    s.ui = [&app](zendral_ui::Frame& f) { app.ui(f); };
    s.quit = [&app] { return app.cad.quit_requested; };
    s.save = [&app] { app.save(); };
    s.modal_input_hook = [&app](zendral_ui::RawInput& raw) { app.cad.modal_input_hook(raw); };
    s.modal_logic = [&app](zendral_ui::Frame& f) { app.cad.modal_logic(f); };
    // The workspace file is written once the frame that changed it is on
    // the screen, not while the frame waits for it.
    s.after_frame = [&app] {
        if (app.channel_to_open && app.channel_to_open->with_first_frame) app.open_channel();
        app.persist_workspace(false);
    };
    s.laid_out = [&app] { app.open_channel(); };
    // The first frame of the first drawing opened then finds the canvas's
    // pipelines built, and its work finds memory ready in every heap (made
    // ready here, once the rest has given back what the start freed).
    s.first_rest = [&app] {
        app.cad.warm_up();
        heaps::make_ready_for_a_drawing();
    };
    // The 3D mouse's daemon cannot wake the window: it is looked at while the
    // window rests, which then draws only when the device has news.
    zendral_ui::shell::watch_between_frames([&app] {
        return app.spacemouse ? app.spacemouse->watch() : zendral_ui::shell::Watch{};
    });
    return s;
}

} // namespace zendral
