// The Properties palette: for the front drawing, the current defaults that
// new objects take while nothing is selected, else the properties of the
// selected objects. The palette draws its title and tabs, the header row with
// the kind filter and the three selection tools, the section bands, and hands
// the rows the values they show; the rows only record edits, which the
// palette runs through the application once the last row is drawn, each as
// one command.
//
//   palettes::properties_section(app, rows);   // once per frame, in the panel
//
// What the palette shows is worked out once per document state (identity and
// revision) and selection, kept in the toolkit context's memory, and reused
// by the frames in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_ui/palettes/general_rows.hpp"
#include "zendral_ui/palettes/geometry_rows.hpp"
#include "zendral_ui/palettes/property_rows.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_model {
struct Drawing;
struct Header;
} // namespace zendral_model

namespace zendral_engine {
struct DocState;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes {

// The drawing's linear unit format and precision, `LUNITS` and `LUPREC`;
// 2 and 4 when a variable is missing or not an integer.
struct UnitPair {
    std::int64_t units = 2;
    std::int64_t precision = 4;
    friend bool operator==(const UnitPair&, const UnitPair&) = default;
};
UnitPair unit_pair(const zendral_model::Header& header);

// The selected objects of one kind, by their handle texts.
struct KindGroup {
    std::string kind; // the display name: "Line", "Block Reference" ...
    std::vector<std::string> handles;
    friend bool operator==(const KindGroup&, const KindGroup&) = default;
};

// The text shared by every listed object, one per General row; "*VARIES*"
// where they differ.
struct CommonValues {
    std::string color;
    std::string layer;
    std::string linetype;
    std::string ltscale;
    std::string lineweight;
    std::string transparency;
    friend bool operator==(const CommonValues&, const CommonValues&) = default;
};

inline constexpr std::string_view kVaries = "*VARIES*";

// What the palette shows for one document state and selection.
struct PaletteModel {
    // Every selected handle in selection order, as upper-case hexadecimal,
    // stale ones included: the `handles` of every `properties.set`.
    std::vector<std::string> handles;
    // The kinds in the order they first occur; stale handles are left out.
    std::vector<KindGroup> groups;
    std::size_t found = 0;
    UnitPair units;
    // Table record names in table order.
    std::vector<std::string> layers;
    std::vector<std::string> linetypes;
    std::vector<std::string> text_styles;
    std::vector<std::string> dim_styles;
    std::vector<std::string> mleader_styles;
    std::vector<std::string> table_styles;
    // With a selection whose first handle names an object: that object and
    // the common values.
    std::optional<zendral_model::Entity> first;
    CommonValues common;
    // The "Linetype scale" field's id: "lts" and ":" before each handle text.
    FieldKey ltscale_key;
};

PaletteModel palette_model(const zendral_model::Drawing& drawing,
                           const std::vector<zendral_model::Handle>& selection);

// The kind filter's text: "No selection"; the kind alone for one object;
// "Circle (3)" for several of one kind; "All (5)" for several kinds.
std::string filter_label(const std::vector<KindGroup>& groups, std::size_t found);

// An object's text for one General row.
using ObjectText = std::string (*)(const zendral_model::Entity&);
std::string color_text(const zendral_model::Entity& e);
std::string layer_text(const zendral_model::Entity& e);
std::string linetype_text(const zendral_model::Entity& e);
std::string ltscale_text(const zendral_model::Entity& e);
std::string lineweight_text(const zendral_model::Entity& e);
std::string transparency_text(const zendral_model::Entity& e);

// The text all listed objects share (stale handles skipped), else "*VARIES*";
// "*VARIES*" too when none of them names an object.
std::string common_value(const std::vector<zendral_model::Handle>& handles,
                         const zendral_model::Drawing& drawing, ObjectText text);

// Fixed-point text with exactly four decimals: 1 is "1.0000".
std::string four_decimals(double value);

// A number row of the Geometry section: its label, the key an edit sends
// with `properties.set`, and the value text it shows.
struct NumberRow {
    std::string label;
    std::string key;
    std::string text;
    friend bool operator==(const NumberRow&, const NumberRow&) = default;
};

// The number rows of an object's kind, in the order they are laid out:
// distances in the drawing's units, angles in degrees and scales, factors and
// areas with four decimals. Kinds without number rows give none.
std::vector<NumberRow> number_rows(const zendral_model::EntityKind& kind, UnitPair units);

// The direction from a line's start to its end in [0, 2π); 0 when it is not
// finite.
double line_direction(double dx, double dy);

// A command and its JSON object arguments.
struct Command {
    std::string id;
    zendral_base::JsonBox args;
};

// The edits the rows record in one frame; a later writer of a slot replaces
// an earlier one.
struct Pending {
    std::optional<Command> command;                 // current-property rows, nothing selected
    std::optional<zendral_base::JsonBox> arguments; // run as `properties.set`
    std::optional<zendral_base::JsonBox> custom;    // run as `blocks.reference.set`
    std::optional<std::string> bad_text;            // a typed number that did not read
};

// What the palette lends the rows it draws.
struct RowFrame {
    CadApp& app;
    const zendral_engine::DocState& doc;
    const PaletteModel& model;
    Pending& pending;
};

// Nothing selected: the rows of the current defaults (current_rows.hpp).
void draw_current_rows(RowFrame& frame);

// The rows of each state; an empty set draws nothing.
struct RowSets {
    // Nothing selected: the current defaults.
    std::function<void(RowFrame&)> current = draw_current_rows;
    std::function<void(RowFrame&)> general = general_rows; // a selection, under "General"
    std::function<void(RowFrame&)> geometry = geometry_rows; // one object, under "Geometry"
};

// The header row's two slots: a command to run, a command to start.
struct HeaderSlots {
    std::optional<Command> command;
    std::optional<std::string> start;
};

// The whole palette for the front drawing, at the toolkit's cursor in the
// current window. Once per frame while the palette is visible.
void properties_section(CadApp& app, const RowSets& rows);

// The header row on one line: the kind filter and its list, the PICKADD
// toggle, "Select Objects" and "Quick Select"; clicks fill the slots.
void properties_header(const std::string& label, const std::vector<KindGroup>& groups,
                       std::size_t found, bool pickadd, HeaderSlots& slots);

// A section band ("General", "Geometry", "Custom") across the available
// width, 20 points high; it takes no clicks.
Response subsection_header(Color32 fill, Color32 text, std::string_view label);

// After a circle's rows: `cx` or `cy` among the arguments becomes `center`
// with the circle's other current coordinate (null when not finite).
void rewrite_circle_center(nlohmann::json& args, const zendral_model::Circle& circle);

// A large selection's model being worked out off the interface thread.
struct PaletteWork;

// The palette's memory in the current toolkit context: the model it shows
// and how many times it was worked out. Null before the palette's first
// frame with a drawing.
struct HeldPalette {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr;
    std::vector<zendral_model::Handle> selection;
    PaletteModel model;
    std::uint64_t builds = 0;
    // The work for the state shown next, and work no longer wanted that has
    // not ended yet (each joined once it has).
    std::shared_ptr<PaletteWork> work;
    std::vector<std::shared_ptr<PaletteWork>> dropped;
};
const HeldPalette* held_palette();

// Selections of at least this many handles are worked out off the
// interface thread (100,000 unless set).
void work_out_off_thread_from(std::size_t handles);

} // namespace zendral_ui::palettes
