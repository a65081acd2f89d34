// The zendral executable. Start-up reads the arguments first: the version flag
// prints the product name and version and stops before anything else starts.
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kProductName = "Vantor CAD";

bool is_version_flag(const char* arg) {
    return std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (is_version_flag(argv[i])) {
            std::printf("%s %s\n", kProductName, ZENDRAL_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr,
                 "%s %s: the application window is not part of this build yet; "
                 "run with --version\n",
                 kProductName, ZENDRAL_VERSION);
    return 2;
}
