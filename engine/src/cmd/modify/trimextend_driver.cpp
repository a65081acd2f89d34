// The command layer of TRIM and EXTEND: which object is worked on, at which
// point, with which edges, in which order, and what is reported. A fence or a
// crossing window only turns into points per object; `run_picks` then works
// through them, following the pieces each trim leaves.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <compare>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/modify/trimextend.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::trimextend {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

// Upper bound for a `fence` given as JSON, itself still allowed. It is checked in `run`; `fence`
// called directly takes a chain of whatever length.
constexpr std::size_t kMaxFencePoints = 10000;

constexpr std::string_view kBadEdgeMode = R"(`edgeMode` must be "extend" or "none")";
constexpr std::string_view kBadMode = R"(`mode` must be "quick" or "standard")";
constexpr std::string_view kBadFence = "`fence` needs two or more points [[x,y], ...]";
constexpr std::string_view kBadCrossing = "`crossing` needs two corners [[x,y], [x,y]]";

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 are where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The crossing of two outline pieces, each taken a hair beyond its ends;
// none when they are parallel.
std::optional<Vec2> piece_crossing(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    const auto x = zendral_geom::intersect::line_line_infinite(a1, a2, b1, b2);
    if (!x) return std::nullopt;
    // The slack is a fraction of each piece's length, not a distance: on a piece 1000 long it is
    // 0.000001. It keeps a crossing that falls exactly on a vertex from being lost to rounding in
    // both adjoining pieces.
    const auto within = [](double t) { return t >= -1e-9 && t <= 1.000000001; };
    if (!within(x->t) || !within(x->u)) return std::nullopt;
    return x->point;
}

// The entities a fence or window meets, with their outlines at the hit
// tolerance, in the order the selection gives them.
struct Met {
    Handle handle;
    select::Outlines outlines;
};

std::vector<Met> outlines_of(const zendral_model::Drawing& drawing, const std::vector<Handle>& hits,
                             double tolerance) {
    std::vector<Met> out;
    // The order of the hits is kept, because it becomes the order in which the objects are trimmed
    // or extended.
    for (Handle h : hits) {
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (!e) continue;
        out.push_back({h, select::hit_polylines(drawing, **e, tolerance)});
    }
    return out;
}

// Reads `edgeMode`: the implied-extension flag.
EngineResult<bool> edge_mode(std::string_view cmd, const json& args) {
    const json* v = member(args, "edgeMode");
    // An absent or null value means edges are not extended; a value that is present but unreadable
    // is an error, not the default.
    if (v == nullptr || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) {
        std::string word = lower_ascii(zendral_base::utf8::trim(v->get_ref<const std::string&>()));
        // Spaces, underscores and hyphens are dropped, so "No Extend", "no-extend" and "NOEXTEND"
        // all end up as "noextend".
        std::erase_if(word, [](char c) { return c == ' ' || c == '_' || c == '-'; });
        if (word == "none" || word == "noextend") return false;
        if (word == "extend") return true;
    }
    return fail(bad(cmd, kBadEdgeMode));
}

// Reads `mode`: true for quick.
EngineResult<bool> quick_mode(std::string_view cmd, const json& args) {
    const json* v = member(args, "mode");
    if (v == nullptr || v->is_null()) return false;
    // Unlike `edgeMode`, this takes no boolean and keeps inner separators; only case and
    // surrounding blanks are ignored.
    if (v->is_string()) {
        const std::string word =
            lower_ascii(zendral_base::utf8::trim(v->get_ref<const std::string&>()));
        if (word == "quick") return true;
        if (word == "standard") return false;
    }
    return fail(bad(cmd, kBadMode));
}

// The points of an array in which every element is a point; none otherwise.
std::optional<std::vector<Vec2>> point_list(const json& v) {
    // An empty array passes as an empty list, so callers have to check the number of points
    // themselves.
    if (!v.is_array()) return std::nullopt;
    std::vector<Vec2> out;
    for (const json& e : v) {
        auto p = point_value(e);
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

json handle_list(const std::vector<Handle>& handles) {
    // Starts as an explicit array because a default json value is null: a trim that leaves nothing
    // must answer [] rather than null.
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

} // namespace

double hit_tolerance(std::span<const Vec2> points) {
    const Bounds2 box = Bounds2::from_points(points);
    if (box.is_empty()) return 1e-9 / 2000.0;
    // A window from (0,0) to (20,10) spans 20 + 10 = 30, which gives a tolerance of 0.015.
    const double span = (box.max.x - box.min.x) + (box.max.y - box.min.y);
    // The floor applies to the span before the division, so coinciding points still give a
    // positive tolerance, 5e-13.
    return std::max(span, 1e-9) / 2000.0;
}

EngineResult<std::vector<Handle>> apply(Session& session, Handle object, bool extending,
                                        const EdgeSet& edges, bool quick, Vec2 pick) {
    if (extending) {
        auto r = extend(session, object, edges, pick);
        if (!r) return fail(r.error());
        // An extension keeps the handle, so the object goes on standing for itself.
        return std::vector<Handle>{object};
    }
    // A refusal for want of cuts is recognised below by the word "intersect" in its message. The
    // texts in the geometry code are therefore part of this contract: rewording them changes what
    // quick mode erases. The circle's message about needing two or more points contains the word
    // too.
    auto pieces = trim(session, object, edges, pick);
    if (pieces) return pieces;
    // Quick mode erases an object that no cutting edge crosses; every other
    // refusal (a locked layer, an unknown handle) still stands.
    if (!quick || pieces.error().text().find("intersect") == std::string::npos) return pieces;
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->remove_entity(object);
    // An empty list tells `run_picks` that nothing of the object is left to follow.
    return std::vector<Handle>{};
}

EngineResult<std::size_t> run_picks(Session& session, const PickList& picks, bool extending,
                                    const EdgeSet& edges, bool quick, double tolerance) {
    std::size_t count = 0;
    std::optional<EngineError> last_error;
    for (const auto& [object, points] : picks) {
        // The handles that currently stand for the object. Take a line from x = 0 to 10 with edges
        // at 2, 4, 6 and 8, picked at 3 and 7: the first trim leaves 0-2 and 4-10, the second pick
        // lies on 4-10 and leaves 4-6 and 8-10, and the count is 2.
        std::vector<Handle> live{object};
        for (Vec2 point : points) {
            // Fetched again for each point, since the previous operation may have replaced
            // entities in the drawing.
            auto state = session.state();
            if (!state) return fail(state.error());
            const zendral_model::Drawing& drawing = *(*state)->drawing;

            // The piece of the object under this point, if any is near enough.
            std::optional<Handle> chosen;
            double best = 0.0;
            for (Handle h : live) {
                const zendral_model::EntityPtr* e = drawing.entity(h);
                if (!e) continue;
                const double d = select::entity_distance(drawing, **e, point, tolerance);
                // Written as a negated comparison so that a NaN distance is rejected as well. A
                // point whose stretch an earlier trim already took away usually fails here.
                if (!(d <= 3.0 * tolerance)) continue;
                // On equal distances the earlier piece in the list stays chosen.
                if (!chosen || std::strong_order(d, best) < 0) {
                    chosen = h;
                    best = d;
                }
            }
            // A point that reaches nothing is neither a success nor a failure; if all points end
            // here, the result is "No objects found."
            if (!chosen) continue;

            // Each operation gathers its edges from the drawing as it is now, so earlier trims and
            // extensions in the same run influence later ones.
            auto result = apply(session, *chosen, extending, edges, quick, point);
            if (result) {
                // The pieces take the place of the handle that was cut, which no longer exists
                // after a trim.
                std::erase(live, *chosen);
                live.insert(live.end(), result->begin(), result->end());
                ++count;
            } else {
                // A failure does not stop the run; the remaining points and objects are still
                // tried.
                last_error = result.error();
            }
            // An object is extended once at most.
            if (extending) break;
        }
    }
    // One success is enough: failures along the way are then not reported.
    if (count > 0) return count;
    if (last_error) return fail(std::move(*last_error));
    return fail(EngineError::message(UserText("No objects found.")));
}

EngineResult<std::size_t> fence(Session& session, std::span<const Vec2> points, bool extending,
                                const EdgeSet& edges, bool quick) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const double t = hit_tolerance(points);
    const std::vector<Vec2> chain(points.begin(), points.end());

    // All points are collected before `run_picks` starts changing the drawing, so the outlines
    // measured here belong to one unchanged state.
    PickList picks;
    for (const Met& met :
         outlines_of(drawing, select::select_fence(drawing, session.space(), chain), t)) {
        std::vector<Vec2> hits;
        // Written as i + 1 < size so that an empty chain does not wrap the unsigned subtraction.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const Vec2 from = chain[i];
            // Crossings of this leg alone. They join `hits` only after sorting, so the check
            // against `hits` compares with earlier legs, for instance where the fence turns
            // exactly on the object.
            std::vector<Vec2> found;
            for (const auto& outline : met.outlines) {
                for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
                    auto q = piece_crossing(from, chain[i + 1], outline[k], outline[k + 1]);
                    if (!q) continue;
                    // One crossing already found from an earlier fence leg.
                    const bool seen = std::any_of(hits.begin(), hits.end(),
                                                  [&](Vec2 h) { return h.dist(*q) <= t; });
                    if (!seen) found.push_back(*q);
                }
            }
            // Outline order says nothing about the fence, so the crossings are put in order from
            // the start of the leg. This also places near-equal points next to each other, which
            // the comparison with `last` relies on.
            std::stable_sort(found.begin(), found.end(), [&](Vec2 a, Vec2 b) {
                return std::strong_order(a.dist(from), b.dist(from)) < 0;
            });
            std::optional<Vec2> last;
            for (Vec2 q : found) {
                // A leg through a vertex meets both adjoining pieces. With a fence from (0,0) to
                // (10,0) and a vertex at (5,0), the point is found twice and the second is
                // dropped, being within 0.005 of the first.
                if (last && q.dist(*last) <= t) continue;
                hits.push_back(q);
                last = q;
            }
        }
        // An object without crossings is added with no points, which `run_picks` passes over.
        picks.emplace_back(met.handle, std::move(hits));
    }
    return run_picks(session, picks, extending, edges, quick, t);
}

EngineResult<std::size_t> crossing(Session& session, bool extending, const EdgeSet& edges,
                                   bool quick, Vec2 first, Vec2 second) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;

    // The corners may come in either order; `first` is kept apart from the sorted box because
    // distances are measured from it.
    const Vec2 lo{std::min(first.x, second.x), std::min(first.y, second.y)};
    const Vec2 hi{std::max(first.x, second.x), std::max(first.y, second.y)};
    const Vec2 corners[2] = {first, second};
    const double t = hit_tolerance(corners);
    // Bottom, right, top, left.
    const Vec2 ring[5] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}, lo};
    // The margin keeps points computed on the window's border from being lost to rounding.
    const auto inside = [&](Vec2 p) {
        return p.x >= lo.x - t && p.x <= hi.x + t && p.y >= lo.y - t && p.y <= hi.y + t;
    };

    PickList picks;
    const auto hits = select::select_window(drawing, session.space(), Bounds2{lo, hi}, true);
    for (const Met& met : outlines_of(drawing, hits, t)) {
        std::optional<Vec2> best;
        const auto offer = [&](Vec2 p) {
            if (!inside(p)) return;
            // The strict comparison keeps the earliest of several equally near points.
            if (!best || p.dist(first) < best->dist(first)) best = p;
        };
        for (const auto& outline : met.outlines) {
            for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
                const Vec2 s = outline[k];
                const Vec2 r = outline[k + 1];
                const Vec2 d = r - s;
                const double dd = d.dot(d);
                // The place on the piece closest to the first corner, as a fraction held between
                // its ends. A piece of practically no length uses its start, which avoids dividing
                // by zero.
                const double u = dd <= 1e-18 ? 0.0 : std::clamp((first - s).dot(d) / dd, 0.0, 1.0);
                offer(s);
                offer(r);
                offer(s + d * u);
                // The closest point can lie outside the window while the piece still enters it.
                // For a window from (0,0) to (10,10) and a piece from (-4,2) to (8,8), the closest
                // point to (0,0) is (-1.6,3.2), which is refused; the crossing with the left side
                // at (0,4) is taken instead.
                for (int side = 0; side < 4; ++side)
                    if (auto q = piece_crossing(s, r, ring[side], ring[side + 1])) offer(*q);
            }
        }
        // An object none of whose candidate points falls within the window is left out.
        if (best) picks.push_back({met.handle, {*best}});
    }
    return run_picks(session, picks, extending, edges, quick, t);
}

// The forms are tried in the order fence, crossing, single pick; the first one present decides,
// and the others are not read.
EngineResult<JsonValue> run(Session& session, const json& args, bool extending) {
    const std::string_view cmd = extending ? "extend" : "trim";
    const std::string_view count_key = extending ? "extended" : "trimmed";

    EdgeSet edges;
    // Anything but an array leaves the handles absent, so every visible entity cuts. An array,
    // even one with no usable entry, limits the edges to what it names; unreadable entries are
    // skipped silently.
    if (const json* list = member(args, "edges"); list != nullptr && list->is_array()) {
        edges.handles.emplace();
        for (const json& e : *list) {
            if (!e.is_string()) continue;
            if (auto h = Handle::parse_hex(e.get_ref<const std::string&>()))
                edges.handles->push_back(*h);
        }
    }
    // Both modes are checked before any form runs, so a bad value fails with the drawing
    // unchanged.
    auto extend_edges = edge_mode(cmd, args);
    if (!extend_edges) return fail(extend_edges.error());
    edges.extend = *extend_edges;
    auto quick = quick_mode(cmd, args);
    if (!quick) return fail(quick.error());

    if (const json* f = member(args, "fence"); f != nullptr && !f->is_null()) {
        auto points = point_list(*f);
        if (!points || points->size() < 2 || points->size() > kMaxFencePoints)
            return fail(bad(cmd, kBadFence));
        auto n = fence(session, *points, extending, edges, *quick);
        if (!n) return fail(n.error());
        return JsonValue(json{{count_key, *n}});
    }
    if (const json* c = member(args, "crossing"); c != nullptr && !c->is_null()) {
        auto corners = point_list(*c);
        if (!corners || corners->size() != 2) return fail(bad(cmd, kBadCrossing));
        auto n = crossing(session, extending, edges, *quick, (*corners)[0], (*corners)[1]);
        if (!n) return fail(n.error());
        return JsonValue(json{{count_key, *n}});
    }

    const std::vector<Handle> selection = session.selection();
    auto objects = targets(args, selection);
    if (!objects) return fail(objects.error());
    if (objects->empty()) return fail(bad(cmd, "`handle` is required"));
    auto pick = point_req(cmd, args, "pick");
    if (!pick) return fail(pick.error());
    // Only the first target is worked on, even when `handles` or the selection holds more.
    auto result = apply(session, objects->front(), extending, edges, *quick, *pick);
    if (!result) return fail(result.error());
    // There are no new handles to report, so an extension answers null.
    if (extending) return JsonValue(json(nullptr));
    return JsonValue(json{{"handles", handle_list(*result)}});
}

EngineResult<JsonValue> run_trim(Session& session, const json& args) {
    return run(session, args, false);
}

// `mode` is still validated here but has no effect, since `apply` consults it only after a trim.
EngineResult<JsonValue> run_extend(Session& session, const json& args) {
    return run(session, args, true);
}

} // namespace zendral_engine::cmd::trimextend
