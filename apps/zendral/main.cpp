// The zendral executable: start-up (logger, options, log file), then the
// window with the application object that the creator builds.
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vt_splash/splash.hpp"
#include "zendral_app/app_icon.hpp"
#include "zendral_app/app_shell.hpp"
#include "zendral_app/file_io.hpp"
#include "zendral_app/product.hpp"
#include "zendral_app/splash_screen.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_ui/shell.hpp"

namespace {

// The C library gives each thread that allocates while others do a heap of
// its own, 64 MB of address space that stays reserved after the thread ends,
// up to eight heaps a processor. The renderer's, the workers' and every
// control connection's threads each took one: the window started with
// 2.5 GB reserved, each connection added 64 MB, and fifty clients under an
// address-space limit left a save without memory. About one heap a processor
// this program may run on serves the workers; the other threads share them.
// The limit is read once, when the second heap is made: it is set before any
// thread starts.
void share_heaps_between_threads() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    ::mallopt(M_ARENA_MAX, std::max(usable, 1) + 2);
}

} // namespace

int main(int argc, char** argv) {
    share_heaps_between_threads();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    zendral::Launch launch = zendral::start_up(args);
    if (launch.print_version) {
        std::printf("%s\n", zendral::product_line().c_str());
        return 0;
    }
    if (launch.print_help) {
        std::fputs(zendral::usage_text().c_str(), stdout);
        return 0;
    }
    if (launch.unknown_option) {
        std::fputs(zendral::unknown_option_message(*launch.unknown_option).c_str(), stderr);
        return 2;
    }

    zendral::install_io();
    // HPNAME accepts the built-in and the loaded hatch patterns.
    zendral_engine::cmd::hatch::patfile::install_lookup();

    zendral_ui::ShellOptions options;
    options.vsync = launch.options.present_mode == zendral_ui::gpu::PresentMode::AutoVsync;
    options.finish_frames = launch.options.finish_frames;
    if (launch.options.caret_blink_seconds)
        options.caret_blink_seconds = *launch.options.caret_blink_seconds;

    options.icon = []() -> std::optional<zendral_ui::WindowIcon> {
        auto icon = zendral::window_icon(zendral::embedded_icon_png());
        if (!icon) return std::nullopt;
        return zendral_ui::WindowIcon{std::move(icon->rgba), icon->width, icon->height};
    };

    // The drawings named are read from here on, while the window and the
    // application are made: a large one's read takes about as long.
    zendral_ui::opening::Opening reading = zendral::start_reading(launch);
    std::optional<zendral::App> app;
    const auto result =
        zendral_ui::shell::run(options, [&](const zendral_ui::CreationContext& context) {
            app.emplace(zendral::create_app(launch, context, &reading));

            return vt_splash::shell_app(zendral::wrap_in_splash(*app));
        });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    if (app) app->on_exit();
    return 0;
}
