// The interface side of the control channel: the requests that the control
// server's connection threads hand to the interface thread, and the methods
// that answer them.
//
// A connection thread makes a request with `ControlRequest::make`, queues the
// request and waits on its `PendingReply`. The interface thread takes the
// request in its frame logic (moving the shared state from queued to taken),
// runs it with `handle` and sends the reply, or, for a window screenshot,
// answers later with `save_screenshot` once the window delivered the image.
// A reply may leave a large part of its writing to the connection's thread
// (`OutgoingReply::finish`), which `PendingReply::wait` runs before it
// returns.
//
//   auto [request, pending] = ControlRequest::make("ping", JsonBox());
//   queue.send(std::move(request));
//   JsonBox reply = std::move(pending).wait(std::chrono::seconds(60));
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_base/channel.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"
#include "zendral_ui/menus/menu_entry.hpp"

namespace zendral_ui {

struct CadApp;
struct Frame;
struct Screenshot;
struct ShownFrame;

// Who owns a request. The interface thread moves it from queued to taken
// before running it; a connection whose wait ran out moves it from queued to
// abandoned. Only compare-and-exchange changes it, so exactly one side wins.
enum class RequestState : std::uint8_t { Queued = 0, Taken = 1, Abandoned = 2 };

using SharedRequestState = std::shared_ptr<std::atomic<std::uint8_t>>;

// A reply on its way to its connection, and what is still to be written in
// it there (none: it is whole). A part too large to make between two frames
// (the handles of a million selected objects) is left to `finish`, which
// holds by value all it reads and runs on the connection's thread.
struct OutgoingReply {
    // A reply made whole on the interface thread converts on its own.
    OutgoingReply(zendral_base::JsonBox whole = {}) : value(std::move(whole)) {}
    zendral_base::JsonBox value;
    std::function<void(nlohmann::json&)> finish;
};

// The reply with `finish` run: what the connection writes.
zendral_base::JsonBox finished(OutgoingReply reply);

// The connection's end of a request: where its one reply arrives.
struct PendingReply {
    zendral_base::Receiver<OutgoingReply> reply;
    SharedRequestState state;

    // The reply, or after `timeout` without one:
    // {"error":"timeout","ok":false,"state":"not-run"} when the request was
    // still queued (it is then abandoned and never runs), else the reply if
    // it came meanwhile, else the same with "state":"may-have-run".
    zendral_base::JsonBox wait(std::chrono::milliseconds timeout) &&;
};

// One request on its way to the interface thread.
struct ControlRequest {
    zendral_base::Sender<OutgoingReply> reply;
    std::string method;           // possibly empty
    zendral_base::JsonBox params; // any JSON value
    SharedRequestState state;

    // A fresh reply channel and a queued state shared by both halves.
    static std::pair<ControlRequest, PendingReply> make(std::string method,
                                                        zendral_base::JsonBox params);
};

namespace control {

// A window capture whose reply comes when the window delivered the image.
struct DeferredShot {
    std::optional<std::string> path;
};
// A reply that waits for work going on between frames (a script, or a Lisp
// program that a command runs): `poll` gives the reply once the work has
// ended, none before. The application asks it once a frame.
struct DeferredReply {
    std::function<std::optional<zendral_base::JsonBox>(CadApp&)> poll;
    // Called instead, once, when the request no longer waits for the reply
    // (its connection gave up at its time limit, or closed): stops the work
    // where it can be stopped. None: the work goes on to its end.
    std::function<void(CadApp&)> give_up;
    // Blocks until `poll` gives the reply or `deadline` passes, for a caller
    // that has no window loop to wake it (tests driving the dispatcher).
    // None: the reply can only be polled.
    std::function<void(std::chrono::steady_clock::time_point deadline)> wait_until = {};
};
// What `handle` gives back: a reply object (whose `finish`, if any, is left
// to the connection's thread), a deferred screenshot, or a reply that comes
// when the work it started ends.
using ControlOutcome = std::variant<OutgoingReply, DeferredShot, DeferredReply>;

// --- Dispatcher ---

// Runs one request on the interface thread. Never fails: every failure is a
// {"error":…,"ok":false} reply. `frame` carries the window commands (close,
// resize, focus). With `modal`, a modal window is open over the application
// and has the input: the methods that read, picture, feed the window
// synthetic input, resize, focus or quit run, and the others (those that run
// commands or change the state under the dialog) fail with `kModalOpen`.
ControlOutcome handle(CadApp& app, Frame& frame, const ControlRequest& request, bool modal = false);

// `ui.resize` takes sides from 1 to this many points.
inline constexpr double kMaxWindowSide = 32768.0;
inline constexpr std::string_view kBadWindowSize =
    "`width` and `height` must be from 1 to 32768 points";

inline constexpr std::string_view kModalOpen =
    "a dialog is open; answer it first (ui.elements lists its controls; ui.click, ui.text and "
    "ui.key reach it)";

// {"ok":true,"result":value}; a result handed over as a temporary is moved
// into the reply, not copied.
zendral_base::JsonBox ok(nlohmann::json value);
// {"error":message,"ok":false}
zendral_base::JsonBox err(std::string_view message);
// `ok` of a value, `err` of an error text.
zendral_base::JsonBox wrap(const zendral_base::Result<zendral_base::JsonBox, std::string>& result);

// Every command's description, then the interface commands.
zendral_base::JsonBox all_commands(const CadApp& app);
// The method table: {"description","method","params"} per method.
zendral_base::JsonBox methods_json();

// The message for a method name that is not known.
std::string unknown_method(std::string_view name);

// --- Observed widgets ---

// A rectangle in window points.
struct WidgetRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

// One control as it was drawn in the last frame.
struct Widget {
    std::string label; // at most 512 characters
    std::uint64_t id = 0;
    const char* role = "button";
    std::array<float, 4> rect{}; // x, y, width, height
    bool enabled = true;
    bool visible = true;
    // Shown only in part: cut by the edge of its window, column or clip
    // region where that cannot scroll to show the rest, or by the edge of
    // the window on the screen.
    bool clipped = false;
    std::optional<bool> selected;
    // The window it was drawn in: the part of the toolkit window's name after
    // "###" when it has one, else the whole name; child windows count as
    // their window. Empty when unknown.
    std::string window;
};

// The part of the window a control was drawn in.
struct WidgetRegion {
    WidgetRect clip;
    bool hidden = false;     // painted fully transparent
    bool discarding = false; // the toolkit throws this frame's output away
    // The region scrolls to show what lies outside `clip` across, or down.
    bool scrolls_x = false;
    bool scrolls_y = false;
    // A frame inside the region that never scrolls with it, such as the
    // column of a table cell or the face of a field: a control reaching past
    // its edges is cut whatever the region does.
    std::optional<WidgetRect> frame;
    // The screen, and the whole rectangle of the window the region belongs to
    // when that reaches past the screen's edges (none: it stays within).
    WidgetRect screen{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    std::optional<WidgetRect> window_rect;
    std::string_view window; // as `Widget::window`
    // How far a control may reach past an edge and still count as whole:
    // the toolkit rounds its clip rectangles, and some controls reach into
    // the padding beside their text.
    float slack = 1.0f;
};

// The drawn control as the toolkit reports it.
struct WidgetItem {
    std::uint64_t id = 0;
    WidgetRect rect;
    bool enabled = true;
};

inline constexpr std::size_t kMaxWidgets = 2048;
inline constexpr std::size_t kMaxWidgetLabel = 512;

// Records a drawn control. Controls without a finite, non-empty rectangle
// are not recorded; a second record with the same id replaces the first in
// place; past kMaxWidgets new ids are dropped.
void record_widget(const WidgetRegion& region, const WidgetItem& item, std::string_view label,
                   const char* role, std::optional<bool> selected);
// The same for the item the toolkit drew last, in its current window. An item
// without a toolkit id (a group, such as a colour button with its picker) gets
// one made as for texts, from its role and label.
void record_last_item(std::string_view label, const char* role, std::optional<bool> selected);
// A text the toolkit drew last, recorded with the role "text" under an id made
// from the label and from how many texts of that label came before it in the
// frame (texts have no toolkit id; the same words twice are two entries).
void record_last_text(std::string_view label);
// A text the interface paints itself (a table cell's or a tab's words),
// standing at `text` on the screen in the toolkit's current window: recorded
// with the role "text" as `record_last_text` records, and cut where it
// reaches past `frame`, the cell or tab it is painted in, as well as where
// the window cuts it.
void record_drawn_text(std::string_view label, const WidgetRect& text, const WidgetRect& frame);
// The hint that the field the toolkit drew last shows while it is empty,
// drawn as `drawn` (the toolkit's form of `label`), recorded with the role
// "hint" where the toolkit puts it, and cut where it reaches past the
// field's face.
void record_last_hint(std::string_view label, std::string_view drawn);
// The rows of the closed drop-down the toolkit drew last, measured where its
// face shows the chosen row: the widest of them is recorded with the role
// "row", cut where the face is too narrow for it, so that a row that would
// show only in part once chosen is found without opening the list. `rows`
// are the texts in reading order, as given to the toolkit's `shown`.
void record_combo_rows(const std::vector<std::string>& rows);
// The toolkit's current window as a region to record controls in (an empty
// one, showing nothing, without a current window). Inside a table's cell the
// cell's column is the region's frame.
WidgetRegion current_region();
// Empties the registry, and has the docking library's widgets record
// themselves in it; the first thing a frame's drawing does.
void begin_frame();
// A copy of the registry, first recorded first.
std::vector<Widget> widgets();
// The control recorded under that id (as it was recorded last: a control
// recorded again replaces its entry), if any; a look for one control without
// a copy of the whole registry.
std::optional<Widget> find_widget(std::uint64_t id);
// {"clipped","enabled","focused","id","label","rect","role","selected","visible","window"}
nlohmann::json widget_json(const Widget& widget, std::optional<std::uint64_t> focused);
// The `ui.elements` result for the request's parameters (filters "label",
// "role", "focused", "window"), given the id that holds the keyboard focus.
nlohmann::json elements(const nlohmann::json& params, std::optional<std::uint64_t> focused);

// The widget id that holds the keyboard focus now, if any.
std::optional<std::uint64_t> focused_widget();

// --- Inspection ---

// The `ui.inspect` reply; reads only. The selected handles in
// `session.selection` are copied here and written out by its `finish`.
OutgoingReply inspect(const CadApp& app, const Frame& frame);
// What a screenshot's frame showed, as its reply's "shows":
// {"canvasRect": [x, y, w, h] | null, "document": index | null, "frame",
//  "modal", "revision": n | null, "settled", "view": {"center", "height"} | null}.
nlohmann::json shown_json(const ShownFrame& shown);
// {"command","enabled","label","shortcut"} for an item,
// {"children","label"} for a submenu.
nlohmann::json menu_json(const menus::Entry& entry);
// The `cmdline.state` object.
nlohmann::json cmdline_state(const CadApp& app);

// --- Pictures ---

// A window of the drawing: [[x1, y1], [x2, y2]] of finite numbers whose
// corners differ in x and in y, as (min, max) corners; none otherwise.
std::optional<std::pair<std::array<double, 2>, std::array<double, 2>>>
render_window(const nlohmann::json& params);
// {"bytes","height","path"?,"pngBase64","width"}
nlohmann::json render_reply(const std::vector<std::uint8_t>& png, std::uint32_t width,
                            std::uint32_t height, const std::optional<std::string>& path);
// Writes a captured window image as PNG and gives the whole reply. Without a
// path the image goes to a new file in a folder private to the user, and the
// reply names it.
zendral_base::JsonBox save_screenshot(const Screenshot& shot,
                                      const std::optional<std::string>& path);

} // namespace control

} // namespace zendral_ui
