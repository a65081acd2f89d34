// The process's logger. Every record that passes the filter goes to standard
// error at once and to "zendral.log" in the log folder; until that file is
// open up to 512 lines wait in memory. At each start the two previous logs
// move to zendral.1.log and zendral.2.log, and one run writes at most 16 MiB
// to the file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "zendral_base/log.hpp"
#include "zendral_base/result.hpp"

namespace zendral::logging {

inline constexpr size_t kBufferedLines = 512;
inline constexpr std::uint64_t kFileCap = 16u * 1024 * 1024;

// Where accepted lines go after standard error. Guarded by the logger's mutex.
struct Sink {
    std::deque<std::string> buffered;
    std::uint64_t dropped = 0; // lines refused because the buffer was full
    std::uint64_t written = 0; // bytes written to the file
    std::uint64_t cap = kFileCap;
    int fd = -1;           // the log file, or -1
    bool closed = false;   // nothing more goes to the file
    bool disabled = false; // standard error only, no buffering

    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink();

    // Writes one line to the file; at the cap the line is replaced by a
    // final note and the file takes nothing more. Nothing without a file.
    void append(std::string_view line);
    void close_file();
};

class AppLogger : public zendral_base::log::Logger {
  public:
    // `cap` bounds the bytes one run writes to the file; `echo` sends every
    // line to standard error as well (always, except in tests).
    explicit AppLogger(zendral_base::log::Filter filter, std::uint64_t cap = kFileCap,
                       bool echo = true);

    bool enabled(zendral_base::log::Level level, std::string_view target) const override;
    void log(zendral_base::log::Level level, std::string_view target,
             std::string_view message) override;
    void flush() override {}

    // Creates the folder, rotates the previous logs, opens a new
    // "zendral.log" and writes the waiting lines to it. Gives the file's
    // path, or "<folder>: <reason>" after falling back to standard error only.
    zendral_base::Result<std::filesystem::path> attach_dir(const std::filesystem::path& folder);

    // Gives up the log file for good: records reach standard error only.
    void stderr_only();

    // Writes one formatted line (newline included) as a record would.
    void emit(std::string_view line);

    const zendral_base::log::Filter& filter() const { return filter_; }

  private:
    zendral_base::log::Filter filter_;
    bool echo_;
    std::mutex mutex_;
    Sink sink_;
};

// Builds the process's logger from the filter in ZENDRAL_LOG (the first call
// only) and installs it as the global logger. Gives it only when this call
// installed it; when another logger was installed first, records go there
// and the result is null.
AppLogger* install();

} // namespace zendral::logging
