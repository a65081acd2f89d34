#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace disk = zendral_base::disk;
using disk::ReadFault;

// A fresh folder for one test, removed with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zendral-disk-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// --- Reading ---

TEST(DiskRead, FifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir / "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return disk::read_regular_file(fifo, 100); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go before failing, so the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        FAIL() << "reading a FIFO waited for a writer";
    }
    auto r = reading.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fault, ReadFault::not_regular);
    EXPECT_EQ(r.error().text, "not a regular file");
}

TEST(DiskRead, DeviceAndFolderAreRefused) {
    auto zero = disk::read_regular_file("/dev/zero", 1 << 20);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().fault, ReadFault::not_regular);

    TempDir dir;
    auto folder = disk::read_regular_file(dir.path.string(), 100);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().fault, ReadFault::system);
    EXPECT_EQ(folder.error().code, EISDIR);
}

TEST(DiskRead, FilesOfTheKernelFileSystemsAreRefusedUnread) {
    // They call themselves regular files: pagemap would give far more than
    // the limit, status a few hundred bytes of what no drawing holds.
    for (const char* path :
         {"/proc/self/pagemap", "/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (!fs::exists(path)) continue;
        auto r = disk::read_regular_file(path, 1 << 20);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error().fault, ReadFault::not_regular) << path;
        EXPECT_EQ(r.error().text, "not a regular file") << path;
    }
}

TEST(DiskRead, LimitIsInclusive) {
    TempDir dir;
    const std::string at = dir / "at", over = dir / "over", empty = dir / "empty";
    write(at, std::string(100, 'a'));
    write(over, std::string(101, 'b'));
    write(empty, "");

    auto r = disk::read_regular_file(at, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::string(100, 'a'));

    auto big = disk::read_regular_file(over, 100);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().fault, ReadFault::too_large);
    EXPECT_EQ(big.error().text, "larger than 100 bytes");

    auto none = disk::read_regular_file(empty, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, "");
}

TEST(DiskRead, SystemErrorsAndLinks) {
    TempDir dir;
    auto missing = disk::read_regular_file(dir / "missing", 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().fault, ReadFault::system);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(missing.error().text, "No such file or directory");

    auto nul = disk::read_regular_file(std::string("a\0b", 3), 10);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().fault, ReadFault::system);

    // A link to a regular file reads the file; a link to a FIFO is refused.
    write(dir / "real", "bytes");
    fs::create_symlink(dir / "real", dir / "link");
    auto linked = disk::read_regular_file(dir / "link", 10);
    ASSERT_TRUE(linked);
    EXPECT_EQ(*linked, "bytes");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "pipe-link");
    auto piped = disk::read_regular_file(dir / "pipe-link", 10);
    ASSERT_FALSE(piped);
    EXPECT_EQ(piped.error().fault, ReadFault::not_regular);

    // Refusing a final link: the link fails unread, the file itself reads.
    auto refused = disk::read_regular_file(dir / "link", 10, disk::FinalLink::refuse);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ELOOP);
    auto direct = disk::read_regular_file(dir / "real", 10, disk::FinalLink::refuse);
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, "bytes");
}

TEST(DiskRead, LargerThanTexts) {
    EXPECT_EQ(disk::larger_than(8 * 1024 * 1024), "larger than 8 MB");
    EXPECT_EQ(disk::larger_than(1024ull * 1024 * 1024), "larger than 1024 MB");
    EXPECT_EQ(disk::larger_than(64 * 1024), "larger than 64 KB");
    EXPECT_EQ(disk::larger_than(1000), "larger than 1000 bytes");
}

// --- Replacing ---

class DiskReplace : public ::testing::Test {
  protected:
    void SetUp() override { old_mask_ = ::umask(022); }
    void TearDown() override { ::umask(old_mask_); }
    TempDir dir;

  private:
    mode_t old_mask_ = 0;
};

TEST_F(DiskReplace, NewAndExistingFiles) {
    const std::string target = dir / "plan.dxf";
    ASSERT_TRUE(disk::replace_file(target, "first"));
    EXPECT_EQ(contents(target), "first");
    EXPECT_EQ(mode_of(target), 0644u); // 0666 less the umask

    ASSERT_TRUE(disk::replace_file(target, "second"));
    EXPECT_EQ(contents(target), "second");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plan.dxf"});
}

TEST_F(DiskReplace, FileMadeAsItIsWrittenAppearsWholeOrNotAtAll) {
    using Made = zendral_base::Result<void, std::string>;
    const std::string target = dir / "plan.pdf";
    const std::string big(200000, 'x');
    ASSERT_TRUE(disk::replace_file_by(target, [&big](const disk::Put& put) -> Made {
        // Small pieces are gathered, a large one goes straight through: the
        // order holds either way.
        EXPECT_TRUE(put("a"));
        EXPECT_TRUE(put(big));
        EXPECT_TRUE(put("b"));
        return {};
    }));
    EXPECT_EQ(contents(target), "a" + big + "b");

    // A fill that fails after writing leaves the old file and no other.
    auto r = disk::replace_file_by(target, [](const disk::Put& put) -> Made {
        EXPECT_TRUE(put("half"));
        return zendral_base::fail(std::string("out of memory"));
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "out of memory");
    EXPECT_EQ(contents(target), "a" + big + "b");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plan.pdf"});

    // The folder going away while the file is written: nothing appears.
    const fs::path sub = dir.path / "sub";
    fs::create_directory(sub);
    r = disk::replace_file_by((sub / "plan.pdf").string(), [&](const disk::Put& put) -> Made {
        EXPECT_TRUE(put("start"));
        fs::remove_all(sub);
        (void)put(big);
        return {};
    });
    ASSERT_FALSE(r);
    EXPECT_FALSE(fs::exists(sub));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plan.pdf"});
}

TEST_F(DiskReplace, KeepsPermissionBits) {
    const std::string target = dir / "private.dxf";
    write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(disk::replace_file(target, "new"));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(mode_of(target), 0600u);

    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    ASSERT_TRUE(disk::replace_file(target, "newer"));
    EXPECT_EQ(mode_of(target), 0664u);
}

TEST_F(DiskReplace, ReadOnlyFileIsRefusedAndUntouched) {
    const std::string target = dir / "locked.dxf";
    write(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    auto r = disk::replace_file(target, "new");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Permission denied");
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(mode_of(target), 0444u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"locked.dxf"});
}

TEST_F(DiskReplace, FifoAndDeviceTargetsAreRefused) {
    const std::string fifo = dir / "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto r = disk::replace_file(fifo, "bytes");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "not a regular file");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"pipe.dxf"});

    // A link to a device node is followed to the node, which is refused too.
    fs::create_symlink("/dev/null", dir / "null.dxf");
    auto dev = disk::replace_file(dir / "null.dxf", "bytes");
    ASSERT_FALSE(dev);
    EXPECT_EQ(dev.error(), "not a regular file");
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(DiskReplace, SymbolicLinkIsKeptAndItsFileReplaced) {
    fs::create_directory(dir.path / "real");
    const std::string real = dir / "real/plan.dxf";
    write(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // A relative link, resolved against the link's own folder.
    fs::create_symlink("real/plan.dxf", dir / "link.dxf");
    // And a link to that link.
    fs::create_symlink(dir / "link.dxf", dir / "link2.dxf");

    ASSERT_TRUE(disk::replace_file(dir / "link2.dxf", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.dxf"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link2.dxf"));
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(mode_of(real), 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.dxf", "link2.dxf", "real"}));

    // A dangling link is written through: the file it names is created.
    fs::create_symlink("real/later.dxf", dir / "dangling.dxf");
    ASSERT_TRUE(disk::replace_file(dir / "dangling.dxf", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.dxf"));
    EXPECT_EQ(contents(dir / "real/later.dxf"), "made");
}

TEST_F(DiskReplace, PlantedTemporaryLinkIsNotFollowed) {
    const std::string target = dir / "plan.dxf";
    const std::string victim = dir / "victim.txt";
    write(target, "old");
    write(victim, "precious");
    fs::create_symlink(victim, target + ".zendral-tmp");
    ASSERT_TRUE(disk::replace_file(target, "new"));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(target + ".zendral-tmp"));
}

TEST_F(DiskReplace, FailedSavesLeaveNoTemporaryFile) {
    fs::create_directory(dir.path / "folder");
    struct Case {
        std::string target;
        std::string error;
    };
    const std::vector<Case> cases = {
        {dir / "folder", "Is a directory"},
        {"", "No such file or directory"},
        {dir / "missing/plan.dxf", "No such file or directory"},
    };
    for (const Case& c : cases) {
        auto r = disk::replace_file(c.target, "bytes");
        ASSERT_FALSE(r) << c.target;
        EXPECT_EQ(r.error(), c.error) << c.target;
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir.path / "folder"));

    // A link to a folder is refused before anything is created.
    fs::create_symlink(dir / "folder", dir / "to-folder.dxf");
    auto linked = disk::replace_file(dir / "to-folder.dxf", "bytes");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error(), "Is a directory");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder", "to-folder.dxf"}));
}

TEST_F(DiskReplace, FailedWriteRemovesTheTemporaryFile) {
    const std::string target = dir / "plan.dxf";
    write(target, "old");
    // A file size limit makes the write into the temporary file fail.
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto r = disk::replace_file(target, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "File too large");
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plan.dxf"});
}

TEST_F(DiskReplace, APrivateFileIs0600WhateverItWas) {
    const std::string fresh = dir / "prefs.json";
    ASSERT_TRUE(disk::replace_file(fresh, "{}", disk::Access::owner_only));
    EXPECT_EQ(mode_of(fresh), 0600u);
    const std::string open = dir / "open.json";
    write(open, "old");
    ASSERT_EQ(::chmod(open.c_str(), 0664), 0);
    ASSERT_TRUE(disk::replace_file(open, "new", disk::Access::owner_only));
    EXPECT_EQ(contents(open), "new");
    EXPECT_EQ(mode_of(open), 0600u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"open.json", "prefs.json"}));
}

TEST_F(DiskReplace, ANameNearTheLimitStillGetsATemporaryFile) {
    // 255 bytes is the most a folder entry holds: the temporary file's name
    // is shortened to fit, before a character, never inside one.
    std::string accented = "c";
    while (accented.size() < 255) accented += "\xc3\xa9"; // "é", two bytes
    for (const std::string& name : {std::string(255, 'a'), accented}) {
        const std::string target = dir / name;
        ASSERT_TRUE(disk::replace_file(target, "bytes")) << name;
        EXPECT_EQ(contents(target), "bytes");
        const std::string temp = fs::path(disk::temporary_name(target)).filename().string();
        EXPECT_LE(temp.size(), 255u);
        EXPECT_TRUE(zendral_base::utf8::is_valid(temp)) << temp;
        EXPECT_TRUE(disk::temporary_tag(temp)) << temp;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{std::string(255, 'a'), accented}));
}

TEST_F(DiskReplace, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
    // Only the superuser can give a link to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make another user's link";
    const fs::path shared = dir.path / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = dir / "victim.txt";
    write(victim, "precious");
    const std::string planted = (shared / "plan.dxf").string();
    fs::create_symlink(victim, planted);
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    auto r = disk::replace_file(planted, "bytes");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Permission denied");
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(planted));

    // The folder's owner's links and this user's are followed; so are another
    // user's links in a folder that is not sticky.
    const std::string mine = (shared / "mine.dxf").string();
    fs::create_symlink(victim, mine);
    ASSERT_TRUE(disk::replace_file(mine, "mine"));
    EXPECT_EQ(contents(victim), "mine");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_TRUE(disk::replace_file(planted, "open folder"));
    EXPECT_EQ(contents(victim), "open folder");
}

// What a forked child returned (sent back through a pipe), its wait status
// and its id.
struct ChildRun {
    std::string said;
    int status = -1;
    pid_t pid = -1;
};

// Runs `body` in a forked child and waits for it. The body may end the child
// itself.
ChildRun in_child(const std::function<std::string()>& body) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::string said = body();
        (void)!::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {got, status, child};
}

// What a child that sees a small full disk at a folder reports: the error of a
// replacement there, the old file's bytes and the folder's names, or nothing
// when the system gives no mount namespace of one's own (77).
std::optional<std::string> replace_on_full_disk(const fs::path& folder) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const ChildRun run = in_child([&]() -> std::string {
        const auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const bool ok =
                ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return ok;
        };
        const auto self_map = [](auto id) {
            return std::to_string(id) + " " + std::to_string(id) + " 1";
        };
        // A user namespace makes the mount possible without the superuser;
        // the ids map onto themselves so files stay this user's.
        const bool root = uid == 0;
        if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
        if (!root &&
            (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", self_map(uid)) ||
             !put("/proc/self/gid_map", self_map(gid))))
            ::_exit(77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);
        const std::string target = (folder / "plan.dxf").string();
        write(target, "old");
        // Fill every block that is left, then every byte.
        const int fill = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (::write(fill, block.data(), block.size()) > 0) {}
        while (::write(fill, block.data(), 1) > 0) {}
        ::close(fill);
        auto r = disk::replace_file(target, std::string(64 * 1024, 'x'));
        std::string out = r ? std::string("written") : r.error();
        out += "|" + contents(target) + "|";
        for (const auto& e : fs::directory_iterator(folder))
            out += e.path().filename().string() + " ";
        return out;
    });
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 77) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    return run.said;
}

TEST_F(DiskReplace, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path folder = dir.path / "small";
    fs::create_directory(folder);
    const auto report = replace_on_full_disk(folder);
    if (!report) GTEST_SKIP() << "this system lets no process mount a small disk of its own";
    // The names come in the folder's order: either of the two.
    EXPECT_TRUE(*report == "No space left on device|old|plan.dxf filler " ||
                *report == "No space left on device|old|filler plan.dxf ")
        << *report;
}

// --- Temporary files of ended processes ---

// The id of a process that has ended: a child that exits at once.
pid_t ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::string now_hex() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ms));
    return hex;
}

TEST(DiskTemporary, NamesCarryTheProcessTag) {
    const std::string tag = disk::process_tag();
    EXPECT_TRUE(tag.starts_with(std::to_string(::getpid()) + "-")) << tag;
    EXPECT_EQ(disk::process_tag(), tag);

    // A forked child names its files as its own, so that what it leaves when
    // it is killed counts as an ended process's.
    const ChildRun child = in_child([] { return disk::process_tag(); });
    EXPECT_TRUE(WIFEXITED(child.status)) << child.status;
    EXPECT_EQ(child.said, std::to_string(child.pid) + tag.substr(tag.find('-')));
    EXPECT_TRUE(disk::tag_gone(child.said));

    const std::string name = disk::temporary_name("/plans/plan.dxf");
    const std::string head = "/plans/plan.dxf.zendral-tmp." + tag + ".";
    ASSERT_TRUE(name.starts_with(head)) << name;
    EXPECT_EQ(name.size(), head.size() + 8);
    EXPECT_NE(disk::temporary_name("/plans/plan.dxf"), name);
    EXPECT_EQ(disk::temporary_tag(fs::path(name).filename().string()),
              std::optional<std::string_view>(tag));

    struct Case {
        const char* name;
        const char* tag; // none: not a temporary file's name
    };
    const Case cases[] = {
        {"plan.dxf.zendral-tmp.42-18cafe.a1b2c3d4", "42-18cafe"},
        {"a.zendral-tmp.b.zendral-tmp.7-0.zzzzzzzz", "7-0"},
        {"plan.dxf.zendral-tmp.a1b2c3d4", nullptr},           // no tag (older builds)
        {"plan.dxf.zendral-tmp", nullptr},                    // the fixed name of exports
        {".zendral-tmp.42-18cafe.a1b2c3d4", nullptr},         // nothing before it
        {"plan.dxf.zendral-tmp.42-18cafe.A1B2C3D4", nullptr}, // upper case
        {"plan.dxf.zendral-tmp.42-18cafe.a1b2c3d", nullptr},  // 7 characters
        {"plan.dxf.zendral-tmp.42-18cafe.a1b2c3d4e", nullptr},
        {"plan.dxf.zendral-tmp.42-18CAFE.a1b2c3d4", nullptr},
        {"plan.dxf.zendral-tmp.12345678901-1.a1b2c3d4", nullptr},
        {"plan.dxf.zendral-tmp.x42-1.a1b2c3d4", nullptr},
        {"plan.dxf.zendral_tmp.42-1.a1b2c3d4", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = disk::temporary_tag(c.name);
        if (c.tag == nullptr) {
            EXPECT_FALSE(got) << c.name;
        } else {
            EXPECT_EQ(got, std::optional<std::string_view>(c.tag)) << c.name;
        }
    }
}

TEST(DiskTemporary, ATagIsGoneOnlyWhenItsProcessSurelyEnded) {
    const std::string me = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    struct Case {
        std::string tag;
        bool gone;
    };
    const Case cases[] = {
        {disk::process_tag(), false},                            // this process
        {me + "-1", true},                                       // an earlier one with our id
        {std::to_string(ended_pid()) + "-" + now_hex(), true},   // ended
        {parent + "-" + now_hex(), false},                       // running
        {parent + "-1", false}, // the id runs: it may have been given again, or not
        {"0-1", true},                                           // no process has id 0
        {"not a tag", false},
    };
    for (const Case& c : cases) EXPECT_EQ(disk::tag_gone(c.tag), c.gone) << c.tag;
}

TEST_F(DiskReplace, TheNextSaveInAFolderDeletesTheTemporaryFilesOfEndedProcesses) {
    const std::string dead = std::to_string(ended_pid()) + "-18cafe";
    const std::string live = std::to_string(::getppid()) + "-" + now_hex();
    const std::string stale = "plan.dxf.zendral-tmp." + dead + ".a1b2c3d4";
    const std::string stale_other = "notes.dxf.zendral-tmp." + dead + ".zz00zz00";
    const std::vector<std::string> kept = {
        "plan.dxf.zendral-tmp." + disk::process_tag() + ".a1b2c3d4", // this session's
        "plan.dxf.zendral-tmp." + live + ".a1b2c3d4",                // a running one's
        "plan.dxf.zendral-tmp.a1b2c3d4",                             // no tag: not ours to judge
        "plan.dxf.zendral-tmp." + dead + ".A1B2C3D4",                // a similar name
        "plan.dxf.zendral-tmp." + dead,
        "plan.dxf",
    };
    for (const std::string& name : kept) write(dir / name, "kept");
    write(dir / stale, "half a drawing");
    write(dir / stale_other, "half a drawing");
    // Named as a stale file but no regular file: a link (its file stays
    // too) and a folder.
    const std::string link = "link.dxf.zendral-tmp." + dead + ".a1b2c3d4";
    const std::string folder = "folder.dxf.zendral-tmp." + dead + ".a1b2c3d4";
    write(dir / "victim.txt", "precious");
    fs::create_symlink(dir / "victim.txt", dir / link);
    fs::create_directory(dir / folder);
    // Another user's file (only the superuser can make one).
    const std::string foreign = "theirs.dxf.zendral-tmp." + dead + ".a1b2c3d4";
    write(dir / foreign, "theirs");
    const bool has_foreign = ::chown((dir / foreign).c_str(), 65534, 65534) == 0;
    if (!has_foreign) fs::remove(dir / foreign);

    ASSERT_TRUE(disk::replace_file(dir / "plan.dxf", "new"));
    EXPECT_EQ(contents(dir / "plan.dxf"), "new");
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {link, folder, "victim.txt"});
    if (has_foreign) expected.push_back(foreign);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
    EXPECT_EQ(contents(dir / "victim.txt"), "precious");

    // The sweep on its own says how many it deleted.
    write(dir / stale, "again");
    EXPECT_EQ(disk::remove_stale_temporaries(dir.path.string()), 1u);
    EXPECT_EQ(disk::remove_stale_temporaries(dir.path.string()), 0u);
    EXPECT_EQ(disk::remove_stale_temporaries((dir.path / "missing").string()), 0u);
}

} // namespace
