// The zoom runner and the helpers it shares with the typed ZOOM: fitting a
// rectangle, the extents of the current space, and scale factors.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/view/view.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::view {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kCmd = "zoom";

// There is no enumerator for "dynamic": read_mode() maps that name to Center.
enum class Mode { Extents, All, Window, Previous, In, Out, Center, Scale, Realtime, Object };

// Matches the full name or the one-letter form, ignoring ASCII case. With no mode text the answer
// is Extents, so a bare zoom fits the drawing.
EngineResult<Mode> read_mode(const json& args) {
    const auto text = str_param(args, "mode");
    if (!text) return Mode::Extents;
    const std::string m = zendral_base::utf8::ascii_lower(*text);
    struct Name {
        std::string_view full;
        std::string_view letter;
        Mode mode;
    };
    static constexpr Name kNames[] = {
        {"extents", "e", Mode::Extents},
        {"all", "a", Mode::All},
        {"window", "w", Mode::Window},
        {"previous", "p", Mode::Previous},
        {"in", "", Mode::In},
        {"out", "", Mode::Out},
        {"center", "c", Mode::Center},
        {"dynamic", "d", Mode::Center},
        {"scale", "s", Mode::Scale},
        {"realtime", "", Mode::Realtime},
        {"object", "o", Mode::Object},
    };
    // in, out and realtime have an empty letter. Without the empty() test, a mode of "" would
    // equal that letter and zoom in instead of failing.
    for (const Name& n : kNames)
        if (m == n.full || (!n.letter.empty() && m == n.letter)) return n.mode;
    return fail(bad(kCmd, "unknown mode"));
}

// The larger of a and b; a NaN first value gives way to the second.
double larger(double a, double b) {
    // std::max returns its first argument when a comparison with NaN is false, so a NaN in b is
    // already ignored and only a needs the test.
    if (std::isnan(a)) return b;
    return std::max(a, b);
}

// Widens a valid rectangle on every side by `share` of its larger side.
Bounds2 widened(Bounds2 r, double share) {
    // An invalid rectangle passes through unchanged so that fit() still recognises it and leaves
    // the view alone.
    if (!r.is_valid()) return r;
    // One margin is used on both axes. A 100 by 40 rectangle with share 0.05 grows by 5 on each
    // side, to 110 by 50.
    const double m = larger(r.width(), r.height()) * share;
    r.min = r.min - Vec2{m, m};
    r.max = r.max + Vec2{m, m};
    return r;
}

// The height at which a rectangle of the given size fits a frame of that
// aspect: the height, or the width over the aspect when that is taller.
double fitting_height(double width, double height, double aspect) {
    // The floor on the aspect prevents a division by zero. For 200 by 50 at aspect 2 the width
    // asks for height 100, which beats 50, so the result is 100.
    const double by_width = width / std::max(aspect, 1e-6);
    return std::isnan(by_width) ? height : std::max(height, by_width);
}

double canvas_aspect(const Session& s) {
    return s.canvas_size.x / std::max(s.canvas_size.y, 1.0);
}

// Picks the form that cannot overflow. With opposite signs hi - lo may exceed the range of a
// double, so the halves are added: -1.5e308 and 1.5e308 give 0. With equal signs the sum is the
// risk, so half the difference is added to lo.
double centre_of(double lo, double hi) {
    if ((lo < 0.0) != (hi < 0.0)) return lo / 2.0 + hi / 2.0;
    return lo + (hi - lo) / 2.0;
}

Bounds2 limits_rect(const std::pair<Vec2, Vec2>& limits) {
    return Bounds2{limits.first, limits.second};
}

EngineResult<DocState*> doc_of(Session& s) {
    return s.state_mut();
}

// The result of a zoom that has nothing to say: JSON null instead of an object with a message.
EngineResult<JsonValue> done() {
    return JsonValue(json(nullptr));
}

// Fits the union of the drawing limits and the extents, or whichever of them is valid. Limits
// (0,0)-(12,9) with extents (-3,2)-(5,20) give (-3,0)-(12,20), then a margin of 0.4, 2% of the
// height 20. If neither is valid, fit() changes nothing and the zoom still succeeds.
EngineResult<JsonValue> zoom_all(Session& s) {
    auto ext = ext_bounds(s);
    if (!ext) return fail(ext.error());
    auto limits = s.zoom_limits();
    if (!limits) return fail(limits.error());
    const Bounds2 lim = limits_rect(*limits);
    Bounds2 rect = *ext;
    if (lim.is_valid() && ext->is_valid()) {
        rect = Bounds2{{std::min(lim.min.x, ext->min.x), std::min(lim.min.y, ext->min.y)},
                       {std::max(lim.max.x, ext->max.x), std::max(lim.max.y, ext->max.y)}};
    } else if (lim.is_valid()) {
        rect = lim;
    }
    if (auto r = fit(s, widened(rect, 0.02)); !r) return fail(r.error());
    return done();
}

EngineResult<JsonValue> zoom_window(Session& s, const json& args) {
    auto p1 = point_req(kCmd, args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req(kCmd, args, "p2");
    if (!p2) return fail(p2.error());
    // The corners may come in any order: (10,2) and (4,8) become (4,2)-(10,8). No margin is added,
    // so the frame follows the picked window.
    const Bounds2 rect{{std::min(p1->x, p2->x), std::min(p1->y, p2->y)},
                       {std::max(p1->x, p2->x), std::max(p1->y, p2->y)}};
    if (auto r = fit(s, rect); !r) return fail(r.error());
    return done();
}

EngineResult<JsonValue> zoom_previous(Session& s) {
    auto doc = doc_of(s);
    if (!doc) return fail(doc.error());
    std::vector<View>& list = (*doc)->previous_views;
    // An empty list is answered with a message and not an error. The check also has to precede
    // back(), which is undefined on an empty vector.
    if (list.empty())
        return JsonValue(json{{"message", said_message(s, {UserText("No previous view saved.")})}});
    // Copied before pop_back(), which destroys the element.
    const View back = list.back();
    list.pop_back();
    (*doc)->set_view_quiet(back);
    return done();
}

// Keeps the centre and divides the height. From height 10, In passes 2.0 and gives 5, while Out
// passes 0.5 and gives 20.
EngineResult<JsonValue> zoom_step(Session& s, double divisor) {
    auto doc = doc_of(s);
    if (!doc) return fail(doc.error());
    const View frame = (*doc)->zoom_frame();
    (*doc)->set_zoom_frame(View{frame.center, frame.height / divisor});
    return done();
}

EngineResult<JsonValue> zoom_center(Session& s, const json& args) {
    auto center = point_req(kCmd, args, "center");
    if (!center) return fail(center.error());
    auto doc = doc_of(s);
    if (!doc) return fail(doc.error());
    const double current = (*doc)->zoom_frame().height;
    double height = current;
    // A factor takes precedence over a height, and with neither the height stays, so the call only
    // moves the centre.
    if (member(args, "factor") != nullptr) {
        auto h = factor_height(s, args, current);
        if (!h) return fail(h.error());
        height = *h;
    } else {
        // A zero or negative height is not rejected; the floor of 1e-9 applied below replaces it.
        height = f64_or(args, "height", current);
    }
    (*doc)->set_zoom_frame(View{*center, std::max(height, 1e-9)});
    return done();
}

EngineResult<JsonValue> zoom_scale(Session& s, const json& args) {
    auto doc = doc_of(s);
    if (!doc) return fail(doc.error());
    const View frame = (*doc)->zoom_frame();
    auto height = factor_height(s, args, frame.height);
    if (!height) return fail(height.error());
    (*doc)->set_zoom_frame(View{frame.center, *height});
    return done();
}

// Applies the factor straight to the present frame, without the xp and limits choices that
// factor_height() offers. Height 10 with factor 4 becomes 2.5.
EngineResult<JsonValue> zoom_realtime(Session& s, const json& args) {
    auto doc = doc_of(s);
    if (!doc) return fail(doc.error());
    const View frame = (*doc)->zoom_frame();
    auto factor = f64_req(kCmd, args, "factor");
    if (!factor) return fail(factor.error());
    if (*factor <= 0.0) return fail(bad(kCmd, "factor must be positive"));
    // The clamp matters because such steps can be repeated: it keeps the height from shrinking to
    // zero or growing without bound.
    const double height = std::clamp(frame.height / *factor, 1e-9, 1e12);
    (*doc)->set_zoom_frame(View{frame.center, height});
    return done();
}

EngineResult<JsonValue> zoom_object(Session& s, const json& args) {
    const std::vector<zendral_model::Handle> selection = s.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    const zendral_model::Drawing& d = *(*doc)->drawing;

    // The loop counts on this starting as the empty box: the first entity then sets it, and if
    // none contributes it stays invalid and fit() leaves the view alone.
    Bounds2 rect;
    for (const zendral_model::Handle h : *handles) {
        // The model is searched first, then each layout until one holds the handle.
        const zendral_model::EntityPtr* found = d.model.get(h);
        for (auto layout = d.layouts.begin(); !found && layout != d.layouts.end(); ++layout)
            found = layout->entities.get(h);
        // Handles that lead to no entity, hidden entities and those without valid bounds are
        // skipped, so one of them does not spoil the zoom for the rest.
        if (!found || !*found) continue;
        const zendral_model::Entity& e = **found;
        if (!d.is_visible(e)) continue;
        const Bounds2 b = zendral_model::extents::entity_bounds(d, e, 0);
        if (!b.is_valid()) continue;
        // std::min and std::max keep the running value against a NaN.
        rect.min = {std::min(rect.min.x, b.min.x), std::min(rect.min.y, b.min.y)};
        rect.max = {std::max(rect.max.x, b.max.x), std::max(rect.max.y, b.max.y)};
    }
    if (auto r = fit(s, widened(rect, 0.05)); !r) return fail(r.error());
    return done();
}

} // namespace

// The single entry for every mode. Each mode reads its own arguments, so a missing one is reported
// only by the mode that needs it. The switch has no default, which lets a compiler warn when a new
// Mode is not handled.
EngineResult<JsonValue> zoom(Session& session, const json& args) {
    auto mode = read_mode(args);
    if (!mode) return fail(mode.error());
    switch (*mode) {
    case Mode::Extents:
        if (auto r = session.zoom_extents(); !r) return fail(r.error());
        return done();
    case Mode::All:
        return zoom_all(session);
    case Mode::Window:
        return zoom_window(session, args);
    case Mode::Previous:
        return zoom_previous(session);
    case Mode::In:
        return zoom_step(session, 2.0);
    case Mode::Out:
        return zoom_step(session, 0.5);
    case Mode::Center:
        return zoom_center(session, args);
    case Mode::Scale:
        return zoom_scale(session, args);
    case Mode::Realtime:
        return zoom_realtime(session, args);
    case Mode::Object:
        return zoom_object(session, args);
    }
    return done();
}

// Centres the view on the rectangle at the smallest height that shows all of it. An invalid
// rectangle is a success that changes nothing, which callers rely on for empty drawings.
// (0,0)-(200,50) at aspect 2 gives centre (100,25) and height 100.
EngineResult<void> fit(Session& session, const Bounds2& rect) {
    if (!rect.is_valid()) return {};
    auto doc = session.state_mut();
    if (!doc) return fail(doc.error());
    const double aspect = (*doc)->zoom_aspect(session.free_aspect());
    // A rectangle with no size, such as a single point, would give height 0; the floor keeps the
    // frame usable.
    const double height = std::max(fitting_height(rect.width(), rect.height(), aspect), 1e-9);
    const Vec2 center{centre_of(rect.min.x, rect.max.x), centre_of(rect.min.y, rect.max.y)};
    session.set_fitted_frame(**doc, View{center, height});
    return {};
}

// The result may be an invalid rectangle, so callers test it or pass it on to fit().
EngineResult<Bounds2> ext_bounds(const Session& session) {
    auto doc = session.state();
    if (!doc) return fail(doc.error());
    return (*doc)->drawing->extents(session.space());
}

// Divides a base height by the factor, so a larger factor shows less. The base is the viewport
// height for xp, the fitted limits for limits, and otherwise `current`: 10 with factor 2 gives 5.
EngineResult<double> factor_height(const Session& session, const json& args, double current) {
    auto factor = f64_req(kCmd, args, "factor");
    if (!factor) return fail(factor.error());
    if (*factor <= 0.0) return fail(bad(kCmd, "factor must be positive"));
    auto doc = session.state();
    if (!doc) return fail(doc.error());

    if (bool_or(args, "xp", false)) {
        // With no viewport to scale against, xp is dropped and the tests below choose the base.
        if (auto vp = (*doc)->zoom_viewport()) return vp->height / *factor;
    }
    if (bool_or(args, "limits", false)) {
        auto limits = session.zoom_limits();
        if (!limits) return fail(limits.error());
        const Bounds2 lim = limits_rect(*limits);
        // Invalid limits count as zero size, which leaves the 1e-9 floor as the base height.
        const double w = lim.is_valid() ? lim.width() : 0.0;
        const double h = lim.is_valid() ? lim.height() : 0.0;
        const double aspect = (*doc)->zoom_aspect(canvas_aspect(session));
        return std::max(fitting_height(w, h, aspect), 1e-9) / *factor;
    }
    return current / *factor;
}

// Reads a typed scale into the keys factor_height() takes. "2x" is relative to the present view,
// "2xp" sets xp, and a bare "2" sets limits; the two flags are never both true.
std::optional<json> typed_factor(std::string_view text) {
    std::string t = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(text));
    bool xp = false;
    bool limits = false;
    if (t.size() > 1 && t.ends_with("xp")) {
        t.resize(t.size() - 2);
        xp = true;
    } else if (t.ends_with('x')) {
        t.pop_back();
    } else {
        limits = true;
    }
    // Trimmed again because removing the suffix can expose a space, as in "2 x".
    const auto value = units::parse_distance(zendral_base::utf8::trim(t));
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!value || !(*value > 0.0)) return std::nullopt;
    return json{{"factor", *value}, {"xp", xp}, {"limits", limits}};
}

// Overwrites any mode already in the arguments, so the caller's choice wins. Arguments that are
// not an object come back unchanged, without the mode.
json with_mode(const json& args, std::string_view mode, std::optional<Vec2> center) {
    if (!args.is_object()) return args;
    json out = args;
    out["mode"] = std::string(mode);
    if (center) {
        // JSON has no infinity or NaN, so such a coordinate is stored as null.
        const auto number = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
        out["center"] = json::array({number(center->x), number(center->y)});
    }
    return out;
}

// --- Row runners ---

EngineResult<JsonValue> run_zoom(Session& s, const json& args) {
    return zoom(s, args);
}
// Passes the arguments on because the realtime mode requires a factor from them.
EngineResult<JsonValue> run_zoom_realtime(Session& s, const json& args) {
    return zoom(s, with_mode(args, "realtime"));
}
// Ends in zoom_center(), so the arguments must hold a center.
EngineResult<JsonValue> run_zoom_dynamic(Session& s, const json& args) {
    return zoom(s, with_mode(args, "dynamic"));
}
// The mode takes no arguments, so the caller's are dropped, including any mode of their own.
EngineResult<JsonValue> run_zoom_previous(Session& s, const json&) {
    return zoom(s, json{{"mode", "previous"}});
}
EngineResult<JsonValue> run_zoom_in(Session& s, const json&) {
    return zoom(s, json{{"mode", "in"}});
}
EngineResult<JsonValue> run_zoom_out(Session& s, const json&) {
    return zoom(s, json{{"mode", "out"}});
}
EngineResult<JsonValue> run_zoom_all(Session& s, const json&) {
    return zoom(s, json{{"mode", "all"}});
}
EngineResult<JsonValue> run_zoom_extents(Session& s, const json&) {
    return zoom(s, json{{"mode", "extents"}});
}
EngineResult<JsonValue> run_zoom_object(Session& s, const json& args) {
    // Only the handles are passed on. When there are none the key holds null, and zoom_object()
    // gives targets() the current selection beside it.
    const json* handles = args.is_object() ? member(args, "handles") : nullptr;
    return zoom(s, json{{"mode", "object"}, {"handles", handles ? *handles : json(nullptr)}});
}

} // namespace zendral_engine::cmd::view
