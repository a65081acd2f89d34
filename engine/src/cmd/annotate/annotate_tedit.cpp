// DIMTEDIT and its Align Text rows: a dimension's text moved to a point (its
// dimension line following as the style says), sent home, turned, or
// justified; and the typed machine that picks the dimension and previews the
// text at the cursor.
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Dimension;
using zendral_model::Handle;

namespace {

constexpr std::string_view kTEditCommand = "dimtedit";

// 180/π: degrees per radian.
constexpr double kTEditDegreesPerRadian = 57.29577951308232;

// A number sent to the runner: null when it is not finite.
json tedit_number(double v) {
    // JSON cannot hold infinity or NaN. For an angle the null makes run_dimtedit report a missing
    // value instead of storing a bad one.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// The text change of one dimension: position first, then the mode.
void tedit_change(Dimension& dim, const zendral_model::DimStyle& style, double scale,
                  const std::optional<Vec2>& at, std::string_view mode,
                  std::optional<double> angle) {
    // The stored block shows the dimension as it was before the change, so it is dropped whatever
    // the mode.
    dim.block.reset();
    if (at) {
        dim.textMid = {at->x, at->y, 0.0};
        dim.userTextPos = true;
        // Comes after the text position is set, because the dimension line follows the text from
        // its new place.
        style.follow_text(dim, scale);
    }
    json& overrides = dim.overrides.get();
    // Runs after the move, so a mode that clears userTextPos wins over a point given in the same
    // call. A mode word outside these branches leaves only the move.
    if (mode == "home") {
        dim.userTextPos = false;
        dim.textRotation = 0.0;
        // Erasing by key throws on a JSON value that is not an object, hence the test. Other
        // overrides of the dimension are kept.
        if (overrides.is_object()) overrides.erase("textJust");
    } else if (mode == "angle") {
        // Only the rotation changes; a text placed by hand keeps its place. run_dimtedit has
        // refused this mode without an angle, so the fallback is a formality.
        dim.textRotation = angle.value_or(0.0);
    } else if (mode == "center" || mode == "left" || mode == "right") {
        // A justification takes effect only when the style places the text, so the position set by
        // hand is given up.
        dim.userTextPos = false;
        // The overrides may hold no object yet, and indexing most other JSON values by a key
        // throws.
        if (!overrides.is_object()) overrides = json::object();
        // The stored codes are 0 for center, 1 for left and 2 for right. They go into this
        // dimension's overrides, so its style and the other dimensions stay as they are.
        overrides["textJust"] = mode == "center" ? 0 : mode == "left" ? 1 : 2;
    }
}

const Dimension* tedit_dimension_at(const zendral_model::Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e ? (*e)->kind.get<Dimension>() : nullptr;
}

} // namespace

// The style a dimension is really shown with: its named style, or a default one if the drawing has
// no such style, with the dimension's own overrides laid on top. The result is a copy, so changing
// it does not touch the drawing.
zendral_model::DimStyle seen_style(const zendral_model::Drawing& drawing, const Dimension& dim) {
    const zendral_model::DimStyle* own = drawing.dim_style(dim.style);
    return (own ? *own : zendral_model::DimStyle{}).with_overrides(dim.overrides.get());
}

EngineResult<JsonValue> run_dimtedit(Session& session, const json& args) {
    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    const std::vector<Handle> dims = dims_of(session, *targets_given);
    if (dims.empty()) return fail(bad(kTEditCommand, "select dimensions"));

    std::string mode;
    // Lower case here lets callers write the mode in any case: "Home" and "home" do the same.
    if (const auto m = str_param(args, "mode")) mode = zendral_base::utf8::ascii_lower(*m);
    const std::optional<Vec2> at = point_param(args, "at");
    std::optional<double> angle;
    // Degrees come in and radians are stored: 90 becomes about 1.5708. A non-finite number counts
    // as no angle at all.
    if (const json* a = member(args, "angle"); a && a->is_number()) {
        const double degrees = a->get<double>();
        if (std::isfinite(degrees)) angle = degrees * std::numbers::pi / 180.0;
    }
    // Tested before doc_mut, so a refused call leaves the document unchanged.
    if (mode == "angle" && !angle) return fail(bad(kTEditCommand, "`angle` (degrees) is required"));

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    zendral_model::Drawing& drawing = **doc;
    const double scale = drawing.header.f64("DIMSCALE", 1.0);

    for (Handle h : dims) {
        // Only dimensions were kept, and nothing is removed while editing.
        const Dimension* stored = tedit_dimension_at(drawing, h);
        if (stored == nullptr) continue;
        // Taken before the edit, so the text follows the style as it was before this call writes
        // its own textJust override. Being a copy, it does not depend on `stored` while the entity
        // is modified.
        const zendral_model::DimStyle style = seen_style(drawing, *stored);
        auto changed = drawing.modify_entity(h, [&](zendral_model::Entity& e) {
            if (auto* dim = e.kind.get<Dimension>())
                tedit_change(*dim, style, scale, at, mode, angle);
        });
        if (!changed) return fail(EngineError(changed.error()));
    }
    return JsonValue(json{{"changed", dims.size()}});
}

// Copies the arguments and sets the mode over whatever `mode` the caller gave. Arguments that are
// not an object count as none.
EngineResult<JsonValue> run_tedit(Session& session, const json& args, std::string_view mode) {
    json with_mode = args.is_object() ? args : json::object();
    with_mode["mode"] = std::string(mode);
    return run_dimtedit(session, with_mode);
}

EngineResult<JsonValue> run_tedit_home(Session& session, const json& args) {
    return run_tedit(session, args, "home");
}
// The caller has to supply `angle` in degrees; without it run_dimtedit refuses the call.
EngineResult<JsonValue> run_tedit_angle(Session& session, const json& args) {
    return run_tedit(session, args, "angle");
}
EngineResult<JsonValue> run_tedit_left(Session& session, const json& args) {
    return run_tedit(session, args, "left");
}
EngineResult<JsonValue> run_tedit_center(Session& session, const json& args) {
    return run_tedit(session, args, "center");
}
EngineResult<JsonValue> run_tedit_right(Session& session, const json& args) {
    return run_tedit(session, args, "right");
}

// --- TEditM ---

EngineResult<Step> TEditM::run(Handle handle, Session& session, json args) {
    // The handle is put over any `handles` in the arguments, so one step of the machine edits just
    // the dimension it has picked.
    if (!args.is_object()) args = json::object();
    args["handles"] = json::array({handle.hex()});
    auto ran = run_dimtedit(session, args);
    if (!ran) return fail(ran.error());
    return Step::Done;
}

EngineResult<Step> TEditM::begin(Session& session) {
    if (session.settings.pickfirst && session.has_document()) {
        // A pick-first selection is taken only when it holds exactly one dimension; other objects
        // in it do not matter. With none or several, the command asks.
        const std::vector<Handle> dims = dims_of(session, session.selection());
        if (dims.size() == 1) handle = dims.front();
    }
    return Step::Continue;
}

Prompt TEditM::prompt(const Session&) {
    // The missing dimension is asked for before the angle, which matters when start_dimtedit_angle
    // has set `angle` from the start.
    if (!handle)
        return Prompt::make("Select dimension",
                            Accept{.point = true, .select = true, .enter = true});
    if (angle)
        return Prompt::make("Specify angle for dimension text",
                            Accept{.number = true, .enter = true});
    return Prompt::make("Specify new location for dimension text",
                        Accept{.point = true, .enter = true})
        .kw({"Left", "Right", "Center", "Home", "Angle"});
}

EngineResult<Step> TEditM::input(Session& session, Input in) {
    // Enter cancels at every stage, as none of the questions has a default. Nothing has been
    // written by then, because `run` is the only step that edits and it ends the command.
    if (std::holds_alternative<Input::Enter>(in.v) || std::holds_alternative<Input::Cancel>(in.v))
        return Step::Cancelled;

    if (!handle) {
        // Only a finished selection is used here; a bare point leaves the prompt standing.
        const auto* picked = std::get_if<Input::Selection>(&in.v);
        if (picked == nullptr) return Step::Continue;
        const std::vector<Handle> dims = dims_of(session, picked->handles);
        if (!dims.empty()) {
            // The first dimension is taken; whatever else was selected with it is passed over
            // silently. An empty selection gets no message.
            handle = dims.front();
        } else if (!picked->handles.empty()) {
            session.echo(UserText("Object selected is not a dimension."));
        }
        return Step::Continue;
    }

    if (angle) {
        const auto* typed = std::get_if<Input::Text>(&in.v);
        if (typed == nullptr) return Step::Continue;
        // The text is read by the session's angle settings, giving radians. They are turned into
        // degrees for the runner, which turns them back: π/2 goes over as 90.
        const std::optional<double> a = session.angle_settings().direction(typed->text);
        if (!a) {
            session.echo(UserText("Requires a valid angle."));
            return Step::Continue;
        }
        return run(*handle, session,
                   json{{"mode", "angle"}, {"angle", tedit_number(*a * kTEditDegreesPerRadian)}});
    }

    // No mode is sent with the point, so the text moves and keeps its rotation and justification.
    if (const auto* p = std::get_if<Input::Point>(&in.v))
        return run(*handle, session,
                   json{{"at", json::array({tedit_number(p->p.x), tedit_number(p->p.y)})}});
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // Angle needs one more answer, so it only switches the stage; the other keywords run at
        // once.
        if (k->text == "Angle") {
            angle = true;
            return Step::Continue;
        }
        // The keywords in lower case are the mode words of tedit_change, so a new keyword in the
        // prompt needs a branch there.
        return run(*handle, session, json{{"mode", zendral_base::utf8::ascii_lower(k->text)}});
    }
    return Step::Continue;
}

std::vector<zendral_model::Entity> TEditM::preview(const Session& session, Vec2 cursor) {
    // There is no text position to show while an angle is typed. The document test also guards the
    // indexing of `docs` below.
    if (!handle || angle || !session.has_document()) return {};
    const zendral_model::Drawing& drawing = *session.docs[session.current].drawing;
    const zendral_model::EntityPtr* stored = drawing.entity(*handle);
    if (stored == nullptr || (*stored)->kind.get<Dimension>() == nullptr) return {};

    // Works on a copy, so moving the cursor leaves the drawing untouched. The steps repeat those
    // of tedit_change for a point, so the preview shows what a click would store; a change to one
    // needs the same change in the other.
    zendral_model::Entity copy = **stored;
    Dimension& dim = *copy.kind.get<Dimension>();
    dim.textMid = {cursor.x, cursor.y, 0.0};
    dim.userTextPos = true;
    seen_style(drawing, dim).follow_text(dim, drawing.header.f64("DIMSCALE", 1.0));
    // Drawn from the dimension's own points, not from its old block.
    dim.block.reset();
    return {std::move(copy)};
}

EngineResult<std::unique_ptr<Interactive>> start_dimtedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TEditM>());
}

EngineResult<std::unique_ptr<Interactive>> start_dimtedit_angle(const Session&) {
    auto m = std::make_unique<TEditM>();
    // Set before a dimension is known: the prompt still asks for the dimension first and then goes
    // straight to the angle, without offering the keywords.
    m->angle = true;
    return std::unique_ptr<Interactive>(std::move(m));
}

} // namespace zendral_engine::cmd::annotate
