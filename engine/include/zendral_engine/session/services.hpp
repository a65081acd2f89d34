// What the session asks of the parts of the system that are built on top of
// it: object snap and selection, Lisp, groups, constraints, associativity,
// reference editing and the block editor. Each is a slot that its family fills
// in when the session is made; a slot left empty does nothing of its own: an
// after-command hook with nothing registered does nothing, a selection tool
// that is not there says so, and Lisp reports that it is not available yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/guard.hpp"
#include "zendral_engine/session/prompt.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine {

using DrawingPtr = std::shared_ptr<const zendral_model::Drawing>;

// The echo of a tool the session needs but that is not built yet.
inline constexpr std::string_view kLispNotAvailable = "Lisp is not available yet.";

// Object snap, picking and point modifiers. Empty slots mean the drafting aids
// are not there; the session then tells the user so where it would use them.
struct DraftingAids {
    // The nearest entity of the current space within the tolerance.
    std::function<std::optional<zendral_model::Handle>(const Session&, zendral_geom::Vec2 point,
                                                     double tolerance)>
        pick;
    // The entities of the current space inside (window) or touching
    // (crossing) the rectangle from `min` to `max`.
    std::function<std::vector<zendral_model::Handle>(const Session&, zendral_geom::Vec2 min,
                                                   zendral_geom::Vec2 max, bool crossing)>
        select_window;
    // The members of the named group in the current space; none when there is
    // no such group.
    std::function<std::optional<std::vector<zendral_model::Handle>>(const Session&,
                                                                  std::string_view name)>
        select_group;
    // The entities of the current space crossed by the fence through the points.
    std::function<std::vector<zendral_model::Handle>(const Session&,
                                                   const std::vector<zendral_geom::Vec2>&)>
        select_fence;
    // The entities of the current space inside (window) or touching
    // (crossing) the polygon.
    std::function<std::vector<zendral_model::Handle>(
        const Session&, const std::vector<zendral_geom::Vec2>&, bool crossing)>
        select_polygon;
    // Picked handles widened to every visible member of their groups.
    std::function<std::vector<zendral_model::Handle>(const Session&,
                                                   std::vector<zendral_model::Handle>)>
        expand_groups;
    // A typed point-modifier word (from, m2p, .xy, end, tt, tracking ...),
    // normalised and read; none when the text is no such word.
    std::function<std::optional<PointModifier>(std::string_view word)> parse_modifier;
    // Applies the queued modifiers to a point and feeds a final point to the
    // running command.
    std::function<EngineResult<void>(Session&, zendral_geom::Vec2)> modifier_point;
    // The cursor held to the ortho (or isometric) axes through the base point.
    std::function<zendral_geom::Vec2(const Session&, zendral_geom::Vec2 base,
                                     zendral_geom::Vec2 point)>
        constrain;
};

// The Lisp interpreter as the command road sees it.
struct LispHost {
    // A Lisp program is running.
    std::function<bool(const Session&)> busy;
    // The prompt of the active run's pending input request, if any.
    std::function<std::optional<Prompt>(const Session&)> request_prompt;
    // Offers an input to the pending request.
    std::function<void(Session&, const Input&)> offer;
    // Raises a Lisp error (such as "Function cancelled") in the active run.
    std::function<void(Session&, std::string_view message)> raise;
    // Drives the active run on when its request slot holds the resume mark.
    std::function<void(Session&)> resume;
    // Evaluates typed text. `print` prints the result to the history; the
    // value is given back as the text it would be typed as, a point, or
    // nothing; an error gives its text.
    struct Value {
        std::optional<std::string> typed; // an integer, a real or a string
        std::optional<zendral_geom::Vec2> point;
        std::optional<std::string> other; // the printed form of anything else
    };
    std::function<EngineResult<Value>(Session&, std::string_view text, bool print,
                                      bool synchronous)>
        eval;
    // Whether the current drawing's Lisp environment holds a function under
    // C:NAME (NAME in lower case, as typed); asked before anything is
    // cancelled or echoed for it.
    std::function<bool(const Session&, std::string_view name)> has_command_function;
    // Starts the command function C:NAME of the current drawing when there is
    // one; false when there is none.
    std::function<EngineResult<bool>(Session&, std::string_view name)> start_command_function;
    // The pending input request asks for the opposite corner of a rectangle;
    // its rubber band is then the rectangle rather than a line.
    std::function<bool(const Session&)> request_is_corner;
};

// The work done after every command, and the block-editor refusal.
struct CommandHooks {
    // In-place reference editing: a message refuses what the command did.
    std::function<std::optional<std::string>(Session&, const DrawingPtr& before,
                                             std::string_view command)>
        refedit_after;
    // Groups drop members that no longer exist.
    std::function<void(Session&, const DrawingPtr* before)> groups_after;
    // Constraints are inferred and solved again; nothing when the flag is clear.
    // A message refuses what the command did: the session puts the drawing
    // and selection from before it back, and the command leaves no step.
    std::function<std::optional<std::string>(Session&, const DrawingPtr* before, bool infer)>
        constraints_after;
    // Associative objects follow the geometry they hang on.
    std::function<void(Session&, const DrawingPtr* before, std::optional<std::uint64_t> doc)>
        assoc_after;
    // Dimensions get the blocks that draw them once associations have moved them.
    std::function<void(Session&, const DrawingPtr* before, std::optional<std::uint64_t> doc)>
        dims_after;
    // Why a command may not run while the block editor is open; none allows it.
    std::function<std::optional<UserText>(const Session&, std::string_view command)>
        refused_in_editor;
};

// The sheet of a layout as the renderer lays it out: its size (width,
// height) in paper units; none when the layout has no sheet.
struct PaperHost {
    std::function<std::optional<zendral_geom::Vec2>(const zendral_model::Drawing&,
                                                    std::string_view layout)>
        sheet_size;
};

// The clipboard, drawing comparison and hatch picks are owned by the session
// for their families; the session only creates them empty and releases them.
//
// Where the clipboard's content came from: the document it was copied from
// (none for content taken from the system pasteboard), the definitions its
// entities use, shared and never changed once stored, and a counter that
// grows with every new content (1 for the session's first).
struct ClipSource {
    std::optional<std::uint64_t> doc;
    DrawingPtr defs;
    std::uint64_t serial = 0;
};

} // namespace zendral_engine
