// PEDIT's JSON runner and its editing kernel: one option applied to one
// polyline, read afresh from the drawing and written back whole.
#include "zendral_engine/cmd/objectedit/pedit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "cmd/objectedit/pedit_vertex.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit {

using zendral_base::fail;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::LwPolyline;
using json = nlohmann::json;

namespace {

// A vertex is inserted only below this many vertices.
constexpr std::size_t kMaxVertices = 20000;

EngineError pedit_bad(std::string_view message) {
    return bad("pedit", message);
}

enum class PeditOption {
    Close,
    Open,
    Join,
    Width,
    Fit,
    Spline,
    Decurve,
    Reverse,
    Ltypegen,
    Vertex
};

// Takes the full word or its single letter, in lower case only; run_pedit lowers the word
// beforehand. Vertex answers to "e", so "v" gives nothing.
std::optional<PeditOption> option_of(std::string_view word) {
    struct Entry {
        std::string_view name;
        char letter;
        PeditOption option;
    };
    static constexpr std::array<Entry, 10> kOptions{{
        {"close", 'c', PeditOption::Close},
        {"open", 'o', PeditOption::Open},
        {"join", 'j', PeditOption::Join},
        {"width", 'w', PeditOption::Width},
        {"fit", 'f', PeditOption::Fit},
        {"spline", 's', PeditOption::Spline},
        {"decurve", 'd', PeditOption::Decurve},
        {"reverse", 'r', PeditOption::Reverse},
        {"ltypegen", 'l', PeditOption::Ltypegen},
        {"vertex", 'e', PeditOption::Vertex},
    }};
    // The longest name, "ltypegen", has 8 characters, so anything longer cannot match.
    if (word.empty() || word.size() > 8) return std::nullopt;
    for (const Entry& e : kOptions) {
        if (word == e.name || (word.size() == 1 && word[0] == e.letter)) return e.option;
    }
    return std::nullopt;
}

// A JSON integer stored without a fraction and not negative.
std::optional<std::size_t> index_of(const json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::size_t>();
    // The library keeps a number built from a signed C++ integer as signed even when it is not
    // negative, so 3 can arrive in either form. A value such as 3.0 is a float and gives nothing.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(value->get<std::int64_t>());
    return std::nullopt;
}

JsonValue handle_result(Handle h) {
    return JsonValue(json{{"handle", h.hex()}});
}

// The handles to join: `handles2`, else `join`; what is not an array gives
// none, and elements that are not handles are passed over.
std::vector<Handle> join_list(const json& args) {
    const json* list = member(args, "handles2");
    if (!list) list = member(args, "join");
    std::vector<Handle> out;
    if (!list || !list->is_array()) return out;
    for (const json& item : *list) {
        if (auto h = curves::handle_value(item)) out.push_back(*h);
    }
    return out;
}

// The samples per span of a spline fit: SPLINESEGS, 1 when below 2, 64 at most.
unsigned spline_segments(const Session& session) {
    const std::int64_t segs = session.docs[session.current].drawing->header.i64("SPLINESEGS", 8);
    if (segs < 2) return 1;
    return static_cast<unsigned>(std::min<std::int64_t>(segs, 64));
}

// One vertex action on the working polyline. Nothing when the polyline is to
// be stored and {"handle": H} returned; a result when the action has written
// the drawing itself (break).
EngineResult<std::optional<JsonValue>> vertex_action(Session& session, Handle handle,
                                                     LwPolyline& poly, const json& args) {
    const std::optional<std::size_t> index = index_of(member(args, "index"));
    if (!index) return fail(pedit_bad("`index` is required"));
    std::vector<PolyVertex>& v = poly.vertices;
    if (*index >= v.size()) return fail(pedit_bad("vertex index out of range"));
    // Without a usable `index2` the range starts and ends at the same vertex.
    const std::size_t second = index_of(member(args, "index2")).value_or(*index);

    const json* action_value = member(args, "action");
    std::string_view action = "move";
    // A missing action means move, but one that is not a string becomes the empty word, which
    // matches no action and so ends in the error at the bottom instead of moving a vertex.
    if (action_value) {
        if (!action_value->is_string())
            action = "";
        else
            action = action_value->get_ref<const std::string&>();
    }

    if (action == "move" || action == "insert") {
        const std::optional<Vec2> to = point_param(args, "to");
        if (!to) return fail(pedit_bad("`to` ([x, y]) is required"));
        if (action == "move") {
            v[*index].p = *to;
        } else {
            if (v.size() >= kMaxVertices) return fail(pedit_bad("too many vertices"));
            // A bulge belongs to the segment that leaves its vertex. The new vertex splits that
            // segment, and the old arc fits neither half, so both become straight.
            v[*index].bulge = 0.0;
            // The new vertex follows the indexed one: index 1 of 4 puts it at 2 and moves the old
            // 2 and 3 up by one. At the last index of an open polyline it extends the end.
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(*index) + 1, PolyVertex::make(*to));
        }
        return std::optional<JsonValue>{};
    }
    if (action == "straighten") {
        // Edits the working vertices in place; the caller stores them afterwards.
        auto done = pedit_vertex::straighten(v, *index, second);
        if (!done) return fail(done.error());
        return std::optional<JsonValue>{};
    }
    if (action == "break") {
        // The break writes its pieces to the drawing itself, so a result is returned to keep the
        // caller from storing the working polyline over them.
        auto pieces = pedit_vertex::break_poly(session, handle, poly, *index, second);
        if (!pieces) return fail(pieces.error());
        json handles = json::array();
        for (Handle h : *pieces) handles.push_back(h.hex());
        return std::optional<JsonValue>{
            JsonValue(json{{"handle", handle.hex()}, {"handles", handles}})};
    }
    if (action == "width") {
        const double start = std::max(f64_or(args, "startWidth", 0.0), 0.0);
        // The end width falls back to the start width: `startWidth` 2 alone gives an even width of
        // 2. Negative values become 0.
        const double end = std::max(f64_or(args, "endWidth", start), 0.0);
        v[*index].start_width = start;
        v[*index].end_width = end;
        return std::optional<JsonValue>{};
    }
    // Changes nothing; the polyline is stored again as it was read.
    if (action == "regen") return std::optional<JsonValue>{};
    return fail(pedit_bad("action must be move, insert, straighten, break, width or regen"));
}

} // namespace

// Works on a copy of the polyline and stores it once at the end, so an option that fails before
// that store has changed nothing. Join and the vertex break are the exceptions: they write the
// drawing themselves and return from inside the switch.
EngineResult<JsonValue> pedit_apply(Session& session, Handle handle, std::string_view option,
                                    const json& args) {
    auto entity = curves::entity(session, handle);
    if (!entity) return fail(entity.error());
    if (curves::is_locked(session, handle)) return fail(other(UserText("The object is on a locked layer.")));

    // The polyline to edit, in memory until the option stores it.
    LwPolyline poly;
    if (const auto* pl = entity->kind.get<LwPolyline>()) {
        poly = *pl;
    } else if (entity->kind.get<zendral_model::Line>() || entity->kind.get<zendral_model::Arc>()) {
        // Lines and arcs are converted unless `convert` is exactly false; a missing value or one
        // of another type counts as consent.
        if (const json* convert = member(args, "convert");
            convert && convert->is_boolean() && !convert->get<bool>())
            return fail(other(UserText("Object selected is not a polyline.")));
        std::optional<LwPolyline> converted = as_lwpoly(entity->kind);
        if (!converted) return fail(other(UserText("Cannot convert.")));
        poly = std::move(*converted);
    } else {
        return fail(other(UserText("Object selected is not a polyline.")));
    }

    // Looked up before anything is written, so an unknown option cannot leave a line or an arc
    // converted.
    const std::optional<PeditOption> chosen = option_of(option);
    if (!chosen) return fail(pedit_bad("unknown option"));

    // A spline-fit polyline read from a file keeps its frame, and a
    // curve-fit one which of its vertices the fit added: Fit, Spline and
    // Decurve start from the vertices the user placed, not from those the
    // fit made.
    const bool framed = poly.framed();
    // Read before the switch, because the cases below replace the vertices and clear the lists
    // these answers come from.
    const bool fitted = poly.curve_fitted();
    const std::vector<PolyVertex> source = poly.placed_vertices();

    switch (*chosen) {
    case PeditOption::Close:
        // With fewer than two vertices there is no closing segment, so the polyline is stored as
        // it was and no error is raised.
        if (poly.vertices.size() >= 2) poly.closed = true;
        break;
    case PeditOption::Open:
        poly.closed = false;
        break;
    // pedit_join reads its target from the drawing by handle, so the working polyline has to be
    // stored before the call. The joined polyline is written there too, and storing `poly` again
    // would be wrong since it has been moved from.
    case PeditOption::Join: {
        // A line or an arc becomes the polyline the pieces join.
        auto stored = set_kind(session, handle, EntityKind{std::move(poly)});
        if (!stored) return fail(stored.error());
        const std::vector<Handle> others = join_list(args);
        const double fuzz = f64_or(args, "fuzz", 0.0);
        auto joined = pedit_join(session, handle, others, fuzz);
        if (!joined) return fail(joined.error());
        return JsonValue(json{{"handle", handle.hex()}, {"joined", *joined}});
    }
    case PeditOption::Width: {
        const json* w = member(args, "width");
        // Zero is a valid width; a missing, non-numeric, infinite or negative one is refused
        // before any vertex is touched.
        if (!w || !w->is_number() || !std::isfinite(w->get<double>()))
            return fail(pedit_bad("`width` (number) is required"));
        const double width = w->get<double>();
        if (width < 0.0) return fail(pedit_bad("width must be non-negative"));
        poly.const_width = width;
        // Widths of single vertices are cleared, in the frame as well, so that the constant width
        // is the only one left.
        for (PolyVertex& v : poly.vertices) v.start_width = v.end_width = 0.0;
        for (PolyVertex& v : poly.frame) v.start_width = v.end_width = 0.0;
        if (framed || fitted) poly.tie_frame();
        break;
    }
    case PeditOption::Fit: {
        // Tangents are matched by index to the placed vertices, not to those an earlier fit added,
        // hence the size of `source`.
        auto tangents = pedit_vertex::tangent_param(args, source.size());
        if (!tangents) return fail(tangents.error());
        poly.vertices = fit_vertices(source, poly.closed, *tangents);
        // The frame and the fit marks describe the vertices just replaced, so they must not
        // outlive them.
        poly.frame.clear();
        poly.curve_fit.clear();
        break;
    }
    case PeditOption::Spline:
        poly.vertices = spline_vertices(source, poly.closed, spline_segments(session));
        poly.curve_fit.clear();
        if (framed) poly.tie_frame();
        break;
    case PeditOption::Decurve:
        // A fitted or framed polyline goes back to its placed vertices; a plain one keeps its
        // vertices and loses only its bulges.
        if (framed || fitted) poly.vertices = source;
        for (PolyVertex& v : poly.vertices) v.bulge = 0.0;
        poly.frame.clear();
        poly.curve_fit.clear();
        poly.curve_type = 0;
        break;
    case PeditOption::Reverse:
        poly = curves::reverse_polyline(poly);
        break;
    case PeditOption::Ltypegen: {
        const json* on = member(args, "on");
        // A boolean `on` sets the flag; without one the flag is toggled, so running the option
        // twice restores it.
        poly.plinegen = on && on->is_boolean() ? on->get<bool>() : !poly.plinegen;
        break;
    }
    case PeditOption::Vertex: {
        auto done = vertex_action(session, handle, poly, args);
        if (!done) return fail(done.error());
        // Only break yields a value here. The other actions fall through to the common store
        // below.
        if (*done) return std::move(**done);
        break;
    }
    }

    auto stored = set_kind(session, handle, EntityKind{std::move(poly)});
    if (!stored) return fail(stored.error());
    return handle_result(handle);
}

EngineResult<JsonValue> run_pedit(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(pedit_bad("`handle` is required"));
    const json* option = member(args, "option");
    if (!option || !option->is_string()) return fail(pedit_bad("`option` is required"));
    // Lowered once for all targets, since option_of compares exactly.
    const std::string word = zendral_base::utf8::ascii_lower(option->get_ref<const std::string&>());

    std::vector<JsonValue> results;
    // Targets are handled one after another with the same arguments, and the first failure ends
    // the run with its error.
    for (Handle h : *handles) {
        auto r = pedit_apply(session, h, word, args);
        if (!r) return fail(r.error());
        results.push_back(std::move(*r));
    }
    // One target returns its result bare; several are wrapped in `results`, in the order of the
    // handles.
    if (results.size() == 1) return std::move(results.front());
    json list = json::array();
    for (const JsonValue& r : results) list.push_back(r.get());
    return JsonValue(json{{"results", std::move(list)}});
}

} // namespace zendral_engine::cmd::objectedit
