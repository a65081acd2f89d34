// The queue of files written off the interface thread: the worker that makes
// and writes a piece's files, cancelling before the first write, and the last
// step of each piece back on the interface thread.
#include "zendral_engine/session/writes.hpp"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/cancel.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::writes {

using zendral_base::fail;
using zendral_base::JsonBox;

namespace {

// The stages of a running piece. Only compare-and-exchange leaves Making, so
// a cancel and the first write never both win.
constexpr int kMaking = 0; // Shared::stage starts here
constexpr int kWriting = 1;
constexpr int kCancelled = 2;

} // namespace

std::string_view verb_word(Verb verb) {
    switch (verb) {
    case Verb::Saving: return "Saving";
    case Verb::Exporting: return "Exporting";
    case Verb::Plotting: return "Plotting";
    case Verb::Publishing: return "Publishing";
    }
    return "Saving";
}

using detail::Outcome;
using detail::Shared;

namespace {

// Makes each output's bytes and writes them, one output after the other, so
// that the files before a failing one stay written. A cancel wins until the
// first write begins; from then on the work goes to its end.
Outcome run_outputs(std::vector<Output>& outputs, Shared* shared) {
    Outcome out;
    const auto stopped = [shared] {
        return shared != nullptr && shared->stop.load(std::memory_order_acquire);
    };
    bool writing = false;
    for (Output& output : outputs) {
        // An output's bytes that cannot be made are its command's to refuse;
        // a file that cannot be written is a write failure, the parameters
        // having been right.
        const auto told = [&output](EngineError error) {
            return output.fail_as ? output.fail_as(std::move(error)) : error;
        };
        const auto unmade_error = [&](const std::string& text) {
            return told(bad(output.command, text));
        };
        const auto unwritten_error = [&](const std::string& target, std::string why) {
            const std::string& command =
                output.write_command.empty() ? output.command : output.write_command;
            // A name no file can have was the caller's to get right.
            if (target.empty() || target.find('\0') != std::string::npos)
                return told(bad(command, target + ": " + why));
            return told(EngineError::write_failed(command, target, std::move(why)));
        };
        if (!writing && stopped()) {
            out.made.clear();
            out.cancelled = true;
            return out;
        }
        if (output.make_to && output.target) {
            // Made and written at once: the cancel is looked at between the
            // bytes, and the file counts as written only once whole.
            std::uint64_t size = 0;
            bool cancelled = false;
            std::optional<std::string> unmade;
            auto written = zendral_base::disk::replace_file_by(
                *output.target,
                [&](const zendral_base::disk::Put& put) -> zendral_base::Result<void, std::string> {
                    auto made = output.make_to([&](std::string_view piece) {
                        if (!writing && stopped()) return false;
                        size += piece.size();
                        return put(piece);
                    });
                    if (!made) {
                        unmade = std::move(made.error());
                        return fail(*unmade);
                    }
                    if (!writing && shared != nullptr) {
                        int expected = kMaking;
                        cancelled = !shared->stage.compare_exchange_strong(expected, kWriting);
                    }
                    if (cancelled) return fail(std::string("cancelled"));
                    writing = true;
                    return {};
                });
            if (cancelled || (!writing && stopped())) {
                out.made.clear();
                out.cancelled = true;
                return out;
            }
            if (unmade) {
                out.error = unmade_error(*unmade);
                return out;
            }
            if (!written) {
                out.error = unwritten_error(*output.target, std::move(written.error()));
                return out;
            }
            out.made.push_back(Made{output.target, size, {}, {}});
            continue;
        }
        Bytes bytes = output.make ? output.make() : Bytes(fail(std::string("nothing to write")));
        if (!bytes) {
            out.error = unmade_error(bytes.error());
            return out;
        }
        Made made{output.target, static_cast<std::uint64_t>(bytes->size()), std::move(*bytes), {}};
        if (made.target) {
            if (!writing && shared != nullptr) {
                int expected = kMaking;
                if (!shared->stage.compare_exchange_strong(expected, kWriting)) {
                    out.made.clear();
                    out.cancelled = true;
                    return out;
                }
            }
            writing = true;
            zendral_base::disk::FileId placed;
            auto written = zendral_base::disk::replace_file(
                *made.target, made.bytes, zendral_base::disk::Access::keep, &placed);
            if (!written) {
                out.error = unwritten_error(*made.target, std::move(written.error()));
                return out;
            }
            if (output.stamped)
                made.stamp = zendral_base::disk::stamp_written(*made.target, made.bytes, placed);
            std::string().swap(made.bytes);
        }
        out.made.push_back(std::move(made));
    }
    return out;
}

// Whole for each kind of write, so that each reads as one sentence.
UserText write_cancelled_text(const Work& work) {
    std::vector<UserText::Value> v{{"name", work.name}};
    switch (work.verb) {
    case Verb::Saving:
        return UserText("Saving {name} was cancelled; nothing was written.", std::move(v));
    case Verb::Exporting:
        return UserText("Exporting {name} was cancelled; nothing was written.", std::move(v));
    case Verb::Plotting:
        return UserText("Plotting {name} was cancelled; nothing was written.", std::move(v));
    case Verb::Publishing:
        return UserText("Publishing {name} was cancelled; nothing was written.", std::move(v));
    }
    return UserText("Saving {name} was cancelled; nothing was written.", std::move(v));
}

EngineError cancelled_error(const Work& work) {
    return EngineError::message(write_cancelled_text(work));
}

} // namespace

void Queue::drain() noexcept {
    // The running piece is written to its end, and the ones waiting for it
    // are written here: a save asked for before the end is not lost. Nobody
    // is left to hear their answers.
    if (running_ && running_->thread.joinable()) running_->thread.join();
    for (std::unique_ptr<Job>& job : waiting_) {
        try {
            (void)run_outputs(job->shared->outputs, nullptr);
        } catch (...) {
        }
    }
    waiting_.clear();
    running_.reset();
    draining_.clear();
}

Queue& Queue::operator=(Queue&& other) noexcept {
    if (this == &other) return *this;
    // The pieces of this queue end before the other's take their place.
    drain();
    running_ = std::move(other.running_);
    waiting_ = std::move(other.waiting_);
    draining_ = std::move(other.draining_);
    added_ = other.added_;
    wake = std::move(other.wake);
    inline_depth = other.inline_depth;
    return *this;
}

Queue::Queue(Queue&&) noexcept = default;

Queue::~Queue() {
    drain();
}

Answer Queue::add(Work work) {
    auto job = std::make_unique<Job>();
    job->work = std::move(work);
    job->shared->outputs = std::move(job->work.outputs);
    Answer answer = job->answer;
    waiting_.push_back(std::move(job));
    ++added_;
    start_next();
    return answer;
}

void Queue::start_next() {
    if (running_ || waiting_.empty()) return;
    std::unique_ptr<Job> job = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    job->started = std::chrono::steady_clock::now();
    std::shared_ptr<Shared> shared = job->shared;
    try {
        job->thread = std::thread([shared, wake = wake] {
            ::pthread_setname_np(::pthread_self(), "zendral-write");
            // A program the bytes need (a converter) ends at a cancel.
            const zendral_base::cancel::Scope scope(&shared->stop);
            Outcome outcome;
            try {
                outcome = run_outputs(shared->outputs, shared.get());
            } catch (const std::exception& e) {
                outcome = Outcome{{}, EngineError::internal("write", e.what()), false};
            } catch (...) {
                outcome = Outcome{{}, EngineError::internal("write", "the write failed"), false};
            }
            // The snapshot is let go here, off the interface thread.
            shared->outputs.clear();
            shared->outcome = std::move(outcome);
            shared->done.store(true, std::memory_order_release);
            if (wake) wake();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work runs here and now instead.
        shared->outcome = run_outputs(shared->outputs, nullptr);
        shared->outputs.clear();
        shared->done.store(true, std::memory_order_release);
    }
    running_ = std::move(job);
}

namespace {

void answer_job(Session& session, Work& work, const Answer& answer, Outcome outcome) {
    EngineResult<JsonBox> result = JsonBox();
    if (outcome.cancelled) {
        result = fail(cancelled_error(work));
    } else if (outcome.error) {
        result = fail(std::move(*outcome.error));
    } else if (work.finish) {
        try {
            result = work.finish(session, std::move(outcome.made));
        } catch (const std::exception& e) {
            result = fail(EngineError::internal("write", e.what()));
        }
    }
    // The caller got null when it started the work: what it would have
    // echoed is echoed now.
    if (result) {
        echo_message(session, result->get());
        if (work.done_line) session.echo(*work.done_line);
    } else {
        session.echo(result.error());
    }
    *answer = std::move(result);
}

// Once no work is left, a Lisp program that waits for the work it started
// goes on.
void resume_lisp(Session& session, const Queue& queue) {
    if (queue.busy() || session.running || !session.lisp.resume) return;
    session.lisp.resume(session);
}

} // namespace

bool Queue::tick(Session& session) {
    std::erase_if(draining_, [](const std::unique_ptr<Job>& job) {
        return job->shared->done.load(std::memory_order_acquire);
    });
    bool ended = false;
    if (running_ && running_->shared->done.load(std::memory_order_acquire)) {
        std::unique_ptr<Job> job = std::move(running_);
        if (job->thread.joinable()) job->thread.join();
        answer_job(session, job->work, job->answer, std::move(job->shared->outcome));
        ended = true;
    }
    start_next();
    if (ended) resume_lisp(session, *this);
    return ended;
}

bool Queue::saving(std::uint64_t document) const {
    const auto saves = [document](const std::unique_ptr<Job>& job) {
        return job->work.saves == document;
    };
    return (running_ && saves(running_)) || std::any_of(waiting_.begin(), waiting_.end(), saves);
}

void Queue::finish(Session& session) {
    while (busy()) {
        // The worker sets its outcome before it ends; a piece that had no
        // thread of its own ran within start_next and is done already.
        if (running_ && running_->thread.joinable()) running_->thread.join();
        (void)tick(session);
    }
}

bool Queue::cancel(Session& session, const Answer& only) {
    bool any = false;
    const auto chosen = [&only](const std::unique_ptr<Job>& job) {
        return only == nullptr || job->answer == only;
    };
    std::vector<std::unique_ptr<Job>> stopped;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (chosen(*it)) {
            stopped.push_back(std::move(*it));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    if (running_ && chosen(running_)) {
        int expected = kMaking;
        if (running_->shared->stage.compare_exchange_strong(expected, kCancelled)) {
            running_->shared->stop.store(true, std::memory_order_release);
            stopped.insert(stopped.begin(), std::move(running_));
        }
    }
    for (std::unique_ptr<Job>& job : stopped) {
        any = true;
        answer_job(session, job->work, job->answer, Outcome{{}, std::nullopt, true});
        if (job->thread.joinable()) draining_.push_back(std::move(job));
    }
    if (any) resume_lisp(session, *this);
    return any;
}

std::string Queue::progress_text(std::chrono::steady_clock::time_point now) const {
    const Job* first = running_ ? running_.get() : nullptr;
    if (first == nullptr && !waiting_.empty()) first = waiting_.front().get();
    if (first == nullptr) return {};
    const double secs = now > first->started
                            ? std::chrono::duration<double>(now - first->started).count()
                            : 0.0;
    const std::size_t more = waiting_.size() + (running_ ? 1 : 0) - 1;
    std::string text = std::string(verb_word(first->work.verb)) + " " + first->work.name;
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text + "... " + std::to_string(static_cast<long long>(std::llround(secs))) + " s";
}

EngineResult<JsonBox> perform(Session& session, Work work) {
    if (session.yield_runs && session.writes.inline_depth == 0) {
        session.deferred = session.writes.add(std::move(work));
        return JsonBox();
    }
    Outcome outcome = run_outputs(work.outputs, nullptr);
    work.outputs.clear();
    if (outcome.error) return fail(std::move(*outcome.error));
    if (!work.finish) return JsonBox();
    return work.finish(session, std::move(outcome.made));
}

Inline::Inline(Session& session) : session_(session) {
    ++session_.writes.inline_depth;
}

Inline::~Inline() {
    --session_.writes.inline_depth;
}

std::string shown_name(std::string_view path) {
    const std::filesystem::path p{std::string(path)};
    const std::filesystem::path name = p.filename();
    if (name.empty() || name == "." || name == "..") return std::string(path);
    return zendral_base::utf8::lossy(name.native());
}

} // namespace zendral_engine::writes
