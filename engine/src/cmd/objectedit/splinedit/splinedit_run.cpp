// The SPLINEDIT runner: which spline, which option, the option's keys read
// from the arguments, and the new geometry written over the old.
#include "splinedit_detail.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/join.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::objectedit::splinedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kCmd = "splinedit";

// A JSON integer that is not negative; a number with a fraction or an
// exponent is no integer.
std::optional<std::size_t> whole(const json* v) {
    // nlohmann's parser stores 5 as unsigned, while a json built in C++ from a signed int is not,
    // so both forms are tested. 5.0 is a float and gives nullopt, as does a missing key.
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return static_cast<std::size_t>(v->get<std::uint64_t>());
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(v->get<std::int64_t>());
    return std::nullopt;
}

EngineResult<std::size_t> order_param(const json& args) {
    if (auto o = whole(member(args, "order"))) return *o;
    return fail(bad(kCmd, "`order` is required"));
}

EntityKind spline_kind(Spline s) {
    return EntityKind{zendral_model::Boxed<Spline>(std::move(s))};
}

EngineResult<EntityKind> as_kind(EngineResult<Spline> s) {
    if (!s) return fail(s.error());
    return spline_kind(std::move(*s));
}

// Reads the index and the point under `key`, in that order.
struct IndexPoint {
    std::size_t index;
    Vec2 point;
};
EngineResult<IndexPoint> index_point(const json& args, std::string_view key) {
    auto i = index(args);
    if (!i) return fail(i.error());
    auto p = point_req(kCmd, args, key);
    if (!p) return fail(p.error());
    return IndexPoint{*i, *p};
}

} // namespace

// Only the form is checked here; the range is left to the edit functions, as the count depends on
// whether fit or control points are meant. A missing key and a malformed value give the same
// error.
EngineResult<std::size_t> index(const json& args) {
    if (auto i = whole(member(args, "index"))) return *i;
    return fail(bad(kCmd, "`index` is required"));
}

// A missing or null key gives an empty optional, meaning no tangent; a usable value gives a unit
// vector, [3, 4] becoming [0.6, 0.8]; a value that is no direction is an error.
EngineResult<std::optional<Vec2>> dir_param(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (!v || v->is_null()) return std::optional<Vec2>{};
    const std::optional<Vec2> p = point_value(*v);
    // A value that is no point gets length 0. The negated test also catches a NaN length. A vector
    // of length 1e-10 passes and ends as the zero tangent, one of 1e-13 is refused.
    const double len = p ? p->len() : 0.0;
    if (!p || !(len > kCoincide))
        return fail(bad(kCmd, "`" + std::string(key) + "` must be a direction [dx, dy]"));
    // A direction too short to trust is handed on as none at all: the fitter
    // passes over a zero tangent.
    if (len <= kPick) return std::optional<Vec2>{Vec2{0.0, 0.0}};
    return std::optional<Vec2>{*p / len};
}

// Picks the edit for an already trimmed, lower-case option word and reads the keys that option
// needs before calling it. Nothing is written to the session here: the result is a new kind or an
// error, which run_splinedit stores or passes on.
EngineResult<EntityKind> edit(const Spline& spline, std::string_view option, const json& args) {
    if (option == "close") return spline_kind(close(spline));
    if (option == "open") return spline_kind(spline_open(spline));
    if (option == "reverse") return spline_kind(spline.reversed());
    if (option == "refit") return as_kind(refit_with(spline, points_param(args, "fit")));
    if (option == "purge") return spline_kind(purge(spline));
    // A precision that is not a whole number is treated like a missing one, so spline_to_poly uses
    // 10; 0 is raised to 1.
    if (option == "polyline")
        return EntityKind{spline_to_poly(spline, whole(member(args, "precision")))};
    if (option == "move" || option == "fitmove" || option == "vertexmove") {
        auto ip = index_point(args, "to");
        if (!ip) return fail(ip.error());
        // For plain `move` the spline decides what `index` counts: fit points if it has any, else
        // control points. `vertexmove` on a spline with fit data moves a control point and drops
        // that data.
        const bool fit = option == "fitmove" || (option == "move" && !spline.fit.empty());
        return as_kind(fit ? move_fit(spline, ip->index, ip->point)
                           : move_control(spline, ip->index, ip->point));
    }
    if (option == "fitadd") {
        auto ip = index_point(args, "to");
        if (!ip) return fail(ip.error());
        return as_kind(add_fit(spline, ip->index, bool_or(args, "before", false), ip->point));
    }
    if (option == "fitdelete" || option == "vertexdelete") {
        auto i = index(args);
        if (!i) return fail(i.error());
        return as_kind(option == "fitdelete" ? delete_fit(spline, *i) : delete_control(spline, *i));
    }
    if (option == "kink" || option == "vertexadd") {
        auto p = point_req(kCmd, args, "at");
        if (!p) return fail(p.error());
        return as_kind(option == "kink" ? kink(spline, *p) : add_control(spline, *p));
    }
    if (option == "tangents") {
        auto start = dir_param(args, "start");
        if (!start) return fail(start.error());
        auto end = dir_param(args, "end");
        if (!end) return fail(end.error());
        // Each inner optional may be empty, and tangents sets both ends, so leaving out `end`
        // clears an end tangent set earlier.
        return as_kind(tangents(spline, *start, *end));
    }
    if (option == "tolerance") {
        auto t = f64_req(kCmd, args, "tolerance");
        if (!t) return fail(t.error());
        return as_kind(tolerance(spline, *t));
    }
    if (option == "weight") {
        auto i = index(args);
        if (!i) return fail(i.error());
        auto w = f64_req(kCmd, args, "weight");
        if (!w) return fail(w.error());
        return as_kind(set_weight(spline, *i, *w));
    }
    if (option == "elevate") {
        auto o = order_param(args);
        if (!o) return fail(o.error());
        return as_kind(elevate(spline, *o));
    }
    return fail(bad(kCmd, "unknown option"));
}

// Joins the objects to the spline and returns those the join removed from the drawing, each with
// its space. The snapshot has to come before the join, as removed entities can no longer be looked
// up afterwards.
EngineResult<std::vector<std::pair<zendral_model::Space, zendral_model::Entity>>>
join(Session& session, Handle handle, bool closed, std::span<const Handle> handles) {
    if (closed) return fail(other(UserText("Cannot join to a closed spline.")));
    std::vector<Handle> list{handle};
    for (Handle h : handles)
        if (h != handle) list.push_back(h);
    if (list.size() < 2) return fail(other(UserText("Select objects to join to the spline.")));
    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& before = *(*state)->drawing;

    // What the join may absorb, as it is now, to hand back for an undo
    // inside the command.
    std::vector<std::pair<zendral_model::Space, zendral_model::Entity>> snapshot;
    for (Handle h : list) {
        std::optional<zendral_model::Space> space = before.space_of(h);
        const zendral_model::EntityPtr* e = before.entity(h);
        if (space && e) snapshot.emplace_back(std::move(*space), **e);
    }
    auto joined = curve_edits::join_curves(session, list);
    if (!joined) return fail(joined.error());

    // Read from the session after the join; an entity counts as gone when its handle no longer has
    // a space. If a spline takes in two lines and both vanish, two entries come back and
    // run_splinedit reports `joined` as 2.
    const zendral_model::Drawing& after = *session.docs[session.current].drawing;
    std::vector<std::pair<zendral_model::Space, zendral_model::Entity>> gone;
    for (auto& entry : snapshot)
        if (!after.space_of(entry.second.handle)) gone.push_back(std::move(entry));
    return gone;
}

EngineResult<JsonValue> run_splinedit(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (handles->empty()) return fail(bad(kCmd, "`handle` is required"));
    // Only the first target is edited; further ones are ignored without an error.
    const Handle h = handles->front();
    auto entity = curves::entity(session, h);
    if (!entity) return fail(entity.error());
    if (curves::is_locked(session, h)) return fail(other(UserText("The object is on a locked layer.")));
    const Spline* spline = entity->kind.get<Spline>();
    if (!spline) return fail(other(UserText("Object selected is not a spline.")));
    const std::optional<std::string_view> word = str_param(args, "option");
    if (!word) return fail(bad(kCmd, "`option` is required"));
    // edit compares exact words, so " FitAdd " has to become "fitadd" first.
    const std::string option = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(*word));

    if (option == "join") {
        const json* more = member(args, "handles2");
        // targets gets `handles2` wrapped under the name `handles`, so the same reader serves both
        // lists; without the key it gets null.
        const json pick{{"handles", more ? *more : json(nullptr)}};
        auto others = targets(pick, session.selection());
        if (!others) return fail(others.error());
        auto absorbed = join(session, h, spline->closed, *others);
        if (!absorbed) return fail(absorbed.error());
        return JsonValue(json{{"handle", h.hex()}, {"joined", absorbed->size()}});
    }
    auto kind = edit(*spline, option, args);
    if (!kind) return fail(kind.error());
    // Reached only after the edit succeeded, so a refused edit leaves the stored spline as it was.
    // The handle stays the same even when the kind changes to a polyline.
    auto written = set_kind(session, h, std::move(*kind));
    if (!written) return fail(written.error());
    return JsonValue(json{{"handle", h.hex()}});
}

} // namespace zendral_engine::cmd::objectedit::splinedit
