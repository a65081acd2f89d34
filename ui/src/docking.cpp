/*
 * Names the panels in text and JSON, builds the default workspace and checks whether a workspace
 * can be used. Text and JSON lookups share one name table, so a panel is written and read under
 * the same name. Workspace::validate runs the layout's own checks first, then the rules for the
 * canvas and for the hidden panels, and answers with the first broken rule as a message, or with
 * nothing when all hold. It leaves the workspace it is given unchanged.
 */
#include "zendral_ui/docking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "zendral_base/json_error.hpp"

namespace zendral_ui::docking {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

// The index of a name is the numeric value of its Panel, because both lookups cast between the
// two: "layers" at index 3 stands for Panel value 3. Changing the order here or in the enum alone
// would swap the names of panels.
constexpr std::array<std::string_view, 6> kPanelNames{"canvas", "toolSets",   "veredAzuz",
                                                      "layers", "properties", "externalReferences"};

std::optional<Panel> panel_named(std::string_view name) {
    for (size_t i = 0; i < kPanelNames.size(); ++i)
        if (kPanelNames[i] == name) return static_cast<Panel>(i);
    return std::nullopt;
}

std::string unknown_panel(std::string_view found) {
    return je::unknown_variant(
        found, {"canvas", "toolSets", "veredAzuz", "layers", "properties", "externalReferences"});
}

} // namespace

std::string_view panel_name(Panel panel) {
    return kPanelNames.at(static_cast<size_t>(panel));
}

Result<Panel> parse_panel(std::string_view text) {
    if (std::optional<Panel> p = panel_named(text)) return *p;
    std::string message = "Unknown panel: ";
    message += text;
    return fail(std::move(message));
}

json panel_to_json(Panel panel) {
    return std::string(panel_name(panel));
}

// Accepts both spellings of a variant without content: "layers" and {"layers": null} give the same
// panel. {"layers": 1} fails on its content, and {} or a map of two keys fails on its size.
Result<Panel> panel_from_json(const json& value) {
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (std::optional<Panel> p = panel_named(name)) return *p;
        return fail(unknown_panel(name));
    }
    if (value.is_object()) {
        if (value.size() != 1) return fail(je::invalid_value(value, "map with a single key"));
        const auto first_member = value.begin();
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

Node<Panel> split(SplitSize size, Node<Panel> first, Node<Panel> second) {
    return Node<Panel>::split(SplitAxis::Horizontal, size, std::move(first), std::move(second));
}

// Puts the tool sets at a fixed 220 on one side and the palettes at a fixed 300 on the other, so
// the canvas takes the rest: of a width of 1200 about 680 remain. The canvas gets a tab group to
// itself, as validate demands.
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
    std::vector<const N*> todo{&node};
    while (!todo.empty()) {
        const N* n = todo.back();
        todo.pop_back();
        if (const auto* s = std::get_if<N::Split>(&n->kind)) {
            // The second child is pushed before the first so that the first is popped next; this
            // keeps the walk in tree order, and with it which fault is reported when there are
            // several.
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
    // A placement that is not a split is a tab, which joins the group; a split at the center zone
    // counts the same. Only an edge zone keeps the panel out of the anchor's group.
    const auto* s = std::get_if<Placement<Panel>::Split>(&placement.kind);
    return s == nullptr || s->zone == Zone::Center;
}

} // namespace

std::optional<std::string> Workspace::validate(const Workspace& workspace) {
    const Layout<Panel>& layout = workspace.layout;
    if (DockResult valid = layout.validate(); !valid) return std::string(message_of(valid.error()));
    const std::vector<Panel> present = layout.panels();
    auto is_present = [&](Panel p) {
        return std::find(present.begin(), present.end(), p) != present.end();
    };
    if (!is_present(Panel::Canvas) || workspace.hidden.size() > 6)
        return "The panel layout must contain its document view and bounded hidden panels";
    for (const Floating<Panel>& window : layout.floating)
        if (std::find(window.panels.begin(), window.panels.end(), Panel::Canvas) !=
            window.panels.end())
            return "The document view cannot float";
    if (layout.root)
        if (std::optional<std::string> fault = canvas_group_fault(*layout.root)) return fault;

    // Collects the hidden panels already passed, so that a second entry for one panel is caught at
    // that entry.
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
        // The restore changes the layout it runs on, so each hidden panel is tried on its own copy
        // and one trial has no effect on the next.
        DockResult restored = trial.restore(panel, location);
        if (!restored && restored.error() != DockError::MissingDestination)
            return std::string(message_of(restored.error()));
    }
    return std::nullopt;
}

} // namespace zendral_ui::docking
