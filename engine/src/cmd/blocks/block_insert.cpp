/*
 * Builds block references from definitions and fills their attributes from JSON values.
 * insert_with leads the way: it finds the definition, has insert_entity work out the insertion
 * point, and passes each non-constant attribute definition through value_for and placed_attribute
 * before adding the reference to the session. The attributes are placed by the reference's own
 * transform, so its point, scale and rotation must be final before they are made.
 * with_unknown_tags works on a reference already stored and reports the value names that match
 * none of its attributes.
 */
#include "cmd/blocks/blocks.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/blocks/attedit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_ops.hpp"

namespace zendral_engine::cmd::blocks {

using zendral_base::fail;

EngineError block_not_found(std::string_view name) {
    return EngineError::message(
        UserText("Block \"{name}\" not found.", {{"name", std::string(name)}}));
}

zendral_model::Insert insert_entity(const zendral_model::Block& def,
                                    std::optional<zendral_geom::Vec2> base, zendral_geom::Vec2 at,
                                    double x_scale, double y_scale, double rotation) {
    // Without `base`, `at` is where the definition's own base point lands. With one, definition
    // base (0, 0), `base` (2, 1), `at` (10, 10), scale 1 and a quarter turn give dx = 2, dy = 1
    // and a turned offset of (-1, 2), so the point is (11, 8). The angle is in radians.
    zendral_geom::Vec2 point = at;
    if (base) {
        // R · (sx·(b.x − base.x), sy·(b.y − base.y)) is where b lands from
        // the insertion point; take it off so that b lands on `at`.
        const double dx = x_scale * (base->x - def.base.x);
        const double dy = y_scale * (base->y - def.base.y);
        const double c = std::cos(rotation);
        const double s = std::sin(rotation);
        point = {at.x - (c * dx - s * dy), at.y - (s * dx + c * dy)};
    }
    zendral_model::Insert ref;
    // Takes the name from the definition and not from the caller's text, so the reference does not
    // carry a spelling that was merely typed.
    ref.block = def.name;
    ref.insert = {point.x, point.y, 0.0};
    // The z scale follows the x scale, as callers give only two factors.
    ref.scale = {x_scale, y_scale, x_scale};
    ref.rotation = rotation;
    return ref;
}

zendral_model::Attrib placed_attribute(const zendral_model::Attrib& definition,
                                       const zendral_geom::Mat3& placement, std::string value) {
    zendral_model::Attrib attrib = definition;
    attrib.text.value = std::move(value);
    attrib.prompt.clear();
    // What is cleared from here on belongs to the definition; the copy keeps the tag and the
    // remaining settings.
    attrib.props = {};
    attrib.constant = false;
    attrib.modes.verify = false;
    attrib.modes.preset = false;
    // The entity rule moves the text and the multiline part together.
    zendral_model::EntityKind kind{std::move(attrib)};
    kind.transform(placement);
    // The kind was built from an Attrib just above, so get cannot return null here.
    return std::move(*kind.get<zendral_model::Attrib>());
}

EngineResult<zendral_model::Handle> insert_with(Session& session, std::string_view block,
                                                std::optional<zendral_geom::Vec2> base,
                                                const nlohmann::json& values,
                                                zendral_geom::Vec2 at, double x_scale,
                                                double y_scale, double rotation) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::shared_ptr<const zendral_model::Block>* found = (*state)->drawing->block(block);
    if (found == nullptr) return fail(block_not_found(block));
    const zendral_model::Block& def = **found;

    zendral_model::Insert ref = insert_entity(def, base, at, x_scale, y_scale, rotation);
    // Attributes are stored already placed: each definition goes through the
    // reference's own transform, as the renderer expects.
    const zendral_geom::Mat3 placed = ref.transform(def.base.xy());
    for (const zendral_model::EntityPtr& e : def.entities.iter()) {
        const zendral_model::Attrib* attdef = e->kind.get<zendral_model::Attrib>();
        // A constant attribute shows from the definition itself.
        if (attdef == nullptr || attdef->constant) continue;
        std::optional<std::string> v = attedit::value_for(values, attdef->tag);
        // An attribute without a usable value takes the definition's text: {"width": 90} gives
        // "90" for the tag WIDTH, while HEIGHT keeps its default.
        ref.attribs.push_back(
            placed_attribute(*attdef, placed, v ? std::move(*v) : attdef->text.value));
    }
    return session.add_entity(zendral_model::EntityKind{std::move(ref)});
}

} // namespace zendral_engine::cmd::blocks

namespace zendral_engine::cmd::blocks::attedit {

// The exact key wins; only without one does the first key that matches ignoring ASCII case count.
// With {"TAG": "b", "Tag": "a"}, the tag "Tag" gives "a" and "tag" gives "b", since the keys are
// walked in sorted order.
std::optional<std::string> value_for(const nlohmann::json& values, std::string_view tag) {
    if (!values.is_object()) return std::nullopt;
    auto it = values.find(std::string(tag));
    if (it == values.end()) {
        for (auto i = values.begin(); i != values.end(); ++i) {
            if (zendral_base::utf8::ascii_iequal(i.key(), tag)) {
                it = i;
                break;
            }
        }
    }
    if (it == values.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_boolean()) return std::string(it->get<bool>() ? "true" : "false");
    if (it->is_number()) return it->dump();
    // Null, arrays and objects count as no value, so insert_with falls back to the default text.
    return std::nullopt;
}

void with_unknown_tags(const Session& session, zendral_model::Handle ref,
                       const nlohmann::json& values, nlohmann::json& result) {
    if (!values.is_object() || values.empty()) return;
    // Stays null without a drawing or when the handle is no block reference; each key is then
    // reported as unknown.
    const zendral_model::Insert* insert = nullptr;
    if (auto state = session.state()) {
        if (const zendral_model::EntityPtr* e = (*state)->drawing->entity(ref)) {
            insert = (*e)->kind.get<zendral_model::Insert>();
        }
    }
    nlohmann::json unknown = nlohmann::json::array();
    for (auto i = values.begin(); i != values.end(); ++i) {
        bool known = false;
        if (insert != nullptr) {
            for (const zendral_model::Attrib& a : insert->attribs) {
                // Goes by the attributes stored on the reference. insert_with stores no constant
                // ones, so a value given for a constant tag is listed as unknown.
                if (zendral_base::utf8::ascii_iequal(a.tag, i.key())) {
                    known = true;
                    break;
                }
            }
        }
        if (!known) unknown.push_back(i.key());
    }
    // The key is added only when there is something to report, so a result without it means that
    // each name matched or that no values were given.
    if (!unknown.empty()) result["unknownTags"] = std::move(unknown);
}

} // namespace zendral_engine::cmd::blocks::attedit
