// Island nesting: a loop can only contain a point inside its box, so each
// probe meets only the loops whose boxes hold it, and the search stops as
// soon as the probe is known to be nested too deep. Loops of small boxes are
// found through a grid of about one cell per loop, in one step; the large
// ones through a packed R-tree, in about log n steps. Every other loop is
// never looked at, however the boxes overlap.
//
// The tree is our own rather than a general one: its boxes are ordered once
// along a space-filling curve and grouped level by level, and it is searched
// with one stack kept for all the probes, where a general tree's
// step-by-step search made a few allocations for every probe and cost
// several times the probe's own test.

#include "hatch_nesting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "box_grid.hpp"

namespace zendral_render::hatch {
namespace {

// Children of one node of the tree.
constexpr std::size_t kFan = 16;
// Loops in one cell of the grid past which the grid is not used.
constexpr std::size_t kMaxInCell = 64;

struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    // Closed: a point on an edge is inside. Each test is made, without
    // stopping at the first that fails, so that the answer costs no branch.
    bool holds(Vec2 p) const {
        return static_cast<bool>(static_cast<int>(x0 <= p.x) & static_cast<int>(p.x <= x1) &
                                 static_cast<int>(y0 <= p.y) & static_cast<int>(p.y <= y1));
    }
    void merge(const Box& o) {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

// The boxes of every level one after the other, the loops' own first: the
// children of node k of a level are entries k * kFan up to (k + 1) * kFan of
// the level below. `loop` names the loop of each entry of the first level.
struct Tree {
    std::vector<Box> boxes;
    std::vector<std::size_t> loop;
    // Where each level begins in `boxes`, and one past the last level.
    std::vector<std::size_t> levels;
};

// The place of a point along the Hilbert curve through a grid of 2^16 by
// 2^16 cells: points close along the curve are close in the plane, so that
// any run of boxes ordered by it is a compact group.
std::uint64_t hilbert(std::uint32_t x, std::uint32_t y) {
    constexpr std::uint32_t kSide = 1u << 16;
    std::uint64_t d = 0;
    for (std::uint32_t s = kSide / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0;
        const std::uint32_t ry = (y & s) ? 1 : 0;
        d += std::uint64_t{s} * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = kSide - 1 - x;
                y = kSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// The loops' boxes (all finite) in the order of their centres along the
// curve, loops of one place in their own order, and each level above made
// of the boxes of kFan entries of the one below, until one node holds all.
Tree build(const std::vector<Box>& items, const std::vector<std::size_t>& loops) {
    Tree t;
    const std::size_t n = items.size();
    Box all = items.empty() ? Box{} : items.front();
    for (const Box& b : items) all.merge(b);
    const auto cell = [](double v, double lo, double hi) -> std::uint32_t {
        const double span = hi - lo;
        if (!(span > 0.0) || !std::isfinite(span)) return 0;
        const double c = std::floor((v - lo) / span * 65535.0);
        return static_cast<std::uint32_t>(std::clamp(c, 0.0, 65535.0));
    };
    std::vector<std::pair<std::uint64_t, std::size_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Box& b = items[i];
        // Halves first: the sum of two far ends could overflow.
        const double cx = b.x0 * 0.5 + b.x1 * 0.5;
        const double cy = b.y0 * 0.5 + b.y1 * 0.5;
        order[i] = {hilbert(cell(cx, all.x0, all.x1), cell(cy, all.y0, all.y1)), i};
    }
    std::sort(order.begin(), order.end());
    t.boxes.reserve(n + n / (kFan - 1) + 2);
    t.loop.reserve(n);
    for (const auto& [key, i] : order) {
        t.boxes.push_back(items[i]);
        t.loop.push_back(loops[i]);
    }
    t.levels.push_back(0);
    std::size_t begin = 0;
    std::size_t count = n;
    while (count > 1) {
        const std::size_t next = t.boxes.size();
        for (std::size_t k = 0; k < count; k += kFan) {
            Box b = t.boxes[begin + k];
            for (std::size_t c = k + 1; c < std::min(count, k + kFan); ++c)
                b.merge(t.boxes[begin + c]);
            t.boxes.push_back(b);
        }
        begin = next;
        count = t.boxes.size() - next;
        t.levels.push_back(begin);
    }
    t.levels.push_back(t.boxes.size());
    return t;
}

// Even-odd crossing count of a horizontal ray from `p` against one ring.
bool inside_ring(Vec2 p, const Polygon& ring) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

std::optional<Vec2> probe_point(const Polygon& loop) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = loop[i];
        const Vec2 b = loop[(i + 1) % n];
        const Vec2 mid = (a + b) * 0.5;
        if (a.dist(b) > 1e-12 && mid.is_finite()) return mid;
    }
    return std::nullopt;
}

} // namespace

std::vector<bool> nesting_filter(const std::vector<Polygon>& loops, std::size_t allowed) {
    const std::size_t n = loops.size();
    std::vector<bool> keep(n, true);
    if (n < 2) return keep;

    // A ring with a point that is not finite reaches past the box of its
    // other points: it is tested for every probe instead of going in the tree.
    std::vector<Box> boxes;
    std::vector<std::size_t> in_tree;
    boxes.reserve(n);
    in_tree.reserve(n);
    std::vector<std::size_t> unbounded;
    // Every loop's box, that of a loop with a point that is not finite
    // holding every point.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<Box> box_of(n, Box{-kInf, -kInf, kInf, kInf});
    for (std::size_t i = 0; i < n; ++i) {
        Bounds2 box;
        bool finite = !loops[i].empty();
        for (Vec2 p : loops[i]) {
            finite = finite && p.is_finite();
            box.add(p);
        }
        if (finite) {
            boxes.push_back({box.min.x, box.min.y, box.max.x, box.max.y});
            in_tree.push_back(i);
            box_of[i] = boxes.back();
        } else {
            unbounded.push_back(i);
        }
    }
    // Loops of boxes that are small beside the span of them all are found
    // through a grid of about one cell per loop, in one step for each probe;
    // the large ones (a hatch's outer loop, rings around rings) go in the
    // tree, where they would otherwise widen every node on their way up and
    // so be passed through by every probe. A grid that crowds too many
    // loops into one cell (a far loop stretching it) is left aside and the
    // tree takes every loop.
    std::vector<Bounds2> bounds(boxes.size());
    for (std::size_t k = 0; k < boxes.size(); ++k)
        bounds[k] = {{boxes[k].x0, boxes[k].y0}, {boxes[k].x1, boxes[k].y1}};
    box_grid::Grid grid = box_grid::make(bounds);
    std::size_t crowded = 0;
    for (std::size_t c = 0; c < grid.cell_count(); ++c)
        crowded = std::max(crowded, grid.starts[c + 1] - grid.starts[c]);
    std::vector<Box> large;
    std::vector<std::size_t> large_loops;
    if (crowded > kMaxInCell) {
        grid = box_grid::Grid{};
        grid.starts.assign(2, 0);
        large = std::move(boxes);
        large_loops = std::move(in_tree);
    } else {
        for (const std::size_t k : grid.big) {
            large.push_back(boxes[k]);
            large_loops.push_back(in_tree[k]);
        }
    }
    const Tree tree = build(large, large_loops);
    const std::size_t top = tree.levels.size() - 2;

    // The nodes still to open, as (level, place in the level): one stack
    // for all the probes, deep enough for every child of one node on each
    // level. A child is written whether its box holds the probe or not and
    // kept only when it does, so that the many boxes that do not cost no
    // mispredicted branch each.
    struct Open {
        std::size_t level = 0;
        std::size_t place = 0;
    };
    std::vector<Open> stack(kFan * tree.levels.size() + 1);
    // The loops found around the last probe are tried first: loops next
    // to each other in a hatch mostly lie in the same ones, so that a probe
    // nested too deep (a ring inside rings) is decided by them at once,
    // without a search. The search then passes over them.
    std::vector<std::size_t> recent;
    std::vector<std::size_t> found;
    double work = 0.0;
    for (std::size_t i = 0; i < n && work <= kMaxIslandWork; ++i) {
        const std::optional<Vec2> probe = probe_point(loops[i]);
        if (!probe) continue;
        const Vec2 p = *probe;
        std::size_t around = 0;
        found.clear();
        const auto test = [&](std::size_t j) {
            if (j == i) return;
            work += static_cast<double>(loops[j].size());
            if (inside_ring(p, loops[j])) {
                ++around;
                found.push_back(j);
            }
        };
        const auto fresh = [&](std::size_t j) {
            return std::find(recent.begin(), recent.end(), j) == recent.end();
        };
        for (auto it = recent.begin(); it != recent.end() && around <= allowed; ++it)
            if (box_of[*it].holds(p)) test(*it);
        if (!grid.members.empty()) {
            const std::span<const std::size_t> near = grid.at(p);
            for (auto it = near.begin(); it != near.end() && around <= allowed; ++it)
                if (boxes[*it].holds(p) && fresh(in_tree[*it])) test(in_tree[*it]);
        }
        std::size_t open = 0;
        for (std::size_t k = tree.levels[top + 1] - tree.levels[top]; k-- > 0;) {
            stack[open] = {top, k};
            open += tree.boxes[tree.levels[top] + k].holds(p) ? 1 : 0;
        }
        while (open > 0 && around <= allowed) {
            const Open at = stack[--open];
            if (at.level == 0) {
                if (fresh(tree.loop[at.place])) test(tree.loop[at.place]);
                continue;
            }
            // Children are put on the stack last first, so that they are
            // opened in their order.
            const std::size_t below = tree.levels[at.level - 1];
            const std::size_t last = std::min(tree.levels[at.level] - below, (at.place + 1) * kFan);
            for (std::size_t c = last; c-- > at.place * kFan;) {
                stack[open] = {at.level - 1, c};
                open += tree.boxes[below + c].holds(p) ? 1 : 0;
            }
        }
        for (auto it = unbounded.begin(); it != unbounded.end() && around <= allowed; ++it)
            if (fresh(*it)) test(*it);
        keep[i] = around <= allowed;
        recent.swap(found);
    }
    return keep;
}

} // namespace zendral_render::hatch
