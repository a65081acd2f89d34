/*
 * Turns picked objects into a new circle, either from JSON arguments or from typed answers. Both
 * routes send a handle and pick point through tan_obj to get the solver's view of the entity, then
 * pass the picks to curves::ttr or curves::ttt. The JSON runners and the three-object machine
 * store the result with add_circle, while the typed radius route hands it to draw::finish_circle.
 * The machine keeps no step counter: the length of picks decides both the question shown and
 * whether an answer is read as a pick or as a radius, so a failed step has to leave that length
 * right.
 */
#include "cmd/draw/tan_circle.hpp"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/draw/circle.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {


EngineError message(UserText said) {
    return EngineError::message(std::move(said));
}

// The objects of the picks read, in order.
EngineResult<void> resolve(const Session& session, std::vector<curves::TanPick>& picks,
                           const std::vector<zendral_model::Handle>& handles) {
    // Handles and picks run in parallel, so handles must be at least as long as picks. The first
    // object that fails ends the loop, and later picks keep their placeholder object.
    for (std::size_t i = 0; i < picks.size(); ++i) {
        auto obj = tan_obj(session, handles[i], picks[i].pick);
        if (!obj) return fail(obj.error());
        picks[i].obj = *obj;
    }
    return {};
}

// The solvers work in the plane, so the circle is stored at z = 0, with the radius made
// non-negative.
EngineResult<zendral_model::Handle> add_circle(Session& session, const zendral_geom::Circle& c) {
    return session.add_entity(zendral_model::EntityKind{
        zendral_model::Circle{{c.center.x, c.center.y, 0.0}, std::fabs(c.radius)}});
}

} // namespace

// The point q matters for a polyline, where it selects the segment; for the other kinds the handle
// alone fixes the object.
EngineResult<curves::TanObj> tan_obj(const Session& session, zendral_model::Handle handle, Vec2 q) {
    auto e = curves::entity(session, handle);
    if (!e) return fail(e.error());
    auto obj = curves::TanObj::from_kind(e->kind, q);
    if (!obj) return fail(message(UserText("Select a line, circle, arc or polyline segment.")));
    return *obj;
}

// --- JSON ---

namespace {

// Reads the picks h1/p1, h2/p2 (and h3/p3) in that order, then resolves
// their objects.
EngineResult<std::vector<curves::TanPick>> read_picks(const Session& session, std::string_view cmd,
                                                      const json& args, std::size_t count,
                                                      std::optional<double>* radius) {
    // The key tables hold three names, so count may not exceed 3.
    static constexpr const char* kHandles[] = {"h1", "h2", "h3"};
    static constexpr const char* kPoints[] = {"p1", "p2", "p3"};
    std::vector<curves::TanPick> picks;
    std::vector<zendral_model::Handle> handles;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<zendral_model::Handle> handle;
        // A missing key and a value that handle_value cannot read end in the same "is required"
        // error.
        if (const json* v = member(args, kHandles[i])) handle = handle_value(*v);
        if (!handle) return fail(bad(cmd, "`" + std::string(kHandles[i]) + "` is required"));
        auto pick = point_req(cmd, args, kPoints[i]);
        if (!pick) return fail(pick.error());
        handles.push_back(*handle);
        // The object stays a default TanObj until resolve fills it in, after the remaining
        // arguments have been read.
        picks.push_back({curves::TanObj{}, *pick});
    }
    // A null radius pointer means the command takes no radius, and the argument is then not looked
    // at.
    if (radius) {
        auto r = f64_req(cmd, args, "radius");
        if (!r) return fail(r.error());
        *radius = *r;
    }
    // Lookup comes last, so malformed arguments are reported before unknown or unsuitable
    // entities: with a bad h1 entity and no p2, the caller hears about p2.
    if (auto ok = resolve(session, picks, handles); !ok) return fail(ok.error());
    return picks;
}

} // namespace

EngineResult<JsonValue> run_circle_ttr(Session& session, const json& args) {
    std::optional<double> radius;
    auto picks = read_picks(session, "circle.ttr", args, 2, &radius);
    if (!picks) return fail(picks.error());
    const auto& p = *picks;
    // Dereferencing radius is valid here because read_picks succeeds with a non-null pointer only
    // after storing a value. A zero or negative radius is not refused separately; ttr finds no
    // circle for it.
    auto circle = curves::ttr(p[0].obj, p[0].pick, p[1].obj, p[1].pick, *radius);
    if (!circle) return fail(message(UserText("Circle does not exist.")));
    auto handle = add_circle(session, *circle);
    if (!handle) return fail(handle.error());
    // CIRCLERAD is written only once the circle has been solved and added, so a request without a
    // solution leaves the remembered radius alone.
    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set("CIRCLERAD", zendral_model::HVal::Real{*radius});
    return added(*handle);
}

EngineResult<JsonValue> run_circle_ttt(Session& session, const json& args) {
    auto picks = read_picks(session, "circle.ttt", args, 3, nullptr);
    if (!picks) return fail(picks.error());
    const auto& p = *picks;
    // The third pick is solved together with the first two; a null radius pointer above means
    // nothing is remembered in CIRCLERAD here.
    auto circle = curves::ttt(p[0], p[1], p[2]);
    if (!circle) return fail(message(UserText("Circle does not exist.")));
    auto handle = add_circle(session, *circle);
    if (!handle) return fail(handle.error());
    return added(*handle);
}

// --- The typed command ---

Prompt TanCircleM::prompt(const Session& session) {
    constexpr Accept kPoint{.point = true, .enter = true};
    const std::size_t n = picks.size();
    if (with_radius) {
        if (n == 0)
            return Prompt::make("Specify point on object for first tangent of circle", kPoint);
        if (n == 1)
            return Prompt::make("Specify point on object for second tangent of circle", kPoint);
        // Two picks are present from here on, so picks.back() is the second one. It becomes the
        // base point because radius() measures a clicked point from that same pick.
        Prompt p = Prompt::make("Specify radius of circle",
                                {.point = true, .number = true, .enter = true});
        p.base = picks.back().pick;
        // Without a readable state the question is still asked, just without a default. A stored
        // radius of 0 is not offered either, since Enter would then be refused.
        if (auto state = session.state()) {
            const double r = (*state)->drawing->header.f64("CIRCLERAD", 0.0);
            if (r > 0.0) p.default_ = units::format_distance(r, 2, 4);
        }
        return p;
    }
    static constexpr const char* kMessages[] = {"Specify first point on circle: _tan to",
                                                "Specify second point on circle: _tan to",
                                                "Specify third point on circle: _tan to"};
    // The empty text keeps the index inside the table when three picks are already held.
    return Prompt::make(n < 3 ? kMessages[n] : "", kPoint);
}

EngineResult<Step> TanCircleM::input(Session& session, Input in) {
    return picking() ? pick(session, in) : radius(session, in);
}

EngineResult<Step> TanCircleM::pick(Session& session, const Input& in) {
    // Enter gives up the command at any pick, even after earlier objects were chosen.
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Cancelled;
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (!point) return fail(message(UserText("Select an object.")));
    const auto handle = curves::pick_at(session, point->p);
    if (!handle) return fail(message(UserText("*Invalid selection*")));
    // A refused object is not stored, so picks keeps its length and the same question applies to
    // the next answer.
    auto obj = tan_obj(session, *handle, point->p);
    if (!obj) return fail(obj.error());
    picks.push_back({*obj, point->p});
    // With a radius wanted, the second pick also continues: picking() then turns false and the
    // next answer goes to radius(). Without one, the third pick is solved at once.
    if (with_radius || picks.size() < 3) return Step::Continue;

    auto circle = curves::ttt(picks[0], picks[1], picks[2]);
    // Keeping three picks would make picking() false and send the next answer to radius(), which
    // this form does not use.
    if (!circle) {
        // Start over: the user picks three objects again.
        picks.clear();
        return fail(message(UserText("Circle does not exist.")));
    }
    auto added_handle = add_circle(session, *circle);
    // Dropping only the third pick brings the machine back to its last question, with the first
    // two objects kept.
    if (!added_handle) {
        picks.pop_back();
        return fail(added_handle.error());
    }
    return Step::Done;
}

EngineResult<Step> TanCircleM::radius(Session& session, const Input& in) {
    double r = 0.0;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        // A point gives the radius as its distance from the second pick: second pick (5, 0) and
        // point (5, 2) give 2.
        r = picks[1].pick.dist(p->p);
    } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        const auto v = units::parse_distance(t->text);
        if (!v) return fail(message(UserText("Requires numeric distance or second point.")));
        r = *v;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        // Enter takes the remembered radius. The fallback of 0.0 is refused by the positive check
        // below, so Enter cannot produce a circle of no size.
        auto state = session.state();
        if (!state) return fail(state.error());
        r = (*state)->drawing->header.f64("CIRCLERAD", 0.0);
    } else {
        return fail(message(UserText("Requires numeric distance or second point.")));
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The picks stay, and the radius can be answered again.
    if (!(r > 0.0)) return fail(message(UserText("Value must be positive and nonzero.")));
    auto circle = curves::ttr(picks[0].obj, picks[0].pick, picks[1].obj, picks[1].pick, r);
    // Unlike the three-object form, a radius without a solution ends the command: the message is
    // echoed and the step counts as done, not as an error.
    if (!circle) {
        session.echo(UserText("Circle does not exist."));
        return Step::Done;
    }
    if (auto done = draw::finish_circle(session, *circle); !done) return fail(done.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_circle_ttr(const Session&) {
    // The flag selects the two-picks-and-radius form; false below selects the three-pick form.
    return std::unique_ptr<Interactive>(std::make_unique<TanCircleM>(true));
}

EngineResult<std::unique_ptr<Interactive>> start_circle_ttt(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TanCircleM>(false));
}

} // namespace zendral_engine::cmd::draw2
