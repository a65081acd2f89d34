/*
 * Turns a list of triangles into the polylines that bound it: an edge used an odd number of times
 * is boundary, one used an even number of times is interior and cancels. Sloped edges are matched
 * whole by the exact bits of their end points, while horizontal ones go through
 * horizontal_boundary as intervals, so long and short edges on one height cancel where they
 * overlap. fill_outlines then chains the surviving edges end to end. Output order follows first
 * appearance in the input, never the iteration order of a hash map.
 */
#include "zendral_render/outline.hpp"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "zendral_geom/bounds.hpp"

namespace zendral_render::outline {
namespace {

// A position by the bits of its coordinates, with −0 already folded into +0.
struct Key {
    std::uint64_t x;
    std::uint64_t y;
    friend bool operator==(Key, Key) = default;
    // Compares the x bits first, then y, as unsigned integers, so negative coordinates sort after
    // positive ones. It serves to pick one direction for an edge, not to rank positions.
    friend auto operator<=>(Key, Key) = default;
};

struct KeyHash {
    std::size_t operator()(Key k) const {
        return std::hash<std::uint64_t>{}(k.x * 0x9E3779B97F4A7C15ull ^ k.y);
    }
};

struct EdgeKey {
    Key a;
    Key b;
    friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& e) const { return KeyHash{}(e.a) * 31 + KeyHash{}(e.b); }
};

// Adding +0 turns −0 into +0 and leaves other numbers alone. Without it, (0, 1) and (−0, 1) would
// differ in bits and their shared edges would not cancel.
Vec2 folded(Vec2 p) {
    return {p.x + 0.0, p.y + 0.0};
}
Key key_of(Vec2 p) {
    return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)};
}

// A total order that agrees with bitwise equality, as the sort, unique and lower_bound steps in
// horizontal_boundary need.
bool less_total(double a, double b) {
    return std::strong_order(a, b) < 0;
}

struct Edge {
    Vec2 a;
    Vec2 b;
};

// Fallback for input above kMaxVertices: one closed rectangle of five points, the first repeated
// last, or nothing when the bounds are empty.
std::vector<std::vector<Vec2>> bounding_rectangle(std::span<const Vec2> points) {
    const auto box = zendral_geom::Bounds2::from_points(points);
    if (box.is_empty()) return {};
    return {{box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}, box.min}};
}

// The parts of one height's horizontal edges covered an odd number of times,
// touching parts merged.
void horizontal_boundary(double y, std::vector<std::pair<double, double>>& spans,
                         std::vector<Edge>& out) {
    std::vector<double> ends;
    ends.reserve(spans.size() * 2);
    for (const auto& [a, b] : spans) ends.push_back(a), ends.push_back(b);
    std::sort(ends.begin(), ends.end(), less_total);
    ends.erase(std::unique(ends.begin(), ends.end(),
                           [](double a, double b) {
                               return std::bit_cast<std::uint64_t>(a) ==
                                      std::bit_cast<std::uint64_t>(b);
                           }),
               ends.end());
    auto index_of = [&](double v) {
        return static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), v, less_total) -
                                        ends.begin());
    };
    std::vector<int> delta(ends.size(), 0);
    // Each span adds one where it starts and takes one where it ends, so a running sum gives the
    // cover. Spans 0–2 and 1–3 have ends 0, 1, 2, 3 and sums 1, 2, 1, which leaves 0–1 and 2–3.
    for (const auto& [a, b] : spans) ++delta[index_of(a)], --delta[index_of(b)];

    int sum = 0;
    bool open = false;
    double from = 0.0;
    double to = 0.0;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        sum += delta[i];
        if (sum % 2 == 0) continue;
        if (open && to == ends[i]) {
            to = ends[i + 1];
            continue;
        }
        if (open) out.push_back({{from, y}, {to, y}});
        open = true;
        from = ends[i];
        to = ends[i + 1];
    }
    if (open) out.push_back({{from, y}, {to, y}});
}

} // namespace

std::vector<std::vector<Vec2>> fill_outlines(std::span<const Vec2> triangles) {
    if (triangles.size() > kMaxVertices) return bounding_rectangle(triangles);

    // Sloped edges with their use counts, in order of first appearance.
    std::vector<Edge> sloped;
    std::vector<int> counts;
    std::unordered_map<EdgeKey, std::size_t, EdgeKeyHash> sloped_index;
    // Horizontal edges as x intervals, by height in order of first appearance.
    std::vector<std::pair<double, std::vector<std::pair<double, double>>>> flats;
    std::unordered_map<std::uint64_t, std::size_t> flat_index;

    const std::size_t whole = triangles.size() / 3 * 3;
    for (std::size_t t = 0; t < whole; t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec2 p = folded(triangles[t + k]);
            const Vec2 q = folded(triangles[t + (k + 1) % 3]);
            if (!p.is_finite() || !q.is_finite()) continue;
            const Key kp = key_of(p);
            const Key kq = key_of(q);
            if (kp == kq) continue;
            if (kp.y == kq.y) {
                const auto [it, fresh] = flat_index.try_emplace(kp.y, flats.size());
                if (fresh) flats.push_back({p.y, {}});
                flats[it->second].second.push_back({std::min(p.x, q.x), std::max(p.x, q.x)});
                continue;
            }
            // Both directions of an edge count as one.
            const bool ordered = kp < kq;
            const EdgeKey ek = ordered ? EdgeKey{kp, kq} : EdgeKey{kq, kp};
            const auto [it, fresh] = sloped_index.try_emplace(ek, sloped.size());
            if (fresh) {
                sloped.push_back(ordered ? Edge{p, q} : Edge{q, p});
                counts.push_back(0);
            }
            ++counts[it->second];
        }
    }

    // Two triangles of a unit square both use the diagonal, so its count is 2 and it is dropped.
    // The two vertical sides have count 1 and stay.
    std::vector<Edge> boundary;
    for (std::size_t i = 0; i < sloped.size(); ++i)
        if (counts[i] % 2 == 1) boundary.push_back(sloped[i]);
    for (auto& [y, spans] : flats) horizontal_boundary(y, spans, boundary);

    std::unordered_map<Key, std::vector<std::size_t>, KeyHash> at;
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        at[key_of(boundary[i].a)].push_back(i);
        at[key_of(boundary[i].b)].push_back(i);
    }
    std::vector<bool> taken(boundary.size(), false);
    std::vector<std::vector<Vec2>> outlines;
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        if (taken[i]) continue;
        taken[i] = true;
        std::vector<Vec2> line{boundary[i].a, boundary[i].b};
        for (;;) {
            // Walks on from the last point over an unused edge there and stops when none is left.
            // For the unit square this gives five points, the last equal to the first.
            const Key last = key_of(line.back());
            const auto& list = at[last];
            const auto free =
                std::find_if(list.begin(), list.end(), [&](std::size_t e) { return !taken[e]; });
            if (free == list.end()) break;
            taken[*free] = true;
            const Edge& e = boundary[*free];
            line.push_back(key_of(e.a) == last ? e.b : e.a);
        }
        outlines.push_back(std::move(line));
    }
    return outlines;
}

} // namespace zendral_render::outline
