#pragma once
// What the window looks at while it rests, without drawing a frame: sources
// that cannot wake it (a device daemon's socket, a connection tried again
// now and then).
#include <functional>
#include <optional>

namespace zendral_ui::shell {

struct Watch {
    bool frame = false;          // something came in: draw a frame now
    std::optional<double> again; // seconds until the next look; none: no need
};

// Called on the interface thread between frames, first at once and then as
// each answer asks; an empty function ends the watch. Set before `run` or
// inside it.
void watch_between_frames(std::function<Watch()> watch);

} // namespace zendral_ui::shell
