// The block editor's canvas overlay: while the current drawing is open in
// the block editor, a faint tint of the accent colour washes over model
// space, a small mark shows the drawing origin, and a bar at the top of the
// canvas names the block, shows whether it has unsaved changes and offers
// "Save Block", "Save Block As" and "Close Block Editor". The overlay only
// draws and forwards commands; the editor is the engine's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_engine/session/session.hpp"
#include "zendral_ui/canvas/canvas.hpp"

struct ImDrawList;

namespace zendral_ui::canvas::blockedit {

// The wash: each premultiplied channel of the accent at 12 %, rounded.
Color32 tint(Color32 accent);

// Where the origin mark goes: the screen point of the drawing origin, when
// it lies within the canvas grown by 16 points on each side.
std::optional<Vec2> origin_mark(const ViewMap& view, const Rect& canvas);
// The mark at that point: a circle of radius 6 and a cross 24 points wide,
// 1.5 points wide in the colour.
void mark(Shapes& out, Vec2 at, Color32 color);

// What the bar shows of the current drawing's block edit; none while the
// editor is closed.
struct Bar {
    std::string block;
    bool unsaved = false; // the drawing is no longer the one saved or opened
    bool save_enabled() const { return unsaved; }
    bool save_as_enabled() const;
};
std::optional<Bar> bar_of(const zendral_engine::Session& session);

// The top centre of the bar: the canvas's horizontal centre, 8 points below
// its top.
Vec2 bar_anchor(const Rect& canvas);

// A bar button's command: run as JSON with {} (its result discarded), or
// started as if typed so that it can prompt.
struct Choice {
    std::string_view command;
    bool start = false;
};
void perform(CadApp& app, const Choice& choice);

// The wash over the whole canvas rectangle, added to the shapes; nothing
// while the editor is closed.
void wash(const CadApp& app, Shapes& out, const Rect& canvas);
// The origin mark and the bar, then the command of a clicked bar button;
// nothing while the editor is closed.
void paint(CadApp& app, ImDrawList* dl, const ViewMap& view, const Rect& canvas);

} // namespace zendral_ui::canvas::blockedit
