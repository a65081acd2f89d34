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
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "../end_grid.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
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
    if (!poly) return fail(other(UserText("Select a polyline.")));
    if (poly->closed) return fail(other(UserText("Cannot join to a closed polyline.")));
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
    EndGrid grid(tol, ends);
    std::vector<bool> taken(pieces.size(), false);
    const auto is_taken = [&](std::size_t i) { return static_cast<bool>(taken[i]); };
    std::vector<Handle> merged;
    for (;;) {
        std::size_t best = pieces.size();
        // Within a cell the pieces come in the caller's order: the first
        // that touches, or one past the best so far, ends the cell's scan.
        auto consider = [&](std::uint32_t entry) {
            const std::size_t i = entry / 2;
            if (i >= best) return true;
            const JoinPiece& p = pieces[i];
            if (p.start.dist(E) <= tol || p.end.dist(E) <= tol || p.start.dist(S) <= tol ||
                p.end.dist(S) <= tol) {
                best = i;
                return true;
            }
            return false;
        };
        grid.near(E, is_taken, consider);
        grid.near(S, is_taken, consider);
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
