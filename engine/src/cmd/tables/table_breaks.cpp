// TABLE.BREAK: break settings read from JSON, applied to a table through the
// shared table edit, and the typed TABLEBREAK.
#include "cmd/tables/table_breaks.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/tables/table_cells.hpp"
#include "cmd/tables/table_edit.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_model/table_geometry.hpp"

namespace zendral_engine::cmd::table::breaks {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::BreakDirection;
using zendral_model::Handle;
using zendral_model::Table;
using zendral_model::TableBreak;
namespace utf8 = zendral_base::utf8;

// Heads the argument errors and is passed to the shared edit; it matches the command's name in the
// command table.
constexpr std::string_view kBreak = "table.break";

// The key's value, null counting as absent.
const json* given(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

// The type is tested first because `get<double>` throws on a value that is not a number. Zero is
// allowed, as is `kMaxBreakLength` itself.
bool usable_length(const json& v) {
    if (!v.is_number()) return false;
    const double x = v.get<double>();
    return std::isfinite(x) && x >= 0.0 && x <= kMaxBreakLength;
}

// Keeps three outcomes apart: an absent or null key succeeds with an empty optional, a usable
// number succeeds with a value, and anything else fails with a message quoting the value. Callers
// must test for failure before they look for the value.
EngineResult<std::optional<double>> length_arg(const json& args, std::string_view key) {
    const json* v = given(args, key);
    if (v == nullptr) return std::optional<double>{};
    if (!usable_length(*v))
        return fail(bad(kBreak, "invalid " + std::string(key) + ": " + zendral_base::json_text(*v)));
    return std::optional<double>{v->get<double>()};
}

// More lenient than the lengths: a value that is not a boolean, such as 1 or "yes", counts as not
// given instead of failing.
std::optional<bool> flag_arg(const json& args, std::string_view key) {
    const json* v = given(args, key);
    if (v == nullptr || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

const Table* break_target(const Session& session, Handle handle) {
    auto state = session.state();
    return state ? table_entity(*(*state)->drawing, handle) : nullptr;
}

} // namespace

Prompt table_prompt() {
    Prompt p = Prompt::make("Select a table", Accept{.point = true, .select = true, .enter = true});
    p.own_selection = true;
    return p;
}

// An empty result means that the dialogue should ask again. Of several selected objects the first
// table is taken and the rest are ignored. Input other than a point or a selection is passed over
// without a message.
std::optional<Handle> chosen_table(Session& session, const Input& in) {
    if (const auto* pick = std::get_if<Input::Point>(&in.v)) {
        if (const auto under = cells::cell_under(session, pick->p.x, pick->p.y))
            return under->handle;
        session.echo(UserText("No table there."));
    } else if (const auto* chosen = std::get_if<Input::Selection>(&in.v)) {
        for (Handle h : chosen->handles)
            if (break_target(session, h) != nullptr) return h;
        session.echo(UserText("The object is not a table."));
    }
    return std::nullopt;
}

// Reads all arguments before any table is touched, so a bad one leaves the table as it was. An
// empty field in the result means that the table keeps its present setting.
EngineResult<BreakChange> read_break_change(const json& args) {
    BreakChange change;
    auto height = length_arg(args, "height");
    if (!height) return fail(height.error());
    change.height = *height;
    auto spacing = length_arg(args, "spacing");
    if (!spacing) return fail(spacing.error());
    change.spacing = *spacing;

    // An empty array differs from an absent key: it replaces the stored part heights with none,
    // while an absent key keeps them.
    if (const json* v = given(args, "heights")) {
        if (!v->is_array())
            return fail(bad(kBreak, "invalid heights: " + zendral_base::json_text(*v)));
        std::vector<double> heights;
        for (const json& h : *v) {
            // Entries past the limit are dropped without an error and are not checked either.
            if (heights.size() == kMaxPartHeights) break;
            if (!usable_length(h)) return fail(bad(kBreak, "`heights` must be non-negative numbers"));
            heights.push_back(h.get<double>());
        }
        change.heights = std::move(heights);
    }

    // Case and surrounding blanks do not matter, so " Left " is read as left. An unknown word
    // fails, but a value that is not a string is ignored.
    if (const json* v = given(args, "direction"); v != nullptr && v->is_string()) {
        const std::string word = utf8::ascii_lower(utf8::trim(v->get_ref<const std::string&>()));
        if (word == "right" || word == "r") {
            change.direction = BreakDirection::right;
        } else if (word == "left" || word == "l") {
            change.direction = BreakDirection::left;
        } else if (word == "down" || word == "d") {
            change.direction = BreakDirection::down;
        } else {
            return fail(bad(kBreak, "invalid direction " + word + " (right, left, down)"));
        }
    }

    change.enabled = flag_arg(args, "enabled");
    change.repeatTop = flag_arg(args, "repeatTop");
    change.repeatBottom = flag_arg(args, "repeatBottom");
    // A plain bool is enough here, because this is a one-time action and not a setting that could
    // be left unchanged.
    change.resetPositions = flag_arg(args, "resetPositions").value_or(false);
    return change;
}

// Merges the change into the table's present break settings, or into the defaults when it has
// none.
void apply_break_change(Table& table, const BreakChange& change) {
    const TableBreak base;
    TableBreak b = table.breaks.value_or(base);
    // The old state decides only when `enabled` is not given. A height of 50 turns breaks on, a
    // height of 0 leaves them as they were, and a height of 50 with `enabled` false is stored with
    // breaks off.
    const bool was_on = b.enabled;
    if (change.height) b.height = *change.height;
    if (change.spacing) b.spacing = *change.spacing;
    if (change.heights) b.heights = *change.heights;
    if (change.direction) b.direction = *change.direction;
    if (change.repeatTop) b.repeatTop = *change.repeatTop;
    if (change.repeatBottom) b.repeatBottom = *change.repeatBottom;
    if (change.resetPositions) b.offsets.clear();
    // A height alone is taken as asking for breaks; part heights alone are not.
    b.enabled = change.enabled.value_or(was_on || (change.height && *change.height > 0.0));
    // Settings equal to the defaults are not stored, so a table put back to them is the same as
    // one that never had any.
    if (b == base)
        table.breaks.reset();
    else
        table.breaks = std::move(b);
}

// Arguments are read first, then applied inside the shared edit, and only then are the parts
// counted, so the count reflects the new settings.
EngineResult<JsonValue> run_break(Session& session, const json& args) {
    auto change = read_break_change(args);
    if (!change) return fail(change.error());
    auto done = edit(session, args, kBreak, [&change](Table& t, const json&) -> ChangeResult {
        apply_break_change(t, *change);
        return std::nullopt;
    });
    if (!done) return fail(done.error());

    json answer = done->get();
    // The table is looked up again through the handle in the answer. The count stays 1 if that
    // handle is missing, unreadable or leads to no table.
    std::size_t parts = 1;
    if (const auto it = answer.find("handle"); it != answer.end() && it->is_string()) {
        if (const std::optional<Handle> h = Handle::parse_hex(it->get_ref<const std::string&>())) {
            if (const Table* t = break_target(session, *h)) parts = t->parts().size();
        }
    }
    answer["parts"] = parts;
    return JsonValue(std::move(answer));
}

// The dialogue has two steps, told apart by whether `table` is set: choose the table, then give a
// height or Off.
Prompt BreakM::prompt(const Session&) {
    if (!table) return table_prompt();
    return Prompt::make("Enter maximum part height",
                        Accept{.point = true, .number = true, .enter = true})
        .kw({"Off"});
}

EngineResult<Step> BreakM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    // Enter ends the second step without changing anything; before a table is chosen it cancels.
    if (std::holds_alternative<Input::Enter>(in.v)) return table ? Step::Done : Step::Cancelled;

    if (!table) {
        // A failed choice leaves `table` empty, so the next prompt asks for a table again.
        table = chosen_table(session, in);
        return Step::Continue;
    }

    // Only typed text and keywords are read in this step. Any other input, such as a point, keeps
    // the prompt open.
    std::string typed;
    if (const auto* text = std::get_if<Input::Text>(&in.v))
        typed = text->text;
    else if (const auto* word = std::get_if<Input::Keyword>(&in.v))
        typed = word->text;
    else
        return Step::Continue;

    json args{{"handle", table->hex()}};
    const std::string_view trimmed = utf8::trim(typed);
    // Off sends no height, so the stored height and part heights stay for the next time breaks are
    // enabled.
    if (utf8::ascii_iequal(trimmed, "off") || utf8::ascii_iequal(trimmed, "o")) {
        args["enabled"] = false;
    } else if (const std::optional<double> h = units::parse_distance(typed);
               h && std::isfinite(*h) && *h > 0.0) {
        // Zero is refused here although the JSON argument takes it. The upper limit is left to
        // `run_break`: a length above `kMaxBreakLength` gets this far and then fails there.
        args["height"] = *h;
        args["enabled"] = true;
    } else {
        session.echo(UserText("Requires a positive number or Off."));
        return Step::Continue;
    }
    auto done = run_break(session, args);
    if (!done) return fail(done.error());
    session.echo(
        UserText("Table in {n} part(s).", {{"n", zendral_base::json_text(done->get()["parts"])}}));
    return Step::Done;
}

// The dialogue starts with no table chosen, so its first prompt asks for one.
EngineResult<std::unique_ptr<Interactive>> start_break(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BreakM>());
}

} // namespace zendral_engine::cmd::table::breaks
