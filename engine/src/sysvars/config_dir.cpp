#include "sysvars/config_dir.hpp"

#include <cstdlib>

namespace zendral_engine {

std::optional<std::filesystem::path> config_dir() {
    namespace fs = std::filesystem;
    if (const char* dir = std::getenv("ZENDRAL_CONFIG_DIR")) {
        // Set but empty: this run keeps no settings, and no fallback is tried.
        if (*dir == '\0') return std::nullopt;
        return fs::path(dir);
    }
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "VtCAD";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return fs::path(home) / ".config" / "VtCAD";
    return std::nullopt;
}

} // namespace zendral_engine
