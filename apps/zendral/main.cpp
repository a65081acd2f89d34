// The zendral executable: start-up (logger, options, log file), then the
// window with the application object that the creator builds.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zendral_app/app_shell.hpp"
#include "zendral_app/product.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_ui/shell.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    zendral::Launch launch = zendral::start_up(args);
    if (launch.print_version) {
        std::printf("%s\n", zendral::product_line().c_str());
        return 0;
    }

    zendral_ui::ShellOptions options;
    options.vsync = launch.options.present_mode == zendral_ui::gpu::PresentMode::AutoVsync;
    std::optional<zendral::App> app;
    const auto result =
        zendral_ui::shell::run(options, [&](const zendral_ui::CreationContext& context) {
            app.emplace(zendral::create_app(launch, context));
            return zendral::shell_app(*app);
        });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    if (app) app->on_exit();
    return 0;
}
