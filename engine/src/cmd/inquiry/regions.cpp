// UNION, SUBTRACT and INTERSECT of regions whose boundaries do not meet:
// whole loops are kept or dropped by one test point each, then nested afresh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "inquiry_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::inquiry::regions {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::HatchLoop;
using zendral_model::Region;

namespace {

using Rings = std::vector<std::vector<Vec2>>;

EngineError too_complex() {
    return EngineError::message(UserText("These regions are too complex to combine."));
}

// Whether every vertex of the region has finite coordinates and bulge: the
// tolerance and the containment tests mean nothing otherwise.
bool finite(const Region& r) {
    // A NaN coordinate would make the comparisons in boundaries_meet false, and the loop would
    // pass as one that meets nothing; combine therefore runs this check before it works out a
    // tolerance.
    for (const HatchLoop& l : r.loops)
        for (const zendral_geom::PolyVertex& v : l.vertices)
            if (!v.p.is_finite() || !std::isfinite(v.bulge)) return false;
    return true;
}

// The tolerance of one combining step: a millionth of the working box's
// width plus height, never below 1e-12.
double combine_tolerance(const Region& a, const Region& b) {
    zendral_geom::Bounds2 box = a.bounds();
    box.merge(b.bounds());
    // An empty box has no usable size, so the floor is returned directly. For a joint box 300 wide
    // and 200 high the next line gives 500 * 0.000001 = 0.0005, which boundaries_meet widens to a
    // meeting distance of 0.005.
    if (box.is_empty()) return 1e-12;
    return std::max((box.width() + box.height()) * 0.000001, 1e-12);
}

// The midpoint of the loop's first edge longer than 1e-12.
std::optional<Vec2> test_point(const std::vector<Vec2>& ring) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        // One point can speak for the whole loop only because combine has already refused
        // boundaries that meet: what does not touch the other side lies wholly inside or wholly
        // outside it. Edges left by repeated vertices are passed over.
        const Vec2 a = ring[i];
        const Vec2 b = ring[i + 1 < n ? i + 1 : 0];
        if ((b - a).len() > 1e-12) return Vec2{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
    }
    return std::nullopt;
}

// Even-odd containment in one point ring.
bool contains(const std::vector<Vec2>& ring, Vec2 m) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
        const Vec2 pk = ring[k];
        const Vec2 pj = ring[j];
        // Exactly one end must lie above m.y, and an end level with m counts as not above. A ray
        // through a vertex is thus not counted twice where the ring passes on upward, and a level
        // edge is skipped, which keeps the divisor below from being zero.
        if ((m.y < pk.y) != (m.y < pj.y)) {
            // The x where the edge reaches the height of m; only crossings to the right flip the
            // answer. In the square (0,0) to (4,4) the point (1,2) has crossings at x 0 and x 4,
            // and just the second counts, so it is inside.
            const double x = (m.y - pk.y) * (pj.x - pk.x) / (pj.y - pk.y) + pk.x;
            if (m.x < x) in = !in;
        }
    }
    return in;
}

// Whether the point lies inside the region: inside an odd number of its
// loops (a point in a hole is inside two).
bool inside(const Rings& region, Vec2 m) {
    std::size_t count = 0;
    for (const std::vector<Vec2>& ring : region)
        if (ring.size() > 2 && contains(ring, m)) ++count;
    return count % 2 == 1;
}

// The loops of one side that the operation keeps: each by its test point
// against the other side; a loop without a test point is never kept.
void keep(const std::vector<HatchLoop>& loops, const Rings& rings, const Rings& other,
          bool want_inside, std::vector<HatchLoop>& out) {
    // rings[i] must belong to loops[i], which holds because tessellate returns one ring per loop
    // in the same order, even an empty one. The ring only decides; the loop itself goes to out, so
    // its bulges survive and repeated steps add no chord error.
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const std::optional<Vec2> m = test_point(rings[i]);
        if (m && inside(other, *m) == want_inside) out.push_back(loops[i]);
    }
}

double point_segment_distance(Vec2 p, Vec2 u, Vec2 v) {
    const Vec2 d = v - u;
    const double l2 = d.dot(d);
    // A segment of almost no length has no direction to project on, so the distance is taken to u.
    // Otherwise p (5,3) against (0,0)-(4,0) gives t = 20 / 16 = 1.25, clamped to 1, and the
    // distance to (4,0), about 3.162.
    double t = l2 <= 1e-18 ? 0.0 : (p - u).dot(d) / l2;
    t = std::clamp(t, 0.0, 1.0);
    return (u + d * t - p).len();
}

// Whether the segments cross or touch, their parameters within
// [−1e-9, 1 + 1e-9]; parallel segments never do.
bool segments_intersect(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    const Vec2 da = a2 - a1;
    const Vec2 db = b2 - b1;
    const double den = da.cross(db);
    // The bound scales with both lengths, so it depends on the angle alone. A segment of no length
    // makes both sides 0, which the strict comparison lets by; den == 0.0 catches it before the
    // divisions. Collinear overlaps also end here and are left to the distance tests in
    // boundaries_meet.
    if (std::fabs(den) < 1e-14 * da.len() * db.len() || den == 0.0) return false;
    const Vec2 w = b1 - a1;
    // t and u solve a1 + t * da = b1 + u * db. For (0,0)-(4,0) and (1,-1)-(1,1), den is 8, t is 2
    // / 8 = 0.25 and u is 4 / 8 = 0.5, so they cross.
    const double t = w.cross(db) / den;
    const double u = w.cross(da) / den;
    constexpr double lo = -1e-9;
    constexpr double hi = 1.0 + 1e-9;
    return t >= lo && t <= hi && u >= lo && u <= hi;
}

struct Seg {
    Vec2 a, b;
    double min_x, min_y, max_x, max_y;
    double len;
};

std::vector<Seg> segments_of(const Rings& rings) {
    std::vector<Seg> out;
    for (const std::vector<Vec2>& ring : rings) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = ring[i];
            // The wrap to index 0 closes the ring, whose repeated first point tessellate has
            // dropped. A ring of n points thus gives n segments, the count boundaries_meet relies
            // on for its budget.
            const Vec2 b = ring[i + 1 < n ? i + 1 : 0];
            out.push_back({a, b, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                           std::max(a.y, b.y), (b - a).len()});
        }
    }
    return out;
}

// The regions' handles in order.
std::vector<Handle> handles_of(const std::vector<Found>& found) {
    std::vector<Handle> out;
    out.reserve(found.size());
    for (const Found& f : found) out.push_back(f.handle);
    return out;
}

JsonValue result(Handle kept, bool empty) {
    return JsonValue(json{{"handle", empty ? json(nullptr) : json(kept.hex())},
                          {"message", empty ? std::string(kEmptyMessage) : std::string()}});
}

// One combining step with its refusal turned into the command's error.
EngineResult<std::vector<HatchLoop>> step(const std::vector<HatchLoop>& acc, const Region& b,
                                          Op op) {
    auto combined = combine(acc, b, op);
    if (!combined) return fail(combined.error());
    // Meeting boundaries come back from combine as a successful value, so the failure check above
    // does not catch them.
    if (std::holds_alternative<BoundariesMeet>(*combined))
        return fail(EngineError::message(
            UserText("Combining regions whose boundaries overlap is not available yet.")));
    return std::get<std::vector<HatchLoop>>(std::move(*combined));
}

} // namespace

std::vector<Found> read_regions(const Session& session, const std::vector<Handle>& handles) {
    std::vector<Found> out;
    auto state = session.state();
    if (!state) return out;
    const zendral_model::Drawing& d = *(*state)->drawing;
    // Handles that are not found or name something other than a region are skipped without an
    // error, and the rest keep their order. Without a document the list is empty too, so callers
    // check has_document first to give the right message.
    for (const Handle h : handles) {
        const std::optional<detail::Found> e = detail::find_entity(d, h);
        const Region* r = e ? std::get_if<Region>(&e->entity->kind.v) : nullptr;
        if (r != nullptr) out.push_back({h, *r});
    }
    return out;
}

EngineResult<std::vector<Handle>> handles(const json& args, std::string_view key) {
    const std::string k(key);
    const json* list = member(args, key);
    if (list == nullptr || !list->is_array())
        return fail(bad("subtract", "`" + k + "` (array of handles) is required"));
    std::vector<Handle> out;
    out.reserve(list->size());
    // The first bad element ends the command. An empty array is accepted: as "from" it is refused
    // later in subtract, as "remove" it leaves just the union of the "from" regions.
    for (const json& element : *list) {
        const std::optional<Handle> h = handle_value(element);
        if (!h) return fail(bad("subtract", "`" + k + "`: " + element.dump() + " is not a handle"));
        out.push_back(*h);
    }
    return out;
}

EngineResult<Rings> tessellate(const Region& region, double tolerance) {
    Rings out;
    out.reserve(region.loops.size());
    std::size_t total = 0;
    std::vector<Vec2> piece;
    for (const HatchLoop& loop : region.loops) {
        std::vector<Vec2> ring;
        const zendral_geom::Polyline path{loop.vertices, true};
        for (const zendral_geom::Segment& s : path.segments()) {
            piece.clear();
            s.tessellate(tolerance, piece);
            auto from = piece.begin();
            // Neighbouring pieces share their joint; keep it once.
            if (!ring.empty() && !piece.empty() &&
                piece.front().dist(ring.back()) <= zendral_geom::kUnitEps)
                ++from;
            // The count runs over all loops of the region and is checked before the piece is
            // appended, so a piece that would pass the limit is never added.
            total += static_cast<std::size_t>(piece.end() - from);
            if (total > kMaxRegionPoints) return fail(too_complex());
            ring.insert(ring.end(), from, piece.end());
        }
        if (ring.empty() && !loop.vertices.empty()) ring.push_back(loop.vertices.front().p);
        // The ring closes itself: the repeated first point goes.
        if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        out.push_back(std::move(ring));
    }
    return out;
}

EngineResult<bool> boundaries_meet(const Rings& a, const Rings& b, double tolerance) {
    std::uint64_t na = 0;
    std::uint64_t nb = 0;
    for (const auto& r : a) na += r.size();
    for (const auto& r : b) nb += r.size();
    // The product is checked before any segment is built or compared.
    if (na != 0 && nb > std::numeric_limits<std::uint64_t>::max() / na) return fail(too_complex());
    if (na * nb > kMaxSegmentPairs) return fail(too_complex());

    const std::vector<Seg> sa = segments_of(a);
    const std::vector<Seg> sb = segments_of(b);
    const double ten = 10.0 * tolerance;
    for (const Seg& r : sa) {
        for (const Seg& s : sb) {
            // Segments whose boxes stay apart by more than the meeting distance
            // and the parameter slack of the crossing test cannot meet.
            const double margin = ten + 2e-9 * (r.len + s.len);
            if (r.min_x - margin > s.max_x || s.min_x - margin > r.max_x ||
                r.min_y - margin > s.max_y || s.min_y - margin > r.max_y)
                continue;
            if (segments_intersect(r.a, r.b, s.a, s.b)) return true;
            // Only starting ends are measured: the rings are closed, so each end is the start of
            // the next segment and gets its turn there. This finds the collinear overlaps and near
            // touches that segments_intersect reports as not crossing.
            if (point_segment_distance(s.a, r.a, r.b) < ten) return true;
            if (point_segment_distance(r.a, s.a, s.b) < ten) return true;
        }
    }
    return false;
}

EngineResult<Combined> combine(const std::vector<HatchLoop>& a, const Region& b, Op op) {
    const Region ra{a};
    if (!finite(ra) || !finite(b))
        return fail(
            EngineError::message(UserText("A region with coordinates that are not finite can't be "
                                          "combined.")));
    const double tol = combine_tolerance(ra, b);
    auto pa = tessellate(ra, tol);
    if (!pa) return fail(pa.error());
    auto pb = tessellate(b, tol);
    if (!pb) return fail(pb.error());
    auto meet = boundaries_meet(*pa, *pb, tol);
    if (!meet) return fail(meet.error());
    if (*meet) return Combined{BoundariesMeet{}};

    // Which loops of each side survive, by where they lie in the other.
    bool a_inside = false;
    bool b_inside = false;
    // Each flag tells whether a side keeps its loops inside or outside the other. With a 10 by 10
    // square a around a 2 by 2 square b, Union keeps a's loop alone, Subtract keeps both, b's
    // becoming a hole, and Intersect keeps b's alone. If they lie apart, Union keeps both,
    // Subtract a's and Intersect none.
    switch (op) {
    case Op::Union:
        a_inside = false;
        b_inside = false;
        break;
    case Op::Subtract:
        a_inside = false;
        b_inside = true;
        break;
    case Op::Intersect:
        a_inside = true;
        b_inside = true;
        break;
    }
    std::vector<HatchLoop> kept;
    keep(a, *pa, *pb, a_inside, kept);
    keep(b.loops, *pb, *pa, b_inside, kept);
    if (kept.size() > kMaxLoops) return fail(EngineError::message(UserText("Too many loops.")));
    // Two vertices are enough for a closed loop of two arcs, so only loops with fewer are dropped.
    std::erase_if(kept, [](const HatchLoop& l) { return l.vertices.size() < 2; });

    Region out{std::move(kept)};
    // An outer loop of b becomes a hole after Subtract, so the nesting the loops had in their own
    // regions no longer holds.
    out.renest();
    return Combined{std::move(out.loops)};
}

EngineResult<void> apply(Session& session, Handle kept, std::vector<HatchLoop> loops,
                         const std::vector<Handle>& all) {
    if (!session.has_document()) return fail(EngineError::no_document());
    // Removals and the rewrite happen together or not at all.
    return all_or_nothing(session, [&]() -> EngineResult<void> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        // The kept handle is passed over even when the list names it more than once, because its
        // entity must still be there for the rewrite.
        for (const Handle h : all)
            if (h != kept) (*d)->remove_entity(h);
        if (loops.empty()) {
            (*d)->remove_entity(kept);
            return {};
        }
        Region region{std::move(loops)};
        auto changed = (*d)->modify_entity(kept, [&](zendral_model::Entity& e) {
            e.kind = zendral_model::EntityKind{std::move(region)};
        });
        if (!changed) return fail(EngineError(changed.error()));
        return {};
    });
}

EngineResult<JsonValue> fold(Session& session, const std::vector<Handle>& targets, Op op) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const std::vector<Found> found = read_regions(session, targets);
    if (found.empty()) return fail(EngineError::message(UserText("Select at least one region.")));
    std::vector<HatchLoop> acc = found.front().region.loops;
    // Nothing is written until the last step has passed, so a refusal leaves the drawing as it
    // was. The order can decide the outcome: with a large A around B and C, whose boundaries
    // cross, A, B, C drops B and C one after the other, while B, C, A is refused at the first
    // step.
    for (std::size_t i = 1; i < found.size(); ++i) {
        auto next = step(acc, found[i].region, op);
        if (!next) return fail(next.error());
        acc = std::move(*next);
    }
    const bool empty = acc.empty();
    auto written = apply(session, found.front().handle, std::move(acc), handles_of(found));
    if (!written) return fail(written.error());
    return result(found.front().handle, empty);
}

EngineResult<JsonValue> subtract(Session& session, const std::vector<Handle>& from,
                                 const std::vector<Handle>& remove) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const std::vector<Found> keep_from = read_regions(session, from);
    const std::vector<Found> take = read_regions(session, remove);
    if (keep_from.empty()) return fail(EngineError::message(UserText("Select regions to subtract from.")));

    std::vector<HatchLoop> acc = keep_from.front().region.loops;
    // The regions to subtract from are first joined into one, so those that meet each other are
    // refused here, before anything is taken away.
    for (std::size_t i = 1; i < keep_from.size(); ++i) {
        auto next = step(acc, keep_from[i].region, Op::Union);
        if (!next) return fail(next.error());
        acc = std::move(*next);
    }
    for (const Found& r : take) {
        const bool itself = std::any_of(keep_from.begin(), keep_from.end(),
                                        [&](const Found& f) { return f.handle == r.handle; });
        if (itself) return fail(EngineError::message(UserText("A region can't be subtracted from itself.")));
        auto next = step(acc, r.region, Op::Subtract);
        if (!next) return fail(next.error());
        acc = std::move(*next);
    }

    // The list covers both sets, so apply removes the joined and the subtracted regions and leaves
    // just the first, which goes too when the result is empty.
    std::vector<Handle> all = handles_of(keep_from);
    for (const Found& r : take) all.push_back(r.handle);
    const bool empty = acc.empty();
    auto written = apply(session, keep_from.front().handle, std::move(acc), all);
    if (!written) return fail(written.error());
    return result(keep_from.front().handle, empty);
}

EngineResult<JsonValue> run_union(Session& session, const json& args) {
    auto t = targets(args, session.selection());
    if (!t) return fail(t.error());
    return fold(session, *t, Op::Union);
}

EngineResult<JsonValue> run_intersect(Session& session, const json& args) {
    auto t = targets(args, session.selection());
    if (!t) return fail(t.error());
    return fold(session, *t, Op::Intersect);
}

EngineResult<JsonValue> run_subtract(Session& session, const json& args) {
    auto from = handles(args, "from");
    if (!from) return fail(from.error());
    auto remove = handles(args, "remove");
    if (!remove) return fail(remove.error());
    return subtract(session, *from, *remove);
}

} // namespace zendral_engine::cmd::inquiry::regions
