// The resize handle: a strip between two panes that the pointer drags, the
// arrow keys step while it holds the keyboard focus, and assistive requests
// (increment, decrement, set a value) move. It reports how far it was moved
// in this frame; the caller turns that into a new size.
//
//   const layout::resize::ResizeHandle handle{range, ImGui::GetID("split"), "Resize",
//                                             parts->handle, accent, accent, accent,
//                                             3.0f, 8.0f, axis};
//   const auto [response, moved] = handle.show();
//   if (moved != 0.0f) size = parts->resized(size, moved, 40.0f);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "loom_ui/colour.hpp"
#include "loom_ui/docking_model.hpp"
#include "loom_ui/screen.hpp"

namespace loom_ui::layout::resize {

using docking::SplitAxis;

inline constexpr float kMaxGrab = 4096.0f;

// The quantity a handle controls, for assistive technology and set-value
// requests.
struct Range {
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
};

// A request of assistive technology aimed at the widget with `target` id.
struct AccessRequest {
    enum class Kind { Increment, Decrement, SetValue };
    std::uint32_t target = 0;
    Kind kind = Kind::Increment;
    double value = 0.0; // for SetValue
};

// Queues a request; the handle it names takes it the next time it is shown
// and can act on it. Requests it cannot act on (a set-value without a range
// or with a value that is not finite, one for another widget) stay queued.
// At most 256 wait: a new one beyond that drops the oldest.
void request(const AccessRequest& access);
// Drops every request still waiting.
void clear_requests();
// How many wait.
std::size_t pending_requests();

// What the handle did this frame.
struct Response {
    // The strip, or an empty rectangle at the region's cursor when the handle
    // is unusable.
    ScreenRect rect;
    // Usable, with an identity, in an enabled region: it senses and paints.
    bool active = false;
    bool hovered = false;
    bool dragged = false;
    // It holds the keyboard focus of a focused window.
    bool focused = false;
    // It moved this frame.
    bool changed = false;
};

struct Moved {
    Response response;
    // Points along the axis, positive toward the second side (right or down).
    float distance = 0.0f;
};

struct ResizeHandle {
    std::optional<Range> range;
    // The toolkit identifier of its widget; 0 is no identity, and such a
    // handle senses nothing.
    std::uint32_t id = 0;
    // The accessible label.
    std::string label;
    // The visible strip.
    ScreenRect rect;
    Color32 hover_fill;
    Color32 drag_fill;
    Color32 focus_fill;
    // How far the sensitive area reaches past the strip on both sides across
    // it, 0 to 4096.
    float grab = 0.0f;
    // One keyboard or assistive step; above 0.
    float step = 0.0f;
    // Horizontal: the strip parts a left and a right pane and moves along x;
    // Vertical: it parts top and bottom and moves along y.
    SplitAxis axis = SplitAxis::Horizontal;

    // Makes the handle interactive in the current window and describes it as
    // a "splitter" (access.hpp). A usable handle
    // (finite strip with width and height above 0, grab and step as above,
    // a range with finite values and min not above max) senses drags on its
    // sensitive area within the window's clip rectangle and takes the
    // keyboard focus when a drag starts; while focused, the unmodified arrow
    // keys along its axis step it instead of moving the focus. An unusable
    // one takes no room and senses nothing, but keeps its identity.
    Moved show() const;
};

} // namespace loom_ui::layout::resize
