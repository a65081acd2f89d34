// The observed-widget registry: controls record themselves while they are
// drawn, the next frame's drawing empties the list, and the control methods
// read the list the last frame left.
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "loom_ui/access.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control.hpp"

namespace zendral_ui::control {

using nlohmann::json;

namespace {

// One interface per process, so one registry.
std::mutex g_mutex;
// Guarded by g_mutex. Ids are unique here, because record_widget replaces an entry whose id it
// meets again, and the size stops at kMaxWidgets.
std::vector<Widget> g_widgets;

bool finite(const WidgetRect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) &&
           std::isfinite(r.max_y);
}

// Sixteen digits and the closing null fill the 17 bytes. Leading zeros are kept, so 0x2a becomes
// "000000000000002a".
std::string hex_id(std::uint64_t id) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, id);
    return buf;
}

} // namespace

void record_widget(const WidgetRegion& region, const WidgetItem& item, std::string_view label,
                   const char* role, std::optional<bool> selected) {
    const WidgetRect& r = item.rect;
    // Empty and inverted rectangles leave no entry, nor do ones with an infinite or NaN edge.
    if (!finite(r) || !(r.max_x > r.min_x) || !(r.max_y > r.min_y)) return;
    Widget w;
    // elements compares its label filter with this shortened text, so a filter has to be cut the
    // same way to match a long label.
    w.label = std::string(zendral_base::utf8::first_chars(label, kMaxWidgetLabel));
    w.id = item.id;
    w.role = role;
    // Corners become x, y, width and height: (10, 20) to (110, 44) is stored as {10, 20, 100, 24}.
    w.rect = {r.min_x, r.min_y, r.max_x - r.min_x, r.max_y - r.min_y};
    w.enabled = item.enabled;
    const WidgetRect& c = region.clip;
    // Touching edges count as overlap. A control that fails this test is still listed, with
    // visible set to false.
    w.visible = !region.hidden && !region.discarding && r.min_x <= c.max_x && c.min_x <= r.max_x &&
                r.min_y <= c.max_y && c.min_y <= r.max_y;
    w.selected = selected;
    std::lock_guard lock(g_mutex);
    // The last record for an id wins but keeps the first one's place in the list. This also works
    // when the list is full, where a new id is dropped.
    for (Widget& old : g_widgets) {
        if (old.id == w.id) {
            old = std::move(w);
            return;
        }
    }
    if (g_widgets.size() < kMaxWidgets) g_widgets.push_back(std::move(w));
}

// Reads the toolkit's last-item data, so it must run right after the control is drawn, before
// another item replaces that data.
void record_last_item(std::string_view label, const char* role, std::optional<bool> selected) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const ImGuiWindow* win = g->CurrentWindow;
    const ImRect& rect = g->LastItemData.Rect;
    WidgetRegion region;
    region.clip = {win->ClipRect.Min.x, win->ClipRect.Min.y, win->ClipRect.Max.x,
                   win->ClipRect.Max.y};
    region.hidden = win->Hidden || g->Style.Alpha <= 0.0f;
    region.discarding = win->SkipItems;
    WidgetItem item;
    item.id = g->LastItemData.ID;
    item.rect = {rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y};
    item.enabled = (g->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
    record_widget(region, item, label, role, selected);
}

void begin_frame() {
    // The docking library's widgets describe themselves through their own
    // receiver; they are listed here like the interface's other controls.
    loom_ui::access::set_receiver(&record_last_item);
    std::lock_guard lock(g_mutex);
    g_widgets.clear();
}

// Returns a copy made under the lock, so the caller can walk it while drawing changes the
// registry.
std::vector<Widget> widgets() {
    std::lock_guard lock(g_mutex);
    return g_widgets;
}

// The toolkit's active item is the one being held or edited; an id of 0 means there is none.
std::optional<std::uint64_t> focused_widget() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->ActiveId == 0) return std::nullopt;
    return g->ActiveId;
}

// "focused" is false when no id is given, and "selected" is null for a control recorded without a
// selection state.
json widget_json(const Widget& w, std::optional<std::uint64_t> focused) {
    json rect = json::array();
    for (float v : w.rect) rect.push_back(static_cast<double>(v));
    return {{"enabled", w.enabled},
            {"focused", focused && *focused == w.id},
            {"id", hex_id(w.id)},
            {"label", w.label},
            {"rect", std::move(rect)},
            {"role", w.role},
            {"selected", w.selected ? json(*w.selected) : json(nullptr)},
            {"visible", w.visible}};
}

json elements(const json& params, std::optional<std::uint64_t> focused) {
    // Filtering and JSON building work on a copy, so recording does not wait for them.
    const std::vector<Widget> list = widgets();
    std::optional<std::string> label;
    std::optional<std::string> role;
    std::optional<bool> want_focus;
    // A filter of the wrong type is ignored like a missing one, and params that are no object list
    // everything.
    if (params.is_object()) {
        if (auto it = params.find("label"); it != params.end() && it->is_string())
            label = it->get<std::string>();
        if (auto it = params.find("role"); it != params.end() && it->is_string())
            role = it->get<std::string>();
        if (auto it = params.find("focused"); it != params.end() && it->is_boolean())
            want_focus = it->get<bool>();
    }
    json out = json::array();
    // Filters combine: role "button" with focused false gives the buttons other than the focused
    // one.
    for (const Widget& w : list) {
        if (label && w.label != *label) continue;
        if (role && *role != w.role) continue;
        if (want_focus && *want_focus != (focused && *focused == w.id)) continue;
        out.push_back(widget_json(w, focused));
    }
    return out;
}

} // namespace zendral_ui::control
