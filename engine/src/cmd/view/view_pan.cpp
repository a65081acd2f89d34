// Panning, setting and reading the view, switching the shown space, the
// typed PAN, and the regeneration commands.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/view/view.hpp"
#include "session/result_message.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::view {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// JSON has no NaN or infinity, so a non-finite coordinate goes out as an explicit null.
json number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json point_json(Vec2 p) {
    return json::array({number(p.x), number(p.y)});
}

enum class Side { Left, Right, Up, Down };

// Moves the centre by a quarter of what is visible and leaves the height alone, so the zoom does
// not change. On a 1600 by 800 canvas with a view height of 100 the visible width is 200: Left
// takes 50 off x and Up adds 25 to y.
EngineResult<JsonValue> quarter_step(Session& s, Side side) {
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    const View v = (*doc)->view();
    // The current view describes the whole canvas, also through a viewport.
    const double w = s.canvas_size.x * v.height / std::max(s.canvas_size.y, 1.0);
    Vec2 c = v.center;
    // Drawing y grows upwards, so Up adds and Down subtracts, the reverse of pixel rows.
    switch (side) {
    case Side::Left:
        c.x -= w / 4.0;
        break;
    case Side::Right:
        c.x += w / 4.0;
        break;
    case Side::Up:
        c.y += v.height / 4.0;
        break;
    case Side::Down:
        c.y -= v.height / 4.0;
        break;
    }
    (*doc)->set_view(View{c, v.height});
    return JsonValue(json(nullptr));
}

// The view of a sheet shown for the first time: the whole sheet with 15 % to
// spare, in inches unless the drawing is metric. The sheet fills the height
// of the canvas, or its width where the canvas is narrower than the sheet,
// so that none of it is cut off.
std::optional<View> sheet_view(const zendral_model::Drawing& d, const std::string& layout,
                               Vec2 canvas) {
    const zendral_model::Layout* l = d.layout(layout);
    // A layout name the drawing does not know still gets a view, from the default page setup.
    const zendral_model::PageSetup page = l ? l->page : zendral_model::PageSetup{};
    double w = page.widthMm;
    double h = page.heightMm;
    // Landscape exchanges the stored sides: a 210 x 297 page is then treated as 297 wide and 210
    // high.
    if (page.landscape) std::swap(w, h);
    const zendral_model::HVal* m = d.header.get("MEASUREMENT");
    const auto* i = m ? std::get_if<zendral_model::HVal::Int>(&m->value) : nullptr;
    // Millimetres are kept only for an integer MEASUREMENT of 1. A missing header, another type or
    // another value gives inches.
    const double k = i && i->value == 1 ? 1.0 : 1.0 / 25.4;
    const double aspect = canvas.x / std::max(canvas.y, 1.0);
    // The height needed to show the full width is w / aspect. A 297 x 210 sheet needs 297 on a
    // square canvas, but at aspect 2 the width asks for just 148.5 and the sheet height of 210
    // wins. A zero or non-finite aspect falls back to the sheet height.
    const double fitted = aspect > 0.0 && std::isfinite(aspect) ? std::max(h, w / aspect) : h;
    const View v{{w * k / 2.0, h * k / 2.0}, fitted * k * 1.15};
    // Written as a negated comparison so that a NaN height is refused along with zero and negative
    // ones. The caller then stores no view.
    if (!v.center.is_finite() || !std::isfinite(v.height) || !(v.height > 1e-12))
        return std::nullopt;
    return v;
}

} // namespace

// --- Pan ---

EngineResult<JsonValue> run_pan(Session& s, const json& args) {
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    const View v = (*doc)->view();
    Vec2 center;
    // The three argument forms are tried in this order: `center` wins over `delta`, and
    // `from`/`to` are read when neither is found.
    if (auto c = point_param(args, "center")) {
        center = *c;
    } else if (auto d = point_param(args, "delta")) {
        // The delta says how the drawing moves, so the view centre goes the other way: from (10,
        // 10) a delta of (3, 0) leads to (7, 10).
        center = v.center - *d;
    } else {
        auto from = point_req("pan", args, "from");
        if (!from) return fail(from.error());
        auto to = point_req("pan", args, "to");
        if (!to) return fail(to.error());
        // What lay at `from` appears at `to` afterwards, which again means moving the centre by
        // the opposite of the displacement.
        center = v.center - (*to - *from);
    }
    (*doc)->set_view(View{center, v.height});
    return JsonValue(json(nullptr));
}

EngineResult<JsonValue> run_pan_left(Session& s, const json&) {
    return quarter_step(s, Side::Left);
}
EngineResult<JsonValue> run_pan_right(Session& s, const json&) {
    return quarter_step(s, Side::Right);
}
EngineResult<JsonValue> run_pan_up(Session& s, const json&) {
    return quarter_step(s, Side::Up);
}
EngineResult<JsonValue> run_pan_down(Session& s, const json&) {
    return quarter_step(s, Side::Down);
}

// --- The view ---

EngineResult<JsonValue> run_view_set(Session& s, const json& args) {
    // The arguments are checked before the document is taken for change, so a malformed request
    // never reaches it.
    auto center = point_req("view.set", args, "center");
    if (!center) return fail(center.error());
    auto height = f64_req("view.set", args, "height");
    if (!height) return fail(height.error());
    if (*height <= 0.0) return fail(bad("view.set", "height must be positive"));
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    // A false from set_view is the refusal of the view and is passed on as an error.
    if (!(*doc)->set_view(View{*center, *height}))
        return fail(bad("view.set", "the view is too large to show. Nothing was changed"));
    return JsonValue(json(nullptr));
}

EngineResult<JsonValue> run_view_get(Session& s, const json&) {
    auto doc = s.state();
    if (!doc) return fail(doc.error());
    const View v = (*doc)->view();
    json out = json::object();
    out["center"] = point_json(v.center);
    out["height"] = number(v.height);
    // This is the canvas size in pixels, also while a viewport inside a layout is active.
    out["viewportPx"] = point_json(s.canvas_size);
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_layout_set(Session& s, const json& args) {
    // Without a name the command goes to model space. "Model" is not looked up in the layout list,
    // and `target` stays empty for it.
    const std::string name(str_param(args, "name").value_or("Model"));
    std::optional<std::string> target;
    if (!zendral_base::utf8::ascii_iequal(name, "Model")) {
        auto doc = s.state();
        if (!doc) return fail(doc.error());
        for (const zendral_model::Layout& l : (*doc)->drawing->layouts) {
            if (zendral_base::utf8::ascii_iequal(l.name, name)) {
                // The stored spelling is kept, not the typed one, because it becomes the key of
                // the space below.
                target = l.name;
                break;
            }
        }
        if (!target) return fail(bad("layout.set", "no layout `" + name + "`"));
    }
    s.window_corner.reset();
    auto doc = s.state_mut();
    if (!doc) return fail(doc.error());
    DocState& d = **doc;
    // The shown space is changed before the view is stored, since store_view is given a view but
    // no space. The active viewport and the selection belonged to the space being left.
    d.layout = target;
    d.active_viewport.reset();
    d.selection.clear();
    if (target) {
        const zendral_model::Space space = zendral_model::Space::paper(*target);
        // A sheet that already has a view keeps it, so coming back to a layout does not undo
        // earlier panning or zooming.
        const bool stored = std::any_of(d.views.begin(), d.views.end(),
                                        [&](const auto& entry) { return entry.first == space; });
        if (!stored) {
            if (auto v = sheet_view(*d.drawing, *target, s.canvas_size)) d.store_view(*v);
        }
    }
    ++d.revision;
    return JsonValue(json(nullptr));
}

// --- Regeneration ---

EngineResult<JsonValue> run_regen(Session& s, const json&) {
    // The table recalculation is an optional hook. If it fails, the command ends before the
    // session is touched.
    if (s.recalc_tables) {
        if (auto r = s.recalc_tables(s, {}); !r) return fail(r.error());
    }
    s.touch();
    return JsonValue(json{{"message", said_message(s, {UserText("Regenerating model.")})}});
}

// Unlike run_regen, this does not call the table hook.
EngineResult<JsonValue> run_regenall(Session& s, const json&) {
    s.touch();
    return JsonValue(json{{"message", said_message(s, {UserText("Regenerating all viewports.")})}});
}

EngineResult<JsonValue> run_redraw(Session& s, const json&) {
    s.touch();
    return JsonValue(json(nullptr));
}

// --- The typed PAN ---

Prompt PanM::prompt(const Session&) {
    constexpr Accept kPointEnter{.point = true, .enter = true};
    // `base` holds the stage of the command: empty while the first point is awaited, set while the
    // second one is.
    if (!base) {
        return Prompt::make(
            "Specify base point or displacement (drag with the middle mouse button for realtime "
            "pan)",
            kPointEnter);
    }
    Prompt p = Prompt::make("Specify second point", kPointEnter);
    p.base = base;
    return p;
}

EngineResult<Step> PanM::input(Session& session, Input in) {
    // Enter ends the command at either stage without moving the view.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* p = std::get_if<Input::Point>(&in.v);
    // Input that is neither Enter nor a point is ignored, and the same prompt stays up.
    if (p == nullptr) return Step::Continue;
    if (!base) {
        base = p->p;
        return Step::Continue;
    }
    // The second point goes through run_pan in its `from`/`to` form, so typed and scripted pans
    // share one calculation. Points (1, 1) and (4, 1) move the centre 3 to the left.
    auto r = run_pan(session, json{{"from", point_json(*base)}, {"to", point_json(p->p)}});
    if (!r) return fail(r.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_pan(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PanM>());
}

} // namespace zendral_engine::cmd::view
