// PEDIT's vertex editor: a current vertex walked along the polyline and
// marked on the canvas, and the moves, inserts, widths, straightening, breaks
// and tangent directions made at it. Every change takes one snapshot, so the
// main menu's Undo takes each back on its own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "../pedit_machine.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "cmd/objectedit/pedit_vertex.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

constexpr std::string_view kVertexInvalidKeyword = "Invalid option keyword.";
constexpr std::string_view kVertexBadWidth = "Requires a non-negative width.";

// JSON has no notation for NaN or infinity, so such a coordinate goes into the arguments as null
// and a finite one as a number.
json vertex_number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// Both ends sit at z = 0, since the marker and the rubber band are drawn in the plan.
zendral_model::EntityKind vertex_line(Vec2 a, Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// The last vertex index of the target after a change that removed vertices.
std::size_t vertex_last(const std::optional<zendral_model::LwPolyline>& p) {
    // Gives 0 when the polyline is gone or empty, as a size of 0 minus 1 would wrap round to a
    // huge index.
    return p && !p->vertices.empty() ? p->vertices.size() - 1 : 0;
}

} // namespace

// Never returns 0. The callers step their marks modulo this count, and a missing or empty polyline
// would otherwise have them divide by zero.
std::size_t PeditM::vertex_count(const Session& session) const {
    const std::optional<zendral_model::LwPolyline> p = poly(session);
    return p && !p->vertices.empty() ? p->vertices.size() : 1;
}

// The default shown for each state has to agree with what Enter does in that state. "N" stands for
// stepping to the next vertex in vertex_input and mark_input, and the ending width defaults to the
// starting one.
Prompt PeditM::vertex_prompt(const Session& session) const {
    constexpr Accept kEnterOnly{.enter = true};
    switch (state) {
    case PeditState::MoveVertex:
        return Prompt::make("Specify new location for marked vertex",
                            {.point = true, .enter = true});
    case PeditState::InsertVertex:
        return Prompt::make("Specify location for new vertex", {.point = true, .enter = true});
    case PeditState::StartWidth:
        return Prompt::make("Specify starting width for next segment",
                            {.number = true, .enter = true});
    case PeditState::EndWidth: {
        char text[64];
        // Only the text is rounded. With a start width of 0.123456 the prompt offers 0.1235, but
        // Enter in the EndWidth state uses the full 0.123456.
        std::snprintf(text, sizeof text, "%.4f", start_width);
        return Prompt::make("Specify ending width for next segment",
                            {.number = true, .enter = true})
            .with_default(text);
    }
    case PeditState::SecondMark:
        return Prompt::make("Enter an option", kEnterOnly)
            .kw({"Next", "Previous", "Go", "eXit"})
            .with_default("N");
    case PeditState::TangentDirection: {
        Prompt p = Prompt::make("Specify direction of vertex tangent",
                                {.point = true, .number = true, .enter = true});
        // The base point is set only while the current index still names a vertex; otherwise the
        // prompt goes out without one.
        if (auto poly_now = poly(session); poly_now && current < poly_now->vertices.size())
            p.base = poly_now->vertices[current].p;
        return p;
    }
    default:
        return Prompt::make("Enter a vertex editing option", kEnterOnly)
            .kw({"Next", "Previous", "Break", "Insert", "Move", "Regen", "Straighten", "Tangent",
                 "Width", "eXit"})
            .with_default("N");
    }
}

// Handles one reply according to the state left by the previous one. A failed reply returns before
// the state is changed, so the next input is read as an answer to the same question. The
// sub-states lead back to VertexOption once their edit is made or called off.
EngineResult<Step> PeditM::vertex_input(Session& session, const Input& in) {
    const std::size_t n = vertex_count(session);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    switch (state) {
    case PeditState::MoveVertex:
    case PeditState::InsertVertex: {
        const auto* point = std::get_if<Input::Point>(&in.v);
        // Whatever is not a point, Enter included, leaves the polyline alone and goes back to the
        // options.
        if (point == nullptr) {
            state = PeditState::VertexOption;
            return Step::Continue;
        }
        // Read before the state is reset below, because both the arguments and the step to the new
        // vertex depend on it.
        const bool insert = state == PeditState::InsertVertex;
        // Two numbers in braces become a JSON array, so "to" holds [x, y]; the outer braces make
        // an object because each pair starts with a string.
        const json args{{"action", insert ? "insert" : "move"},
                        {"index", current},
                        {"to", {vertex_number(point->p.x), vertex_number(point->p.y)}}};
        // The edit comes before any change to the marks or the state, so a refusal leaves the user
        // at the same vertex and the same prompt.
        if (auto r = apply(session, "vertex", args); !r) return fail(r.error());
        // The new vertex becomes the current one.
        if (insert) ++current;
        state = PeditState::VertexOption;
        return Step::Continue;
    }
    case PeditState::StartWidth: {
        const auto* text = std::get_if<Input::Text>(&in.v);
        if (text == nullptr) {
            state = PeditState::VertexOption;
            return Step::Continue;
        }
        const std::optional<double> width = pedit_width_text(text->text);
        if (!width) return fail(other(kVertexBadWidth));
        // Kept in the machine between two replies: nothing is applied to the polyline until the
        // ending width has been given too.
        start_width = *width;
        state = PeditState::EndWidth;
        return Step::Continue;
    }
    case PeditState::EndWidth: {
        // A reply without text takes the starting width for both ends. After a start of 2, Enter
        // gives a segment from 2 to 2, while the text 5 gives a taper from 2 to 5.
        double end = start_width;
        if (const auto* text = std::get_if<Input::Text>(&in.v)) {
            const std::optional<double> width = pedit_width_text(text->text);
            if (!width) return fail(other(kVertexBadWidth));
            end = *width;
        }
        const json args{{"action", "width"},
                        {"index", current},
                        {"startWidth", start_width},
                        {"endWidth", end}};
        if (auto r = apply(session, "vertex", args); !r) return fail(r.error());
        state = PeditState::VertexOption;
        return Step::Continue;
    }
    case PeditState::SecondMark:
        return mark_input(session, in);
    case PeditState::TangentDirection:
        return tangent_input(session, in);
    default:
        break;
    }

    // VertexOption.
    if (enter) {
        // Enter accepts the default, Next, and wraps round: with 5 vertices, index 4 is followed
        // by 0.
        current = (current + 1) % n;
        return Step::Continue;
    }
    const std::optional<std::string> word = pedit_reply_word(in);
    if (!word || word->empty()) return Step::Continue; // a point, a selection
    const std::string& w = *word;
    const auto is = [&w](std::string_view letter, std::string_view full) {
        return w == letter || w == full;
    };
    if (is("n", "next")) {
        current = (current + 1) % n;
    } else if (is("p", "previous")) {
        // The indices are unsigned, so n is added before 1 is taken off. At index 0 of 5 vertices
        // this gives (0 + 5 - 1) % 5 = 4.
        current = (current + n - 1) % n;
    } else if (is("b", "break") || is("s", "straighten")) {
        // Only four words reach this branch, and their first letter is enough to tell Break from
        // Straighten. mark_input reads the flag when Go is given.
        breaking = w.front() == 'b';
        // The second mark starts on the current vertex, so an immediate Go passes the same index
        // twice.
        second_mark = current;
        state = PeditState::SecondMark;
    } else if (is("i", "insert")) {
        state = PeditState::InsertVertex;
    } else if (is("m", "move")) {
        state = PeditState::MoveVertex;
    } else if (is("t", "tangent")) {
        state = PeditState::TangentDirection;
    } else if (is("w", "width")) {
        state = PeditState::StartWidth;
    } else if (is("r", "regen")) {
        // The marker is drawn afresh with every frame.
    } else if (is("x", "exit")) {
        state = PeditState::MainOption;
    } else {
        return fail(other(kVertexInvalidKeyword));
    }
    return Step::Continue;
}

// Moves only the second mark while the current vertex stays as the other end. Exit drops the mark
// without an edit, and Go carries out Break or Straighten, as chosen in vertex_input.
EngineResult<Step> PeditM::mark_input(Session& session, const Input& in) {
    const std::size_t n = vertex_count(session);
    if (std::holds_alternative<Input::Enter>(in.v)) {
        second_mark = (second_mark + 1) % n;
        return Step::Continue;
    }
    const std::optional<std::string> word = pedit_reply_word(in);
    if (!word || word->empty()) return Step::Continue;
    const std::string& w = *word;
    if (w == "n" || w == "next") {
        second_mark = (second_mark + 1) % n;
        return Step::Continue;
    }
    if (w == "p" || w == "previous") {
        second_mark = (second_mark + n - 1) % n;
        return Step::Continue;
    }
    if (w == "x" || w == "exit") {
        state = PeditState::VertexOption;
        return Step::Continue;
    }
    if (w != "g" && w != "go") return fail(other(kVertexInvalidKeyword));

    if (!breaking) {
        const json args{{"action", "straighten"}, {"index", current}, {"index2", second_mark}};
        if (auto r = apply(session, "vertex", args); !r) return fail(r.error());
        // The edit may have removed vertices, so the lower mark is taken and held to the last
        // index left. With marks at 4 and 1 and a last index of 3, the current vertex becomes 1.
        current = std::min({vertex_last(poly(session)), current, second_mark});
        state = PeditState::VertexOption;
        return Step::Continue;
    }

    const std::optional<zendral_model::LwPolyline> p = poly(session);
    if (!target || !p) return fail(other(UserText("No polyline.")));
    // Break does its own snapshot instead of going through apply, because the pieces it makes must
    // be recorded with it. The earlier size lets a failed break drop the snapshot again, so that
    // Undo has no empty step.
    const std::size_t before = snapshots.size();
    snapshot(session);
    // The first entry of the result is left out of the split record below, which holds only the
    // pieces after it. The result must therefore have at least one entry.
    auto made = pedit_vertex::break_poly(session, *target, *p, current, second_mark);
    if (!made) {
        snapshots.resize(before);
        return fail(made.error());
    }
    // Undo deletes the added pieces when it pops this Break's snapshot.
    splits.push_back(PeditSplit{snapshots.size(), {made->begin() + 1, made->end()}});
    current = std::min({vertex_last(poly(session)), current, second_mark});
    state = PeditState::VertexOption;
    return Step::Continue;
}

EngineResult<Step> PeditM::tangent_input(Session& session, const Input& in) {
    const std::optional<zendral_model::LwPolyline> p = poly(session);
    // Checked before the reply is looked at, because the position of the vertex is read straight
    // after.
    if (!p || current >= p->vertices.size()) return fail(other(UserText("No vertex.")));
    const Vec2 at = p->vertices[current].p;

    Vec2 d;
    if (std::holds_alternative<Input::Enter>(in.v)) {
        state = PeditState::VertexOption;
        return Step::Continue;
    }
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        d = point->p - at;
    } else if (const auto* text = std::get_if<Input::Text>(&in.v)) {
        // The text is read under the session's angle settings, and the result goes to cos and sin,
        // so it must be in radians.
        const std::optional<double> a = session.angle_settings().direction(text->text);
        if (!a || !std::isfinite(*a)) return fail(other(UserText("Requires a point or an angle.")));
        d = Vec2{std::cos(*a), std::sin(*a)};
    } else {
        // Other kinds of input are passed over and the question stays open.
        return Step::Continue;
    }
    // A vertex at (1, 1) and a point at (4, 5) give d = (3, 4) and a length of 5, stored as the
    // direction (0.6, 0.8).
    const double length = d.len();
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(length > 1e-12)) return fail(other(UserText("Specify a point away from the vertex.")));
    // One tangent a position: a new one replaces the old.
    std::erase_if(vertex_tangents,
                  [at](const PeditTangent& t) { return t.point.dist(at) <= 1e-9; });
    vertex_tangents.push_back(PeditTangent{at, length <= 1e-9 ? Vec2{0.0, 0.0} : d / length});
    state = PeditState::VertexOption;
    return Step::Continue;
}

// Builds loose entities for display and leaves the drawing alone. The result is empty when the
// current index names no vertex.
std::vector<zendral_model::Entity> PeditM::vertex_preview(const Session& session,
                                                          Vec2 cursor) const {
    std::vector<zendral_model::Entity> out;
    const std::optional<zendral_model::LwPolyline> p = poly(session);
    if (!p || current >= p->vertices.size()) return out;
    const Vec2 v = p->vertices[current].p;

    // Eight pixels at the current zoom.
    double view_height = 10.0;
    if (auto st = session.state()) view_height = (*st)->view().height;
    // Turns pixels into drawing units: a view 100 high on a canvas of 800 pixels gives 8 * 100 /
    // 800 = 1. The lower limit of 1 avoids a division by zero before the canvas has a size.
    const double s = 8.0 * view_height / std::max(session.canvas_size.y, 1.0);

    std::vector<zendral_model::EntityKind> kinds;
    // The size is the reach to each side of the centre, so the whole cross is twice as wide.
    const auto cross = [&kinds, s](Vec2 c) {
        kinds.push_back(vertex_line({c.x - s, c.y - s}, {c.x + s, c.y + s}));
        kinds.push_back(vertex_line({c.x - s, c.y + s}, {c.x + s, c.y - s}));
    };
    cross(v);
    if (state == PeditState::MoveVertex || state == PeditState::InsertVertex ||
        state == PeditState::TangentDirection)
        kinds.push_back(vertex_line(v, cursor));
    // The second mark gets the same cross as the current vertex, so the two coincide until it is
    // moved.
    if (state == PeditState::SecondMark && second_mark < p->vertices.size())
        cross(p->vertices[second_mark].p);

    const zendral_model::Common common = session.current_common();
    for (zendral_model::EntityKind& kind : kinds)
        out.push_back(zendral_model::Entity{{}, common, std::move(kind)});
    return out;
}

} // namespace zendral_engine::cmd::objectedit
