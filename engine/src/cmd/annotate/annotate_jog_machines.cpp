// The typed DIMJOGGED and DIMJOGLINE. DIMJOGGED builds its dimension itself
// (and shows it under the cursor while the points are given); DIMJOGLINE hands
// what it gathered to the JSON runner.
#include <cmath>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_dimedit.hpp"
#include "cmd/annotate/annotate_jog.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace zendral_engine::cmd::annotate {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

constexpr Accept kJogPointOrEnter{.point = true, .enter = true};
constexpr Accept kJogPick{.point = true, .select = true, .enter = true};

// A point as sent to a runner: [x, y], a coordinate that is not finite as null.
json jog_point_json(Vec2 p) {
    const auto coordinate = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    return json::array({coordinate(p.x), coordinate(p.y)});
}

// The first dimension among the handles that is linear or aligned.
std::optional<Handle> first_jogable(const Session& session, const std::vector<Handle>& handles) {
    if (!session.has_document()) return std::nullopt;
    const zendral_model::Drawing& drawing = *session.docs[session.current].drawing;
    for (Handle h : dims_of(session, handles)) {
        const zendral_model::EntityPtr* e = drawing.entity(h);
        const auto* d = e ? (*e)->kind.get<zendral_model::Dimension>() : nullptr;
        if (!d) continue;
        using K = zendral_model::DimKind;
        if (std::holds_alternative<K::Linear>(d->kind.v) ||
            std::holds_alternative<K::Aligned>(d->kind.v))
            return h;
    }
    return std::nullopt;
}

// Runs DIMJOGLINE's runner; its error leaves the machine where it was.
EngineResult<Step> run_jogline_step(Session& session, const json& args) {
    auto done = run_jogline(session, args);
    if (!done) return fail(done.error());
    return Step::Done;
}

} // namespace

// --- DIMJOGGED ---

Prompt JoggedM::prompt(const Session&) {
    if (auto pending = text.prompt()) return *pending;
    if (!circle) return Prompt::make("Select arc or circle", kJogPointOrEnter);
    Prompt p;
    if (!center_override) {
        p = Prompt::make("Specify center location override", kJogPointOrEnter);
        p.base = circle->center;
    } else if (!location) {
        p = Prompt::make("Specify dimension line location", kJogPointOrEnter)
                .kw({"Mtext", "Text", "Angle"});
        p.base = *center_override;
    } else {
        p = Prompt::make("Specify jog location", kJogPointOrEnter);
        p.base = *center_override;
    }
    return p;
}

EngineResult<Step> JoggedM::input(Session& session, Input in) {
    // An open text question takes whatever comes next, Enter included.
    if (text.answer(session, in)) return Step::Continue;
    if (std::holds_alternative<Input::Enter>(in.v) || std::holds_alternative<Input::Cancel>(in.v))
        return Step::Cancelled;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (center_override && !location) text.keyword(k->text);
        return Step::Continue;
    }
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return Step::Continue;

    if (!circle) {
        const std::optional<Handle> hit = pick_at(session, point->p);
        const std::optional<CircleOf> picked = hit ? circle_of(session, *hit) : std::nullopt;
        if (!picked) {
            session.echo(UserText("Object selected is not a circle or arc."));
            return Step::Continue;
        }
        circle = *picked;
        return Step::Continue;
    }
    if (!center_override) {
        center_override = point->p;
        return Step::Continue;
    }
    if (!location) {
        location = point->p;
        return Step::Continue;
    }
    auto kind = jogged_kind(session, point->p, std::string(), circle->center, circle->radius,
                            *center_override, *location);
    // A location at the centre gives no direction: the command ends quietly.
    if (!kind) return Step::Done;
    auto added = add_dim(session, text.apply(std::move(*kind)));
    if (!added) return fail(added.error());
    return Step::Done;
}

std::vector<Entity> JoggedM::preview(const Session& session, Vec2 cursor) {
    if (!circle || !center_override) return {};
    // Before the location is fixed the cursor is the location (the jog then
    // goes halfway); afterwards it is the jog.
    auto kind = location ? jogged_kind(session, cursor, std::string(), circle->center,
                                       circle->radius, *center_override, *location)
                         : jogged_kind(session, std::nullopt, std::string(), circle->center,
                                       circle->radius, *center_override, cursor);
    if (!kind) return {};
    std::vector<Entity> out;
    out.push_back(Entity{{}, session.current_common(), text.apply(std::move(*kind))});
    return out;
}

// --- DIMJOGLINE ---

Prompt JogLineM::prompt(const Session&) {
    if (dimension) return Prompt::make("Specify jog location (or press ENTER)", kJogPointOrEnter);
    if (remove) return Prompt::make("Select jog to remove", kJogPick);
    return Prompt::make("Select dimension to add jog", kJogPick).kw({"Remove"});
}

EngineResult<Step> JogLineM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (dimension) {
        if (const auto* point = std::get_if<Input::Point>(&in.v))
            return run_jogline_step(
                session, json{{"handle", dimension->hex()}, {"at", jog_point_json(point->p)}});
        // Enter: the runner puts the jog between the text and the first
        // extension line.
        if (std::holds_alternative<Input::Enter>(in.v))
            return run_jogline_step(session, json{{"handle", dimension->hex()}});
        return Step::Continue;
    }

    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        if (k->text == "Remove") remove = true;
        return Step::Continue;
    }
    const auto* selected = std::get_if<Input::Selection>(&in.v);
    if (!selected) return Step::Continue;
    const std::optional<Handle> chosen = first_jogable(session, selected->handles);
    if (!chosen) {
        // A pick on empty space selects nothing and says nothing.
        if (!selected->handles.empty()) session.echo(UserText("Select a linear or aligned dimension."));
        return Step::Continue;
    }
    if (remove) return run_jogline_step(session, json{{"handle", chosen->hex()}, {"remove", true}});
    dimension = *chosen;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_jogged(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<JoggedM>());
}

EngineResult<std::unique_ptr<Interactive>> start_jogline(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<JogLineM>());
}

} // namespace zendral_engine::cmd::annotate
