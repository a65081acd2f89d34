// The GPU fault record, the tick that turns a new fault into a notice, and
// the notice window.
#include "zendral_ui/gpu/gpu_faults.hpp"

#include <imgui.h>

#include <utility>

#include "zendral_base/log.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {

namespace gpu {

namespace {
// GPU errors and device loss are gathered under a mutex into a running count, a lost flag and the
// latest message. The tick takes a report only when the count or flag has changed since the last
// one, autosaves, and puts a fresh notice in the app. The window draws that notice each time it is
// called until Dismiss clears it, and a later fault brings it back with the running total.
constexpr std::string_view kTarget = "zendral_ui::gpu";
}

void GpuFaults::error(std::string_view message) {
    const std::lock_guard lock(mutex_);
    ++count_;
    // The first ten errors are logged, then one in a thousand: 11 to 999 stay out of the log and
    // 1000 appears. Count and message are updated either way, so the notice misses none.
    if (count_ <= 10 || count_ % 1000 == 0)
        zendral_base::log::error(kTarget, "GPU error #" + std::to_string(count_) + ": " +
                                              std::string(message));
    message_ = message;
}

void GpuFaults::device_lost(LossReason reason, std::string_view message) {
    // A loss with this reason leaves no log line and no flag, so no notice follows.
    if (reason == LossReason::Destroyed) return;
    zendral_base::log::error(kTarget, "GPU device lost: " + std::string(message));
    const std::lock_guard lock(mutex_);
    lost_ = true;
    message_ = message;
}

std::optional<FaultReport> GpuFaults::take() {
    const std::lock_guard lock(mutex_);
    // Errors between two calls fold into one report: with 3 reported and 7 counted, the next
    // report says 7 and carries the last message.
    if (count_ == reported_count_ && lost_ == reported_lost_) return std::nullopt;
    reported_count_ = count_;
    reported_lost_ = lost_;
    return FaultReport{message_, count_, lost_};
}

} // namespace gpu

void CadApp::gpu_fault_tick(Frame& frame) {
    if (!gpu_faults) return;
    auto report = gpu_faults->take();
    if (!report) return;
    // Whatever has unsaved changes is written at once: the device may not
    // come back.
    const std::uint64_t saved_now = autosaver ? autosaver->save_now(session) : 0;
    // Read before the assignment below replaces the old notice. Saved copies add up while a notice
    // stays open (2, then 1 more, shows 3), whereas the count is already a total.
    const std::uint64_t before = gpu_notice ? gpu_notice->saved : 0;
    gpu_notice =
        GpuNotice{std::move(report->message), report->count, report->lost, saved_now + before};
    frame.request_repaint();
}

namespace autosave {

std::string notice_fault_text(const GpuNotice& notice) {
    if (notice.lost)
        return "The graphics device stopped working (a driver reset or a GPU that stopped "
               "responding). Vantor CAD can't draw again until it restarts.";
    std::string text = "The graphics driver reported an error";
    if (notice.count != 1) text += " (" + std::to_string(notice.count) + " times)";
    return text + ". Vantor CAD kept running, but the drawing may not display correctly.";
}

std::string notice_saved_text(std::uint64_t saved) {
    if (saved == 0) return "Nothing needed autosaving.";
    if (saved == 1)
        return "A recovery copy of the open drawing with unsaved changes was autosaved.";
    return "Recovery copies of " + std::to_string(saved) +
           " drawings with unsaved changes were autosaved.";
}

void gpu_notice(CadApp& app) {
    if (!app.gpu_notice) return;
    constexpr float kWidth = 440.0f;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot puts the window's top centre at this point, and setting it every frame keeps the
    // window from being dragged away.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + 48.0f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowContentSize(ImVec2(kWidth, 0.0f));
    bool dismiss = false;
    // ImGui takes the window's identity from the part after ###, so the visible title can change
    // freely.
    if (ImGui::Begin("Graphics error###zd_gpu_notice", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        const GpuNotice& notice = *app.gpu_notice;
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
        ImGui::TextUnformatted(notice_fault_text(notice).c_str());
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::TextUnformatted(notice_saved_text(notice.saved).c_str());
        ImGui::TextUnformatted("Save your work and restart Vantor CAD. Recovery copies are offered "
                               "at the next start if needed.");
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (ImGui::CollapsingHeader("Details")) {
            const theme::Tokens t = theme::Tokens::get();
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(t.text_muted.r, t.text_muted.g,
                                                          t.text_muted.b, t.text_muted.a));
            ImGui::TextUnformatted(notice.message.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::PopTextWrapPos();
        // The width ImGui gives the button, label plus padding on both sides, so that its right
        // edge meets the content's.
        const float button =
            ImGui::CalcTextSize("Dismiss").x + ImGui::GetStyle().FramePadding.x * 2;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kWidth - button);
        dismiss = ImGui::Button("Dismiss");
        control::record_last_item("Dismiss", "button", std::nullopt);
    }
    // Needed even when Begin returns false.
    ImGui::End();
    // Reset only here, since `notice` above refers into the optional.
    if (dismiss) app.gpu_notice.reset();
}

} // namespace autosave

} // namespace zendral_ui
