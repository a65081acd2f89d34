// Files written off the interface thread. A save, export, plot or publish
// prepares its work on the interface thread: it checks its arguments and
// takes the drawing it writes as a shared, immutable snapshot (the drawing is
// copy-on-write, so edits made meanwhile go to a new copy). A worker thread
// then makes the bytes from that snapshot and writes them through the safe
// replace (a temporary file renamed over the target), and the command's last
// step, back on the interface thread, makes its answer.
//
// While runs yield (the window) the work goes to the session's queue, one
// piece at a time in the order given: the command gives null and leaves its
// answer, filled in when the files are written, in `session.deferred`. Anywhere
// else, or inside an `Inline` scope, the same work runs to its end within the
// call. A cancelled piece writes nothing.
//
//   writes::Work work{"Saving", "plan.dxf", {}, finish};
//   work.outputs.push_back({"save", {}, "/plans/plan.dxf",
//                           [drawing] { return io->write(*drawing, "plan.dxf"); }});
//   return writes::perform(session, std::move(work));
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/file_stamp.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine {

class Session;

namespace writes {

// The complete bytes of one file, or a one-line error text.
using Bytes = zendral_base::Result<std::string, std::string>;

// One file of a piece of work.
struct Output {
    // The command its errors are reported under ("save", "export", "plot"),
    // and the one an error of the write itself is (empty: the same).
    std::string command;
    std::string write_command;
    // Where the bytes go; none keeps them for the answer (base64 `data`).
    std::optional<std::string> target;
    // Makes the bytes. Runs on the worker thread: it reads only what it
    // holds (the snapshot and copies of its options), never the session.
    std::function<Bytes()> make;
    // When set, how the error of this output is told instead: it is given
    // the error as it would be told (invalid parameters of `command` for its
    // bytes, a write failure of its write).
    std::function<EngineError(EngineError error)> fail_as;
    // When set and there is a target, used in place of `make`: hands the
    // bytes to the put it is given as they are made, and they go to the file
    // as they come, so a large file is never held whole. Fails (its text)
    // before anything is put, or ends at a put that fails. A cancel still
    // wins until the file is complete: the half-written file is dropped.
    std::function<zendral_base::Result<void, std::string>(const zendral_base::disk::Put&)> make_to;
    // Whether what it comes to keeps the stamp of the file written (a
    // drawing's own file, by which a later save tells whether someone else
    // wrote it since). Not with `make_to`.
    bool stamped = false;
};

// What one output came to: its target, its size, and its bytes when it had
// no target.
struct Made {
    std::optional<std::string> target;
    std::uint64_t size = 0;
    std::string bytes;
    // The file as written, for a stamped output.
    std::optional<zendral_base::disk::Stamp> stamp;
};

// The last step on the interface thread, once every file is written.
using Finish =
    std::function<EngineResult<zendral_base::JsonBox>(Session&, std::vector<Made>)>;

// What a work does, each told in sentences of its own.
enum class Verb { Saving, Exporting, Plotting, Publishing };

// The word the progress line begins with: "Saving", "Exporting", ...
std::string_view verb_word(Verb verb);

struct Work {
    Verb verb = Verb::Saving;
    std::string name; // the file (or drawing) the progress names
    std::vector<Output> outputs;
    Finish finish;
    // Echoed when the work ends well after its command returned, where the
    // caller that would have said it got no result to say it with.
    std::optional<UserText> done_line;
    // The document (its id) whose own file the work saves: until it has its
    // answer, whether that document has unsaved changes is not yet known.
    std::optional<std::uint64_t> saves;
};

// The answer of a piece of work that runs between frames (as
// Session::deferred holds it).
using Answer = std::shared_ptr<std::optional<EngineResult<zendral_base::JsonBox>>>;

namespace detail {

// What the worker hands back.
struct Outcome {
    std::vector<Made> made;
    std::optional<EngineError> error;
    bool cancelled = false;
};

// What the worker and the interface thread share for one piece: its outputs
// (the worker's alone while it runs), the cancel flag its programs see, its
// stage and its outcome, written before `done` is set.
struct Shared {
    std::vector<Output> outputs;
    std::atomic<bool> stop{false};
    std::atomic<int> stage{0};
    std::atomic<bool> done{false};
    Outcome outcome;
};

// One piece of work: its own part, its answer, and its worker once started
// (joined when the piece goes).
struct Job {
    Work work;
    Answer answer = std::make_shared<std::optional<EngineResult<zendral_base::JsonBox>>>();
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        if (thread.joinable()) thread.join();
    }
};

} // namespace detail

// The work of the queue in the order given: at most one runs on its worker
// thread, the others wait for it.
class Queue {
  public:
    Queue() = default;
    Queue(Queue&&) noexcept;
    Queue& operator=(Queue&&) noexcept;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    // Waits for the running piece and writes the waiting ones: a save asked
    // for before the program ends is written whole (a cancelled one's
    // thread only ends).
    ~Queue();

    // Whether work is running or waiting.
    bool busy() const { return running_ != nullptr || !waiting_.empty(); }
    // Whether work that saves the file of that document is running or
    // waiting.
    bool saving(std::uint64_t document) const;
    // Pieces ever queued: a caller tells by it whether a call queued work.
    std::uint64_t added() const { return added_; }
    // Queues the work; its answer comes through the returned cell.
    Answer add(Work work);
    // Once a frame: the finished piece's last step (and its answer), then
    // the next piece starts. Whether a piece ended.
    bool tick(Session& session);
    // Waits for every piece, running or waiting, to be written, and gives
    // each its last step and its answer as `tick` does: for a program that
    // ends, whose callers are still to hear that their files were written.
    void finish(Session& session);
    // Stops every piece that has not begun writing, or only the one of that
    // answer: each writes nothing and answers that it was cancelled. Whether
    // there was one to stop.
    bool cancel(Session& session, const Answer& only = nullptr);
    // "Saving plan.dxf... 3 s" (and "and 2 more"), empty while idle.
    std::string progress_text(std::chrono::steady_clock::time_point now) const;

    // Called from the worker thread as its piece ends (the window wakes to
    // take it); may be empty.
    std::function<void()> wake;
    // Inside `Inline` scopes: work runs within the call.
    int inline_depth = 0;

  private:
    using Job = detail::Job;

    void drain() noexcept;

    void start_next();

    std::unique_ptr<Job> running_;
    std::vector<std::unique_ptr<Job>> waiting_;
    // Cancelled pieces whose threads are still making bytes that nobody
    // will write.
    std::vector<std::unique_ptr<Job>> draining_;
    std::uint64_t added_ = 0;
};

// Runs the work: queued while the session's runs yield and no `Inline` scope
// is open (null now, the answer in `session.deferred`), else to its end
// within the call.
EngineResult<zendral_base::JsonBox> perform(Session& session, Work work);

// While one lives, the session's work runs within the call: for callers that
// need the result at once (a preview, a save before closing) and for work
// that is a part of other work.
class Inline {
  public:
    explicit Inline(Session& session);
    ~Inline();
    Inline(const Inline&) = delete;
    Inline& operator=(const Inline&) = delete;

  private:
    Session& session_;
};

// The file name of a path, for the progress text.
std::string shown_name(std::string_view path);

} // namespace writes
} // namespace zendral_engine
