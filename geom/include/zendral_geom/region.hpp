// Planar region graph and the boundaries found in it.
//
// The graph turns point lists (boundary objects already tessellated into
// straight pieces) into a planar graph: pieces are cut where they cross or
// touch, points on the same tolerance grid key become one vertex, and open
// ends within a gap distance of each other can be joined. Every edge remembers
// the list it came from, so a boundary found later can name its objects.
//
// All functions are pure: nothing persists between calls and no input graph is
// changed. Failures give an absent value and report nothing in words.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_geom/vec.hpp"

namespace zendral_geom::region {

// An undirected edge as (smaller vertex id, larger vertex id).
using EdgeKey = std::pair<std::size_t, std::size_t>;

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& e) const noexcept {
        // Mix the two ids so that nearby edges spread over the buckets.
        std::size_t h = e.first * 0x9E3779B97F4A7C15ull;
        h ^= e.second + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        return h;
    }
};

struct Graph {
    // One position per vertex; a vertex id is its index. A vertex keeps the
    // exact coordinates of the first point that created it.
    std::vector<Vec2> positions;
    // One neighbour list per vertex, in insertion order: symmetric, no id twice
    // in a list, no vertex in its own list.
    std::vector<std::vector<std::size_t>> neighbors;
    // One entry per input segment, in segment order: the vertex at the
    // segment's start point and the index of the list it came from.
    std::vector<std::pair<std::size_t, std::size_t>> starts;
    // The list an edge came from. A joined gap edge may have no entry.
    std::unordered_map<EdgeKey, std::size_t, EdgeKeyHash> edge_sources;
};

// Limits of the graph build.
inline constexpr std::size_t kMaxSegments = 60'000;
inline constexpr std::size_t kMaxTestedPairs = 20'000'000;

// The graph of the point lists (consecutive points of a list form a segment;
// a list is not closed implicitly) with tolerance `tol`, followed by the joining
// of dangling ends within `gap` of each other when `gap` is finite and greater
// than `tol`. Absent when there is no usable segment, more than 60,000 of them,
// or more than 20,000,000 segment pairs would be tested.
std::optional<Graph> build_gap(const std::vector<std::vector<Vec2>>& lists, double tol, double gap);

// A label per vertex: vertices joined by edges share a label; labels count from
// 0 in increasing order of each component's smallest vertex id.
std::vector<std::size_t> components(const Graph& graph);

// The graph without its dangling chains: same positions, the neighbour lists
// left after repeatedly removing vertices of degree one, no starts and no edge
// sources. Cycles and the paths that join cycles remain.
Graph prune(const Graph& graph);

// The position of each id in order; absent when an id is not a vertex.
std::optional<std::vector<Vec2>> points(const Graph& graph, const std::vector<std::size_t>& ids);

// ---- Boundaries -------------------------------------------------------------
//
// A vertex loop lists vertex ids joined by edges, the last back to the first,
// without repeating the first. The same id can occur more than once (a walk
// around a cut vertex or along a spike). Point loops follow the same rule.

// An island found inside a picked boundary.
struct Island {
    // Counter-clockwise point loop.
    std::vector<Vec2> boundary;
    // Source indices of the island's component, ascending, without duplicates.
    std::vector<std::size_t> sources;
};

// What `boundary_at_gap` finds around a pick point.
struct Boundary {
    // Counter-clockwise point loop of the face around the pick point.
    std::vector<Vec2> outer;
    // Islands inside it, in increasing component label.
    std::vector<Island> islands;
    // Source indices of the outer loop's edges, ascending, without duplicates.
    std::vector<std::size_t> sources;
};

// The face to the left of the directed edge a → b, walked by always taking the
// sharpest left turn; absent when the walk does not close within `limit` steps.
std::optional<std::vector<std::size_t>> trace(const Graph& graph, std::size_t a, std::size_t b,
                                              std::size_t limit);

// The counter-clockwise face that contains p, found by walking the edges that
// a ray from p to the right meets (at most 64 of them).
std::optional<std::vector<std::size_t>> outer_face(const Graph& graph, Vec2 p);

// The counter-clockwise outer boundary of v's component, for a vertex v with
// the smallest x (then smallest y) of its component.
std::optional<std::vector<Vec2>> outside(const Graph& graph, std::size_t v, std::size_t limit);

// The counter-clockwise loop around p in the graph of the lists.
std::optional<std::vector<Vec2>> enclosing_loop_gap(const std::vector<std::vector<Vec2>>& lists,
                                                    Vec2 p, double tol, double gap);

// The counter-clockwise outline of the whole input; absent unless what remains
// after pruning is one connected piece.
std::optional<std::vector<Vec2>> outline(const std::vector<std::vector<Vec2>>& lists, double tol,
                                         double gap);

// The loop around the pick point p, the islands inside it and the sources of
// both.
std::optional<Boundary> boundary_at_gap(const std::vector<std::vector<Vec2>>& lists, Vec2 p,
                                        double tol, double gap);

// A point inside the point loop: the middle of the widest inside interval on
// five horizontal scan lines.
std::optional<Vec2> interior_point(const std::vector<Vec2>& points);

} // namespace zendral_geom::region
