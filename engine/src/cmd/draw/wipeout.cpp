/*
 * Turns a polygon into a wipeout entity, or stores the mode in which wipeout frames show. The JSON
 * runner and the typed command share the same helpers: corners pass encloses_area before
 * add_wipeout, polylines go through from_polyline, and modes go through set_frames. WipeoutM
 * starts by collecting corners and may branch off to picking a polyline, followed by the erase
 * question, or to the frames question; neither branch leads back to the corners.
 */
#include "cmd/draw/wipeout.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::LwPolyline;

namespace {

constexpr std::string_view kWipeout = "wipeout";
// Limits corners given as points: run_wipeout refuses a longer list, while the typed command
// ignores further points once it holds this many.
constexpr std::size_t kMaxPoints = 20000;

// The signed area is taken without its sign, so either drawing direction will do. Corners on one
// line, such as (0, 0), (1, 0), (2, 0), sum to zero and are refused, and so is a crossing outline
// whose two halves cancel. NaN fails the comparison and is refused too.
bool encloses_area(const std::vector<Vec2>& corners) {
    return corners.size() >= 3 && std::fabs(zendral_geom::shoelace(corners)) >= 1e-12;
}

// Makes no check of its own; callers run encloses_area first. The corners are taken by value, so a
// caller that still needs its list passes a copy.
EngineResult<Handle> add_wipeout(Session& session, std::vector<Vec2> corners) {
    return session.add_entity(EntityKind{zendral_model::Wipeout{std::move(corners)}});
}

// The polyline's corners as a wipeout; `no_area` is how the road that asked
// refuses a polygon without area (as it refuses such corners given as points).
EngineResult<Handle> from_polyline(Session& session, Handle polyline, bool erase,
                                   const EngineError& no_area) {
    // The checks run from the kind of entity to its shape, and all of them come before the first
    // change to the drawing, so a refused polyline leaves it as it was.
    auto found = curves::entity(session, polyline);
    if (!found) return fail(found.error());
    const auto* pl = found->kind.get<LwPolyline>();
    if (pl == nullptr) return fail(other(UserText("Select a closed polyline.")));
    if (!pl->closed || pl->vertices.size() < 3)
        return fail(other(UserText("The polyline must be closed with at least three vertices.")));
    std::vector<Vec2> corners;
    corners.reserve(pl->vertices.size());
    for (const PolyVertex& v : pl->vertices) {
        // A bulge of zero is a straight piece, and the tolerance lets rounding noise through. The
        // loop covers the last vertex too, whose bulge belongs to the closing piece. One arc
        // refuses the whole polyline.
        if (std::fabs(v.bulge) > 1e-12)
            return fail(other(UserText("Polylines with arc segments cannot be used for wipeouts.")));
        corners.push_back(v.p);
    }
    if (!encloses_area(corners)) return fail(no_area);
    auto added_handle = add_wipeout(session, std::move(corners));
    if (!added_handle) return fail(added_handle.error());
    // The polyline goes last, after its corners were copied and the wipeout was added, so a failed
    // add does not cost the user the source.
    if (erase) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->remove_entity(polyline);
    }
    return *added_handle;
}

} // namespace

// Supplies the wording of the typed command for a polygon without area; run_wipeout calls
// from_polyline directly with its own.
EngineResult<Handle> wipeout_from_polyline(Session& session, Handle polyline, bool erase) {
    return from_polyline(session, polyline, erase, other(UserText("A wipeout needs three or more points enclosing an area.")));
}

EngineResult<std::int64_t> set_frames(Session& session, std::string_view text) {
    // Trimming and lower-casing come first, so " OFF " matches "off" and stores 0.
    const std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    std::int64_t mode = 0;
    if (t == "0" || t == "off") {
        mode = 0;
    } else if (t == "1" || t == "on") {
        mode = 1;
    } else if (t == "2" || t == "d" || t == "display" || t == "display but not plot") {
        mode = 2;
    } else {
        return fail(other(UserText("Frames mode must be ON, OFF or Display.")));
    }
    // Opened for change only after the word was recognised, so an unknown mode does not touch the
    // drawing.
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("WIPEOUTFRAME", zendral_model::HVal::Int{mode});
    return mode;
}

// --- JSON ---

EngineResult<JsonValue> run_wipeout(Session& session, const json& args) {
    // `frames` comes first and excludes the rest: when it is present as a string, `handle` and
    // `points` are not looked at.
    if (const auto frames = str_param(args, "frames")) {
        auto mode = set_frames(session, *frames);
        if (!mode) return fail(mode.error());
        return JsonValue(json{{"WIPEOUTFRAME", *mode}});
    }
    if (const json* h = member(args, "handle")) {
        // A value that does not read as a handle is passed over and `points` gets its turn; a
        // readable handle settles the call, whether it succeeds or fails.
        if (const auto handle = handle_value(*h)) {
            auto made = from_polyline(session, *handle, bool_or(args, "erase", false),
                                      bad(kWipeout, "need 3+ points enclosing an area"));
            if (!made) return fail(made.error());
            return added(*made);
        }
    }
    if (auto corners = points_param(args, "points")) {
        // Too many points and points without area share one message.
        if (corners->size() > kMaxPoints || !encloses_area(*corners))
            return fail(bad(kWipeout, "need 3+ points enclosing an area"));
        auto made = add_wipeout(session, std::move(*corners));
        if (!made) return fail(made.error());
        return added(*made);
    }
    return fail(bad(kWipeout, "`points` (3 or more) or `handle` is required"));
}

// --- The typed command ---

Prompt WipeoutM::prompt(const Session&) {
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kKeywords{.enter = true};
    // The numbers are those of the step field, and input switches on the same ones. The defaults
    // offered here are carried out by the Enter branches there, so the two must change together.
    switch (step) {
    case 0: {
        if (points.empty())
            return Prompt::make("Specify first point", kPoint)
                .kw({"Frames", "Polyline"})
                .with_default("Polyline");
        Prompt p = Prompt::make("Specify next point", kPoint);
        // Offered from the second corner on; input also takes Undo with fewer and does nothing
        // when the list is empty.
        if (points.size() >= 2) p.keywords = {"Undo"};
        p.base = points.back();
        return p;
    }
    case 1:
        return Prompt::make("Select a closed polyline", kPoint);
    case 2:
        return Prompt::make("Erase polyline?", kKeywords).kw({"Yes", "No"}).with_default("No");
    default:
        return Prompt::make("Enter mode", kKeywords)
            .kw({"ON", "OFF", "Display but not plot"})
            .with_default("ON");
    }
}

EngineResult<Step> WipeoutM::input(Session& session, Input in) {
    // The input holds one alternative at a time, so at most one of these pointers is set.
    const auto* point = std::get_if<Input::Point>(&in.v);
    const auto* keyword = std::get_if<Input::Keyword>(&in.v);
    const auto* text = std::get_if<Input::Text>(&in.v);
    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    // A keyword or a typed text; none for other kinds of input.
    const std::string* answer = keyword ? &keyword->text : text ? &text->text : nullptr;

    switch (step) {
    case 0:
        if (point) {
            if (points.size() < kMaxPoints) points.push_back(point->p);
        } else if (keyword) {
            if (keyword->text == "Undo") {
                if (!points.empty()) points.pop_back();
            } else if (keyword->text == "Frames") {
                step = 3;
            } else if (keyword->text == "Polyline") {
                step = 1;
            }
        } else if (enter) {
            // Enter before any corner takes the offered default, Polyline.
            if (points.empty()) {
                step = 1;
                return Step::Continue;
            }
            // The refusal keeps the corners and the step, so the user can add more points or undo
            // some.
            if (!encloses_area(points)) return fail(other(UserText("A wipeout needs three or more points enclosing an area.")));
            // Passes a copy, so the corners survive if adding fails and Enter can be tried again.
            auto made = add_wipeout(session, points);
            if (!made) return fail(made.error());
            return Step::Done;
        }
        return Step::Continue;
    case 1: {
        if (enter) return Step::Cancelled;
        if (!point) return Step::Continue;
        const std::optional<Handle> hit = curves::pick_at(session, point->p);
        if (!hit) return fail(other(UserText("*Invalid selection*")));
        auto found = curves::entity(session, *hit);
        if (!found) return fail(found.error());
        const auto* pl = found->kind.get<LwPolyline>();
        // Tested here so that an open polyline is refused at the pick. Arcs, the vertex count and
        // the area are checked in from_polyline, after the erase question is answered.
        if (pl == nullptr || !pl->closed) return fail(other(UserText("Select a closed polyline.")));
        // Keeps the handle, not the entity; the polyline is looked up again when the wipeout is
        // made.
        source = *hit;
        step = 2;
        return Step::Continue;
    }
    case 2: {
        if (!answer && !enter) return Step::Continue;
        // Only the first letter counts: "Yes" and "y" erase, while any other answer, and Enter,
        // keeps the polyline.
        const bool erase =
            answer && !answer->empty() && (answer->front() == 'y' || answer->front() == 'Y');
        if (!source) return fail(other(UserText("No polyline.")));
        // With erase this makes two changes, adding the wipeout and removing the polyline, so they
        // run together through all_or_nothing.
        auto made =
            all_or_nothing(session, [&] { return wipeout_from_polyline(session, *source, erase); });
        if (!made) return fail(made.error());
        return Step::Done;
    }
    default: {
        if (!answer && !enter) return Step::Continue;
        std::string mode = enter ? std::string("on") : *answer;
        // Shortens any answer starting with d, so the keyword "Display but not plot" and a typed
        // "dis" both reach set_frames as a word it knows. Other answers go on unchanged and may be
        // refused there, which leaves the question open.
        if (!mode.empty() && (mode.front() == 'd' || mode.front() == 'D')) mode = "display";
        auto set = set_frames(session, mode);
        if (!set) return fail(set.error());
        return Step::Done;
    }
    }
}

// Shows the polygon as it would close if the cursor were the next corner. It is a plain closed
// polyline with an empty handle, built for display and not added to the drawing. The other steps
// show nothing.
std::vector<Entity> WipeoutM::preview(const Session& session, Vec2 cursor) {
    if (step != 0 || points.empty()) return {};
    LwPolyline pl;
    for (const Vec2 p : points) pl.vertices.push_back(PolyVertex::make(p));
    pl.vertices.push_back(PolyVertex::make(cursor));
    pl.closed = true;
    return {Entity{{}, session.current_common(), EntityKind{std::move(pl)}}};
}

EngineResult<std::unique_ptr<Interactive>> start_wipeout(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<WipeoutM>());
}

} // namespace zendral_engine::cmd::draw2
