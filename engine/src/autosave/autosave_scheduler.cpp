// The autosave scheduler: which documents are due, one writer thread per
// copy, collecting the writers, deleting copies no longer needed, and the
// session's heartbeat in its lock file.
//
// Change detection is pointer identity: every change of a drawing makes a new
// shared value (copy-on-write), so "unchanged since the last write" is "the
// same pointer as then". The writer gets that shared, immutable value, so the
// interface thread never waits for the bytes.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "zendral_base/log.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::autosave {

namespace fs = std::filesystem;
namespace utf8 = zendral_base::utf8;
namespace zlog = zendral_base::log;

namespace {

// Decides which open documents need a recovery copy, writes each copy on its own thread and
// collects the results on a later call. plan_with turns document states into save and remove jobs,
// perform carries them out, and reap joins ended writers and marks failed documents as changed
// again. A writer works on the values it captured and answers through its Outcome, so tracked_ and
// busy_ stay with the caller's thread. In a tick the order is reap, plan_with, heartbeat, perform.
constexpr std::string_view kTarget = "zendral_engine::autosave::native";

using DrawingPtr = std::shared_ptr<const zendral_model::Drawing>;

// With the block editor open, doc.drawing is the editing drawing and the document itself waits in
// the saved state.
const DrawingPtr& host_drawing(const DocState& doc) {
    return doc.block_edit ? doc.block_edit->saved->drawing : doc.drawing;
}

// An open block editor needs both halves unchanged. After a block is saved the editing drawing
// equals its baseline, but the host has a new drawing, so the document still counts as changed
// until it is saved itself.
bool at_saved_state(const DocState& doc) {
    if (!doc.block_edit) return doc.drawing == doc.saved;
    return host_drawing(doc) == doc.saved && doc.drawing == doc.block_edit->baseline;
}

// Whether the weak reference points at that very shared value.
bool refers_to(const std::weak_ptr<const zendral_model::Drawing>& weak, const DrawingPtr& p) {
    // Compares ownership, not addresses: the weak reference keeps the old control block in being,
    // so a new drawing can't be mistaken for a freed one. An empty or expired reference matches
    // nothing, which is how resetting it marks a document as changed.
    if (!p || weak.expired()) return false;
    return !weak.owner_before(p) && !p.owner_before(weak);
}

} // namespace

DrawingPtr recovery_drawing(const DocState& doc) {
    // In the block editor the copy is the host document with the block as
    // currently edited, so that a crash loses no edit of the block.
    return doc.recovery_drawing();
}

// claim_ is built from tag_, so tag_ has to be declared first. The claim makes session_alive treat
// a fresh lock with this process's id as live.
Autosaver::Autosaver(std::string tag)
    : tag_(std::move(tag)), started_(std::chrono::steady_clock::now()),
      claim_(native::claim_tag(tag_)) {}

// Destroying a joinable std::thread ends the process, so running writes are waited for. The copies
// stay on disk; shutdown is what deletes them.
Autosaver::~Autosaver() {
    for (Writer& w : writers_)
        if (w.thread.joinable()) w.thread.join();
}

double Autosaver::clock() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

double Autosaver::interval() const {
    const std::uint32_t minutes = SAVETIME.load(std::memory_order_relaxed);
    // Zero switches autosave off even when interval_seconds is set. Otherwise a positive
    // interval_seconds wins over the minutes.
    if (minutes == 0) return 0.0;
    if (interval_seconds && *interval_seconds > 0) return *interval_seconds;
    return static_cast<double>(minutes) * 60.0;
}

std::vector<std::string> Autosaver::take_reports() {
    return std::exchange(reports_, {});
}

void Autosaver::report(Tracked& entry, std::string message) {
    // A folder that stays unwritable would otherwise repeat itself every interval.
    if (entry.failing) return;
    entry.failing = true;
    zlog::warn(kTarget, message);
    reports_.push_back(std::move(message));
}

std::vector<Job> Autosaver::plan_with(std::span<const DocState> docs, double interval,
                                      std::string_view folder, double now, bool force) {
    std::vector<Job> jobs;
    std::set<std::uint64_t> open;
    for (const DocState& doc : docs) open.insert(doc.id);

    // Closed documents lose their copies once no writer is on them.
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        // A document with a writer keeps its entry until reap has freed it; a copy deleted now
        // could be put back by that writer.
        if (open.count(it->first) != 0 || busy_.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (it->second.file) jobs.push_back(RemoveFile{*it->second.file});
        it = tracked_.erase(it);
    }

    const bool folder_set = !utf8::trim(folder).empty();
    for (const DocState& doc : docs) {
        if (busy_.count(doc.id) != 0) continue;
        Tracked& entry = tracked_[doc.id];
        if (at_saved_state(doc)) {
            if (entry.file) jobs.push_back(RemoveFile{*entry.file});
            // Forgets the path as well, so the next copy gets a name from the document's name at
            // that time.
            entry = Tracked{};
            continue;
        }
        const DrawingPtr& host = host_drawing(doc);
        // Both are compared because the edited block and its host can change separately. Undoing
        // back to the written drawing also lands here and cancels the wait.
        if (refers_to(entry.seen, doc.drawing) && refers_to(entry.seen_host, host)) {
            entry.since.reset();
            continue;
        }
        // The wait runs from the first sight of a change, and later edits don't extend it: with an
        // interval of 600, a change seen at 100 is due at 700, even if there was another edit at
        // 650.
        if (!entry.since) entry.since = now;
        // force skips the wait only; a zero interval or a blank folder still prevents the copy.
        const bool due = interval > 0.0 && folder_set && (force || now - *entry.since >= interval);
        if (!due) continue;
        // A path once chosen is kept when the document is renamed or the folder setting changes,
        // so the new copy replaces the old one.
        const std::string path =
            entry.file
                ? *entry.file
                : utf8::lossy(
                      (fs::path(std::string(folder)) / file_name(doc.name, tag_, doc.id)).native());
        // Recorded as written before the write has begun; perform and reap reset seen if it fails.
        entry.file = path;
        entry.seen = doc.drawing;
        entry.seen_host = host;
        entry.since.reset();
        jobs.push_back(SaveFile{path, recovery_drawing(doc), doc.id});
    }
    return jobs;
}

void Autosaver::perform(std::vector<Job> jobs, const native::WriteHook* write) {
    for (Job& job : jobs) {
        if (auto* remove = std::get_if<RemoveFile>(&job)) {
            native::discard(remove->path);
            continue;
        }
        auto& save = std::get<SaveFile>(job);
        Tracked* entry = nullptr;
        if (auto it = tracked_.find(save.id); it != tracked_.end()) entry = &it->second;
        if (write == nullptr || !*write) {
            // Not written means not safe: the document stays changed and is
            // tried again at the next interval; the warning comes once.
            if (entry != nullptr) entry->seen.reset();
            failure_ = "file formats are not available in this build";
            if (!hooks_missing_reported_) {
                hooks_missing_reported_ = true;
                std::string message = "autosave: file formats are not available in this build";
                zlog::warn(kTarget, message);
                reports_.push_back(std::move(message));
            }
            continue;
        }
        // Shared by the thread and its Writer entry, so it lives as long as either needs it.
        auto outcome = std::make_shared<Outcome>();
        try {
            std::thread thread([hook = *write, drawing = save.drawing, path = save.path, outcome] {
                ::pthread_setname_np(::pthread_self(), "autosave");
                // An exception leaving a thread's function would end the process, so each one
                // becomes an error text.
                try {
                    auto written = native::write_file(hook, *drawing, path);
                    if (written) {
                        zlog::info(kTarget, "autosaved " + path);
                    } else {
                        outcome->error = written.error();
                    }
                } catch (const std::exception& e) {
                    outcome->error = e.what();
                } catch (...) {
                    outcome->error = "the write failed";
                }
                // Set last, with release order: once reap reads true, the error text is complete.
                outcome->done.store(true, std::memory_order_release);
            });
            // Only after the thread has started. An id entered earlier would stay when the
            // constructor throws, with no writer to reap, and the document would be skipped from
            // then on.
            busy_.insert(save.id);
            writers_.push_back(Writer{save.id, save.path, std::move(thread), std::move(outcome)});
        } catch (const std::system_error& e) {
            failure_ = e.what();
            if (entry != nullptr) {
                entry->seen.reset();
                report(*entry, std::string("autosave: ") + e.what());
            }
        }
    }
}

void Autosaver::reap(bool wait) {
    std::vector<Writer> running;
    std::vector<Writer> ended;
    for (Writer& w : writers_) {
        if (wait || w.outcome->done.load(std::memory_order_acquire)) {
            ended.push_back(std::move(w));
        } else {
            running.push_back(std::move(w));
        }
    }
    writers_ = std::move(running);
    for (Writer& w : ended) {
        busy_.erase(w.id);
        // Returns almost at once for a writer that is done; with wait set it blocks until the
        // write ends. The error is read only after it.
        w.thread.join();
        // Every copy shares the folder: the last write tells how it fares.
        if (w.outcome->error) failure_ = *w.outcome->error;
        else failure_.reset();
        auto it = tracked_.find(w.id);
        if (it == tracked_.end()) continue;
        if (w.outcome->error) {
            // Counted as changed again, so the next interval tries once more.
            it->second.seen.reset();
            report(it->second, "autosave " + w.path + ": " + *w.outcome->error);
        } else {
            it->second.failing = false;
        }
    }
}

void Autosaver::heartbeat(std::string_view folder, double now) {
    if (folder.empty()) return;
    // plan_with sets file before anything is written, so the lock is made ahead of the first copy.
    const bool any_file = std::any_of(tracked_.begin(), tracked_.end(),
                                      [](const auto& e) { return e.second.file.has_value(); });
    if (!any_file) return;
    if (last_beat_ && now - *last_beat_ < kHeartbeatSeconds) return;
    // Set before the attempt, so a lock that can't be written is tried again only after
    // kHeartbeatSeconds.
    last_beat_ = now;
    if (auto written = native::write_lock(folder, tag_, lock_made_); !written) {
        zlog::warn(kTarget,
                   "autosave: lock file in " + std::string(folder) + ": " + written.error());
        return;
    }
    // From now on write_lock may rewrite the existing file; before this, a file already there
    // under that name is an error.
    lock_made_ = true;
}

std::optional<std::chrono::duration<double>> Autosaver::tick(const Session& session) {
    const double now = clock();
    // Frees documents whose writers have ended, so that the plan below can include them.
    reap();
    const std::string folder = savefilepath();
    const double every = interval();
    auto jobs = plan_with(session.docs, every, folder, now, false);
    // The lock goes first, so that no copy is ever on disk without it.
    heartbeat(folder, now);
    const cmd::file::IoHooks* io = cmd::file::IO.get();
    perform(std::move(jobs), io != nullptr ? &io->write : nullptr);
    if (every <= 0.0) return std::nullopt;
    std::optional<double> next;
    for (const auto& [id, entry] : tracked_) {
        if (!entry.since) continue;
        // A change first seen at 100 with an interval of 600 leaves 300 seconds at time 400. The
        // smallest such rest is returned, and nothing when no change is waiting.
        const double left = std::max(0.0, *entry.since + every - now);
        if (!next || left < *next) next = left;
    }
    if (!next) return std::nullopt;
    return std::chrono::duration<double>(*next);
}

std::size_t Autosaver::save_now(const Session& session) {
    const double now = clock();
    const std::string folder = savefilepath();
    auto jobs = plan_with(session.docs, interval(), folder, now, true);
    // Counted before the jobs are moved away. These are copies planned, not copies that reached
    // the disk.
    const auto count =
        static_cast<std::size_t>(std::count_if(jobs.begin(), jobs.end(), [](const Job& j) {
            return std::holds_alternative<SaveFile>(j);
        }));
    // Makes the heartbeat write the lock now, however recent the last one was.
    last_beat_.reset();
    heartbeat(folder, now);
    const cmd::file::IoHooks* io = cmd::file::IO.get();
    perform(std::move(jobs), io != nullptr ? &io->write : nullptr);
    return count;
}

// Takes over an existing copy as this document's own. The present drawing counts as already
// written, so the file is replaced only after a further change. If no open document has the id,
// the next plan removes the file.
void Autosaver::adopt(const Session& session, std::uint64_t id, std::string path) {
    Tracked entry;
    entry.file = std::move(path);
    for (const DocState& doc : session.docs) {
        if (doc.id != id) continue;
        entry.seen = doc.drawing;
        entry.seen_host = host_drawing(doc);
        break;
    }
    tracked_[id] = std::move(entry);
}

void Autosaver::shutdown() {
    // Writers must end first, or one could put its copy back after the deletion below. The lock
    // goes last, so the copies are not left without it.
    reap(true);
    busy_.clear();
    for (const auto& [id, entry] : tracked_)
        if (entry.file) native::discard(*entry.file);
    tracked_.clear();
    const std::string folder = savefilepath();
    if (!folder.empty() && well_formed_tag(tag_))
        (void)::unlink(native::lock_path(folder, tag_).c_str());
}

} // namespace zendral_engine::autosave
