// Drawings read in the background: each file is read on a thread of its own
// ("zendral-open") while the window keeps drawing frames, and the frame logic
// collects the finished reads in job order.
//
//   opening.start("/plans/site.dxf");
//   for (auto& [path, result] : opening.poll()) ...   // each frame
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/channel.hpp"
#include "zendral_base/result.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"

namespace zendral_engine {
class Session;
}

namespace zendral_ui {
struct Frame;
}

namespace zendral_ui::opening {

// What a reader thread hands back for a file it read: the step that makes the
// read drawing an open document of the session, run on the interface thread.
using Adopt = std::function<zendral_engine::EngineResult<zendral_engine::JsonValue>(
    zendral_engine::Session&)>;
// The read file, or the error text that names the path.
using ReadResult = zendral_base::Result<Adopt, std::string>;
// Reads the file at a path; runs on the reader threads and touches no session.
using Reader = std::function<ReadResult(const std::string& path)>;

struct Job {
    zendral_base::Receiver<ReadResult> receiver;
    std::string path;
    std::chrono::steady_clock::time_point started;
    // Set to stop the read: a program it runs (the DWG converter) is ended
    // at once and the read fails.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

struct Opening {
    std::vector<Job> jobs; // oldest first
    // How files are read; without one every opening fails with a message
    // saying that drawing files cannot be read in this build.
    Reader reader;

    // Reads the path on a new thread.
    void start(std::string path);
    // Asks every running job to stop; whether there was one. Each still
    // comes back through `poll`, with the error its read gave.
    bool cancel();
    // The finished jobs' (path, result), in job order; they leave the list.
    std::vector<std::pair<std::string, ReadResult>> poll();
    // The progress text for the first job, or empty when nothing runs.
    std::string progress_text(std::chrono::steady_clock::time_point now) const;
    // Draws the progress indicator while a job runs.
    void show(Frame& frame) const;
};

// The text a reader without file formats gives.
std::string no_reader_text(const std::string& path);

} // namespace zendral_ui::opening
