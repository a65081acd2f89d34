// What the GPU reports outside any request (errors nobody captured, the loss
// of the device), collected for the interface thread, and the notice that
// tells the user about it.
//
// The GPU's callbacks may run on any thread; they only write the shared
// record. Once a frame the application takes what is new:
//
//   faults->error("validation error: ...");   // any thread
//   if (auto report = faults->take()) ...      // interface thread
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zendral_ui {

struct CadApp;

namespace gpu {

// What happened since the previous report.
struct FaultReport {
    std::string message;     // the latest error or loss message
    std::uint64_t count = 0; // errors reported so far in this run
    bool lost = false;       // the device has been lost
    friend bool operator==(const FaultReport&, const FaultReport&) = default;
};

// Why the device went away; a device the program destroyed itself is no fault.
enum class LossReason { Destroyed, Other };

class GpuFaults {
  public:
    // An error the device's uncaptured-error handler received. The first ten
    // and every thousandth are logged, so a flood leaves a short log.
    void error(std::string_view message);
    // The device was lost; ignored for `LossReason::Destroyed`.
    void device_lost(LossReason reason, std::string_view message);
    // A report when the error count or the lost flag changed since the last
    // report, else none.
    std::optional<FaultReport> take();

  private:
    std::mutex mutex_;
    std::string message_;
    std::uint64_t count_ = 0;
    std::uint64_t reported_count_ = 0;
    bool lost_ = false;
    bool reported_lost_ = false;
};

} // namespace gpu

// The notice shown after a GPU fault; `saved` counts the drawings whose
// autosave the faults started while this notice stood.
struct GpuNotice {
    std::string message;
    std::uint64_t count = 0;
    bool lost = false;
    std::uint64_t saved = 0;
    friend bool operator==(const GpuNotice&, const GpuNotice&) = default;
};

namespace autosave {

// The notice's first paragraph: what went wrong.
std::string notice_fault_text(const GpuNotice& notice);
// The notice's second paragraph: what was autosaved.
std::string notice_saved_text(std::uint64_t saved);
// Draws the notice window while `app.gpu_notice` is present; Dismiss removes it.
void gpu_notice(CadApp& app);

} // namespace autosave

} // namespace zendral_ui
