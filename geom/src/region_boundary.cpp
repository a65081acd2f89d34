// Closed loops in the region graph: the face around a pick point with its
// islands, the outline of a connected drawing, and a point inside a loop.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <unordered_map>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/region.hpp"

namespace zendral_geom::region {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Ray hits walked by outer_face before giving up.
constexpr std::size_t kMaxHits = 64;
constexpr std::size_t kMaxIslands = 4096;
// Steps after which a walk counts the graph's edges to bound itself.
constexpr std::size_t kLongWalk = 4096;
// Vertices with more edges than this keep their edge angles during a walk.
constexpr std::size_t kCachedDegree = 8;

bool total_less(double a, double b) {
    return std::strong_order(a, b) < 0;
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
    return a > kNone - b ? kNone : a + b;
}

// Even-odd test of p against the closed point loop.
bool inside(const std::vector<Vec2>& loop, Vec2 p) {
    const std::size_t n = loop.size();
    bool in = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = loop[i];
        const Vec2 b = loop[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

bool in_box(const Bounds2& box, Vec2 p) {
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y;
}

// Lower x first, then lower y; ties keep the earlier vertex.
bool further_left(Vec2 a, Vec2 b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

void sort_unique(std::vector<std::size_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Midpoint of two finite values that never overflows.
double mid(double a, double b) {
    const double half_max = std::numeric_limits<double>::max() * 0.5;
    if (std::fabs(a) <= half_max && std::fabs(b) <= half_max) return (a + b) * 0.5;
    return a * 0.5 + b * 0.5;
}

} // namespace

namespace {

// What the walks of one search remember about busy vertices (more than
// kCachedDegree edges; the hub of a star is passed once per spoke): the angles
// of their edges, and the step taken from each way in. A step depends only on
// where the walk comes from and where it is, so remembering it changes no
// result.
struct WalkMemo {
    std::unordered_map<std::size_t, std::vector<double>> edge_angles;
    std::unordered_map<EdgeKey, std::size_t, EdgeKeyHash> next;
};

// The vertex after `cur` when coming from `prev`: the sharpest left turn.
// kNone when there is none or a neighbour is not a vertex.
std::size_t step(const Graph& graph, std::size_t prev, std::size_t cur, WalkMemo& memo) {
    const std::size_t count = graph.positions.size();
    const auto& nb = graph.neighbors[cur];
    const bool busy = nb.size() > kCachedDegree;
    if (busy) {
        const auto known = memo.next.find(EdgeKey{prev, cur});
        if (known != memo.next.end()) return known->second;
    }

    const Vec2 here = graph.positions[cur];
    const double back = (graph.positions[prev] - here).angle();
    std::size_t next = kNone;
    for (const std::size_t w : nb) {
        if (w >= count && !(w == prev && nb.size() > 1)) return kNone;
    }
    const std::vector<double>* cached = nullptr;
    if (busy) {
        auto [it, added] = memo.edge_angles.try_emplace(cur);
        if (added) {
            it->second.reserve(nb.size());
            for (const std::size_t w : nb) {
                it->second.push_back(w < count ? (graph.positions[w] - here).angle() : 0.0);
            }
        }
        cached = &it->second;
    }
    double best_turn = 0.0;
    for (std::size_t k = 0; k < nb.size(); ++k) {
        const std::size_t w = nb[k];
        if (w == prev && nb.size() > 1) continue;
        const double angle = cached ? (*cached)[k] : (graph.positions[w] - here).angle();
        // Measured clockwise from the way back: the smallest turn is the
        // sharpest left turn, which keeps the face on the left. Both angles lie
        // in [0, 2π), so the angle rule reduces to one shift up.
        double turn = back - angle;
        if (turn < 0.0) {
            turn += kTau;
            if (turn >= kTau) turn = 0.0;
        }
        if (turn < 1e-12) turn = kTau;
        if (next == kNone || turn < best_turn) next = w, best_turn = turn;
    }
    if (busy) memo.next.emplace(EdgeKey{prev, cur}, next);
    return next;
}

std::optional<std::vector<std::size_t>> walk(const Graph& graph, std::size_t a, std::size_t b,
                                             std::size_t limit, WalkMemo& memo) {
    const std::size_t count = graph.positions.size();
    if (graph.neighbors.size() < count) return std::nullopt;

    // The next step depends only on the pair (previous, current), and after the
    // first step that pair is a directed edge. A walk that closes therefore
    // closes within (directed edges + 1) steps; past that it circles for ever
    // (turns tied by overlapping edges). A long walk is capped there, which
    // gives the same result as any larger limit without running on; that also
    // bounds a limit of 0, which would otherwise never stop a walk.
    std::size_t cap = limit == 0 ? kNone : limit;
    bool capped = false;
    auto cap_long_walk = [&] {
        capped = true;
        std::size_t directed = 0;
        for (std::size_t v = 0; v < count; ++v) directed += graph.neighbors[v].size();
        cap = std::min(cap, saturating_add(directed, 1));
    };

    std::vector<std::size_t> path{a};
    std::size_t prev = a;
    std::size_t cur = b;
    std::size_t steps = 0;
    for (;;) {
        path.push_back(cur);
        if (cur >= count || prev >= count) return std::nullopt;
        ++steps;
        const std::size_t next = step(graph, prev, cur, memo);
        if (next == kNone) return std::nullopt;
        if (cur == a && next == b) {
            path.pop_back();
            return path;
        }
        if (!capped && steps >= kLongWalk) cap_long_walk();
        if (steps >= cap) return std::nullopt;
        prev = cur;
        cur = next;
    }
}

} // namespace

std::optional<std::vector<std::size_t>> trace(const Graph& graph, std::size_t a, std::size_t b,
                                              std::size_t limit) {
    WalkMemo memo;
    return walk(graph, a, b, limit, memo);
}

std::optional<std::vector<std::size_t>> outer_face(const Graph& graph, Vec2 p) {
    const std::size_t count = std::min(graph.positions.size(), graph.neighbors.size());
    const auto& pos = graph.positions;

    struct Hit {
        double x;
        std::size_t i;
        std::size_t j;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::size_t j : graph.neighbors[i]) {
            if (j <= i || j >= count) continue;
            const Vec2 a = pos[i];
            const Vec2 b = pos[j];
            if ((a.y > p.y) == (b.y > p.y)) continue;
            const double x = (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
            if (x > p.x) hits.push_back({x, i, j});
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& l, const Hit& r) { return total_less(l.x, r.x); });

    const std::size_t limit = std::max<std::size_t>(saturating_add(count, count), 16);
    const std::size_t tries = std::min(hits.size(), kMaxHits);
    // Several hits often lie on one face; the walks share what they learn.
    WalkMemo memo;
    for (std::size_t k = 0; k < tries; ++k) {
        const Hit& h = hits[k];
        // Walk the hit edge in the direction that has p on its left.
        const bool p_left = (pos[h.j] - pos[h.i]).cross(p - pos[h.i]) > 0.0;
        auto face =
            p_left ? walk(graph, h.i, h.j, limit, memo) : walk(graph, h.j, h.i, limit, memo);
        if (!face || face->size() <= 2) continue;
        const auto loop = points(graph, *face);
        if (!loop || !(shoelace(*loop) > 0.0) || !inside(*loop, p)) continue;
        return face;
    }
    return std::nullopt;
}

std::optional<std::vector<Vec2>> outside(const Graph& graph, std::size_t v, std::size_t limit) {
    const std::size_t count = graph.positions.size();
    if (v >= count || v >= graph.neighbors.size() || graph.neighbors[v].empty()) {
        return std::nullopt;
    }
    // The most counter-clockwise edge, angles taken in (−π, π]; the last one
    // among equals. From the leftmost vertex it has the unbounded face on its
    // left.
    std::size_t choice = kNone;
    double best = 0.0;
    for (const std::size_t w : graph.neighbors[v]) {
        if (w >= count) continue;
        double angle = (graph.positions[w] - graph.positions[v]).angle();
        if (angle > kPi) angle -= kTau;
        if (choice == kNone || !total_less(angle, best)) choice = w, best = angle;
    }
    if (choice == kNone) return std::nullopt;

    const auto walk = trace(graph, v, choice, limit);
    if (!walk) return std::nullopt;
    auto loop = points(graph, *walk);
    if (!loop) return std::nullopt;
    // The walk runs clockwise around the outside of the component.
    std::reverse(loop->begin(), loop->end());
    return loop;
}

std::optional<std::vector<Vec2>> enclosing_loop_gap(const std::vector<std::vector<Vec2>>& lists,
                                                    Vec2 p, double tol, double gap) {
    const auto g = build_gap(lists, tol, gap);
    if (!g) return std::nullopt;
    const auto face = outer_face(*g, p);
    if (!face) return std::nullopt;
    return points(*g, *face);
}

std::optional<std::vector<Vec2>> outline(const std::vector<std::vector<Vec2>>& lists, double tol,
                                         double gap) {
    const auto g = build_gap(lists, tol, gap);
    if (!g) return std::nullopt;
    const Graph pg = prune(*g);
    const auto labels = components(pg);

    std::size_t start = kNone;
    std::size_t degree_sum = 0;
    for (std::size_t v = 0; v < pg.positions.size(); ++v) {
        const std::size_t degree = pg.neighbors[v].size();
        if (degree == 0) continue;
        if (start == kNone) {
            start = v;
        } else {
            if (labels[v] != labels[start]) return std::nullopt; // more than one piece
            if (further_left(pg.positions[v], pg.positions[start])) start = v;
        }
        degree_sum = saturating_add(degree_sum, degree);
    }
    if (start == kNone) return std::nullopt;

    auto loop = outside(pg, start, saturating_add(degree_sum, 4));
    if (!loop || loop->size() <= 2 || !(shoelace(*loop) > 0.0)) return std::nullopt;
    return loop;
}

std::optional<Boundary> boundary_at_gap(const std::vector<std::vector<Vec2>>& lists, Vec2 p,
                                        double tol, double gap) {
    const auto g = build_gap(lists, tol, gap);
    if (!g) return std::nullopt;
    const auto face = outer_face(*g, p);
    if (!face) return std::nullopt;
    auto outer = points(*g, *face);
    if (!outer) return std::nullopt;

    // Components of the graph before pruning: a tail that touches the outer
    // loop belongs to it, and so does everything joined to it.
    const auto labels = components(*g);
    std::size_t label_count = 0;
    for (const std::size_t l : labels) label_count = std::max(label_count, l + 1);
    std::vector<bool> outer_label(label_count, false);
    for (const std::size_t v : *face) outer_label[labels[v]] = true;

    const Bounds2 box = Bounds2::from_points(*outer);
    const Graph pg = prune(*g);

    // Per island label: the degree sum that bounds its walk and its leftmost
    // vertex, from which the walk starts.
    std::vector<std::size_t> degree_sum(label_count, 0);
    std::vector<std::size_t> kept(label_count, kNone);
    for (std::size_t v = 0; v < pg.positions.size(); ++v) {
        const std::size_t degree = pg.neighbors[v].size();
        if (degree == 0 || outer_label[labels[v]]) continue;
        const std::size_t l = labels[v];
        degree_sum[l] = saturating_add(degree_sum[l], degree);
        if (kept[l] == kNone || further_left(pg.positions[v], pg.positions[kept[l]])) kept[l] = v;
    }

    // Sources by the unpruned segments, so a tail hanging off an island counts.
    std::vector<std::vector<std::size_t>> island_sources(label_count);
    for (const auto& [vertex, source] : g->starts) {
        if (vertex >= labels.size()) continue;
        const std::size_t l = labels[vertex];
        if (kept[l] != kNone) island_sources[l].push_back(source);
    }

    Boundary result;
    for (std::size_t l = 0; l < label_count && result.islands.size() < kMaxIslands; ++l) {
        if (kept[l] == kNone) continue;
        const Vec2 start = pg.positions[kept[l]];
        if (!in_box(box, start) || !inside(*outer, start)) continue;

        auto isl = outside(pg, kept[l], saturating_add(degree_sum[l], 4));
        if (!isl || isl->size() < 3) continue;
        const double area = shoelace(*isl);
        if (!(area > 0.0) || !std::isfinite(area)) continue;
        const Bounds2 ib = Bounds2::from_points(*isl);
        if (!ib.is_valid() || !in_box(box, ib.min) || !in_box(box, ib.max)) continue;
        if (inside(*isl, p)) continue;

        auto& sources = island_sources[l];
        sort_unique(sources);
        result.islands.push_back({std::move(*isl), std::move(sources)});
    }

    for (std::size_t k = 0; k < face->size(); ++k) {
        const std::size_t a = (*face)[k];
        const std::size_t b = (*face)[(k + 1) % face->size()];
        const auto it = g->edge_sources.find(EdgeKey{std::min(a, b), std::max(a, b)});
        if (it != g->edge_sources.end()) result.sources.push_back(it->second);
    }
    sort_unique(result.sources);
    result.outer = std::move(*outer);
    return result;
}

std::optional<Vec2> interior_point(const std::vector<Vec2>& points) {
    const std::size_t n = points.size();
    const Bounds2 b = Bounds2::from_points(points);
    if (n < 3 || !b.is_valid()) return std::nullopt;
    const double height = b.max.y - b.min.y;
    if (!(height > 0.0)) return std::nullopt;

    bool found = false;
    double best_width = 0.0;
    Vec2 best;
    std::vector<double> xs;
    for (const double f : {0.5, 0.381966, 0.618034, 0.25, 0.75}) {
        const double y = b.min.y + f * height;
        xs.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const Vec2 p = points[k];
            const Vec2 q = points[(k + 1) % n];
            if ((y < p.y) != (y < q.y)) xs.push_back((y - p.y) * (q.x - p.x) / (q.y - p.y) + p.x);
        }
        std::sort(xs.begin(), xs.end(), total_less);
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            const double width = xs[k + 1] - xs[k];
            if (!std::isfinite(width)) continue;
            if (!found || width > best_width) {
                found = true;
                best_width = width;
                best = {mid(xs[k], xs[k + 1]), y};
            }
        }
    }
    if (!found || !(best_width > 0.0)) return std::nullopt;
    return best;
}

} // namespace zendral_geom::region
