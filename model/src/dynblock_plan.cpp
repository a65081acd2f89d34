/*
 * Works out what a set of parameter changes does to a dynamic block: the resulting values, the
 * moves of its entities, which controlled entities show, and how far attribute definitions shift.
 * plan() only fills a Plan, keyed by the current block's entities, which it matches to the
 * definition's by tag. displacement() gives the vector of each driven action, and inside_frame()
 * tells which points of a carried parameter follow it. apply_moves() then carries out an entity's
 * list of moves.
 */
#include "zendral_model/dynblock_plan.hpp"

#include <cmath>
#include <variant>

#include "zendral_base/utf8.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_model/dynblock_variant.hpp"

namespace zendral_model::dynblock::apply {

namespace {

namespace utf8 = zendral_base::utf8;

// One component of a parameter's change, as a connection name selects it:
// "x" anywhere picks x, else y; a two-point value compares its base when the
// name starts with "base" or "updatedbase", else its end.
double plan_component(const Val& now, const Val& before, std::string_view connection) {
    const std::string name = utf8::ascii_lower(connection);
    // For "UpdatedBaseX" and a base that goes from (1, 2) to (4, 2) the result is 3; for
    // "UpdatedBaseY" it is 0.
    const bool x = name.find('x') != std::string::npos;
    const auto pick = [x](Vec3 a, Vec3 b) { return x ? a.x - b.x : a.y - b.y; };
    if (const auto* old = std::get_if<Val::Point>(&before.v)) {
        const auto* n = std::get_if<Val::Point>(&now.v);
        // When the new value is of another kind than the old one there is nothing to subtract, and
        // the component counts as unchanged.
        return n ? pick(n->at, old->at) : 0.0;
    }
    if (const auto* old = std::get_if<Val::Points>(&before.v)) {
        const auto* n = std::get_if<Val::Points>(&now.v);
        if (!n) return 0.0;
        const bool base = name.starts_with("base") || name.starts_with("updatedbase");
        return base ? pick(n->base, old->base) : pick(n->end, old->end);
    }
    return 0.0;
}

double plan_connection(const Action& action, std::size_t position,
                       const std::vector<Parameter>& parameters,
                       const std::map<std::int32_t, reference::Value>& stored,
                       const Changes& changes) {
    // A missing connection, a parameter outside `changes` or one without a current value gives 0,
    // so an action with one live connection still gets that component.
    if (position >= action.connections.size()) return 0.0;
    const auto& [node, name] = action.connections[position];
    const auto now = changes.find(node);
    if (now == changes.end()) return 0.0;
    const std::optional<Val> before = current(parameters, stored, node);
    if (!before) return 0.0;
    return plan_component(now->second, *before, name);
}

// The frame of a stretch action; a move action has none.
const std::vector<Vec2>* plan_frame(const Action& action) {
    // Null tells plan() to use an empty frame, which inside_frame() treats as holding every point.
    const auto* s = std::get_if<action::Stretch>(&action.kind);
    return s ? &s->frame : nullptr;
}

// The vertex list a stretch action gives for one of its entities.
std::optional<std::vector<std::int32_t>> plan_vertices(const Action& action, Handle h) {
    const auto* s = std::get_if<action::Stretch>(&action.kind);
    if (!s) return std::nullopt;
    // An entity the stretch selects but does not list ends in none, and apply_moves() then shifts
    // it as a whole.
    for (const auto& [entity, indices] : s->vertices)
        if (entity == h) return indices;
    return std::nullopt;
}

// The definition's own points of a parameter, which decide whether the
// frame holds a carried value's points; none where the value's own points
// decide.
std::optional<Val> plan_defined_points(const Parameter* p, const Val& v) {
    // Testing defined points makes the outcome independent of earlier changes. If the value's own
    // points were tested, one that had been carried out of the frame would stop following the
    // action.
    if (!p) return std::nullopt;
    if (std::holds_alternative<Val::Point>(v.v)) {
        if (const auto* pt = std::get_if<param::Point>(&p->kind)) return Val{Val::Point{pt->at}};
        return std::nullopt;
    }
    if (!std::holds_alternative<Val::Points>(v.v)) return std::nullopt;
    // The kinds with a base and an end are picked at compile time. A new two-point kind has to
    // join the list, or its current points are tested instead.
    return std::visit(
        [](const auto& k) -> std::optional<Val> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, param::Linear> || std::is_same_v<K, param::Polar> ||
                          std::is_same_v<K, param::Xy> || std::is_same_v<K, param::Rotation> ||
                          std::is_same_v<K, param::Alignment> || std::is_same_v<K, param::Flip>)
                return Val{Val::Points{k.base, k.end}};
            else
                return std::nullopt;
        },
        p->kind);
}

// Moves the points of `v` that the frame holds, testing the points of
// `tested` (same shape) in their place.
void plan_carry(Val& v, const Val& tested, const std::vector<Vec2>& frame, Vec2 d) {
    // `tested` may be `v` itself, so `t` is a copy that moving `p` cannot alter. Both values must
    // hold the same alternative, as std::get throws otherwise. Z is never changed.
    const auto move = [&](Vec3& p, Vec3 t) {
        if (inside_frame(frame, t.xy())) p = {p.x + d.x, p.y + d.y, p.z};
    };
    if (auto* pt = std::get_if<Val::Point>(&v.v)) {
        move(pt->at, std::get<Val::Point>(tested.v).at);
    } else if (auto* pts = std::get_if<Val::Points>(&v.v)) {
        const auto& t = std::get<Val::Points>(tested.v);
        move(pts->base, t.base);
        move(pts->end, t.end);
    }
}

} // namespace

// Connection 0 supplies x and connection 1 supplies y; the pair is then turned by the action's
// angle, in radians, and scaled. Actions other than stretch and move give zero.
Vec2 displacement(const Action& action, const std::vector<Parameter>& parameters,
                  const std::map<std::int32_t, reference::Value>& stored, const Changes& changes) {
    double multiplier = 0.0;
    double angle = 0.0;
    if (const auto* s = std::get_if<action::Stretch>(&action.kind)) {
        multiplier = s->multiplier;
        angle = s->angle_offset;
    } else if (const auto* m = std::get_if<action::Move>(&action.kind)) {
        multiplier = m->multiplier;
        angle = m->angle_offset;
    } else {
        return {};
    }
    const Vec2 d0{plan_connection(action, 0, parameters, stored, changes),
                  plan_connection(action, 1, parameters, stored, changes)};
    // A multiplier of 0 counts as 1. With (2, 0), a quarter turn and a multiplier of 3, the result
    // is (0, 6).
    const double m = multiplier == 0.0 ? 1.0 : multiplier;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {(c * d0.x - s * d0.y) * m, (s * d0.x + c * d0.y) * m};
}

bool inside_frame(const std::vector<Vec2>& frame, Vec2 p) {
    const std::size_t n = frame.size();
    // Fewer than two points make no area, so such a frame holds everything. Two are opposite
    // corners, in either order, of a box that includes its edges; three or more are a closed
    // polygon.
    if (n < 2) return true;
    if (n == 2) {
        const Vec2 a = frame[0];
        const Vec2 b = frame[1];
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    }
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = frame[i];
        const Vec2 b = frame[j];
        // Counts the edges crossed to the right of `p`; an odd number means inside. The first test
        // admits only edges that span p.y, so b.y - a.y cannot be zero in the division. In the
        // square from (0, 0) to (4, 4), the point (1, 2) crosses the edge at x = 4 but not the one
        // at x = 0, and is inside.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

// Actions and visibility states name entities of `definition`, while the result must name those of
// `current_block`. An entity without a tag match on both sides is passed over.
Plan plan(const Drawing& drawing, const DynamicBlock& graph, const Block& definition,
          const Block& current_block, const std::map<std::int32_t, reference::Value>& stored,
          const Changes& changes) {
    std::map<Handle, std::int64_t> definition_tags;
    for (const auto& [tag, h] : by_tag(drawing, definition.entities)) definition_tags[h] = tag;
    std::map<std::int64_t, Handle> current_by_tag;
    for (const auto& [tag, h] : by_tag(drawing, current_block.entities)) current_by_tag[tag] = h;
    std::map<Handle, std::int32_t> parameter_nodes;
    // A selection may hold parameters as well as entities, and this map tells them apart.
    for (const Parameter& p : graph.parameters) parameter_nodes[p.handle] = p.node;

    // The current block's entity matching a definition entity.
    const auto counterpart = [&](Handle h) -> std::optional<Handle> {
        const auto tag = definition_tags.find(h);
        if (tag == definition_tags.end()) return std::nullopt;
        const auto hit = current_by_tag.find(tag->second);
        if (hit == current_by_tag.end()) return std::nullopt;
        return hit->second;
    };

    Plan out;
    // Starts from the requested changes; carried parameters join them below, so the result holds
    // both.
    out.values = changes;
    static const std::vector<Vec2> no_frame;
    for (const Action& action : graph.actions) {
        bool driven = false;
        // Only nodes in `changes` drive an action. A parameter that is merely carried along starts
        // no further action, so one pass is enough and connections in a circle cannot loop.
        for (const auto& c : action.connections) driven = driven || changes.contains(c.first);
        if (!driven) continue;
        if (!std::holds_alternative<action::Move>(action.kind) &&
            !std::holds_alternative<action::Stretch>(action.kind))
            continue;
        const Vec2 d = displacement(action, graph.parameters, stored, changes);
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || (d.x == 0.0 && d.y == 0.0) ||
            action.selection.empty())
            continue;
        const std::vector<Vec2>* frame = plan_frame(action);
        for (Handle h : action.selection) {
            if (const auto node = parameter_nodes.find(h); node != parameter_nodes.end()) {
                const std::int32_t n = node->second;
                // A parameter being set is where the user put it.
                if (changes.contains(n)) continue;
                std::optional<Val> v;
                // A parameter that an earlier action carried goes on from that result, so the
                // displacements of several actions add up. Starting again from the stored value
                // would lose the earlier ones.
                if (const auto w = out.values.find(n); w != out.values.end())
                    v = w->second;
                else
                    v = current(graph.parameters, stored, n);
                if (!v) continue;
                const std::optional<Val> defined =
                    plan_defined_points(parameter_of(graph.parameters, n), *v);
                // A move action has no frame, so the empty one makes all points of the value
                // follow.
                plan_carry(*v, defined ? *defined : *v, frame ? *frame : no_frame, d);
                out.values[n] = std::move(*v);
                continue;
            }
            if (const auto target = counterpart(h))
                out.moves[*target].push_back(Move{plan_vertices(action, h), d});
        }
    }

    for (const auto& [node, value] : out.values) {
        const Parameter* p = parameter_of(graph.parameters, node);
        const auto* vis = p ? std::get_if<param::Visibility>(&p->kind) : nullptr;
        const auto* text = std::get_if<Val::Text>(&value.v);
        if (!vis || !text) continue;
        // Stays null when the text matches no state, and then every controlled entity with a
        // counterpart is marked hidden.
        const VisibilityState* state = nullptr;
        for (const VisibilityState& s : vis->states) {
            if (utf8::ascii_iequal(s.name, text->value)) {
                state = &s;
                break;
            }
        }
        for (Handle h : vis->controlled) {
            bool shown = false;
            if (state)
                for (Handle v : state->visible) shown = shown || v == h;
            // Hidden entities get an entry as well, so a missing entry means "not controlled or
            // not matched", not "hidden".
            if (const auto target = counterpart(h)) out.visibility[*target] = shown;
        }
    }

    // Has to follow the action loop, because it sums the finished move lists. Moves of (3, 0) and
    // (-3, 0) cancel and leave no entry. Tags are upper-cased, so two definitions whose tags
    // differ only in case share one entry and the later non-zero sum stays.
    for (const EntityPtr& e : current_block.entities) {
        const Attrib* def = e->kind.id() == KindId::AttDef ? e->kind.get<Attrib>() : nullptr;
        const auto moves = out.moves.find(e->handle);
        if (!def || moves == out.moves.end()) continue;
        Vec2 sum;
        for (const Move& m : moves->second) sum += m.d;
        if (sum.x != 0.0 || sum.y != 0.0) out.attributes[utf8::ascii_upper(def->tag)] = sum;
    }
    return out;
}

void apply_moves(EntityKind& kind, const std::vector<Move>& moves) {
    for (const Move& m : moves) {
        // A vertex list is honoured for lines and lightweight polylines only; any other entity is
        // translated whole. An empty list moves nothing on those two, since each branch skips the
        // translation at the end of the loop.
        if (m.vertices) {
            if (Line* line = kind.get<Line>()) {
                for (std::int32_t i : *m.vertices) {
                    // Index 0 is the start and 1 the end. Other indices select `b` here, but the
                    // test below keeps them from moving it.
                    Vec3& p = i == 0 ? line->a : line->b;
                    if (i == 0 || i == 1) p = {p.x + m.d.x, p.y + m.d.y, p.z};
                }
                continue;
            }
            if (LwPolyline* poly = kind.get<LwPolyline>()) {
                for (std::int32_t i : *m.vertices) {
                    // The sign is tested before the cast, which would turn a negative index into a
                    // huge one. Indices outside the polyline are skipped and the rest still apply.
                    if (i < 0 || static_cast<std::size_t>(i) >= poly->vertices.size()) continue;
                    poly->vertices[static_cast<std::size_t>(i)].p += m.d;
                }
                continue;
            }
        }
        kind.transform(zendral_geom::Mat3::translate(m.d));
    }
}

} // namespace zendral_model::dynblock::apply
