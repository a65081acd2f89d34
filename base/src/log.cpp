/*
 * Decides which log messages pass, lays out their lines and holds the one logger of the process. A
 * filter text is parsed into a default level and directives per target, and the longest matching
 * directive decides. Messages enter through write, which tests a global level first and then hands
 * over to the installed logger. That level starts at Off and the logger pointer at null, so
 * nothing is logged until both set_max_level and set_logger have been called.
 */
#include "zendral_base/log.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "zendral_base/utf8.hpp"

namespace zendral_base::log {

// Compares the two enums as numbers, so both must stay on one scale that rises from quiet to
// verbose.
bool passes(Level level, LevelFilter filter) {
    return static_cast<int>(level) <= static_cast<int>(filter);
}

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    // Reached only by a value outside the enumerators.
    return "TRACE";
}

// Ignores ASCII case but does not trim. No value means the word is not a level, which
// Filter::parse uses to tell a level from a target name.
std::optional<LevelFilter> parse_level_filter(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, LevelFilter>, 6> kWords{{
        {"off", LevelFilter::Off},
        {"error", LevelFilter::Error},
        {"warn", LevelFilter::Warn},
        {"info", LevelFilter::Info},
        {"debug", LevelFilter::Debug},
        {"trace", LevelFilter::Trace},
    }};
    for (const auto& [name, level] : kWords)
        if (utf8::ascii_iequal(word, name)) return level;
    return std::nullopt;
}

// "info,net=debug,db" gives default Info, net at Debug and db at Trace. A later bare level
// replaces an earlier one.
Filter Filter::parse(std::string_view text) {
    Filter f;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view part = utf8::trim(text.substr(start, comma - start));
        // After the last part comma equals the size, so start goes one past it and ends the loop.
        start = comma + 1;
        if (part.empty()) continue;
        size_t eq = part.find('=');
        if (eq != std::string_view::npos) {
            std::string_view name = utf8::trim(part.substr(0, eq));
            std::optional<LevelFilter> level = parse_level_filter(utf8::trim(part.substr(eq + 1)));
            // An empty name or an unknown level, as in "net=loud", drops this part without an
            // error; the other parts still count.
            if (!name.empty() && level) f.directives.push_back({std::string(name), *level});
        } else if (std::optional<LevelFilter> level = parse_level_filter(part)) {
            f.default_level = *level;
        } else {
            f.directives.push_back({std::string(part), LevelFilter::Trace});
        }
    }
    return f;
}

namespace {

// "net" matches "net" and "net::tcp" but not "network"; "net*" matches all three, being a plain
// prefix test.
bool directive_matches(std::string_view name, std::string_view target) {
    if (!name.empty() && name.back() == '*')
        return target.substr(0, name.size() - 1) == name.substr(0, name.size() - 1);
    if (target == name) return true;
    return target.size() > name.size() + 1 && target.substr(0, name.size()) == name &&
           target.substr(name.size(), 2) == "::";
}

} // namespace

LevelFilter Filter::level_for(std::string_view target) const {
    const Directive* best = nullptr;
    for (const Directive& d : directives) {
        if (!directive_matches(d.name, target)) continue;
        // ">=": between names of equal length the later directive wins.
        if (best == nullptr || d.name.size() >= best->name.size()) best = &d;
    }
    // The '*' counts towards the length, so "net*" beats "net" for the target "net".
    return best ? best->level : default_level;
}

bool Filter::enabled(Level level, std::string_view target) const {
    return passes(level, level_for(target));
}

// The most verbose level that some target can reach: default Warn with net=debug gives Debug. As a
// global level it rejects nothing that the filter would let through.
LevelFilter Filter::max_level() const {
    LevelFilter most = default_level;
    for (const Directive& d : directives)
        if (static_cast<int>(d.level) > static_cast<int>(most)) most = d.level;
    return most;
}

std::string filter_text_from_env() {
    const char* value = std::getenv(kFilterVariable);
    if (value != nullptr) {
        std::string_view text(value);
        // Unset, invalid UTF-8 and blank values all fall back to the default filter.
        if (utf8::is_valid(text) && !utf8::trim(text).empty()) return std::string(text);
    }
    return std::string(kDefaultFilter);
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(long long days, long long& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 0000-03-01. Years then start in March, which puts the leap day at the end of
    // a year.
    days += 719468;
    // Rounds down for negative days too, so doe stays within 0 to 146096, the days of a 400-year
    // era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For 1970-01-01 doy is 306, so mp is 10, month 1 and day 1.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, hence the added 1.
    year = static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::string timestamp(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    long long ns = duration_cast<nanoseconds>(time.time_since_epoch()).count();
    // Times before 1970 become the epoch itself, since negative remainders would spoil the fields
    // below.
    if (ns < 0) ns = 0;
    const long long secs = ns / 1'000'000'000;
    const long long millis = (ns % 1'000'000'000) / 1'000'000;
    long long year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(secs / 86400, year, month, day);
    const long long sod = secs % 86400;
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", year,
                  month, day, sod / 3600, sod / 60 % 60, sod % 60, millis);
    return std::string(buf.data());
}

std::string format_line(std::string_view stamp, Level level, std::string_view thread,
                        std::string_view target, std::string_view message) {
    // Takes off one newline, as the line adds its own; newlines inside the message stay.
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    std::string line;
    line.reserve(stamp.size() + thread.size() + target.size() + message.size() + 16);
    line += stamp;
    line += ' ';
    std::string_view name = level_name(level);
    line += name;
    // Pads to five columns. A level name longer than five would wrap this unsigned count to a huge
    // one.
    line.append(5 - name.size(), ' ');
    line += " [";
    line += thread;
    line += "] ";
    line += target;
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

namespace {

// A thread that was never named carries the name the kernel gave the process
// (the program file's name, cut to 15 bytes); new threads inherit it. It is
// taken while the process starts, before anyone can rename the main thread.
std::string initial_thread_name() {
    std::array<char, 64> buf{};
    if (pthread_getname_np(pthread_self(), buf.data(), buf.size()) == 0 && buf[0] != '\0')
        return buf.data();
    return std::string(program_invocation_short_name).substr(0, 15);
}

// Set during static initialization and constant afterwards, so threads can compare with it without
// a lock.
const std::string g_inherited_name = initial_thread_name();

} // namespace

std::string current_thread_name() {
    std::array<char, 64> buf{};
    std::string name;
    if (pthread_getname_np(pthread_self(), buf.data(), buf.size()) == 0) name = buf.data();
    // A name equal to the inherited one counts as no name: the main thread, whose thread id equals
    // the process id, gives "main" and others "?".
    if (!name.empty() && name != g_inherited_name) return name;
    return gettid() == getpid() ? "main" : "?";
}

namespace {

std::atomic<Logger*> g_logger{nullptr};
std::atomic<int> g_max_level{static_cast<int>(LevelFilter::Off)};

} // namespace

// The first logger stays; later calls change nothing and return false. Just the address is kept,
// so the logger must outlive every use.
bool set_logger(Logger& logger) {
    Logger* expected = nullptr;
    return g_logger.compare_exchange_strong(expected, &logger, std::memory_order_acq_rel);
}

Logger* logger() {
    // Pairs with the release in set_logger, so a thread that sees the pointer also sees the logger
    // fully built.
    return g_logger.load(std::memory_order_acquire);
}

void set_max_level(LevelFilter level) {
    // Relaxed is enough because no other data hangs on the level; other threads may go by the old
    // one briefly.
    g_max_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

LevelFilter max_level() {
    return static_cast<LevelFilter>(g_max_level.load(std::memory_order_relaxed));
}

bool enabled(Level level, std::string_view target) {
    // The cheap test comes first, so a rejected level costs one atomic load and no call into the
    // logger.
    if (!passes(level, max_level())) return false;
    Logger* l = logger();
    return l != nullptr && l->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
    if (!passes(level, max_level())) return;
    // The logger's own enabled is not asked here, so log also receives messages that its target
    // filter would reject.
    if (Logger* l = logger()) l->log(level, target, message);
}

} // namespace zendral_base::log
