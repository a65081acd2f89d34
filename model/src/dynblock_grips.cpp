/*
 * Lists the grips a block reference shows, and turns them into JSON. grips() resolves the
 * reference and its dynamic block, works out each grip's point from the stored value or the
 * definition, and maps it through the insert's transform. Before that loop, grip_filter() settles
 * which grip ids the current visibility state lets through, and each grip is checked against it
 * before it is added. The name functions and grip_part_from_name() carry the enums to and from
 * text.
 */
#include "zendral_model/dynblock_grips.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_model::dynblock::grips {

namespace {

namespace utf8 = zendral_base::utf8;
using nlohmann::json;

// Decides which grips the reference's current visibility state shows.
struct GripFilter {
    bool active = false;                          // false: everything shows
    std::int32_t own_node = 0;                    // the visibility parameter's own grips always show
    std::unordered_map<std::int32_t, Handle> ids; // grip id → grip object
    std::unordered_set<Handle> shown;             // grip objects of the current state

    // Once the filter is active, an id without a grip object is hidden, as there is no handle to
    // look up in `shown`. The visibility parameter is exempt, so a state that does not list its
    // grip can still be left through it.
    bool passes(std::int32_t node, std::int32_t grip_id) const {
        if (!active || node == own_node) return true;
        const auto h = ids.find(grip_id);
        return h != ids.end() && shown.contains(h->second);
    }
};

// Only the first visibility parameter counts. With no stored text the first state applies, but
// stored text that matches no state leaves the filter inactive, so every grip shows instead of
// none.
GripFilter grip_filter(const DynamicBlock& d, const Reference& r) {
    GripFilter f;
    const auto v = std::find_if(d.parameters.begin(), d.parameters.end(), [](const Parameter& p) {
        return std::holds_alternative<param::Visibility>(p.kind);
    });
    if (v == d.parameters.end()) return f;
    const auto& vis = std::get<param::Visibility>(v->kind);
    const VisibilityState* state = nullptr;
    const auto stored = r.values.find(v->node);
    const auto* text = stored == r.values.end() ? nullptr : std::get_if<reference::Text>(&stored->second);
    if (text) {
        const auto s = std::find_if(vis.states.begin(), vis.states.end(), [&](const VisibilityState& s) {
            return utf8::ascii_iequal(s.name, text->value);
        });
        if (s != vis.states.end()) state = &*s;
    } else if (!vis.states.empty()) {
        state = &vis.states.front();
    }
    if (!state) return f;
    f.active = true;
    f.own_node = v->node;
    // The first grip object of an id is the one the parameter's grips name.
    for (const auto& [id, h] : d.grip_nodes) f.ids.emplace(id, h);
    // The state lists grip objects by handle while parameters name grips by id, so passes() has to
    // go through `ids` first.
    f.shown.insert(state->active.begin(), state->active.end());
    return f;
}

// The grip id at `i`; none (0) when the parameter has fewer.
std::int32_t grip_id(const Parameter& p, std::size_t i) { return i < p.grips.size() ? p.grips[i] : 0; }

// A length of 1e-12 or less gives the zero vector instead of a division by almost nothing, and so
// does a NaN length, because the comparison is then false. (3, 4) becomes (0.6, 0.8).
Vec2 unit_or_zero(Vec2 v) {
    const double len = std::hypot(v.x, v.y);
    return len > 1e-12 ? Vec2{v.x / len, v.y / len} : Vec2{0.0, 0.0};
}

} // namespace

// The result is empty, not an error, when the handle is no reference, its block is not dynamic or
// the entity is no Insert.
std::vector<DynGrip> grips(const Drawing& drawing, Handle handle) {
    std::vector<DynGrip> out;
    const auto r = reference::reference(drawing, handle);
    if (!r) return out;
    const auto d = dynamic_block(drawing, r->block);
    if (!d) return out;
    const EntityPtr* e = drawing.entity(handle);
    const Insert* ins = e && *e ? (*e)->kind.get<Insert>() : nullptr;
    if (!ins) return out;

    Vec2 base;
    if (const auto* block = drawing.block(r->block)) base = {(*block)->base.x, (*block)->base.y};
    const zendral_geom::Mat3 m = ins->transform(base);
    const GripFilter filter = grip_filter(*d, *r);

    // Keyed by the upper-cased property name so that the label lookup below ignores ASCII case. Of
    // two names that differ only in case, the later one's choices win.
    std::unordered_map<std::string, std::vector<std::string>> choices;
    if (const auto props = reference::custom_properties(drawing, handle))
        for (const CustomProperty& p : props->second) choices[utf8::ascii_upper(p.name)] = p.choices;

    for (const Parameter& p : d->parameters) {
        const auto stored = r->values.find(p.node);
        // Null when nothing is stored for the node. A stored value of another kind ends the same
        // way, since get_if then gives null and the definition's points are used.
        const reference::Value* v = stored == r->values.end() ? nullptr : &stored->second;
        // Transforms the point but takes `dir` as it is, so a caller passes a direction that is
        // already transformed. The point's z is dropped.
        const auto add = [&](GripPart part, GripShape shape, Vec3 at, Vec2 dir, std::string label,
                             std::vector<std::string> list) {
            out.push_back(DynGrip{std::move(label), std::move(list), m.apply(Vec2{at.x, at.y}), dir, p.node,
                                  part, shape});
        };
        if (const auto* linear = std::get_if<param::Linear>(&p.kind)) {
            const auto* points = v ? std::get_if<reference::Points>(v) : nullptr;
            const Vec3 b = points ? points->base : linear->base;
            const Vec3 end = points ? points->end : linear->end;
            const Vec3 span = end - b;
            const double len = std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z);
            // Coinciding ends have no direction of their own, so the x axis stands in. From (0, 0,
            // 0) to (10, 0, 0) `u` is (1, 0, 0): the end grip points along +x and the base grip
            // along -x. Both are normalised again after the transform, because a scaled insert
            // changes their length.
            const Vec3 u = len > 1e-12 ? span * (1.0 / len) : Vec3{1, 0, 0};
            // The order of p.grips carries meaning: slot 0 is the base grip and slot 1 the end
            // grip. Either may be 0, and then only the other is added.
            const std::int32_t ids[2] = {grip_id(p, 0), grip_id(p, 1)};
            if (ids[0] != 0 && filter.passes(p.node, ids[0]))
                add(GripPart::Base, GripShape::Linear, b, unit_or_zero(m.apply_vec({-u.x, -u.y})), linear->label, {});
            if (ids[1] != 0 && filter.passes(p.node, ids[1]))
                add(GripPart::End, GripShape::Linear, end, unit_or_zero(m.apply_vec({u.x, u.y})), linear->label, {});
        } else if (const auto* point = std::get_if<param::Point>(&p.kind)) {
            const auto* at = v ? std::get_if<reference::Point>(v) : nullptr;
            const std::int32_t id = grip_id(p, 0);
            if (id != 0 && filter.passes(p.node, id))
                add(GripPart::At, GripShape::Point, at ? at->at : point->at, {}, point->label, {});
        } else if (std::holds_alternative<param::Visibility>(p.kind) ||
                   std::holds_alternative<param::Lookup>(p.kind)) {
            // Exactly one of the two pointers is set in this branch, so the label and point come
            // from whichever it is.
            const auto* vis = std::get_if<param::Visibility>(&p.kind);
            const auto* look = std::get_if<param::Lookup>(&p.kind);
            const std::string& label = vis ? vis->label : look->label;
            const Vec3 at = vis ? vis->at : look->at;
            const auto list = choices.find(utf8::ascii_upper(label));
            const std::int32_t id = grip_id(p, 0);
            // A list grip needs something to offer: a label without a matching property, or one
            // with an empty choice list, adds nothing.
            if (list != choices.end() && !list->second.empty() && id != 0 && filter.passes(p.node, id))
                add(GripPart::At, GripShape::List, at, {}, label, list->second);
        }
        // Checked after a whole parameter, and a linear one can add two grips, so the list may end
        // one above the limit.
        if (out.size() >= kGripLimit) break;
    }
    // Runs after the limit check, so grips dropped here have still counted towards it.
    // nlohmann::json would write a non-finite coordinate as null.
    std::erase_if(out, [](const DynGrip& g) { return !std::isfinite(g.at.x) || !std::isfinite(g.at.y); });
    return out;
}

// The inverse of name(GripPart), but more lenient: white space around the name and ASCII case are
// ignored, so " End " reads as End.
std::optional<GripPart> grip_part_from_name(std::string_view name) {
    const std::string lower = utf8::ascii_lower(utf8::trim(name));
    if (lower == "base") return GripPart::Base;
    if (lower == "end") return GripPart::End;
    if (lower == "at") return GripPart::At;
    return std::nullopt;
}

std::string_view name(GripPart part) {
    switch (part) {
    case GripPart::Base: return "base";
    case GripPart::End: return "end";
    case GripPart::At: return "at";
    }
    // Reached only by a value outside the enumerators.
    return "at";
}

std::string_view name(GripShape shape) {
    switch (shape) {
    case GripShape::Linear: return "linear";
    case GripShape::Point: return "point";
    case GripShape::List: return "list";
    }
    return "point";
}

nlohmann::json to_json(const DynGrip& grip) {
    json o{{"node", grip.node},
           {"part", std::string(name(grip.part))},
           {"shape", std::string(name(grip.shape))},
           {"at", json::array({grip.at.x, grip.at.y})},
           {"dir", json::array({grip.dir.x, grip.dir.y})},
           {"property", grip.property}};
    // The key is left out when there are no choices, so a reader has to treat it as optional.
    if (!grip.choices.empty()) o["choices"] = json(grip.choices);
    return o;
}

nlohmann::json to_json(const std::vector<DynGrip>& grips) {
    json out = json::array();
    for (const DynGrip& g : grips) out.push_back(to_json(g));
    return out;
}

} // namespace zendral_model::dynblock::grips
