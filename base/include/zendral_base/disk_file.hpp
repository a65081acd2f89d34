// Reading and replacing files on disk, for every reader and writer of the
// program's files.
//
// Only regular files are read: a FIFO, a device node, a folder or a file of
// the kernel's own file systems (/proc, /sys) is refused at once, before a
// byte is read (the open never waits for a FIFO's writer), and a read stops one
// byte past its size limit so that /dev/zero or a huge file is never held
// whole.
//
// A replacement goes to a new temporary file beside the target, which a
// rename puts in its place; the target is untouched until then and no
// temporary file is left behind when anything fails. A process killed while
// it writes cannot clean up: its temporary file names the process, and the
// next replacement in that folder (and the application's start, in its own
// folders) deletes the temporary files of processes that have ended.
//
//   auto bytes = zendral_base::disk::read_regular_file(path, 8 * 1024 * 1024);
//   if (!bytes) return fail(path + ": " + bytes.error().text);
//   auto saved = zendral_base::disk::replace_file("plan.dxf", text);
//   auto kept = zendral_base::disk::replace_file(prefs, json, Access::owner_only);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/result.hpp"

namespace zendral_base::disk {

struct FileId; // file_stamp.hpp

enum class ReadFault {
    system,      // the system refused the open or the read (`code` holds errno)
    not_regular, // a FIFO, device node, socket, or a file of /proc or /sys
    too_large,   // more bytes than the limit
};

struct ReadError {
    ReadFault fault = ReadFault::system;
    int code = 0;     // errno for system faults and folders, else 0
    std::string text; // "No such file or directory", "not a regular file",
                      // "Is a directory", "larger than 8 MB"
};

// "larger than 8 MB", "larger than 64 KB" or "larger than 100 bytes": the
// text of a too-large fault for the limit.
std::string larger_than(std::uint64_t limit);

// Whether the last part of a path that is read may be a symbolic link.
enum class FinalLink {
    follow,
    refuse, // the open fails (ELOOP): for a path whose links were resolved
            // and checked just before, so that a link put there since is not
            // followed
};

// Every byte of the regular file at `path`, when it holds at most `limit`
// bytes. At most `limit` + 1 bytes are ever read.
Result<std::string, ReadError> read_regular_file(const std::string& path, std::uint64_t limit,
                                                 FinalLink final_link = FinalLink::follow);

// The permission bits a replaced file ends with.
enum class Access {
    keep,       // an existing file's own bits; a new file 0666 less the umask
    owner_only, // 0600 whatever an existing file had: files only the user reads
};

// Writes `bytes` in place of the file at `target`: the one way every file the
// program writes for the user or for itself reaches the disk. A symbolic link
// is followed and the file it names is replaced, except a link of another
// user in a sticky folder that everyone may write (as the system itself
// refuses to follow one there). An existing target must be a regular file that
// may be written; a FIFO, device node, socket or folder is never replaced. The
// bytes go to a temporary file created new beside that file (named as below),
// are flushed to the disk, and the temporary file is renamed over the target;
// the temporary files that ended processes left in that folder are deleted
// first. Whatever fails, the target stays as it was and no temporary file is
// left. Errors are one short sentence without the path: the system's text
// ("Permission denied", "No space left on device") or "not a regular file".
// `placed`, when given, gets the device and inode of the file put in place
// (its other fields are left as they are): a caller that keeps a stamp of
// the file tells by them that the file there is still its own.
Result<void, std::string> replace_file(const std::string& target, std::string_view bytes,
                                       Access access = Access::keep, FileId* placed = nullptr);

// Hands the bytes of a file on in order, a piece at a time; false once a
// write failed (nothing more is taken then).
using Put = std::function<bool(std::string_view)>;

// As replace_file, for a file made as it is written: `fill` hands its bytes
// to the put it is given, so the file is never held whole in memory. When
// `fill` fails (its own error text) or a write fails (the system's text),
// the target stays as it was and no temporary file is left.
Result<void, std::string> replace_file_by(
    const std::string& target, const std::function<Result<void, std::string>(const Put&)>& fill,
    Access access = Access::keep, FileId* placed = nullptr);

// --- Temporary files ---------------------------------------------------------
//
// A temporary file is named "<file>.zendral-tmp.<tag>.<suffix>": the file it
// stands in for, the tag of the process that made it, and 8 random characters
// of 0-9 and a-z. The tag is "<pid>-<ms>", the process id in decimal and the
// milliseconds since 1970 in lowercase hexadecimal when the process first
// made one; the autosave lock file of the session carries the same tag. A
// file name so long that the whole would not fit in a folder entry (255
// bytes) is shortened in the temporary name, never cut inside a UTF-8
// character.

// This process's tag: the id of the process that asks (a forked child has its
// own) and the time fixed at the first call.
std::string process_tag();

// A new name for a temporary file beside `file` (a path).
std::string temporary_name(std::string_view file);

// The tag in a temporary file's name (a name, not a path): none unless the
// name is exactly of the form above, with something before the marker and a
// well-formed tag (1 to 10 digits, "-", 1 to 32 of 0-9 and a-f).
std::optional<std::string_view> temporary_tag(std::string_view name);

// Whether the process a tag names has surely ended: no process has its id,
// or the id is this process's own under another tag (an earlier process with
// the same id, as a restarted container gives). Any other process that runs
// under the id may be the maker, so its files are kept until it ends; the
// time a process started is no proof, since the clock may be set forward.
bool tag_gone(std::string_view tag);

// Deletes the temporary files that ended processes left in `folder` ("" is
// the working folder): regular files of this user, named as above, whose tag
// is gone. Files of running processes, links, other users' files and every
// other name stay. Looks at the first 100,000 entries; gives how many it
// deleted. A folder that cannot be read deletes nothing.
std::size_t remove_stale_temporaries(const std::string& folder);

} // namespace zendral_base::disk
