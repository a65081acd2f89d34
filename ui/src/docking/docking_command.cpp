/*
 * Turns the JSON arguments of a docking command into a change of the workspace in the interface
 * state. The command first brings a working copy in line with the visibility flags, then reads
 * either a full action or a named operation and runs it on that copy through Workspace::apply or
 * reveal_panel. The flags and the workspace are written back together, after the last step that
 * can return an error. The argument readers check type and range and answer with a message for the
 * caller.
 */
#include "docking/docking_command.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "loom_ui/docking_json.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::docking {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;
using A = Action<Panel>;
using P = Placement<Panel>;

// The member under `key`, or null when the object has none.
const json* member(const json& args, const char* key) {
    // A key whose value is null gives a pointer to that null, not a null pointer; the readers
    // below rely on this to tell "absent" from "null".
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

// The caller supplies the message for an absent or non-string value; an unknown name gets its
// message from parse_panel.
Result<Panel> panel_argument(const json& args, const char* key, const char* missing) {
    const json* value = member(args, key);
    if (value == nullptr || !value->is_string()) return fail(missing);
    return parse_panel(value->get_ref<const std::string&>());
}

// A finite JSON number within the extent of a layout; the bound is taken on
// the double, before it is narrowed.
std::optional<double> bounded_number(const json& value) {
    if (!value.is_number()) return std::nullopt;
    // Integers are accepted too and converted here, so a rectangle may be written as
    // [0,0,300,200].
    const double v = value.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxExtent) return std::nullopt;
    return v;
}

Result<Rect> rect_argument(const json& args) {
    const json* value = member(args, "rect");
    if (value == nullptr || !value->is_array() || value->size() != 4)
        return fail("rect must be [x,y,width,height]");
    Rect rect{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<double> v = bounded_number((*value)[i]);
        // The limit is on the magnitude, so a negative position such as x = -50 passes.
        if (!v) return fail("rect values must be finite and bounded");
        rect[i] = static_cast<float>(*v);
    }
    return rect;
}

// None clears the height.
Result<std::optional<float>> height_argument(const json& args) {
    const json* value = member(args, "height");
    if (value == nullptr) return fail("height is required");
    // Success with an empty optional, which differs from the failure above: {"height": null}
    // clears the height, while leaving the key out is an error.
    if (value->is_null()) return std::optional<float>{};
    const std::optional<double> v = bounded_number(*value);
    // -0.0 compares equal to 0 and passes.
    if (!v || *v < 0.0) return fail("height must be finite and bounded");
    return std::optional<float>(static_cast<float>(*v));
}

Result<P> move_placement(const json& args) {
    Zone zone = Zone::Center;
    // A missing zone, or one that is not a string, means center; only a string that matches no
    // entry is refused.
    if (const json* z = member(args, "zone"); z != nullptr && z->is_string()) {
        static constexpr std::pair<std::string_view, Zone> kZones[] = {
            {"center", Zone::Center}, {"left", Zone::Left},     {"right", Zone::Right},
            {"top", Zone::Top},       {"bottom", Zone::Bottom},
        };
        const auto& text = z->get_ref<const std::string&>();
        const auto* found = std::find_if(std::begin(kZones), std::end(kZones),
                                         [&](const auto& k) { return k.first == text; });
        if (found == std::end(kZones))
            return fail("zone must be center, left, right, top or bottom");
        zone = found->second;
    }
    const json* before = member(args, "before");
    if (zone != Zone::Center) {
        // Tested by presence, so even a null "before" is refused together with an edge zone.
        if (before != nullptr) return fail("before only applies to a center move");
        return P::split(zone);
    }
    // Three center cases: without "before" the result is a center split, with null a tab that
    // names no panel to go before, and with "layers" a tab in front of the layers.
    if (before == nullptr) return P::split(Zone::Center);
    if (before->is_null()) return P::tab();
    if (!before->is_string()) return fail("before must be a panel ID or null");
    Result<Panel> panel = parse_panel(before->get_ref<const std::string&>());
    if (!panel) return fail(panel.error());
    return P::tab(*panel);
}

// The action that an operation on one panel stands for; "open" is not an
// action of its own but a reveal, and has none.
Result<std::optional<A>> panel_action(std::string_view operation, Panel panel, const json& args) {
    using Out = std::optional<A>;
    // Success without an action; operate sees the empty optional and calls reveal_panel, which
    // shows the panel and also activates it.
    if (operation == "open") return Out{};
    if (operation == "close") return Out{A{A::Close{panel}}};
    if (operation == "activate") return Out{A{A::Activate{panel}}};
    if (operation == "move") {
        Result<Panel> target = panel_argument(args, "target", "target is required");
        if (!target) return fail(target.error());
        Result<P> placement = move_placement(args);
        if (!placement) return fail(placement.error());
        return Out{A{A::Move{panel, *target, *placement}}};
    }
    // Both operations take the same rectangle and differ only in the action built from it.
    if (operation == "float" || operation == "moveFloating") {
        Result<Rect> rect = rect_argument(args);
        if (!rect) return fail(rect.error());
        if (operation == "float") return Out{A{A::Float{panel, *rect}}};
        return Out{A{A::MoveFloating{panel, *rect}}};
    }
    if (operation == "setStackOpen") {
        const json* open = member(args, "open");
        if (open == nullptr || !open->is_boolean()) return fail("open must be a boolean");
        return Out{A{A::SetStackOpen{panel, open->get<bool>()}}};
    }
    if (operation == "resizeStack") {
        Result<std::optional<float>> height = height_argument(args);
        if (!height) return fail(height.error());
        return Out{A{A::ResizeStack{panel, *height}}};
    }
    // The list includes resizeSplit although this function does not handle it, because operate has
    // dealt with that name before calling here.
    return fail("operation must be open, close, activate, float, move, moveFloating, "
                "resizeSplit, setStackOpen or resizeStack");
}

// A split is addressed by its path through the tree, a list of booleans, and not by a panel; both
// arguments are required.
Result<A> resize_split_action(const json& args) {
    const json* path_value = member(args, "path");
    if (path_value == nullptr) return fail("path is required");
    Result<std::vector<bool>> path = path_from_json(*path_value);
    if (!path) return fail(path.error());
    const json* size_value = member(args, "size");
    if (size_value == nullptr) return fail("size is required");
    Result<SplitSize> size = split_size_from_json(*size_value);
    if (!size) return fail(size.error());
    return A{A::ResizeSplit{std::move(*path), *size}};
}

// Changes the working workspace as the arguments say.
Result<void> operate(Workspace& ws, const json& args) {
    if (!args.is_object()) return fail("operation is required");
    // A full action takes precedence: when "action" is present, "operation" is not looked at.
    if (const json* action = member(args, "action")) {
        Result<A> read = action_from_json<Panel>(*action);
        if (!read) return fail(read.error());
        return ws.apply(*read);
    }
    const json* operation = member(args, "operation");
    if (operation == nullptr || !operation->is_string()) return fail("operation is required");
    const auto& name = operation->get_ref<const std::string&>();
    // Has to come before the panel is read, since this operation has none and would fail with
    // "panel is required".
    if (name == "resizeSplit") {
        Result<A> action = resize_split_action(args);
        if (!action) return fail(action.error());
        return ws.apply(*action);
    }
    // The panel is checked before the operation's name, so an unknown operation without a panel is
    // reported as a missing panel.
    Result<Panel> panel = panel_argument(args, "panel", "panel is required");
    if (!panel) return fail(panel.error());
    Result<std::optional<A>> action = panel_action(name, *panel, args);
    if (!action) return fail(action.error());
    if (!*action) return ws.reveal_panel(*panel);
    return ws.apply(**action);
}

} // namespace

// Uses the same either-or rule for the palettes as sync, so a sync directly afterwards finds
// nothing to change.
void publish_visibility(CadApp& app, const Workspace& workspace) {
    const Layout<Panel>& layout = workspace.layout;
    app.ui_state.showToolsets = layout.contains(Panel::ToolSets);
    app.ui_state.showPalettes =
        layout.contains(Panel::Layers) || layout.contains(Panel::Properties);
}

Result<zendral_base::JsonBox, std::string> command(CadApp& app, bool reset, const json& args) {
    // Everything happens on a copy; the interface state changes only at the end.
    Workspace working = Workspace::defaults();
    // A reset skips the arguments and the current state altogether, so it also works when the
    // stored workspace is invalid or the arguments are null.
    if (!reset) {
        working = app.ui_state.docking;
        // The flags can differ from the stored layout, so they are applied first; the operation
        // then acts on what the flags say is visible.
        if (Result<void> r = sync(working, app.ui_state.showToolsets, app.ui_state.showPalettes);
            !r)
            return fail(r.error());
        // Needed on its own because sync returns without validating when the flags already match.
        if (auto fault = Workspace::validate(working)) return fail(std::move(*fault));
        if (Result<void> r = operate(working, args); !r) return fail(r.error());
    }
    // Reads the working copy, so it has to run before that copy is moved into the interface state;
    // the answer is then built from the stored workspace.
    publish_visibility(app, working);
    app.ui_state.docking = std::move(working);
    return zendral_base::JsonBox(json{{"docking", to_json(app.ui_state.docking)}});
}

} // namespace zendral_ui::docking
