/*
 * Turns the command line and environment into one Launch value, which start_up fills and hands
 * back. Control runs from ignoring the file-size signal, through installing the logger and walking
 * the arguments, to the settings folder, the log file and the remaining variables; a request for
 * help or the version, or an unknown option, ends it before any folder is looked up. The port from
 * the environment goes into the argument walk as its starting value, so an option can replace it.
 * Unusable numbers do not stop the start: they are warned about in the log and count as not given.
 * Most settings have one function that reads the variable, and some have another that judges a
 * value passed in, so the rules can be exercised without touching the environment.
 */
#include "zendral_app/startup.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <signal.h>
#include <cstdlib>
#include <sys/utsname.h>

#include "private_fs.hpp"
#include "zendral_app/product.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral {

namespace fs = std::filesystem;
namespace zlog = zendral_base::log;
namespace utf8 = zendral_base::utf8;

namespace {

// Target given with the log messages here. It falls under the zendral*=info part of the default
// filter described in usage_text, which lets the info line about the log file through as well as
// the warnings.
constexpr std::string_view kTarget = "zendral";

// The value as a quoted literal with quotes, backslashes and control
// characters escaped, so a stray blank or newline shows in the message.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            // The cast matters where char is signed: bytes of 0x80 and above would be negative and
            // count as below 0x20. With it, multi-byte UTF-8 text passes through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Accepts decimal digits with blanks around them and one leading plus, so " +8080 " gives 8080. A
// sign alone, an empty text, a minus or any other character gives nothing. Zero is accepted.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    text = utf8::trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after every digit, so value never exceeds 655359 and cannot wrap however long
        // the text is. For "65536" the last step makes 6553 * 10 + 6, which is refused.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The variable's value when it is set (and not empty, when asked).
std::optional<std::string> env(const char* name, bool non_empty) {
    const char* v = std::getenv(name);
    // With non_empty false, a variable set to nothing comes back as an empty string, so the caller
    // can tell it from an unset one.
    if (v == nullptr || (non_empty && *v == '\0')) return std::nullopt;
    // Copied, because a later change to the environment may invalidate the pointer getenv
    // returned.
    return std::string(v);
}

// A variable that switches something on: set to anything but nothing, 0, off
// or false.
bool switched_on(const std::optional<std::string>& value) {
    // A value that is not valid UTF-8 counts as off, like an unset one.
    if (!value || !utf8::is_valid(*value)) return false;
    const std::string_view v = utf8::trim(*value);
    // The comparison is exact after trimming: " 0 " is off, while "no" and "OFF" are on.
    return !(v.empty() || v == "0" || v == "off" || v == "false");
}

} // namespace

// Shared by the variable and the option; source names the one to blame in the warning. An absent
// value is silent, but an empty one is warned about, since it was given and is no port.
std::optional<std::uint16_t> control_port_from(std::string_view source,
                                               std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    if (std::optional<std::uint16_t> port = parse_port(*value)) return port;
    std::string message(source);
    message += ": ";
    message += quoted(*value);
    message += " is not a port number; the control channel is off";
    zlog::warn(kTarget, message);
    return std::nullopt;
}

std::optional<std::uint16_t> control_port_from_env() {
    std::optional<std::string> v = env("ZENDRAL_CONTROL_PORT", false);
    if (!v) return std::nullopt;
    // A value that is not valid UTF-8 is still passed on rather than treated as unset.
    return control_port_from("ZENDRAL_CONTROL_PORT", utf8::lossy(*v));
}

// Reads the arguments left to right and stops at the first one that asks for the version or help
// or is unknown. What was gathered before it stays in the result, and what follows is not looked
// at: "--version --bogus" reports no unknown option.
ArgWalk walk_args(std::span<const std::string> args, std::optional<std::uint16_t> port) {
    ArgWalk walk;
    walk.control_port = port;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-V" || arg == "--version") {
            walk.print_version = true;
            return walk;
        }
        if (arg == "-h" || arg == "--help") {
            walk.print_help = true;
            return walk;
        }
        if (arg == "--sample") {
            walk.sample = true;
        } else if (arg == "--control") {
            if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like and steps past it, so it is not
                // also read as a drawing. The result replaces the earlier port even when it is
                // empty: with 5000 from the environment, "--control abc" leaves the channel off.
                walk.control_port = control_port_from("--control", args[++i]);
            } else if (walk.control_port) {
                zlog::warn(kTarget, "--control: no port given; using ZENDRAL_CONTROL_PORT (" +
                                        std::to_string(*walk.control_port) + ")");
            } else {
                zlog::warn(kTarget, "--control: no port given; the control channel is off");
            }
        } else if (arg.starts_with('-')) {
            // Tested after the known options, so any other argument with a leading dash lands
            // here, a lone "-" included. A drawing with such a name has to be given as
            // ./-plan.dxf.
            walk.unknown_option = arg;
            return walk;
        } else {
            walk.drawings.push_back(arg);
        }
    }
    return walk;
}

// Ends with its own newline, so the caller can write it out as it is.
std::string unknown_option_message(std::string_view option) {
    return "zendral: unknown option '" + std::string(option) + "'; see zendral --help\n";
}

// The options listed here are matched by hand in walk_args, so a change to either needs the other.
// The text is a raw string literal: backslashes and quotes stand for themselves, and a closing
// parenthesis directly followed by a double quote would end it.
std::string usage_text() {
    return R"(Usage: zendral [options] [drawing ...]

Opens the Vantor CAD window and, in the background, each drawing file
named. A drawing whose name starts with "-" is named with its folder:
zendral ./-plan.dxf

Options:
  --sample          open the sample drawing as well
  --control PORT    open the local control channel on 127.0.0.1:PORT
                    (docs/control-protocol.md); wins over ZENDRAL_CONTROL_PORT
  -V, --version     print the version and exit
  -h, --help        print this help and exit

Environment:
  ZENDRAL_CONFIG_DIR    settings folder: logs, workspace, preferences, autosave
                        copies, the control token and the drawing templates
                        New from Template offers; when unset or empty,
                        $XDG_CONFIG_HOME/VtCAD, else ~/.config/VtCAD
  XDG_CONFIG_HOME       see ZENDRAL_CONFIG_DIR (an absolute path)
  ZENDRAL_CONTROL_PORT  port of the local control channel; unset keeps it off
  ZENDRAL_CONTROL_TOKEN the token control requests must carry; unset, a new
                        random one is written to control-token in the
                        settings folder
  ZENDRAL_LOG           log filter: a level (off, error, warn, info, debug,
                        trace), or target=level pairs joined by commas;
                        default "warn,zendral*=info"
  ZENDRAL_VSYNC         0, off, no or false: draw without waiting for the
                        display's vertical sync (at most 240 frames a second)
  ZENDRAL_LOCALE        interface language; unset, the first of LANGUAGE,
                        LC_ALL, LC_MESSAGES and LANG
  ZENDRAL_FONT_DIR      the only folder outline fonts are read from, in place
                        of the system's font folders
  ZENDRAL_FONTALT       font used for fonts that are not installed
  ZENDRAL_FONTFALLBACK  fonts that stand in for missing characters, separated
                        by commas
  ZENDRAL_DWG_CONVERTER the DWG converter's script (dwg2dxf.mjs) to run with
                        Node.js; unset, the one scripts/install-deps.sh put
                        in $XDG_DATA_HOME/VtCAD/dwg-converter, else
                        ~/.local/share/VtCAD/dwg-converter
  XDG_DATA_HOME         see ZENDRAL_DWG_CONVERTER (an absolute path)
  ZENDRAL_DWG_CONVERTER_SECONDS
                        how long one DWG conversion may run, in whole
                        seconds; unset, two minutes
  ZENDRAL_AUTOSAVE_SECONDS
                        for tests: the autosave interval in seconds in place
                        of the SAVETIME minutes
  ZENDRAL_CARET_BLINK_SECONDS
                        for tests: how long the caret blinks after input, in
                        whole seconds (1 to 600), in place of ten
  ZENDRAL_FINISH_FRAMES for measuring: anything but 0, off or false makes each
                        frame wait for the GL's work, so that the frame time
                        ui.inspect reports (perf.frameMs) holds all of it
  ZENDRAL_SYSTEM_CURSOR anything but 0, off or false: show the system's
                        pointer over the drawing
  VT_NO_SPLASH          anything but 0: no start-up splash
  DISPLAY, WAYLAND_DISPLAY
                        the display the window opens on; without one, start
                        it on a virtual display: xvfb-run -a zendral
)";
}

std::optional<fs::path> config_dir() {
    // Used as given, relative or not, with no VtCAD folder added, unlike the two fallbacks below.
    if (auto dir = env("ZENDRAL_CONFIG_DIR", true)) return fs::path(*dir);
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
    if (auto xdg = env("XDG_CONFIG_HOME", true); xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg) / "VtCAD";
    if (auto home = env("HOME", true)) return fs::path(*home) / ".config" / "VtCAD";
    return std::nullopt;
}

// Accepts whole numbers from 1 to most, both included. An unset variable gives nothing without a
// warning; an unusable one gives nothing with one.
std::optional<std::uint32_t> test_seconds_from(std::string_view variable,
                                               std::optional<std::string_view> value,
                                               std::uint32_t most) {
    if (!value) return std::nullopt;
    std::uint32_t seconds = 0;
    const char* end = value->data() + value->size();
    const auto [last, ec] = std::from_chars(value->data(), end, seconds);
    // from_chars skips no blanks and takes no plus sign, and for an unsigned type no minus. It
    // stops at the first non-digit, so "60s" parses as 60 but leaves last short of end and is
    // refused. An empty text or a number too large for 32 bits is reported through ec.
    if (ec != std::errc() || last != end || seconds == 0 || seconds > most) {
        zlog::warn(kTarget, std::string(variable) + " must be a whole number from 1 to " +
                                std::to_string(most));
        return std::nullopt;
    }
    return seconds;
}

std::optional<std::uint32_t> caret_blink_seconds_from(std::optional<std::string_view> value) {
    return test_seconds_from("ZENDRAL_CARET_BLINK_SECONDS", value, 600);
}

std::optional<std::uint32_t> caret_blink_seconds_from_env() {
    const std::optional<std::string> v = env("ZENDRAL_CARET_BLINK_SECONDS", false);
    // The view points into v, which has to outlive the call, hence the named local.
    return caret_blink_seconds_from(v ? std::optional<std::string_view>(*v) : std::nullopt);
}

zendral_ui::gpu::SurfaceConfig surface_config_from_env() {
    std::optional<std::string> v = env("ZENDRAL_VSYNC", false);
    // A value that is not valid UTF-8 is handled as if the variable were unset.
    if (v && !utf8::is_valid(*v)) v.reset();
    return zendral_ui::gpu::surface_config(v ? std::optional<std::string_view>(*v) : std::nullopt,
                                           false);
}

std::string os_name() {
    struct utsname u {};
    if (::uname(&u) != 0) return "unknown";
    // Lowercased, so a system reporting itself as "Linux" shows as "linux" in the start line.
    return utf8::ascii_lower(u.sysname);
}

std::string cpu_name() {
    struct utsname u {};
    if (::uname(&u) != 0) return "unknown";
    return u.machine;
}

std::string start_line(const fs::path& log_file) {
    return product_line() + " (" + os_name() + " " + cpu_name() + "), log file " +
           log_file.string();
}

// Lack of a log file never stops the start: with no settings folder, or when attaching fails, the
// reason is logged as a warning and the program goes on. On success the first line names the
// version, system and file in use.
void attach_log_file(logging::AppLogger& logger, const std::optional<fs::path>& config) {
    if (!config) {
        logger.stderr_only();
        zlog::warn(kTarget, "no log file: no settings directory (set ZENDRAL_CONFIG_DIR)");
        return;
    }
    auto attached = logger.attach_dir(*config / "logs");
    if (attached)
        zlog::info(kTarget, start_line(*attached));
    else
        zlog::warn(kTarget, "no log file: " + attached.error());
}

// Returns the path even when the folder could not be made; that is only warned about, so callers
// cannot take its existence for granted.
fs::path prepare_support_folder(const fs::path& config) {
    fs::path support = config / "support";
    if (auto made = detail::make_private_dirs(support); !made)
        zlog::warn(kTarget, "no LISP support folder " + support.string() + ": " + made.error());
    return support;
}

// Lists the wanted languages, most wanted first and without repeats. LANGUAGE=de:C:de:fr with
// LANG=en_US.UTF-8 gives de, fr, en_US.UTF-8. The list is empty when nothing usable is set.
std::vector<std::string> interface_languages() {
    // A valid value stands alone and is not split or filtered; an invalid one falls through to the
    // usual variables.
    if (auto locale = env("ZENDRAL_LOCALE", false); locale && utf8::is_valid(*locale))
        return {*locale};
    std::vector<std::string> out;
    auto add = [&out](std::string_view name) {
        // C and POSIX, with forms such as C.UTF-8, name no language, so they add nothing to the
        // list.
        if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return;
        if (!utf8::is_valid(name)) return;
        if (std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
    };
    if (auto list = env("LANGUAGE", true)) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            add(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // The locale that decides messages: the first of these that is set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto v = env(name, true)) {
            add(*v);
            // Stops at the first variable set even if add turned its value down: LC_ALL=C keeps
            // LANG from being consulted.
            break;
        }
    }
    return out;
}

// By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, the write
// fails with EFBIG instead and can be handled as an ordinary error. The setting holds for the
// whole process and is inherited by programs it starts.
void ignore_file_size_signal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

Launch start_up(std::span<const std::string> args) {
    // First, so that no file the start-up writes (the log) can end the program.
    ignore_file_size_signal();
    Launch launch;
    // Installed before the arguments are walked, because a bad port is warned about during the
    // walk.
    logging::AppLogger* logger = logging::install();
    ArgWalk walk = walk_args(args, control_port_from_env());
    launch.print_help = walk.print_help;
    launch.unknown_option = walk.unknown_option;
    // Returns before the settings folder and log file are touched, so "zendral --version" creates
    // neither. The options then keep their initial values.
    if (walk.print_version || walk.print_help || walk.unknown_option) {
        launch.print_version = walk.print_version;
        return launch;
    }
    launch.options.sample = walk.sample;
    launch.options.control_port = walk.control_port;
    launch.options.drawings = std::move(walk.drawings);
    launch.config = config_dir();
    // Needs launch.config, so the folder is settled first. Without a logger the step is skipped
    // and the start goes on.
    if (logger != nullptr) attach_log_file(*logger, launch.config);
    launch.options.present_mode = surface_config_from_env().present_mode;
    launch.options.caret_blink_seconds = caret_blink_seconds_from_env();
    launch.options.finish_frames = switched_on(env("ZENDRAL_FINISH_FRAMES", false));
    return launch;
}

} // namespace zendral
