/*
 * Places a reference to a named block and fills in its attributes. The block is looked up in the
 * session's drawing, a reference is built with the given point, scales and rotation, and each
 * attribute definition in the block that is not constant is copied onto it with its value. The
 * finished reference is added in one call at the end, so an unknown block changes nothing.
 */
#include "zendral_engine/cmd/blocks.hpp"

#include <string>
#include <utility>

#include "zendral_engine/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks {

using zendral_base::fail;

EngineError block_not_found(std::string_view name) {
    return EngineError::message("Block \"" + std::string(name) + "\" not found.");
}

EngineResult<zendral_model::Handle> insert_with(Session& session, std::string_view block,
                                                const AttributeValues& values,
                                                const AttributeValues& more_values,
                                                zendral_geom::Vec2 at, double x_scale,
                                                double y_scale, double rotation) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::shared_ptr<const zendral_model::Block>* found = (*state)->drawing->block(block);
    if (found == nullptr) return fail(block_not_found(block));
    const zendral_model::Block& def = **found;

    zendral_model::Insert ref;
    // Takes the name from the definition, so the reference has the block's own spelling and not
    // the caller's.
    ref.block = def.name;
    ref.insert = {at.x, at.y, 0.0};
    ref.scale = {x_scale, y_scale, 1.0};
    ref.rotation = rotation;

    // Attributes are stored already placed: each definition goes through the
    // reference's own transform, as the renderer expects.
    const zendral_geom::Mat3 placed = ref.transform(def.base.xy());
    for (const zendral_model::EntityPtr& e : def.entities.iter()) {
        const zendral_model::Attrib* attdef = e->kind.get<zendral_model::Attrib>();
        // A constant attribute shows from the definition itself.
        if (attdef == nullptr || attdef->constant) continue;
        zendral_model::Attrib attrib = *attdef;
        // The first set of values wins over the second; a tag found in neither keeps the
        // definition's own text as its value.
        if (auto v = values.find(attrib.tag); v != values.end()) {
            attrib.text.value = v->second;
        } else if (auto m = more_values.find(attrib.tag); m != more_values.end()) {
            attrib.text.value = m->second;
        }
        zendral_model::EntityKind kind{std::move(attrib)};
        kind.transform(placed);
        ref.attribs.push_back(*kind.get<zendral_model::Attrib>());
    }
    return session.add_entity(zendral_model::EntityKind{std::move(ref)});
}

} // namespace zendral_engine::cmd::blocks
