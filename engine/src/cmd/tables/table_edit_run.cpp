// table::edit, the procedure every change of an existing table runs through,
// and the rewrite of a grid's formulas after a structural change.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/tables/table_edit.hpp"
#include "zendral_engine/cmd/tables/formula.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/table.hpp"

namespace zendral_engine::cmd::table {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Table;

void shift_formulas(Grid& grid, formula::Change change, std::uint32_t index) {
    for (auto& row : grid)
        for (zendral_model::TableCell& cell : row)
            if (cell.formula) cell.formula = formula::shift_refs(*cell.formula, change, index);
}

EngineResult<JsonValue> edit(Session& session, const json& args, std::string_view command,
                             const ChangeStep& change) {
    const std::string name(command);
    const std::optional<zendral_model::Handle> handle = target_table(session, args);
    if (!handle) return fail(EngineError::invalid_params(name, "`handle` of a table is required"));
    auto state = session.state();
    if (!state || (*state)->drawing == nullptr) return fail(EngineError::no_document());

    // Everything up to the store works on a copy: a refusal anywhere before it
    // leaves the drawing untouched.
    Table copy;
    {
        const zendral_model::Drawing& drawing = *(*state)->drawing;
        const Table* stored = table_entity(drawing, *handle);
        if (stored == nullptr)
            return fail(EngineError::invalid_params(name, UserText("object is not a table")));
        // Its kept block draws it; there is no grid to change.
        if (stored->keptBlock)
            return fail(EngineError::invalid_params(
                name, UserText("table {handle}: its cells could not be read, so there are none to "
                               "edit",
                               {{"handle", handle->hex()}})));
        copy = *stored;
        normalize(copy);
        if (ChangeResult refused = change(copy, args))
            return fail(EngineError::invalid_params(name, std::move(*refused)));
        formula::recalc(copy, zendral_render::table::table_style_of(drawing, copy));
    }

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    auto stored = (*doc)->modify_entity(*handle, [&copy](zendral_model::Entity& e) {
        if (Table* t = e.kind.get<Table>()) *t = std::move(copy);
    });
    if (!stored) return fail(EngineError(stored.error()));

    json out = json::object();
    out["handle"] = handle->hex();
    return JsonValue(std::move(out));
}

} // namespace zendral_engine::cmd::table
