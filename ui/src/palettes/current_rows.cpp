/*
 * Lists a drawing's current properties as rows and turns an edit of a row into a command.
 * current_rows() reads the header, the tables and the current layout into plain records that hold
 * the text, the kind of editor and, for an editable row, the command to send. rows_for() holds
 * that list between frames and rebuilds it when the document's state differs from the one it was
 * built from. draw_current_rows() draws the held rows, and a pick or typed number goes through
 * row_command() into the frame's pending state. The drawing is only read here, so a change shows
 * once the command has been carried out and the rows are rebuilt.
 */
#include "palettes/current_rows.hpp"

#include <imgui.h>

#include <array>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "palettes/pick_menu.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/property_rows.hpp"

namespace zendral_ui::palettes {

using chrome::detail::tr;
using nlohmann::json;
using zendral_color::Color;
using zendral_model::Drawing;
using zendral_model::Header;
using zendral_model::Lineweight;
namespace utf8 = zendral_base::utf8;

namespace {

// The colours the menu offers, with the number `color` takes for each.
struct ColourEntry {
    const char* name;
    int number;
};
// current_color() reads the same numbers from the header: 256 for ByLayer, 0 for ByBlock and the
// others as an index. Only the name is translated; the command gets the number.
constexpr std::array<ColourEntry, 9> kColours = {{{"ByLayer", 256},
                                                  {"ByBlock", 0},
                                                  {"Red", 1},
                                                  {"Yellow", 2},
                                                  {"Green", 3},
                                                  {"Cyan", 4},
                                                  {"Blue", 5},
                                                  {"Magenta", 6},
                                                  {"White", 7}}};

constexpr std::array<const char*, 3> kLineweightWords = {"ByLayer", "ByBlock", "Default"};
// Hundredths of a millimetre.
constexpr std::array<std::uint16_t, 24> kLineweightWidths = {0,  5,   9,   13,  15,  18,  20,  25,
                                                             30, 35,  40,  50,  53,  60,  70,  80,
                                                             90, 100, 106, 120, 140, 158, 200, 211};

// This and the next value are -3 and -2 as unsigned 16-bit numbers, the form current_lineweight()
// compares after its cast.
constexpr std::uint16_t kLineweightDefault = 0xFFFD;
constexpr std::uint16_t kLineweightByBlock = 0xFFFE;
// Equal to the last entry of kLineweightWidths; current_lineweight() takes nothing wider as a
// width.
constexpr std::uint16_t kLineweightWidest = 211;


// Compares exactly, case included. It keeps these two names from being listed twice when the
// linetype table has records for them.
bool by_word(std::string_view name) {
    return name == "ByLayer" || name == "ByBlock";
}

// Works for any table that has a size and records with a `name`; the names keep the table's order.
template <class Table>
std::vector<std::string> table_names(const Table& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

// Sets no command, key or arguments, so on its own it suits rows that cannot be edited. The
// editable kinds build on it.
CurrentRow shown_row(std::string label, std::string text, CurrentEditor editor) {
    CurrentRow row;
    row.label = std::move(label);
    row.text = std::move(text);
    row.editor = editor;
    return row;
}

// `args` holds what the command needs besides the new value, and `key` names the argument that
// row_command() fills with that value.
CurrentRow edit_row(std::string label, std::string text, CurrentEditor editor, std::string command,
                    std::string key, json args = json::object()) {
    CurrentRow row = shown_row(std::move(label), std::move(text), editor);
    row.command = std::move(command);
    row.key = std::move(key);
    row.args = zendral_base::JsonBox(std::move(args));
    return row;
}

CurrentRow name_row(std::string label, std::string text, std::vector<std::string> names,
                    std::string command, std::string key, json args = json::object()) {
    CurrentRow row = edit_row(std::move(label), std::move(text), CurrentEditor::name_menu,
                              std::move(command), std::move(key), std::move(args));
    row.names = std::move(names);
    return row;
}

// Every number goes through the one command "setvar", with the variable fixed in the arguments:
// typing 2 for the linetype scale sends the name CELTSCALE and the value 2. `field` is what
// number_field() hands to edit_field() along with the text.
CurrentRow number_row(std::string label, std::string text, std::string field,
                      std::string_view variable) {
    CurrentRow row = edit_row(std::move(label), std::move(text), CurrentEditor::number_field,
                              "setvar", "value", json{{"name", std::string(variable)}});
    row.field = std::move(field);
    return row;
}

// The last four rows: the current layout's plot style table, its styles when
// it is a named one, and what the layout's page setup names.
void plot_style_rows(const Drawing& drawing, const std::optional<std::string>& layout,
                     std::vector<CurrentRow>& rows) {
    // Stays null when no layout is given or none has that name. The rows below then show their
    // fixed texts for the model. The pointer refers into `drawing` and is not kept in the rows.
    const zendral_model::Layout* current = nullptr;
    if (layout)
        for (const zendral_model::Layout& l : drawing.layouts)
            if (utf8::ascii_iequal(l.name, *layout)) {
                current = &l;
                break;
            }
    std::optional<zendral_model::PlotStyleTable> table;
    if (current != nullptr)
        table = zendral_model::plotstyle::plot_style_table(drawing, current->page.plotStyleTable);
    // False also when there is no table at all, so the plot style row then reads "ByColor", the
    // same as with a colour-dependent table.
    const bool named = table && table->kind == zendral_model::PlotStyleKind::named;

    if (named) {
        std::vector<std::string> names = {"ByLayer", "ByBlock"};
        for (const zendral_model::PlotStyle& style : table->styles) names.push_back(style.name);
        rows.push_back(name_row("Plot style", drawing.header.str("CPLOTSTYLE", "ByLayer"),
                                std::move(names), "plotstyle", "name"));
    } else {
        rows.push_back(shown_row("Plot style", "ByColor", CurrentEditor::read_only));
    }

    if (current != nullptr) {
        // The name is shown as stored; only an empty or blank one is replaced by "None", which is
        // also the menu's first entry.
        const std::string& stored = current->page.plotStyleTable;
        std::vector<std::string> names = {"None"};
        for (std::string& name : zendral_model::plotstyle::plot_style_table_names(drawing))
            names.push_back(std::move(name));
        // The page setup of the layout the document names, spelled as it does.
        rows.push_back(name_row("Plot style table", utf8::trim(stored).empty() ? "None" : stored,
                                std::move(names), "pagesetup", "plotStyleTable",
                                json{{"layout", *layout}}));
    } else {
        rows.push_back(shown_row("Plot style table", "None", CurrentEditor::unavailable));
    }

    // `current` is set only when `layout` holds a name, so reading `*layout` is valid in that
    // branch.
    rows.push_back(shown_row("Plot style attached to", current != nullptr ? *layout : "Model",
                             CurrentEditor::read_only));
    // The missing table is tested first, because `named` alone cannot tell it from a
    // colour-dependent one.
    const char* type = !table ? "Not available" : named ? "Named" : "Color-dependent";
    rows.push_back(shown_row("Plot table type", type, CurrentEditor::read_only));
}

// The rows of the document's state, worked out again only when it changed.
const std::vector<CurrentRow>& rows_for(const zendral_engine::DocState& doc) {
    HeldCurrentRows& held = detail::held<HeldCurrentRows>();
    // Used only to notice that the document now has another drawing object; the held address is
    // compared and never followed.
    const void* drawing = doc.drawing.get();
    // A count of 0 means nothing has been built yet. The layout is compared too, because the last
    // four rows depend on it.
    if (held.builds == 0 || held.doc != doc.id || held.revision != doc.revision ||
        held.drawing != drawing || held.layout != doc.layout) {
        held.rows = current_rows(*doc.drawing, doc.layout);
        held.doc = doc.id;
        held.revision = doc.revision;
        held.drawing = drawing;
        held.layout = doc.layout;
        ++held.builds;
    }
    // The reference holds until the next rebuild. Edits made while the rows are drawn only fill
    // the pending state, so the list does not change under the loop in draw_current_rows().
    return held.rows;
}

// One plain entry of an open menu, listed under the text it shows.
bool menu_entry(const std::string& shown, int index) {
    // The index keeps entries with equal texts apart, so each caller must give every entry of a
    // menu a different one.
    ImGui::PushID(index);
    const bool clicked = ImGui::Button(i18n::shown(shown).c_str());
    control::record_last_item(shown, "menuitem", std::nullopt);
    ImGui::PopID();
    // A plain button does not close the popup around it, so a click has to do so here.
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

void colour_menu(const CurrentRow& row, Pending& pending) {
    // end_menu_button() belongs only to a menu that was opened, hence the early return. The loop
    // does not stop at a click, so the menu is drawn whole in that frame too.
    if (!begin_menu_button(std::string(detail::kSwatch) + " " + tr(row.text))) return;
    for (std::size_t i = 0; i < kColours.size(); ++i)
        if (menu_entry(tr(kColours[i].name), static_cast<int>(i)))
            pending.command = row_command(row, json(kColours[i].number));
    end_menu_button();
}

void lineweight_menu(const CurrentRow& row, Pending& pending) {
    if (!begin_menu_button(tr(row.text))) return;
    // Runs on through both loops, so the words take 0 to 2 and the widths 3 to 26 and no two
    // entries share an id.
    int index = 0;
    // The words go in English whatever the interface language.
    for (const char* word : kLineweightWords)
        if (menu_entry(tr(word), index++)) pending.command = row_command(row, json(word));
    // Widths are sent as a number of millimetres, so 25 goes out as 0.25, while the words above
    // are sent as text.
    for (std::uint16_t width : kLineweightWidths)
        if (menu_entry(Lineweight::of_mm100(width).name(), index++))
            pending.command = row_command(row, json(width / 100.0));
    end_menu_button();
}

void number_field(const CurrentRow& row, Pending& pending) {
    // Empty until edit_field() hands back a text. One that parses as a distance becomes a command;
    // any other is kept in `bad_text`, and the property stays as it was.
    const auto typed = edit_field(row.field, row.text);
    if (!typed) return;
    if (const auto value = zendral_engine::units::parse_distance(*typed))
        pending.command = row_command(row, json(*value));
    else
        pending.bad_text = *typed;
}

void draw_row(const CurrentRow& row, Pending& pending) {
    prop_row(row.label, theme::Tokens::get().text_dim, [&] {
        // There is no default branch, so a new kind of editor needs its own case here or its row
        // is drawn without a value.
        switch (row.editor) {
        case CurrentEditor::colour_menu:
            colour_menu(row, pending);
            break;
        case CurrentEditor::lineweight_menu:
            lineweight_menu(row, pending);
            break;
        case CurrentEditor::name_menu:
            if (auto picked = pick_menu(row.text, row.names))
                pending.command = row_command(row, json(*picked));
            break;
        case CurrentEditor::number_field:
            number_field(row, pending);
            break;
        case CurrentEditor::read_only:
            read_only(row.text);
            break;
        case CurrentEditor::unavailable:
            unavailable(row.text);
            break;
        }
    });
}

} // namespace

Color current_color(const Header& header) {
    // A missing entry counts as 256 and gives ByLayer. 0 is ByBlock, 1 to 255 are indexes, so 3
    // gives Index 3, and anything above 255 after the cast is ByLayer.
    const auto v = static_cast<std::uint16_t>(header.i64("CECOLOR", 256));
    if (v == 0) return Color::ByBlock{};
    if (v <= 255) return Color::Index{static_cast<std::uint8_t>(v)};
    return Color::ByLayer{};
}

Lineweight current_lineweight(const Header& header) {
    // The cast turns -1 into 0xFFFF, which matches no test below and ends as ByLayer; that is also
    // the result for a missing entry. A stored 25 gives 0.25 mm, and any other number above 211
    // falls back to ByLayer as well.
    const auto v = static_cast<std::uint16_t>(header.i64("CELWEIGHT", -1));
    if (v == kLineweightDefault) return Lineweight::default_weight();
    if (v == kLineweightByBlock) return Lineweight::by_block();
    if (v <= kLineweightWidest) return Lineweight::of_mm100(v);
    return Lineweight::by_layer();
}

std::vector<CurrentRow> current_rows(const Drawing& drawing,
                                     const std::optional<std::string>& layout) {
    const Header& h = drawing.header;
    const UnitPair units = unit_pair(h);
    // For lengths, shown in the drawing's own units and precision. The linetype scale is a plain
    // factor and uses four decimals instead.
    const auto distance = [&](double v) {
        return zendral_engine::units::format_distance(v, units.units, units.precision);
    };

    // The two words always come first, followed by the table's records in their order without a
    // second copy of either word.
    std::vector<std::string> linetypes = {"ByLayer", "ByBlock"};
    for (const auto& record : drawing.linetypes)
        if (!by_word(record.name)) linetypes.push_back(record.name);

    std::vector<CurrentRow> rows;
    // Thirteen rows are added here and four more by plot_style_rows().
    rows.reserve(17);
    rows.push_back(
        edit_row("Color", current_color(h).name(), CurrentEditor::colour_menu, "color", "color"));
    rows.push_back(name_row("Layer", h.str("CLAYER", "0"), table_names(drawing.layers),
                            "layer.current", "name"));
    rows.push_back(name_row("Linetype", h.str("CELTYPE", "ByLayer"), std::move(linetypes),
                            "linetype", "current"));
    rows.push_back(number_row("Linetype scale", four_decimals(h.f64("CELTSCALE", 1.0)),
                              "cur_celtscale", "CELTSCALE"));
    rows.push_back(edit_row("Lineweight", current_lineweight(h).name(),
                            CurrentEditor::lineweight_menu, "lweight", "lineweight"));
    rows.push_back(shown_row("Transparency", "ByLayer", CurrentEditor::unavailable));
    rows.push_back(
        number_row("Thickness", distance(h.f64("THICKNESS", 0.0)), "cur_thickness", "THICKNESS"));
    rows.push_back(name_row("Text style", h.str("TEXTSTYLE", "Standard"),
                            table_names(drawing.text_styles), "style.current", "name"));
    rows.push_back(name_row("Dimension style", h.str("DIMSTYLE", "Standard"),
                            table_names(drawing.dim_styles), "dimstyle.current", "name"));
    // The fixed argument `current` goes along with the picked name; the table style row does the
    // same.
    rows.push_back(name_row("Multileader style", h.str("CMLEADERSTYLE", "Standard"),
                            table_names(drawing.mleader_styles), "mleaderstyle", "name",
                            json{{"current", true}}));
    rows.push_back(name_row("Table style", h.str("CTABLESTYLE", "Standard"),
                            table_names(drawing.table_styles), "tablestyle", "name",
                            json{{"current", true}}));
    // A fixed text: no header value is read for this row, and its editor offers nothing to change.
    rows.push_back(shown_row("Annotation scale", "1:1", CurrentEditor::unavailable));
    rows.push_back(
        number_row("Text height", distance(h.f64("TEXTSIZE", 0.2)), "cur_textsize", "TEXTSIZE"));
    plot_style_rows(drawing, layout, rows);
    return rows;
}

Command row_command(const CurrentRow& row, const json& value) {
    // Works on a copy, so the held row can serve again. Arguments that are not an object count as
    // empty. With {"current": true} and the key "name", picking "Notes" gives {"current": true,
    // "name": "Notes"}.
    json args = row.args.get().is_object() ? row.args.get() : json::object();
    args[row.key] = value;
    return Command{row.command, zendral_base::JsonBox(std::move(args))};
}

void draw_current_rows(RowFrame& frame) {
    for (const CurrentRow& row : rows_for(frame.doc)) draw_row(row, frame.pending);
}

const HeldCurrentRows* held_current_rows() {
    return detail::held_if_any<HeldCurrentRows>();
}

} // namespace zendral_ui::palettes
