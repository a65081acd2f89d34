// MLEDIT: the tools that edit multilines in place. Vertices are added and
// deleted, element breaks (cuts) are made and welded, and two multilines are
// edited against each other: crosses break elements where they meet, tees
// trim the stem at the bar, and the corner joint trims both at their crossing
// and merges them into one when they match.
//
// Every tool works on copies of the payloads and writes them back only when
// it succeeds, so a failed edit changes nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/draw/mline.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/intersect.hpp"

namespace zendral_engine::cmd::mline {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;
using zendral_model::MLineCut;
using zendral_model::MLineVertex;

namespace {

constexpr std::string_view kMledit = "mledit";

struct ToolName {
    std::string_view code;
    Tool tool;
};
// tool_of reads this table and the typed prompt lists its codes in this order. The error texts in
// run_mledit and MleditM::input spell the codes out themselves, so a new tool has to be added
// there too.
constexpr ToolName kTools[] = {
    {"CC", Tool::CC}, {"OC", Tool::OC}, {"MC", Tool::MC}, {"CT", Tool::CT},
    {"OT", Tool::OT}, {"MT", Tool::MT}, {"CJ", Tool::CJ}, {"AV", Tool::AV},
    {"DV", Tool::DV}, {"CS", Tool::CS}, {"CA", Tool::CA}, {"WA", Tool::WA},
};

// A closed multiline has one more segment, from the last vertex back to the first: four vertices
// give 3 segments open and 4 closed. Fewer than two vertices give none, even when closed.
std::size_t segment_count(const MLine& m) {
    const std::size_t n = m.vertices.size();
    if (n < 2) return 0;
    return m.closed ? n : n - 1;
}

// The index wraps, so vertex(m, s + 1) is right for the closing segment too: with four vertices,
// index 4 is vertex 0. There must be at least one vertex, or the modulo divides by zero.
Vec2 vertex(const MLine& m, std::size_t i) {
    return m.vertices[i % m.vertices.size()].p.xy();
}

// The closest point of segment s (clamped to its ends; its start vertex when
// it has no length).
Vec2 closest_on_segment(const MLine& m, std::size_t s, Vec2 p) {
    const Vec2 a = vertex(m, s), b = vertex(m, s + 1);
    const Vec2 d = b - a;
    const double l2 = d.dot(d);
    // Compares the squared length, so this is a length of 1e-9, and it keeps the division below
    // away from zero.
    if (l2 <= 1e-18) return a;
    // The clamp holds the result between the ends. For a segment from (0,0) to (10,0) and the
    // point (12,3), the ratio 1.2 becomes 1 and the answer is (10,0).
    const double t = std::clamp((p - a).dot(d) / l2, 0.0, 1.0);
    return a + d * t;
}

// The unit direction of segment s; zero for a segment 1e-9 long or shorter.
Vec2 segment_dir(const MLine& m, std::size_t s) {
    const Vec2 d = vertex(m, s + 1) - vertex(m, s);
    const double len = d.len();
    // The zero direction carries through: along then gives 0 and trim_at places its cut point on
    // the start vertex.
    return len > 1e-9 ? d / len : Vec2{};
}

// How far along segment s the point projects, measured from its start vertex.
double along(const MLine& m, std::size_t s, Vec2 p) {
    // Not clamped, so it is negative before the start vertex and larger than the length past the
    // end. The pair tools compare it with crossing distances, which may also lie outside the
    // segment.
    return (p - vertex(m, s)).dot(segment_dir(m, s));
}

// Offsets and miters computed once for the element lines of one payload.
struct Frame {
    // Offsets are indexed by element and miters by vertex. Both are a snapshot, so a frame must be
    // used with the payload it was built from and rebuilt once vertices are added, removed or
    // moved.
    std::vector<double> offsets;
    std::vector<Vec2> miters;

    explicit Frame(const MLine& m) : offsets(m.offsets()), miters(m.miters()) {}

    std::optional<ElementLine> line(const MLine& m, std::size_t s, std::size_t e) const {
        // Asking for a segment or element that is not there is an ordinary case and gives none.
        // Callers pass indexes through without checking them first.
        if (s >= segment_count(m) || e >= offsets.size()) return std::nullopt;
        const std::size_t n = m.vertices.size();
        const std::size_t s1 = (s + 1) % n;
        // Each end is the vertex plus that vertex's miter scaled by the offset. Two neighbouring
        // segments use the same miter at their common vertex, so their element lines meet in one
        // point.
        return ElementLine{m.vertices[s].p.xy() + miters[s] * offsets[e],
                           m.vertices[s1].p.xy() + miters[s1] * offsets[e]};
    }
};

// The projection of a point on an element line, clamped to the line.
double project(const ElementLine& l, Vec2 p) {
    const Vec2 d = l.end - l.start;
    const double len = d.len();
    if (!(len > 1e-9)) return 0.0;
    return std::clamp((p - l.start).dot(d / len), 0.0, len);
}

double dist_to(const ElementLine& l, Vec2 p) {
    const Vec2 d = l.end - l.start;
    const double len = d.len();
    // On a line without length the direction is zero, so this becomes the plain distance to its
    // start point.
    const Vec2 u = len > 1e-9 ? d / len : Vec2{};
    return (l.start + u * project(l, p)).dist(p);
}

// The outer elements, each listed once (a single element is both).
std::vector<std::size_t> outer_list(const std::vector<double>& offsets) {
    // Offsets 0.5, 0, -0.5 give elements 0 and 2. With one element both indexes are 0, and listing
    // it once keeps the same break from being added twice.
    const auto o = outer(offsets);
    if (!o) return {};
    if ((*o)[0] == (*o)[1]) return {(*o)[0]};
    return {(*o)[0], (*o)[1]};
}

EngineResult<Handle> handle_req(const json& args, std::string_view key) {
    const json* v = member(args, key);
    // A missing key and a value that is not a handle end in the same error, which names the key.
    if (v) {
        if (auto h = handle_value(*v)) return *h;
    }
    return fail(bad(kMledit, "`" + std::string(key) + "` (multiline handle) is required"));
}

// ---- Pair tools ----

EngineResult<void> store_both(Session& session, Handle first, const MLine& a, Handle second,
                              const MLine& b) {
    if (auto r = store(session, first, a); !r) return r;
    return store(session, second, b);
}

// Trims the stem, the first multiline, at one of the bar's outer element lines. The bar stays as
// it is for CT and gets one break for OT. Both arrive by value, so the edits stay local until
// store_both.
EngineResult<void> tee(Session& session, Tool tool, Handle first, Handle second, Vec2 p1,
                       MLine stem, std::size_t s1, MLine bar, std::size_t s2) {
    const Frame bar_frame(bar);
    const auto bar_outer = outer(bar_frame.offsets);
    if (!bar_outer) return fail(other(UserText("*Invalid selection*")));
    const std::size_t hi = (*bar_outer)[0], lo = (*bar_outer)[1];
    const auto hi_line = bar_frame.line(bar, s2, hi);
    const auto lo_line = bar_frame.line(bar, s2, lo);
    if (!hi_line || !lo_line) return fail(other(UserText("*Invalid selection*")));

    const Vec2 a = vertex(stem, s1), b = vertex(stem, s1 + 1);
    // Distances along the stem's segment, from its start vertex, to the bar's two outer lines.
    // Lines are treated as infinite, so the stem may stop short of the bar and still be extended
    // to it.
    const auto dv = meet(a, b, hi_line->start, hi_line->end);
    const auto du = meet(a, b, lo_line->start, lo_line->end);
    if (!dv || !du) return fail(other(UserText("The multilines are parallel.")));

    // The stem stops at the bar's outer element that faces the picked part.
    const double k = along(stem, s1, p1);
    // The picked side survives: when the middle of the bar lies beyond the pick, the part from the
    // stem's start is kept, otherwise the part towards its end.
    const bool keep_start = (*dv + *du) / 2.0 > k;
    // Chooses the outer line nearer to the pick. With the high line at 4 and the low one at 6, a
    // pick at 1 keeps the start and stops at 4; a pick at 9 keeps the end and stops at 6.
    const bool f = keep_start != (*dv < *du);
    const double distance = f ? *du : *dv;
    const std::size_t stop = f ? lo : hi;
    auto trimmed = trim_at(stem, s1, keep_start, distance);
    if (!trimmed) return fail(other(UserText("Nothing would be left of the first multiline.")));

    if (tool == Tool::OT) {
        // The bar's facing element opens between the stem's outer element lines.
        const std::size_t n = trimmed->vertices.size();
        // The segment that touches the bar is the last one when the start was kept, and the first
        // one otherwise. That also holds for a stem that was closed, since trim_at puts the cut
        // point at both ends.
        const std::size_t junction = keep_start ? (n >= 2 ? n - 2 : 0) : 0;
        // Built from the trimmed stem, because `junction` counts that payload's vertices and not
        // those of the original.
        const Frame stem_frame(*trimmed);
        const auto stop_line = bar_frame.line(bar, s2, stop);
        const auto stem_outer = outer(stem_frame.offsets);
        // The opening is optional: if a line is missing or runs parallel to the bar, the tee is
        // stored with the trim alone.
        if (stop_line && stem_outer) {
            const auto l1 = stem_frame.line(*trimmed, junction, (*stem_outer)[0]);
            const auto l2 = stem_frame.line(*trimmed, junction, (*stem_outer)[1]);
            if (l1 && l2) {
                // Measured along the bar's own element line from its start, as a break expects.
                // The order of the two does not matter, since add_cut sorts them.
                const auto m1 = meet(stop_line->start, stop_line->end, l1->start, l1->end);
                const auto m2 = meet(stop_line->start, stop_line->end, l2->start, l2->end);
                if (m1 && m2) add_cut(bar.vertices, s2, stop, *m1, *m2);
            }
        }
    }
    return store_both(session, first, *trimmed, second, bar);
}

// Works on the vertex paths, not on the element lines: both multilines are cut or extended to the
// point where the two picked segments' lines cross.
EngineResult<void> corner(Session& session, Handle first, Handle second, Vec2 p1, Vec2 p2,
                          const MLine& a, std::size_t s1, const MLine& b, std::size_t s2) {
    const Vec2 a0 = vertex(a, s1), a1 = vertex(a, s1 + 1);
    const Vec2 b0 = vertex(b, s2), b1 = vertex(b, s2 + 1);
    const auto x = zendral_geom::intersect::line_line_infinite(a0, a1, b0, b1);
    if (!x) return fail(other(UserText("The multilines are parallel.")));
    // A closed multiline has no end to bring to the corner; trim_at would open it with both ends
    // at the crossing.
    if (a.closed || b.closed) return fail(other(UserText("Corner joints need open multilines.")));

    // The intersection gives a fraction of the segment, turned here into a distance. A fraction of
    // 1.5 on a segment 10 long gives 15, and trim_at then lengthens the segment by 5 to reach the
    // corner.
    const double d1 = x->t * (a1 - a0).len();
    // As in the tee, the side with the pick is kept: a crossing beyond the pick keeps the start.
    const bool start1 = d1 > along(a, s1, p1);
    auto first_piece = trim_at(a, s1, start1, d1);
    if (!first_piece) return fail(other(UserText("Nothing would be left of the first multiline.")));
    const double d2 = x->u * (b1 - b0).len();
    const bool start2 = d2 > along(b, s2, p2);
    auto second_piece = trim_at(b, s2, start2, d2);
    if (!second_piece) return fail(other(UserText("Nothing would be left of the second multiline.")));

    // Merging needs the same style name, definition, justification and scale. It also needs one
    // piece that ends at the crossing and one that begins there, so the vertices run on in one
    // direction without reversing either piece.
    const bool match = utf8::ascii_iequal(first_piece->style, second_piece->style) &&
                       first_piece->def == second_piece->def &&
                       first_piece->justification == second_piece->justification &&
                       first_piece->scale == second_piece->scale && start1 != start2;
    // Pieces that do not match stay two entities under their own handles, both reaching the
    // crossing.
    if (!match) return store_both(session, first, *first_piece, second, *second_piece);

    // The piece that kept its start leads; the other's first vertex is the
    // shared trim point.
    const MLine& lead = start1 ? *first_piece : *second_piece;
    const MLine& tail = start1 ? *second_piece : *first_piece;
    // The minus one is the crossing itself, which both pieces contain and the merged line holds
    // once.
    if (lead.vertices.size() + tail.vertices.size() - 1 > kMaxVertices)
        return fail(other(UserText("Too many vertices.")));
    MLine merged = lead;
    // Skipping the tail's first vertex avoids a segment without length. No breaks are lost, as
    // trim_at gives its cut point none.
    merged.vertices.insert(merged.vertices.end(), tail.vertices.begin() + 1, tail.vertices.end());
    // The merged line ends where the tail ends. Without this it would keep the flag trim_at set on
    // the lead's cut end, and the far end would lose its cap.
    merged.noEndCaps = tail.noEndCaps;
    // The merged line is stored before the second entity is removed, so a failed store leaves the
    // second one in place. The result keeps the first multiline's handle and common properties.
    if (auto r = store(session, first, merged); !r) return r;
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->remove_entity(second);
    return {};
}

} // namespace

// ---- Geometry ----

std::optional<Tool> tool_of(std::string_view text) {
    const std::string_view t = utf8::trim(text);
    for (const ToolName& n : kTools) {
        if (utf8::ascii_iequal(n.code, t)) return n.tool;
    }
    return std::nullopt;
}

bool is_pair_tool(Tool tool) {
    // Depends on the order of the enumerators: the pair tools CC to CJ have to stay ahead of the
    // rest, and a new pair tool belongs before CJ or this bound has to move.
    return tool <= Tool::CJ;
}

bool is_vertex_tool(Tool tool) {
    // CS, CA and WA are in neither group. Callers recognise the cut tools by both tests being
    // false.
    return tool == Tool::AV || tool == Tool::DV;
}

// Distance is measured to the path through the vertices, not to the offset element lines, so a
// pick on a far element near a corner may choose the neighbouring segment.
std::optional<std::size_t> nearest_seg(const MLine& payload, Vec2 point) {
    const std::size_t segs = segment_count(payload);
    std::optional<std::size_t> best;
    double best_d = 0.0;
    for (std::size_t s = 0; s < segs; ++s) {
        const double d = closest_on_segment(payload, s, point).dist(point);
        if (!best || d < best_d) {
            best = s;
            best_d = d;
        }
    }
    return best;
}

void add_cut(std::vector<MLineVertex>& vertices, std::size_t segment, std::uint64_t element,
             double a, double b) {
    if (segment >= vertices.size()) return;
    // A NaN on either side counts as no length.
    if (!(std::max(a, b) > std::min(a, b))) return;
    if (vertices[segment].cuts.size() >= kMaxCuts) return;
    // Stored with the smaller distance first, so callers can pass the two ends in either order.
    // Breaks are appended as they come; overlapping ones are not joined.
    vertices[segment].cuts.push_back(MLineCut{element, std::min(a, b), std::max(a, b)});
}

std::optional<ElementLine> element_line(const MLine& payload, std::size_t segment,
                                        std::size_t element) {
    // Computes offsets and miters for this one line. Loops over several elements build a Frame
    // once and reuse it.
    return Frame(payload).line(payload, segment, element);
}

std::optional<std::array<std::size_t, 2>> outer(const std::vector<double>& offsets) {
    if (offsets.empty()) return std::nullopt;
    std::size_t hi = 0, lo = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        // The two comparisons treat equals differently: offsets 1, 1, -1, -1 give elements 1 and
        // 2. With a single element both indexes are 0.
        if (offsets[i] >= offsets[hi]) hi = i;
        if (offsets[i] < offsets[lo]) lo = i;
    }
    return std::array<std::size_t, 2>{hi, lo};
}

std::optional<double> meet(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2) {
    const Vec2 da = a2 - a1, db = b2 - b1;
    const double c = da.cross(db);
    // The cross product is compared with the lengths, so the test depends on the angle and not on
    // the scale of the drawing. The 1e-300 floor makes a line without length fail, and the negated
    // form catches NaN.
    if (!(std::fabs(c) >= std::max(da.len() * db.len(), 1e-300) * 1e-14)) return std::nullopt;
    // The fraction along A times its length. For A from (0,0) to (10,0) and B from (4,-1) to
    // (4,1), the fraction is 8 / 20 = 0.4 and the distance 4.
    const double d = da.len() * ((b1 - a1).cross(db) / c);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

void cut_across(MLine& target, std::size_t target_segment, const std::vector<std::size_t>& elements,
                const MLine& other_mline, std::size_t other_segment) {
    // The gap is set by the other multiline's outermost elements alone. If its outer lines cross
    // an element at 4 and 6, that element gets a break from 4 to 6, whatever lies between them.
    const Frame of(other_mline);
    const auto o = outer(of.offsets);
    if (!o) return;
    const auto l1 = of.line(other_mline, other_segment, (*o)[0]);
    const auto l2 = of.line(other_mline, other_segment, (*o)[1]);
    if (!l1 || !l2) return;
    // One frame serves the whole loop, because adding breaks leaves the vertices and offsets as
    // they are.
    const Frame tf(target);
    for (std::size_t e : elements) {
        const auto line = tf.line(target, target_segment, e);
        if (!line) continue;
        const auto m1 = meet(line->start, line->end, l1->start, l1->end);
        const auto m2 = meet(line->start, line->end, l2->start, l2->end);
        // Parallel lines give no distances and leave the element whole. So does an other multiline
        // with a single element: both outer lines are then the same and the gap has no width.
        if (m1 && m2 && std::min(*m1, *m2) < std::max(*m1, *m2))
            add_cut(target.vertices, target_segment, e, *m1, *m2);
    }
}

std::optional<MLine> trim_at(const MLine& payload, std::size_t segment, bool keep_start,
                             double distance) {
    if (segment >= segment_count(payload)) return std::nullopt;
    // The distance is not clamped, so a negative one or one past the length puts the point on the
    // segment's extension. The tee and the corner joint rely on this to lengthen a multiline.
    const Vec2 p = vertex(payload, segment) + segment_dir(payload, segment) * distance;
    if (!p.is_finite()) return std::nullopt;
    const MLineVertex cut_point{{p.x, p.y, 0.0}, {}};
    const std::vector<MLineVertex>& v = payload.vertices;
    const std::size_t n = v.size();

    MLine out = payload;
    out.vertices.clear();
    if (payload.closed) {
        // Cutting a closed multiline opens it at the point without dropping a vertex, so
        // keep_start plays no part. With four vertices cut on segment 1, the result is the cut
        // point, vertices 2, 3, 0, 1 and the cut point again.
        out.vertices.push_back(cut_point);
        for (std::size_t i = 1; i <= n; ++i) out.vertices.push_back(v[(segment + i) % n]);
        out.vertices.back().cuts.clear(); // the copy of vertex `segment`
        out.vertices.push_back(cut_point);
        out.closed = false;
        // Both ends are now cut ends, so neither gets a cap.
        out.noStartCaps = true;
        out.noEndCaps = true;
    } else if (keep_start) {
        out.vertices.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(segment) + 1);
        // The breaks on this vertex were measured over the segment at its old length, so they go
        // with the trim. Earlier segments keep theirs.
        out.vertices.back().cuts.clear();
        out.vertices.push_back(cut_point);
        // Only the cut end loses its cap; the flag of the untouched start is carried over.
        out.noEndCaps = true;
    } else {
        // The cut point takes the place of the segment's start vertex, and that vertex's breaks go
        // with it. Cutting segment 1 of an open line of four vertices leaves the cut point, 2 and
        // 3.
        out.vertices.push_back(cut_point);
        out.vertices.insert(out.vertices.end(),
                            v.begin() + static_cast<std::ptrdiff_t>(segment) + 1, v.end());
        out.noStartCaps = true;
    }
    if (out.vertices.size() < 2) return std::nullopt;
    return out;
}

// ---- The tools ----

EngineResult<void> mledit_pair(Session& session, Tool tool, Handle first, Handle second, Vec2 p1,
                               Vec2 p2) {
    // One handle given twice would be read into two separate copies, and the second store would
    // overwrite the first.
    if (first == second) return fail(other(UserText("Select two different multilines.")));
    auto a = mline_of(session, first);
    if (!a) return fail(a.error());
    auto b = mline_of(session, second);
    if (!b) return fail(b.error());
    // The picks choose the segments, and the tools work on that one segment of each multiline.
    // Another crossing of the same two multilines is not touched.
    const auto s1 = nearest_seg(*a, p1);
    if (!s1) return fail(other(UserText("The first multiline has no segments.")));
    const auto s2 = nearest_seg(*b, p2);
    if (!s2) return fail(other(UserText("The second multiline has no segments.")));
    const std::vector<double> off_a = a->offsets(), off_b = b->offsets();

    std::vector<std::size_t> all_a(off_a.size());
    for (std::size_t i = 0; i < all_a.size(); ++i) all_a[i] = i;

    // CC breaks every element of the first multiline and none of the second. OC also breaks the
    // outer elements of the second, and MC breaks only the outer elements of both. The tees and
    // the corner joint store their own results, so they return from here.
    switch (tool) {
    case Tool::CC:
        cut_across(*a, *s1, all_a, *b, *s2);
        break;
    case Tool::OC:
        cut_across(*a, *s1, all_a, *b, *s2);
        cut_across(*b, *s2, outer_list(off_b), *a, *s1);
        break;
    case Tool::MC:
        cut_across(*a, *s1, outer_list(off_a), *b, *s2);
        cut_across(*b, *s2, outer_list(off_b), *a, *s1);
        break;
    case Tool::CT:
    case Tool::OT:
        return tee(session, tool, first, second, p1, std::move(*a), *s1, std::move(*b), *s2);
    case Tool::CJ:
        return corner(session, first, second, p1, p2, *a, *s1, *b, *s2);
    case Tool::MT:
        return fail(other(UserText("Merged tee is not available yet.")));
    default:
        return fail(other(UserText("*Invalid selection*")));
    }
    return store_both(session, first, *a, second, *b);
}

EngineResult<void> mledit_vertex(Session& session, Tool tool, Handle handle, Vec2 point) {
    if (!is_vertex_tool(tool)) return fail(other(UserText("*Invalid selection*")));
    auto m = mline_of(session, handle);
    if (!m) return fail(m.error());
    std::vector<MLineVertex>& v = m->vertices;
    if (tool == Tool::AV) {
        const auto s = nearest_seg(*m, point);
        if (!s) return fail(other(UserText("*Invalid selection*")));
        const Vec2 q = closest_on_segment(*m, *s, point);
        // A vertex on top of an end would create a segment without length. The pick is clamped
        // first, so clicking beyond an end of the segment lands here too.
        if (q.dist(vertex(*m, *s)) <= 1e-9 || q.dist(vertex(*m, *s + 1)) <= 1e-9)
            return fail(other(UserText("A vertex is already there.")));
        if (v.size() >= kMaxVertices) return fail(other(UserText("Too many vertices.")));
        // Breaks that begin past the new vertex move onto its segment.
        const double d = vertex(*m, *s).dist(q);
        // The height comes from the vertex that starts the segment; the pick has only x and y.
        MLineVertex added{{q.x, q.y, v[*s].p.z}, {}};
        std::vector<MLineCut> kept;
        for (const MLineCut& c : v[*s].cuts) {
            if (std::min(c.start, c.end) < d) {
                kept.push_back(c);
            } else {
                // Distances restart at the new vertex. With it at 5, a break from 6 to 8 becomes 1
                // to 3 on the new segment, while one from 1 to 3 stays where it was.
                added.cuts.push_back(MLineCut{c.element, c.start - d, c.end - d});
            }
        }
        v[*s].cuts = std::move(kept);
        // Inserting after the start vertex also fits the closing segment: there the position is
        // the end of the list, so the new vertex becomes the last. The start vertex's breaks are
        // replaced first, while its index is still valid.
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(*s) + 1, std::move(added));
    } else {
        // One vertex goes, so an open multiline keeps at least two and a closed one at least
        // three.
        const std::size_t least = m->closed ? 4 : 3;
        if (v.size() < least)
            return fail(other(UserText("The multiline has too few vertices to delete one.")));
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            // The strict comparison keeps the earlier vertex when two are equally near.
            if (v[i].p.xy().dist(point) < v[nearest].p.xy().dist(point)) nearest = i;
        }
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(nearest));
        // The segment that now spans the gap starts afresh.
        if (nearest > 0) {
            // After the erase the vertex before the gap is still at nearest - 1. Its breaks were
            // measured along a segment that no longer exists.
            v[nearest - 1].cuts.clear();
        } else if (m->closed) {
            // With the first vertex gone, it is the closing segment, from the last vertex to the
            // new first one, that has changed.
            v.back().cuts.clear();
        } else {
            v.front().cuts.clear();
        }
    }
    return store(session, handle, *m);
}

EngineResult<void> mledit_cut(Session& session, Tool tool, Handle handle, Vec2 p1, Vec2 p2) {
    if (tool != Tool::CS && tool != Tool::CA && tool != Tool::WA)
        return fail(other(UserText("*Invalid selection*")));
    auto m = mline_of(session, handle);
    if (!m) return fail(m.error());
    // The first point alone chooses the segment. The second is projected onto the same segment
    // however far away it lies, so a cut does not reach across a vertex.
    const auto s = nearest_seg(*m, p1);
    if (!s) return fail(other(UserText("*Invalid selection*")));
    const Frame frame(*m);
    std::vector<std::optional<ElementLine>> lines;
    for (std::size_t e = 0; e < frame.offsets.size(); ++e) lines.push_back(frame.line(*m, *s, e));

    if (tool == Tool::CS) {
        // CS breaks one element, the one whose line on this segment is nearest to the first point;
        // on equal distances the lower index wins.
        std::optional<std::size_t> nearest;
        double best = 0.0;
        for (std::size_t e = 0; e < lines.size(); ++e) {
            if (!lines[e]) continue;
            const double d = dist_to(*lines[e], p1);
            if (!nearest || d < best) {
                nearest = e;
                best = d;
            }
        }
        if (!nearest) return fail(other(UserText("*Invalid selection*")));
        const ElementLine& l = *lines[*nearest];
        // Both positions are clamped to the line: on one 10 long, points projecting to 3 and 14
        // give a break from 3 to 10. Two points that project to the same place add no break.
        add_cut(m->vertices, *s, *nearest, project(l, p1), project(l, p2));
    } else if (tool == Tool::CA) {
        for (std::size_t e = 0; e < lines.size(); ++e) {
            // The points are projected onto each line separately, because breaks count from that
            // line's own start and mitred corners shift the starts.
            if (lines[e])
                add_cut(m->vertices, *s, e, project(*lines[e], p1), project(*lines[e], p2));
        }
    } else {
        // Weld: what of each break lies between the two points goes.
        std::vector<MLineCut> remaining;
        for (const MLineCut& c : m->vertices[*s].cuts) {
            // A break that names an element the multiline does not have is dropped here, not
            // carried over.
            if (c.element >= lines.size() || !lines[c.element]) continue;
            const ElementLine& l = *lines[c.element];
            const double w1 = std::min(project(l, p1), project(l, p2));
            const double w2 = std::max(project(l, p1), project(l, p2));
            const double c1 = std::min(c.start, c.end), c2 = std::max(c.start, c.end);
            // The part of the break before the weld stays, and the next line keeps the part after
            // it. A break from 2 to 8 welded from 4 to 6 leaves 2 to 4 and 6 to 8; welded from 0
            // to 10 it disappears, and from 0 to 1 it stays whole.
            if (w1 > c1) remaining.push_back(MLineCut{c.element, c1, std::min(c2, w1)});
            if (c2 > w2) remaining.push_back(MLineCut{c.element, std::max(c1, w2), c2});
        }
        m->vertices[*s].cuts = std::move(remaining);
    }
    return store(session, handle, *m);
}

// ---- JSON ----

EngineResult<JsonValue> run_mledit(Session& session, const json& args) {
    std::optional<Tool> tool;
    // A missing tool and a text that names none end in the same error.
    if (const auto t = str_param(args, "tool")) tool = tool_of(*t);
    if (!tool)
        return fail(bad(kMledit, "`tool` must be one of CC OC MC CT OT MT CJ AV DV CS CA WA"));

    // Each branch reads and checks its own arguments before it edits anything, so a missing point
    // or handle leaves the drawing as it was.
    EngineResult<void> done;
    if (is_vertex_tool(*tool)) {
        auto h = handle_req(args, "handle");
        if (!h) return fail(h.error());
        auto p = point_req(kMledit, args, "point");
        if (!p) return fail(p.error());
        done = mledit_vertex(session, *tool, *h, *p);
    } else if (!is_pair_tool(*tool)) {
        auto h = handle_req(args, "handle");
        if (!h) return fail(h.error());
        auto p1 = point_req(kMledit, args, "p1");
        if (!p1) return fail(p1.error());
        auto p2 = point_req(kMledit, args, "p2");
        if (!p2) return fail(p2.error());
        done = mledit_cut(session, *tool, *h, *p1, *p2);
    } else {
        auto first = handle_req(args, "first");
        if (!first) return fail(first.error());
        auto p1 = point_req(kMledit, args, "p1");
        if (!p1) return fail(p1.error());
        auto second = handle_req(args, "second");
        if (!second) return fail(second.error());
        auto p2 = point_req(kMledit, args, "p2");
        if (!p2) return fail(p2.error());
        done = mledit_pair(session, *tool, *first, *second, *p1, *p2);
    }
    if (!done) return fail(done.error());
    return JsonValue(json(nullptr));
}

// ---- The typed command ----

EngineResult<std::unique_ptr<Interactive>> start_mledit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<MleditM>());
}

Prompt MleditM::prompt(const Session&) {
    if (!tool) {
        std::vector<std::string> codes;
        for (const ToolName& n : kTools) codes.emplace_back(n.code);
        return Prompt::make("Enter mline editing option", {.enter = true}).kw(std::move(codes));
    }
    constexpr Accept kPick{.point = true, .enter = true};
    const bool pair = is_pair_tool(*tool);
    // Vertex tools need one pick per edit and do not store a first one, so they show this prompt
    // throughout.
    if (!first_pick || is_vertex_tool(*tool))
        return Prompt::make(pair ? "Select first mline" : "Select mline", kPick);
    if (pair) return Prompt::make("Select second mline", kPick).kw({"Undo"});
    Prompt p = Prompt::make("Select second point", kPick).kw({"Undo"});
    // Only the cut tools set a base point, since both of their points lie on one multiline.
    p.base = first_pick->second;
    return p;
}

EngineResult<Step> MleditM::input(Session& session, Input in) {
    if (!tool) {
        std::optional<std::string_view> word;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) word = t->text;
        if (word) {
            // An unknown word leaves `tool` empty, so the option prompt stands and another code
            // can be typed. Once set, the tool stays for the rest of the command.
            tool = tool_of(*word);
            if (!tool) return fail(other(UserText("Enter one of CC OC MC CT OT MT CJ AV DV CS CA WA.")));
            return Step::Continue;
        }
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&in.v)) return pick(session, p->p);
    // Undo forgets a pending first pick and nothing else; edits already made stay in the drawing.
    if (const auto* k = std::get_if<Input::Keyword>(&in.v); k && k->text == "Undo") {
        first_pick.reset();
        return Step::Continue;
    }
    // Enter after a tool was chosen ends the command as done, because each edit was stored when it
    // was picked. Before that, it counts as cancelled.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    return Step::Continue;
}

EngineResult<Step> MleditM::pick(Session& session, Vec2 point) {
    // Reads `tool` without a check: input calls this only once a tool is set. The second point of
    // a cut is handled before the entity lookup, so it may lie on empty space.
    const bool cut_second = first_pick && !is_pair_tool(*tool) && !is_vertex_tool(*tool);
    if (cut_second) {
        // The second point of a cut picks no entity.
        if (auto r = mledit_cut(session, *tool, first_pick->first, first_pick->second, point); !r)
            return fail(r.error());
        first_pick.reset();
        return Step::Continue;
    }
    const auto picked = curves::pick_at(session, point);
    if (!picked) return fail(other(UserText("Select a multiline.")));
    // Checked before the pick is remembered, so a line or circle is refused at the first click and
    // not after the second.
    if (auto m = mline_of(session, *picked); !m) return fail(m.error());
    if (is_vertex_tool(*tool)) {
        if (auto r = mledit_vertex(session, *tool, *picked, point); !r) return fail(r.error());
        return Step::Continue;
    }
    if (!first_pick) {
        first_pick = std::pair{*picked, point};
        return Step::Continue;
    }
    // An error returns before the reset, so the first pick is kept and another second multiline
    // can be chosen. After a success both picks start over with the same tool.
    if (auto r = mledit_pair(session, *tool, first_pick->first, *picked, first_pick->second, point);
        !r)
        return fail(r.error());
    first_pick.reset();
    return Step::Continue;
}

} // namespace zendral_engine::cmd::mline
