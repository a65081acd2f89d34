// Autosave: recovery copies of drawings with unsaved changes, written into
// one folder (SAVEFILEPATH, see process_settings.hpp) every SAVETIME minutes,
// and a lock file per running session that tells other sessions those copies
// are still in use.
//
// Names: "<stem>_<tag>_<id>.sv$" for a copy, "<tag>.lock" for a lock, where
// the tag is "<pid>-<milliseconds since 1970 in hex>" of the session.
//
// The interface thread owns one `Autosaver` and ticks it every frame; a tick
// compares drawing pointers, never content, and hands each due write to a
// thread of its own with a shared snapshot of the drawing:
//
//   Autosaver saver(autosave::session_tag());
//   if (auto wait = saver.tick(session)) frame.request_repaint(wait->count());
//   ...
//   saver.shutdown();   // waits for the writers, deletes this run's files
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"

namespace zendral_engine {
class Session;
struct DocState;
} // namespace zendral_engine

namespace zendral_engine::autosave {

// --- Names -------------------------------------------------------------------

// A lock that has not been refreshed for this long belongs to a dead session.
inline constexpr std::chrono::seconds kStaleLock{300};
// How often a running session refreshes its lock.
inline constexpr double kHeartbeatSeconds = 60.0;
// Folder scans stop after this many readable entries.
inline constexpr std::size_t kMaxScan = 10'000;

// "<pid>-<ms>": the process id in decimal and the milliseconds since 1970 in
// lowercase hexadecimal (0 before 1970).
std::string session_tag(std::uint64_t pid, std::uint64_t unix_ms);
// The tag of this process: the one its temporary files carry too, made when
// the process first asked for it (zendral_base::disk::process_tag).
std::string session_tag();
// 1 to 10 ASCII digits, "-", 1 to 32 of 0-9 a-f.
bool well_formed_tag(std::string_view tag);

// The copy's file name for a document name, a session tag and a document id.
// The stem keeps letters, digits and " .-_()" of the first 80 characters
// (others become "-"), trimmed of white space and then of dots; "Drawing"
// when nothing is left.
std::string file_name(std::string_view doc_name, std::string_view tag, std::uint64_t id);

struct ParsedName {
    std::string_view stem;
    std::string_view tag;
    std::uint64_t id = 0;
};
// The parts of a copy's file name; none for any other name.
std::optional<ParsedName> parse_file_name(std::string_view name);
// The tag of "<tag>.lock"; none for any other name.
std::optional<std::string_view> parse_lock_name(std::string_view name);

// One copy a dead session left behind.
struct Recoverable {
    std::string path;           // folder "/" file name, invalid UTF-8 replaced
    std::string drawing;        // the stem of the file name
    std::uint64_t modified = 0; // whole seconds since 1970 (0 before)
    std::uint64_t bytes = 0;
    friend bool operator==(const Recoverable&, const Recoverable&) = default;
};

// [{"bytes", "drawing", "modified", "path"}, ...]: the records as JSON values.
nlohmann::json to_json(const std::vector<Recoverable>& list);

// --- Files -------------------------------------------------------------------

namespace native {

using WriteHook = std::function<cmd::file::BytesResult(const zendral_model::Drawing& drawing,
                                                       std::string_view path)>;

// The folder joined with the lock file name of the tag.
std::string lock_path(std::string_view folder, std::string_view tag);

// Writes one copy: the hook's DXF bytes (asked for "autosave.dxf") through a
// temporary file renamed over `path`. Missing folders are made private to
// the user. The copy replaces the file as every file of the program is
// replaced (zendral_base::disk::replace_file): a link is written through, a
// FIFO, device, folder or read-only file is refused, and nothing is left of a
// failed write. The error is the hook's message or the system's text.
zendral_base::Result<void, std::string>
write_file(const WriteHook& write, const zendral_model::Drawing& drawing, const std::string& path);

// Writes the process id into the session's lock file, creating the folder
// (private to the user) when missing. The first write (`created` false)
// creates the file exclusively; later ones rewrite only a regular file of
// this user. Never follows a symbolic link.
zendral_base::Result<void, std::string> write_lock(std::string_view folder, std::string_view tag,
                                                   bool created);

// The age of the session's lock file (its modification time, a time in the
// future counting as now); none when it cannot be read or is not a regular
// file.
std::optional<std::chrono::seconds> lock_age(std::string_view folder, std::string_view tag);

// Whether the session of the tag still runs: its lock is younger than five
// minutes and the process its tag names still exists. A tag naming this very
// process runs only while claimed (an earlier run that had the same process
// id, as a restarted container gives, is dead).
bool session_alive(std::string_view folder, std::string_view tag);

// Marks the tag as a session of this process until the returned claim (and
// every copy of it) is dropped.
std::shared_ptr<const void> claim_tag(std::string tag);

// Deletes the lock files of dead sessions that guard no copy any more.
// The error is the system's text when the folder cannot be opened.
zendral_base::Result<void, std::string> prune_locks(std::string_view folder);

// The copies of dead sessions in the folder (regular files only), oldest
// first; the own tag's are left out (an empty tag leaves out none). A folder
// that cannot be opened gives none.
std::vector<Recoverable> recoverable(std::string_view folder, std::string_view own_tag);

// Deletes one copy (only a file named as one), then prunes the locks of its
// folder. Problems are logged.
void discard(const std::string& path);

} // namespace native

// --- Scheduler ---------------------------------------------------------------

// What the autosaver knows about one document; times on its own clock.
struct Tracked {
    std::optional<double> since;                      // first seen with changes not yet written
    std::optional<std::string> file;                  // its copy, once planned or adopted
    std::weak_ptr<const zendral_model::Drawing> seen; // the drawing last planned
    std::weak_ptr<const zendral_model::Drawing> seen_host; // its host drawing then
    bool failing = false;                                  // the last write failed and was reported
};

struct SaveFile {
    std::string path;
    std::shared_ptr<const zendral_model::Drawing> drawing;
    std::uint64_t id = 0;
};
struct RemoveFile {
    std::string path;
};
using Job = std::variant<SaveFile, RemoveFile>;

// The drawing a copy holds: the document's drawing, or while the block
// editor is open, the host document with the block as currently edited.
std::shared_ptr<const zendral_model::Drawing> recovery_drawing(const DocState& doc);

class Autosaver {
  public:
    explicit Autosaver(std::string tag);
    Autosaver(Autosaver&&) noexcept = default;
    Autosaver& operator=(Autosaver&&) noexcept = default;
    // Waits for running writers; deletes nothing (that is `shutdown`).
    ~Autosaver();

    // One pass: collects finished writers, starts the writes that fell due,
    // deletes copies no longer needed and refreshes the lock. The time until
    // the next write falls due, or none.
    std::optional<std::chrono::duration<double>> tick(const Session& session);
    // Starts a write of every document with unwritten changes now; how many.
    std::size_t save_now(const Session& session);
    // Makes `path` the copy of the open document `id` (reopened from it).
    void adopt(const Session& session, std::uint64_t id, std::string path);
    // Waits for the writers, deletes every tracked copy and the lock.
    void shutdown();

    // --- The steps, public for tests ---

    // The jobs of one pass over the documents; `interval` in seconds, 0 off.
    std::vector<Job> plan_with(std::span<const DocState> docs, double interval,
                               std::string_view folder, double now, bool force);
    // Starts the writers and deletes files. `write` is the file hooks' write
    // operation (none: not in this build).
    void perform(std::vector<Job> jobs, const native::WriteHook* write);
    // Collects the writers that have ended; with `wait`, waits for all.
    void reap(bool wait = false);
    void heartbeat(std::string_view folder, double now);
    // Seconds since the autosaver was made.
    double clock() const;
    // The interval in seconds that SAVETIME (or `interval_seconds`) gives.
    double interval() const;

    const std::string& tag() const { return tag_; }
    const std::map<std::uint64_t, Tracked>& tracked() const { return tracked_; }
    const std::set<std::uint64_t>& busy() const { return busy_; }

    // Problems to show the user, each reported once until writing works again.
    std::vector<std::string> take_reports();

    // Why autosave is failing: the error of the last write, when it failed
    // (or when this build cannot write drawings at all); none once a copy
    // was written again, or before any write. A drawing saved or closed
    // meanwhile changes nothing: the next copy would meet the same fault.
    const std::optional<std::string>& failure() const { return failure_; }

    // In place of SAVETIME minutes, for tests that cannot wait minutes: the
    // interval in seconds (SAVETIME 0 still switches autosave off).
    std::optional<std::uint32_t> interval_seconds;

  private:
    struct Outcome {
        std::atomic<bool> done{false};
        std::optional<std::string> error; // set before `done`
    };
    struct Writer {
        std::uint64_t id = 0;
        std::string path;
        std::thread thread;
        std::shared_ptr<Outcome> outcome;
    };

    void report(Tracked& entry, std::string message);

    std::optional<double> last_beat_;
    std::string tag_;
    std::vector<Writer> writers_;
    std::chrono::steady_clock::time_point started_;
    std::map<std::uint64_t, Tracked> tracked_;
    std::set<std::uint64_t> busy_;
    std::vector<std::string> reports_;
    std::optional<std::string> failure_;
    bool lock_made_ = false;
    bool hooks_missing_reported_ = false;
    std::shared_ptr<const void> claim_; // this process runs the tag's session
};

} // namespace zendral_engine::autosave
