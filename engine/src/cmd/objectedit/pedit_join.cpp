// PEDIT's Join: lines, arcs and open polylines that touch an end of the
// polyline are added to it, end to end, one after another, until none
// touches any more.
//
// Which piece goes next is the first one in the caller's order that touches
// either end. Rather than scanning every remaining piece after each merge
// (quadratic in the number of pieces), the ends of the pieces are kept in a
// hash of grid cells a few tolerances wide: the pieces that can touch a
// point lie in the cells around it, and the first of those in the caller's
// order is the one a full scan would have found.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/cmd/draw/curves.hpp"
#include "zendral_engine/cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_base::fail;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::LwPolyline;

namespace {

struct JoinPiece {
    Handle handle;
    std::vector<Segment> segments;
    Vec2 start;
    Vec2 end;
};

// The piece ends by grid cell, in a hash table laid out flat: each bucket
// is a run of `items_`, and each item a piece's index in the caller's order
// times two, plus 1 for its end point. Cells that share a bucket only add
// pieces the caller's distance test turns away. Items of pieces already
// merged stay and are passed over by the caller.
//
// Cells are three tolerances wide, so the square of one and a half
// tolerances about a point, which holds every end that can touch it with
// room to spare for rounding, meets at most 2 × 2 of them.
class EndGrid {
  public:
    EndGrid(double tol, const std::vector<std::pair<std::uint32_t, Vec2>>& ends)
        : cell_(3.0 * tol), reach_(1.5 * tol) {
        const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(2 * ends.size(), 16));
        mask_ = buckets - 1;
        starts_.assign(buckets + 1, 0);
        std::vector<std::size_t> bucket_of(ends.size(), buckets);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const Vec2 p = ends[k].second;
            if (!p.is_finite()) continue; // touches nothing
            bucket_of[k] = bucket(index(p.x), index(p.y));
            ++starts_[bucket_of[k] + 1];
        }
        for (std::size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
        items_.resize(starts_[buckets]);
        std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (bucket_of[k] < buckets) items_[fill[bucket_of[k]]++] = ends[k].first;
        }
    }

    // Calls `visit` with every item whose end may lie within the tolerance
    // of p, and with the others that share their buckets.
    template <class F>
    void near(Vec2 p, F&& visit) const {
        if (!p.is_finite()) return;
        const std::int64_t x0 = index(p.x - reach_);
        const std::int64_t x1 = index(p.x + reach_);
        const std::int64_t y0 = index(p.y - reach_);
        const std::int64_t y1 = index(p.y + reach_);
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t y = y0; y <= y1; ++y) {
                const std::size_t b = bucket(x, y);
                for (std::uint32_t k = starts_[b]; k < starts_[b + 1]; ++k) visit(items_[k]);
            }
        }
    }

  private:
    // The cell of a coordinate. Far-out coordinates share the outermost
    // cells, which keeps ends that touch in the same or neighbouring cells.
    std::int64_t index(double v) const {
        const double q = std::floor(v / cell_);
        if (std::isnan(q)) return 0; // an endless tolerance: one cell for all
        return static_cast<std::int64_t>(std::clamp(q, -1e18, 1e18));
    }
    std::size_t bucket(std::int64_t x, std::int64_t y) const {
        std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                          static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask_;
    }

    double cell_;
    double reach_;
    std::size_t mask_ = 0;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> items_;
};

std::vector<Segment> reversed_run(const std::vector<Segment>& run) {
    std::vector<Segment> out;
    out.reserve(run.size());
    for (auto it = run.rbegin(); it != run.rend(); ++it) out.push_back(it->reversed());
    return out;
}

} // namespace

EngineResult<std::size_t> pedit_join(Session& session, Handle target,
                                     std::span<const Handle> others, double fuzz) {
    auto entity = curves::entity(session, target);
    if (!entity) return fail(entity.error());
    std::optional<LwPolyline> poly = as_lwpoly(entity->kind);
    if (!poly) return fail(other("Select a polyline."));
    if (poly->closed) return fail(other("Cannot join to a closed polyline."));
    const double tol = fuzz > 1e-6 ? fuzz : 1e-6;

    // The pieces that may join, in the caller's order; a handle listed twice
    // is one piece.
    std::vector<JoinPiece> pieces;
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(others.size());
    // Read in place: the pieces' chains are all that is kept of them.
    const zendral_model::Drawing& drawing = *session.docs[session.current].drawing;
    for (Handle h : others) {
        if (h == target || !seen.insert(h.value).second) continue;
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (!e) continue;
        const EntityKind& kind = (*e)->kind;
        const auto* pl = kind.get<LwPolyline>();
        if (!kind.get<zendral_model::Line>() && !kind.get<zendral_model::Arc>() &&
            !(pl && !pl->closed))
            continue;
        std::optional<curves::Chain> chain = curves::Chain::of(kind);
        if (!chain) continue;
        JoinPiece piece{h, std::move(chain->segments), {}, {}};
        piece.start = piece.segments.front().start();
        piece.end = piece.segments.back().end();
        pieces.push_back(std::move(piece));
    }

    LwPolyline open = *poly;
    open.closed = false;
    std::optional<curves::Chain> main = curves::Chain::of(EntityKind{std::move(open)});
    if (!main) return std::size_t{0};

    // The chain grows at both ends: `front` holds what goes before the
    // polyline's own segments, nearest first.
    std::vector<Segment> front;
    std::vector<Segment> back = std::move(main->segments);
    Vec2 S = back.front().start();
    Vec2 E = back.back().end();

    std::vector<std::pair<std::uint32_t, Vec2>> ends;
    ends.reserve(2 * pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ends.push_back({static_cast<std::uint32_t>(2 * i), pieces[i].start});
        ends.push_back({static_cast<std::uint32_t>(2 * i + 1), pieces[i].end});
    }
    const EndGrid grid(tol, ends);
    std::vector<bool> taken(pieces.size(), false);
    std::vector<Handle> merged;
    for (;;) {
        std::size_t best = pieces.size();
        auto consider = [&](std::uint32_t entry) {
            const std::size_t i = entry / 2;
            if (i >= best || taken[i]) return;
            const JoinPiece& p = pieces[i];
            if (p.start.dist(E) <= tol || p.end.dist(E) <= tol || p.start.dist(S) <= tol ||
                p.end.dist(S) <= tol)
                best = i;
        };
        grid.near(E, consider);
        grid.near(S, consider);
        if (best == pieces.size()) break;

        JoinPiece& p = pieces[best];
        taken[best] = true;
        if (p.start.dist(E) <= tol) {
            back.insert(back.end(), p.segments.begin(), p.segments.end());
        } else if (p.end.dist(E) <= tol) {
            const std::vector<Segment> run = reversed_run(p.segments);
            back.insert(back.end(), run.begin(), run.end());
        } else if (p.end.dist(S) <= tol) {
            front.insert(front.end(), p.segments.rbegin(), p.segments.rend());
        } else {
            for (const Segment& s : p.segments) front.push_back(s.reversed());
        }
        S = front.empty() ? back.front().start() : front.back().start();
        E = back.back().end();
        merged.push_back(p.handle);
    }
    if (merged.empty()) return std::size_t{0};

    curves::Chain joined;
    joined.segments.assign(front.rbegin(), front.rend());
    joined.segments.insert(joined.segments.end(), back.begin(), back.end());
    joined.closed = S.dist(E) <= tol && joined.segments.size() > 1;

    LwPolyline result;
    result.vertices = joined.vertices();
    result.closed = joined.closed;
    result.const_width = poly->const_width;
    result.elevation = poly->elevation;
    result.plinegen = poly->plinegen;
    result.heavy = poly->heavy;
    auto written = set_kind(session, target, EntityKind{std::move(result)});
    if (!written) return fail(written.error());

    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    const std::size_t count = merged.size();
    // A store shifts what follows a removed entity, so the pieces go from
    // the newest handle back: entities drawn one after another then leave
    // from the end of their chunk.
    std::sort(merged.begin(), merged.end(), [](Handle a, Handle b) { return a.value > b.value; });
    for (Handle h : merged) (*d)->remove_entity(h);
    return count;
}

} // namespace zendral_engine::cmd::objectedit
