// The configuration directory: the folder of the user's own settings that the
// engine keeps files in (the plotter configurations in "plotters", for one).
// It follows the desktop's usual place for per-user settings.
//
//   ZENDRAL_CONFIG_DIR=/tmp/cfg      → /tmp/cfg
//   ZENDRAL_CONFIG_DIR= (set, empty) → none: no configuration directory
//   XDG_CONFIG_HOME=/home/u/.xdg     → /home/u/.xdg/VtCAD
//   HOME=/home/u                     → /home/u/.config/VtCAD
//
// The environment is read afresh on every call; nothing is created.
#pragma once

#include <filesystem>
#include <optional>

namespace zendral_engine {

// ZENDRAL_CONFIG_DIR when it is set and not empty, and none when it is set
// but empty; otherwise "VtCAD" in XDG_CONFIG_HOME when that is an absolute
// path, else ".config/VtCAD" in HOME when HOME is not empty, else none.
std::optional<std::filesystem::path> config_dir();

} // namespace zendral_engine
