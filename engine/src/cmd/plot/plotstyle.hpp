// Plot styles of the current drawing: PLOTSTYLE gives objects a plot style
// name or sets the one new objects receive; STYLESMANAGER lists, reports,
// creates, changes, deletes, reads and writes the drawing's plot style tables;
// `edit_style` applies the `style` object of STYLESMANAGER's set action.
//
//   run_plotstyle(s, {{"name", " bylayer "}});          // {"current": "ByLayer"}
//   run_plotstyle(s, {{"name", "Thick"}, {"handle", "2A"}});
//   // {"changed": 1, "plotStyle": "Thick"}
//   run_stylesmanager(s, {{"action", "new"}, {"name", "Plan"}});
//   // {"builtin": false, "description": "", "inDrawing": false,
//   //  "kind": "colorDependent", "name": "Plan.ctb", "styles": 255}
//   run_stylesmanager(s, {{"action", "set"}, {"name", "plan.ctb"},
//                         {"style", {{"name", "Color_7"}, {"lineweight", 0.5}}}});
//
// Table names are looked up in the drawing's own tables first, then among the
// built-in tables, ignoring ASCII case, so a drawing table shadows a built-in
// one of its name; built-in tables never change. Every refusal comes before
// the first change, so a failed command leaves the drawing as it was, and a
// command that changes nothing does not take the drawing for writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_engine::cmd::layout::plotstyle {

// The longest plot style, table or style name kept, in characters.
inline constexpr std::size_t kMostNameChars = 255;
// The most styles of a named table, "Normal" included.
inline constexpr std::size_t kMostNamedStyles = 1024;

// ---- PLOTSTYLE

// With `name`: the normalised name ("ByLayer" and "ByBlock" in that letter
// case, else trimmed and cut to 255 characters) goes to the targets
// (`handles`, `handle`, else the selection) that are not locked, as
// {"changed", "plotStyle"}, or with no target to CPLOTSTYLE, as {"current"}.
// Without: {"current", "styles"}, the current plot style and the style names
// of the named tables the layouts use (else of every named table known),
// each name once.
EngineResult<JsonValue> run_plotstyle(Session& session, const nlohmann::json& args);

// ---- STYLESMANAGER

// `action` list (the default), get, new, set, delete, load or save.
EngineResult<JsonValue> run_stylesmanager(Session& session, const nlohmann::json& args);

// The `name` argument: text that is not blank, trimmed, its first 255
// characters; else "`name` (the table) is required".
EngineResult<std::string> table_name(const nlohmann::json& args);

// A copy of the table the name stands for (the drawing's, else a built-in
// one); else "no plot style table `{name}`".
EngineResult<zendral_model::PlotStyleTable> find_table(const zendral_model::Drawing& drawing,
                                                       std::string_view name);

// {"builtin", "description", "inDrawing", "kind", "name", "styles"}: the
// count of styles, whether the drawing holds a table of the name, and whether
// a built-in table of the name exists that the drawing does not shadow.
nlohmann::json table_summary(const zendral_model::Drawing& drawing,
                             const zendral_model::PlotStyleTable& table);

// Puts the table in place of the first drawing table of its name (ASCII case
// ignored), else after the last one.
void store(zendral_model::Drawing& drawing, zendral_model::PlotStyleTable table);

// ---- Style edits

// What a key of a `style` object that takes text or null asks for.
struct KeyMissing {};
struct Cleared {};
using TextEdit = std::variant<KeyMissing, Cleared, std::string>;

// The key of the style object: missing; cleared by null, blank text or
// exactly "object" in any ASCII case (untrimmed); else the trimmed text's
// first 255 characters. Other values fail with "`{key}` must be a string or
// null".
EngineResult<TextEdit> style_text(const nlohmann::json& style, std::string_view key);

// A line end, join or fill style under the key: missing, its value read by
// name (letter case counting), or the enumeration's own refusal, such as
// "`end` must be object, butt, square, round or diamond".
template <class E>
EngineResult<std::optional<E>> edit_style_field(const nlohmann::json& style, std::string_view key);

// Applies the keys present, in the order color, linetype, description,
// grayscale, screening, lineweight (millimetres in, hundredths kept), end,
// join, fill; `name` is not read. Fails on the first bad value, after the
// keys before it have changed the style: callers edit a copy.
EngineResult<void> edit_style(zendral_model::PlotStyle& style, const nlohmann::json& value);

} // namespace zendral_engine::cmd::layout::plotstyle
