// The zendral executable: start-up (logger, options, log file), then the
// window with the application object that the creator builds.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vt_splash/splash.hpp"
#include "zendral_app/app_icon.hpp"
#include "zendral_app/app_shell.hpp"
#include "zendral_app/file_io.hpp"
#include "zendral_app/heaps.hpp"
#include "zendral_app/product.hpp"
#include "zendral_app/splash_screen.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_ui/shell.hpp"

int main(int argc, char** argv) {
    zendral::heaps::set_up();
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
