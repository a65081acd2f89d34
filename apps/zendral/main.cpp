// The zendral executable. Start-up reads the arguments first: the version flag
// prints the product name and version and stops before anything else starts.
#include <cstdio>
#include <cstring>

#include "zendral_app/product.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace {

bool is_version_flag(const char* arg) {
    return std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (is_version_flag(argv[i])) {
            std::printf("%s\n", zendral::product_line().c_str());
            return 0;
        }
    }
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    const auto result =
        zendral_ui::shell::run(zendral_ui::ShellOptions{}, [&](const zendral_ui::CreationContext&) {
            return zendral_ui::shell_app(app);
        });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}
