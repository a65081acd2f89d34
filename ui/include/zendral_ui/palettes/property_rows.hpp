// The widgets every row of the Properties palette is built from: a labelled
// row, a value box and its two read-only forms, a one-line field that reports
// a committed change, the report of a number that did not read, the title
// band of a palette, and the cached custom properties of a dynamic block
// reference.
//
// They draw at the toolkit's cursor in the current window, in the colours of
// the theme in force, and change nothing themselves: a row turns what they
// return into a command for the palette to run.
//
//   prop_row("Linetype scale", t.text_dim, [&] {
//       if (auto typed = edit_field("cur_celtscale", shown)) commit(*typed);
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_ui/canvas/canvas.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes {

// What a widget did this frame, and where it was drawn.
struct Response {
    bool clicked = false;
    bool hovered = false;
    canvas::Rect rect;
};

inline constexpr float kLabelCellWidth = 118.0f;
inline constexpr float kRowMinHeight = 22.0f;
inline constexpr float kValueBoxHeight = 20.0f;
inline constexpr float kSectionHeaderHeight = 26.0f;

// One line: the translated label right-aligned in a 118-point cell (6 points
// short of its right edge, never wrapped or shortened), then `body` in the
// same line. The body's controls are listed on the control channel under the
// row's label, and their ids are scoped by it.
void prop_row(std::string_view label, Color32 label_color, const std::function<void()>& body);

// A box (available width − 10) × 20 points showing `text` as given, with the
// drop-down arrow at its right end when `arrow`; the active look is filled
// with the field colour in the primary text colour, the idle look is an
// outlined inset field in the faint text colour.
Response value_box(std::string_view text, bool arrow, bool active);
// The same box `width` points wide.
Response value_box(std::string_view text, bool arrow, bool active, float width);

// An idle value box with the translated text and the hover text "Read-only".
void read_only(std::string_view text);
// An idle value box with the translated text and the hover text
// "Not available yet": a property shown but not editable yet.
void unavailable(std::string_view text);

// A single-line text field showing `current` while it is not being edited.
// The typed text outlives the frame while the field holds the keyboard focus,
// so a value recomputed meanwhile does not overwrite it. Gives the typed text
// in the frame the field lets the focus go, when it differs from `current`.
std::optional<std::string> edit_field(std::string_view id, std::string_view current);

// A field's id text that may be as long as a list of handles, kept with the
// toolkit id it hashed to under the last seed: the field of a large selection
// costs a hash per selection, not one per frame.
struct FieldKey {
    std::string text;
    mutable std::uint32_t seed = 0;
    mutable std::uint32_t id = 0;
    mutable bool hashed = false;
    mutable std::uint64_t hashes = 0; // how many times the text was hashed
};

// edit_field under the key's text, the same field as edit_field(key.text, ...).
std::optional<std::string> edit_field(const FieldKey& key, std::string_view current);

// Echoes "Not a number or distance: {text}" with the trimmed text on the
// command line; nothing without a text.
void report_bad(CadApp& app, const std::optional<std::string>& bad_text);

// The title band of a palette: the full available width, 26 points high,
// the translated title 10 points in at 14 points; no background.
Response section_header(std::string_view title);

// One custom property of a dynamic block reference.
struct CustomProperty {
    std::string name;
    std::string value;                // the current value as text
    std::vector<std::string> choices; // empty: any value may be typed
    bool editable = true;

    friend bool operator==(const CustomProperty&, const CustomProperty&) = default;
};

// The dynamic block definition's name and the reference's custom properties,
// in their order.
struct DynamicProperties {
    std::string block;
    std::vector<CustomProperty> properties;

    friend bool operator==(const DynamicProperties&, const DynamicProperties&) = default;
};

// The custom properties of a block reference of the front drawing, worked out
// once per document, revision and reference and kept in the toolkit
// context's memory; nothing without a drawing or when the reference has no
// dynamic-block data. They are asked of the engine's `blocks.reference`.
std::optional<DynamicProperties> custom_properties(CadApp& app, zendral_model::Handle handle);

// Reads a `blocks.reference` reply: {definition, properties: [{name, value,
// choices, editable?}]}; null, or a reply without a definition name, is no
// dynamic-block data. Numbers are written with `precision` decimals (0–8).
std::optional<DynamicProperties> read_dynamic_properties(const nlohmann::json& reply,
                                                         std::int64_t precision);

} // namespace zendral_ui::palettes
