// Shared helpers of the executable's tests: a logger that keeps the records
// (installed as the process's logger on first use), environment variables set
// for one test, and a fresh temporary folder.
#pragma once

#include "env_var.hpp" // the interface tests' environment guard

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "zendral_base/log.hpp"

namespace zendral_test {

struct Captured : zendral_base::log::Logger {
    bool enabled(zendral_base::log::Level, std::string_view) const override { return true; }
    void log(zendral_base::log::Level level, std::string_view target,
             std::string_view message) override {
        std::lock_guard lock(mutex);
        records.push_back(std::string(zendral_base::log::level_name(level)) + " " +
                          std::string(target) + ": " + std::string(message));
    }
    // The records so far, and the list emptied.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(records, {});
    }
    std::mutex mutex;
    std::vector<std::string> records;
};

inline Captured& captured() {
    static Captured* const logger = [] {
        static Captured c;
        zendral_base::log::set_logger(c);
        zendral_base::log::set_max_level(zendral_base::log::LevelFilter::Trace);
        return &c;
    }();
    logger->take();
    return *logger;
}

using ::EnvVar;

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zendral-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Tests may leave folders without write permission behind.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            if (e.is_directory(ec))
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace zendral_test
