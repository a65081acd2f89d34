// The style commands of the property family: text styles (STYLE and its
// list, rename, delete and current sub-commands), table styles and
// multileader styles. Each creates or changes one style and answers with the
// listing of its table: {"current": the header's current-style name,
// "styles": [every style in table order]}.
//
// Style names are compared ignoring ASCII case; a style keeps the spelling
// it was created with or last renamed to, while the current-style header
// variable keeps the spelling the caller gave. New and renamed style names
// are trimmed and follow the layer-name rule (cmd/layer.hpp).
//
//   run_style(session, {{"name", "Notes"}, {"height", 2.5}});
//   run_style_rename(session, {{"from", "Notes"}, {"to", "Labels"}});
//   run_tablestyle(session, {{"name", "Report"}, {"cellStyle", {{"name", "Data"}}}});
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"

namespace zendral_model {
struct Drawing;
struct TextStyle;
} // namespace zendral_model

namespace zendral_engine::cmd::props {

// --- Text styles ---

// One text style as JSON: its fields (oblique in degrees), `current` when its
// name matches `current`, and `trueType` when its font resolves to an
// installed outline font rather than the built-in stroke font.
nlohmann::json style_json(const zendral_model::TextStyle& style, std::string_view current);
// {"current": TEXTSTYLE or "Standard", "styles": [style_json...]}.
nlohmann::json styles_json(const zendral_model::Drawing& drawing);

// The text style names the drawing still uses, repeats included: those of the
// dimension styles, the multileader styles, then of the texts, multiline
// texts, attribute definitions, block-reference attributes and multileader
// texts of model space, of each layout and of each block definition.
std::vector<std::string> text_styles_in_use(const zendral_model::Drawing& drawing);

// STYLE {name, font?, bigFont?, height?, widthFactor?, oblique? (degrees),
// backwards?, upsideDown?, vertical?, annotative?, current?} → styles_json.
// Values of the wrong type or out of range are skipped one by one.
EngineResult<JsonValue> run_style(Session& session, const nlohmann::json& args);
// → styles_json.
EngineResult<JsonValue> run_style_list(Session& session, const nlohmann::json& args);
// {from, to} → styles_json. Renames the style and every reference to it:
// TEXTSTYLE, dimension and multileader styles, and the entities of model
// space, the layouts and the block definitions. A change of letter case only
// is allowed.
EngineResult<JsonValue> run_style_rename(Session& session, const nlohmann::json& args);
// {name} → styles_json. Refuses "Standard", the current style and a style
// in use.
EngineResult<JsonValue> run_style_delete(Session& session, const nlohmann::json& args);
// {name} → null; TEXTSTYLE takes the stored spelling.
EngineResult<JsonValue> run_style_current(Session& session, const nlohmann::json& args);

// --- Table and multileader styles ---

// TABLESTYLE {name, textHeight?, margin?, title?, header?, current?,
// cellStyle?} → the table-style listing. Without a usable name it only
// lists. A `cellStyle` object defines a cell style of this table style as
// TABLESTYLE.CELLSTYLE does; its refusal leaves the drawing unchanged.
EngineResult<JsonValue> run_tablestyle(Session& session, const nlohmann::json& args);
// MLEADERSTYLE {name, arrowSize?, textHeight?, landingGap?, dogleg?,
// textStyle?, annotative?, current?} → the multileader-style listing.
EngineResult<JsonValue> run_mleaderstyle(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::props
