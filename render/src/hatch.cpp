// Hatch geometry: the fill polygons of the boundary loops, the pattern's
// line families laid out for one hatch, the density rule and the sweep that
// cuts pattern lines to the polygons.

#include "zendral_render/hatch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zendral_geom/bulge_segment.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/library.hpp"

#include "hatch_nesting.hpp"

namespace zendral_render::hatch {

using zendral_model::Hatch;
using zendral_model::PatternLine;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
// Point comparisons spent looking for repeated loops in one hatch.
constexpr std::size_t kMaxLoopCompares = 20'000'000;

Vec2 hatch_rotated(Vec2 p, double c, double s) {
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// The scale the pattern is drawn at: the hatch's when usable, else 1.
double hatch_scale(const Hatch& h) {
    return std::isfinite(h.scale) && h.scale > 1e-9 ? h.scale : 1.0;
}

// Whether `b` holds the points of `a` in the same cyclic order, from some
// start, forwards or backwards, each within 1e-4. Loops of many repeated
// points could make this quadratic; past `budget` point comparisons the
// loops count as different, which only costs a fill drawn twice.
bool same_loop(const Polygon& a, const Polygon& b, std::size_t& budget) {
    const std::size_t n = a.size();
    if (n != b.size() || n == 0) return false;
    const auto near = [](Vec2 p, Vec2 q) { return p.dist(q) <= 1e-4; };
    for (std::size_t start = 0; start < n && budget > 0; ++start) {
        --budget;
        if (!near(a[0], b[start])) continue;
        bool forwards = true;
        bool backwards = true;
        for (std::size_t i = 1; i < n && (forwards || backwards) && budget > 0; ++i, --budget) {
            if (forwards && !near(a[i], b[(start + i) % n])) forwards = false;
            if (backwards && !near(a[i], b[(start + n - i) % n])) backwards = false;
        }
        if (budget == 0) return false;
        if (forwards || backwards) return true;
    }
    return false;
}

// A polygon edge of the pattern sweep in a family's frame, its lower end
// first; `from_lo` says whether the polygon runs from the lower end.
struct SweepEdge {
    Vec2 lo;
    Vec2 hi;
    bool from_lo = true;
};

// What repeated loops are looked up by: the point count and the cell of the
// loop's lowest corner (the minimum of its finite points) in a grid of 1e-3
// cells, larger than twice the distance at which points count as the same.
struct RepeatKey {
    std::size_t points = 0;
    double cx = 0.0;
    double cy = 0.0;
    friend bool operator==(const RepeatKey&, const RepeatKey&) = default;
};

// The cells are whole numbers, whose doubles differ only in their upper
// bits: each part is mixed through all 64 bits (the splitmix64 finaliser)
// before it joins the hash, or many different keys would share a hash and
// have to be told apart by comparing them.
std::uint64_t mix_bits(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

struct RepeatKeyHash {
    std::size_t operator()(const RepeatKey& k) const {
        const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v + 0.0); };
        std::uint64_t h = mix_bits(k.points);
        h = mix_bits(h ^ bits(k.cx));
        h = mix_bits(h ^ bits(k.cy));
        return static_cast<std::size_t>(h);
    }
};

constexpr std::size_t kNoLink = static_cast<std::size_t>(-1);

bool key_less(const RepeatKey& a, const RepeatKey& b) {
    if (a.points != b.points) return a.points < b.points;
    if (a.cx != b.cx) return a.cx < b.cx;
    return a.cy < b.cy;
}

// A key's hash beside the place of the key in the list of keys. The list
// is sorted by the hash a few times over, so its entries are made as small
// as the list allows: the upper half of the hash and the place in one word
// while the places fit in 32 bits (every list of keys there is room for),
// the whole hash and place beside it otherwise.
struct PackedKey {
    std::uint64_t word = 0;
    static constexpr unsigned kHashBits = 32;
    static PackedKey make(std::uint64_t hash, std::size_t at) {
        return {(hash & ~std::uint64_t{0xFFFF'FFFF}) | static_cast<std::uint64_t>(at)};
    }
    std::uint64_t hash() const { return word >> 32; }
    std::size_t at() const { return static_cast<std::size_t>(word & 0xFFFF'FFFF); }
};

struct WideKey {
    std::uint64_t full_hash = 0;
    std::size_t place = 0;
    static constexpr unsigned kHashBits = 64;
    static WideKey make(std::uint64_t hash, std::size_t at) { return {hash, at}; }
    std::uint64_t hash() const { return full_hash; }
    std::size_t at() const { return place; }
};

// Sorts by the low bits of the hash that are `bits` or more, keeping the
// order of equal bits (least significant digit first): a few passes over the
// list, each streaming through it into few places at once, so that the cost
// per key stays the same however many keys there are. The digits are as
// wide as three passes need, up to kMaxBits: a list that needs a few more
// bits takes digits a little wider rather than a whole pass more over every
// key. Returns the mask of the bits sorted by.
template <class HashedKey>
std::uint64_t radix_sort(std::vector<HashedKey>& v, std::vector<HashedKey>& spare,
                         unsigned bits) {
    // 2,048 counters a pass fill 16 KB, and as many places written at once
    // still stream through the caches.
    constexpr unsigned kMaxBits = 11;
    constexpr unsigned kPasses = 3;
    bits = std::clamp(bits, 1u, HashedKey::kHashBits);
    const unsigned digit = std::min(kMaxBits, (bits + kPasses - 1) / kPasses);
    const unsigned passes = (bits + digit - 1) / digit;
    const std::uint64_t digit_mask = (std::uint64_t{1} << digit) - 1;
    spare.resize(v.size());
    // Every pass's counts in one read of the list: a pass only moves keys,
    // and the digits a key has do not change as it moves.
    const std::size_t buckets = digit_mask + 1;
    std::vector<std::size_t> counts(std::size_t{passes} * buckets, 0);
    for (const HashedKey& k : v) {
        const std::uint64_t h = k.hash();
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass * buckets + ((h >> (pass * digit)) & digit_mask)];
    }
    for (unsigned pass = 0; pass < passes; ++pass) {
        const unsigned shift = pass * digit;
        const auto count = counts.begin() + static_cast<std::ptrdiff_t>(pass * buckets);
        const auto used = count + static_cast<std::ptrdiff_t>(buckets);
        // A digit that every key shares moves nothing.
        if (std::find(count, used, v.size()) != used) continue;
        std::size_t sum = 0;
        for (auto c = count; c != used; ++c) sum += std::exchange(*c, sum);
        for (const HashedKey& k : v) spare[count[(k.hash() >> shift) & digit_mask]++] = k;
        v.swap(spare);
    }
    const unsigned sorted = passes * digit;
    return sorted >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << sorted) - 1;
}

// A ring's keys in the list of keys: those of the cells its corner reaches
// run from `begin` to `reach_end`; `own` is that of its own cell, one of
// those or (when rounding far out puts it elsewhere) the one after them.
struct RingKeys {
    std::size_t begin = 0;
    std::size_t reach_end = 0;
    std::size_t own = 0;
};

// A thread keeps each set of working lists between calls only up to this
// much in all: enough for a hatch of a hundred thousand islands (some 70 MB
// over both sets), which is drawn again at every rebuild of its picture,
// while a worker that once met a far larger one gives its memory back rather
// than holding it for as long as it lives.
constexpr std::size_t kKeptScratchBytes = std::size_t{96} << 20;

template <class... Lists>
void release_if_large(Lists&... lists) {
    const std::size_t bytes =
        (std::size_t{0} + ... + (lists.capacity() * sizeof(typename Lists::value_type)));
    if (bytes > kKeptScratchBytes) (..., std::vector<typename Lists::value_type>().swap(lists));
}

// Holds a thread's lists for one use and gives back their memory after it
// when they grew past what a thread keeps.
template <class Scratch>
struct ScratchUse {
    Scratch& lists;
    explicit ScratchUse(Scratch& used) : lists(used) {}
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;
    ~ScratchUse() { lists.release_if_large(); }
};

// A kept ring filed under a key, and the next ring filed under the same key.
struct Link {
    std::size_t ring = 0;
    std::size_t next = kNoLink;
};

// The lists one thread's search for repeated loops works in, kept from one
// call to the next: a hatch of many islands needs several lists of millions
// of entries, which would otherwise be fresh memory every time it is filled
// or drawn.
struct RepeatScratch {
    std::vector<RepeatKey> keys;
    std::vector<RingKeys> rings;
    std::vector<PackedKey> order;
    std::vector<PackedKey> spare;
    std::vector<WideKey> wide_order;
    std::vector<WideKey> wide_spare;
    std::vector<std::size_t> group;
    std::vector<std::size_t> chain_first;
    std::vector<std::size_t> chain_last;
    std::vector<Link> links;
    std::vector<std::pair<double, double>> cells;

    void release_if_large() {
        ::zendral_render::hatch::release_if_large(keys, rings, order, spare, wide_order,
                                                  wide_spare, group, chain_first, chain_last,
                                                  links, cells);
    }
};

RepeatScratch& repeat_scratch() {
    thread_local RepeatScratch scratch;
    return scratch;
}

// Numbers the distinct keys 0, 1, 2, ... in the order of their first place
// in the list and gives every place the number of its key: equal keys are
// found by sorting their hashes rather than by a table looked up at random,
// and keys first met together get numbers close together, so that the
// chains they name are mostly visited in order. Returns how many keys
// differ.
template <class HashedKey>
void group_keys(RepeatScratch& s, std::vector<HashedKey>& order, std::vector<HashedKey>& spare) {
    const std::size_t n = s.keys.size();
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = HashedKey::make(RepeatKeyHash{}(s.keys[i]), i);
    // Eight bits more than the places need leave few different keys sharing
    // the bits sorted by.
    const std::uint64_t mask =
        radix_sort(order, spare, static_cast<unsigned>(std::bit_width(n)) + 8);
    // Each place first points at the first place of its key. A place is its
    // own first until a run of keys says otherwise, so the many keys alone in
    // their run are not written again in the hashes' order, all over the list.
    s.group.resize(n);
    std::iota(s.group.begin(), s.group.end(), std::size_t{0});
    for (std::size_t a = 0; a < n;) {
        const std::uint64_t bits = order[a].hash() & mask;
        std::size_t b = a + 1;
        while (b < n && (order[b].hash() & mask) == bits) ++b;
        if (b == a + 1) {
            a = b;
            continue;
        }
        const auto same = [&](std::size_t x, std::size_t y) {
            return order[x].hash() == order[y].hash() &&
                   s.keys[order[x].at()] == s.keys[order[y].at()];
        };
        bool one_key = true;
        for (std::size_t k = a + 1; k < b && one_key; ++k) one_key = same(a, k);
        // Different keys among the run: it is ordered by key, equal keys in
        // their order in the list.
        if (!one_key)
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(a),
                             order.begin() + static_cast<std::ptrdiff_t>(b),
                             [&](const HashedKey& x, const HashedKey& y) {
                                 return key_less(s.keys[x.at()], s.keys[y.at()]);
                             });
        // The first of a key's places is the smallest: the sorts kept
        // their order.
        std::size_t first = a;
        for (std::size_t k = a; k < b; ++k) {
            if (k != first && !(s.keys[order[k - 1].at()] == s.keys[order[k].at()])) first = k;
            s.group[order[k].at()] = order[first].at();
        }
        a = b;
    }
}

// The numbering itself, once group_keys has pointed each place at the first
// place of its key.
std::size_t number_keys(RepeatScratch& s) {
    const std::size_t n = s.keys.size();
    if (n <= std::size_t{0xFFFF'FFFF})
        group_keys(s, s.order, s.spare);
    else
        group_keys(s, s.wide_order, s.wide_spare);
    // Then the number of its key: a first place takes the next number, any
    // other place that of its first place, numbered already.
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) s.group[i] = s.group[i] == i ? next++ : s.group[s.group[i]];
    return next;
}

constexpr double kRepeatCell = 1e-3;
// Repeats lie within 1e-4 of each other point by point, so their lowest
// corners lie within 1e-4 each way; a little more allows for rounding.
constexpr double kRepeatReach = 2e-4;

// The cells that the loop's lowest corner (the minimum of its finite
// points) reaches within `reach` each way: one, two or four. A loop without
// a finite point (or one so far out that a cell is not finite) sits in cell
// (0, 0) alone.
// The corner is that of `box`, the box of the loop's finite points, which
// its caller makes once for both of the loop's reaches.
void corner_cells(const Bounds2& box, double reach, std::vector<std::pair<double, double>>& out) {
    out.clear();
    if (!box.is_empty()) {
        const double x0 = std::floor((box.min.x - reach) / kRepeatCell);
        const double x1 = std::floor((box.min.x + reach) / kRepeatCell);
        const double y0 = std::floor((box.min.y - reach) / kRepeatCell);
        const double y1 = std::floor((box.min.y + reach) / kRepeatCell);
        if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
            // Far out a step of one cell may not change the number: the
            // ends are then one cell.
            for (double y = y0;; y = y1) {
                for (double x = x0;; x = x1) {
                    out.emplace_back(x, y);
                    if (x == x1) break;
                }
                if (y == y1) break;
            }
            return;
        }
    }
    out.emplace_back(0.0, 0.0);
}

// How a family's line pattern runs: solid when it has no usable repeat or
// its repeat is shorter than 2h and draws something.
bool continuous_family(const Family& f, double h) {
    if (f.dashes.empty()) return true;
    double repeat = 0.0;
    bool draws = false;
    for (double d : f.dashes) {
        repeat += std::fabs(d);
        if (d >= 0.0) draws = true;
    }
    if (!(repeat >= 1e-12)) return true;
    return repeat < 2.0 * h && h > 0.0 && draws;
}

// The dashes of one line span [x0, x1], in the family's frame, appended.
void dash_span(const Family& f, double repeat, double shift, double x0, double x1, double y,
               std::vector<Piece>& out) {
    double x = shift + repeat * std::floor((x0 - shift) / repeat);
    if (!std::isfinite(x)) return;
    // So far from the pattern's origin that a whole repeat does not move
    // the place along, the dashes cannot be told apart: the span is drawn
    // whole.
    if (!(x + repeat > x)) {
        out.push_back({{x0, y}, {x1, y}});
        return;
    }
    std::size_t i = 0;
    for (std::size_t step = 0; step < kMaxDashSteps && out.size() <= kMaxPieces; ++step) {
        const double d = f.dashes[i];
        if (d > 0.0) {
            const double lo = std::max(x, x0);
            const double hi = std::min(x + d, x1);
            if (lo < hi) out.push_back({{lo, y}, {hi, y}});
        } else if (d == 0.0) {
            if (x0 <= x && x <= x1) out.push_back({{x, y}});
        }
        x += std::fabs(d);
        if (x >= x1) return;
        i = (i + 1) % f.dashes.size();
    }
}

// The lists of one thread's pattern sweep, kept from one call to the next
// (a hatch of many islands is swept each time it is drawn).
struct SweepScratch {
    std::vector<Vec2> points;
    std::vector<std::size_t> ring_ends;
    std::vector<SweepEdge> edges;
    std::vector<long long> edge_line;
    std::vector<SweepEdge> by_line;
    std::vector<SweepEdge> active;

    void release_if_large() {
        ::zendral_render::hatch::release_if_large(points, ring_ends, edges, edge_line, by_line,
                                                  active);
    }
};

SweepScratch& sweep_scratch() {
    thread_local SweepScratch scratch;
    return scratch;
}

// The points of a closed loop, the same as Polyline::tessellate gives them,
// into `out`: made straight from the vertices, where the polyline would take
// a copy of them and a list of its segments, and each ring would grow its
// list a few times. A hatch of many islands does this for every loop each
// time it is filled or drawn.
void loop_points(std::span<const zendral_geom::PolyVertex> vertices, double tolerance,
                 std::vector<Vec2>& piece, std::vector<Vec2>& out) {
    out.clear();
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<zendral_geom::Segment> s =
            zendral_geom::bulge_segment(vertices[i], vertices[(i + 1) % n].p);
        if (!s) continue;
        piece.clear();
        s->tessellate(tolerance, piece);
        auto from = piece.begin();
        // Neighbouring pieces share their joint; keep it once. Points more
        // than twice the distance apart on an axis are apart, whatever the
        // length measures.
        if (!out.empty() && !piece.empty()) {
            const Vec2 d = piece.front() - out.back();
            const bool apart = std::fabs(d.x) > 2.0 * zendral_geom::kUnitEps ||
                               std::fabs(d.y) > 2.0 * zendral_geom::kUnitEps;
            if (!apart && piece.front().dist(out.back()) <= zendral_geom::kUnitEps) ++from;
        }
        out.insert(out.end(), from, piece.end());
    }
    if (out.empty() && n > 0) out.push_back(vertices.front().p);
}

} // namespace

std::vector<Polygon> fill_loops(const Hatch& hatch, double tolerance) {
    // The rings of the loops with three points or more, in their order.
    std::vector<Polygon> kept;
    kept.reserve(hatch.loops.size());
    std::vector<Vec2> piece;
    std::vector<Vec2> ring;
    for (const zendral_model::HatchLoop& loop : hatch.loops) {
        loop_points(loop.vertices, tolerance, piece, ring);
        // The ring closes by itself; the repeated first point would only add
        // an edge of length 0 and spoil the comparison of loops.
        std::size_t m = ring.size();
        if (m > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y) --m;
        if (m < 3) continue;
        kept.emplace_back(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(m));
    }

    // Repeated loops are looked up by their point count and a cell of their
    // lowest corner. A ring looks in the one cell of its own corner, and once
    // kept is filed under every cell its corner reaches within kRepeatReach
    // (mostly one): a repeat's corner falls in one of those, so a ring meets
    // only the few kept rings there, in the order they were kept, rather
    // than every ring kept so far or the cells around it. The keys are
    // numbered before the rings are looked at, so that the chains of kept
    // rings are lists indexed by number.
    RepeatScratch& s = repeat_scratch();
    const ScratchUse<RepeatScratch> use{s};
    s.keys.clear();
    s.rings.clear();
    for (const Polygon& ring : kept) {
        RingKeys& at = s.rings.emplace_back();
        at.begin = s.keys.size();
        Bounds2 box;
        for (Vec2 p : ring)
            if (p.is_finite()) box.add(p);
        corner_cells(box, kRepeatReach, s.cells);
        for (const auto& [cx, cy] : s.cells) s.keys.push_back({ring.size(), cx, cy});
        at.reach_end = s.keys.size();
        corner_cells(box, 0.0, s.cells);
        const RepeatKey own{ring.size(), s.cells[0].first, s.cells[0].second};
        at.own = at.begin;
        while (at.own < at.reach_end && !(s.keys[at.own] == own)) ++at.own;
        if (at.own == at.reach_end) s.keys.push_back(own);
    }
    const std::size_t groups = number_keys(s);
    std::vector<Link>& links = s.links;
    links.clear();
    s.chain_first.assign(groups, kNoLink);
    // A chain's last link is read only once the chain has a first, which
    // writes it: what an earlier call left there is never seen.
    s.chain_last.resize(groups);
    std::vector<bool> repeats(kept.size(), false);
    std::size_t compare_budget = kMaxLoopCompares;
    for (std::size_t r = 0; r < kept.size(); ++r) {
        const RingKeys& at = s.rings[r];
        bool repeat = false;
        for (std::size_t l = s.chain_first[s.group[at.own]]; l != kNoLink && !repeat;
             l = links[l].next)
            repeat = same_loop(kept[links[l].ring], kept[r], compare_budget);
        repeats[r] = repeat;
        if (repeat) continue;
        for (std::size_t k = at.begin; k < at.reach_end; ++k) {
            const std::size_t g = s.group[k];
            const std::size_t l = links.size();
            links.push_back({r, kNoLink});
            if (s.chain_first[g] == kNoLink)
                s.chain_first[g] = l;
            else
                links[s.chain_last[g]].next = l;
            s.chain_last[g] = l;
        }
    }
    std::size_t w = 0;
    for (std::size_t r = 0; r < kept.size(); ++r)
        if (!repeats[r]) {
            if (w != r) kept[w] = std::move(kept[r]);
            ++w;
        }
    kept.resize(w);

    if (hatch.style != 1 && hatch.style != 2) return kept;

    // Containment is decided on the loops as found, then applied at once.
    const std::size_t allowed = hatch.style == 1 ? 1 : 0;
    const std::vector<bool> keep = nesting_filter(kept, allowed);
    std::vector<Polygon> out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (keep[i]) out.push_back(std::move(kept[i]));
    }
    return out;
}

std::vector<PatternLine> lines_of(const zendral_model::Drawing& drawing, const Hatch& hatch) {
    if (!hatch.patternLines.empty()) {
        const std::size_t n = std::min(hatch.patternLines.size(), kMaxOwnFamilies);
        return {hatch.patternLines.begin(),
                hatch.patternLines.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    if (auto p = zendral_model::library::pattern_for(drawing, hatch.pattern))
        return std::move(p->lines);
    if (auto p = zendral_model::library::pattern_for(drawing, "ANSI31")) return std::move(p->lines);
    return {};
}

std::vector<Family> families(const zendral_model::Drawing& drawing, const Hatch& hatch) {
    const double g = hatch_scale(hatch);
    const double hc = std::cos(hatch.angle);
    const double hs = std::sin(hatch.angle);
    std::vector<Family> out;
    for (const PatternLine& line : lines_of(drawing, hatch)) {
        Family f;
        f.spacing = std::fabs(g * line.delta[1]);
        if (!std::isfinite(f.spacing) || f.spacing < 1e-9) continue;
        f.angle = line.angle * kDegToRad + hatch.angle;
        f.base = hatch.origin + hatch_rotated({line.origin[0] * g, line.origin[1] * g}, hc, hs);
        f.offset = hatch_rotated({line.delta[0] * g, line.delta[1] * g}, std::cos(f.angle),
                                 std::sin(f.angle));
        // Lines are counted upwards in the family's frame; a family whose
        // offset points downwards (delta y < 0) reaches the line above by
        // stepping back, so its stagger runs the other way.
        f.shift = line.delta[1] < 0.0 ? -g * line.delta[0] : g * line.delta[0];
        for (double d : line.dashes) f.dashes.push_back(d * g);
        out.push_back(std::move(f));
    }
    return out;
}

bool dense(const zendral_model::Drawing& drawing, const Hatch& hatch, double h) {
    const double g = hatch_scale(hatch);
    double sum = 0.0;
    for (const PatternLine& line : lines_of(drawing, hatch)) {
        const double sp = std::fabs(g * line.delta[1]);
        if (!std::isfinite(sp) || sp == 0.0) continue;
        double c = 0.0; // repeat length
        double e = 0.0; // drawn length, each dash or dot at least h
        double m = 0.0; // longest gap
        for (double d : line.dashes) {
            const double gd = g * d;
            c += std::fabs(gd);
            if (d >= 0.0)
                e += std::max(gd, h);
            else
                m = std::max(m, std::fabs(gd));
        }
        const bool plain = line.dashes.empty();
        double f = 0.0; // share of the line that is drawn
        if (plain || (e > 0.0 && c < 2.0 * h))
            f = 1.0;
        else
            f = c > 0.0 ? std::min(e / c, 1.0) : 0.0;
        if (h > sp && (plain || (e > 0.0 && (f >= 1.0 || m < h)))) return true;
        sum += f * h / sp;
    }
    return std::isfinite(sum) && sum >= 2.0;
}

std::vector<Piece> pattern_lines_until(const zendral_model::Drawing& drawing, const Hatch& hatch,
                                       const std::vector<Polygon>& polygons,
                                       const std::optional<Bounds2>& window, double h,
                                       const std::atomic<bool>* cancel) {
    if (!std::isfinite(h) || h < 0.0) h = 0.0;
    const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    std::vector<Piece> out;
    for (const Family& f : families(drawing, hatch)) {
        if (cancelled() || out.size() > kMaxPieces) break;
        const double c = std::cos(f.angle);
        const double s = std::sin(f.angle);
        // Into the family's frame: turned by minus the line angle about the base.
        const auto to_frame = [&](Vec2 p) { return hatch_rotated(p - f.base, c, -s); };

        // The polygons' points in the frame, one after the other in one
        // list: `ring_ends` says where each ends.
        SweepScratch& sc = sweep_scratch();
        const ScratchUse<SweepScratch> use{sc};
        std::vector<Vec2>& local = sc.points;
        std::vector<std::size_t>& ring_ends = sc.ring_ends;
        local.clear();
        ring_ends.clear();
        Bounds2 box;
        for (const Polygon& poly : polygons) {
            for (Vec2 p : poly) {
                local.push_back(to_frame(p));
                box.add(local.back());
            }
            ring_ends.push_back(local.size());
        }
        if (box.is_empty()) continue;
        double xmin = box.min.x;
        double xmax = box.max.x;
        double ymin = box.min.y;
        double ymax = box.max.y;
        long long limit = kMaxLines;
        if (window) {
            Bounds2 wb;
            for (Vec2 corner : {window->min, Vec2{window->max.x, window->min.y}, window->max,
                                Vec2{window->min.x, window->max.y}})
                wb.add(to_frame(corner));
            if (wb.is_empty()) continue;
            xmin = std::max(xmin, wb.min.x);
            xmax = std::min(xmax, wb.max.x);
            ymin = std::max(ymin, wb.min.y);
            ymax = std::min(ymax, wb.max.y);
            if (xmin > xmax || ymin > ymax) continue;
            limit = kMaxLinesInWindow;
        }
        const double k0d = std::floor(ymin / f.spacing);
        const double k1d = std::ceil(ymax / f.spacing);
        if (!std::isfinite(k0d) || !std::isfinite(k1d) || k1d - k0d > static_cast<double>(limit))
            continue;
        // The lines are counted from the first: far from the pattern's origin
        // their numbers are too large for an integer, and too large to step
        // by one (neighbouring lines then fall on one place, drawn again).
        const auto lines = static_cast<long long>(k1d - k0d);

        const bool solid = continuous_family(f, h);
        double repeat = 0.0;
        for (double d : f.dashes) repeat += std::fabs(d);

        // Each edge joins at the first line at or above its lower end: the
        // edges are filed under that line in one counting pass, which costs
        // the same per edge however many there are, where sorting them by
        // height would grow faster than the edges. The line's height is the
        // one the sweep computes, so an edge joins exactly where the lines'
        // test first holds.
        const auto line_y = [&](long long i) { return (k0d + static_cast<double>(i)) * f.spacing; };
        const auto first_line = [&](double lo) -> long long {
            if (!(lo > line_y(0))) return 0;
            if (!(lo <= line_y(lines))) return lines + 1; // above every line: never joins
            // The line its height points at is nearly always the one; where
            // rounding puts it one off, or far from the origin neighbouring
            // lines share a height, the heights (which never fall) are
            // searched instead.
            const double guess = std::ceil(lo / f.spacing) - k0d;
            if (std::isfinite(guess) && guess >= 1.0 && guess <= static_cast<double>(lines)) {
                const auto i = static_cast<long long>(guess);
                if (lo <= line_y(i) && !(lo <= line_y(i - 1))) return i;
            }
            long long below = 0; // lo lies above this line
            long long at = lines; // lo lies at or below this line
            while (at - below > 1) {
                const long long mid = below + (at - below) / 2;
                if (lo <= line_y(mid))
                    at = mid;
                else
                    below = mid;
            }
            return at;
        };

        // The edges by the lowest line they can cross. A line at y crosses
        // an edge when exactly one end lies above y, that is when the lower
        // end is at or below y and the upper end above it; the sweep keeps
        // the edges whose range holds the current line, so each line meets
        // only the edges it crosses instead of every edge of every polygon.
        std::vector<SweepEdge>& edges = sc.edges;
        std::vector<long long>& edge_line = sc.edge_line;
        edges.clear();
        edge_line.clear();
        edges.reserve(local.size());
        edge_line.reserve(local.size());
        std::vector<std::size_t> joins_at(static_cast<std::size_t>(lines) + 2, 0);
        std::vector<SweepEdge> odd;
        for (std::size_t r = 0, begin = 0; r < ring_ends.size(); begin = ring_ends[r++]) {
            const Vec2* l = local.data() + begin;
            const std::size_t n = ring_ends[r] - begin;
            for (std::size_t i = 0; i < n; ++i) {
                const Vec2 a = l[i];
                const Vec2 b = l[(i + 1) % n];
                // An end whose height is not a number is left to the plain
                // test on every line; equal heights cross no line.
                if (std::isnan(a.y) || std::isnan(b.y)) {
                    odd.push_back({a, b, true});
                    continue;
                }
                if (!(a.y < b.y) && !(b.y < a.y)) continue;
                const SweepEdge edge = a.y < b.y ? SweepEdge{a, b, true} : SweepEdge{b, a, false};
                // An edge above every line, or whose upper end is at or below
                // the line it would join at, lies between two lines and
                // crosses none: it is not kept (a hatch of islands finer than
                // its spacing has mostly such edges).
                const long long at = first_line(edge.lo.y);
                if (at > lines || !(edge.hi.y > line_y(at))) continue;
                edges.push_back(edge);
                edge_line.push_back(at);
                ++joins_at[static_cast<std::size_t>(at) + 1];
            }
        }
        for (std::size_t i = 1; i < joins_at.size(); ++i) joins_at[i] += joins_at[i - 1];
        // The edges themselves, line by line, and the active ones beside each
        // other: the sweep reads both in order, where pointers into the list
        // of edges would send it all over that list once per line.
        std::vector<SweepEdge>& by_line = sc.by_line;
        by_line.resize(edges.size());
        {
            std::vector<std::size_t> fill(joins_at.begin(), joins_at.end() - 1);
            for (std::size_t e = 0; e < edges.size(); ++e)
                by_line[fill[static_cast<std::size_t>(edge_line[e])]++] = edges[e];
        }
        std::vector<SweepEdge>& active = sc.active;
        active.clear();

        std::vector<double> xs;
        const std::size_t first_piece = out.size();
        for (long long i = 0; i <= lines; ++i) {
            if (out.size() > kMaxPieces || cancelled()) break;
            const double k = k0d + static_cast<double>(i);
            const double y = k * f.spacing;
            for (std::size_t e = joins_at[static_cast<std::size_t>(i)];
                 e < joins_at[static_cast<std::size_t>(i) + 1]; ++e)
                active.push_back(by_line[e]);
            std::erase_if(active, [y](const SweepEdge& e) { return !(e.hi.y > y); });
            xs.clear();
            for (const SweepEdge& e : active) {
                // From the end first in the polygon's order, as the crossing
                // was always computed, so that the value does not depend on
                // the edge's direction.
                const Vec2 a = e.from_lo ? e.lo : e.hi;
                const Vec2 b = e.from_lo ? e.hi : e.lo;
                xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            for (const SweepEdge& e : odd) {
                const Vec2 a = e.lo;
                const Vec2 b = e.hi;
                if ((a.y > y) == (b.y > y)) continue;
                xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end(),
                      [](double p, double q) { return std::strong_order(p, q) < 0; });
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                if (out.size() > kMaxPieces) break;
                double x0 = xs[i];
                double x1 = xs[i + 1];
                if (window) {
                    x0 = std::max(x0, xmin);
                    x1 = std::min(x1, xmax);
                    if (x0 > x1) continue;
                }
                // An edge with a point that is not finite crosses nowhere.
                if (!std::isfinite(x0) || !std::isfinite(x1)) continue;
                if (solid)
                    out.push_back({{x0, y}, {x1, y}});
                else
                    dash_span(f, repeat, k * f.shift, x0, x1, y, out);
            }
        }
        for (std::size_t i = first_piece; i < out.size(); ++i) {
            for (Vec2& p : out[i]) p = f.base + hatch_rotated(p, c, s);
        }
    }
    return out;
}

std::vector<Piece> pattern_swatch(const std::vector<PatternLine>& lines, double side) {
    double period = 0.0;
    for (const PatternLine& l : lines) {
        double repeat = 0.0;
        for (double d : l.dashes) repeat += std::fabs(d);
        period = std::max({period, std::fabs(l.delta[1]), repeat});
    }
    if (!std::isfinite(side) || side <= 0.0 || !(period >= 1e-9)) return {};

    Hatch sample;
    sample.patternLines = lines;
    sample.scale = side / (6.0 * period);
    zendral_model::HatchLoop square;
    for (Vec2 p : {Vec2{0, 0}, Vec2{side, 0}, Vec2{side, side}, Vec2{0, side}})
        square.vertices.push_back(zendral_geom::PolyVertex::make(p));
    sample.loops.push_back(std::move(square));

    zendral_model::Drawing d = zendral_model::Drawing::bare();
    d.header = zendral_model::Header::imperial();
    std::vector<Piece> out =
        pattern_lines_until(d, sample, fill_loops(sample, 0.0), std::nullopt, 0.0, nullptr);
    if (out.size() > kMaxSwatchPieces) out.resize(kMaxSwatchPieces);
    return out;
}

} // namespace zendral_render::hatch
