// TABLESTYLE and MLEADERSTYLE: one table style or multileader style created
// or changed, optionally made current, and the style table listed.
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "../props_names.hpp"
#include "cmd/properties/props_styles.hpp"
#include "cmd/tables/table_cells.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_engine::cmd::props {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::MLeaderStyle;
using zendral_model::TableStyle;
namespace utf8 = zendral_base::utf8;

// Creates or changes one table style or multileader style by name and answers with the whole style
// table. Both runners read the name first and, when it is missing or blank, answer from the
// session's readable state without asking for the drawing for writing. Otherwise `found_or_added`
// supplies the record's index, the field helpers overwrite just the fields whose arguments pass
// their checks, and the header variable is set unless `current` is false. The table style path can
// still fail after it has written, in its cell style step, so it runs inside `all_or_nothing`.
constexpr std::string_view kTablestyle = "tablestyle";
constexpr std::string_view kMleaderstyle = "mleaderstyle";

// The style name of the arguments: a text that is not blank, trimmed.
std::optional<std::string> style_name(const json& args) {
    const auto given = str_param(args, "name");
    if (!given) return std::nullopt;
    const std::string_view trimmed = utf8::trim(*given);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// A finite number above 0 (`positive`) or from 0.
void size_field(const json& args, std::string_view key, bool positive, double& field) {
    // A missing key, a wrong type or an out-of-range number leaves the stored value alone and
    // raises no error. With `textHeight` 0 the old height stays, because `positive` is set; with
    // `margin` 0 the margin becomes 0.
    const json* v = member(args, key);
    if (v == nullptr || !v->is_number()) return;
    const double x = v->get<double>();
    if (std::isfinite(x) && (positive ? x > 0.0 : x >= 0.0)) field = x;
}

void flag_field(const json& args, std::string_view key, bool& field) {
    // Numbers and strings do not count as flags: 1 or "true" leaves the field as it was.
    if (const json* v = member(args, key); v && v->is_boolean()) field = v->get<bool>();
}

bool make_current(const json& args) {
    const json* v = member(args, "current");
    // Making the style current is the default. A missing key, null, 0 or the string "false" all
    // give true; just a JSON false gives false.
    return !(v && v->is_boolean() && !v->get<bool>());
}

json listing(const Drawing& d, std::string_view variable, const json& styles) {
    return json{{"current", d.header.str(variable, "Standard")}, {"styles", styles}};
}

json table_listing(const Drawing& d) {
    return listing(d, "CTABLESTYLE", zendral_model::to_json_value(d.table_styles.records()));
}

json mleader_listing(const Drawing& d) {
    return listing(d, "CMLEADERSTYLE", zendral_model::to_json_value(d.mleader_styles.records()));
}

// The drawing for writing with the style of that name, appended with its
// defaults when the table has none; a new name must be a valid table name.
template <class Style>
EngineResult<std::pair<Drawing*, std::size_t>>
found_or_added(Session& session, zendral_model::NamedTable<Style> Drawing::*table,
               std::string_view command, const std::string& name) {
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    Drawing& d = **drawing;
    auto& styles = d.*table;
    // The lookup comes before the name rule, so a style already in the table can be changed even
    // if its name would not pass as a new one.
    if (const auto i = styles.index_of(name)) return std::pair{&d, *i};
    if (!layer::valid_name(name)) return fail(bad(command, "bad style name"));
    Style fresh;
    fresh.name = name;
    styles.push_back(std::move(fresh));
    // An index is handed back, which the caller turns into a reference after the append. With 3
    // styles before, the new one is at 4 - 1 = 3.
    return std::pair{&d, styles.size() - 1};
}

EngineResult<JsonValue> define_tablestyle(Session& session, const json& args,
                                          const std::string& name) {
    auto found = found_or_added(session, &Drawing::table_styles, kTablestyle, name);
    if (!found) return fail(found.error());
    Drawing& d = *found->first;
    TableStyle& style = d.table_styles[found->second];
    size_field(args, "textHeight", true, style.textHeight);
    size_field(args, "margin", false, style.margin);
    flag_field(args, "title", style.title);
    flag_field(args, "header", style.header);
    // A separate copy of the table's spelling, so the call below, which receives the whole drawing
    // to change, is not handed a reference into the record.
    const std::string stored = style.name;
    if (auto done = table::cells::tablestyle_cell_style(d, stored, args); !done)
        return fail(done.error());
    if (make_current(args)) d.header.set_str("CTABLESTYLE", name);
    return JsonValue(table_listing(d));
}

} // namespace

EngineResult<JsonValue> run_tablestyle(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::optional<std::string> name = style_name(args);
    if (!name) return JsonValue(table_listing(*(*state)->drawing));
    // The cell style is checked last; its refusal must take the table style
    // back with it.
    return all_or_nothing(session, [&] { return define_tablestyle(session, args, *name); });
}

EngineResult<JsonValue> run_mleaderstyle(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::optional<std::string> name = style_name(args);
    if (!name) return JsonValue(mleader_listing(*(*state)->drawing));

    // Both refusals in this call happen before a style is appended, and no later step here can
    // refuse, so no rollback is needed.
    auto found = found_or_added(session, &Drawing::mleader_styles, kMleaderstyle, *name);
    if (!found) return fail(found.error());
    Drawing& d = *found->first;
    MLeaderStyle& style = d.mleader_styles[found->second];
    // Zero is accepted for the arrow, gap and dogleg sizes, while the text height must be above 0.
    size_field(args, "arrowSize", false, style.arrowSize);
    size_field(args, "textHeight", true, style.textHeight);
    size_field(args, "landingGap", false, style.landingGap);
    size_field(args, "dogleg", false, style.dogleg);
    // Stored as given: a style that does not exist yet may be named.
    if (const auto text = str_param(args, "textStyle"); text && !has_control_character(*text))
        style.textStyle = std::string(*text);
    flag_field(args, "annotative", style.annotative);
    if (make_current(args)) d.header.set_str("CMLEADERSTYLE", *name);
    return JsonValue(mleader_listing(d));
}

} // namespace zendral_engine::cmd::props
