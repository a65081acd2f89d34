// The clock of one slice of a Lisp program or of a script (slice_pace.hpp):
// made as the slice starts, asked after each piece of work whether the slice
// is over, and noting the slice's end in the pace as it goes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "zendral_engine/session/slice_pace.hpp"

namespace zendral_engine {

class SliceTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SliceTimer(SlicePace& pace) : pace_(pace), start_(Clock::now()) {
        const std::chrono::microseconds min(std::max<std::int64_t>(pace.min_us, 0));
        const std::chrono::microseconds max(std::max<std::int64_t>(pace.max_us, min.count()));
        Clock::duration budget = min;
        // The frame's other work since the last slice; a gap longer than the
        // longest slice is no frame of a run but a pause between two.
        if (pace.last_end && start_ >= *pace.last_end && start_ - *pace.last_end <= max) {
            const double rest = std::chrono::duration<double>(start_ - *pace.last_end).count();
            const double share = std::clamp(pace.share, 0.0, 0.95);
            const auto wanted = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(rest * share / (1.0 - share)));
            budget = std::clamp<Clock::duration>(wanted, min, max);
        }
        end_ = start_ + budget;
        next_look_ =
            start_ + std::chrono::microseconds(std::max<std::int64_t>(pace.look_after_us, 0));
    }
    ~SliceTimer() { pace_.last_end = Clock::now(); }
    SliceTimer(const SliceTimer&) = delete;
    SliceTimer& operator=(const SliceTimer&) = delete;

    // Called after each piece of work; true once the slice should end.
    bool over() {
        const Clock::time_point now = Clock::now();
        if (now >= end_) return true;
        // Asking the window costs more than reading the clock: about once a
        // millisecond, and not in the slice's first milliseconds, so that a
        // stream of pointer moves still leaves the work a share of every frame.
        if (!pace_.waiting || now < next_look_) return false;
        next_look_ = now + kLookEvery;
        return pace_.waiting();
    }

private:
    static constexpr std::chrono::milliseconds kLookEvery{1};

    SlicePace& pace_;
    Clock::time_point start_;
    Clock::time_point end_;
    Clock::time_point next_look_;
};

} // namespace zendral_engine
