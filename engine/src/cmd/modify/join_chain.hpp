// JOIN's chaining of pieces end to end, kept apart from the joins built on
// it so that its cost can be measured on its own.
//
//   std::vector<Tagged<Segment>> waiting = ...;   // in the user's order
//   Chained<Segment> c = chain(std::move(waiting), reverse_segment);
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

#include "../end_grid.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::join_chain {

using zendral_geom::Vec2;
using zendral_model::Handle;

// Two ends meet when they are at most this far apart.
inline constexpr double kMeet = 1e-6;

// A piece waiting to be chained: its entity, and its ends in its own direction.
template <class Piece>
struct Tagged {
    Handle handle;
    Piece piece;
    Vec2 start, end;
};

template <class Piece>
struct Chained {
    std::deque<Piece> pieces;                 // in chain order
    std::unordered_set<std::uint64_t> joined; // entities with a piece in the chain
    std::vector<Tagged<Piece>> left;          // pieces that met nothing
    Vec2 start, end;
};

// Chains the pieces from the first one: each round takes the first waiting
// piece that meets the chain, tried at the chain's end and then at its
// start, reversing it when it meets with the wrong end. The waiting ends are
// looked up by place (see EndGrid), so a round costs the pieces near the
// chain's two ends, not every piece still waiting. `looked`, when given,
// receives how many waiting ends the rounds looked at.
template <class Piece, class Reverse>
Chained<Piece> chain(std::vector<Tagged<Piece>> waiting, Reverse reverse,
                     std::size_t* looked = nullptr) {
    Chained<Piece> out;
    if (waiting.empty()) return out;
    std::vector<std::pair<std::uint32_t, Vec2>> ends;
    ends.reserve(2 * waiting.size());
    for (std::size_t i = 1; i < waiting.size(); ++i) {
        ends.push_back({static_cast<std::uint32_t>(2 * i), waiting[i].start});
        ends.push_back({static_cast<std::uint32_t>(2 * i + 1), waiting[i].end});
    }
    EndGrid grid(kMeet, ends);
    std::vector<bool> taken(waiting.size(), false);
    const auto is_taken = [&](std::size_t i) { return static_cast<bool>(taken[i]); };

    taken[0] = true;
    out.pieces.push_back(std::move(waiting.front().piece));
    out.joined.insert(waiting.front().handle.value);
    out.start = waiting.front().start;
    out.end = waiting.front().end;

    const auto meets = [](Vec2 a, Vec2 b) { return a.dist(b) <= kMeet; };
    for (;;) {
        std::size_t best = waiting.size();
        // Within a cell the pieces come in list order: the first that
        // meets the chain, or one past the best so far, ends the cell's scan.
        const auto consider = [&](std::uint32_t item) {
            const std::size_t i = item / 2;
            if (i >= best) return true;
            const Tagged<Piece>& t = waiting[i];
            if (meets(t.start, out.end) || meets(t.end, out.end) || meets(t.end, out.start) ||
                meets(t.start, out.start)) {
                best = i;
                return true;
            }
            return false;
        };
        grid.near(out.end, is_taken, consider);
        grid.near(out.start, is_taken, consider);
        if (best == waiting.size()) break;

        Tagged<Piece>& t = waiting[best];
        if (meets(t.start, out.end)) {
            out.pieces.push_back(std::move(t.piece));
            out.end = t.end;
        } else if (meets(t.end, out.end)) {
            out.pieces.push_back(reverse(t.piece));
            out.end = t.start;
        } else if (meets(t.end, out.start)) {
            out.pieces.push_front(std::move(t.piece));
            out.start = t.start;
        } else {
            out.pieces.push_front(reverse(t.piece));
            out.start = t.end;
        }
        out.joined.insert(t.handle.value);
        taken[best] = true;
    }
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (!taken[i]) out.left.push_back(std::move(waiting[i]));
    if (looked) *looked = grid.looked();
    return out;
}

} // namespace zendral_engine::cmd::join_chain
