// The executable's application object: the interface's `CadApp` and what only
// the executable has: the workspace file, the watchers of the system's
// reduce-motion setting and appearance. The window shell drives it every
// frame: raw input, then logic, then the interface.
//
//   zendral::App app = zendral::create_app(launch, context);
//   shell::run(options, [&](auto&) { return zendral::shell_app(app); });
//   app.on_exit();
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zendral_app/native_menu.hpp"
#include "zendral_app/prefs_store.hpp"
#include "zendral_app/spacemouse_link.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_app/workspace.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral {

// The system's reduce-motion setting, asked at most every 3 seconds.
struct SystemAnimations {
    // Whether the system asks for reduced motion; none when it does not say.
    std::function<std::optional<bool>()> query_reduce_motion;
    std::optional<std::chrono::steady_clock::time_point> last_query;
    std::optional<bool> cached; // true: animations allowed

    // The cached answer, refreshed when 3 whole seconds have passed.
    std::optional<bool> current(std::chrono::steady_clock::time_point now);
};

// The system appearance (light or dark) when a source reports it; this
// desktop has none, so the shell's own idea stands.
struct DesktopTheme {
    std::optional<bool> cached_light;
    std::optional<bool> current() const { return cached_light; }
};

struct App {
    zendral_ui::CadApp cad;
    DesktopTheme desktop_theme;
    SystemAnimations animations;
    workspace::Workspace workspace;
    std::optional<std::string> last_workspace_error;
    bool libraries_pinned = false;
    // The stored preference strings, when there is a configuration directory,
    // and each text as it was last stored or read, by key.
    std::optional<prefs::Store> prefs_store{};
    std::map<std::string, std::string, std::less<>> stored_texts{};
    // The 3D mouse, started at start-up and polled every frame.
    std::optional<SpaceMouseLink> spacemouse{};
    // The menu tree in the menu bar kept in memory for the system's (this
    // desktop has none); made in the first frame unless ZENDRAL_NO_NATIVE_MENU
    // is set.
    std::unique_ptr<native_menu::MemoryMenuBar> menu_bar =
        std::make_unique<native_menu::MemoryMenuBar>();
    std::optional<native_menu::NativeMenu> native_menu{};
    // The control channel's port and token, kept until the window is ready
    // for a request (`open_channel`).
    struct ChannelToOpen {
        std::uint16_t port = 0;
        std::string token;
        // A drawing named at start is read and shown by the first frame: a
        // request then first sees that frame, rather than the window laid
        // out after it.
        bool with_first_frame = false;
    };
    std::optional<ChannelToOpen> channel_to_open{};

    void raw_input_hook(zendral_ui::RawInput& raw);
    void logic(zendral_ui::Frame& frame);
    void ui(zendral_ui::Frame& frame);
    // Saves the workspace file when its part of the state changed (after
    // each frame is shown); with `force`, also after a failed write when
    // nothing changed.
    void persist_workspace(bool force);
    // Opens the control channel once the window is laid out, its canvas's
    // pipelines linked (or, with a drawing named at start, once its first
    // frame is shown): a request then meets a window that is drawn, as the
    // user's first click does, rather than waiting for the window's start-up
    // frames and the GL's compilation of every program they use.
    void open_channel();
    // The store step, every 30 seconds and once as the window closes: the
    // profile, the preference text and the autosave text under
    // "zendral.profile", "zendral.prefs" and "zendral.autosave", in this
    // order; a text equal to the one last stored or read is not written.
    void save();
    // Once after the window closed (and after the last `save`); shuts the
    // autosaver down.
    void on_exit();
};

// The creator: the session, the interface's application object over it, the
// workspace file, languages, folders, frame cap, the sample and the drawings
// named on the command line. With `reading` (from `start_reading`), those
// drawings' reads already run: they become the application's to collect.
App create_app(const Launch& launch, const zendral_ui::CreationContext& context,
               zendral_ui::opening::Opening* reading = nullptr);

// Starts reading the drawings named on the command line (Lisp programs
// aside, which are loaded with the application), so that a large drawing's
// read runs while the window and the application are made.
zendral_ui::opening::Opening start_reading(const Launch& launch);

zendral_ui::ShellApp shell_app(App& app);

} // namespace zendral
