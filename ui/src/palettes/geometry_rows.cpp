#include "zendral_ui/palettes/geometry_rows.hpp"

#include <imgui.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "palettes/patterns.hpp"
#include "palettes/pick_menu.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/general_rows.hpp"
#include "zendral_ui/palettes/properties.hpp"
#include "zendral_ui/palettes/property_rows.hpp"

namespace zendral_ui::palettes {

using chrome::detail::tr;
using nlohmann::json;
using zendral_base::JsonBox;

namespace {

GeometryRow read_only_row(std::string label, std::string text) {
    GeometryRow r;
    r.label = std::move(label);
    r.text = std::move(text);
    return r;
}

GeometryRow edited_row(std::string label, std::string text, GeometryEditor editor, std::string key,
                       std::string salt = {}) {
    GeometryRow r = read_only_row(std::move(label), std::move(text));
    r.editor = editor;
    r.key = std::move(key);
    r.salt = std::move(salt);
    return r;
}

// One coordinate of a line's end point; `key` is "start" or "end".
GeometryRow coordinate_row(std::string label, std::string key, std::string salt,
                           const zendral_geom::Vec3& p, int axis, UnitPair units) {
    const double value = axis == 0 ? p.x : p.y;
    GeometryRow r =
        edited_row(std::move(label),
                   zendral_engine::units::format_distance(value, units.units, units.precision),
                   GeometryEditor::Coordinate, std::move(key), std::move(salt));
    r.point = {p.x, p.y};
    r.axis = axis;
    return r;
}

void append_number_rows(std::vector<GeometryRow>& out, const zendral_model::EntityKind& kind,
                        UnitPair units) {
    for (NumberRow& n : number_rows(kind, units))
        out.push_back(edited_row(std::move(n.label), std::move(n.text), GeometryEditor::Number,
                                 std::move(n.key)));
}

// A number as JSON; null when it is not finite.
json finite_or_null(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// The edit buffer's name of a row of this selection.
std::string buffer_id(std::string_view salt, const std::vector<std::string>& handles) {
    std::string out(salt);
    for (const std::string& h : handles) {
        out += ':';
        out += h;
    }
    return out;
}

void set_arguments(RowFrame& frame, std::string_view key, json value) {
    frame.pending.arguments = row_arguments(frame.model.handles, key, JsonBox(std::move(value)));
}

// The row's editor, in the row's line after its label.
void geometry_editor(const GeometryRow& row, RowFrame& frame) {
    const std::vector<std::string>& handles = frame.model.handles;
    switch (row.editor) {
    case GeometryEditor::Number:
        break; // a whole row of its own, drawn by the caller
    case GeometryEditor::ReadOnly:
        read_only(row.text);
        break;
    case GeometryEditor::Coordinate:
        if (auto typed = edit_field(buffer_id(row.salt, handles), row.text)) {
            if (const auto v = zendral_engine::units::parse_distance(*typed)) {
                json point =
                    json::array({finite_or_null(row.point[0]), finite_or_null(row.point[1])});
                point[static_cast<std::size_t>(row.axis)] = finite_or_null(*v);
                set_arguments(frame, row.key, std::move(point));
            } else {
                frame.pending.bad_text = *typed;
            }
        }
        break;
    case GeometryEditor::Text:
        if (auto typed = edit_field(buffer_id(row.salt, handles), row.text))
            set_arguments(frame, row.key, json(*typed));
        break;
    case GeometryEditor::Closed: {
        bool closed = row.checked;
        const std::string caption = tr(row.text) + "###closed";
        if (ImGui::Checkbox(i18n::shown(caption).c_str(), &closed))
            set_arguments(frame, row.key, json(closed));
        control::record_last_item(detail::listed_label(row.text), "checkbox", row.checked);
        break;
    }
    case GeometryEditor::DimStyle:
        if (auto picked = pick_menu(row.text, frame.model.dim_styles))
            set_arguments(frame, row.key, json(*picked));
        break;
    case GeometryEditor::Pattern:
        if (begin_menu_button(row.text)) {
            if (auto picked = patterns::menu(row.text)) {
                set_arguments(frame, row.key, json(*picked));
                ImGui::CloseCurrentPopup();
            }
            end_menu_button();
        }
        break;
    }
}

} // namespace

std::vector<GeometryRow> geometry_layout(const zendral_model::EntityKind& kind, UnitPair units,
                                         const std::optional<std::string>& dynamic_block) {
    using namespace zendral_model;
    using E = GeometryEditor;
    const auto dist = [&](double v) {
        return zendral_engine::units::format_distance(v, units.units, units.precision);
    };
    std::vector<GeometryRow> out;
    switch (kind.id()) {
    case KindId::Line: {
        const Line& l = *kind.get<Line>();
        out.push_back(coordinate_row("Start X", "start", "sx", l.a, 0, units));
        out.push_back(coordinate_row("Start Y", "start", "sy", l.a, 1, units));
        out.push_back(coordinate_row("End X", "end", "ex", l.b, 0, units));
        out.push_back(coordinate_row("End Y", "end", "ey", l.b, 1, units));
        out.push_back(read_only_row("Delta X", dist(l.b.x - l.a.x)));
        out.push_back(read_only_row("Delta Y", dist(l.b.y - l.a.y)));
        append_number_rows(out, kind, units);
        break;
    }
    case KindId::Circle:
    case KindId::Arc:
        append_number_rows(out, kind, units);
        break;
    case KindId::LwPolyline: {
        const LwPolyline& p = *kind.get<LwPolyline>();
        const zendral_geom::Polyline path{p.vertices, p.closed};
        append_number_rows(out, kind, units);
        out.push_back(read_only_row("Length", dist(path.len())));
        // Either way round an outline encloses the same area.
        if (p.closed) out.push_back(read_only_row("Area", four_decimals(std::abs(path.area()))));
        GeometryRow closed = edited_row("Closed", p.closed ? "Yes" : "No", E::Closed, "closed");
        closed.checked = p.closed;
        out.push_back(std::move(closed));
        break;
    }
    case KindId::Text:
        out.push_back(edited_row("Contents", kind.get<Text>()->value, E::Text, "text", "txt"));
        append_number_rows(out, kind, units);
        break;
    case KindId::MText:
        // The raw contents, formatting codes and all: a paragraph break reads \P.
        out.push_back(edited_row("Contents", kind.get<MText>()->contents, E::Text, "text", "mtxt"));
        append_number_rows(out, kind, units);
        break;
    case KindId::Insert: {
        const Insert& i = *kind.get<Insert>();
        out.push_back(read_only_row("Name", dynamic_block.value_or(i.block)));
        out.push_back(read_only_row("Position X", dist(i.insert.x)));
        out.push_back(read_only_row("Position Y", dist(i.insert.y)));
        out.push_back(read_only_row("Position Z", dist(i.insert.z)));
        append_number_rows(out, kind, units);
        break;
    }
    case KindId::Dimension: {
        const Dimension& d = *kind.get<Dimension>();
        out.push_back(edited_row("Text override", d.text, E::Text, "textOverride", "dimtxt"));
        out.push_back(edited_row("Dim style", d.style, E::DimStyle, "dimStyle"));
        break;
    }
    case KindId::Hatch:
        out.push_back(edited_row("Pattern", kind.get<Hatch>()->pattern, E::Pattern, "pattern"));
        append_number_rows(out, kind, units);
        break;
    default:
        break;
    }
    return out;
}

void geometry_rows(RowFrame& frame) {
    if (!frame.model.first) return;
    const zendral_model::Entity& e = *frame.model.first;
    std::optional<std::string> dynamic_block;
    if (e.kind.id() == zendral_model::KindId::Insert)
        if (auto found = custom_properties(frame.app, e.handle))
            dynamic_block = std::move(found->block);

    const Color32 label = theme::Tokens::get().text_dim;
    for (const GeometryRow& row : geometry_layout(e.kind, frame.model.units, dynamic_block)) {
        if (row.editor == GeometryEditor::Number)
            distance_row(row.label, row.key, row.text, frame.pending, frame.model.handles);
        else
            prop_row(row.label, label, [&] { geometry_editor(row, frame); });
    }
}

} // namespace zendral_ui::palettes
