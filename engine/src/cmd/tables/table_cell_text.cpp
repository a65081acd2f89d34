// TABLE.SET, TABLE.FORMULA and TABLEDIT: the text or formula of one cell,
// written through the shared table edit so that every change recalculates
// the table and is one undo step.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/tables/table_cells.hpp"
#include "cmd/tables/table_commands.hpp"
#include "cmd/tables/table_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::table {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

// Given to bad() with every refusal that run_set words itself. run_formula and run_tabledit end in
// run_set, so a refusal raised there carries this name and not theirs.
constexpr std::string_view kSet = "table.set";

// A leading "=" added to a formula source that lacks one.
std::string as_formula(std::string_view source) {
    // The source arrives trimmed, so testing the first character is enough: "A1+B1" becomes
    // "=A1+B1", "=A1" stays as it is, and an empty source becomes a bare "=".
    if (!source.empty() && source.front() == '=') return std::string(source);
    return "=" + std::string(source);
}

} // namespace

// Settles first whether the cell gets a formula or plain text, then hands edit a callback that
// writes one cell. A string returned by the callback is a refusal message; nullopt means the cell
// was written.
EngineResult<JsonValue> run_set(Session& session, const json& args) {
    std::string text;
    // With neither `text` nor `formula` given, the text stays empty and the call empties the cell.
    if (const auto t = str_param(args, "text")) text = std::string(*t);

    std::optional<std::string> formula;
    if (const auto f = str_param(args, "formula")) {
        // An explicit `formula` wins; `text` is then not used at all.
        formula = as_formula(utf8::trim(*f));
    } else if (const std::string_view trimmed = utf8::trim(text); trimmed.starts_with('=')) {
        // Text is a formula when its first character after trimming is "=": " =A1" is kept as
        // "=A1", while " abc" is stored as plain text with its leading space.
        formula = std::string(trimmed);
    }
    // A formula that cannot be read is refused before the table is looked up.
    if (formula) {
        // The parse result is only tested and then dropped; the cell keeps the source string.
        if (const auto parsed = formula::parse(*formula); !parsed) {
            return fail(
                bad(kSet, UserText("{error}: not a formula Vantor CAD can evaluate: {formula}",
                                   {{"error", std::string(formula::error_text(parsed.error()))},
                                    {"formula", std::string(*formula)}})));
        }
    }

    return edit(session, args, kSet,
                [&](zendral_model::Table& t, const json& a) -> std::optional<std::string> {
                    // The bounds come from the size lists of the table being edited, and a bad
                    // position returns its message before anything is written.
                    const auto cell = cell_at(a, t.colWidths.size(), t.rowHeights.size());
                    if (const auto* message = std::get_if<std::string>(&cell)) return *message;
                    auto [row, col] = std::get<std::pair<std::uint32_t, std::uint32_t>>(cell);
                    // A cell under a merged range stands for the range's top-left cell.
                    // Spans read from a file may reach far past the grid: the
                    // offsets are compared, never the sums, which could wrap.
                    for (const Anchor& an : anchors(t.cells)) {
                        // The >= tests stand first because the subtraction is unsigned and would
                        // wrap for a cell before the anchor. An anchor at row 2 spanning 3 rows
                        // covers rows 2 to 4: row 4 gives 2 < 3, row 5 gives 3 and fails.
                        if (row >= an.row && row - an.row < an.rows && col >= an.col &&
                            col - an.col < an.cols) {
                            row = an.row;
                            col = an.col;
                            // row and col have just moved to the anchor, so further anchors must
                            // not be tested against them; the first range that covers the cell
                            // decides.
                            break;
                        }
                    }
                    // The edit has made the grid match its size lists.
                    zendral_model::TableCell& c = t.cells[row][col];
                    if (formula) {
                        // The recalculation that ends the edit writes its text.
                        c.formula = *formula;
                    } else {
                        // A formula left in place would have its result written over the new text
                        // by the recalculation that ends the edit.
                        c.formula.reset();
                        c.text = text;
                    }
                    return std::nullopt;
                });
}

} // namespace zendral_engine::cmd::table

namespace zendral_engine::cmd::table::cells {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kFormula = "table.formula";
constexpr std::string_view kTabledit = "tabledit";

// An `at` of exactly two finite numbers; anything else is no point here.
std::optional<zendral_geom::Vec2> two_numbers(const json& args) {
    const json* at = member(args, "at");
    // The size is tested before the elements are read, since indexing a const JSON array past its
    // end is undefined behaviour.
    if (at == nullptr || !at->is_array() || at->size() != 2) return std::nullopt;
    const json& x = (*at)[0];
    const json& y = (*at)[1];
    // Integers count as numbers too: [3, 4.5] gives a point, while ["3", 4] gives none and
    // run_tabledit falls back to `handle`, `row` and `col`.
    if (!x.is_number() || !y.is_number()) return std::nullopt;
    const zendral_geom::Vec2 p{x.get<double>(), y.get<double>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

} // namespace

std::optional<CellRef> cell_under(const Session& session, double x, double y) {
    auto state = session.state();
    if (!state) return std::nullopt;
    // Reached through `state`, which therefore stays in scope for as long as the drawing, the
    // store and the tables are read.
    const zendral_model::Drawing& d = *(*state)->drawing;
    const zendral_model::EntityStore* store = d.space(session.space());
    if (store == nullptr) return std::nullopt;
    for (const zendral_model::EntityPtr& e : *store) {
        const auto* t = e->kind.get<zendral_model::Table>();
        if (t == nullptr) continue;
        if (const auto cell = t->cell_at_point({x, y}))
            return CellRef{e->handle, cell->first, cell->second};
    }
    return std::nullopt;
}

EngineResult<JsonValue> run_formula(Session& session, const json& args) {
    // Without `function` the cell gets a sum. Names are compared trimmed and in lower case, so "
    // Average " is the same as "average".
    std::string function = "sum";
    if (const auto f = str_param(args, "function")) function = utf8::ascii_lower(utf8::trim(*f));

    // run_set reads the position again from the same arguments; it is needed here already because
    // the default range is worked out from it.
    const auto row = index_arg(args, "row");
    if (!row) return fail(bad(kFormula, "`row` is required"));
    const auto col = index_arg(args, "col");
    if (!col) return fail(bad(kFormula, "`col` is required"));

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());

    // Only a handle given as text finds the flags that move the default
    // range below the title and header rows.
    bool title = false;
    bool header = false;
    // A handle that does not parse or names no table is not refused here: both flags stay false,
    // and run_set receives the same handle to judge.
    if (const auto h = str_param(args, "handle")) {
        if (const auto handle = zendral_model::Handle::parse_hex(*h)) {
            if (const auto* t = table_entity(*(*state)->drawing, *handle)) {
                title = t->title;
                header = t->header;
            }
        }
    }

    static constexpr std::pair<std::string_view, std::string_view> kAggregates[] = {
        {"sum", "Sum"}, {"average", "Average"}, {"count", "Count"}, {"min", "Min"}, {"max", "Max"},
    };
    std::string formula;
    std::optional<std::string_view> aggregate;
    for (const auto& [key, name] : kAggregates)
        if (function == key) aggregate = name;
    if (aggregate) {
        std::string range;
        if (const auto r = str_param(args, "range")) {
            // The range goes in as given, without a check of its own; it is read as part of the
            // whole formula when run_set parses that.
            range = std::string(utf8::trim(*r));
        } else {
            // The first data row, counted from zero. With title and header it is 2, so a formula
            // in row 5 takes rows 2 to 4 of its own column.
            const std::uint64_t first = (title ? 1 : 0) + (header ? 1 : 0);
            // Past this test the row is at least 1, so `*row - 1` below cannot drop under zero.
            if (first >= *row)
                return fail(bad(kFormula, "`range` is required (no data cells above this one)"));
            range = formula::cell_name(first, *col) + ":" + formula::cell_name(*row - 1, *col);
        }
        formula = "=" + std::string(*aggregate) + "(" + range + ")";
    } else if (function == "cell") {
        const auto c = str_param(args, "cell");
        if (!c) return fail(bad(kFormula, "`cell` (e.g. \"A1\") is required"));
        if (!formula::parse_cell_name(*c))
            return fail(
                bad(kFormula, UserText("invalid cell {cell}", {{"cell", std::string(*c)}})));
        formula = "=" + std::string(utf8::trim(*c));
    } else if (function == "equation") {
        const auto e = str_param(args, "expression");
        if (!e) return fail(bad(kFormula, "`expression` is required"));
        const std::string_view expression = utf8::trim(*e);
        // "A1*2" and "=A1*2" give the same formula.
        formula = !expression.empty() && expression.front() == '=' ? std::string(expression)
                                                                   : "=" + std::string(expression);
    } else {
        return fail(bad(
            kFormula,
            UserText("unknown function {function} (sum, average, count, min, max, cell, equation)",
                     {{"function", std::string(function)}})));
    }

    // A copy that keeps `handle`, `row` and `col`. The formula set on it outranks a `text` among
    // the arguments, because run_set looks at `formula` first.
    json set_args = args.is_object() ? args : json::object();
    set_args["formula"] = formula;
    auto done = run_set(session, set_args);
    if (!done) return done;
    json reply = std::move(done->get());
    reply["formula"] = formula;
    return JsonValue(std::move(reply));
}

EngineResult<JsonValue> run_tabledit(Session& session, const json& args) {
    json set_args = args;
    if (const auto at = two_numbers(args)) {
        const auto cell = cell_under(session, at->x, at->y);
        // A point that hits no cell is refused even when `handle`, `row` and `col` are given as
        // well; they count only without a usable point.
        if (!cell) return fail(bad(kTabledit, UserText("no table cell at that point")));
        set_args["handle"] = cell->handle.hex();
        set_args["row"] = cell->row;
        set_args["col"] = cell->col;
    }
    return run_set(session, set_args);
}

Prompt TableEditM::prompt(const Session& session) {
    if (!cell) return Prompt::make("Pick a table cell", Accept{.point = true, .enter = true});
    Prompt p = Prompt::filled("Enter text for cell {cell} (=formula)",
                              {{"cell", formula::cell_name(cell->row, cell->col)}},
                              Accept{.text = true, .enter = true});
    auto state = session.state();
    if (!state) return p;
    const zendral_model::Table* t = table_entity(*(*state)->drawing, cell->handle);
    // The drawing is read afresh for every prompt and may no longer have the cell that was picked,
    // so its indexes are checked against the present grid before they are used.
    if (t == nullptr || cell->row >= t->cells.size() || cell->col >= t->cells[cell->row].size())
        return p;
    const zendral_model::TableCell& c = t->cells[cell->row][cell->col];
    // A formula cell offers its source and not the computed text, so the user sees what would be
    // replaced.
    const std::string& current = c.formula ? *c.formula : c.text;
    if (current.empty()) return p;
    return std::move(p).with_default(current);
}

EngineResult<Step> TableEditM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    // Enter after a pick ends the command without writing, which leaves the cell with the content
    // shown as the default; before a pick there is nothing to finish, so it cancels.
    if (std::holds_alternative<Input::Enter>(in.v)) return cell ? Step::Done : Step::Cancelled;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // The first cell found stands; later points do not move the edit to another one.
        if (cell) return Step::Continue;
        // A miss leaves `cell` empty, so the next prompt asks for a cell again.
        cell = cell_under(session, p->p.x, p->p.y);
        if (!cell) session.echo(UserText("No table cell there."));
        return Step::Continue;
    }
    std::optional<std::string> typed;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) typed = t->text;
    // A keyword is taken as cell text like any other typed answer.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) typed = k->text;
    if (!typed || !cell) return Step::Continue;

    // Sent as `text` and not as `formula`, so run_set's rule for a leading "=" decides which of
    // the two it is.
    const json args = {
        {"handle", cell->handle.hex()}, {"row", cell->row}, {"col", cell->col}, {"text", *typed}};
    auto done = all_or_nothing(session, [&] { return run_set(session, args); });
    if (!done) {
        // The message alone, then the same prompt again.
        if (const auto* bad_params = std::get_if<EngineError::InvalidParams>(&done.error().v))
            session.echo(EngineError{EngineError::Message{bad_params->message, bad_params->said}});
        else
            session.echo_text(done.error());
        // `cell` is still set, so the user can correct the text without picking again.
        return Step::Continue;
    }
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_tabledit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TableEditM>());
}

} // namespace zendral_engine::cmd::table::cells
