/*
 * Filters log lines, echoes them to standard error and keeps them in a file whose size is capped.
 * Until attach_dir opens the file, emit holds lines in a bounded buffer; attach_dir then shifts
 * the older files along and replays the buffer, and from there each line goes straight to the
 * Sink. One mutex guards the Sink, so replayed and new lines cannot mix. A failed attach, a failed
 * write or a full file ends file logging, while the echo goes on.
 */
#include "zendral_app/logging.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "private_fs.hpp"

namespace zendral::logging {

namespace zlog = zendral_base::log;
namespace fs = std::filesystem;

namespace {

// The test subtracts instead of adding, so it cannot wrap itself: with a two below the maximum and
// b = 5, a exceeds maximum - 5 and the result is the maximum.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Writes every byte, retrying interrupted and partial writes. False when the
// system refuses or accepts nothing.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t chunk = std::min<size_t>(bytes.size(), INT_MAX);
        const ssize_t n = ::write(fd, bytes.data(), chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

Sink::~Sink() {
    close_file();
}

void Sink::close_file() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void Sink::append(std::string_view line) {
    if (closed || fd < 0) return;
    // A line is kept whole or not at all: with a cap of 100 and 90 written, 10 more bytes fit and
    // 11 do not. The closing note is not counted, so the file may end past the cap by its length.
    if (saturating_add(written, line.size()) > cap) {
        closed = true;
        const std::string note = "log file reached " + std::to_string(cap) +
                                 " bytes; later records go to standard error only\n";
        write_all(fd, note);
        close_file();
        return;
    }
    written += line.size();
    if (!write_all(fd, line)) {
        closed = true;
        close_file();
    }
}

AppLogger::AppLogger(zlog::Filter filter, std::uint64_t cap, bool echo)
    : filter_(std::move(filter)), echo_(echo) {
    sink_.cap = cap;
}

bool AppLogger::enabled(zlog::Level level, std::string_view target) const {
    return filter_.enabled(level, target);
}

void AppLogger::log(zlog::Level level, std::string_view target, std::string_view message) {
    if (!enabled(level, target)) return;
    emit(zlog::format_line(zlog::timestamp(std::chrono::system_clock::now()), level,
                           zlog::current_thread_name(), target, message));
}

void AppLogger::emit(std::string_view line) {
    // Standard error first and without the lock; its failures are ignored.
    if (echo_) write_all(STDERR_FILENO, line);
    // Held across the choice between file and buffer, so that no line is buffered after attach_dir
    // has emptied the buffer.
    std::lock_guard lock(mutex_);
    if (sink_.fd >= 0) {
        sink_.append(line);
    } else if (sink_.closed || sink_.disabled) {
        // The file is gone for this run; standard error had the line.
    } else if (sink_.buffered.size() >= kBufferedLines) {
        // A full buffer keeps its oldest lines and only counts the newer ones; attach_dir writes
        // the count into the file.
        sink_.dropped = saturating_add(sink_.dropped, 1);
    } else {
        sink_.buffered.emplace_back(line);
    }
}

zendral_base::Result<fs::path> AppLogger::attach_dir(const fs::path& folder) {
    // Calls stderr_only, which locks the mutex itself, so each use of this must come before
    // attach_dir takes the lock.
    auto failed = [&](const std::string& reason) -> zendral_base::Result<fs::path> {
        stderr_only();
        return zendral_base::fail(folder.string() + ": " + reason);
    };
    if (auto made = detail::make_private_dirs(folder); !made) return failed(made.error());
    const fs::path log = folder / "zendral.log";
    const fs::path first = folder / "zendral.1.log";
    const fs::path second = folder / "zendral.2.log";
    // The older file moves first; the other order would overwrite it with the newer one. ENOENT
    // just means there was no such file yet.
    if (::rename(first.c_str(), second.c_str()) != 0 && errno != ENOENT)
        return failed(detail::errno_text(errno));
    if (::rename(log.c_str(), first.c_str()) != 0 && errno != ENOENT)
        return failed(detail::errno_text(errno));
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failed(detail::errno_text(errno));

    std::lock_guard lock(mutex_);
    sink_.close_file();
    sink_.fd = fd;
    for (const std::string& line : sink_.buffered) sink_.append(line);
    sink_.buffered.clear();
    if (sink_.dropped != 0) {
        sink_.append(std::to_string(sink_.dropped) +
                     " earlier log lines were dropped before the log file was opened\n");
        sink_.dropped = 0;
    }
    return log;
}

void AppLogger::stderr_only() {
    std::lock_guard lock(mutex_);
    sink_.close_file();
    sink_.buffered.clear();
    sink_.disabled = true;
}

AppLogger* install() {
    // Never freed: threads that still log while the process ends find it alive.
    static AppLogger* const logger =
        new AppLogger(zlog::Filter::parse(zlog::filter_text_from_env()));
    if (!zlog::set_logger(*logger)) return nullptr;
    zlog::set_max_level(logger->filter().max_level());
    return logger;
}

} // namespace zendral::logging
