// FILLET and CHAMFER called with JSON arguments: one corner between two
// objects, or every corner of one polyline.
#include <cmath>

#include <nlohmann/json.hpp>

#include "cmd/modify/fillet.hpp"
#include "fillet_detail.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_geom::Vec2;

namespace {

// Turns one set of JSON arguments into a single fillet or chamfer and reports what it made. Both
// commands take the polyline form when `polyline` is the boolean true, and otherwise the pair
// form, which needs `h1` and `h2`. Sizes left out of the arguments are read from the drawing's
// header, and nothing here writes them back. The first argument that fails its check ends the
// command, before the shared corner functions are called.
constexpr double kDegree = 0.017453292519943295;

bool non_empty_object(const json& args) {
    return args.is_object() && !args.empty();
}

std::optional<Handle> handle_at(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v ? handle_value(*v) : std::nullopt;
}

// The polyline of the Polyline form: `handle`, else `h1`.
EngineResult<Handle> polyline_handle(std::string_view cmd, const json& args) {
    // A `handle` that is missing or that handle_value does not take falls through to `h1`, so a
    // caller may name the polyline by either key.
    if (auto h = handle_at(args, "handle")) return *h;
    if (auto h = handle_at(args, "h1")) return *h;
    return fail(bad(cmd, "`handle` (polyline) is required"));
}

struct Pair {
    Handle h1, h2;
    Vec2 p1, p2;
    bool trim = true;
};

EngineResult<Pair> pair_args(std::string_view cmd, const json& args) {
    Pair out;
    auto h1 = handle_at(args, "h1");
    if (!h1) return fail(bad(cmd, "`h1` is required"));
    auto h2 = handle_at(args, "h2");
    if (!h2) return fail(bad(cmd, "`h2` is required"));
    out.h1 = *h1;
    out.h2 = *h2;
    // Missing pick points become a default Vec2 instead of an error, so a caller who cares which
    // side or segment is meant has to pass them.
    out.p1 = point_param(args, "p1").value_or(Vec2{});
    out.p2 = point_param(args, "p2").value_or(Vec2{});
    // Trimming is on unless the caller turns it off; the drawing's own trim mode is not consulted
    // here, unlike in the typed command.
    out.trim = bool_or(args, "trim", true);
    return out;
}

// Gives 0.0 both when there is no document and when the header lacks the name, so callers that
// must tell these apart test has_document first.
double header_real(const Session& session, std::string_view name) {
    auto state = session.state();
    return state ? (*state)->drawing->header.f64(name, 0.0) : 0.0;
}

json handle_or_null(const std::optional<Handle>& h) {
    return h ? json(h->hex()) : json(nullptr);
}

} // namespace

EngineResult<JsonValue> run_fillet(Session& session, const json& args) {
    if (!non_empty_object(args)) return fail(bad("fillet", "`h1` is required"));

    const json* polyline = member(args, "polyline");
    // Only a real boolean counts: the string "true" or the number 1 leads to the pair form below.
    if (polyline && polyline->is_boolean() && polyline->get<bool>()) {
        auto h = polyline_handle("fillet", args);
        if (!h) return fail(h.error());
        if (!session.has_document()) return fail(EngineError::no_document());
        const double radius = f64_or(args, "radius", header_real(session, "FILLETRAD"));
        auto n = detail::polyline_corners(session, *h, std::nullopt, radius);
        if (!n) return fail(n.error());
        return JsonValue(json{{"filleted", *n}});
    }

    auto pair = pair_args("fillet", args);
    if (!pair) return fail(pair.error());
    if (!session.has_document()) return fail(EngineError::no_document());
    const double radius = f64_or(args, "radius", header_real(session, "FILLETRAD"));
    auto arc = fillet_corner(session, pair->h1, pair->h2, std::nullopt, pair->trim, pair->p1,
                             pair->p2, radius);
    if (!arc) return fail(arc.error());
    // A null `arc` is still a success: a corner can be made without an arc.
    return JsonValue(json{{"arc", handle_or_null(*arc)}});
}

EngineResult<JsonValue> run_chamfer(Session& session, const json& args) {
    const bool given = non_empty_object(args);
    const json* length = given ? member(args, "length") : nullptr;
    const json* angle = given ? member(args, "angle") : nullptr;
    const bool has_length = length && length->is_number();
    const bool has_angle = angle && angle->is_number();

    ChamferCut cut{ChamferCut::Distances{0.0, 0.0}};
    // One without the other is refused instead of falling back to distances; a value that is not a
    // number counts as absent.
    if (has_length != has_angle) {
        return fail(bad("chamfer", "`length` (>= 0) and `angle` (degrees, 0 to 180) go together"));
    } else if (has_length) {
        const double l = length->get<double>();
        const double a = angle->get<double>();
        // The range is half open: an angle of 0 passes and 180 does not.
        if (!std::isfinite(l) || l < 0.0 || !std::isfinite(a) || a < 0.0 || a >= 180.0)
            return fail(
                bad("chamfer", "`length` (>= 0) and `angle` (degrees, 0 to 180) go together"));
        // The corner arithmetic takes sines of this angle, so it is stored in radians: 45 degrees
        // becomes about 0.785.
        cut.v = ChamferCut::LengthAngle{l, a * kDegree};
    } else {
        if (!session.has_document()) return fail(EngineError::no_document());
        const double d1 = f64_or(args, "d1", header_real(session, "CHAMFERA"));
        // A missing `d2` follows `d1`, not the second distance kept in the header: `d1` of 2 alone
        // cuts 2 on both sides.
        cut.v = ChamferCut::Distances{d1, f64_or(args, "d2", d1)};
        if (auto ok = detail::non_negative(cut); !ok) return fail(ok.error());
    }
    // Empty arguments are refused only here, after the distances branch has looked for a document,
    // so without one that error comes first.
    if (!given) return fail(bad("chamfer", "`h1` is required"));

    const json* polyline = member(args, "polyline");
    if (polyline && polyline->is_boolean() && polyline->get<bool>()) {
        auto h = polyline_handle("chamfer", args);
        if (!h) return fail(h.error());
        // The radius of 0.0 is a filler: polyline_corners does not read it when it gets a cut.
        auto n = detail::polyline_corners(session, *h, cut, 0.0);
        if (!n) return fail(n.error());
        return JsonValue(json{{"chamfered", *n}});
    }

    auto pair = pair_args("chamfer", args);
    if (!pair) return fail(pair.error());
    auto line =
        fillet_corner(session, pair->h1, pair->h2, cut, pair->trim, pair->p1, pair->p2, 0.0);
    if (!line) return fail(line.error());
    return JsonValue(json{{"line", handle_or_null(*line)}});
}

} // namespace zendral_engine::cmd::modify
