// The calculator palette (VeredAzuz): an expression line evaluated by the
// engine's `cal` command, a history of results, named variables, a unit
// converter and values taken from the drawing through `veredazuz.pick`. The
// palette computes nothing itself and never changes the drawing; every
// evaluation is one `cal` run through the application object, which also
// writes each result into the command-line history.
//
//   quickcalc::State s;
//   s.expr = "2+3";
//   s.evaluate(app);                 // s.expr == "5", history {("2+3", "5")}
//   veredazuz::open(app);            // docks (first time: floats) the panel
//   quickcalc::show(app);            // the panel's body, once per frame
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::palettes::quickcalc {

inline constexpr std::size_t kMaxHistory = 100;
inline constexpr std::size_t kMaxVars = 50;
// The history entries the window lists, newest first.
inline constexpr std::size_t kShownHistory = 20;

// One converter category: its key and its units as (id, symbol), in the
// engine's order.
struct UnitList {
    std::string key;
    std::vector<std::pair<std::string, std::string>> units;
    friend bool operator==(const UnitList&, const UnitList&) = default;
};

// A converter category of the fixed table: key, label, default units.
struct Category {
    const char* key;
    const char* label;
    const char* from;
    const char* to;
};
inline constexpr Category kCategories[] = {
    {"length", "Length", "mm", "in"},
    {"area", "Area", "m2", "ft2"},
    {"volume", "Volume", "l", "galus"},
    {"angle", "Angle", "deg", "rad"},
};

// The palette's record, one per application run.
struct State {
    std::string expr;
    std::vector<std::pair<std::string, std::string>> history; // oldest first
    // Lower-case name and value (a number or an [x, y] array), in order of
    // addition.
    std::vector<std::pair<std::string, zendral_base::JsonBox>> vars;
    std::string var_name;
    std::string var_expr;
    std::string conv_value;
    std::string conv_text;
    std::optional<std::string> error;
    // Fetched once, at the first use of the converter.
    std::optional<std::vector<UnitList>> unit_lists;
    // The value of the last evaluation of the expression line, sent as `ans`.
    std::optional<zendral_base::JsonBox> last;
    std::size_t kind = 0;
    std::size_t from = 0;
    std::size_t to = 0;
    // While a pick from the drawing is pending: the number of history lines
    // when it started.
    std::optional<std::size_t> pick;

    // Evaluates `expr`; the result text then stands in `expr`.
    void evaluate(CadApp& app);
    // The variables as a JSON object, with `ans` when there is a last value.
    nlohmann::json vars_json() const;
    // Adds (or replaces) the variable typed in the form.
    void add_var(CadApp& app);
    // A copy of the unit lists, fetched on first use.
    std::vector<UnitList> units(CadApp& app);
    // `from` and `to` := the current category's default units.
    void default_pair();
    // Converts `conv_value` (1 when blank) and sets `conv_text`.
    void convert(CadApp& app);

    // Starts a pick from the drawing; `mode` is "Point", "Distance", "Angle"
    // or "Intersection".
    void start_pick(CadApp& app, std::string_view mode);
    // Once no command runs, takes the pick's answer from the command-line
    // history lines written since it began, into `expr`.
    void finish_pick(const CadApp& app);
};

// The shortest text that reads back as the same number, without exponent
// ("1", "25.4", "0.0000001"); "NaN", "inf", "-inf".
std::string number_text(double value);

// The palette's body in the panel, one frame.
void show(CadApp& app);

// The record of the palette in the current toolkit context, or null when
// the palette has not been drawn in it.
const State* current();
// The same record, made when missing (for setting up a state).
State& current_mut();

} // namespace zendral_ui::palettes::quickcalc

namespace zendral_ui::palettes::veredazuz {

// The value a `cal` reply carries (its `point`, else its `value`), or none.
std::optional<zendral_base::JsonBox> result_value(const nlohmann::json& reply);
// The text shown for a variable's value: "2.5", "[3,4]"; empty for others.
std::string var_text(const nlohmann::json& value);
// Opens the panel; the first time it floats beside the canvas.
zendral_base::Result<zendral_base::JsonBox, std::string> open(CadApp& app);

} // namespace zendral_ui::palettes::veredazuz
