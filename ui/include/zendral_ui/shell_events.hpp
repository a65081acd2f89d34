// What the window shell has waiting for the next frame, asked from inside a
// frame (see shell.hpp).
#pragma once

namespace zendral_ui::shell {

// Whether events wait that no frame has taken yet (input, or a wake from
// another thread): work that a frame runs in slices ends its slice early
// for them. Main thread only; false while no window is open.
bool events_waiting();

} // namespace zendral_ui::shell
