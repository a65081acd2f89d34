// Taking loaded references out of a drawing: unloading keeps the reference
// empty until it is reloaded, detaching removes it and every use of it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_model/entity/insert.hpp"

namespace zendral_engine::cmd::xref::load {

using zendral_model::Drawing;
using zendral_model::EntityStore;
using zendral_model::Handle;

namespace {

// Handles of the block references to `name` in one store, in store order.
std::vector<Handle> references_to(const EntityStore& store, std::string_view name) {
    std::vector<Handle> out;
    for (const zendral_model::EntityPtr& e : store.iter()) {
        const auto* insert = e->kind.get<zendral_model::Insert>();
        if (insert != nullptr && zendral_base::utf8::ascii_iequal(insert->block, name))
            out.push_back(e->handle);
    }
    return out;
}

// Drops every record of the table that carries the dependent prefix of
// `owner`, keeping the order of the others. The table is left untouched (and
// its index kept) when nothing matches.
template <class Table>
void drop_dependent(Table& table, std::string_view owner) {
    bool any = false;
    for (const auto& record : std::as_const(table))
        if (has_dependent_prefix(record.name, owner)) any = true;
    if (!any) return;
    std::erase_if(table.records_mut(),
                  [owner](const auto& record) { return has_dependent_prefix(record.name, owner); });
}

} // namespace

void unload(Drawing& drawing, std::string_view name) {
    clear(drawing, name);
    auto it = drawing.blocks.find(std::string(name));
    if (it != drawing.blocks.end() && it->second->xrefStatus != XrefStatus::unloaded)
        zendral_model::make_mut(it->second).xrefStatus = XrefStatus::unloaded;
}

std::uint64_t detach(Drawing& drawing, std::string_view name) {
    clear(drawing, name);
    drawing.blocks.erase(std::string(name));

    drop_dependent(drawing.layers, name);
    drop_dependent(drawing.linetypes, name);
    drop_dependent(drawing.text_styles, name);
    drop_dependent(drawing.dim_styles, name);
    drop_dependent(drawing.mleader_styles, name);
    drop_dependent(drawing.table_styles, name);

    // Model space and every layout's paper space: all handles are collected
    // before any is removed.
    std::vector<Handle> in_spaces = references_to(drawing.model, name);
    for (const zendral_model::Layout& layout : drawing.layouts) {
        std::vector<Handle> more = references_to(layout.entities, name);
        in_spaces.insert(in_spaces.end(), more.begin(), more.end());
    }
    std::uint64_t erased = 0;
    for (Handle h : in_spaces)
        if (drawing.remove_entity(h)) ++erased;

    // Only the definitions that really insert the reference are copied.
    for (auto& [key, block] : drawing.blocks) {
        const std::vector<Handle> inside = references_to(block->entities, name);
        if (inside.empty()) continue;
        zendral_model::Block& own = zendral_model::make_mut(block);
        for (Handle h : inside)
            if (own.entities.remove(h)) ++erased;
    }
    return erased;
}

} // namespace zendral_engine::cmd::xref::load
