// A folder of a test's own in the temporary folder, for the files it writes
// and hands to other programs, removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace zendral_io::test {

// Writes the bytes as the whole file.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The name of the test that is running, to keep its files apart from those
// of a test of the same name run at the same time.
inline std::string running_test_name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A folder of its own in the temporary folder, named
// <prefix>-<process id>[-<suffix>], made at once and removed with everything
// in it when the object goes (held static: when the test program ends).
struct ScratchDir {
    std::filesystem::path path;

    explicit ScratchDir(std::string_view prefix, std::string_view suffix = {})
        : path(std::filesystem::temp_directory_path() /
               (std::string(prefix) + "-" + std::to_string(::getpid()) +
                (suffix.empty() ? std::string() : "-" + std::string(suffix)))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes the bytes to the file `name` in the folder; its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path / name;
        write_bytes(file, bytes);
        return file;
    }
};

} // namespace zendral_io::test
