// The observed-widget registry: controls record themselves while they are
// drawn, the next frame's drawing empties the list, and the control methods
// read the list the last frame left.
#include <imgui.h>
#include <imgui_internal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "i18n/rtl.hpp"
#include "loom_ui/access.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::control {

using nlohmann::json;

namespace {

// One interface per process, so one registry.
std::mutex g_mutex;
std::vector<Widget> g_widgets;
// How many records without a toolkit id came this frame under each made
// base id.
std::unordered_map<std::uint32_t, std::uint32_t> g_unnamed;

bool finite(const WidgetRect& r) {
    return std::isfinite(r.min_x) && std::isfinite(r.min_y) && std::isfinite(r.max_x) &&
           std::isfinite(r.max_y);
}

std::string hex_id(std::uint64_t id) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, id);
    return buf;
}

// An id for a control the toolkit gives none (a text, or a group such as a
// colour button with its picker): made from the id scope it was drawn in,
// its role, its label and how many such controls with the same three came
// before it in this frame, so that repeated labels and id-less controls
// each keep an entry of their own, under the same id from frame to frame.
// The count goes in the upper half, which toolkit ids (32 bits) never use.
std::uint64_t made_id(std::string_view label, const char* role) {
    const ImGuiID scope = ImGui::GetID(role);
    const ImGuiID base = ImHashStr(label.data(), label.size(), scope);
    std::uint32_t seen = 0;
    {
        std::lock_guard lock(g_mutex);
        seen = g_unnamed[base]++;
    }
    return (static_cast<std::uint64_t>(seen) + 1) << 32 | base;
}

} // namespace

void record_widget(const WidgetRegion& region, const WidgetItem& item, std::string_view label,
                   const char* role, std::optional<bool> selected) {
    const WidgetRect& r = item.rect;
    if (!finite(r) || !(r.max_x > r.min_x) || !(r.max_y > r.min_y)) return;
    Widget w;
    w.label = std::string(zendral_base::utf8::first_chars(label, kMaxWidgetLabel));
    w.id = item.id;
    w.role = role;
    w.rect = {r.min_x, r.min_y, r.max_x - r.min_x, r.max_y - r.min_y};
    w.enabled = item.enabled;
    const WidgetRect& c = region.clip;
    w.visible = !region.hidden && !region.discarding && r.min_x <= c.max_x && c.min_x <= r.max_x &&
                r.min_y <= c.max_y && c.min_y <= r.max_y;
    if (!region.hidden && !region.discarding) {
        // Each side: cut past the region's edge where the region cannot
        // scroll that way, and past the screen's edge where the window
        // reaches beyond it (the toolkit keeps clip regions on the screen,
        // so scrolling never shows that part).
        const WidgetRect& sc = region.screen;
        const WidgetRect reach = region.window_rect.value_or(sc);
        const float e = region.slack;
        const auto past_low = [e](float at, float edge) { return at < edge - e; };
        const auto past_high = [e](float at, float edge) { return at > edge + e; };
        const bool cut_x = past_low(r.min_x, c.min_x) || past_high(r.max_x, c.max_x);
        const bool cut_y = past_low(r.min_y, c.min_y) || past_high(r.max_y, c.max_y);
        const bool off_screen = (reach.min_x < sc.min_x && past_low(r.min_x, sc.min_x)) ||
                                (reach.max_x > sc.max_x && past_high(r.max_x, sc.max_x)) ||
                                (reach.min_y < sc.min_y && past_low(r.min_y, sc.min_y)) ||
                                (reach.max_y > sc.max_y && past_high(r.max_y, sc.max_y));
        bool cut_frame = false;
        if (const std::optional<WidgetRect>& f = region.frame) {
            cut_frame = past_low(r.min_x, f->min_x) || past_high(r.max_x, f->max_x) ||
                        past_low(r.min_y, f->min_y) || past_high(r.max_y, f->max_y);
        }
        w.clipped =
            (cut_x && !region.scrolls_x) || (cut_y && !region.scrolls_y) || off_screen || cut_frame;
    }
    w.selected = selected;
    w.window = std::string(region.window);
    std::lock_guard lock(g_mutex);
    for (Widget& old : g_widgets) {
        if (old.id == w.id) {
            old = std::move(w);
            return;
        }
    }
    if (g_widgets.size() < kMaxWidgets) g_widgets.push_back(std::move(w));
}

WidgetRegion current_region() {
    WidgetRegion region;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) {
        region.hidden = true;
        return region;
    }
    const ImGuiWindow* win = g->CurrentWindow;
    region.clip = {win->ClipRect.Min.x, win->ClipRect.Min.y, win->ClipRect.Max.x,
                   win->ClipRect.Max.y};
    region.hidden = win->Hidden || g->Style.Alpha <= 0.0f;
    region.discarding = win->SkipItems;
    // A child window scrolls, or the window it sits in does. Across only
    // where it shows a scroll bar for it: a window without one gives the
    // user no sign that there is more to the side, and most ways to scroll
    // there are gone.
    for (const ImGuiWindow* w = win; w != nullptr; w = w->ParentWindow) {
        region.scrolls_x = region.scrolls_x || (w->ScrollMax.x > 0.0f && w->ScrollbarX);
        region.scrolls_y = region.scrolls_y || w->ScrollMax.y > 0.0f;
        if ((w->Flags & ImGuiWindowFlags_ChildWindow) == 0) break;
    }
    // A table clips each cell to its column, which scrolls with the table:
    // what the column's width cuts off no scrolling shows. Not where the
    // cell's drawing set a wider clip of its own (a title across the row).
    if (const ImGuiTable* t = g->CurrentTable; t != nullptr && t->InnerWindow == win &&
                                               t->CurrentColumn >= 0 &&
                                               (t->Flags & ImGuiTableFlags_NoClip) == 0) {
        const ImGuiTableColumn& column = t->Columns[t->CurrentColumn];
        const bool column_clip = win->ClipRect.Min.x >= column.ClipRect.Min.x - 0.5f &&
                                 win->ClipRect.Max.x <= column.ClipRect.Max.x + 0.5f;
        if (column_clip) region.frame = WidgetRect{column.MinX, -FLT_MAX, column.MaxX, FLT_MAX};
    }
    const ImVec2 display = g->IO.DisplaySize;
    region.screen = {0.0f, 0.0f, display.x, display.y};
    region.window_rect = WidgetRect{win->Pos.x, win->Pos.y, win->Pos.x + win->Size.x,
                                    win->Pos.y + win->Size.y};
    // A selectable reaches half the item spacing past the content, into the
    // window's padding, beside its text.
    region.slack = 1.0f + g->Style.ItemSpacing.x * 0.5f;
    const ImGuiWindow* root = win->RootWindow != nullptr ? win->RootWindow : win;
    std::string_view name = root->Name != nullptr ? root->Name : "";
    if (const auto at = name.find("###"); at != std::string_view::npos) name.remove_prefix(at + 3);
    region.window = name;
    return region;
}

void record_last_item(std::string_view label, const char* role, std::optional<bool> selected) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const ImRect& rect = g->LastItemData.Rect;
    const WidgetRegion region = current_region();
    WidgetItem item;
    item.id = g->LastItemData.ID != 0 ? g->LastItemData.ID : made_id(label, role);
    item.rect = {rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y};
    item.enabled = (g->LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
    record_widget(region, item, label, role, selected);
}

void record_last_hint(std::string_view label, std::string_view drawn) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    // The toolkit writes the hint inside the face's padding, and cuts it at
    // the face's edge.
    const ImRect& face = g->LastItemData.Rect;
    const ImVec2 pad = g->Style.FramePadding;
    const ImVec2 size = ImGui::CalcTextSize(drawn.data(), drawn.data() + drawn.size(), false);
    WidgetItem item;
    item.id = made_id(label, "hint");
    item.rect = {face.Min.x + pad.x, face.Min.y + pad.y, face.Min.x + pad.x + size.x,
                 face.Min.y + pad.y + size.y};
    WidgetRegion region = current_region();
    region.frame = WidgetRect{face.Min.x, face.Min.y, face.Max.x, face.Max.y};
    record_widget(region, item, label, "hint", std::nullopt);
}

void record_combo_rows(const std::vector<std::string>& rows) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr || rows.empty()) return;
    // The toolkit writes the chosen row inside the face's padding and cuts
    // it where the arrow button starts.
    const ImRect& face = g->LastItemData.Rect;
    const ImVec2 pad = g->Style.FramePadding;
    const float value_end = std::max(face.Min.x, face.Max.x - ImGui::GetFrameHeight());
    const std::string* widest = nullptr;
    ImVec2 widest_size(0.0f, 0.0f);
    for (const std::string& row : rows) {
        const std::string drawn = i18n::shown(row);
        const ImVec2 size = ImGui::CalcTextSize(drawn.c_str(), nullptr, true);
        if (widest == nullptr || size.x > widest_size.x) {
            widest = &row;
            widest_size = size;
        }
    }
    WidgetItem item;
    item.id = made_id(*widest, "row");
    item.rect = {face.Min.x + pad.x, face.Min.y + pad.y, face.Min.x + pad.x + widest_size.x,
                 face.Min.y + pad.y + widest_size.y};
    WidgetRegion region = current_region();
    region.frame = WidgetRect{face.Min.x, face.Min.y, value_end, face.Max.y};
    record_widget(region, item, *widest, "row", std::nullopt);
}

void record_last_text(std::string_view label) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const ImRect& r = g->LastItemData.Rect;
    WidgetItem item;
    item.id = made_id(label, "text");
    item.rect = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
    record_widget(current_region(), item, label, "text", std::nullopt);
}

void record_drawn_text(std::string_view label, const WidgetRect& text, const WidgetRect& frame) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    WidgetRegion region = current_region();
    // Inside a table's column the narrower of the two edges cuts.
    WidgetRect cut = frame;
    if (const std::optional<WidgetRect>& column = region.frame) {
        cut.min_x = std::max(cut.min_x, column->min_x);
        cut.max_x = std::min(cut.max_x, column->max_x);
    }
    region.frame = cut;
    WidgetItem item;
    item.id = made_id(label, "text");
    item.rect = text;
    record_widget(region, item, label, "text", std::nullopt);
}

void begin_frame() {
    // The docking library's widgets describe themselves through their own
    // receiver; they are listed here like the interface's other controls.
    loom_ui::access::set_receiver(&record_last_item);
    std::lock_guard lock(g_mutex);
    g_widgets.clear();
    g_unnamed.clear();
}

std::vector<Widget> widgets() {
    std::lock_guard lock(g_mutex);
    return g_widgets;
}

std::optional<Widget> find_widget(std::uint64_t id) {
    std::lock_guard lock(g_mutex);
    for (const Widget& w : g_widgets)
        if (w.id == id) return w;
    return std::nullopt;
}

std::optional<std::uint64_t> focused_widget() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->ActiveId == 0) return std::nullopt;
    return g->ActiveId;
}

json widget_json(const Widget& w, std::optional<std::uint64_t> focused) {
    // Built member by member: a list of key and value pairs would first be
    // made as arrays, one for each pair, and the whole list of controls is
    // asked for often.
    json rect(json::value_t::array);
    json::array_t& xywh = *rect.get_ptr<json::array_t*>();
    xywh.reserve(w.rect.size());
    for (float v : w.rect) xywh.emplace_back(static_cast<double>(v));
    json out(json::value_t::object);
    json::object_t& o = *out.get_ptr<json::object_t*>();
    o.emplace("clipped", w.clipped);
    o.emplace("enabled", w.enabled);
    o.emplace("focused", focused && *focused == w.id);
    o.emplace("id", hex_id(w.id));
    o.emplace("label", w.label);
    o.emplace("rect", std::move(rect));
    o.emplace("role", w.role);
    o.emplace("selected", w.selected ? json(*w.selected) : json(nullptr));
    o.emplace("visible", w.visible);
    o.emplace("window", w.window);
    return out;
}

json elements(const json& params, std::optional<std::uint64_t> focused) {
    std::optional<std::string> label;
    std::optional<std::string> role;
    std::optional<bool> want_focus;
    std::optional<std::string> window;
    if (params.is_object()) {
        if (auto it = params.find("window"); it != params.end() && it->is_string())
            window = it->get<std::string>();
        if (auto it = params.find("label"); it != params.end() && it->is_string())
            label = it->get<std::string>();
        if (auto it = params.find("role"); it != params.end() && it->is_string())
            role = it->get<std::string>();
        if (auto it = params.find("focused"); it != params.end() && it->is_boolean())
            want_focus = it->get<bool>();
    }
    json out = json::array();
    // The registry is read in place: a look at one window or one label
    // copies none of the other controls, and the whole list none twice.
    std::lock_guard lock(g_mutex);
    for (const Widget& w : g_widgets) {
        if (label && w.label != *label) continue;
        if (role && *role != w.role) continue;
        if (want_focus && *want_focus != (focused && *focused == w.id)) continue;
        if (window && w.window != *window) continue;
        out.push_back(widget_json(w, focused));
    }
    return out;
}

} // namespace zendral_ui::control
