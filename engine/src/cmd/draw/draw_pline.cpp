/*
 * Builds one lightweight polyline, from a JSON vertex list or step by step from typed answers.
 * Each vertex carries the bulge and widths of the segment that leaves it, so adding, undoing or
 * closing a segment edits the vertex before it. The typed command keeps its own vertex list and
 * calls sync() after a change, which makes the drawing's single entity match. Answers are offered
 * first to an open width question, then to an open segment option, and only then read as points or
 * keywords.
 */
#include "cmd/draw/draw_pline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw {

using nlohmann::json;
using pline_opts::PlineAsk;
using zendral_base::fail;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::LwPolyline;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kCommand = "pline";

// Widths are shown with exactly four decimals.
std::string four_decimals(double v) {
    // Also used for the prompt's default, so the echo and the prompt show widths alike.
    return units::format_distance(v, 2, 4);
}

// The bulge sits on the first vertex, which owns the segment; the second only ends it.
EntityKind two_vertex_polyline(Vec2 from, double bulge, Vec2 to) {
    LwPolyline pl;
    pl.vertices = {PolyVertex{from, bulge, 0.0, 0.0}, PolyVertex::make(to)};
    return EntityKind{std::move(pl)};
}

// The vertex an element of the JSON list stands for: a point, or an object
// with a point under `p`; none for anything else.
std::optional<PolyVertex> json_vertex(const json& element) {
    if (const auto p = point_value(element)) return PolyVertex::make(*p);
    if (!element.is_object()) return std::nullopt;
    const auto p = point_param(element, "p");
    if (!p) return std::nullopt;
    return PolyVertex{*p, f64_or(element, "bulge", 0.0), f64_or(element, "startWidth", 0.0),
                      f64_or(element, "endWidth", 0.0)};
}

} // namespace

// --- JSON ---

EngineResult<JsonValue> run_pline(Session& s, const json& args) {
    const json* list = member(args, "vertices");
    // `points` is read only when `vertices` is absent; the two lists are never merged.
    if (list == nullptr) list = member(args, "points");
    std::vector<PolyVertex> vertices;
    if (list != nullptr && list->is_array()) {
        for (const json& element : *list) {
            // Widths are checked before the element is read as a vertex, so a bad width refuses
            // the whole call instead of being skipped like an element that is no point.
            if (element.is_object()) {
                for (std::string_view key : {"startWidth", "endWidth"}) {
                    if (auto w = size_param(kCommand, element, key, true); !w)
                        return fail(w.error());
                }
            }
            if (auto v = json_vertex(element)) vertices.push_back(*v);
        }
    }
    if (vertices.size() < 2) return fail(bad(kCommand, "`vertices` needs at least 2 points"));
    auto width = size_param(kCommand, args, "width", true);
    if (!width) return fail(width.error());
    const json* closed = member(args, "closed");

    LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.const_width = width->value_or(0.0);
    pl.closed = closed != nullptr && closed->is_boolean() && closed->get<bool>();
    auto h = s.add_entity(EntityKind{std::move(pl)});
    if (!h) return fail(h.error());
    return added(*h);
}

// --- Typed ---

Vec2 PlineM::tangent(const std::vector<PolyVertex>& vs) {
    // With no segment yet there is no direction to continue, so a first arc leaves along the
    // positive x axis.
    if (vs.size() < 2) return {1.0, 0.0};
    const PolyVertex& prev = vs[vs.size() - 2];
    const Vec2 last = vs.back().p;
    // The last segment is shaped by the vertex before the last. Without an arc its direction is
    // that of the chord; with one it is at right angles to the radius at the end point, turned
    // round when the arc is run backwards. A vanishing radius gives the zero vector.
    const auto piece = zendral_geom::bulge_to_arc(prev.p, last, prev.bulge);
    if (!piece) return (last - prev.p).unit();
    if (!(piece->arc.radius > 1e-9)) return {};
    const Vec2 along = (last - piece->arc.center).perp().unit();
    return piece->forward ? along : -along;
}

// The angle between the tangent and the chord is half the arc's sweep, and a bulge is the tangent
// of a quarter of the sweep, hence the halving. From (0,0) heading along x, an end at (0,10) is 90
// degrees off, so the sweep is 180 and the bulge is 1, a semicircle; an end at (10,0) gives 0, a
// straight segment.
double PlineM::tangent_bulge(const std::vector<PolyVertex>& vs, Vec2 point) {
    const Vec2 t = tangent(vs);
    const Vec2 d = point - vs.back().p;
    return std::tan(std::atan2(t.cross(d), t.dot(d)) / 2.0);
}

Prompt PlineM::prompt(const Session& s) {
    if (width_step == 1 || width_step == 2) {
        const bool starting = width_step == 1;
        // Widths are stored in full whichever option was used, and halved only for display: a
        // half-width of 2 is kept as 4 and shown as 2.0000.
        const double shown = (starting ? start_width : end_width) / (half ? 2.0 : 1.0);
        return Prompt::make(half ? (starting ? "Specify starting half-width" : "Specify ending half-width")
                                 : (starting ? "Specify starting width" : "Specify ending width"),
                            {.number = true, .enter = true})
            .with_default(four_decimals(shown));
    }
    const Accept accept{.point = true, .enter = true};
    if (vertices.empty()) return Prompt::make("Specify start point", accept);
    const Vec2 last = vertices.back().p;
    // An open option asks its own question, and needs the last vertex and the direction there.
    if (ask) return ask->prompt(s, last, tangent(vertices));
    Prompt p;
    if (arc) {
        p = Prompt::make("Specify endpoint of arc", accept)
                .kw({"Angle", "CEnter", "CLose", "Direction", "Halfwidth", "Line", "Radius",
                     "Second pt", "Undo", "Width"});
    } else if (vertices.size() == 1) {
        p = Prompt::make("Specify next point", accept)
                .kw({"Arc", "Halfwidth", "Length", "Undo", "Width"});
    } else {
        p = Prompt::make("Specify next point", accept)
                .kw({"Arc", "Close", "Halfwidth", "Length", "Undo", "Width"});
    }
    p.base = last;
    return p;
}

EngineResult<void> PlineM::sync(Session& s, bool closed) {
    // A single vertex draws nothing, so undoing back to it takes the entity out. Clearing the
    // handle makes the next segment add a new entity instead of changing a removed one.
    if (vertices.size() <= 1) {
        if (!entity) return {};
        auto drawing = s.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->remove_entity(*entity);
        entity.reset();
        return {};
    }
    LwPolyline pl;
    pl.vertices = vertices;
    pl.closed = closed;
    // One width everywhere is stored once, as the constant width.
    const double w = pl.vertices.front().start_width;
    // The last vertex of an open polyline starts no segment, so its widths don't count. With three
    // vertices, two are examined when open and three when closed.
    const std::size_t examined = closed ? pl.vertices.size() : pl.vertices.size() - 1;
    const bool uniform =
        std::all_of(pl.vertices.begin(), pl.vertices.begin() + examined,
                    [w](const PolyVertex& v) { return v.start_width == w && v.end_width == w; });
    if (uniform) {
        pl.const_width = w;
        // Only the copy is zeroed; the command's own vertices keep their widths for the next
        // comparison.
        for (PolyVertex& v : pl.vertices) v.start_width = v.end_width = 0.0;
    }
    if (entity) {
        auto drawing = s.doc_mut();
        if (!drawing) return fail(drawing.error());
        // Replacing the geometry inside the entity keeps its handle, so the whole run stays one
        // entity.
        auto changed = (*drawing)->modify_entity(
            *entity, [&pl](Entity& e) { e.kind = EntityKind{std::move(pl)}; });
        if (!changed) return fail(EngineError(changed.error()));
        return {};
    }
    auto h = s.add_entity(EntityKind{std::move(pl)});
    if (!h) return fail(h.error());
    entity = *h;
    return {};
}

// Needs at least one vertex. The old last vertex is filled in before the push, which may move the
// storage and leave the reference dangling.
EngineResult<Step> PlineM::append(Session& s, double bulge, Vec2 end) {
    PolyVertex& last = vertices.back();
    last.bulge = bulge;
    last.start_width = start_width;
    last.end_width = end_width;
    // The next segment starts as wide as this one ended: after a taper from 0 to 4, the following
    // one runs at 4 throughout until the widths are changed.
    start_width = end_width;
    vertices.push_back(PolyVertex::make(end));
    // Relative input goes on from the new vertex, however it was given.
    s.last_point = end;
    if (auto r = sync(s, false); !r) return fail(r.error());
    return Step::Continue;
}

// Step 1 asks for the starting width, step 2 for the ending width, and 0 means no question is
// open. A refused answer leaves the step as it was, so the same question is asked again.
EngineResult<Step> PlineM::width_input(const Input& in) {
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto d = units::parse_distance(t->text);
        if (!d || !std::isfinite(*d)) return fail(draw2::other(UserText("Requires a distance.")));
        // Negative distances become 0, and a half-width is doubled to the stored full width.
        const double w = std::max(*d, 0.0) * (half ? 2.0 : 1.0);
        if (width_step == 1) {
            // The ending width is set too, so it becomes the default of the next question and
            // Enter there gives an even width.
            start_width = end_width = w;
            width_step = 2;
        } else {
            end_width = w;
            width_step = 0;
        }
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        if (width_step == 1) {
            end_width = start_width;
            width_step = 2;
        } else {
            width_step = 0;
        }
    } else {
        return fail(draw2::other(UserText("Requires a distance.")));
    }
    return Step::Continue;
}

EngineResult<Step> PlineM::input(Session& s, Input in) {
    if (width_step == 1 || width_step == 2) return width_input(in);

    // While an option is open it receives every answer, Enter included. It replies with a
    // follow-up question, a finished segment or neither, and the last of these just closes the
    // option.
    if (!vertices.empty() && ask) {
        auto outcome = ask->input(s, in, vertices.back().p, tangent(vertices));
        if (!outcome) return fail(outcome.error());
        if (auto* next = std::get_if<PlineAsk>(&*outcome)) {
            ask = *next;
            return Step::Continue;
        }
        ask.reset();
        if (const auto* seg = std::get_if<pline_opts::PlineSegment>(&*outcome))
            return append(s, seg->bulge, seg->end);
        return Step::Continue;
    }

    if (const auto* pt = std::get_if<Input::Point>(&in.v)) {
        if (vertices.empty()) {
            s.echo(UserText("Current line-width is {width}", {{"width", four_decimals(start_width)}}));
            vertices.push_back(PolyVertex::make(pt->p));
            if (auto r = sync(s, false); !r) return fail(r.error());
            return Step::Continue;
        }
        // In arc mode a bare end point is enough, because the arc continues the direction of the
        // previous segment.
        return append(s, arc ? tangent_bulge(vertices, pt->p) : 0.0, pt->p);
    }
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;

    const auto* kw = std::get_if<Input::Keyword>(&in.v);
    if (kw == nullptr) return fail(draw2::other(UserText("Point or option keyword required.")));
    const std::string& word = kw->text;
    if (word == "Arc") {
        arc = true;
        return Step::Continue;
    }
    if (word == "Line") {
        arc = false;
        return Step::Continue;
    }
    if (word == "Width" || word == "Halfwidth") {
        // Remembered for both width questions, which share it for display and for reading the
        // answer.
        half = word == "Halfwidth";
        width_step = 1;
        return Step::Continue;
    }
    if (word == "Undo") {
        if (vertices.empty()) return Step::Continue;
        vertices.pop_back();
        if (!vertices.empty()) {
            // The vertex that is now last has lost its outgoing segment, so that segment's bulge
            // and widths are cleared and only its position is kept.
            vertices.back() = PolyVertex::make(vertices.back().p);
            s.last_point = vertices.back().p;
        }
        if (auto r = sync(s, false); !r) return fail(r.error());
        return Step::Continue;
    }
    // Both spellings arrive here because the arc prompt capitalises two letters, keeping it apart
    // from CEnter.
    if (word == "Close" || word == "CLose") {
        if (!vertices.empty()) {
            PolyVertex& last = vertices.back();
            // The closing segment leaves the last vertex, so its bulge and widths go there and no
            // vertex is added. The tangent depends on the vertex before, so writing this bulge
            // doesn't disturb it.
            if (arc) last.bulge = tangent_bulge(vertices, vertices.front().p);
            last.start_width = start_width;
            last.end_width = end_width;
            start_width = end_width;
        }
        if (auto r = sync(s, true); !r) return fail(r.error());
        return Step::Done;
    }
    // These options build on the last vertex, so before the start point they are refused. Each
    // mode knows only its own words: Length is refused while drawing arcs, and Radius while
    // drawing straight segments.
    if (!vertices.empty()) {
        std::optional<std::uint8_t> option;
        if (arc) {
            if (word == "Angle") option = PlineAsk::kAngle;
            if (word == "CEnter") option = PlineAsk::kCenter;
            if (word == "Direction") option = PlineAsk::kDirection;
            if (word == "Radius") option = PlineAsk::kRadius;
            if (word == "Second pt") option = PlineAsk::kSecond;
        } else if (word == "Length") {
            option = PlineAsk::kLength;
        }
        if (option) {
            ask = PlineAsk::at(*option);
            return Step::Continue;
        }
    }
    return fail(draw2::other(UserText("Point or option keyword required.")));
}

std::vector<Entity> PlineM::preview(const Session& s, Vec2 cursor) {
    if (vertices.empty()) return {};
    const Vec2 last = vertices.back().p;
    std::optional<EntityKind> kind;
    // An open option decides the shape by itself and may have none for this cursor, in which case
    // nothing is shown. The straight band is a plain line and shows no width.
    if (ask) {
        if (auto seg = ask->segment_at(last, tangent(vertices), cursor))
            kind = two_vertex_polyline(last, seg->bulge, seg->end);
    } else if (arc) {
        kind = two_vertex_polyline(last, tangent_bulge(vertices, cursor), cursor);
    } else {
        kind = EntityKind{zendral_model::Line{{last.x, last.y, 0.0}, {cursor.x, cursor.y, 0.0}}};
    }
    if (!kind) return {};
    return {Entity{{}, s.current_common(), std::move(*kind)}};
}

EngineResult<std::unique_ptr<Interactive>> start_pline(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PlineM>());
}

} // namespace zendral_engine::cmd::draw
