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

Workspace Workspace::defaults() {
    static const json kDefault = json::parse(R"({"hidden":[],"layout":{"floating":[],"root":
        {"Split":{"axis":"Horizontal","size":{"FixedFirst":220.0},
          "first":{"Tabs":{"active":0,"panels":["toolSets"]}},
          "second":{"Split":{"axis":"Horizontal","size":{"FixedSecond":300.0},
            "first":{"Tabs":{"active":0,"panels":["canvas"]}},
            "second":{"Stack":{"entries":[{"height":280.0,"open":true,"panel":"layers"},
                                          {"height":null,"open":true,"panel":"properties"}]}}}}}}}})");
    return Workspace{zendral_base::JsonBox(kDefault["layout"]),
                     zendral_base::JsonBox(kDefault["hidden"])};
}

json to_json(const Workspace& workspace) {
    return json{{"hidden", workspace.hidden.get()}, {"layout", workspace.layout.get()}};
}

namespace {

// A docking layout in its object form: the docked tree ("root", null when
// there is none) and the floating windows.
Result<json> read_layout(const json& value) {
    json root, floating;
    if (value.is_object()) {
        auto f = value.find("floating");
        if (f == value.end()) return fail(je::missing_field("floating"));
        floating = *f;
        auto r = value.find("root");
        if (r != value.end()) root = *r;
    } else if (value.is_array()) {
        if (value.size() < 2)
            return fail(je::invalid_length(value.size(), "struct Layout with 2 elements"));
        if (value.size() > 2)
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        root = value[0];
        floating = value[1];
    } else {
        return fail(je::invalid_type(value, "struct Layout"));
    }
    if (!floating.is_array()) return fail(je::invalid_type(floating, "a sequence"));
    if (!root.is_null() && !root.is_object() && !root.is_string())
        return fail(je::invalid_type(root, "string or map"));
    return json{{"floating", std::move(floating)}, {"root", std::move(root)}};
}

// The hidden panels: pairs of a panel and the place it returns to.
Result<json> read_hidden(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    for (const json& pair : value) {
        if (!pair.is_array()) return fail(je::invalid_type(pair, "a tuple of size 2"));
        if (pair.size() < 2) return fail(je::invalid_length(pair.size(), "a tuple of size 2"));
        if (pair.size() > 2)
            return fail(je::invalid_length(pair.size(), "fewer elements in array"));
        auto panel = panel_from_json(pair[0]);
        if (!panel) return fail(panel.error());
        if (!pair[1].is_object() && !pair[1].is_array())
            return fail(je::invalid_type(pair[1], "struct Location"));
    }
    return value;
}

// Whether arrays and objects nest deeper than `limit` levels, found without
// recursion so that a hostile value cannot exhaust the stack here.
bool nests_deeper_than(const json& value, size_t limit) {
    std::vector<std::pair<const json*, size_t>> todo{{&value, 1}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth > limit) return true;
        for (const json& child : *v) todo.emplace_back(&child, depth + 1);
    }
    return false;
}

// Far deeper than any arrangement of six panels.
constexpr size_t kMaxDepth = 64;

} // namespace

Result<Workspace> workspace_from_json(const json& value) {
    if (nests_deeper_than(value, kMaxDepth))
        return fail("the panel workspace nests deeper than " + std::to_string(kMaxDepth) +
                    " levels");
    Workspace ws = Workspace::defaults();
    const json* layout = nullptr;
    const json* hidden = nullptr;
    if (value.is_object()) {
        // Keys in byte order, so "hidden" is read (and reported) before "layout".
        auto h = value.find("hidden");
        if (h != value.end()) hidden = &*h;
        auto l = value.find("layout");
        if (l != value.end()) layout = &*l;
    } else if (value.is_array()) {
        if (value.size() > 2)
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        if (value.size() > 0) layout = &value[0];
        if (value.size() > 1) hidden = &value[1];
    } else {
        return fail(je::invalid_type(value, "struct Workspace"));
    }
    if (hidden) {
        auto h = read_hidden(*hidden);
        if (!h) return fail(h.error());
        ws.hidden = zendral_base::JsonBox(std::move(*h));
    }
    if (layout) {
        auto l = read_layout(*layout);
        if (!l) return fail(l.error());
        ws.layout = zendral_base::JsonBox(std::move(*l));
    }
    return ws;
}

namespace {

// Where panels sit, read from the layout's JSON form. Parts that do not have
// that form are passed over.
struct Seen {
    std::vector<Panel> docked;
    std::vector<Panel> floating;
    bool canvas_shares_tabs = false;
    bool canvas_in_stack = false;
};

// The value under `key` of a record given as an object, or the element at
// `index` of one given as an array.
const json* field(const json& record, std::string_view key, size_t index) {
    if (record.is_object()) {
        auto it = record.find(key);
        return it == record.end() ? nullptr : &*it;
    }
    if (record.is_array() && index < record.size()) return &record[index];
    return nullptr;
}

std::vector<Panel> panel_list(const json* list) {
    std::vector<Panel> out;
    if (list == nullptr || !list->is_array()) return out;
    for (const json& item : *list)
        if (auto p = panel_from_json(item)) out.push_back(*p);
    return out;
}

void walk(const json& node, Seen& seen, int depth) {
    if (!node.is_object() || node.size() != 1 || depth > 64) return;
    const auto first_member = node.begin();
    const std::string& kind = first_member.key();
    const json& content = first_member.value();
    if (!content.is_object()) return;
    if (kind == "Split") {
        if (const json* first = field(content, "first", 0)) walk(*first, seen, depth + 1);
        if (const json* second = field(content, "second", 0)) walk(*second, seen, depth + 1);
    } else if (kind == "Tabs") {
        std::vector<Panel> panels = panel_list(field(content, "panels", 0));
        if (panels.size() > 1 && std::count(panels.begin(), panels.end(), Panel::Canvas) > 0)
            seen.canvas_shares_tabs = true;
        seen.docked.insert(seen.docked.end(), panels.begin(), panels.end());
    } else if (kind == "Stack") {
        const json* entries = field(content, "entries", 0);
        if (entries == nullptr || !entries->is_array()) return;
        for (const json& entry : *entries) {
            const json* panel = field(entry, "panel", 0);
            if (panel == nullptr) continue;
            if (auto p = panel_from_json(*panel)) {
                if (*p == Panel::Canvas) seen.canvas_in_stack = true;
                seen.docked.push_back(*p);
            }
        }
    }
}

bool contains(const std::vector<Panel>& list, Panel p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

// A placement that puts the panel into its anchor's own group: a tab, or a
// split into the centre.
bool joins_group(const json* placement) {
    if (placement == nullptr || !placement->is_object() || placement->size() != 1) return false;
    const auto first_member = placement->begin();
    const std::string& kind = first_member.key();
    const json& content = first_member.value();
    if (kind == "Tab") return true;
    if (kind != "Split") return false;
    if (content.is_string()) return content == "Center";
    return content.is_object() && content.size() == 1 && content.contains("Center");
}

} // namespace

std::optional<std::string> Workspace::validate(const Workspace& workspace) {
    const json& layout = workspace.layout.get();
    const json& hidden = workspace.hidden.get();
    Seen seen;
    if (const json* root = field(layout, "root", 0)) walk(*root, seen, 0);
    if (const json* windows = field(layout, "floating", 1); windows && windows->is_array()) {
        for (const json& window : *windows) {
            std::vector<Panel> panels = panel_list(field(window, "panels", 0));
            seen.floating.insert(seen.floating.end(), panels.begin(), panels.end());
        }
    }
    const size_t hidden_count = hidden.is_array() ? hidden.size() : 0;
    if ((!contains(seen.docked, Panel::Canvas) && !contains(seen.floating, Panel::Canvas)) ||
        hidden_count > 6)
        return "The panel layout must contain its document view and bounded hidden panels";
    if (contains(seen.floating, Panel::Canvas)) return "The document view cannot float";
    if (seen.canvas_shares_tabs) return "The document view cannot share a tab group";
    if (seen.canvas_in_stack) return "The document view cannot be collapsed";

    std::vector<Panel> hidden_seen;
    for (size_t i = 0; i < hidden_count; ++i) {
        const json& pair = hidden[i];
        auto panel = pair.is_array() && !pair.empty() ? panel_from_json(pair[0])
                                                      : Result<Panel>(fail("no panel"));
        if (!panel || *panel == Panel::Canvas || contains(seen.docked, *panel) ||
            contains(seen.floating, *panel) || contains(hidden_seen, *panel))
            return "A hidden panel has an invalid or duplicate identity";
        hidden_seen.push_back(*panel);
        const json* location = pair.size() > 1 ? &pair[1] : nullptr;
        if (location == nullptr) continue;
        const json* anchor = field(*location, "anchor", 1);
        if (anchor == nullptr) continue;
        auto anchor_panel = panel_from_json(*anchor);
        if (anchor_panel && *anchor_panel == Panel::Canvas &&
            joins_group(field(*location, "placement", 2)))
            return "A hidden panel cannot restore over the document view";
    }
    return std::nullopt;
}

} // namespace zendral_ui::docking
