// The Parameters Manager: the drawing's dimensional constraints and user
// parameters with their expressions and values, searched by name, edited in
// place, created and deleted. It keeps no table of its own: every frame it
// lists the table with `parameters` {} on the session, and every change is a
// `parameters` run through the application after the window, so changes
// re-solve the drawing, become undo steps and echo their errors.
//
//   bool open = true;
//   parametric::parameters_dialog(app, open); // each frame while it is shown
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::parametric {

// The window's reading of one row of the parameter table.
struct Row {
    std::string name;
    std::string expr;
    std::optional<double> value;      // none when null or missing
    std::optional<std::string> error; // none when null or missing
    std::string kind;                 // "dimensional" or "user"
    std::string description;

    friend bool operator==(const Row&, const Row&) = default;
};

// The rows of a reply to `parameters` {}: its "parameters" array in order.
// A reply that is not an object, lacks the array or holds a row that cannot
// be read gives no rows at all.
std::vector<Row> read_rows(const nlohmann::json& reply);

// "user" followed by the smallest number from 1 up that no row's name equals.
std::string new_user_name(const std::vector<Row>& rows);

// Whether the row is listed under the search text: its name, ASCII letters
// lowered, contains the lowered search; an empty search lists every row.
bool listed(const Row& row, std::string_view search);

// Draws the window for one frame and runs the change made in it, if any.
// Clearing `open` closes it.
void parameters_dialog(CadApp& app, bool& open);

} // namespace zendral_ui::parametric
