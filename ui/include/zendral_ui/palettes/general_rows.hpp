// The General rows of a selection in the Properties palette: "Color",
// "Layer", "Linetype", "Linetype scale", "Lineweight" and "Transparency".
// Each shows the value the selected objects share ("*VARIES*" where they
// differ) and gives all of them one new value: a choice or a typed number
// only records `properties.set` arguments, {handles, one key}, which the
// palette runs once after its last row.
//
//   RowSets rows;              // rows.general is general_rows
//   distance_row("Radius", "radius", "2.0000", frame.pending, frame.model.handles);
//
// `distance_row` is the plain number row the Geometry rows are made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/json_box.hpp"

namespace zendral_ui::palettes {

struct RowFrame;
struct Pending;
struct CommonValues;

// The six rows, under the "General" band of a selection.
void general_rows(RowFrame& frame);

// A labelled field showing `text`; a committed number sets the pending
// arguments to {handles, key: the number}, a text that reads as no number
// becomes the frame's bad text and sends nothing.
void distance_row(std::string_view label, std::string_view key, std::string_view text,
                  Pending& pending, const std::vector<std::string>& handles);

// What the rows show for the common values: the colour after "■ " and,
// like the lineweight and transparency, translated; the layer and the
// linetype scale as they are; the linetype translated only when it is
// "ByLayer", "ByBlock" or "*VARIES*".
struct GeneralTexts {
    std::string color;
    std::string layer;
    std::string linetype;
    std::string ltscale;
    std::string lineweight;
    std::string transparency;
    friend bool operator==(const GeneralTexts&, const GeneralTexts&) = default;
};
GeneralTexts general_texts(const CommonValues& common);

// One entry of a row's menu: what it reads and the value it sends.
struct RowChoice {
    std::string shown;
    zendral_base::JsonBox value;
    friend bool operator==(const RowChoice&, const RowChoice&) = default;
};

// "ByLayer", "ByBlock" and the palette colours 1 to 9, sent as 256, 0, 1 … 9.
std::vector<RowChoice> color_choices();
// "ByLayer", "ByBlock", then the table's linetypes in order, leaving out
// entries named exactly "ByLayer" or "ByBlock" so neither shows twice.
std::vector<RowChoice> linetype_choices(const std::vector<std::string>& linetypes);
// "ByLayer", "ByBlock", "Default" (sent in English), then the 24 standard
// widths, shown "0.25 mm" and sent as millimetres.
std::vector<RowChoice> lineweight_choices();

// The percentage a transparency text holds: decimal digits with an optional
// leading "+" that fit in 8 bits; none for anything else ("ByLayer",
// "*VARIES*").
std::optional<std::uint8_t> percent_of(std::string_view text);

// {handles, key: value}: what every General or number row sends.
zendral_base::JsonBox row_arguments(const std::vector<std::string>& handles, std::string_view key,
                                    const zendral_base::JsonBox& value);

// The percentage being dragged or typed in the transparency menu for a list
// of handles, while an edit is in progress; none otherwise.
std::optional<std::uint8_t> transparency_in_edit(const std::vector<std::string>& handles);

} // namespace zendral_ui::palettes
