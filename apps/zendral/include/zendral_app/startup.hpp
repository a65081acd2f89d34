// What the executable decides before its window opens: the command-line
// options, the control port, the configuration directory, the log file and
// the presentation mode. Messages go to the log under the target "zendral".
//
//   zendral::Launch launch = zendral::start_up(args_after_program_name);
//   if (launch.print_version) { puts(zendral::product_line()); return 0; }
//   if (launch.print_help) { fputs(zendral::usage_text()); return 0; }
//   if (launch.unknown_option) { print the unknown_option_message; return 2; }
//   ... install the file hooks, open the window with launch.options ...
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_app/logging.hpp"
#include "zendral_ui/gpu/gpu.hpp"

namespace zendral {

// Without vertical sync the frame loop waits at least this long between
// frames (240 frames per second).
inline constexpr std::uint64_t kMinFrameIntervalNs = 4'166'666;

// What main hands to the application creator.
struct StartOptions {
    // Every argument that is no option, in command-line order.
    std::vector<std::string> drawings;
    zendral_ui::gpu::PresentMode present_mode = zendral_ui::gpu::PresentMode::AutoVsync;
    // The control channel's port; absent keeps the channel off.
    std::optional<std::uint16_t> control_port;
    bool sample = false;
    // For tests: how long the caret blinks after input, in seconds; absent
    // keeps the interface's ten.
    std::optional<std::uint32_t> caret_blink_seconds;
    // For measuring (ZENDRAL_FINISH_FRAMES): each frame waits for the GL's
    // work, so that the frame times reported hold it.
    bool finish_frames = false;
};

// The port in `value` (trimmed; decimal digits with an optional leading "+";
// 0 to 65535). No value gives none silently; a value that does not parse
// gives none after the warning "<source>: "<value>" is not a port number; the
// control channel is off".
std::optional<std::uint16_t> control_port_from(std::string_view source,
                                               std::optional<std::string_view> value);

// The port from ZENDRAL_CONTROL_PORT (invalid UTF-8 replaced).
std::optional<std::uint16_t> control_port_from_env();

struct ArgWalk {
    bool print_version = false; // "-V" or "--version" came; nothing after it was read
    bool print_help = false;    // "-h" or "--help" came; nothing after it was read
    // The first argument that starts with "-" and is no option; nothing after
    // it was read.
    std::optional<std::string> unknown_option;
    bool sample = false;
    std::optional<std::uint16_t> control_port;
    std::vector<std::string> drawings;
};

// Walks the arguments after the program name. "--control <port>" replaces
// `port` (also with a bad value, which turns the channel off); "--control"
// as the last argument keeps `port` with a warning. The walk stops at the
// version or help flag and at an unknown option (any other argument that
// starts with "-", a lone "-" included). Every other argument names a drawing.
ArgWalk walk_args(std::span<const std::string> args, std::optional<std::uint16_t> port);

// What `zendral --help` prints: the options and the environment variables
// the program reads.
std::string usage_text();

// The line for standard error about an argument that is no option:
// "zendral: unknown option '--x'; see zendral --help" and a newline.
std::string unknown_option_message(std::string_view option);

// ZENDRAL_CONFIG_DIR when set and not empty; else VtCAD in XDG_CONFIG_HOME
// (when it is an absolute path), else ~/.config/VtCAD; none without a home.
// Nothing is created.
std::optional<std::filesystem::path> config_dir();

// A test variable's whole seconds in `value`: decimal digits, 1 to `most`.
// No value gives none silently; any other value gives none after the warning
// "<variable> must be a whole number from 1 to <most>".
std::optional<std::uint32_t> test_seconds_from(std::string_view variable,
                                               std::optional<std::string_view> value,
                                               std::uint32_t most);

// The caret's blink length in `value` of ZENDRAL_CARET_BLINK_SECONDS, 1 to
// 600 seconds, as test_seconds_from reads it.
std::optional<std::uint32_t> caret_blink_seconds_from(std::optional<std::string_view> value);

// The blink length from ZENDRAL_CARET_BLINK_SECONDS.
std::optional<std::uint32_t> caret_blink_seconds_from_env();

// The options for ZENDRAL_VSYNC (absent or not UTF-8 counts as unset).
zendral_ui::gpu::SurfaceConfig surface_config_from_env();

// The operating system and processor this runs on, as uname names them
// ("linux", "x86_64").
std::string os_name();
std::string cpu_name();

// "Vantor CAD 0.6.2 (linux x86_64), log file <path>".
std::string start_line(const std::filesystem::path& log_file);

// Attaches the log file in the "logs" folder of `config`, or switches the
// logger to standard error only when there is no configuration directory,
// and logs the outcome.
void attach_log_file(logging::AppLogger& logger,
                     const std::optional<std::filesystem::path>& config);

// Creates the "support" folder of the configuration directory (the Lisp
// support files) and gives its path; a failure is logged as a warning and the
// path is given all the same.
std::filesystem::path prepare_support_folder(const std::filesystem::path& config);

// The interface languages: the value of ZENDRAL_LOCALE alone when it is set
// (and UTF-8); else the user's preferred languages in their order, from
// LANGUAGE (colon-separated), then LC_ALL, LC_MESSAGES or LANG, leaving out
// the plain "C" and "POSIX" locales. May be empty.
std::vector<std::string> interface_languages();

struct Launch {
    bool print_version = false;
    bool print_help = false;
    std::optional<std::string> unknown_option;
    StartOptions options;
    // The configuration directory found for this run.
    std::optional<std::filesystem::path> config;
};

// Makes a write past the file-size limit (`ulimit -f`) fail with EFBIG, as a
// write to a full disk fails, instead of ending the program with SIGXFSZ and
// losing the unsaved work. Programs this one starts get the default back.
void ignore_file_size_signal();

// The start-up steps before the file hooks and the window: ignores SIGXFSZ
// (`ignore_file_size_signal`), installs the logger, reads the control port, walks the arguments (stopping at the version
// or help flag or an unknown option, before any log file), attaches the log
// file and reads the vertical-sync setting and the caret's blink length.
Launch start_up(std::span<const std::string> args);

} // namespace zendral
