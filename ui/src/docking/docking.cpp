/*
 * Holds the panel workspace: the names and limits of the panels, the rules a workspace must keep,
 * the changes made to it and its JSON form. A change is worked out on a copy, checked with
 * Workspace::validate and moved into place only when it passes, so a failed action leaves the
 * workspace as it was. Closing a panel records its place in the hidden list, and showing it again
 * uses that place or falls back to a side of the canvas. The end of the file instantiates the
 * docking library's templates for Panel.
 */
#include "zendral_ui/docking/docking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "loom_ui/docking_json_impl.hpp"
#include "loom_ui/docking_model_impl.hpp"
#include "zendral_base/json_error.hpp"

namespace zendral_ui::docking {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

// Panels are cast to and from an index into this table, so its order must stay that of the enum.
// The names also appear in the JSON form; renaming one makes earlier JSON with the old name
// unreadable.
constexpr std::array<std::string_view, 6> kPanelNames{"canvas", "toolSets",   "veredAzuz",
                                                      "layers", "properties", "externalReferences"};

std::optional<Panel> panel_named(std::string_view name) {
    for (size_t i = 0; i < kPanelNames.size(); ++i)
        if (kPanelNames[i] == name) return static_cast<Panel>(i);
    return std::nullopt;
}

// The accepted names are listed here a second time for the message, so a new panel must be added
// to both this list and the table above.
std::string unknown_panel(std::string_view found) {
    return je::unknown_variant(
        found, {"canvas", "toolSets", "veredAzuz", "layers", "properties", "externalReferences"});
}

} // namespace

// The checked access throws std::out_of_range for a value outside the table instead of reading
// past its end.
std::string_view panel_name(Panel panel) {
    return kPanelNames.at(static_cast<size_t>(panel));
}

// For plain text arguments; the lookup is exact, so "Layers" with a capital is unknown.
Result<Panel> parse_panel(std::string_view text) {
    if (std::optional<Panel> p = panel_named(text)) return *p;
    std::string message = "Unknown panel: ";
    message += text;
    return fail(std::move(message));
}

json panel_to_json(Panel panel) {
    return std::string(panel_name(panel));
}

Result<Panel> panel_from_json(const json& value) {
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (std::optional<Panel> p = panel_named(name)) return *p;
        return fail(unknown_panel(name));
    }
    if (value.is_object()) {
        if (value.size() != 1) return fail(je::invalid_value(value, "map with a single key"));
        const auto first_member = value.begin();
        // The size check above guarantees that there is a first member to refer to.
        const std::string& name = first_member.key();
        const json& content = first_member.value();
        std::optional<Panel> p = panel_named(name);
        if (!p) return fail(unknown_panel(name));
        if (!content.is_null()) return fail(je::invalid_type(content, "unit variant"));
        return *p;
    }
    return fail(je::invalid_type(value, "string or map"));
}

Permissions permissions(Panel panel) {
    if (panel == Panel::Canvas) return Permissions{};
    return Permissions{true, true, true, true};
}

// Each range gives two lower bounds and then two upper bounds. The canvas may grow to kMaxExtent
// in both directions, while the other panels are capped in one of them, the tool sets at 480 for
// example.
PanelSizeRange panel_limits(Panel panel) {
    switch (panel) {
    case Panel::Canvas:
        return {300.0f, 180.0f, kMaxExtent, kMaxExtent};
    case Panel::ToolSets:
        return {220.0f, 150.0f, 480.0f, kMaxExtent};
    case Panel::VeredAzuz:
        return {240.0f, 160.0f, 600.0f, kMaxExtent};
    case Panel::Layers:
    case Panel::Properties:
    case Panel::ExternalReferences:
        return {220.0f, 100.0f, 720.0f, kMaxExtent};
    }
    // Reached only by a value that matches no case; the switch has no default, so compilers can
    // warn when a new panel is left out.
    return {};
}

Node<Panel> split(SplitSize size, Node<Panel> first, Node<Panel> second) {
    return Node<Panel>::split(SplitAxis::Horizontal, size, std::move(first), std::move(second));
}

// The inner split of canvas and palettes is built first and then moved into the outer one as its
// second side. Panels that are not named here, such as VeredAzuz, are simply absent from the tree,
// which validate allows.
Workspace Workspace::defaults() {
    using N = Node<Panel>;
    N palettes = N::stack({{Panel::Layers, true, 280.0f}, {Panel::Properties, true, std::nullopt}});
    N centre =
        split(SplitSize::fixed_second(300.0f), N::tabs({Panel::Canvas}), std::move(palettes));
    Workspace ws;
    ws.layout.root =
        split(SplitSize::fixed_first(220.0f), N::tabs({Panel::ToolSets}), std::move(centre));
    return ws;
}

namespace {

// The first rule of the canvas's own that the tree breaks, depth-first.
std::optional<std::string> canvas_group_fault(const Node<Panel>& node) {
    using N = Node<Panel>;
    // An explicit stack instead of recursion; it holds plain pointers into the caller's tree,
    // which is not changed during the walk.
    std::vector<const N*> todo{&node};
    while (!todo.empty()) {
        const N* n = todo.back();
        todo.pop_back();
        if (const auto* s = std::get_if<N::Split>(&n->kind)) {
            todo.push_back(&*s->second);
            todo.push_back(&*s->first);
        } else if (const auto* tabs = std::get_if<N::Tabs>(&n->kind)) {
            const bool has = std::find(tabs->panels.begin(), tabs->panels.end(), Panel::Canvas) !=
                             tabs->panels.end();
            if (has && tabs->panels.size() > 1) return "The document view cannot share a tab group";
        } else {
            for (const StackEntry<Panel>& e : std::get<N::Stack>(n->kind).entries)
                if (e.panel == Panel::Canvas) return "The document view cannot be collapsed";
        }
    }
    return std::nullopt;
}

// A placement that would put the panel into the anchor's own group.
bool joins_group(const Placement<Panel>& placement) {
    // A null result means that the placement is a tab, so the zone is read only when there is one.
    const auto* s = std::get_if<Placement<Panel>::Split>(&placement.kind);
    return s == nullptr || s->zone == Zone::Center;
}

} // namespace

// Checks run from the layout as a whole to single hidden entries, and the first failure ends them.
// A panel that is neither in the layout nor in the hidden list is no fault.
std::optional<std::string> Workspace::validate(const Workspace& workspace) {
    const Layout<Panel>& layout = workspace.layout;
    if (DockResult valid = layout.validate(); !valid) return std::string(message_of(valid.error()));
    const std::vector<Panel> present = layout.panels();
    auto is_present = [&](Panel p) {
        return std::find(present.begin(), present.end(), p) != present.end();
    };
    // The limit on the hidden list is tested before the loop below, which copies the layout once
    // per entry, so at most six trial copies are made.
    if (!is_present(Panel::Canvas) || workspace.hidden.size() > 6)
        return "The panel layout must contain its document view and bounded hidden panels";
    for (const Floating<Panel>& window : layout.floating)
        if (std::find(window.panels.begin(), window.panels.end(), Panel::Canvas) !=
            window.panels.end())
            return "The document view cannot float";
    if (layout.root)
        if (std::optional<std::string> fault = canvas_group_fault(*layout.root)) return fault;

    std::vector<Panel> seen;
    for (const auto& [panel, location] : workspace.hidden) {
        if (panel == Panel::Canvas || is_present(panel) ||
            std::find(seen.begin(), seen.end(), panel) != seen.end())
            return "A hidden panel has an invalid or duplicate identity";
        seen.push_back(panel);
        if (location.anchor == Panel::Canvas && joins_group(location.placement))
            return "A hidden panel cannot restore over the document view";
        // A place whose destination has gone is kept: showing the panel then
        // falls back to its default side of the canvas.
        Layout<Panel> trial = layout;
        DockResult restored = trial.restore(panel, location);
        if (!restored && restored.error() != DockError::MissingDestination)
            return std::string(message_of(restored.error()));
    }
    return std::nullopt;
}

namespace {

using A = Action<Panel>;

// Must be called with a message present, since the optional is dereferenced unchecked; callers
// test it first.
Result<void> failure(std::optional<std::string> fault) {
    return fail(std::move(*fault));
}

// Does nothing when the panel has no entry, so callers need not look first.
void forget_hidden(Workspace& ws, Panel panel) {
    std::erase_if(ws.hidden, [&](const auto& entry) { return entry.first == panel; });
}

// Where a panel sits, as the place to put it back after closing: in the
// first floating window that holds it, as a tab in front of the member after
// it; else in the tree.
std::optional<Location<Panel>> current_location(const Layout<Panel>& layout, Panel panel) {
    for (const Floating<Panel>& window : layout.floating) {
        // Kept as an iterator because the member after the panel is needed as well as the match
        // itself.
        const auto at = std::find(window.panels.begin(), window.panels.end(), panel);
        if (at == window.panels.end()) continue;
        Location<Panel> loc;
        loc.floating = window.rect;
        for (Panel member : window.panels)
            if (member != panel) {
                // The anchor is the first other member. In a window of A, B, C, closing B stores
                // anchor A and a tab before C; closing C stores anchor A and no panel to go
                // before. A window with one panel gives no anchor, only its rectangle.
                loc.anchor = member;
                break;
            }
        std::optional<Panel> before;
        if (at + 1 != window.panels.end()) before = *(at + 1);
        loc.placement = Placement<Panel>::tab(before);
        return loc;
    }
    if (layout.root) return node_location(*layout.root, panel);
    return std::nullopt;
}

// Passes the permissions function along, so the layout can judge the action by the rights of each
// panel, and turns its error code into a message.
Result<void> apply_layout(Layout<Panel>& layout, const A& action) {
    DockResult r = layout.apply_with_permissions(action, permissions);
    if (!r) return fail(std::string(message_of(r.error())));
    return {};
}

} // namespace

// Fails at once when the workspace is already invalid, whatever the action. Open and OpenAt drop
// the panel's hidden entry first, because a panel that is both present and hidden would fail the
// final check.
Result<void> Workspace::apply(const A& action) {
    if (auto fault = validate(*this)) return failure(std::move(fault));
    Workspace copy = *this;
    if (const auto* open = std::get_if<A::Open>(&action.kind)) {
        forget_hidden(copy, open->panel);
    } else if (const auto* open_at = std::get_if<A::OpenAt>(&action.kind)) {
        forget_hidden(copy, open_at->panel);
    } else if (const auto* close = std::get_if<A::Close>(&action.kind)) {
        // The layout passed validate above, as part of the workspace.
        std::optional<Location<Panel>> place = current_location(copy.layout, close->panel);
        // The place has to be read before the action runs, as the layout no longer holds the panel
        // afterwards. A panel found nowhere ends the close here.
        if (!place) return fail(std::string(message_of(DockError::MissingPanel)));
        forget_hidden(copy, close->panel);
        copy.hidden.emplace_back(close->panel, std::move(*place));
    }
    if (Result<void> r = apply_layout(copy.layout, action); !r) return r;
    // The layout's own success is not enough: an action can be valid for the docking library and
    // still put another panel into the canvas's tab group.
    if (auto fault = validate(copy)) return failure(std::move(fault));
    *this = std::move(copy);
    return {};
}

Result<void> Workspace::set_visible(Panel panel, bool visible) {
    // A panel that already has the wanted state is left alone, and in that case the workspace is
    // not validated either.
    if (layout.contains(panel) == visible) return {};
    if (!visible) return apply(A{A::Close{panel}});

    if (auto fault = validate(*this)) return failure(std::move(fault));
    Workspace copy = *this;
    std::optional<Location<Panel>> place;
    for (const auto& [hidden_panel, location] : copy.hidden)
        if (hidden_panel == panel) {
            place = location;
            break;
        }
    // Removed before the anchor is shown below, which also ends a circle: if A and B are each
    // anchored to the other, showing A drops A's entry, then shows B; B finds A neither present
    // nor hidden and does not call back.
    forget_hidden(copy, panel);
    // A panel that went back beside another hidden one needs that one first.
    if (place && place->anchor && !copy.layout.contains(*place->anchor)) {
        const Panel anchor = *place->anchor;
        const bool anchor_hidden = std::any_of(copy.hidden.begin(), copy.hidden.end(),
                                               [&](const auto& e) { return e.first == anchor; });
        // Works on the copy, so the anchor appears only if the whole change succeeds. An anchor
        // that is neither present nor hidden is left out, and the fallback below then decides.
        if (anchor_hidden)
            if (Result<void> r = copy.set_visible(anchor, true); !r) return r;
    }
    // A place that can no longer be used gives way to the default side.
    if (!place || !copy.layout.restore(panel, *place)) {
        // The tool sets return to the left of the canvas and the other panels to its right, the
        // same sides as in the default workspace. The canvas can serve as target because validate
        // has found it in the layout.
        const Zone side = panel == Panel::ToolSets ? Zone::Left : Zone::Right;
        const A open{A::OpenAt{panel, Panel::Canvas, Placement<Panel>::split(side)}};
        if (Result<void> r = apply_layout(copy.layout, open); !r) return r;
    }
    if (auto fault = validate(copy)) return failure(std::move(fault));
    *this = std::move(copy);
    return {};
}

// Showing and activating are two separate changes, so both run on a copy; otherwise a failed
// activation would leave the panel shown.
Result<void> Workspace::reveal_panel(Panel panel) {
    Workspace copy = *this;
    if (Result<void> r = copy.set_visible(panel, true); !r) return r;
    if (Result<void> r = copy.apply(A{A::Activate{panel}}); !r) return r;
    *this = std::move(copy);
    return {};
}

// Brings the layout in line with two flags. The steps take effect one after another, so an error
// in a later step keeps the earlier ones; command therefore passes its working copy.
Result<void> sync(Workspace& workspace, bool show_toolsets, bool show_palettes) {
    if (Result<void> r = workspace.set_visible(Panel::ToolSets, show_toolsets); !r) return r;
    const auto present = [&](Panel p) { return workspace.layout.contains(p); };
    if (!show_palettes) {
        for (Panel p : {Panel::Layers, Panel::Properties})
            if (present(p))
                if (Result<void> r = workspace.apply(A{A::Close{p}}); !r) return r;
        return {};
    }
    // One palette is enough for the flag to hold. If the user closed only the layers, they stay
    // closed here.
    if (present(Panel::Layers) || present(Panel::Properties)) return {};
    // The reverse of the closing order above: the layers were closed while the properties were
    // still there and may be anchored to them, so the properties come back first.
    for (Panel p : {Panel::Properties, Panel::Layers})
        if (Result<void> r = workspace.set_visible(p, true); !r) return r;
    return {};
}

// --- The JSON form ---

json to_json(const Workspace& workspace) {
    // An array of pairs rather than an object, which keeps the order of the hidden list; an entry
    // reads ["layers", location].
    json hidden = json::array();
    for (const auto& [panel, location] : workspace.hidden)
        hidden.push_back(json::array({panel_to_json(panel), to_json(location)}));
    json out = json::object();
    out["hidden"] = std::move(hidden);
    out["layout"] = to_json(workspace.layout);
    return out;
}

namespace {

namespace json_detail = loom_ui::docking::json_detail;
using json_detail::Field;
using json_detail::Read;

Read read_hidden(const json& v, std::vector<std::pair<Panel, Location<Panel>>>& out) {
    return json_detail::read_list(
        v, out, [](const json& pair) -> Result<std::pair<Panel, Location<Panel>>> {
            // The length is checked before pair[0] and pair[1] are read, since indexing a constant
            // JSON array past its end is undefined.
            if (Read r = json_detail::check_length(pair, 2, "a tuple of size 2"); !r)
                return fail(r.error());
            auto panel = panel_from_json(pair[0]);
            if (!panel) return fail(panel.error());
            auto location = location_from_json<Panel>(pair[1]);
            if (!location) return fail(location.error());
            return std::pair{*panel, std::move(*location)};
        });
}

} // namespace

// Starts from the default workspace, and the field readers write into it, so a field that is not
// read keeps its default. The rules for the canvas and hidden panels are not tested here; that is
// left to Workspace::validate.
Result<Workspace> workspace_from_json(const json& value) {
    Workspace ws = Workspace::defaults();
    const Field fields[] = {
        {"layout",
         [&](const json& f) -> Read {
             auto layout = layout_from_json<Panel>(f);
             if (!layout) return fail(layout.error());
             ws.layout = std::move(*layout);
             return {};
         },
         false},
        {"hidden", [&](const json& f) { return read_hidden(f, ws.hidden); }, false},
    };
    if (Read r = json_detail::read_record(value, "Workspace", fields, 0); !r)
        return fail(r.error());
    return ws;
}

} // namespace zendral_ui::docking

// --- The docking library, compiled for the panels ---

namespace loom_ui::docking {

using nlohmann::json;
using zendral_base::Result;
using zendral_ui::docking::Panel;

// The docking library's JSON hook for this panel type; it forwards to panel_to_json so that panels
// inside layouts and actions are spelled as they are in the hidden list.
json PanelJson<Panel>::write(const Panel& panel) {
    return zendral_ui::docking::panel_to_json(panel);
}

Result<Panel> PanelJson<Panel>::read(const json& value) {
    return zendral_ui::docking::panel_from_json(value);
}

// The template bodies come from the two impl headers included above. Instantiating them here gives
// other sources, which see only the declarations, something to link against; a library template
// newly used for Panel elsewhere needs a line here too.
template struct Layout<Panel>;
template std::optional<Panel> first_panel(const Node<Panel>&);
template void node_members(const Node<Panel>&, std::vector<Panel>&);
template bool insert_node(Node<Panel>&, const StackEntry<Panel>&, const Panel&,
                          const Placement<Panel>&);
template std::optional<Node<Panel>> remove_node(Node<Panel>, const Panel&,
                                                std::optional<StackEntry<Panel>>&);
template std::optional<Location<Panel>> node_location(const Node<Panel>&, const Panel&);
template StackEntry<Panel>* stack_entry_mut(Node<Panel>&, const Panel&);
template bool activate(Node<Panel>&, const Panel&);
template void restore_stack_kind(Node<Panel>&, const Panel&);
template bool restore_parent_size(Node<Panel>&, const Panel&, SplitSize);
template bool restore_around_subtree(Node<Panel>&, const Panel&, const std::unordered_set<Panel>&,
                                     Zone, SplitSize);

template json to_json(const Placement<Panel>&);
template json to_json(const StackEntry<Panel>&);
template json to_json(const Node<Panel>&);
template json to_json(const Floating<Panel>&);
template json to_json(const Layout<Panel>&);
template json to_json(const Location<Panel>&);
template json to_json(const Action<Panel>&);
template Result<Placement<Panel>> placement_from_json(const json&);
template Result<StackEntry<Panel>> stack_entry_from_json(const json&);
template Result<Node<Panel>> node_from_json(const json&);
template Result<Floating<Panel>> floating_from_json(const json&);
template Result<Layout<Panel>> layout_from_json(const json&);
template Result<Location<Panel>> location_from_json(const json&);
template Result<Action<Panel>> action_from_json(const json&);

} // namespace loom_ui::docking
