// Logging for every library of the process. A library emits a record (level,
// target, message); the executable installs the one logger that filters,
// formats and stores them. Until a logger is installed records go nowhere.
//
//   namespace zlog = zendral_base::log;
//   zlog::warn("zendral_io::dxf", "unknown group code 1234");
//   if (zlog::enabled(zlog::Level::Debug, "zendral_render")) zlog::debug(..., costly());
//
// Targets are module paths ("zendral", "zendral_ui::canvas"). The filter text
// is read from ZENDRAL_LOG; by default warnings and errors of every target and
// info records of the targets that start with "zendral" pass.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_base::log {

// From the most to the least severe.
enum class Level { Error = 1, Warn, Info, Debug, Trace };

// Off passes nothing; any other filter passes its level and the more severe ones.
enum class LevelFilter { Off = 0, Error, Warn, Info, Debug, Trace };

bool passes(Level level, LevelFilter filter);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// "off", "error", "warn", "info", "debug" or "trace" in any letter case.
std::optional<LevelFilter> parse_level_filter(std::string_view word);

inline constexpr const char* kFilterVariable = "ZENDRAL_LOG";
inline constexpr std::string_view kDefaultFilter = "warn,zendral*=info";

struct Directive {
    std::string name;
    LevelFilter level = LevelFilter::Trace;
    bool operator==(const Directive&) const = default;
};

// A default level and directives by target name. Directive names match a
// target equal to them, a target below them as a module path ("name::..."),
// or, when they end in "*", any target that starts with the rest. The longest
// matching name wins (the later one between equals).
struct Filter {
    LevelFilter default_level = LevelFilter::Error;
    std::vector<Directive> directives;

    // Comma-separated parts: "level" sets the default, "name=level" adds a
    // directive, a bare "name" adds it at trace. Parts that do not fit are
    // skipped silently; parsing never fails.
    static Filter parse(std::string_view text);

    LevelFilter level_for(std::string_view target) const;
    bool enabled(Level level, std::string_view target) const;
    // The most verbose level any target can get.
    LevelFilter max_level() const;
};

// The filter text: ZENDRAL_LOG when it is set, valid UTF-8 and not blank,
// else the default.
std::string filter_text_from_env();

// 2026-03-01T08:05:09.042Z; a clock before 1970 reads as the epoch.
std::string timestamp(std::chrono::system_clock::time_point time);

// "<timestamp> <LEVEL> [<thread>] <target>: <message>\n", the level padded to
// five characters and one trailing newline of the message dropped.
std::string format_line(std::string_view stamp, Level level, std::string_view thread,
                        std::string_view target, std::string_view message);

// The calling thread's name; "main" for the main thread and "?" for another
// thread while they carry no name of their own.
std::string current_thread_name();

// The receiver of every record of the process.
class Logger {
  public:
    virtual ~Logger() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(Level level, std::string_view target, std::string_view message) = 0;
    virtual void flush() {}
};

// Installs the process's logger; only the first call succeeds. The logger
// must stay alive until the process ends.
bool set_logger(Logger& logger);
// The installed logger, or null.
Logger* logger();

// Records more verbose than this are dropped before anything is formatted.
// Off until the installer raises it.
void set_max_level(LevelFilter level);
LevelFilter max_level();

// Whether a record of this level and target would be kept.
bool enabled(Level level, std::string_view target);

void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) {
    write(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    write(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    write(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    write(Level::Debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) {
    write(Level::Trace, target, message);
}

} // namespace zendral_base::log
