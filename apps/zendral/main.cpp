// The zendral executable. Start-up reads the arguments first: the version flag
// prints the product name and version and stops before anything else starts.
#include <cstdio>
#include <cstring>

#include "zendral_app/product.hpp"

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
    std::fprintf(stderr, "%s: the application window is not part of this build yet; "
                         "run with --version\n",
                 zendral::product_line().c_str());
    return 2;
}
