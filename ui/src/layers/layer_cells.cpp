// The Linetype and Lineweight cells of the layer table, their menus and the
// linetype sample.
#include "layers/layer_cells.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "../canvas/canvas_paint.hpp"
#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "i18n/rtl.hpp"
#include "layers_cell_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::layers {

namespace {

using nlohmann::json;
using chrome::detail::col;
using chrome::detail::strength;
using chrome::detail::tr;
using zendral_model::Lineweight;
using zendral_model::Linetype;
namespace utf8 = zendral_base::utf8;
using detail::kCellHeight;
using detail::kRounding;
using detail::kTextSize;
using detail::push_identity;

// The cell widths are minimums that the width functions below may exceed. Each entry width is 10
// points less than its menu's width, and the two list heights cap scrolling lists that are
// otherwise sized to their rows.
constexpr float kLinetypeCellWidth = 130.0f;
constexpr float kLinetypeMenuWidth = 240.0f;
constexpr float kLinetypeEntryWidth = 230.0f;
constexpr float kLoadListHeight = 300.0f;
constexpr float kLineweightCellWidth = 100.0f;
constexpr float kLineweightMenuWidth = 170.0f;
constexpr float kLineweightEntryWidth = 160.0f;
constexpr float kLineweightListHeight = 320.0f;

ImVec4 cell_vec4(Color32 c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void fill(ImDrawList* dl, const ImRect& r, Color32 c) {
    dl->AddRectFilled(r.Min, r.Max, col(c), kRounding);
}

void text_at(ImDrawList* dl, std::string_view text, float x, const ImRect& r, Color32 c) {
    chrome::detail::text_left(dl, text, kTextSize, x, (r.Min.y + r.Max.y) / 2.0f, col(c));
}

// A cell's words, recorded as a text cut at the cell's edges, so that the
// fitting check finds words the cell is too narrow for.
void cell_text(ImDrawList* dl, std::string_view text, float x, const ImRect& r, Color32 c) {
    text_at(dl, text, x, r, c);
    // Empty text has nothing to cut, so no record is made for it.
    if (text.empty()) return;
    const float cy = (r.Min.y + r.Max.y) / 2.0f;
    const float w = chrome::detail::text_width(text, kTextSize);
    // The cutting rectangle is bounded only at the cell's left and right edges. Its vertical
    // limits are left open at ±FLT_MAX, so text taller than the cell is not reported as cut.
    control::record_drawn_text(i18n::shown(text),
                               {x, cy - kTextSize / 2.0f, x + w, cy + kTextSize / 2.0f},
                               {r.Min.x, -FLT_MAX, r.Max.x, FLT_MAX});
}

// Where a linetype cell writes the linetype's name, past its sample.
constexpr float kLinetypeTextAt = 38.0f;

// The linetype cell wide enough for the longest name among the drawing's
// linetypes (a referenced drawing's linetypes carry its name too) and the
// layer's own: the table's band scrolls to a wide column, and no row cuts
// its name.
float linetype_cell_width(const zendral_model::Layer& layer, const Listing& shown) {
    // The layer's own name is measured apart from the list because the list may hold no linetype
    // of that name.
    float widest = chrome::detail::text_width(layer.linetype, kTextSize);
    for (const Linetype& lt : shown.linetypes)
        widest = std::max(widest, chrome::detail::text_width(lt.name, kTextSize));
    // The name's offset, its width and 6 points of margin, rounded up. A widest name of 100 points
    // gives 144, while one of 80 gives 124 and the cell stays at 130.
    return std::max(kLinetypeCellWidth, std::ceil(kLinetypeTextAt + widest + 6.0f));
}

// Where a lineweight cell writes its name, past the weight's line.
constexpr float kLineweightTextAt = 30.0f;

// The lineweight cell wide enough for the longest name of a lineweight a
// layer can have in the interface language, so that every row's cell is as
// wide as the others and none cuts its name.
float lineweight_cell_width() {
    // Default starts the search because the standard widths do not include it. The names are
    // measured as translated, which is how the cell draws them.
    float widest = chrome::detail::text_width(tr(Lineweight::default_weight().name()), kTextSize);
    for (const auto mm100 : kStandardLineweights)
        widest = std::max(widest, chrome::detail::text_width(
                                      tr(Lineweight::of_mm100(mm100).name()), kTextSize));
    return std::max(kLineweightCellWidth, std::ceil(kLineweightTextAt + widest + 6.0f));
}

void sample(ImDrawList* dl, float left, float right, const ImRect& r, const Linetype* lt,
            Color32 c) {
    // The shapes are built in a local list and painted at once, so the sample lands over whatever
    // the draw list already holds, such as a hover fill. A null linetype comes out as a solid
    // line.
    canvas::Shapes shapes;
    lt_sample(shapes, {left, r.Min.y, right, r.Max.y}, lt, c);
    canvas::paint(dl, shapes);
}

void weight_line(ImDrawList* dl, float x0, float x1, const ImRect& r, Lineweight w, Color32 c) {
    const float cy = (r.Min.y + r.Max.y) / 2.0f;
    dl->AddLine(ImVec2(x0, cy), ImVec2(x1, cy), col(c), lineweight_stroke(w));
}

// An entry of a menu: a click area, accent-filled while hovered and, more
// faintly, when it is the layer's own value. True when clicked.
bool menu_entry(const char* id, float width, bool current, std::string_view label, ImRect& rect) {
    // The ids passed in are the same for every row, so the caller must push an id of its own
    // around each entry. Without that, all rows would share one click state.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, kCellHeight));
    control::record_last_item(label, "menuitem", current);
    // The caller draws the sample and label into this rectangle after the call. The fill below
    // goes into the draw list first and therefore stays behind them.
    rect = ImGui::GetCurrentContext()->LastItemData.Rect;
    const Color32 accent = theme::Tokens::get().accent;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered())
        fill(dl, rect, strength(accent, 0.6));
    else if (current)
        fill(dl, rect, strength(accent, 0.3));
    return clicked;
}

// A cell's click area; hover-filled. True when clicked.
bool cell_area(float width, std::string_view label, ImRect& rect) {
    // The id is fixed, so the cell functions must push the layer's identity first to keep the rows
    // apart.
    const bool clicked = ImGui::InvisibleButton("##cell", ImVec2(width, kCellHeight));
    control::record_last_item(label, "button", std::nullopt);
    rect = ImGui::GetCurrentContext()->LastItemData.Rect;
    if (ImGui::IsItemHovered())
        fill(ImGui::GetWindowDrawList(), rect, strength(theme::Tokens::get().hover_bg, 0.5));
    return clicked;
}

// Picks out the two names that stand for inherited values, in any ASCII case, so that the menu can
// leave them out.
bool is_by_name(std::string_view name) {
    return utf8::ascii_iequal(name, "ByLayer") || utf8::ascii_iequal(name, "ByBlock");
}

void set_linetype(Pending& pending, const std::string& layer, const std::string& linetype) {
    pending.push_back({"layer.set", zendral_base::JsonBox(json{{"name", layer}, {"linetype", linetype}})});
}

void load_menu(const zendral_model::Layer& layer, const Listing& shown, Pending& pending) {
    const std::string load = tr("Load...");
    // The part after ### alone makes the toolkit id, so the submenu keeps its identity when the
    // translated label changes.
    const bool open = ImGui::BeginMenu((i18n::shown(load) + "###Load...").c_str());
    // Recorded before the early return, so the entry is listed while its submenu is closed too.
    control::record_last_item(load, "menu", std::nullopt);
    if (!open) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0.0f;
    // The final false makes the toolkit measure the whole name, including anything after a ## that
    // it would otherwise treat as hidden.
    for (const std::string& name : shown.missing_linetypes)
        width = std::max(width, ImGui::CalcTextSize(name.data(), name.data() + name.size(), false).x);
    width += 2.0f * style.FramePadding.x + style.ScrollbarSize + 2.0f * style.WindowPadding.x;
    const float rows = static_cast<float>(shown.missing_linetypes.size());
    // The list is as tall as its rows up to the cap. With rows of 23 points and padding of 8, ten
    // names take 246 points, while twenty would need 476 and scroll within 300.
    const float height = std::min(kLoadListHeight, rows * ImGui::GetFrameHeightWithSpacing() +
                                                       2.0f * style.WindowPadding.y);
    ImGui::BeginChild("##missing", ImVec2(width, height));
    for (const std::string& name : shown.missing_linetypes) {
        ImGui::PushID(name.data(), name.data() + name.size());
        if (names::button(name)) {
            // Loaded before it is assigned, in the same batch, so the layer
            // finds the linetype.
            pending.push_back({"linetype", zendral_base::JsonBox(json{{"load", name}})});
            set_linetype(pending, layer.name, name);
            ImGui::CloseCurrentPopup();
        }
        control::record_last_item(name, "button", std::nullopt);
        ImGui::PopID();
    }
    // EndChild is needed whatever BeginChild returned, unlike EndMenu, which may run only when
    // BeginMenu returned true.
    ImGui::EndChild();
    ImGui::Separator();
    const std::string all = tr("Load all");
    if (ImGui::Button(i18n::shown(all).c_str())) {
        // Loads without assigning: no layer.set follows, so the layer keeps its linetype.
        pending.push_back({"linetype", zendral_base::JsonBox(json{{"load", "*"}})});
        ImGui::CloseCurrentPopup();
    }
    control::record_last_item(all, "button", std::nullopt);
    ImGui::EndMenu();
}

void linetype_menu(const zendral_model::Layer& layer, const Listing& shown, Pending& pending,
                   const theme::Tokens& t) {
    ImGui::PushStyleColor(ImGuiCol_Text, cell_vec4(t.text_dim));
    ImGui::TextUnformatted(i18n::shown(tr("Loaded linetypes")).c_str());
    ImGui::PopStyleColor();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < shown.linetypes.size(); ++i) {
        const Linetype& lt = shown.linetypes[i];
        // Skipped before PushID, so the id stack stays balanced.
        if (is_by_name(lt.name)) continue;
        // The index serves as the id, so entries stay distinct even if two linetypes share a name.
        ImGui::PushID(static_cast<int>(i));
        ImRect r;
        const bool current = utf8::ascii_iequal(lt.name, layer.linetype);
        const bool clicked = menu_entry("##lt", kLinetypeEntryWidth, current, lt.name, r);
        // The hover test refers to the entry's button, so it must come before another item is
        // submitted. The description goes in as an argument to "%s", so percent signs in it are
        // shown literally.
        if (ImGui::IsItemHovered() && !lt.description.empty())
            ImGui::SetTooltip("%s", lt.description.c_str());
        // The sample takes 50 points, from 4 to 54, and the name starts at 62, leaving a gap of 8.
        sample(dl, r.Min.x + 4.0f, r.Min.x + 54.0f, r, &lt, t.text);
        text_at(dl, lt.name, r.Min.x + 62.0f, r, t.text);
        if (clicked) {
            set_linetype(pending, layer.name, lt.name);
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    // With nothing left to load, both the separator and the submenu are omitted.
    if (shown.missing_linetypes.empty()) return;
    ImGui::Separator();
    load_menu(layer, shown, pending);
}

void lineweight_menu(const zendral_model::Layer& layer, Pending& pending, const theme::Tokens& t) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // One row more than the standard widths, for Default.
    const float rows = 1.0f + static_cast<float>(kStandardLineweights.size());
    const float height = std::min(kLineweightListHeight,
                                  rows * (kCellHeight + style.ItemSpacing.y) + 2.0f * style.WindowPadding.y);
    ImGui::BeginChild("##weights", ImVec2(0.0f, height));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The bound is inclusive because entry 0 is Default and entry i shows width i - 1: entry 1 is
    // 0 and entry 24 is 211.
    for (std::size_t i = 0; i <= kStandardLineweights.size(); ++i) {
        const Lineweight w =
            i == 0 ? Lineweight::default_weight() : Lineweight::of_mm100(kStandardLineweights[i - 1]);
        const std::string name = tr(w.name());
        ImGui::PushID(static_cast<int>(i));
        ImRect r;
        const bool clicked = menu_entry("##lw", kLineweightEntryWidth, w == layer.lineweight, name, r);
        weight_line(dl, r.Min.x + 4.0f, r.Min.x + 44.0f, r, w, t.text);
        text_at(dl, name, r.Min.x + 52.0f, r, t.text);
        if (clicked) {
            pending.push_back({"layer.set", zendral_base::JsonBox(json{{"name", layer.name},
                                                                       {"lineweight", lineweight_value(w).get()}})});
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

// Opens the popup below the cell drawn last; true while it is open.
bool begin_menu_below(const ImRect& cell, float width) {
    // Position and size apply to the next window begun, so they must directly precede BeginPopup.
    // A height of 0 lets the popup fit its content.
    ImGui::SetNextWindowPos(ImVec2(cell.Min.x, cell.Max.y));
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    // "menu" is resolved against the current id stack, so this must run under the same pushed
    // identity as the toggle_popup call. The caller calls EndPopup only when this returns true.
    const bool open = ImGui::BeginPopup("menu");
    chrome::detail::note_popup(open);
    return open;
}

} // namespace

void lt_sample(canvas::Shapes& out, const canvas::Rect& rect, const Linetype* linetype,
               Color32 color) {
    const double left = rect.min_x;
    const double right = rect.max_x;
    const double mid = (static_cast<double>(rect.min_y) + rect.max_y) / 2.0;
    // A pattern of dots alone has no length to scale by, so it counts as unpatterned and gets the
    // solid line.
    const bool patterned =
        linetype != nullptr &&
        std::any_of(linetype->elements.begin(), linetype->elements.end(),
                    [](const zendral_model::DashElement& e) { return std::abs(e.length) > 1e-9; });
    if (!patterned) {
        out.push_back(canvas::Segment{{left, mid}, {right, mid}, 1.0f, color});
        return;
    }
    if (right <= left) return;
    double total = 0.0;
    for (const zendral_model::DashElement& e : linetype->elements) total += std::abs(e.length);
    // Fits one repetition into half the width. For a dash of 0.5 and a gap of 0.25 in 30 points,
    // the scale is 15 / 0.75 = 20: dashes run 0-10 and 15-25, and the second gap ends exactly at
    // 30.
    const double scale = (right - left) * 0.5 / std::max(total, 1e-9);
    double x = left;
    std::size_t walked = 0;
    for (;;) {
        // The sign gives the kind of element: positive is a dash, zero a dot, and negative a gap
        // that only moves x on.
        for (const zendral_model::DashElement& e : linetype->elements) {
            const double end = std::min(x + std::abs(e.length) * scale, right);
            // Elements that start past the right edge finish the repetition
            // without painting outside the rectangle.
            if (e.length > 0.0 && x < right)
                out.push_back(canvas::Segment{{x, mid}, {end, mid}, 1.0f, color});
            else if (e.length == 0.0 && x <= right)
                out.push_back(canvas::Circle{{x, mid}, 0.8f, 1.0f, color, true});
            // Every element advances at least a point, so tiny ones still end.
            x = std::max(end, x + 1.0);
            ++walked;
        }
        // Tested only between repetitions, so the limit can be overrun by part of one. A pattern
        // of 12 elements in a very wide rectangle stops after 17 repetitions, at 204 elements.
        if (!(x < right && walked < kSampleElements)) return;
    }
}

float lineweight_stroke(Lineweight weight) {
    if (weight.kind != Lineweight::Kind::Mm100) return 1.0f;
    // 50 gives 1.5 and 211 gives 6.33, while everything up to 33 is raised to 1, so thin weights
    // look alike.
    return std::clamp(static_cast<float>(weight.mm100) / 100.0f * 3.0f, 1.0f, 7.0f);
}

const Linetype* find_linetype(const std::vector<Linetype>& linetypes, std::string_view name) {
    const auto it = std::find_if(linetypes.begin(), linetypes.end(),
                                 [&](const Linetype& lt) { return utf8::ascii_iequal(lt.name, name); });
    // The pointer refers into the caller's vector and holds only while that vector is alive and
    // its elements are not moved.
    return it == linetypes.end() ? nullptr : &*it;
}

zendral_base::JsonBox lineweight_value(Lineweight weight) {
    // A weight of 25 becomes the number 0.25. The other kinds have no width to send, so they go by
    // name.
    if (weight.kind == Lineweight::Kind::Mm100)
        return zendral_base::JsonBox(json(static_cast<double>(weight.mm100) / 100.0));
    return zendral_base::JsonBox(json(weight.name()));
}

void linetype_cell(const zendral_model::Layer& layer, const Listing& shown, Pending& pending) {
    const theme::Tokens t = theme::Tokens::get();
    // The identity covers both the click area and the popup, and the two PopID calls at the end
    // undo it. Everything between must leave the id stack as it found it.
    push_identity("lpm_lt", layer.name);
    ImRect r;
    const bool clicked = cell_area(linetype_cell_width(layer, shown), "Linetype of " + layer.name, r);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A name absent from the list yields null, so the cell shows a solid line beside the name.
    sample(dl, r.Min.x + 3.0f, r.Min.x + 33.0f, r, find_linetype(shown.linetypes, layer.linetype),
           t.text);
    cell_text(dl, layer.linetype, r.Min.x + kLinetypeTextAt, r, t.text);
    // Runs before begin_menu_below, so a click takes effect on the popup in the same frame.
    chrome::detail::toggle_popup("menu", clicked);
    if (begin_menu_below(r, kLinetypeMenuWidth)) {
        linetype_menu(layer, shown, pending, t);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
}

void lineweight_cell(const zendral_model::Layer& layer, Pending& pending) {
    const theme::Tokens t = theme::Tokens::get();
    push_identity("lpm_lw", layer.name);
    ImRect r;
    const bool clicked = cell_area(lineweight_cell_width(), "Lineweight of " + layer.name, r);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The line covers 3 to 25 points, which keeps it clear of the name at 30.
    weight_line(dl, r.Min.x + 3.0f, r.Min.x + 25.0f, r, layer.lineweight, t.text);
    // The name is translated here just as lineweight_cell_width measured it; the two must agree
    // for the column to fit.
    cell_text(dl, tr(layer.lineweight.name()), r.Min.x + kLineweightTextAt, r, t.text);
    chrome::detail::toggle_popup("menu", clicked);
    if (begin_menu_below(r, kLineweightMenuWidth)) {
        lineweight_menu(layer, pending, t);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
}

} // namespace zendral_ui::layers
