// The ends of pieces waiting to be chained, found by place. A chain that
// grows by "the first waiting piece, in the caller's order, that touches
// either end" would scan every waiting piece after each step, which is
// quadratic in their number. The grid answers the same question from the
// few cells around each chain end.
//
//   EndGrid grid(tol, ends);   // ends: (item, point), items ascending
//   grid.near(p, taken, [&](std::uint32_t item) { ...; return stop; });
//   // taken(piece): whether that piece left the waiting ones
//
// Each item is a piece's index in the caller's order times two, plus 1 for
// its end point, so the items of a cell run in the caller's order: the
// first one of a cell that the caller's own distance test accepts is the
// earliest of that cell, and the scan of the cell can stop there.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd {

// A hash table of grid cells laid out flat: each bucket is a run of
// `items_`. Cells that share a bucket only add items the caller's distance
// test turns away. Cells are three tolerances wide, so the square of one
// and a half tolerances about a point, which holds every end that can touch
// it with room to spare for rounding, meets at most 2 × 2 of them.
class EndGrid {
  public:
    // `ends` in ascending order of their items.
    EndGrid(double tol, const std::vector<std::pair<std::uint32_t, zendral_geom::Vec2>>& ends)
        : cell_(3.0 * tol), reach_(1.5 * tol) {
        const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(2 * ends.size(), 16));
        mask_ = buckets - 1;
        starts_.assign(buckets + 1, 0);
        std::vector<std::size_t> bucket_of(ends.size(), buckets);
        for (std::size_t k = 0; k < ends.size(); ++k) {
            const zendral_geom::Vec2 p = ends[k].second;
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
        skip_.resize(items_.size());
        for (std::uint32_t k = 0; k < skip_.size(); ++k) skip_[k] = k;
    }

    // Calls `visit` with the items of the buckets whose cells may hold an
    // end within the tolerance of p, each bucket in ascending order, until
    // `visit` returns true for that bucket. Items of pieces that `taken`
    // says are gone are passed over, and are then skipped for good: pieces
    // taken one after another at a crowded point do not make every later
    // look pass them again.
    template <class Taken, class Visit>
    void near(zendral_geom::Vec2 p, const Taken& taken, const Visit& visit) {
        if (!p.is_finite()) return;
        const std::int64_t x0 = index(p.x - reach_);
        const std::int64_t x1 = index(p.x + reach_);
        const std::int64_t y0 = index(p.y - reach_);
        const std::int64_t y1 = index(p.y + reach_);
        // Neighbouring cells may hash to one bucket: it is read once.
        std::size_t seen[9];
        std::size_t seen_count = 0;
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t y = y0; y <= y1; ++y) {
                const std::size_t b = bucket(x, y);
                if (std::find(seen, seen + seen_count, b) != seen + seen_count) continue;
                if (seen_count < 9) seen[seen_count++] = b;
                const std::uint32_t end = starts_[b + 1];
                for (std::uint32_t k = live(starts_[b], end, taken); k < end;
                     k = live(k + 1, end, taken)) {
                    ++looked_;
                    if (visit(items_[k])) break;
                }
            }
        }
    }

    // The items looked at so far, the skipped ones included.
    std::size_t looked() const { return looked_; }

  private:
    // The cell of a coordinate. Far-out coordinates share the outermost
    // cells, which keeps ends that touch in the same or neighbouring cells.
    std::int64_t index(double v) const {
        const double q = std::floor(v / cell_);
        if (std::isnan(q)) return 0; // an endless tolerance: one cell for all
        return static_cast<std::int64_t>(std::clamp(q, -1e18, 1e18));
    }
    // The first item from k on, before `end`, of a piece not taken. Each
    // item keeps a link past the taken ones after it (itself while its own
    // piece is not known to be taken), shortened on every walk.
    template <class Taken>
    std::uint32_t live(std::uint32_t k, std::uint32_t end, const Taken& taken) {
        std::uint32_t r = k;
        while (r < end) {
            ++looked_;
            if (skip_[r] == r) {
                if (!taken(items_[r] / 2)) break;
                skip_[r] = r + 1;
            }
            r = skip_[r];
        }
        while (k < end && k != r) {
            const std::uint32_t n = skip_[k];
            skip_[k] = r;
            k = n;
        }
        return r;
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
    std::vector<std::uint32_t> skip_; // see live()
    std::size_t looked_ = 0;
};

} // namespace zendral_engine::cmd
