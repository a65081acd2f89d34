// What a program that keeps a file open knows of it: the file as it last read
// or wrote it, so that it can tell later whether someone else has written it
// since.
//
// The system's identity of the file (device, inode, size, modification and
// change times to the nanosecond) is looked at first: while all of it is the
// same, nobody has written the file. When any of it differs, the bytes decide:
// a file of another size has changed; one of the same size is read again and
// its hash compared with the hash of the bytes once read or written, so a
// file touched, copied back or given other permissions is not taken for
// changed. A replacement by rename, as every careful writer saves, gives the
// file a new inode, so it is never missed however coarse the clock.
//
//   auto stamp = zendral_base::disk::stamp_read(path, before, bytes);
//   ...
//   if (zendral_base::disk::compare(*stamp, limit) == OnDisk::changed) ask();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_base::disk {

// The system's identity of a file as stat gives it.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    friend bool operator==(const FileId&, const FileId&) = default;
};

// The file at `path` (symbolic links followed), or none when there is none
// or it cannot be looked at.
std::optional<FileId> file_id(const std::string& path);

// A file as read or written: its path, its bytes' hash and size, and the
// identity of the file that held exactly those bytes (none when it is not
// known: the file changed while it was read, or was replaced just after it
// was written, and only the bytes can tell).
struct Stamp {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::optional<FileId> id;
};

// The hash a stamp keeps of a file's bytes.
std::uint64_t content_hash(std::string_view bytes);

// The stamp of `bytes` read from `path`, given the file's identity looked at
// just before the read: the identity is kept only when the file still has it
// after the read.
Stamp stamp_read(const std::string& path, const std::optional<FileId>& before,
                 std::string_view bytes);

// The stamp of `bytes` just written to `path` as the new file `placed` (the
// device and inode the writer put in place): the identity is kept only when
// the file there is still that one.
Stamp stamp_written(const std::string& path, std::string_view bytes, const FileId& placed);

enum class OnDisk {
    unchanged, // the file holds what the stamp says
    changed,   // someone wrote other bytes since
    gone,      // no file is there now
};

// How the file of the stamp stands now. Bytes are read only when the file's
// identity differs and its size is the stamp's, and at most `limit` of them:
// a file that cannot be read is taken for changed, as nobody can say it is not.
// `refreshed`, when given, gets the stamp to keep from now on when the file is
// unchanged under another identity (so that the next look is cheap again).
OnDisk compare(const Stamp& stamp, std::uint64_t limit, Stamp* refreshed = nullptr);

} // namespace zendral_base::disk
