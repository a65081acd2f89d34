// The pace of the work that runs a slice a frame: a Lisp program computing
// between frames, and a script. A slice takes most of its frame: `share` of
// the time from the end of one slice to the end of the next, reckoned from
// how long the frame's other work took last time (the time between the last
// two slices), within `min_us` and `max_us`; `min_us` when there was no
// slice just before. It ends sooner when `waiting` says that the window has
// input or a request waiting (asked once the slice has run `look_after_us`,
// and then about once a millisecond), so the window answers within a frame.
// Before any of that, a slice takes `min_steps` steps of a program, or
// `min_lines` lines of a script, when it has them: a short program ends, and
// a short script is fed, within the call that starts it on any machine, as
// before slices were timed. A slice does at least one piece of work: with
// all four bounds 0 each slice is one chunk of Lisp steps, or one line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zendral_engine {

struct SlicePace {
    double share = 0.85;
    std::int64_t min_us = 4'000;
    std::int64_t max_us = 250'000;
    std::int64_t look_after_us = 4'000;
    std::uint64_t min_steps = 400'000;
    std::uint64_t min_lines = 256;
    std::function<bool()> waiting;
    // When the last slice ended.
    std::optional<std::chrono::steady_clock::time_point> last_end;
};

} // namespace zendral_engine
