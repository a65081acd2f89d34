// BREAK and BREAKATPOINT: where the two points lie on the object, the pieces
// left on either side, and the typed BREAK that picks the object first.
#include "cmd/modify/break.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curve_params.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::norm_angle;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr double kEps = 1e-12;
constexpr double kFullTurn = 6.283185307179586;


// The two positions sorted, low first.
std::pair<double, double> sorted(double a, double b) {
    return a <= b ? std::pair{a, b} : std::pair{b, a};
}

zendral_model::Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

std::vector<EntityKind> line_pieces(const zendral_model::Line& line, Vec2 p1, Vec2 p2) {
    const Vec2 s = line.a.xy(), e = line.b.xy();
    const Vec2 d = e - s;
    const double dd = d.dot(d);
    const auto along = [&](Vec2 p) {
        return dd <= 1e-18 ? 0.0 : std::clamp((p - s).dot(d) / dd, 0.0, 1.0);
    };
    const auto [lo, hi] = sorted(along(p1), along(p2));
    std::vector<EntityKind> out;
    if (lo > kEps) out.push_back(EntityKind{zendral_model::Line{flat(s), flat(s + d * lo)}});
    if (hi < 1.0 - kEps) out.push_back(EntityKind{zendral_model::Line{flat(s + d * hi), flat(e)}});
    return out;
}

std::vector<EntityKind> arc_pieces(const zendral_model::Arc& arc, Vec2 p1, Vec2 p2) {
    const Vec2 c = arc.center.xy();
    const double s = norm_angle(arc.start), e = norm_angle(arc.end);
    double sweep = norm_angle(e - s);
    if (sweep <= 1e-9) sweep = kFullTurn;
    // A point outside the arc's angles counts as its end.
    const auto along = [&](Vec2 p) { return std::min(norm_angle((p - c).angle() - s), sweep); };
    const auto [lo, hi] = sorted(along(p1), along(p2));
    const double r = std::abs(arc.radius);
    std::vector<EntityKind> out;
    if (lo > kEps) out.push_back(EntityKind{zendral_model::Arc{flat(c), r, s, norm_angle(s + lo)}});
    if (hi < sweep - kEps)
        out.push_back(EntityKind{zendral_model::Arc{flat(c), r, norm_angle(s + hi), e}});
    return out;
}

EngineResult<std::vector<EntityKind>> circle_pieces(const zendral_model::Circle& circle, Vec2 p1,
                                                    Vec2 p2) {
    const Vec2 c = circle.center.xy();
    const double start = (p2 - c).angle(), end = (p1 - c).angle();
    // Two points seen in the same direction from the centre would leave an
    // arc of no sweep, which reads as the whole circle again.
    if (p1.dist(p2) <= kEps || norm_angle(end - start) <= 1e-9)
        return fail(objectedit::other(UserText("Arc cannot be full 360 degrees.")));
    return std::vector<EntityKind>{
        EntityKind{zendral_model::Arc{flat(c), std::abs(circle.radius), start, end}}};
}

// The distance along the segments of the point nearest to p; ties keep the
// earlier segment.
double distance_along(const std::vector<Segment>& segs, Vec2 p) {
    double passed = 0.0, best = std::numeric_limits<double>::infinity(), at = 0.0;
    for (const Segment& seg : segs) {
        Vec2 nearest;
        if (const zendral_geom::ArcPiece* a = seg.as_arc()) {
            nearest = a->arc.closest(p);
        } else {
            const zendral_geom::Line& l = *seg.as_line();
            const Vec2 d = l.end - l.start;
            const double dd = d.dot(d);
            nearest = dd <= 1e-18 ? l.start
                                  : l.start + d * std::clamp((p - l.start).dot(d) / dd, 0.0, 1.0);
        }
        const double length = segment_length(seg);
        if (const double dist = nearest.dist(p); dist < best) {
            best = dist;
            at = passed + length * param_on(seg, nearest);
        }
        passed += length;
    }
    return at;
}

std::vector<EntityKind> polyline_pieces(const zendral_model::LwPolyline& pl, Vec2 p1, Vec2 p2) {
    const std::vector<Segment> segs = zendral_geom::Polyline{pl.vertices, false}.segments();
    double total = 0.0;
    for (const Segment& s : segs) total += segment_length(s);
    const auto [lo, hi] = sorted(distance_along(segs, p1), distance_along(segs, p2));

    std::vector<EntityKind> out;
    const auto piece = [&](double from, double to) {
        std::vector<PolyVertex> vertices = sub_polyline(segs, from, to);
        // A stretch over pieces of no length leaves no polyline.
        if (vertices.size() < 2) return;
        zendral_model::LwPolyline made;
        made.vertices = std::move(vertices);
        out.push_back(EntityKind{std::move(made)});
    };
    if (lo > kEps) piece(0.0, lo);
    if (total - kEps > hi) piece(hi, total);
    return out;
}

EngineResult<std::vector<EntityKind>> pieces_of(const EntityKind& kind, Vec2 p1, Vec2 p2) {
    if (const auto* line = kind.get<zendral_model::Line>()) return line_pieces(*line, p1, p2);
    if (const auto* arc = kind.get<zendral_model::Arc>()) return arc_pieces(*arc, p1, p2);
    if (const auto* circle = kind.get<zendral_model::Circle>())
        return circle_pieces(*circle, p1, p2);
    if (const auto* pl = kind.get<zendral_model::LwPolyline>(); pl && !pl->closed)
        return polyline_pieces(*pl, p1, p2);
    return fail(objectedit::other(UserText("Cannot break that object.")));
}

json hex_list(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

// A break's result: the pieces, and the sentence the command line shows
// for them when the break was typed with its arguments.
json pieces_result(Session& session, const std::vector<Handle>& made) {
    std::string handles;
    for (std::size_t i = 0; i < made.size(); ++i) handles += (i == 0 ? "" : ", ") + made[i].hex();
    std::vector<UserText::Value> values{{"n", std::to_string(made.size())},
                                        {"handles", std::move(handles)}};
    UserText said = made.empty()       ? UserText("Broken into 0 objects.")
                    : made.size() == 1 ? UserText("Broken into 1 object: {handles}.", std::move(values))
                                       : UserText("Broken into {n} objects: {handles}.", std::move(values));
    return json{{"handles", hex_list(made)}, {"message", said_message(session, {std::move(said)})}};
}

// The target of a JSON break: the first of `handles`, `handle` or the
// selection.
EngineResult<Handle> target_of(const Session& session, std::string_view cmd, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad(cmd, "`handle` is required"));
    return handles->front();
}

} // namespace

EngineResult<std::vector<Handle>> break_entity(Session& session, Handle handle, Vec2 p1, Vec2 p2) {
    if (curves::is_locked(session, handle)) return fail(objectedit::other(UserText("The object is on a locked layer.")));
    auto source = curves::entity(session, handle);
    if (!source) return fail(source.error());
    auto pieces = pieces_of(source->kind, p1, p2);
    if (!pieces) return fail(pieces.error());

    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        // The pieces stay in the space the object was in: a break is an edit
        // of that object, and a line of model space broken by its handle
        // while a layout is current must not leave the model for the sheet.
        const std::optional<zendral_model::Space> space = (*d)->space_of(handle);
        if (!space) return fail(objectedit::other(UserText("no such object")));
        (*d)->remove_entity(handle);
        std::vector<Handle> made;
        for (EntityKind& piece : *pieces) {
            auto h = objectedit::push_entity(session, *space, source->common, std::move(piece));
            if (!h) return fail(h.error());
            made.push_back(*h);
        }
        // Ties to the points of the object move to the pieces that hold them
        // now, and are dropped where the break took the point out; a hatch
        // bounded by the object is bounded by its pieces.
        const zendral_engine::assoc::Renumbering moved =
            zendral_engine::assoc::renumbering_onto(**d, handle, source->kind, made);
        if (auto r = objectedit::renumber(session, {&moved, 1}); !r) return fail(r.error());
        return made;
    });
}

EngineResult<JsonValue> run_break(Session& session, const json& args) {
    auto target = target_of(session, "break", args);
    if (!target) return fail(target.error());
    auto p1 = point_req("break", args, "p1");
    if (!p1) return fail(p1.error());
    const Vec2 p2 = point_param(args, "p2").value_or(*p1);
    auto made = break_entity(session, *target, *p1, p2);
    if (!made) return fail(made.error());
    return JsonValue(pieces_result(session, *made));
}

EngineResult<JsonValue> run_breakat(Session& session, const json& args) {
    auto target = target_of(session, "breakatpoint", args);
    if (!target) return fail(target.error());
    auto at = point_req("breakatpoint", args, "at");
    if (!at) return fail(at.error());
    auto made = break_entity(session, *target, *at, *at);
    if (!made) return fail(made.error());
    return JsonValue(pieces_result(session, *made));
}

// --- The typed BREAK ---

Prompt BreakM::prompt(const Session&) {
    constexpr Accept kPointOrEnter{.point = true, .enter = true};
    if (!picked) return Prompt::make("Select object", kPointOrEnter);
    if (asks_first) return Prompt::make("Specify first break point", kPointOrEnter);
    return Prompt::make("Specify second break point", kPointOrEnter).kw({"First point"});
}

EngineResult<Step> BreakM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (picked && k->text == "First point") asks_first = true;
        return Step::Continue;
    }
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return Step::Continue;

    if (!picked) {
        const std::optional<Handle> hit = curves::pick_at(session, point->p);
        if (!hit) {
            session.echo(UserText("*Invalid selection*"));
            return Step::Continue;
        }
        picked = std::pair{*hit, point->p};
        session.set_selection({*hit});
        return Step::Continue;
    }
    if (asks_first) {
        picked->second = point->p;
        asks_first = false;
        return Step::Continue;
    }
    auto made = break_entity(session, picked->first, picked->second, point->p);
    if (!made) return fail(made.error());
    session.set_selection({});
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_break(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BreakM>());
}

} // namespace zendral_engine::cmd::modify
