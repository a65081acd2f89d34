// The Properties palette's rows while nothing is selected: the drawing's
// current defaults that new objects take (colour, layer, linetype and its
// scale, lineweight, thickness, the four current styles, text height and the
// plot style settings of the current layout), seventeen labelled rows. An edit
// only records the command that sets the default (`color`, `layer.current`,
// `setvar`, `plotstyle`, `pagesetup` ...); the palette runs it after the last
// row.
//
//   RowSets rows;                  // rows.current is draw_current_rows
//   properties_section(app, rows);
//
// The rows are worked out from the drawing once per document state (identity,
// revision, current layout) and kept in the toolkit context's memory; the
// frames in between only draw them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_color/color.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_ui/palettes/properties.hpp"

namespace zendral_model {
struct Drawing;
struct Header;
} // namespace zendral_model

namespace zendral_ui::palettes {

// `CECOLOR`'s low 16 bits: 0 ByBlock, 1 to 255 that index, anything else
// (256, a missing variable or one that is no integer) ByLayer.
zendral_color::Color current_color(const zendral_model::Header& header);

// `CELWEIGHT`'s low 16 bits: −3 Default, −2 ByBlock, 0 to 211 that width,
// anything else ByLayer.
zendral_model::Lineweight current_lineweight(const zendral_model::Header& header);

// How a row shows its value and takes an edit.
enum class CurrentEditor : std::uint8_t {
    colour_menu,     // ByLayer, ByBlock and the seven named colours
    lineweight_menu, // the three words, then the standard widths
    name_menu,       // one of `names`
    number_field,    // a typed number or distance
    read_only,
    unavailable,
};

// One row as it is drawn.
struct CurrentRow {
    std::string label; // English
    std::string text;  // the value, English: translated when drawn
    CurrentEditor editor = CurrentEditor::read_only;
    std::vector<std::string> names; // a name menu's entries, in order
    std::string field;              // a number field's widget id
    // What an edit sends: `command` with `args` and the edited value under
    // `key`. Empty for rows that take no edit.
    std::string command;
    std::string key;
    zendral_base::JsonBox args;
};

// The seventeen rows for a drawing and the document's current layout name
// (none in model space).
std::vector<CurrentRow> current_rows(const zendral_model::Drawing& drawing,
                                     const std::optional<std::string>& layout);

// The command an edit of the row records, with `value` as the edited value.
Command row_command(const CurrentRow& row, const nlohmann::json& value);

// The rows of the palette's front drawing: draws them and records an edit in
// the frame's pending command or bad text.
void draw_current_rows(RowFrame& frame);

// The rows' memory in the current toolkit context, with how many times they
// were worked out. Null before their first frame.
struct HeldCurrentRows {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr;
    std::optional<std::string> layout;
    std::vector<CurrentRow> rows;
    std::uint64_t builds = 0;
};
const HeldCurrentRows* held_current_rows();

} // namespace zendral_ui::palettes
