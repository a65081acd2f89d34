// The Plot Style Manager window and its style grid.
#include "plot/plotstyles.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "i18n/rtl.hpp"
#include "managers/window_fit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/managers/manager_fields.hpp"

namespace zendral_ui::plotstyles {

namespace {

using chrome::detail::col_vec;
using chrome::detail::tr;
using nlohmann::json;
using zendral_base::utf8::ascii_iequal;
using zendral_model::Drawing;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;
namespace ps = zendral_model::plotstyle;

// These sizes are in the toolkit's points. kCellComboWidth is a lower bound that cell_combo_width
// raises for long entries, while kRowsMaxHeight is an upper bound past which the grid scrolls.
constexpr float kTableComboWidth = 200.0f;
constexpr float kCellComboWidth = 140.0f;
constexpr float kScreeningWidth = 70.0f;
constexpr float kNewStyleWidth = 160.0f;
constexpr float kRowsMaxHeight = 300.0f;

// --- What a toolkit context remembers ("pstyle_sel", "pstyle_new") ---

struct Remembered {
    // Written by body at the end of each frame it draws, so it is unset only before the first one.
    // The table it names may have been deleted since, which is why selection checks it against the
    // current names.
    std::optional<std::string> sel;
    // One text serves all named tables, so it survives a switch to another table. new_style_row
    // empties it once Add is clicked.
    std::string new_style;
};

// A std::map keeps its elements in place when others are added, so the reference that body holds
// for a frame is not disturbed by a record made for another context. No lock guards the map.
std::map<const ImGuiContext*, Remembered>& memory_of_contexts() {
    static std::map<const ImGuiContext*, Remembered> held;
    return held;
}

// The context's record, dropped when the context is destroyed so that a
// later context at the same address starts afresh.
Remembered& remembered() {
    // A toolkit context must be current here, because the record is keyed by its address and the
    // hook is attached to it.
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    auto& held = memory_of_contexts();
    const auto [it, added] = held.try_emplace(ctx);
    // The hook goes in only together with a new record. Without this test every frame would attach
    // another one to the same context.
    if (added) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        // The toolkit stores a plain function pointer, so the lambda captures nothing and finds
        // the map through memory_of_contexts. The erase ends every reference that remembered()
        // gave out for this context.
        hook.Callback = [](ImGuiContext* gone, ImGuiContextHook*) {
            memory_of_contexts().erase(gone);
        };
        ImGui::AddContextHook(ctx, &hook);
    }
    return it->second;
}

// Names are compared with ASCII case ignored, so "A.ctb" matches "a.ctb". An empty list gives
// false.
bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return ascii_iequal(n, name); });
}

// --- Small widgets, each listed on the control channel ---

void label(const std::string& shown) {
    // Lowers the text to the baseline of framed widgets, since a field, combo or button follows
    // most labels on the same line.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    control::record_last_text(shown);
}

// Unlike label, this leaves the vertical alignment to the caller: layout_row aligns first because
// a button follows its text, while headings and notes stand alone.
void coloured(const std::string& shown, Color32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, col_vec(colour));
    ImGui::TextUnformatted(i18n::shown(shown).c_str());
    ImGui::PopStyleColor();
    control::record_last_text(shown);
}

bool button(const std::string& shown, bool enabled = true) {
    // Begin and End run whether or not the button is enabled, so the toolkit's stack stays
    // balanced. No other item may be drawn after the button here, because table_row asks about
    // hovering over the last item as soon as this returns.
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(i18n::shown(shown).c_str());
    ImGui::EndDisabled();
    control::record_last_item(shown, "button", std::nullopt);
    return clicked && enabled;
}

// The command a control asks for; a later one in the frame replaces it.
struct Pending {
    // Refers to the optional that window() owns, so a Pending must not outlive that call. All rows
    // of the frame share this one slot.
    std::optional<Request>& request;

    // Only stores the command. Running it here would change the drawing while the rows being drawn
    // still refer to it.
    void ask(std::string_view command, json args) {
        request = Request{std::string(command), zendral_base::JsonBox(std::move(args))};
    }
    void manager(json args) { ask("stylesmanager", std::move(args)); }
    // Changes one field of one style of the table.
    void set(const std::string& table, const std::string& style, const char* key, json value) {
        // The style object carries its name and the one changed field. For table "a.ctb", style
        // "S" and grayscale true, the arguments are
        // {"action":"set","name":"a.ctb","style":{"name":"S","grayscale":true}}. A `key` of "name"
        // would overwrite the style's name, so it must be another field.
        json changed = {{"name", style}};
        changed[key] = std::move(value);
        manager({{"action", "set"}, {"name", table}, {"style", std::move(changed)}});
    }
};

// --- The style grid ---

void heading(const std::string& shown, const theme::Tokens& tokens) {
    // Each call moves on by one column, so the order of the calls in grid decides which heading
    // stands above which cell of style_row.
    ImGui::TableNextColumn();
    coloured(shown, tokens.text);
}

void colour_cell(const PlotStyleTable& table, const PlotStyle& style, Pending& pending) {
    // The box shows the opposite of what is stored: a style without a colour of its own takes the
    // object's. Ticking it sends null, and unticking starts from black because no earlier colour
    // is kept.
    bool object = !style.color;
    if (ImGui::Checkbox(i18n::shown(tr("Object")).c_str(), &object))
        pending.set(table.name, style.name, "color", object ? json(nullptr) : json("#000000"));
    control::record_last_item("Object of " + style.name, "checkbox", object);
    // Tests the stored style, not the box just clicked, so the picker comes or goes only once the
    // command has run and a later frame is drawn.
    if (!style.color) return;
    ImGui::SameLine();
    const zendral_color::Rgb was = *style.color;
    float rgb[3] = {was.r / 255.0f, was.g / 255.0f, was.b / 255.0f};
    if (ImGui::ColorEdit3("##pstyle_color", rgb,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                              ImGuiColorEditFlags_NoAlpha)) {
        // Clamping comes before rounding so that the result fits a byte: 0.5 becomes 127.5 and
        // then 128. Rounding also brings an untouched channel back to its old value, where cutting
        // off the fraction could lose one and look like a change.
        const auto byte = [](float v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        const zendral_color::Rgb now{byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
        // A move of the picker too small to change a channel sends nothing.
        if (!(now == was)) pending.set(table.name, style.name, "color", hex(now));
    }
    control::record_last_item("Color of " + style.name, "button", std::nullopt);
}

// One entry of an open list, listed on the control channel; whether it
// was clicked.
bool entry(const std::string& text, bool chosen) {
    const bool clicked = names::selectable(text, chosen);
    control::record_last_item(text, "item", chosen);
    return clicked;
}

// The width of a cell's drop-down: 140 points, or what the longest of its
// entries needs to show whole beside the arrow ("Use object lineweight" does
// not fit 140 points, nor do its translations).
float cell_combo_width(const std::vector<std::string>& entries) {
    // With a frame padding of 4 and a frame height of 21, an entry 150 wide needs 150 + 8 + 21 =
    // 179 points. One 100 wide needs 129 and gets the minimum of 140.
    float widest = 0.0f;
    // The last argument, false, has the toolkit measure text after "##" as well, so a linetype
    // name containing it counts in full.
    for (const std::string& e : entries)
        widest = std::max(widest, ImGui::CalcTextSize(e.data(), e.data() + e.size(), false).x);
    const float needed = widest + 2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight();
    return std::max(kCellComboWidth, std::ceil(needed));
}

// A drop-down of a style's cell, its toolkit id made from (`id`, the style's
// name), as wide as `width`; `entries` draws the open list.
template <class Entries>
void cell_combo(const char* id, const char* what, const PlotStyle& style, const std::string& shown,
                float width, ImGuiComboFlags flags, Entries&& entries) {
    // Every combo has the label "##combo", so the two ids keep the cells apart: `id` separates the
    // columns and the style's name the rows. Both are popped below even when the list is closed.
    ImGui::PushID(id);
    ImGui::PushID(style.name.c_str());
    ImGui::SetNextItemWidth(width);
    const bool opened = names::begin_combo("##combo", shown, flags);
    // Recorded before `entries` runs, because each entry drawn there becomes the last item in its
    // turn.
    control::record_last_item(std::string(what) + " of " + style.name, "combo", std::nullopt);
    if (opened) {
        entries();
        names::end_combo();
    }
    ImGui::PopID();
    ImGui::PopID();
}

void linetype_cell(const PlotStyleTable& table, const PlotStyle& style,
                   const std::vector<std::string>& linetypes, Pending& pending) {
    const std::string object = tr("Use object linetype");
    // This list serves only to measure the width, so the order does not matter here. The open list
    // puts the object entry first.
    std::vector<std::string> offered = linetypes;
    offered.push_back(object);
    const float width = cell_combo_width(offered);
    // A linetype that the style names but the drawing lacks still shows on the closed combo, and
    // then no entry of the list is marked.
    cell_combo("pstyle_lt", "Linetype", style, style.linetype.value_or(object), width, 0, [&] {
        if (entry(object, !style.linetype))
            pending.set(table.name, style.name, "linetype", nullptr);
        for (const std::string& name : linetypes)
            if (entry(name, style.linetype && ascii_iequal(name, *style.linetype)))
                pending.set(table.name, style.name, "linetype", name);
    });
}

void lineweight_cell(const PlotStyleTable& table, const PlotStyle& style, Pending& pending) {
    const std::string object = tr("Use object lineweight");
    // A stored weight outside the offered ones still shows as it is: 20 reads "0.20 mm", with no
    // entry marked.
    const std::string shown = style.lineweight ? lineweight_text(*style.lineweight) : object;
    std::vector<std::string> offered{object};
    for (double mm : kLineweightsMm) offered.push_back(lineweight_text(hundredths(mm)));
    const float width = cell_combo_width(offered);
    // Tall enough for all 13 entries without scrolling.
    cell_combo("pstyle_lw", "Lineweight", style, shown, width, ImGuiComboFlags_HeightLarge, [&] {
        if (entry(object, !style.lineweight))
            pending.set(table.name, style.name, "lineweight", nullptr);
        for (double mm : kLineweightsMm) {
            // The comparison uses whole hundredths, the form a style keeps, rather than
            // floating-point millimetres. The command takes millimetres, so choosing 0.35 compares
            // as 35 but sends 0.35.
            const std::uint16_t value = hundredths(mm);
            if (entry(lineweight_text(value), style.lineweight == value))
                pending.set(table.name, style.name, "lineweight", mm);
        }
    });
}

void style_row(const PlotStyleTable& table, const PlotStyle& style,
               const std::vector<std::string>& linetypes, Pending& pending) {
    ImGui::TableNextRow();
    // The widgets below carry the same labels in every row, so the style's name must be part of
    // their ids. Otherwise a click in one row could act on another.
    ImGui::PushID(style.name.c_str());

    ImGui::TableNextColumn();
    label(style.name);

    ImGui::TableNextColumn();
    colour_cell(table, style, pending);

    ImGui::TableNextColumn();
    // The widget toggles a copy. The style itself changes only when the command runs after the
    // frame.
    bool gray = style.grayscale;
    if (ImGui::Checkbox("##pstyle_gray", &gray))
        pending.set(table.name, style.name, "grayscale", gray);
    control::record_last_item("Grayscale of " + style.name, "checkbox", gray);

    ImGui::TableNextColumn();
    // A stored value above 100 is shown as 100, the top of the field's range. Nothing is sent for
    // it until the user changes the field.
    int screening = std::min<int>(style.screening, 100);
    ImGui::SetNextItemWidth(kScreeningWidth);
    // True in each frame that alters the value, so one long drag can ask for several changes.
    // AlwaysClamp extends the limits to numbers typed into the field.
    if (ImGui::DragInt("##pstyle_screening", &screening, 1.0f, 0, 100, "%d %%",
                       ImGuiSliderFlags_AlwaysClamp))
        pending.set(table.name, style.name, "screening", std::clamp(screening, 0, 100));
    control::record_last_item("Screening of " + style.name, "field", std::nullopt);

    ImGui::TableNextColumn();
    linetype_cell(table, style, linetypes, pending);

    ImGui::TableNextColumn();
    lineweight_cell(table, style, pending);

    // This seventh cell must agree with the column count and the blank heading in grid, which test
    // the same kind.
    if (table.kind == PlotStyleKind::named) {
        ImGui::TableNextColumn();
        // The style "Normal", in any ASCII case, keeps a greyed button and so cannot be removed
        // from here.
        ImGui::BeginDisabled(ascii_iequal(style.name, "Normal"));
        if (ImGui::Button(i18n::shown(tr("Remove")).c_str()))
            pending.manager({{"action", "set"}, {"name", table.name}, {"removeStyle", style.name}});
        ImGui::EndDisabled();
        control::record_last_item("Remove " + style.name, "button", std::nullopt);
    }
    ImGui::PopID();
}

void grid(const PlotStyleTable& table, const std::vector<std::string>& linetypes,
          const theme::Tokens& tokens, Pending& pending) {
    // Decides both the number of columns and the blank heading above the Remove buttons, so the
    // two cannot disagree.
    const bool named = table.kind == PlotStyleKind::named;
    // Half the spacing on each side of a cell: 12 points between columns,
    // 4 between rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 2.0f));
    // As wide as its columns, not the room the scrolling area has, so that
    // the area (and the window) learn how wide the rows are.
    if (ImGui::BeginTable("pstyle_grid", named ? 7 : 6,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit |
                              ImGuiTableFlags_NoHostExtendX)) {
        // A plain row: the toolkit sizes columns by their cells, not by
        // header rows.
        ImGui::TableNextRow();
        heading(tr("Plot style"), tokens);
        heading(tr("Color"), tokens);
        heading(tr("Grayscale"), tokens);
        heading(tr("Screening"), tokens);
        heading(tr("Linetype"), tokens);
        heading(tr("Lineweight"), tokens);
        if (named) ImGui::TableNextColumn();
        // Only the rows in view are drawn: a colour-dependent table has 255.
        ImGuiListClipper clipper;
        // The clipper works out positions from one row height, so all style rows must be equally
        // tall. The heading row is drawn before this and is not counted.
        clipper.Begin(static_cast<int>(table.styles.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                style_row(table, table.styles[static_cast<std::size_t>(i)], linetypes, pending);
        ImGui::EndTable();
    }
    // Outside the test on purpose: the style variable was pushed before BeginTable and must be
    // popped even when the table is not drawn.
    ImGui::PopStyleVar();
}

void new_style_row(const PlotStyleTable& table, std::string& text, Pending& pending) {
    label(tr("New style"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kNewStyleWidth);
    ImGui::InputText("##pstyle_new", &text);
    control::record_last_item("pstyle_new", "field", std::nullopt);
    ImGui::SameLine();
    // Only the name sent is trimmed, while the field keeps what was typed: "  Wall " adds "Wall".
    // A text of blanks alone leaves Add greyed.
    const std::string trimmed(zendral_base::utf8::trim(text));
    if (button(tr("Add"), !trimmed.empty())) {
        pending.manager({{"action", "set"}, {"name", table.name}, {"style", {{"name", trimmed}}}});
        // The field empties at the click, before the command has run, so the text is gone whatever
        // the command answers.
        text.clear();
    }
}

// --- The window's body ---

void table_row(const std::vector<std::string>& names, const std::string& sel, bool own,
               bool resolved, std::optional<std::string>& picked, Pending& pending) {
    label(tr("Plot style table"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(names::face_width(names, sel, kTableComboWidth));
    const bool opened = names::begin_combo("##pstyle_table", sel);
    control::record_last_item("pstyle_table", "combo", std::nullopt);
    if (opened) {
        // Choosing a table sends no command. The choice goes into `picked`, and the rest of this
        // frame still shows `sel`, so the grid and the buttons agree on one table.
        for (const std::string& name : names)
            if (entry(name, ascii_iequal(name, sel))) picked = name;
        names::end_combo();
    }
    ImGui::SameLine();
    if (button(tr("Copy"), resolved))
        pending.manager({{"action", "new"}, {"name", copy_name(sel)}, {"from", sel}});
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip(
            "%s", i18n::shown(tr("Keep an editable copy of this table in the drawing")).c_str());
    ImGui::SameLine();
    if (button(tr("New CTB"))) pending.manager({{"action", "new"}, {"name", "new.ctb"}});
    ImGui::SameLine();
    if (button(tr("New STB"))) pending.manager({{"action", "new"}, {"name", "new.stb"}});
    ImGui::SameLine();
    // Only a table the drawing holds can be deleted. If its name is then no longer listed,
    // selection moves on to the layout's table or the first name.
    if (button(tr("Delete"), own)) pending.manager({{"action", "delete"}, {"name", sel}});
}

void layout_row(const LayoutRow& layout, const std::string& sel, const theme::Tokens& tokens,
                Pending& pending) {
    // "None" names no table in every language.
    const std::string table = layout.table.empty() ? std::string("None") : layout.table;
    ImGui::AlignTextToFramePadding();
    coloured(i18n::format("Layout {name}: {table}", {{"name", layout.name}, {"table", table}}),
             tokens.text_dim);
    ImGui::SameLine();
    // Greyed when no table is selected or the layout already uses this one, so a click never asks
    // for what is already so.
    if (button(tr("Use for this layout"), !sel.empty() && !ascii_iequal(sel, layout.table)))
        pending.ask("pagesetup", {{"layout", layout.name}, {"plotStyleTable", sel}});
    ImGui::SameLine();
    bool display = layout.display;
    const std::string shown = tr("Display plot styles");
    if (ImGui::Checkbox(i18n::shown(shown).c_str(), &display))
        pending.ask("pagesetup", {{"layout", layout.name}, {"displayPlotStyles", display}});
    control::record_last_item(shown, "checkbox", display);
}

// The scrolling area's height: the grid's own, at most 300 points.
float rows_height(std::size_t rows) {
    // The 4 points are the cell padding of 2 above and below that grid sets, so the two must
    // change together. With a frame height of 21 and a window padding of 8, 3 styles need 25 * 4 +
    // 16 = 116 points, while 11 need 316 and get 300.
    const float row = ImGui::GetFrameHeight() + 4.0f;
    const float wanted = row * static_cast<float>(rows + 1) + ImGui::GetStyle().WindowPadding.y * 2;
    return std::min(kRowsMaxHeight, wanted);
}

// `rows_reach`: the screen x the rows of styles reach, beside the window's.
void body(const zendral_engine::DocState& doc, Pending& pending, float& rows_reach) {
    // The caller must have checked that the document has a drawing, as window does.
    const Drawing& drawing = *doc.drawing;
    Remembered& held = remembered();
    const theme::Tokens tokens = theme::Tokens::get();

    const std::vector<std::string> names = ps::plot_style_table_names(drawing);
    const std::optional<LayoutRow> layout = current_layout(drawing, doc.layout);
    const std::string sel = selection(held.sel, layout, names);
    const std::optional<PlotStyleTable> table =
        sel.empty() ? std::nullopt : ps::plot_style_table(drawing, sel);
    // Tells the drawing's own tables from built-in ones, since `names` may hold both. It enables
    // Delete and hides the note about built-in tables.
    const bool own = std::any_of(drawing.plot_style_tables.begin(),
                                 drawing.plot_style_tables.end(),
                                 [&](const PlotStyleTable& t) { return ascii_iequal(t.name, sel); });

    std::optional<std::string> picked;
    table_row(names, sel, own, table.has_value(), picked, pending);
    if (layout) layout_row(*layout, sel, tokens, pending);
    ImGui::Separator();

    if (!table) {
        label(tr("No plot style tables."));
    } else {
        if (!table->description.empty()) coloured(table->description, tokens.text_dim);
        if (!own)
            coloured(tr("A built-in table: editing it keeps an edited copy in the drawing."),
                     tokens.text_muted);
        const std::vector<std::string> linetypes = linetype_names(drawing);
        if (ImGui::BeginChild("pstyle_rows", ImVec2(0.0f, rows_height(table->styles.size())),
                              false, ImGuiWindowFlags_HorizontalScrollbar)) {
            grid(*table, linetypes, tokens, pending);
            // Read while the child is still the current window. When the child is not drawn, the
            // value stays 0 and window adds nothing for it.
            rows_reach = managers::contents_reach();
        }
        // The toolkit wants EndChild after every BeginChild, even one that returned false, unlike
        // EndTable and end_combo.
        ImGui::EndChild();
        if (table->kind == PlotStyleKind::named) {
            ImGui::Separator();
            new_style_row(*table, held.new_style, pending);
        }
    }
    // Stored even when nothing was picked, which fixes the first choice. From then on, a change of
    // layout tab does not change the table shown as long as its name stays listed.
    held.sel = picked ? *picked : sel;
}

} // namespace

std::optional<LayoutRow> current_layout(const Drawing& drawing,
                                        const std::optional<std::string>& tab) {
    if (!tab) return std::nullopt;
    // The first layout that matches wins. The row holds copies of its texts, so it does not depend
    // on the layout list afterwards.
    for (const zendral_model::Layout& l : drawing.layouts)
        if (ascii_iequal(l.name, *tab))
            return LayoutRow{l.name, l.page.plotStyleTable, l.page.showPlotStyles};
    return std::nullopt;
}

std::string selection(const std::optional<std::string>& remembered,
                      const std::optional<LayoutRow>& layout,
                      const std::vector<std::string>& names) {
    // The empty text that body stores when there are no tables is handled like any name not listed
    // and falls through to the next choice.
    if (remembered && listed(names, *remembered)) return *remembered;
    if (layout && !layout->table.empty()) {
        for (const std::string& name : names)
            if (ascii_iequal(name, layout->table)) return layout->table;
    }
    return names.empty() ? std::string() : names.front();
}

std::string copy_name(std::string_view table) {
    // Only the last dot counts. A name that starts with its only dot has an empty stem, so ".ctb"
    // gives "-copy".
    const std::size_t dot = table.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? table : table.substr(0, dot);
    return std::string(stem) + "-copy";
}

std::vector<std::string> linetype_names(const Drawing& drawing) {
    std::vector<std::string> out;
    for (const zendral_model::Linetype& lt : drawing.linetypes)
        if (!ascii_iequal(lt.name, "ByLayer") && !ascii_iequal(lt.name, "ByBlock"))
            out.push_back(lt.name);
    return out;
}

std::uint16_t hundredths(double mm) {
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    // Infinities give 0 as well, not the upper limit.
    if (!std::isfinite(mm)) return 0;
    // Rounding matters because a product can fall just short: 0.29 * 100 is slightly under 29 in
    // doubles, and cutting off the fraction would give 28.
    const double rounded = std::round(mm * 100.0); // halves away from zero
    // The limit is applied before the conversion, which is undefined for values out of range: 700
    // mm gives 70000 and is kept as 65535.
    return static_cast<std::uint16_t>(std::clamp(rounded, 0.0, 65535.0));
}

std::string lineweight_text(std::uint16_t hundredths) {
    char buf[32];
    // The remainder is padded to two digits, so 9 reads "0.09 mm" and not "0.9 mm". The longest
    // result, "655.35 mm", fits the buffer easily.
    std::snprintf(buf, sizeof buf, "%u.%02u mm", static_cast<unsigned>(hundredths / 100),
                  static_cast<unsigned>(hundredths % 100));
    return buf;
}

std::string hex(zendral_color::Rgb colour) {
    // Exactly enough for "#", six digits and the closing null, given channels of one byte: (255,
    // 0, 10) gives "#ff000a".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return buf;
}

std::optional<Request> window(const zendral_engine::Session& session, bool& open) {
    std::optional<Request> request;
    Pending pending{request};
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Applies only the first time the window appears in a run, as its settings are not saved.
    // After that the user's size stands.
    ImGui::SetNextWindowSize(ImVec2(760.0f, 460.0f), ImGuiCond_FirstUseEver);
    // The id stays the English title, so the window keeps its place when
    // the interface language changes.
    const std::string title = tr("Plot Style Manager") + "###Plot Style Manager";
    // Must come before Begin, as it acts on the window about to open. The name given here is the
    // same one passed to keep_window_fit below.
    managers::fit_next_window("Plot Style Manager");
    if (ImGui::Begin(i18n::shown(title).c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
        // A session that has no state to give is treated like one without a drawing.
        const auto state = session.state();
        const zendral_engine::DocState* doc = state ? *state : nullptr;
        float rows_reach = 0.0f;
        if (doc == nullptr || !doc->drawing)
            managers::no_drawing();
        else
            body(*doc, pending, rows_reach);
        // The scrolling rows hide their width from the window: it is added.
        if (rows_reach > 0.0f) rows_reach += ImGui::GetStyle().WindowPadding.x;
        managers::keep_window_fit("Plot Style Manager", rows_reach);
    }
    // Called even when Begin returned false, for example for a collapsed window, because the
    // toolkit requires the pair.
    ImGui::End();
    return request;
}

void dialog(CadApp& app, bool& open) {
    // The reply is not read: the runner echoes messages and errors, and the
    // next frame shows the drawing as the command left it.
    if (auto r = window(app.session, open)) (void)app.run(r->command, r->args.get());
}

} // namespace zendral_ui::plotstyles
