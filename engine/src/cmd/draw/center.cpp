/*
 * Draws centre marks and centre lines for two kinds of caller: the run_ functions, which take JSON
 * arguments, and CenterM, which takes clicks. Both routes end in center_mark or center_line, which
 * read the source entities, work out end points and hand them to add_center_line, the one function
 * here that changes the drawing. The result keeps no link to the circle, arc or lines it was made
 * from. The overhang is read from the header at each call, so a changed setting affects only
 * centre lines drawn afterwards.
 */
#include "cmd/draw/center.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/library.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kCenterLinetype = "CENTER";

// The two ends of a line entity; "Select a line." for any other kind.
EngineResult<std::pair<Vec2, Vec2>> center_line_ends(const Entity& e) {
    const auto* line = e.kind.get<zendral_model::Line>();
    if (line == nullptr) return fail(other(UserText("Select a line.")));
    return std::pair{line->a.xy(), line->b.xy()};
}

// The handle a key of the arguments names, or "`key` is required".
EngineResult<Handle> center_handle_arg(const json& args, std::string_view key) {
    const json* value = member(args, key);
    // A missing key and a value that handle_value cannot read both leave `h` empty, so they give
    // the same error.
    std::optional<Handle> h = value != nullptr ? handle_value(*value) : std::nullopt;
    if (!h) return fail(bad("centerline", "`" + std::string(key) + "` is required"));
    return *h;
}

} // namespace

double center_extension(const Session& session) {
    auto state = session.state();
    if (!state) return 0.12;
    const zendral_model::Header& header = (*state)->drawing->header;
    // A header without MEASUREMENT reads as 0 and so takes the 0.12 default.
    const double fallback = header.i64("MEASUREMENT", 0) == 1 ? 3.5 : 0.12;
    return header.f64("CENTEREXE", fallback);
}

// The inner block ends the first hold on the drawing before add_entity works on the session, and
// the drawing is fetched again afterwards. Keep that order: linetype first, then the line, then
// the line's reference to the linetype by name.
EngineResult<Handle> add_center_line(Session& session, double x1, double y1, double x2, double y2) {
    {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        zendral_model::Drawing& d = **drawing;
        // A linetype of that name in any letter case is used as it is, whatever
        // its dashes.
        if (d.linetype(kCenterLinetype) == nullptr) {
            std::vector<zendral_model::Linetype> standard =
                zendral_model::library::standard_linetypes_for(d);
            // The search wants the exact name, unlike the lookup above. If the standard set has no
            // such entry, nothing is appended and the line still gets the name "CENTER".
            const auto found = std::find_if(
                standard.begin(), standard.end(),
                [](const zendral_model::Linetype& lt) { return lt.name == kCenterLinetype; });
            if (found != standard.end()) d.linetypes.push_back(std::move(*found));
        }
    }
    auto handle = session.add_entity(EntityKind{zendral_model::Line{{x1, y1, 0.0}, {x2, y2, 0.0}}});
    if (!handle) return fail(handle.error());
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    // add_entity is given only the geometry, so the linetype has to be set in a second step
    // through the new handle.
    auto changed = (*drawing)->modify_entity(
        *handle, [](Entity& e) { e.common.linetype = std::string(kCenterLinetype); });
    if (!changed) return fail(EngineError(changed.error()));
    return *handle;
}

EngineResult<std::vector<std::string>> center_mark(Session& session, Handle handle) {
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    Vec2 c;
    double r = 0.0;
    if (const auto* circle = e->kind.get<zendral_model::Circle>()) {
        c = circle->center.xy();
        r = circle->radius;
    } else if (const auto* arc = e->kind.get<zendral_model::Arc>()) {
        // An arc is marked as its whole circle.
        c = arc->center.xy();
        r = arc->radius;
    } else {
        return fail(other(UserText("Select a circle or arc.")));
    }
    // Half the length of each arm. A circle of radius 5 at (10, 10) with an extension of 0.12
    // gives h = 5.12, so the horizontal line runs from (4.88, 10) to (15.12, 10).
    const double h = r + center_extension(session);
    auto across = add_center_line(session, c.x - h, c.y, c.x + h, c.y);
    if (!across) return fail(across.error());
    auto up = add_center_line(session, c.x, c.y - h, c.x, c.y + h);
    if (!up) return fail(up.error());
    return std::vector<std::string>{across->hex(), up->hex()};
}

// Both entities are read and checked to be lines before anything is added, so a wrong kind leaves
// the drawing as it was.
EngineResult<Handle> center_line(Session& session, Handle first, Handle second) {
    auto a_entity = curves::entity(session, first);
    if (!a_entity) return fail(a_entity.error());
    auto a = center_line_ends(*a_entity);
    if (!a) return fail(a.error());
    auto b_entity = curves::entity(session, second);
    if (!b_entity) return fail(b_entity.error());
    auto b = center_line_ends(*b_entity);
    if (!b) return fail(b.error());

    const auto [a0, a1] = *a;
    auto [b0, b1] = *b;
    // Lines drawn in opposite directions are paired end to end the other way.
    if ((a1 - a0).dot(b1 - b0) < 0.0) std::swap(b0, b1);
    const Vec2 m1 = a0.mid(b0);
    const Vec2 m2 = a1.mid(b1);
    const Vec2 u = (m2 - m1).unit();
    // After the swap the two directions never oppose each other, so their sum vanishes only when
    // both lines have practically no length.
    if (u == Vec2{}) return fail(other(UserText("The lines do not define a center line.")));
    const double e = center_extension(session);
    const Vec2 from = m1 - u * e;
    const Vec2 to = m2 + u * e;
    return add_center_line(session, from.x, from.y, to.x, to.y);
}

// Targets are marked in order and their handles gathered in one flat list. The first target that
// fails ends the loop, and its error is returned in place of the handles collected so far.
EngineResult<JsonValue> run_centermark(Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    auto targets_found = targets(args, selection);
    if (!targets_found) return fail(targets_found.error());
    if (targets_found->empty()) return fail(bad("centermark", "`handle` or `handles` is required"));
    json handles = json::array();
    for (const Handle h : *targets_found) {
        auto lines = center_mark(session, h);
        if (!lines) return fail(lines.error());
        for (std::string& text : *lines) handles.push_back(std::move(text));
    }
    return JsonValue(json{{"handles", std::move(handles)}});
}

EngineResult<JsonValue> run_centerline(Session& session, const json& args) {
    auto h1 = center_handle_arg(args, "h1");
    if (!h1) return fail(h1.error());
    auto h2 = center_handle_arg(args, "h2");
    if (!h2) return fail(h2.error());
    auto line = center_line(session, *h1, *h2);
    if (!line) return fail(line.error());
    return added(*line);
}

// The machine works from clicks alone, so an earlier selection is dropped here, whereas
// run_centermark takes it as its targets.
EngineResult<Step> CenterM::begin(Session& session) {
    session.set_selection({});
    return Step::Continue;
}

Prompt CenterM::prompt(const Session&) {
    const Accept accept{.point = true, .enter = true};
    if (mark) return Prompt::make("Select circle or arc to add center mark", accept);
    return Prompt::make(first ? "Select second line" : "Select first line", accept);
}

// Enter ends the command at any point, and input that is neither Enter nor a point is ignored.
// Mark mode keeps returning Continue, so it goes on until Enter; line mode finishes by itself
// after the second good pick. A failed pick returns an error without changing `first`.
EngineResult<Step> CenterM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* pt = std::get_if<Input::Point>(&in.v);
    if (pt == nullptr) return Step::Continue;
    const std::optional<Handle> picked = curves::pick_at(session, pt->p);
    if (!picked) return fail(other(UserText("*Invalid selection*")));
    if (mark) {
        auto lines = center_mark(session, *picked);
        if (!lines) return fail(lines.error());
        return Step::Continue;
    }
    if (!first) {
        auto e = curves::entity(session, *picked);
        if (!e) return fail(e.error());
        // center_line would refuse a wrong kind too, but checking here rejects it before the
        // second line is asked for and keeps `first` from holding anything but a line.
        if (e->kind.get<zendral_model::Line>() == nullptr) return fail(other(UserText("Select a line.")));
        first = *picked;
        return Step::Continue;
    }
    auto line = center_line(session, *first, *picked);
    if (!line) return fail(line.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_centermark(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CenterM>(true));
}

EngineResult<std::unique_ptr<Interactive>> start_centerline(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CenterM>(false));
}

} // namespace zendral_engine::cmd::draw2
