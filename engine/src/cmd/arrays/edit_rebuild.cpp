// The changing side of array editing: regenerating the array block from new
// parameters, moving the array's base point and making a replacement block
// from objects. Each checks what can fail before it touches the drawing, and
// the one that makes a block before a later step can fail (rebase) undoes it
// on failure, so an edit either happens whole or leaves the drawing alone.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../all_or_nothing.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::array::edit {

using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Block;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {

EngineResult<const Drawing*> arredit_current(const Session& session) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return (*state)->drawing.get();
}

} // namespace

EngineResult<void> rebuild(Session& session, Handle handle, ArrayParams params,
                           std::optional<Vec2> insertion) {
    if (!params.is_valid()) return fail(EngineError::message(UserText("The array parameters are not valid.")));
    auto current = arredit_current(session);
    if (!current) return fail(current.error());
    const Drawing& now = **current;
    auto view = array_of(now, handle);
    if (!view) return fail(view.error());

    const std::shared_ptr<const Block>* source = now.block(params.source);
    if (!source) return fail(EngineError::message(UserText("The array's source block is missing.")));
    // An empty source still costs one object per item.
    const std::uint64_t per_item = std::max<std::uint64_t>((*source)->entities.size(), 1);
    const std::uint64_t objects = saturating_times(params.item_count(), per_item);
    const std::uint64_t limit = session.settings.maxarray;
    if (objects > limit) return fail(too_many_objects(objects, limit));

    // The names that may fall out of use, in the order they are dropped: the
    // old array block first, so that the blocks only it used go with it.
    std::vector<std::string> old_names{view->reference.block, view->params.source};
    for (const zendral_model::ReplacedItem& r : view->params.replaced) old_names.push_back(r.block);

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    Drawing& d = **doc;
    // The item references go straight into the new block, made on every
    // core, rather than listed first.
    const std::string name = d.anonymous_block_name("*U");
    auto block = std::make_shared<Block>(Block::make(name));
    if (!params.put_item_entities(d, block->entities))
        return fail(EngineError::message(UserText("The array parameters are not valid.")));
    block->array = std::move(params);
    d.blocks[name] = std::move(block);

    auto changed = d.modify_entity(handle, [&](Entity& e) {
        if (auto* ins = e.kind.get<zendral_model::Insert>()) {
            ins->block = name;
            if (insertion) ins->insert.x = insertion->x, ins->insert.y = insertion->y;
        }
    });
    if (!changed) return fail(EngineError::message(changed.error().message()));
    drop_unused(d, old_names);
    return {};
}

EngineResult<void> rebase(Session& session, Handle handle, Vec2 base) {
    return all_or_nothing(session, [&]() -> EngineResult<void> {
        auto current = arredit_current(session);
        if (!current) return fail(current.error());
        auto view = array_of(**current, handle);
        if (!view) return fail(view.error());
        const Mat3 p = placement(*view);
        const std::optional<Mat3> inverse = p.inverse();
        if (zero_scale(p) || !inverse) return fail(EngineError::message(UserText("The array's scale is zero.")));
        const Vec2 d = inverse->apply(base);
        if (!d.is_finite()) return fail(EngineError::message(UserText("Requires a valid base point.")));
        const std::shared_ptr<const Block>* source = (*current)->block(view->params.source);
        if (!source) return fail(EngineError::message(UserText("The array's source block is missing.")));

        // The same objects measured from the source point that item [0, 0, 0]
        // draws at the new base point.
        auto moved = std::make_shared<Block>(**source);
        moved->base.x += d.x;
        moved->base.y += d.y;

        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        ArrayParams params = std::move(view->params);
        moved->name = (*doc)->anonymous_block_name("*U");
        moved->anonymous = true;
        params.source = moved->name;
        (*doc)->blocks[moved->name] = std::move(moved);
        // A polar array turns about the same place in the drawing.
        if (auto* polar = std::get_if<zendral_model::PolarArray>(&params.kind)) polar->center -= d;
        return rebuild(session, handle, std::move(params), p.apply(d));
    });
}

EngineResult<std::string> block_from(Session& session, Handle handle,
                                     const std::vector<Handle>& objects, Vec2 base) {
    auto current = arredit_current(session);
    if (!current) return fail(current.error());
    const Drawing& now = **current;
    auto view = array_of(now, handle);
    if (!view) return fail(view.error());
    const Mat3 p = placement(*view);
    const std::optional<Mat3> inverse = p.inverse();
    if (zero_scale(p) || !inverse) return fail(EngineError::message(UserText("The array's scale is zero.")));

    std::vector<Entity> copies;
    for (Handle h : objects) {
        if (h == handle) continue;
        const EntityPtr* e = now.entity(h);
        if (!e) continue;
        copies.push_back(Entity{Handle{}, (*e)->common, (*e)->kind});
    }
    if (copies.empty()) return fail(EngineError::message(UserText("Select objects other than the array.")));
    const std::vector<std::string> own{view->reference.block, view->params.source};
    for (const Entity& c : copies)
        if (refers_to(now, c.kind, own))
            return fail(EngineError::message(UserText("An array's items can't contain the array itself.")));
    NestMemo memo;
    if (nesting(now, copies, memo, 0) >= kNestRefused)
        return fail(EngineError::message(
            UserText("The objects nest block references too deeply (more than 16 levels).")));

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    Drawing& d = **doc;
    const std::string name = d.anonymous_block_name("*U");
    auto block = std::make_shared<Block>(Block::make(name));
    const Vec2 local = inverse->apply(base);
    block->base = {local.x, local.y, 0.0};
    for (Entity& c : copies) {
        c.handle = take_handle(d);
        c.kind.transform(*inverse);
        block->entities.push(std::move(c));
    }
    d.blocks[name] = std::move(block);
    return name;
}

} // namespace zendral_engine::cmd::array::edit
