#include "zendral_base/log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace zlog = zendral_base::log;
using zlog::Filter;
using zlog::Level;
using zlog::LevelFilter;

struct FilterCase {
    const char* text;
    const char* target;
    Level level;
    bool passes;
};

TEST(LogFilter, DecidesByTheLongestMatchingName) {
    const FilterCase cases[] = {
        // The default text: info from our own modules, warnings from everyone.
        {"warn,zendral*=info", "zendral_ui::canvas", Level::Info, true},
        {"warn,zendral*=info", "zendral_ui::canvas", Level::Debug, false},
        {"warn,zendral*=info", "wgpu_core::device", Level::Info, false},
        {"warn,zendral*=info", "wgpu_core::device", Level::Warn, true},
        // A more specific directive beats a shorter one, in both directions.
        {"info,zendral_ui=debug,zendral_ui::canvas=off", "zendral_ui::opening", Level::Debug, true},
        {"info,zendral_ui=debug,zendral_ui::canvas=off", "zendral_ui::canvas", Level::Error, false},
        {"info,zendral_ui=debug,zendral_ui::canvas=off", "zendral_io", Level::Info, true},
        {"info,zendral_ui=debug,zendral_ui::canvas=off", "zendral_io", Level::Debug, false},
        // A bare name is a module path prefix at trace, not a text prefix.
        {"zendral", "zendral", Level::Trace, true},
        {"zendral", "zendral::startup", Level::Trace, true},
        {"zendral", "zendral_ui", Level::Warn, false},
        {"zendral", "zendralx::y", Level::Warn, false},
        {"zendral*", "zendral_ui", Level::Trace, true},
        // Longer names win; between equal lengths (the star counts) the later one.
        {"zendral*=info,zendral_ui=debug", "zendral_ui::x", Level::Debug, true},
        {"ab*=info,abc=debug", "abc", Level::Debug, true},
        {"abc=debug,ab*=info", "abc", Level::Debug, false},
        // Level words in any case, names exact; blanks around parts and "=".
        {" Zendral = DEBUG , WARN ", "Zendral", Level::Debug, true},
        {" Zendral = DEBUG , WARN ", "Zendral", Level::Trace, false},
        {" Zendral = DEBUG , WARN ", "zendral", Level::Info, false},
    };
    for (const FilterCase& c : cases) {
        Filter f = Filter::parse(c.text);
        EXPECT_EQ(f.enabled(c.level, c.target), c.passes)
            << c.text << " / " << c.target << " / " << zlog::level_name(c.level);
    }
}

TEST(LogFilter, SkipsPartsThatDoNotParse) {
    Filter f = Filter::parse("=debug,zendral=loud");
    EXPECT_EQ(f.default_level, LevelFilter::Error);
    EXPECT_TRUE(f.directives.empty());

    EXPECT_EQ(Filter::parse(",,, ,").default_level, LevelFilter::Error);
    EXPECT_TRUE(Filter::parse(",,, ,").directives.empty());
    EXPECT_EQ(Filter::parse("debug,info").default_level, LevelFilter::Info);

    // The name stops at the first "=", so the level text "b=info" does not parse.
    EXPECT_TRUE(Filter::parse("a=b=info").directives.empty());
}

TEST(LogFilter, MaxLevelIsTheMostVerboseOfAll) {
    EXPECT_EQ(Filter::parse("warn,zendral*=info").max_level(), LevelFilter::Info);
    EXPECT_EQ(Filter::parse("off").max_level(), LevelFilter::Off);
    EXPECT_EQ(Filter::parse("error,zendral").max_level(), LevelFilter::Trace);
}

TEST(LogFilter, EnvironmentTextFallsBackToTheDefault) {
    const char* old = std::getenv(zlog::kFilterVariable);
    std::string saved = old ? old : "";
    const std::pair<const char*, std::string> cases[] = {
        {nullptr, "warn,zendral*=info"},
        {"  \t ", "warn,zendral*=info"},
        {"a\xFF", "warn,zendral*=info"},
        {" debug ", " debug "},
    };
    for (const auto& [value, expected] : cases) {
        if (value)
            setenv(zlog::kFilterVariable, value, 1);
        else
            unsetenv(zlog::kFilterVariable);
        EXPECT_EQ(zlog::filter_text_from_env(), expected) << (value ? value : "(unset)");
    }
    if (old)
        setenv(zlog::kFilterVariable, saved.c_str(), 1);
    else
        unsetenv(zlog::kFilterVariable);
}

TEST(LogLine, TimestampIsUtcWithMilliseconds) {
    using namespace std::chrono;
    const std::pair<long long, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1970-01-01T00:00:00.000Z"},                    // before the epoch
        {951782400'999999999LL, "2000-02-29T00:00:00.999Z"}, // leap day, truncated ms
        {1767225599'001000000LL, "2025-12-31T23:59:59.001Z"},
        {4107542400'000000000LL, "2100-03-01T00:00:00.000Z"}, // 2100 is no leap year
    };
    for (const auto& [ns, text] : cases) {
        system_clock::time_point t{duration_cast<system_clock::duration>(nanoseconds(ns))};
        EXPECT_EQ(zlog::timestamp(t), text) << ns;
    }
}

TEST(LogLine, PadsTheLevelAndDropsOneTrailingNewline) {
    const char* stamp = "2026-01-02T03:04:05.006Z";
    EXPECT_EQ(zlog::format_line(stamp, Level::Info, "main", "zendral", "started\n"),
              "2026-01-02T03:04:05.006Z INFO  [main] zendral: started\n");
    EXPECT_EQ(zlog::format_line(stamp, Level::Error, "zendral-open", "zendral_ui", "a\n\n"),
              "2026-01-02T03:04:05.006Z ERROR [zendral-open] zendral_ui: a\n\n");
    EXPECT_EQ(zlog::format_line(stamp, Level::Warn, "?", "t", ""),
              "2026-01-02T03:04:05.006Z WARN  [?] t: \n");
}

TEST(LogThreads, NamesComeFromTheThread) {
    EXPECT_EQ(zlog::current_thread_name(), "main");
    std::string unnamed, named;
    std::thread([&] { unnamed = zlog::current_thread_name(); }).join();
    std::thread([&] {
        pthread_setname_np(pthread_self(), "zendral-regen");
        named = zlog::current_thread_name();
    }).join();
    EXPECT_EQ(unnamed, "?");
    EXPECT_EQ(named, "zendral-regen");
}

// The process-wide logger can be installed once; records below the maximum
// level are not even handed to it.
struct Recorder : zlog::Logger {
    bool enabled(Level level, std::string_view target) const override {
        return filter.enabled(level, target);
    }
    void log(Level level, std::string_view target, std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back(std::string(zlog::level_name(level)) + " " + std::string(target) + " " +
                        std::string(message));
    }
    Filter filter = Filter::parse("trace");
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Installs a logger and logs through it; says what went wrong, a line each,
// on the standard error, and ends the process with 0 when nothing did.
[[noreturn]] void install_and_log() {
    static Recorder first, second;
    std::vector<std::string> wrong;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) wrong.emplace_back(what);
    };
    zlog::write(Level::Error, "zendral", "before any logger");
    check(zlog::set_logger(first), "the first logger was refused");
    check(!zlog::set_logger(second), "a second logger was taken");
    check(zlog::logger() == &first, "the logger is not the first one");

    zlog::set_max_level(LevelFilter::Info);
    zlog::info("zendral", "kept");
    zlog::debug("zendral", "beyond the max level");
    check(!zlog::enabled(Level::Debug, "zendral"), "debug passes the max level");
    zlog::set_max_level(LevelFilter::Trace);
    first.filter = Filter::parse("warn");
    check(!zlog::enabled(Level::Info, "zendral"), "info passes the logger's filter");
    zlog::error("zendral_io", "kept too");

    check(first.lines == std::vector<std::string>{"INFO zendral kept", "ERROR zendral_io kept too"},
          "the first logger's records differ");
    check(second.lines.empty(), "the second logger got records");
    for (const std::string& w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
    for (const std::string& l : first.lines) std::fprintf(stderr, "record: %s\n", l.c_str());
    std::exit(wrong.empty() ? 0 : 1);
}

// A logger is installed once per process, so the test runs in a process of
// its own (started afresh, not forked from this one): it finds no logger
// there, whatever ran before it and however often it runs.
TEST(LogGlobal, FirstInstalledLoggerReceivesRecordsUpToTheMaxLevel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(install_and_log(), ::testing::ExitedWithCode(0), "");
}

} // namespace
