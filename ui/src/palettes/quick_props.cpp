// Quick Properties: the model it shows for a selection, its placement next to
// the pointer, its window and rows, and the commands its edits become.
#include "palettes/quick_props.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "../chrome/names.hpp"
#include "chrome/chrome.hpp"
#include "dialogs/expr_field.hpp"
#include "i18n/rtl.hpp"
#include "layers/colour_picker.hpp"
#include "palette_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_ui::quick {

namespace {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;
using zendral_color::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using Form = QpRow::Form;

// Factor from the radians stored in entities to the degrees shown: pi / 2 becomes 90.
constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr float kQpFieldWidth = 150.0f;
constexpr float kQpMinColumn = 80.0f;
constexpr float kQpCellPadding = 5.0f;

QpRow qp_number(const char* label, const char* name, const char* key, double value) {
    return {Form::Number, label, name, key, value, palettes::four_decimals(value)};
}

// Name and key stay empty because this form never builds a field id or an edit.
QpRow qp_read_only(const char* label, std::string text) {
    return {Form::ReadOnly, label, "", "", 0.0, std::move(text)};
}

QpRow qp_text(const char* label, const char* name, const char* key, std::string text) {
    return {Form::Text, label, name, key, 0.0, std::move(text)};
}

// Returns null for a handle that no longer names an object. The pointer is owned by the drawing.
const Entity* qp_find(const Drawing& drawing, Handle h) {
    const zendral_model::EntityPtr* found = drawing.entity(h);
    return found != nullptr && *found ? found->get() : nullptr;
}

template <class Table>
std::vector<std::string> qp_names(const Table& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

// Two hashes with different seeds, so that two selections practically never
// share a window.
std::string qp_identity(const std::vector<std::string>& handles) {
    ImGuiID a = ImHashStr("quick_properties");
    ImGuiID b = ImHashStr("qp_selection");
    for (const std::string& s : handles) {
        // Each handle is hashed with the previous result as seed, so the order of the selection
        // counts. The length includes the terminating zero, which keeps "1", "23" apart from "12",
        // "3".
        a = ImHashStr(s.c_str(), s.size() + 1, a);
        b = ImHashStr(s.c_str(), s.size() + 1, b);
    }
    // Two 32-bit hashes make 16 hexadecimal digits and a terminator, which fit in 24 bytes.
    char buf[24];
    ImFormatString(buf, sizeof buf, "%08X%08X", a, b);
    return buf;
}

// The model, worked out again only when the document state or the selection
// changed.
struct HeldQp {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    // Only compared with the current drawing's address, never dereferenced, so it may outlive the
    // drawing it came from.
    const void* drawing = nullptr;
    std::vector<Handle> selection;
    QpModel model;
    bool built = false;
    std::uint64_t builds = 0;
};

// The returned reference points into the held state. A later call with another document, revision,
// drawing or selection overwrites it, so callers finish with the model before they run commands.
const QpModel& qp_model_for(const zendral_engine::DocState& doc) {
    HeldQp& held = palettes::detail::held<HeldQp>();
    const void* drawing = doc.drawing.get();
    if (!held.built || held.doc != doc.id || held.revision != doc.revision ||
        held.drawing != drawing || held.selection != doc.selection) {
        held.model = qp_model(*doc.drawing, doc.selection);
        held.doc = doc.id;
        held.revision = doc.revision;
        held.drawing = drawing;
        held.selection = doc.selection;
        held.built = true;
        ++held.builds;
    }
    return held.model;
}

// The pending edit of the frame: the last row to commit wins.
struct QpEdit {
    std::string key;
    json value;
};

// Starts a new table row and leaves the cursor in the value column; the caller draws the value
// next.
void qp_label_cell(const std::string& label) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Lowers the label to the text line of the framed field beside it.
    ImGui::AlignTextToFramePadding();
    const theme::Tokens t = theme::Tokens::get();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(t.text_dim)));
    ImGui::TextUnformatted(i18n::shown(label).c_str());
    ImGui::PopStyleColor();
    ImGui::TableNextColumn();
}

// A plain text recorded for the control channel under an id of its own.
void qp_record_text(std::string_view row, std::string_view text) {
    // Plain text has no ImGui id, so one is made from the row name, while the rectangle is that of
    // the last item. It must therefore be called directly after the text is drawn.
    ImGuiContext* g = ImGui::GetCurrentContext();
    const control::WidgetRegion region = control::current_region();
    control::WidgetItem item;
    const std::string id = "qp_ro_" + std::string(row);
    item.id = ImGui::GetID(id.c_str());
    const ImRect& r = g->LastItemData.Rect;
    item.rect = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
    control::record_widget(region, item, text, "text", std::nullopt);
}

bool qp_item(const std::string& label, bool selected) {
    const bool clicked = names::selectable(label, selected);
    control::record_last_item(label, "item", selected);
    return clicked;
}

// A name as the list shows it: "ByLayer" and "ByBlock" are words of the
// interface, every other name is the drawing's own.
std::string qp_shown_name(const std::string& name) {
    // Only the shown text is translated. Comparisons and commands keep using the stored name.
    return name == "ByLayer" || name == "ByBlock" ? tr(name) : name;
}

// A combo box of names, written as stored but for the interface's own
// words; the name clicked, as stored.
std::optional<std::string> qp_combo(const char* id, const std::string& row,
                                    const std::string& current,
                                    const std::vector<std::string>& names) {
    const std::string shown = qp_shown_name(current);
    ImGui::SetNextItemWidth(kQpFieldWidth);
    const bool listing = names::begin_combo(id, shown);
    // Recorded before the early return, so a closed combo is listed too.
    control::record_last_item(row, "combo", std::nullopt);
    if (!listing) return std::nullopt;
    std::optional<std::string> picked;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index keeps entries apart even when two of them show the same text.
        ImGui::PushID(static_cast<int>(i));
        if (qp_item(qp_shown_name(names[i]), names[i] == current)) picked = names[i];
        ImGui::PopID();
    }
    // Reached only when begin_combo returned true, as ImGui's begin and end pair for combos
    // requires.
    names::end_combo();
    return picked;
}

// The identity gives every selection its own field ids, so text half typed for one object does not
// turn up in the same field of another.
std::string qp_field_id(const QpModel& m, const QpRow& row) {
    return "qp_" + row.name + "_" + m.identity;
}

} // namespace

// --- The model ---

std::vector<QpRow> geometry_rows(const zendral_model::EntityKind& kind) {
    using namespace zendral_model;
    // The kind id picks the type asked for in each case, which is why the result of get is
    // dereferenced without a null test. Angles leave here in degrees, and row order is display
    // order.
    switch (kind.id()) {
    case KindId::Line: {
        const Line& l = *kind.get<Line>();
        const double dx = l.b.x - l.a.x;
        const double dy = l.b.y - l.a.y;
        // A line from (0, 0) to (3, 4) has length 5.
        return {qp_number("Length", "len", "length", std::hypot(dx, dy)),
                qp_number("Angle", "ang", "angle", palettes::line_direction(dx, dy) * kDegrees)};
    }
    case KindId::Circle: {
        const Circle& c = *kind.get<Circle>();
        // Radius and diameter are two editable views of one stored value: radius 2 shows diameter
        // 4 and area 12.5664. The area is computed for display and has no key to set it by.
        return {qp_number("Center X", "cx", "cx", c.center.x),
                qp_number("Center Y", "cy", "cy", c.center.y),
                qp_number("Radius", "r", "radius", c.radius),
                qp_number("Diameter", "d", "diameter", 2.0 * c.radius),
                qp_read_only("Area",
                             palettes::four_decimals(std::numbers::pi * c.radius * c.radius))};
    }
    case KindId::Arc: {
        const Arc& a = *kind.get<Arc>();
        return {qp_number("Radius", "r", "radius", a.radius),
                qp_number("Start angle", "sa", "startAngle", a.start * kDegrees),
                qp_number("End angle", "ea", "endAngle", a.end * kDegrees)};
    }
    case KindId::LwPolyline: {
        const LwPolyline& p = *kind.get<LwPolyline>();
        const zendral_geom::Polyline path{p.vertices, p.closed};
        std::vector<QpRow> rows = {qp_read_only("Length", palettes::four_decimals(path.len()))};
        // An open polyline gets no area row. The absolute value makes the figure independent of
        // the direction in which the vertices run.
        if (p.closed) rows.push_back(qp_read_only("Area", palettes::four_decimals(std::abs(path.area()))));
        rows.push_back(qp_number("Global width", "w", "width", p.const_width));
        return rows;
    }
    case KindId::Text: {
        const Text& t = *kind.get<Text>();
        return {qp_text("Contents", "txt", "text", t.value),
                qp_number("Height", "h", "height", t.height),
                qp_number("Rotation", "rot", "rotation", t.rotation * kDegrees)};
    }
    case KindId::MText: {
        const MText& t = *kind.get<MText>();
        return {qp_text("Contents", "mtxt", "text", t.contents),
                qp_number("Text height", "h", "height", t.height)};
    }
    case KindId::Insert: {
        const Insert& i = *kind.get<Insert>();
        // The row shows the X scale only.
        return {qp_read_only("Name", i.block),
                qp_number("Rotation", "rot", "rotation", i.rotation * kDegrees),
                qp_number("Scale", "sc", "scale", i.scale.x)};
    }
    case KindId::Dimension:
        return {qp_text("Text override", "dt", "textOverride", kind.get<Dimension>()->text)};
    // Other kinds have no geometry rows; the window still offers colour, layer and linetype for
    // them.
    default:
        return {};
    }
}

// Compares every object found with the first one in a single pass. A flag that turns false stays
// false, so one differing object is enough to mark a property as varying.
QpModel qp_model(const Drawing& drawing, const std::vector<Handle>& selection) {
    QpModel m;
    m.layers = qp_names(drawing.layers);
    m.linetypes = qp_names(drawing.linetypes);
    m.handles.reserve(selection.size());
    const Entity* first = nullptr;
    bool same_kind = true;
    bool same_color = true;
    bool same_layer = true;
    bool same_linetype = true;
    for (Handle h : selection) {
        // Stale handles are kept here, so they count for the identity and are sent with edits, but
        // they do not raise found.
        m.handles.push_back(h.hex());
        const Entity* e = qp_find(drawing, h);
        if (e == nullptr) continue;
        ++m.found;
        if (first == nullptr) {
            first = e;
            continue;
        }
        same_kind = same_kind && e->kind.id() == first->kind.id();
        same_color = same_color && e->common.color == first->common.color;
        same_layer = same_layer && e->common.layer == first->common.layer;
        same_linetype = same_linetype && e->common.linetype == first->common.linetype;
    }
    m.identity = qp_identity(m.handles);
    // With nothing found the model still carries the names, handles and identity; found stays 0,
    // and quick_properties then draws no window.
    if (first == nullptr) return m;
    if (same_kind) m.kind = first->kind.type_name();
    if (same_color) m.color = first->common.color;
    // Layer and linetype need a marker text because the combo shows a string; the colour uses an
    // empty optional for the same case.
    m.layer = same_layer ? first->common.layer : std::string(palettes::kVaries);
    m.linetype = same_linetype ? first->common.linetype : std::string(palettes::kVaries);
    // Counts objects found, not handles: one live and one stale handle still give a single object
    // with rows.
    if (m.found == 1) {
        m.single = first->kind;
        m.rows = geometry_rows(first->kind);
    }
    return m;
}

std::string qp_title(const QpModel& m) {
    // One object shows its kind without a count. Three lines give "Line (3)", and five objects of
    // mixed kinds give "All (5)", each with the word translated.
    if (m.found == 1 && !m.kind.empty()) return tr(m.kind);
    const std::string count = " (" + std::to_string(m.found) + ")";
    return tr(m.kind.empty() ? std::string_view("All") : std::string_view(m.kind)) + count;
}

std::vector<std::string> linetype_entries(const std::vector<std::string>& linetypes) {
    std::vector<std::string> out = {"ByLayer", "ByBlock"};
    // The comparison is exact, so a table name in another case, such as "BYLAYER", stays in the
    // list as an entry of its own.
    for (const std::string& name : linetypes)
        if (name != "ByLayer" && name != "ByBlock") out.push_back(name);
    return out;
}

std::optional<double> read_number(std::string_view text) {
    std::optional<double> v = zendral_engine::units::parse_distance(text);
    if (!v) v = zendral_model::parse_decimal_f64(zendral_base::utf8::trim(text));
    // Infinity and NaN are refused here because JSON has no number for them.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

QpPoint placement(const canvas::Rect& r, std::optional<QpPoint> pointer) {
    const float cx = (r.min_x + r.max_x) / 2.0f;
    const float cy = (r.min_y + r.max_y) / 2.0f;
    QpPoint p{cx, cy};
    // The edges count as inside, so a pointer exactly on the border is still used.
    if (pointer && pointer->x >= r.min_x && pointer->x <= r.max_x && pointer->y >= r.min_y &&
        pointer->y <= r.max_y)
        p = *pointer;
    // In an 800 by 600 rectangle a pointer at (700, 100) gives x = min(728, 530) = 530 and y =
    // min(128, 400) = 128. The maximum is applied last: a rectangle 200 wide starting at 0 would
    // give -70, which is raised to 0.
    return {std::max(std::min(p.x + kQpOffset, r.max_x - kQpKeepWidth), r.min_x),
            std::max(std::min(p.y + kQpOffset, r.max_y - kQpKeepHeight), r.min_y)};
}

const QpState* held_qp_state() {
    return palettes::detail::held_if_any<QpState>();
}

std::uint64_t qp_model_builds() {
    const HeldQp* held = palettes::detail::held_if_any<HeldQp>();
    // A plain read that reports 0 while no model has been held yet.
    return held != nullptr ? held->builds : 0;
}

// --- The window ---

namespace {

bool qp_wanted(const CadApp& app) {
    const zendral_engine::Session& s = app.session;
    // Besides the mode and a selection, this asks that no command is running, the start page is
    // not shown and the quick select dialog is not open.
    return s.settings.qpmode && !s.selection_empty() && !s.running &&
           !chrome::shows_start_page(app) && app.ui_state.dialog != std::string("qselect");
}

// The reference rectangle: the canvas of this frame, else 800 × 600.
canvas::Rect qp_reference(const CadApp& app) {
    if (app.canvas.shown) return app.canvas.rect;
    return {0.0f, 0.0f, 800.0f, 600.0f};
}

std::optional<QpPoint> qp_pointer() {
    // Without a usable mouse position ImGui holds an extreme negative one; none is returned so
    // that placement falls back to the centre.
    if (!ImGui::IsMousePosValid()) return std::nullopt;
    const ImVec2 p = ImGui::GetIO().MousePos;
    return QpPoint{p.x, p.y};
}

void qp_number_row(const QpModel& m, const QpRow& row, std::optional<QpEdit>& edit) {
    const std::string label = tr(row.label);
    qp_label_cell(label);
    const auto typed = parametric::expr_field(qp_field_id(m, row), row.text);
    control::record_last_item(label, "field", std::nullopt);
    if (!typed) return;
    // A text that reads as no finite number is dropped: the field shows the
    // stored value again.
    if (const auto v = read_number(*typed)) edit = QpEdit{row.key, json(*v)};
}

// The typed text is sent as it stands, so an emptied field is an edit to an empty string, unlike a
// number row, which drops what it cannot read.
void qp_text_row(const QpModel& m, const QpRow& row, std::optional<QpEdit>& edit) {
    const std::string label = tr(row.label);
    qp_label_cell(label);
    const auto typed = parametric::expr_field(qp_field_id(m, row), row.text);
    control::record_last_item(label, "field", std::nullopt);
    if (typed) edit = QpEdit{row.key, json(*typed)};
}

void qp_read_only_row(const QpRow& row) {
    const std::string label = tr(row.label);
    qp_label_cell(label);
    ImGui::TextUnformatted(row.text.c_str());
    // Listed with its label, for example "Area: 12.5664", since the text has no widget of its own
    // to carry the value.
    qp_record_text(row.label, label + ": " + row.text);
}

// Measures the translated labels, with kQpMinColumn as the least width. The window width and the
// table column both use this result and so agree.
float qp_label_width(const QpModel& m) {
    float widest = kQpMinColumn;
    for (const char* english : {"Color", "Layer", "Linetype"})
        widest = std::max(widest, ImGui::CalcTextSize(tr(english).c_str()).x);
    for (const QpRow& row : m.rows)
        widest = std::max(widest, ImGui::CalcTextSize(tr(row.label).c_str()).x);
    return widest;
}

// All rows write to the same optional, so if two commit in one frame the lower one replaces the
// upper.
void qp_rows(const QpModel& m, std::optional<QpEdit>& edit) {
    const std::string color_label = tr("Color");
    qp_label_cell(color_label);
    // Differing colours are shown as ByLayer, because the button needs some colour to display.
    // Nothing is written unless the button returns one.
    const Color shown_color = m.color.value_or(Color(Color::ByLayer{}));
    if (auto c = layers::color_button("qp_color_" + m.identity, shown_color, true, kQpFieldWidth))
        edit = QpEdit{"color", json(c->name())};

    const std::string layer_label = tr("Layer");
    qp_label_cell(layer_label);
    // The combo id is the same for every selection; the window id around it, which contains the
    // identity, tells them apart.
    if (auto name = qp_combo("##qp_layer", layer_label, m.layer, m.layers))
        edit = QpEdit{"layer", json(*name)};

    const std::string linetype_label = tr("Linetype");
    qp_label_cell(linetype_label);
    if (auto name = qp_combo("##qp_lt", linetype_label, m.linetype, linetype_entries(m.linetypes)))
        edit = QpEdit{"linetype", json(*name)};

    for (const QpRow& row : m.rows) {
        // The English label is the scope, so ids survive a change of interface language.
        ImGui::PushID(row.label.c_str());
        switch (row.form) {
        case Form::Number: qp_number_row(m, row, edit); break;
        case Form::Text: qp_text_row(m, row, edit); break;
        case Form::ReadOnly: qp_read_only_row(row); break;
        }
        ImGui::PopID();
    }
}

} // namespace

// Runs once per frame in a fixed order: decide whether to show, find the position, fetch the
// model, draw, store the placement, then run commands. Commands come last because doc, selection
// and m are references that a command may invalidate.
void quick_properties(CadApp& app) {
    // 1-2. Hidden: the next showing is placed anew.
    if (!qp_wanted(app)) {
        // Cleared only if something was placed, so a hidden window does not rewrite the state in
        // every frame.
        if (const QpState* st = held_qp_state(); st != nullptr && !st->placed_for.empty())
            palettes::detail::held<QpState>() = QpState{};
        return;
    }
    if (!app.session.has_document()) return;
    const zendral_engine::DocState& doc = app.session.docs[app.session.current];
    const std::vector<Handle>& selection = doc.selection;

    // 3. Where the window goes: kept while the selection is the one placed for.
    const QpState* st = held_qp_state();
    QpPoint pos;
    if (st != nullptr && st->pos && st->placed_for == selection)
        pos = *st->pos;
    else
        pos = placement(qp_reference(app), qp_pointer());

    // 4-6.
    const QpModel& m = qp_model_for(doc);
    // A selection made up only of stale handles ends here, before any placement is stored.
    if (m.found == 0) return;
    std::optional<QpEdit> edit;
    bool close = false;

    // 7. The window, its id new for every selection.
    const std::string title = qp_title(m) + "###quick_properties_" + m.identity;
    // Applied only when the window appears, so the user can drag it afterwards. A new selection
    // changes the id after "###" and so counts as a new window, while the title text before it can
    // change freely.
    ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y), ImGuiCond_Appearing);
    // As wide as its grid, so that no language's labels push the value
    // column's drop-down arrows past the window's edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Two columns with padding on both sides make four paddings. With the least label width the
    // grid is 80 + 150 + 20 = 250, and a window padding of 8 makes the window 266 wide.
    const float grid = qp_label_width(m) + kQpFieldWidth + 4.0f * kQpCellPadding;
    // A height of 0 lets ImGui fit the window to its rows.
    ImGui::SetNextWindowSize(ImVec2(std::max(kQpWidth, grid + 2.0f * style.WindowPadding.x), 0.0f));
    if (ImGui::Begin(i18n::shown(title).c_str(), nullptr,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing)) {
        // Pushed before BeginTable, which takes the cell padding for the whole table, and popped
        // after EndTable.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kQpCellPadding, 2.0f));
        if (ImGui::BeginTable("qp_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
            ImGui::TableSetupColumn("##qp_label", ImGuiTableColumnFlags_WidthFixed, qp_label_width(m));
            ImGui::TableSetupColumn("##qp_value", ImGuiTableColumnFlags_WidthFixed, kQpFieldWidth);
            qp_rows(m, edit);
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();

        const std::string label = tr("Close");
        if (ImGui::Button(i18n::shown(label).c_str())) close = true;
        control::record_last_item(label, "button", std::nullopt);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", i18n::shown(tr("Turn Quick Properties off (QPMODE)")).c_str());
    }
    // Called whatever Begin returned, as ImGui requires even for a collapsed or clipped window.
    ImGui::End();

    QpState& kept = palettes::detail::held<QpState>();
    if (kept.placed_for != selection) kept.placed_for = selection;
    // Stores the computed position, not one the user dragged the window to.
    kept.pos = pos;

    // The rows are done with the model; running may replace it.
    std::optional<json> args;
    if (edit) {
        // Copies the handles out of the model, so the arguments no longer depend on it when the
        // command runs. A radius edit on one object becomes an object with "handles" and "radius".
        args = json{{"handles", m.handles}, {edit->key, std::move(edit->value)}};
        // A circle's centre rows use the keys cx and cy, which stand for one `center` property, so
        // the arguments are rewritten with the circle at hand. This happens before the run, while
        // the model still holds that circle.
        if (const auto* circle = m.single ? m.single->get<zendral_model::Circle>() : nullptr)
            palettes::rewrite_circle_center(*args, *circle);
    }
    if (args) (void)app.run("properties.set", *args);
    // Runs after the edit, so a value committed in the same frame as the click on Close is still
    // sent.
    if (close) (void)app.run("qpmode", json{{"on", false}});
}

} // namespace zendral_ui::quick
