/*
 * Reads drawings on detached worker threads while the interface goes on drawing, and recognises
 * DWG files by their first bytes. `start` gives a job its own channel and cancel flag; the worker
 * sends one result and wakes the shell, and `poll` later hands finished results to its caller.
 * Failures travel the same way, so a caller learns of them from `poll` and not from `start`. The
 * job list has no lock and the workers never touch it, so the methods that use it belong on one
 * thread.
 */
#include "zendral_ui/app/opening.hpp"

#include <imgui.h>
#include <pthread.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/dwg_file.hpp"
#include "zendral_base/cancel.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::opening {

namespace {

namespace fs = std::filesystem;

// The last component when it is a normal name, else the whole path.
std::string display_name(const std::string& path) {
    const fs::path p(path);
    const fs::path name = p.filename();
    // A path such as "/tmp/plans/" has an empty last component and is shown whole; "/tmp/plan.dwg"
    // gives "plan.dwg".
    if (name.empty() || name == "." || name == "..") return path;
    return zendral_base::utf8::lossy(name.native());
}

} // namespace

std::string no_reader_text(const std::string& path) {
    return "open: " + path + ": drawing files cannot be read in this build";
}

bool is_dwg_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[6] = {};
    // A file that cannot be opened or holds fewer than six bytes counts as not DWG. "AC1032"
    // passes, "AC10x2" does not.
    if (!in.read(head, sizeof head)) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::string_view(head, 4) == "AC10" && digit(head[4]) && digit(head[5]);
}

void Opening::start(std::string path) {
    auto [tx, rx] = zendral_base::channel<ReadResult>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    try {
        // The worker gets copies of the path and the reader, because it is detached and may
        // outlive this object. The cancel flag is shared, so it lives until both sides have let go
        // of it.
        std::thread worker([tx = std::move(tx), path, read = reader, cancel]() {
            pthread_setname_np(pthread_self(), "zendral-open");
            // Programs the read runs stop when the job is cancelled.
            const zendral_base::cancel::Scope scope(cancel.get());
            // A reader that fails without a result sends nothing; the closed
            // channel then reports the file as unreadable.
            try {
                ReadResult result =
                    read ? read(path) : ReadResult(zendral_base::fail(no_reader_text(path)));
                tx.send(std::move(result)); // nobody to tell when the job is gone
            } catch (...) {}
            // Comes after the send, so that a poll prompted by the wake can find the result.
            shell::wake();
        });
        worker.detach();
    } catch (const std::system_error&) {
        // The failure comes back through the ordinary collection.
        auto [ftx, frx] = zendral_base::channel<ReadResult>();
        // The first sender was moved into the closure that never ran, so the error needs a channel
        // of its own.
        ftx.send(zendral_base::fail("open: " + path + ": could not start a reader thread"));
        jobs.push_back(Job{std::move(frx), std::move(path), std::chrono::steady_clock::now()});
        return;
    }
    jobs.push_back(
        Job{std::move(rx), std::move(path), std::chrono::steady_clock::now(), std::move(cancel)});
}

bool Opening::cancel() {
    // Only raises flags: jobs stay listed, and are still shown, until `poll` collects their
    // answer.
    for (Job& job : jobs) job.cancel->store(true, std::memory_order_release);
    return !jobs.empty();
}

// Never blocks. Results come in the order the jobs were started: with A, B and C running and A and
// C finished, it returns A and C and keeps B.
std::vector<std::pair<std::string, ReadResult>> Opening::poll() {
    std::vector<std::pair<std::string, ReadResult>> done;
    std::vector<Job> waiting;
    for (Job& job : jobs) {
        auto got = job.receiver.try_recv();
        switch (got.state) {
        case zendral_base::RecvState::Value:
            done.emplace_back(job.path, std::move(*got.value));
            break;
        case zendral_base::RecvState::Disconnected:
            done.emplace_back(
                job.path, zendral_base::fail("open: " + job.path + ": the file could not be read"));
            break;
        case zendral_base::RecvState::Empty:
            waiting.push_back(std::move(job));
            break;
        }
    }
    jobs = std::move(waiting);
    return done;
}

std::string Opening::progress_text(std::chrono::steady_clock::time_point now) const {
    if (jobs.empty()) return {};
    const Job& first = jobs.front();
    // A `now` before the start counts as zero, not as negative time.
    const double secs =
        now > first.started ? std::chrono::duration<double>(now - first.started).count() : 0.0;
    const std::string seconds = std::to_string(static_cast<long long>(std::llround(secs)));
    const std::string name = display_name(first.path);
    if (jobs.size() == 1) return "Opening " + name + "... " + seconds + " s";
    // The name and the time are those of the oldest waiting job: three jobs give "Opening plan.dwg
    // and 2 more... 12 s".
    return "Opening " + name + " and " + std::to_string(jobs.size() - 1) + " more... " + seconds +
           " s";
}

void Opening::show(Frame& frame) const {
    if (jobs.empty() || ImGui::GetCurrentContext() == nullptr) return;
    const std::string text = progress_text(std::chrono::steady_clock::now());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Set every frame, since the window resizes with its text and must stay centred.
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    const ImVec4 accent(0.27f, 0.55f, 0.95f, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, accent);
    ImGui::Begin("zd_opening", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    // A small spinner: an arc turning with the clock.
    const float r = ImGui::GetTextLineHeight() * 0.4f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 centre(at.x + r + 1.0f, at.y + ImGui::GetTextLineHeight() * 0.5f);
    // Six radians a second, so about one turn a second.
    const float a0 = static_cast<float>(ImGui::GetTime() * 6.0);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, r, a0, a0 + 4.5f, 16);
    dl->PathStroke(ImGui::GetColorU32(accent), 0, 2.0f);
    // Drawing on the list does not move the cursor; this reserves the arc's width plus a pixel on
    // each side.
    ImGui::Dummy(ImVec2(2.0f * r + 2.0f, ImGui::GetTextLineHeight()));
    ImGui::SameLine();
    ImGui::TextUnformatted(text.c_str());
    // Listed for the control channel as the window's other texts are.
    control::record_last_text(text);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    // Keeps the spinner and the seconds moving without input, about 20 times a second; the early
    // return ends this once no job is left.
    frame.request_repaint(0.05);
}

} // namespace zendral_ui::opening
