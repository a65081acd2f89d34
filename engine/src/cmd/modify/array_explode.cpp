/*
 * Takes an array reference apart into the entities its items show, leaving the drawing unchanged.
 * The reference leads to its array block, whose parameters give a placement for each item; the
 * entities of the item's source or replacement block are then copied out through
 * modify::block_piece. A reference that is not a usable array gives nullopt, and the caller can
 * explode it as a plain block.
 */
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "zendral_engine/cmd/modify/array.hpp"
#include "zendral_engine/cmd/modify/explode.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::cmd::array {

using zendral_geom::Mat3;
using zendral_model::Entity;

std::optional<std::vector<Entity>> explode_array(const zendral_model::Drawing& drawing,
                                                 const Entity& reference) {
    const auto* ins = reference.kind.get<zendral_model::Insert>();
    if (!ins) return std::nullopt;
    const std::shared_ptr<const zendral_model::Block>* array_block = drawing.block(ins->block);
    if (!array_block || !(*array_block)->array) return std::nullopt;

    // The parameters count only while the block really holds one reference
    // per item; they then also name the blocks the items use.
    zendral_model::ArrayParams params = *(*array_block)->array;
    if (!params.is_valid() || !params.sync_names((*array_block)->entities)) return std::nullopt;
    const std::optional<std::vector<zendral_model::ArrayItem>> items = params.items();
    if (!items) return std::nullopt;

    using Address = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    // The map points at names inside params.replaced, so params must not change while it is in
    // use; emplace() keeps the first entry if an address occurs twice.
    std::map<Address, const std::string*> replaced;
    for (const zendral_model::ReplacedItem& r : params.replaced)
        replaced.emplace(Address{r.i, r.j, r.level}, &r.block);

    const Mat3 outer = ins->transform((*array_block)->base.xy());
    std::vector<Entity> out;
    for (const zendral_model::ArrayItem& item : *items) {
        const auto named = replaced.find(Address{item.i, item.j, item.level});
        const std::string& name = named == replaced.end() ? params.source : *named->second;
        const std::shared_ptr<const zendral_model::Block>* block = drawing.block(name);
        if (!block) return std::nullopt;
        // A point of the item's block, measured from its base point, lands at
        // R(rotation)·p + (x, y) in the array block.
        const Mat3 item_at = Mat3::translate({item.x, item.y})
                                 .then_before(Mat3::rotate(item.rotation))
                                 .then_before(Mat3::translate(-(*block)->base.xy()));
        // item_at applies first, then outer. With a block base of (1, 1) and an unrotated item at
        // (10, 0), the point (3, 1) becomes (2, 0), then (12, 0) in the array block, and outer
        // takes that into the drawing.
        const Mat3 placement = outer.then_before(item_at);
        for (const zendral_model::EntityPtr& inner : (*block)->entities)
            out.push_back(modify::block_piece(*inner, placement, reference.common));
    }
    return out;
}

} // namespace zendral_engine::cmd::array
