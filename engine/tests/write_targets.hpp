// The targets every writer of a file is tried on, whatever it writes (a
// drawing, a plot, an export, a PDF book, a CSV file, a block, an autosave
// copy): a FIFO, a link to a device node, a read-only file, a folder, a disk
// that fails in the middle of the write, a link to a file (written through),
// and a write killed in the middle, whose temporary file the next write in
// the folder deletes. Each refusal must keep the target as it was, say why,
// and leave no temporary file.
//
//   file_test::TempDir dir;
//   file_test::expect_safe_writes(dir.path, ".pdf",
//       file_test::command_writer(s, "plot"),         // {"path": <target>}
//       [](const std::string& path, std::string_view why) {
//           return "invalid parameters for `plot`: " + path + ": " + std::string(why);
//       });
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_engine/session/session.hpp"

namespace file_test {

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The tag of a process that has ended, as the names of temporary files carry
// it: a child that exits at once.
inline std::string ended_tag() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child) + "-18cafe";
}

// While it lives, no file of this process grows past `bytes` bytes: a write
// beyond fails with "File too large", as one fails on a full disk.
class WriteFailure {
  public:
    explicit WriteFailure(rlim_t bytes) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    WriteFailure(const WriteFailure&) = delete;
    WriteFailure& operator=(const WriteFailure&) = delete;
    ~WriteFailure() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = SIG_DFL;
};

// Runs the write in a child process that the system kills once it has put
// one byte into a file (the signal of a file grown too large, with no chance
// to clean up), and waits for it. Whether it died so.
inline bool killed_while_writing(const std::function<std::string(const std::string&)>& write,
                                 const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        const struct rlimit one = {.rlim_cur = 1, .rlim_max = 1};
        ::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &one);
        (void)write(path);
        ::_exit(0);
    }
    if (child < 0) return false;
    // Ten times what a loaded machine needs for one small write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the writing child did not end within 120 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

using Writer = std::function<std::string(const std::string& path)>;
using Message = std::function<std::string(const std::string& path, std::string_view why)>;

// A writer that runs the command with the arguments `args` and the path
// under `key`.
inline Writer command_writer(zendral_engine::Session& s, std::string command,
                             nlohmann::json args = nlohmann::json::object(),
                             std::string key = "path") {
    return [&s, command = std::move(command), args = std::move(args),
            key = std::move(key)](const std::string& path) {
        nlohmann::json with = args;
        with[key] = path;
        auto r = s.execute(command, with);
        return r ? std::string() : r.error().text();
    };
}

// Tries `write` (its error text, empty when it wrote) on every target kind in
// the empty folder `folder`, each named with `ending` ("pipe" + ending, ...),
// and expects `message` of the path and the reason for each refusal.
inline void expect_safe_writes(const std::filesystem::path& folder, std::string_view ending,
                               const Writer& write, const Message& message) {
    namespace fs = std::filesystem;
    const auto at = [&](std::string_view stem) {
        return (folder / (std::string(stem) + std::string(ending))).string();
    };
    const auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const auto put = [](const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const auto kind = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };

    const std::string pipe = at("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A device node through a link, so that no write ever reaches /dev.
    const std::string device = at("null");
    fs::create_symlink("/dev/null", device);
    const std::string locked = at("locked");
    put(locked, "old");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string box = at("folder");
    fs::create_directory(box);
    put(box + "/inside", "kept");
    const std::string full = at("full");
    put(full, "old");
    const std::string real = at("real");
    put(real, "old");
    const std::string link = at("link");
    fs::create_symlink(fs::path(real).filename(), link);
    const std::vector<std::string> made = names_in(folder);

    SCOPED_TRACE(std::string("targets ending in ") + std::string(ending));
    EXPECT_EQ(write(pipe), message(pipe, "not a regular file"));
    EXPECT_EQ(kind(pipe), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(write(device), message(device, "not a regular file"));
    EXPECT_EQ(fs::read_symlink(device), "/dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Even for the superuser, whom the system would let write.
    EXPECT_EQ(write(locked), message(locked, "Permission denied"));
    EXPECT_EQ(text(locked), "old");
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(write(box), message(box, "Is a directory"));
    EXPECT_EQ(text(box + "/inside"), "kept");
    {
        // The disk gives out after the first byte.
        WriteFailure fails(1);
        const std::string refused = write(full);
        EXPECT_EQ(refused, message(full, "File too large"));
    }
    EXPECT_EQ(text(full), "old");
    EXPECT_EQ(names_in(folder), made) << "a refused write left something behind";

    // A link is written through: it stays a link, its file gets the bytes.
    EXPECT_EQ(write(link), "");
    EXPECT_EQ(kind(link), static_cast<mode_t>(S_IFLNK));
    EXPECT_NE(text(real), "old");
    EXPECT_FALSE(text(real).empty());
    EXPECT_EQ(names_in(folder), made);

    // A write killed in the middle leaves its temporary file, named for the
    // process that ended; the next write in the folder deletes it.
    const std::string killed = at("killed");
    ASSERT_TRUE(killed_while_writing(write, killed));
    std::vector<std::string> left;
    for (const std::string& name : names_in(folder))
        if (std::find(made.begin(), made.end(), name) == made.end()) left.push_back(name);
    ASSERT_EQ(left.size(), 1u) << "the killed write left no temporary file";
    EXPECT_TRUE(left[0].starts_with(fs::path(killed).filename().string() + ".zendral-tmp."))
        << left[0];
    const auto tag = zendral_base::disk::temporary_tag(left[0]);
    ASSERT_TRUE(tag) << left[0];
    EXPECT_TRUE(zendral_base::disk::tag_gone(*tag)) << left[0];
    EXPECT_EQ(write(killed), "");
    std::vector<std::string> after = made;
    after.push_back(fs::path(killed).filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(names_in(folder), after);
}

} // namespace file_test
