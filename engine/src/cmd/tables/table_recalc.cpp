// Recalculation of the tables of a drawing: each table copied, recalculated
// and stored back only when one of its texts changed, so that snapshots held
// by undo, display rebuilds and autosave keep the old tables.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/tables/table_recalc.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/table_style.hpp"
#include "zendral_render/table.hpp"

namespace zendral_engine::cmd::table::cells {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::Table;

bool has_formula(const Table& t) {
    for (const auto& row : t.cells)
        for (const auto& cell : row)
            if (cell.formula) return true;
    return false;
}

// Every table of the drawing that `wanted` accepts, model space first, then
// each layout in order, each in store order.
template <class Wanted>
std::vector<Handle> tables_where(const Drawing& d, Wanted wanted) {
    std::vector<Handle> out;
    const auto scan = [&](const EntityStore& store) {
        for (const auto& e : store)
            if (const Table* t = e->kind.get<Table>(); t != nullptr && wanted(*t))
                out.push_back(e->handle);
    };
    scan(d.model);
    for (const auto& layout : d.layouts) scan(layout.entities);
    return out;
}

// Puts the table in place of the entity's table payload.
auto store_table(Table table) {
    return [table = std::move(table)](Entity& e) mutable {
        if (Table* t = e.kind.get<Table>()) *t = std::move(table);
    };
}

} // namespace

EngineResult<std::size_t> recalc(Session& session,
                                 const std::optional<std::vector<Handle>>& handles) {
    auto state = session.state();
    if (!state || !(*state)->drawing) return fail(EngineError::no_document());
    const Drawing& current = *(*state)->drawing;
    const std::vector<Handle> targets =
        handles ? *handles : tables_where(current, [](const Table& t) { return has_formula(t); });

    std::vector<std::pair<Handle, Table>> changed;
    for (const Handle h : targets) {
        const auto* e = current.entity(h);
        const Table* t = e ? (*e)->kind.get<Table>() : nullptr;
        if (t == nullptr) continue;
        Table copy = *t;
        if (formula::recalc(copy, zendral_render::table::table_style_of(current, *t)))
            changed.emplace_back(h, std::move(copy));
    }

    // Nothing changed: the drawing is not even taken for writing, so that it
    // stays shared with the undo history and REGEN leaves it as it was.
    if (changed.empty()) return std::size_t{0};
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    for (auto& [h, table] : changed) {
        auto done = (*drawing)->modify_entity(h, store_table(std::move(table)));
        if (!done) return fail(EngineError(done.error()));
    }
    return changed.size();
}

void recalc_tables_of(Drawing& drawing, std::string_view style_name) {
    const std::vector<Handle> targets = tables_where(drawing, [&](const Table& t) {
        return zendral_base::utf8::ascii_iequal(t.style, style_name);
    });
    zendral_model::TableStyle style;
    if (const auto* found = std::as_const(drawing).table_styles.find(style_name)) style = *found;
    for (const Handle h : targets) {
        // Whether anything changed is not reported; a table that does not
        // change still costs only its own copy.
        (void)drawing.modify_entity(h, [&](Entity& e) {
            if (Table* t = e.kind.get<Table>()) formula::recalc(*t, style);
        });
    }
}

EngineResult<JsonValue> run_recalc(Session& session, const json& args) {
    std::optional<std::vector<Handle>> handles;
    if (args.is_object()) {
        const auto it = args.find("handle");
        if (it != args.end() && it->is_string())
            if (const auto h = Handle::parse_hex(it->get_ref<const std::string&>()))
                handles = std::vector<Handle>{*h};
    }
    auto n = recalc(session, handles);
    if (!n) return fail(n.error());
    return JsonValue(json{{"changed", *n}});
}

EngineResult<void> recalc_for_session(Session& session, std::span<const Handle> handles) {
    std::optional<std::vector<Handle>> list;
    if (!handles.empty()) list = std::vector<Handle>(handles.begin(), handles.end());
    auto n = recalc(session, list);
    if (!n) return fail(n.error());
    return {};
}

} // namespace zendral_engine::cmd::table::cells
