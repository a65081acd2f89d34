/*
 * Works on polyline vertices by index for the vertex operations of PEDIT. break_poly() builds the
 * remaining pieces as new polylines first and only then writes to the drawing, the first piece
 * into the existing entity and a second one as a new entity. straighten() changes just the vector
 * it is given, so the caller has to store the result. tangent_param() turns JSON into one optional
 * direction per vertex and rejects the whole list at the first bad entry.
 */
#include "cmd/objectedit/pedit_vertex.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit::pedit_vertex {

using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::LwPolyline;
using json = nlohmann::json;

namespace {

EngineError pedit_bad(std::string_view message) {
    return bad("pedit", message);
}

EngineError out_of_range() {
    return pedit_bad("vertex index out of range");
}

// A JSON integer stored without a fraction and not negative.
std::optional<std::size_t> index_value(const json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::size_t>();
    // An integer can also be held as signed, for instance when the JSON was built from an int, so
    // a non-negative signed value is accepted too. A value such as 2.0 is a float to the library
    // and gives none.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(value->get<std::int64_t>());
    return std::nullopt;
}

// One piece of a broken polyline: the given vertices, open, ending straight
// and without width, with the whole polyline's other settings.
LwPolyline piece_of(const LwPolyline& poly, std::vector<PolyVertex> vertices) {
    // `vertices` must not be empty, since back() is taken; break_poly() passes only runs of 2 or
    // more. Bulge and widths belong to the segment that starts at a vertex, and the last vertex of
    // an open piece starts none, so they are cleared. The curve-fit fields are not copied and keep
    // their defaults.
    LwPolyline out;
    out.vertices = std::move(vertices);
    PolyVertex& last = out.vertices.back();
    last.bulge = 0.0;
    last.start_width = 0.0;
    last.end_width = 0.0;
    out.closed = false;
    out.const_width = poly.const_width;
    out.elevation = poly.elevation;
    out.plinegen = poly.plinegen;
    out.heavy = poly.heavy;
    return out;
}

} // namespace

EngineResult<std::vector<Handle>> break_poly(Session& session, Handle handle,
                                             const LwPolyline& poly, std::size_t i, std::size_t j) {
    if (curves::is_locked(session, handle)) return fail(other(UserText("The object is on a locked layer.")));
    const std::vector<PolyVertex>& v = poly.vertices;
    const std::size_t n = v.size();
    // This also rejects an empty polyline, because no index is below 0, so `n - 1` further down
    // cannot wrap.
    if (i >= n || j >= n) return fail(out_of_range());
    const std::size_t lo = std::min(i, j);
    const std::size_t hi = std::max(i, j);

    std::vector<LwPolyline> pieces;
    if (poly.closed) {
        // The segments from lo to hi go; the closing one stays, so the one
        // piece runs from hi round the end to lo.
        std::vector<PolyVertex> run(v.begin() + static_cast<std::ptrdiff_t>(hi), v.end());
        // With 5 vertices, lo 1 and hi 3, the run is 3, 4, 0, 1 and vertex 2 is gone. With both
        // marks on vertex 2 it is 2, 3, 4, 0, 1, 2: nothing is lost, and the open piece starts and
        // ends at the same point.
        run.insert(run.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(lo) + 1);
        if (run.size() >= 2) pieces.push_back(piece_of(poly, std::move(run)));
    } else {
        // One mark on an inner vertex splits there without a gap: for 5 vertices and mark 2 the
        // pieces are 0..2 and 2..4, both holding vertex 2. At an end vertex one side would be a
        // lone point and the other the unchanged polyline, so that is refused.
        if (i == j && (hi == 0 || hi == n - 1))
            return fail(other(UserText("Cannot break a polyline at its end vertex.")));
        std::vector<PolyVertex> head(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(lo) + 1);
        std::vector<PolyVertex> tail(v.begin() + static_cast<std::ptrdiff_t>(hi), v.end());
        if (head.size() >= 2) pieces.push_back(piece_of(poly, std::move(head)));
        if (tail.size() >= 2) pieces.push_back(piece_of(poly, std::move(tail)));
    }
    // Reached by an open polyline marked at both ends: head and tail then hold one vertex each and
    // both are dropped.
    if (pieces.empty()) return fail(other(UserText("Breaking there would remove the whole polyline.")));

    // The entity and its space are read before the first write, so a missing object fails with the
    // drawing unchanged. The common properties read here are what the added piece receives.
    auto entity = curves::entity(session, handle);
    if (!entity) return fail(entity.error());
    const std::optional<zendral_model::Space> space =
        session.docs[session.current].drawing->space_of(handle);
    if (!space) return fail(other(UserText("No such object.")));

    auto first = set_kind(session, handle, zendral_model::EntityKind{std::move(pieces.front())});
    if (!first) return fail(first.error());
    std::vector<Handle> out{handle};
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        auto added = push_entity(session, *space, entity->common,
                                 zendral_model::EntityKind{std::move(pieces[k])});
        if (!added) return fail(added.error());
        out.push_back(*added);
    }
    return out;
}

EngineResult<void> straighten(std::vector<PolyVertex>& vertices, std::size_t a, std::size_t b) {
    if (a >= vertices.size() || b >= vertices.size()) return fail(out_of_range());
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    // With a 1 and b 4, vertices 2 and 3 go and the old vertex 4 becomes index 2. The test also
    // guards equal marks, where the range would run backwards; equal or neighbouring marks remove
    // nothing and only clear the bulge at the lower one.
    if (lo + 1 < hi)
        vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(lo) + 1,
                       vertices.begin() + static_cast<std::ptrdiff_t>(hi));
    vertices[lo].bulge = 0.0;
    return {};
}

EngineResult<std::vector<std::optional<Vec2>>> tangent_param(const json& args, std::size_t count) {
    std::vector<std::optional<Vec2>> out(count);
    const json* list = member(args, "tangents");
    if (!list || list->is_null()) return out;
    if (!list->is_array())
        return fail(pedit_bad("`tangents` must be an array of {index, angle | direction}"));
    for (const json& item : *list) {
        const std::optional<std::size_t> index =
            item.is_object() ? index_value(member(item, "index")) : std::nullopt;
        if (!index) return fail(pedit_bad("each tangent needs an `index`"));
        // A direction given beside an angle wins.
        std::optional<Vec2> dir;
        // A direction that cannot be read as a point leaves `dir` empty, so the angle is still
        // tried. An angle of 90 gives (0, 1) up to rounding.
        if (const json* d = member(item, "direction")) dir = point_value(*d);
        if (!dir) {
            const json* angle = member(item, "angle");
            if (angle && angle->is_number()) {
                const double deg = angle->get<double>();
                if (std::isfinite(deg)) {
                    const double a = deg * zendral_geom::kPi / 180.0;
                    dir = Vec2{std::cos(a), std::sin(a)};
                }
            }
        }
        if (!dir)
            return fail(pedit_bad("each tangent needs an `angle` (degrees) or a `direction`"));
        const double len = dir->len();
        // Written as a negated `>` so that a NaN length is refused as well.
        if (!(len > 1e-12)) return fail(pedit_bad("a tangent direction can't be zero"));
        if (*index >= count) return fail(pedit_bad("tangent vertex index out of range"));
        // Scales to unit length: (3, 4) has length 5 and is stored as (0.6, 0.8). If an index
        // appears twice, the later entry replaces the earlier one.
        out[*index] = len <= 1e-9 ? Vec2{0.0, 0.0} : *dir * (1.0 / len);
    }
    return out;
}

} // namespace zendral_engine::cmd::objectedit::pedit_vertex
