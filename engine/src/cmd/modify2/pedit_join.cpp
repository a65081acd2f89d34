// PEDIT's Join: lines, arcs and open polylines that touch an end of the
// polyline are added to it, end to end, one after another, until none
// touches any more.
//
// Which piece goes next is the first one in the caller's order that touches
// either end. Rather than scanning every remaining piece after each merge
// (quadratic in the number of pieces), the ends of the pieces are kept in a
// hash of grid cells as wide as the tolerance: the pieces that can touch a
// point lie in the 3 × 3 cells around it, and the first of those in the
// caller's order is the one a full scan would have found.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/cmd/draw/curves.hpp"
#include "zendral_engine/cmd/modify/modify2.hpp"
#include "zendral_engine/cmd/modify2/pedit.hpp"
#include "zendral_engine/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::modify2 {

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

struct JoinCell {
    std::int64_t x;
    std::int64_t y;
    friend bool operator==(JoinCell, JoinCell) = default;
};

struct JoinCellHash {
    std::size_t operator()(JoinCell c) const {
        const auto x = static_cast<std::uint64_t>(c.x);
        const auto y = static_cast<std::uint64_t>(c.y);
        return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) ^
                                        (y + 0x632BE59BD9B4E019ull + (x << 6) + (x >> 2)));
    }
};

// The piece ends by grid cell: each entry is a piece's index in the caller's
// order times two, plus 1 for its end point.
class EndGrid {
  public:
    explicit EndGrid(double cell) : cell_(cell) {}

    void add(std::uint32_t entry, Vec2 p) {
        if (auto c = cell_of(p)) cells_[*c].push_back(entry);
    }
    void remove(std::uint32_t entry, Vec2 p) {
        auto c = cell_of(p);
        if (!c) return;
        auto it = cells_.find(*c);
        if (it == cells_.end()) return;
        std::vector<std::uint32_t>& list = it->second;
        auto found = std::find(list.begin(), list.end(), entry);
        if (found == list.end()) return;
        *found = list.back();
        list.pop_back();
    }
    // Calls `visit` with every entry whose cell lies next to p's (or is p's).
    template <class F>
    void near(Vec2 p, F&& visit) const {
        auto c = cell_of(p);
        if (!c) return;
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(JoinCell{c->x + dx, c->y + dy});
                if (it == cells_.end()) continue;
                for (std::uint32_t entry : it->second) visit(entry);
            }
        }
    }

  private:
    // Far-out coordinates share the outermost cells, which keeps points
    // within the tolerance in neighbouring cells; points that are not
    // finite touch nothing and get no cell.
    std::optional<JoinCell> cell_of(Vec2 p) const {
        if (!p.is_finite()) return std::nullopt;
        auto index = [this](double v) {
            const double q = std::clamp(std::floor(v / cell_), -1e18, 1e18);
            return static_cast<std::int64_t>(q);
        };
        return JoinCell{index(p.x), index(p.y)};
    }

    double cell_;
    std::unordered_map<JoinCell, std::vector<std::uint32_t>, JoinCellHash> cells_;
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
    for (Handle h : others) {
        if (h == target || !seen.insert(h.value).second) continue;
        auto e = curves::entity(session, h);
        if (!e) continue;
        const EntityKind& kind = e->kind;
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

    EndGrid grid(tol);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        grid.add(static_cast<std::uint32_t>(2 * i), pieces[i].start);
        grid.add(static_cast<std::uint32_t>(2 * i + 1), pieces[i].end);
    }
    std::vector<Handle> merged;
    for (;;) {
        std::size_t best = pieces.size();
        auto consider = [&](std::uint32_t entry) {
            const std::size_t i = entry / 2;
            if (i >= best) return;
            const JoinPiece& p = pieces[i];
            if (p.start.dist(E) <= tol || p.end.dist(E) <= tol || p.start.dist(S) <= tol ||
                p.end.dist(S) <= tol)
                best = i;
        };
        grid.near(E, consider);
        grid.near(S, consider);
        if (best == pieces.size()) break;

        JoinPiece& p = pieces[best];
        grid.remove(static_cast<std::uint32_t>(2 * best), p.start);
        grid.remove(static_cast<std::uint32_t>(2 * best + 1), p.end);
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
    for (Handle h : merged) (*d)->remove_entity(h);
    return merged.size();
}

} // namespace zendral_engine::cmd::modify2
