#include "zendral_base/disk_file.hpp"

#include "unique_fd.hpp"
#include "zendral_base/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zendral_base::disk {

namespace {

using detail::Fd;

std::string system_text(int error) {
    // Readers run on worker threads: strerror_r (the GNU form), not strerror.
    char buffer[256];
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

ReadError system_fault(int error) {
    return ReadError{ReadFault::system, error, system_text(error)};
}

constexpr int kMaxLinks = 40; // as the kernel allows in one path

// Whether the open file lives on one of the kernel's own file systems
// (/proc, /sys and their kin). Their files call themselves regular but hold
// no stored bytes: their size says 0 or 4096 whatever they give, some give
// endlessly (/proc/self/pagemap: hundreds of gigabytes) and some give what
// the program is not meant to show (another process's memory).
bool on_kernel_file_system(int fd) {
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    // The type of f_type differs between C libraries; compare as unsigned.
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x62656570UL: // configfs
    case 0x65735543UL: // fusectl
        return true;
    default:
        return false;
    }
#else
    (void)fd;
    return false;
#endif
}

// The folder part of a path ("" for a bare name, "/" for the root).
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Whether the link (its metadata `link`) in the folder `folder` may be
// followed: not when the folder is sticky and everyone may write in it, and
// the link belongs neither to this user nor to the folder's owner. That is
// the rule the system keeps for links in /tmp; without it, a link another
// user planted there under a name the program writes could make it replace
// any file of this user.
bool may_follow(const struct stat& link, const std::string& folder) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == dir.st_uid;
}

// The file a path finally names: symbolic links in its last component are
// followed, link by link, up to a name that is not a link or does not exist
// yet (a dangling link is written through, creating the file it names).
Result<std::string, int> resolve_links(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            return fail(errno);
        }
        if (!S_ISLNK(st.st_mode)) return path;
        if (!may_follow(st, folder_of(path))) return fail(EACCES);
        std::string link(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return fail(errno);
        if (static_cast<std::size_t>(n) >= link.size()) return fail(ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) return fail(ENOENT);
        if (link.front() == '/') {
            path = std::move(link);
        } else {
            const std::string folder = folder_of(path);
            path = folder.empty() ? link : (folder == "/" ? "/" : folder + "/") + link;
        }
    }
    return fail(ELOOP);
}

// Creates a new temporary file beside `file` that no other name reaches: it
// is created exclusively and never through a symbolic link, so a file or link
// planted under a guessable name is neither followed nor overwritten.
Result<std::pair<int, std::string>, int> create_temporary(const std::string& file, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_name(file);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return std::pair<int, std::string>{fd, std::move(name)};
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

int write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO; // nothing taken and no reason given: never wait on it
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

std::string larger_than(std::uint64_t limit) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (limit >= kMiB && limit % kMiB == 0) return "larger than " + std::to_string(limit / kMiB) + " MB";
    if (limit >= kKiB && limit % kKiB == 0) return "larger than " + std::to_string(limit / kKiB) + " KB";
    return "larger than " + std::to_string(limit) + (limit == 1 ? " byte" : " bytes");
}

Result<std::string, ReadError> read_regular_file(const std::string& path, std::uint64_t limit,
                                                 FinalLink final_link) {
    if (path.find('\0') != std::string::npos)
        return fail(ReadError{ReadFault::system, EINVAL,
                              "file name contained an unexpected NUL byte"});
    // Without O_NONBLOCK, opening a FIFO waits until something opens its other
    // end; the descriptor is checked before anything is read from it, so a
    // file swapped in between a check and the open cannot slip through.
    const int no_link = final_link == FinalLink::refuse ? O_NOFOLLOW : 0;
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | no_link));
    if (file.fd < 0) return fail(system_fault(errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return fail(system_fault(errno));
    if (S_ISDIR(st.st_mode)) return fail(system_fault(EISDIR));
    if (!S_ISREG(st.st_mode) || on_kernel_file_system(file.fd))
        return fail(ReadError{ReadFault::not_regular, 0, "not a regular file"});
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(system_fault(errno));

    // A file already above the limit is refused unread; one byte past the
    // limit tells a file that grows while it is read.
    if (static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) > limit)
        return fail(ReadError{ReadFault::too_large, 0, larger_than(limit)});
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    // Room for the whole file and one byte more up front, so that the read
    // that finds its end needs no growth: growing or shrinking the string of
    // a large drawing would copy all of it. Only a file that grows while it
    // is read, or one whose size the system does not know, grows the room.
    constexpr std::size_t kChunk = 1 << 16;
    const auto room_for = [cap](std::uint64_t want) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(want, cap));
    };
    std::string bytes;
    bytes.resize(room_for(st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) + 1 : kChunk));
    std::size_t size = 0;
    while (size < cap) {
        if (size == bytes.size()) bytes.resize(room_for(std::uint64_t{size} * 2 + kChunk));
        const ssize_t got = ::read(file.fd, bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(system_fault(errno));
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    if (bytes.size() > limit) return fail(ReadError{ReadFault::too_large, 0, larger_than(limit)});
    // A string much larger than its bytes (a file that shrank) gives back
    // the rest; the byte or two over of the usual case stay.
    if (bytes.capacity() - size > size / 8 + kChunk) bytes.shrink_to_fit();
    return bytes;
}

Result<void, std::string> replace_file(const std::string& target, std::string_view bytes,
                                       Access access, FileId* placed) {
    return replace_file_by(
        target,
        [bytes](const Put& put) -> Result<void, std::string> {
            (void)put(bytes);
            return {};
        },
        access, placed);
}

Result<void, std::string> replace_file_by(
    const std::string& target, const std::function<Result<void, std::string>(const Put&)>& fill,
    Access access, FileId* placed) {
    if (target.empty()) return fail(system_text(ENOENT));
    if (target.find('\0') != std::string::npos) return fail(system_text(EINVAL));
    auto resolved = resolve_links(target);
    if (!resolved) return fail(system_text(resolved.error()));
    const std::string& file = *resolved;

    // What is replaced must be a plain file the user may write; a save never
    // turns a device, FIFO or folder into a plain file.
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(system_text(errno));
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(system_text(EISDIR));
        if (!S_ISREG(st.st_mode)) return fail(std::string("not a regular file"));
        if (::access(file.c_str(), W_OK) != 0) return fail(system_text(errno));
        // The superuser passes access() on any file; a file that nobody may
        // write is still left alone, as editors do.
        if ((st.st_mode & 0222) == 0) return fail(system_text(EACCES));
    }

    // What an earlier process killed in the middle of a save left here goes
    // first; this one's own and other running processes' files stay.
    (void)remove_stale_temporaries(folder_of(file));

    // A new file gets 0666 less the umask from open(); an existing one's bits
    // are copied onto the temporary file below. A private file is 0600 from
    // its first byte on.
    const bool private_file = access == Access::owner_only;
    auto created = create_temporary(file, exists || private_file ? 0600 : 0666);
    if (!created) return fail(system_text(created.error()));
    Fd out(created->first);
    const std::string temp = std::move(created->second);

    // Small pieces are gathered so that a file of many short parts costs few
    // system calls; a large one goes straight through.
    constexpr std::size_t kGather = std::size_t{1} << 16;
    int error = 0;
    std::string gathered;
    const auto drain = [&] {
        if (error == 0 && !gathered.empty()) error = write_all(out.fd, gathered);
        gathered.clear();
    };
    const Put put = [&](std::string_view piece) {
        if (error != 0) return false;
        if (gathered.size() + piece.size() > kGather) drain();
        if (error == 0 && piece.size() >= kGather) {
            error = write_all(out.fd, piece);
        } else if (error == 0) {
            if (gathered.capacity() < kGather) gathered.reserve(kGather);
            gathered.append(piece);
        }
        return error == 0;
    };
    auto filled = fill(put);
    drain();
    if (!filled) {
        ::unlink(temp.c_str());
        return fail(std::move(filled.error()));
    }
    if (error == 0 && private_file) {
        // The umask may have taken bits the file needs.
        if (::fchmod(out.fd, 0600) != 0) error = errno;
    } else if (error == 0 && exists) {
        // The group is kept where the system lets us; the owner cannot be
        // given away by anyone but the superuser, so a failure is ignored.
        const int kept_group = ::fchown(out.fd, static_cast<uid_t>(-1), st.st_gid);
        (void)kept_group;
        if (::fchmod(out.fd, st.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0 && ::fsync(out.fd) != 0) error = errno;
    struct stat made {};
    if (error == 0 && placed != nullptr && ::fstat(out.fd, &made) != 0) error = errno;
    const int closed = out.close_now();
    if (error == 0) error = closed;
    if (error == 0 && std::rename(temp.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        // The old file stays as it was; the half-made copy goes.
        ::unlink(temp.c_str());
        return fail(system_text(error));
    }
    if (placed != nullptr) {
        placed->device = static_cast<std::uint64_t>(made.st_dev);
        placed->inode = static_cast<std::uint64_t>(made.st_ino);
    }
    return {};
}

} // namespace zendral_base::disk
