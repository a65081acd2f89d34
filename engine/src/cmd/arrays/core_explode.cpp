// Block contents as a reference places them, the nesting depth of block
// references, and the explosion of an associative array into its items.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::cmd::array {

using zendral_geom::Mat3;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Entity;

namespace {

std::string upper_ascii(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

const Entity& entity_of(const Entity& e) { return e; }
const Entity& entity_of(const zendral_model::EntityPtr& e) { return *e; }

template <typename Range>
std::uint64_t nesting_of(const Drawing& drawing, const Range& entities, NestMemo& memo,
                         std::uint64_t depth) {
    std::uint64_t result = 0;
    for (const auto& item : entities) {
        const auto* ins = entity_of(item).kind.template get<zendral_model::Insert>();
        if (ins == nullptr) continue;
        std::string key = upper_ascii(ins->block);
        std::uint64_t value = kNestCap;
        if (const auto known = memo.find(key); known != memo.end()) {
            value = known->second;
        } else if (depth <= 16) {
            // Marked as too deep while its own contents are walked: a block
            // that reaches itself again finds the mark.
            memo[key] = kNestCap;
            std::uint64_t inner = 0;
            if (const auto* block = drawing.block(ins->block))
                inner = nesting_of(drawing, (*block)->entities, memo, depth + 1);
            value = std::min(inner + 1, kNestCap);
            memo[std::move(key)] = value;
        }
        result = std::max(result, value);
    }
    return result;
}

void lift_point(Vec3& p, double dz) { p.z += dz; }

void lift_text(zendral_model::Text& t, double dz) {
    lift_point(t.insert, dz);
    if (t.alignPt) lift_point(*t.alignPt, dz);
}

void lift_attrib(zendral_model::Attrib& a, double dz) {
    lift_text(a.text, dz);
    if (a.multiline) lift_point(a.multiline->mtext.insert, dz);
}

// Moves an entity's payload up by dz. The plane placements above carry z
// along unchanged, so an item's elevation (its row elevation and level)
// has to be added here, or every exploded item would drop to the source's
// own height. A tilted plane keeps its object coordinates: its elevation is
// measured along its normal, not along z, and it is left as it is placed.
void lift(Entity& e, double dz) {
    using namespace zendral_model;
    if (dz == 0.0 || !std::isfinite(dz)) return;
    if (holds_plane_data(e.kind) && plane_kind(e.common.extrusion) == PlaneKind::Tilted) return;
    EntityKind& kind = e.kind;
    if (auto* l = kind.get<Line>()) {
        lift_point(l->a, dz);
        lift_point(l->b, dz);
    } else if (auto* pt = kind.get<Point>()) {
        lift_point(pt->p, dz);
    } else if (auto* c = kind.get<Circle>()) {
        lift_point(c->center, dz);
    } else if (auto* a = kind.get<Arc>()) {
        lift_point(a->center, dz);
    } else if (auto* el = kind.get<Ellipse>()) {
        lift_point(el->center, dz); // the axis is a direction and stays
    } else if (auto* pl = kind.get<LwPolyline>()) {
        pl->elevation += dz;
    } else if (auto* p3 = kind.get<Polyline3d>()) {
        // A spline frame rises with the vertices it belongs to.
        const bool framed = p3->framed();
        for (Vec3& q : p3->points) lift_point(q, dz);
        for (Vec3& q : p3->frame) lift_point(q, dz);
        if (framed) p3->tie_frame();
    } else if (auto* hx = kind.get<Helix>()) {
        lift_point(hx->center, dz);
    } else if (auto* ray = kind.get<Ray>()) {
        lift_point(ray->base, dz);
    } else if (auto* xl = kind.get<XLine>()) {
        lift_point(xl->base, dz);
    } else if (auto* t = kind.get<Text>()) {
        lift_text(*t, dz);
    } else if (auto* mt = kind.get<MText>()) {
        lift_point(mt->insert, dz);
    } else if (auto* ad = kind.get<Attrib>()) {
        lift_attrib(*ad, dz);
    } else if (auto* ins = kind.get<Insert>()) {
        lift_point(ins->insert, dz);
        for (Attrib& at : ins->attribs) lift_attrib(at, dz);
    } else if (auto* d = kind.get<Dimension>()) {
        for (Vec3* q : {&d->defpt, &d->textMid, &d->p13, &d->p14, &d->p15, &d->p16})
            lift_point(*q, dz);
    } else if (auto* ml = kind.get<MLine>()) {
        for (MLineVertex& v : ml->vertices) lift_point(v.p, dz);
    } else if (auto* ld = kind.get<Leader>()) {
        for (Vec3& v : ld->vertices) lift_point(v, dz);
    } else if (auto* mld = kind.get<MLeader>()) {
        for (auto& leader : mld->leaders)
            for (Vec3& v : leader) lift_point(v, dz);
        lift_point(mld->landing, dz);
        if (mld->text) lift_point(mld->text->insert, dz);
        if (mld->block) lift_point(mld->block->insert, dz);
    } else if (auto* ha = kind.get<Hatch>()) {
        ha->elevation += dz;
    } else if (auto* so = kind.get<Solid>()) {
        for (Vec3& q : so->corners) lift_point(q, dz);
    } else if (auto* tr = kind.get<Trace>()) {
        for (Vec3& q : tr->corners) lift_point(q, dz);
    } else if (auto* f = kind.get<Face3d>()) {
        for (Vec3& q : f->corners) lift_point(q, dz);
    } else if (auto* mesh = kind.get<PolyMesh>()) {
        const bool framed = mesh->framed();
        for (Vec3& q : mesh->vertices) lift_point(q, dz);
        for (Vec3& q : mesh->frame) lift_point(q, dz);
        if (framed) mesh->tie_frame();
    } else if (auto* im = kind.get<Image>()) {
        lift_point(im->insert, dz);
    } else if (auto* tb = kind.get<Table>()) {
        lift_point(tb->insert, dz);
    } else if (auto* tol = kind.get<Tolerance>()) {
        lift_point(tol->insert, dz);
    }
    // Splines, regions and wipeouts hold plane data without a height;
    // viewports and unknown objects are not moved.
}

} // namespace

Entity placed(const Entity& entity, const Entity& reference, const Mat3& m) {
    Entity out = entity;
    out.kind.transform(m);
    zendral_model::Common& c = out.common;
    const zendral_model::Common& by = reference.common;
    if (c.layer == "0") c.layer = by.layer;
    if (std::holds_alternative<zendral_model::Color::ByBlock>(c.color.value)) c.color = by.color;
    if (zendral_base::utf8::ascii_iequal(c.linetype, "ByBlock")) c.linetype = by.linetype;
    if (c.lineweight == zendral_model::Lineweight::by_block()) c.lineweight = by.lineweight;
    return out;
}

std::uint64_t nesting(const Drawing& drawing, std::span<const Entity> entities, NestMemo& memo,
                      std::uint64_t depth) {
    return nesting_of(drawing, entities, memo, depth);
}

std::uint64_t nesting(const Drawing& drawing, const zendral_model::EntityStore& entities,
                      NestMemo& memo, std::uint64_t depth) {
    return nesting_of(drawing, entities, memo, depth);
}

std::optional<std::vector<Entity>> explode_array(const Drawing& drawing, const Entity& entity) {
    const auto* ins = entity.kind.get<zendral_model::Insert>();
    if (ins == nullptr) return std::nullopt;
    const std::optional<zendral_model::ArrayParams> params = drawing.array_params(entity);
    if (!params) return std::nullopt;
    const auto* array_block = drawing.block(ins->block);
    if (array_block == nullptr) return std::nullopt;

    const Mat3 outer = ins->transform((*array_block)->base.xy());
    // The height of the reference above the array block's base.
    const double outer_dz = ins->insert.z - (*array_block)->base.z;
    std::vector<Entity> out;
    // The items name the source alike, so one lookup serves them all.
    const std::string* looked_up = nullptr;
    const std::shared_ptr<const zendral_model::Block>* source = nullptr;
    for (const zendral_model::EntityPtr& inner : (*array_block)->entities) {
        Entity item = placed(*inner, entity, outer);
        lift(item, outer_dz);
        const auto* ref = item.kind.get<zendral_model::Insert>();
        // An item of the source block gives the source objects; a replaced
        // item, or anything else the block holds, stays as it is placed.
        if (ref != nullptr && zendral_base::utf8::ascii_iequal(ref->block, params->source)) {
            if (looked_up == nullptr || *looked_up != ref->block) {
                source = drawing.block(ref->block);
                looked_up = &(*inner).kind.get<zendral_model::Insert>()->block;
            }
        } else {
            out.push_back(std::move(item));
            continue;
        }
        if (source != nullptr) {
            const Mat3 at = ref->transform((*source)->base.xy());
            // Each item stands at its own row elevation and level.
            const double item_dz = ref->insert.z - (*source)->base.z;
            for (const zendral_model::EntityPtr& s : (*source)->entities) {
                Entity piece = placed(*s, item, at);
                lift(piece, item_dz);
                out.push_back(std::move(piece));
            }
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace zendral_engine::cmd::array
