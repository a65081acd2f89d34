// TABLE: a new table from the current table style, typed (columns, data
// rows, column width, insertion point) or by JSON.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/tables/table.hpp"
#include "cmd/tables/table_commands.hpp"
#include "cmd/tables/table_edit.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/header.hpp"

namespace zendral_engine::cmd::table {

namespace {

using nlohmann::json;
using zendral_base::fail;

constexpr std::string_view kTable = "table";
// Enter at the first two typed prompts stores these, and table_at uses them for a count not yet
// entered. run_table does not use them: it sizes a table without counts from its `cells`.
constexpr std::size_t kDefaultCols = 5;
constexpr std::size_t kDefaultRows = 1;

// The data-row texts of `cells`: at most kMaxTableRows rows of at most
// kMaxTableCols texts, other JSON values written as their compact text.
std::vector<std::vector<std::string>> cell_rows(const json& args) {
    std::vector<std::vector<std::string>> rows;
    const json* cells = member(args, "cells");
    // An absent or non-array `cells` counts as no rows, not as an error, so run_table then falls
    // back to one empty row and one column.
    if (cells == nullptr || !cells->is_array()) return rows;
    const std::size_t n = std::min(cells->size(), kMaxTableRows);
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const json& element = (*cells)[i];
        // The row is appended before its type is tested, so an element that is not an array still
        // holds its place as an empty row: [["a"], 5, ["b"]] gives three rows with the middle one
        // empty.
        std::vector<std::string>& row = rows.emplace_back();
        if (!element.is_array()) continue;
        const std::size_t m = std::min(element.size(), kMaxTableCols);
        row.reserve(m);
        for (std::size_t j = 0; j < m; ++j) {
            const json& v = element[j];
            row.push_back(v.is_string() ? v.get<std::string>() : zendral_base::json_text(v));
        }
    }
    return rows;
}

// The answer of a typed count: a finite number from 1 to `max`, taken to the
// nearest whole number (halves away from zero).
std::optional<std::size_t> typed_count(const Input& in, std::size_t max) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    if (t == nullptr) return std::nullopt;
    const std::optional<double> v = units::parse_distance(t->text);
    // The range is tested before rounding, so 0.6 is refused although it would round to 1, while
    // 2.5 is taken as 3. The finite test must stay: NaN passes both comparisons, and casting it to
    // an integer is undefined.
    if (!v || !std::isfinite(*v) || *v < 1.0 || *v > static_cast<double>(max)) return std::nullopt;
    return static_cast<std::size_t>(std::round(*v));
}

// A width as the drawing's units show it.
std::string width_text(const Session& session, double width) {
    // These starting values serve a session without a document and match the fallbacks used for a
    // header that lacks the variables.
    std::int64_t lunits = 2;
    std::int64_t luprec = 4;
    if (auto state = session.state()) {
        lunits = (*state)->drawing->header.i64("LUNITS", 2);
        luprec = (*state)->drawing->header.i64("LUPREC", 4);
    }
    return units::format_distance(width, lunits, luprec);
}

EngineError count_refused(std::size_t max) {
    return EngineError::message(
        UserText("Requires an integer between 1 and {n}.", {{"n", std::to_string(max)}}));
}

} // namespace

// Every argument is read and checked before add_entity, the one step here that changes the
// session, so an early return leaves the drawing as it was.
EngineResult<JsonValue> run_table(Session& session, const json& args) {
    auto at = point_req(kTable, args, "at");
    if (!at) return fail(at.error());

    std::vector<std::vector<std::string>> cells = cell_rows(args);
    // The longest row decides the column count when `cols` is absent: rows of 2 and 4 texts ask
    // for four columns.
    std::size_t longest = 0;
    for (const auto& row : cells) longest = std::max(longest, row.size());

    // Counts are checked before anything is built, so a huge count is
    // refused instead of allocated.
    const auto given_rows = index_arg(args, "rows");
    const auto given_cols = index_arg(args, "cols");
    // A given count wins over the size of `cells`, even when it is smaller. index_arg yields
    // nothing for a negative or fractional value, so such a count is treated like an absent one. A
    // given 0 is accepted for rows but refused for columns.
    const std::uint64_t rows = given_rows ? *given_rows : std::max<std::size_t>(cells.size(), 1);
    const std::uint64_t cols = given_cols ? *given_cols : std::max<std::size_t>(longest, 1);
    if (rows > kMaxTableRows || cols == 0 || cols > kMaxTableCols)
        return fail(bad(kTable, "rows must be \u2264 2000 and columns 1..=200"));

    auto row_height = size_param(kTable, args, "rowHeight", false);
    if (!row_height) return fail(row_height.error());
    auto col_width = size_param(kTable, args, "colWidth", false);
    if (!col_width) return fail(col_width.error());

    std::optional<std::vector<std::string>> header;
    if (const json* h = member(args, "header"); h && h->is_array()) {
        // Texts past the last column are dropped by the builder; they are not
        // even copied.
        header.emplace();
        const std::size_t n = std::min<std::size_t>(h->size(), kMaxTableCols);
        header->reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const json& v = (*h)[i];
            // A header value that is not a string becomes an empty text, unlike in cell_rows where
            // it is written as JSON. The entry is still pushed so that later texts stay over their
            // own columns.
            header->push_back(v.is_string() ? v.get<std::string>() : "");
        }
    }

    const zendral_model::TableStyle style = style_of(session);

    std::optional<std::string> title;
    if (const auto t = str_param(args, "title")) title = std::string(*t);

    zendral_model::Table t =
        make_table(style, rows, cols, *row_height, *col_width, *at, title, header, cells);
    auto added = session.add_entity(zendral_model::EntityKind{std::move(t)});
    if (!added) return fail(added.error());
    // The handle goes out as hex text, the form handle_arg parses from a `handle` string, so a
    // later command can name this table with it.
    return JsonValue(json{{"handle", added->hex()}});
}

// Both preview and input build the table here, so the one placed matches the one shown for the
// same point.
zendral_model::Table TableM::table_at(zendral_geom::Vec2 at) const {
    const std::size_t c = cols.value_or(kDefaultCols);
    std::optional<std::string> title;
    // An engaged but empty string asks for a title row without text, which is different from
    // nullopt, no title at all. The header below follows the same rule with one empty text for
    // each column.
    if (style.title) title = std::string();
    std::optional<std::vector<std::string>> header;
    if (style.header) header = std::vector<std::string>(c);
    return make_table(style, rows.value_or(kDefaultRows), c, std::nullopt, col_width, at, title,
                      header, {});
}

// The first unset field among cols, rows and col_width is the current question. input tests the
// same fields in the same order, so a step added or moved here must be changed there too, or an
// answer lands in the wrong field.
Prompt TableM::prompt(const Session& session) {
    if (!cols) {
        return Prompt::make("Enter number of columns", Accept{.number = true, .enter = true})
            .with_default(std::to_string(kDefaultCols));
    }
    if (!rows) {
        return Prompt::make("Enter number of data rows", Accept{.number = true, .enter = true})
            .with_default(std::to_string(kDefaultRows));
    }
    if (!col_width) {
        // The shown default is formatted in drawing units, while Enter stores the unrounded result
        // of the same default_column_width call.
        return Prompt::make("Specify column width", Accept{.number = true, .enter = true})
            .with_default(width_text(session, default_column_width(style)));
    }
    return Prompt::make("Specify insertion point", Accept{.point = true, .enter = true});
}

// Each accepted answer fills one field, which moves prompt on to the next question. A refused
// answer returns an error before the field is set, so the same question stands.
EngineResult<Step> TableM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (!cols) {
        if (enter) {
            cols = kDefaultCols;
            return Step::Continue;
        }
        const auto n = typed_count(in, kMaxTableCols);
        if (!n) return fail(count_refused(kMaxTableCols));
        cols = *n;
        return Step::Continue;
    }
    if (!rows) {
        if (enter) {
            rows = kDefaultRows;
            return Step::Continue;
        }
        const auto n = typed_count(in, kMaxTableRows);
        if (!n) return fail(count_refused(kMaxTableRows));
        rows = *n;
        return Step::Continue;
    }
    if (!col_width) {
        if (enter) {
            col_width = default_column_width(style);
            return Step::Continue;
        }
        const auto* t = std::get_if<Input::Text>(&in.v);
        const std::optional<double> v = t ? units::parse_distance(t->text) : std::nullopt;
        if (!v || !std::isfinite(*v) || *v <= 0.0)
            return fail(EngineError::message(UserText("Requires a positive number.")));
        col_width = *v;
        return Step::Continue;
    }
    // All three values are known from here on. Enter gives no point, so it ends the command
    // without adding a table.
    if (enter) return Step::Cancelled;
    const auto* p = std::get_if<Input::Point>(&in.v);
    // Input that is neither Enter nor a point is ignored, and the command keeps waiting for the
    // insertion point.
    if (p == nullptr) return Step::Continue;
    auto added = session.add_entity(zendral_model::EntityKind{table_at(p->p)});
    if (!added) return fail(added.error());
    return Step::Done;
}

std::vector<zendral_model::Entity> TableM::preview(const Session& session,
                                                   zendral_geom::Vec2 cursor) {
    // table_at would fill missing counts with defaults, so this test keeps a guessed table from
    // being drawn before the user has answered.
    if (!cols || !rows || !col_width) return {};
    std::vector<zendral_model::Entity> out;
    // This entity is only returned for display and is not added to the session; input builds its
    // own when the point is given.
    out.push_back(zendral_model::Entity{
        {}, session.current_common(), zendral_model::EntityKind{table_at(cursor)}});
    return out;
}

EngineResult<std::unique_ptr<Interactive>> start_table(const Session& session) {
    return std::unique_ptr<Interactive>(std::make_unique<TableM>(style_of(session)));
}

} // namespace zendral_engine::cmd::table
