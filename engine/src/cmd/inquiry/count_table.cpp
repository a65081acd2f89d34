// COUNTTABLE: the block totals of a scope as a table entity, a title row
// "Block Count", a header row and one row per block name in name order.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/inquiry/count.hpp"
#include "cmd/tables/table.hpp"
#include "cmd/tables/table_edit.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::inquiry::count {

using nlohmann::json;
using zendral_base::fail;

EngineResult<JsonValue> run_counttable(Session& session, const json& args) {
    constexpr std::string_view cmd = "counttable";
    auto at = point_req(cmd, args, "at");
    if (!at) return fail(at.error());
    auto scope = Scope::parse(session, args, cmd, false);
    if (!scope) return fail(scope.error());
    auto st = session.state();
    if (!st) return fail(st.error());
    const json* nested_arg = member(args, "nested");
    const bool nested =
        nested_arg == nullptr || !nested_arg->is_boolean() || nested_arg->get<bool>();

    const DrawingPtr drawing = (*st)->drawing;
    const Tally t = tally(*drawing, *scope, nested, std::nullopt);
    if (t.blocks.empty()) return fail(bad(cmd, scope->said(no_block_references())));

    // The table keeps at most kMaxTableRows data rows; the names past them
    // are not written out at all.
    std::vector<std::vector<std::string>> rows;
    rows.reserve(std::min(t.blocks.size(), table::kMaxTableRows));
    for (const auto& [name, n] : t.blocks) {
        if (rows.size() == table::kMaxTableRows) break;
        rows.push_back({name, std::to_string(n)});
    }
    zendral_model::Table made = table::make_table(
        table::style_of(session), rows.size(), 2, std::nullopt, std::nullopt, *at,
        std::string("Block Count"), std::vector<std::string>{"Name", "Count"}, rows);

    auto added = all_or_nothing(
        session, [&] { return session.add_entity(zendral_model::EntityKind{std::move(made)}); });
    if (!added) return fail(added.error());

    const std::size_t count = t.blocks.size();
    json out = json::object();
    out["handle"] = added->hex();
    out["rows"] = count;
    out["message"] = said_message(
        session, {UserText("Table of {n} block(s) inserted.", {{"n", std::to_string(count)}})});
    return JsonValue(std::move(out));
}

} // namespace zendral_engine::cmd::inquiry::count
