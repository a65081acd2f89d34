/*
 * Turns the JSON arguments of the grip commands into edits of the current drawing. Move, rotate,
 * scale and mirror resolve their targets and a base point, build one matrix and hand it to a
 * shared transform step. Stretching instead computes the new geometry of the entities concerned
 * from the drawing as it stands, and starts writing only when that list is complete, so coincident
 * grips are matched against unmodified positions. Transforms and stretches write inside
 * all_or_nothing, and the commands answer with the hex handles concerned.
 */
#include "cmd/modify/gripcmds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/transform.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/grips/grips.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"

#include "../all_or_nothing.hpp"

namespace zendral_engine::cmd::gripcmds {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

// Radians per degree, π/180: an angle of 90 becomes about 1.5708.
constexpr double kDegree = 0.017453292519943295;
// Serves both as the relative factor in tolerance_at and as the absolute smallest distance that
// scale and mirror accept, so a change here affects grip matching and those two checks alike.
constexpr double kTiny = 1e-9;

constexpr std::string_view kIndexRequired = "`index` (grip number) is required";

// Lets Handle be a key in the unordered containers below; it hashes the numeric value alone.
struct HandleHash {
    std::size_t operator()(Handle h) const { return std::hash<std::uint64_t>{}(h.value); }
};

// A grip number: a JSON integer that is not negative. 2.0 and 1e1 are reals
// and do not count.
std::optional<std::size_t> grip_index(const json* value) {
    // A null pointer stands for an absent key, so callers can pass the result of member() straight
    // in.
    if (!value) return std::nullopt;
    // The JSON parser stores non-negative integer literals as unsigned. The signed branch below
    // serves values built in code from a signed integer, where the sign has to be checked before
    // the cast.
    if (value->is_number_unsigned()) return static_cast<std::size_t>(value->get<std::uint64_t>());
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::size_t>(value->get<std::int64_t>());
    return std::nullopt;
}

// An absent key and a value that handle_value rejects both come back as none, so callers cannot
// tell them apart; stretch then falls back to the first target.
std::optional<Handle> handle_of(const json& args, std::string_view key) {
    const json* value = member(args, key);
    return value ? handle_value(*value) : std::nullopt;
}

json hex_list(std::span<const Handle> handles) {
    // Starts from an explicit array so that no handles gives [] and not null.
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

EngineResult<std::vector<Handle>> targets_of(const Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    return targets(args, selection);
}

// Grips of another entity lie on the same point when they are within a
// distance that grows with the coordinates, so that far from the origin
// rounding does not part them.
double tolerance_at(Vec2 p) {
    // The added 1 keeps the tolerance above zero at the origin: 1e-9 there, about 1e-3 at a
    // distance of 1e6.
    return (p.len() + 1.0) * kTiny;
}

// Returns the first grip within the tolerance, not the nearest. When an entity has two grips on
// the same point, only the lower index is reported.
std::optional<std::size_t> grip_near(const std::vector<Vec2>& points, Vec2 p, double tolerance) {
    for (std::size_t g = 0; g < points.size(); ++g) {
        if (points[g].dist(p) <= tolerance) return g;
    }
    return std::nullopt;
}

// A dimension whose text was moved lets its style decide whether the
// dimension line goes with the text.
void follow_text(const Drawing& drawing, const zendral_model::Entity& stored, EntityKind& kind) {
    auto* moved = kind.get<zendral_model::Dimension>();
    const auto* before = stored.kind.get<zendral_model::Dimension>();
    if (!moved || !before) return;
    const zendral_geom::Vec3 a = moved->textMid;
    const zendral_geom::Vec3 b = before->textMid;
    // The comparison is exact: the smallest shift of the text counts as a move, while an edit that
    // leaves the text alone returns here with the dimension unchanged.
    if (a.x == b.x && a.y == b.y && a.z == b.z) return;
    const zendral_model::DimStyle* named = drawing.dim_style(moved->style);
    // A style name the drawing does not know falls back to a default-constructed style. The
    // dimension's own overrides are then laid over whichever style was chosen.
    const zendral_model::DimStyle style = named ? *named : zendral_model::DimStyle{};
    style.with_overrides(moved->overrides.get())
        .follow_text(*moved, drawing.header.f64("DIMSCALE", 1.0));
}

// Takes the list by value because each geometry is moved out of it. It stops at the first failure
// with earlier entities already written, so callers must run it inside all_or_nothing.
EngineResult<void> write_pairs(Session& session, StretchList pairs, bool dimension_rule) {
    for (auto& [handle, kind] : pairs) {
        if (dimension_rule) {
            // The drawing is looked up anew in each round, so no reference to it is held across
            // set_kind. follow_text has to run before that write, since it compares the new text
            // position with the stored one.
            const Drawing& drawing = *session.docs[session.current].drawing;
            if (const zendral_model::EntityPtr* stored = drawing.entity(handle))
                follow_text(drawing, **stored, kind);
        }
        auto written = objectedit::set_kind(session, handle, std::move(kind));
        if (!written) return fail(written.error());
    }
    return {};
}

// What `grip.move` does when it moves about a grip rather than stretching it.
EngineResult<JsonValue> move_about(Session& session, const json& args) {
    // Targets are resolved first because base_point may fall back to a grip of the first one.
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = base_point(session, "grip.move", args, *handles);
    if (!base) return fail(base.error());
    auto to = point_req("grip.move", args, "to");
    if (!to) return fail(to.error());
    // The displacement runs from the base to the target: base (1,2) and `to` (4,6) shift the
    // targets by (3,4).
    return apply(session, *handles, Mat3::translate(*to - *base), bool_or(args, "copy", false));
}

bool asks_to_move(const json& args) {
    const auto mode = str_param(args, "mode");
    // The length check must precede std::equal, which takes no end for its second range and would
    // read past "move" for a longer mode.
    if (!mode || mode->size() != 4) return false;
    // Folds ASCII capitals only, so "Move" and "MOVE" match as well.
    return std::equal(mode->begin(), mode->end(), std::string_view("move").begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// The `grips` list of grip.stretch: [handle, index] pairs, at most kMaxGrips.
EngineResult<std::vector<GripRef>> grip_list(const json& value) {
    constexpr std::string_view cmd = "grip.stretch";
    if (!value.is_array()) return fail(bad(cmd, "`grips` must be an array of [handle, index] pairs"));
    // An empty list has to fail here, because run_grip_stretch takes front() of the result to find
    // the base.
    if (value.empty()) return fail(bad(cmd, "`grips` is empty"));
    std::vector<GripRef> out;
    // Pairs beyond kMaxGrips are dropped without an error and are not checked for form.
    const std::size_t n = std::min(value.size(), kMaxGrips);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const json& pair = value[i];
        std::optional<Handle> h;
        std::optional<std::size_t> index;
        // Elements after the second are ignored. A pair that yields no handle or no index fails
        // the whole list rather than being skipped.
        if (pair.is_array() && pair.size() >= 2) {
            h = handle_value(pair[0]);
            index = grip_index(&pair[1]);
        }
        if (!h || !index)
            return fail(bad(cmd, "`grips`: " + pair.dump() + " is not a [handle, index] pair"));
        out.push_back(GripRef{*h, *index});
    }
    return out;
}

// The displacement of a several-grip stretch: `delta`, else `to` minus the
// base (`base`, else the first grip's position).
EngineResult<Vec2> grips_delta(const Session& session, const json& args, const GripRef& first) {
    constexpr std::string_view cmd = "grip.stretch";
    // An explicit `delta` wins, and `base` and `to` are then not read at all.
    if (auto delta = point_param(args, "delta")) return *delta;
    std::optional<Vec2> base = point_param(args, "base");
    if (!base) {
        auto e = curves::entity(session, first.handle);
        if (!e) return fail(e.error());
        const std::vector<Vec2> points = zendral_model::drawn_grips(*e);
        if (first.index >= points.size()) return fail(bad(cmd, "no such grip"));
        // With the first grip at (2,3) and `to` at (5,3), every listed grip is displaced by (3,0).
        base = points[first.index];
    }
    auto to = point_req(cmd, args, "to");
    if (!to) return fail(to.error());
    return *to - *base;
}

} // namespace

// Resolves the fixed point in order of precedence: an explicit `base`, then grip `index` of
// `baseHandle`, then grip `index` of the first target. Fails when there is neither a base nor an
// entity to take a grip from, or when the index is missing or not below the grip count.
EngineResult<Vec2> base_point(const Session& session, std::string_view cmd, const json& args,
                              std::span<const Handle> targets) {
    if (auto base = point_param(args, "base")) return *base;
    std::optional<Handle> h = handle_of(args, "baseHandle");
    if (!h && !targets.empty()) h = targets.front();
    if (!h) return fail(bad(cmd, "`base` or `baseHandle` + `index` is required"));
    const std::optional<std::size_t> index = grip_index(member(args, "index"));
    if (!index) return fail(bad(cmd, kIndexRequired));
    auto e = curves::entity(session, *h);
    if (!e) return fail(e.error());
    const std::vector<Vec2> points = zendral_model::drawn_grips(*e);
    if (*index >= points.size()) return fail(bad(cmd, "no such grip"));
    return points[*index];
}

// Moves one grip of the primary entity to `to` and takes along the grips of other targets that lie
// on the same point. The primary must succeed or the command fails; another target that is locked,
// not found, without a matching grip or would become degenerate is left out.
EngineResult<JsonValue> stretch(Session& session, std::string_view cmd, const json& args) {
    std::optional<Handle> primary = handle_of(args, "handle");
    if (!primary) {
        auto handles = targets_of(session, args);
        // A failure to resolve targets is not reported here; it merely leaves the primary unset,
        // which gives the message below.
        if (handles && !handles->empty()) primary = handles->front();
    }
    if (!primary) return fail(bad(cmd, "`handle` is required"));
    const std::optional<std::size_t> index = grip_index(member(args, "index"));
    if (!index) return fail(bad(cmd, kIndexRequired));
    auto to = point_req(cmd, args, "to");
    if (!to) return fail(to.error());
    if (curves::is_locked(session, *primary)) return fail(objectedit::other(UserText("The object is on a locked layer.")));
    auto source = curves::entity(session, *primary);
    if (!source) return fail(source.error());
    auto moved = grips::stretch_drawn_grip(*source, *index, *to);
    if (!moved) return fail(bad(cmd, "no such grip, or the result would be degenerate"));

    StretchList pairs;
    pairs.emplace_back(*primary, std::move(*moved));
    // Seeded with the primary, so that it is not stretched a second time when it is also among the
    // targets. Followers are added as they are accepted, which takes care of repeated handles.
    std::unordered_set<Handle, HandleHash> listed{*primary};
    // This is the grip's position before the stretch, as `source` still holds the old geometry.
    // The unchecked index relies on stretch_drawn_grip having refused a number that is out of
    // range.
    const Vec2 p = zendral_model::drawn_grips(*source)[*index];
    const double tolerance = tolerance_at(p);

    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    for (Handle h : *handles) {
        if (listed.count(h) != 0 || curves::is_locked(session, h)) continue;
        auto other = curves::entity(session, h);
        if (!other) continue;
        const auto g = grip_near(zendral_model::drawn_grips(*other), p, tolerance);
        if (!g) continue;
        // Followers go to the absolute point `to`, not by a displacement, so grips that differed
        // within the tolerance are given exactly the same target.
        if (auto follows = grips::stretch_drawn_grip(*other, *g, *to)) {
            pairs.emplace_back(h, std::move(*follows));
            listed.insert(h);
        }
    }

    std::vector<Handle> written;
    written.reserve(pairs.size());
    // The handles must be collected before the next step, which moves `pairs` away.
    for (const auto& pair : pairs) written.push_back(pair.first);
    auto done = all_or_nothing(session, [&] { return write_pairs(session, std::move(pairs), true); });
    if (!done) return fail(done.error());
    return JsonValue(json{{"handle", primary->hex()}, {"handles", hex_list(written)}});
}

// Works out the result of moving the grips by `delta` without writing anything. Grips of `targets`
// that coincide with a moved grip go along. Locked entities and those for which no move succeeds
// are absent from the result; without a document it is empty.
StretchList stretched(const Session& session, std::span<const GripRef> grips,
                      std::span<const Handle> targets, Vec2 delta) {
    if (!session.has_document()) return {};
    const Drawing& drawing = *session.docs[session.current].drawing;

    // The grips of each entity as it is now, listed once.
    std::unordered_map<Handle, std::vector<Vec2>, HandleHash> grips_by_handle;
    // Returns null for an entity that does not exist. The returned pointers stay valid while
    // further entities are added, because an unordered_map does not relocate its elements on
    // rehash; the loop below holds one such pointer across later calls.
    auto grips_of = [&](Handle h) -> const std::vector<Vec2>* {
        auto found = grips_by_handle.find(h);
        if (found != grips_by_handle.end()) return &found->second;
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (!e) return nullptr;
        return &grips_by_handle.emplace(h, zendral_model::drawn_grips(**e)).first->second;
    };

    // Per entity, in order of first mention: the grips to move and where to.
    using Moves = std::vector<std::pair<std::size_t, Vec2>>;
    // `groups` keeps the order of first mention, which an unordered map would lose, and `group_of`
    // gives each handle's position in it.
    std::vector<std::pair<Handle, Moves>> groups;
    std::unordered_map<Handle, std::size_t, HandleHash> group_of;
    auto add = [&](Handle h, std::size_t index, Vec2 to) {
        // The size is read before the group is appended, so it is the index the new group will
        // get: the third distinct handle gets 2. For a known handle the emplace changes nothing
        // and yields the stored index.
        auto [it, fresh] = group_of.emplace(h, groups.size());
        if (fresh) groups.emplace_back(h, Moves{});
        Moves& moves = groups[it->second].second;
        // The first target given for a grip wins.
        if (std::none_of(moves.begin(), moves.end(), [&](const auto& m) { return m.first == index; }))
            moves.emplace_back(index, to);
    };

    // Both lists are capped, which bounds the nested loop at kMaxGrips times kMaxGrips
    // comparisons. Anything beyond the cap is ignored.
    const std::size_t grip_count = std::min(grips.size(), kMaxGrips);
    const std::size_t target_count = std::min(targets.size(), kMaxGrips);
    for (std::size_t i = 0; i < grip_count; ++i) {
        const GripRef& grip = grips[i];
        const std::vector<Vec2>* points = grips_of(grip.handle);
        if (!points || grip.index >= points->size()) continue;
        const Vec2 p = (*points)[grip.index];
        const Vec2 to = p + delta;
        // If the touching ends of two lines are both picked, the first pick already adds the other
        // line's end as a follower. The second pick then finds that grip listed and is discarded,
        // so each end moves once.
        add(grip.handle, grip.index, to);
        const double tolerance = tolerance_at(p);
        for (std::size_t t = 0; t < target_count; ++t) {
            const Handle other = targets[t];
            // Other grips of the same entity are not pulled along, even when they lie on the same
            // point.
            if (other == grip.handle) continue;
            const std::vector<Vec2>* others = grips_of(other);
            if (!others) continue;
            if (auto g = grip_near(*others, p, tolerance)) add(other, *g, to);
        }
    }

    StretchList out;
    for (const auto& [h, moves] : groups) {
        if (curves::is_locked(session, h)) continue;
        // Works on a copy, so the drawing stays as it is. The lookup needs no null check because a
        // handle enters `groups` only after grips_of has found its entity.
        zendral_model::Entity now = **drawing.entity(h);
        bool any = false;
        for (const auto& [index, to] : moves) {
            // Each move starts from the result of the one before. The target points were fixed
            // from the original positions, so moving both ends of a line by (3,0) shifts the whole
            // line by that amount. A refused move is skipped and the others are kept.
            if (auto next = grips::stretch_drawn_grip(now, index, to)) {
                now.kind = std::move(*next);
                any = true;
            }
        }
        if (any) out.emplace_back(h, std::move(now.kind));
    }
    return out;
}

// Writes what stretched() computes, either in place or as new entities, and returns the handles
// written: the originals, or the new ones with `copy`. An empty list is a success here;
// run_grip_stretch turns it into an error.
EngineResult<std::vector<Handle>> stretch_grips(Session& session, std::span<const GripRef> grips,
                                                std::span<const Handle> targets, Vec2 delta,
                                                bool copy) {
    // Checked first because stretched() answers a missing document with an empty list, which would
    // look like a success.
    if (!session.has_document()) return fail(EngineError::no_document());
    StretchList pairs = stretched(session, grips, targets, delta);
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        std::vector<Handle> written;
        written.reserve(pairs.size());
        for (auto& [h, kind] : pairs) {
            if (!copy) {
                auto done = objectedit::set_kind(session, h, std::move(kind));
                if (!done) return fail(done.error());
                written.push_back(h);
                continue;
            }
            // A copy goes to the space of its source, whatever space is current.
            const Drawing& drawing = *session.docs[session.current].drawing;
            const zendral_model::EntityPtr* source = drawing.entity(h);
            const auto space = drawing.space_of(h);
            if (!source || !space) continue;
            // The copy takes over the source's common properties and differs from it in geometry;
            // the source itself is not written.
            auto added = objectedit::push_entity(session, *space, (*source)->common, std::move(kind));
            if (!added) return fail(added.error());
            written.push_back(*added);
        }
        return written;
    });
}

// The shared last step of move, rotate, scale and mirror. The transform notes in `stayed` what
// report_stayed then adds to the answer; on failure the list is dropped and only the error is
// returned.
EngineResult<JsonValue> apply(Session& session, std::span<const Handle> targets, const Mat3& m,
                              bool copy) {
    std::vector<modify::Stayed> stayed;
    auto changed = all_or_nothing(
        session, [&] { return modify::transform_entities(session, targets, m, copy, &stayed); });
    if (!changed) return fail(changed.error());
    json answer{{"handles", hex_list(*changed)}};
    modify::report_stayed(session, answer, stayed, copy);
    return JsonValue(std::move(answer));
}

// The order of the tests decides the meaning. Mode "move" always moves whole objects; otherwise an
// `index` means a stretch, even when `base` is given too, and `base` alone means a move. With
// neither, stretch reports what is missing.
EngineResult<JsonValue> run_grip_move(Session& session, const json& args) {
    if (asks_to_move(args)) return move_about(session, args);
    if (member(args, "index")) return stretch(session, "grip.move", args);
    if (member(args, "base")) return move_about(session, args);
    return stretch(session, "grip.move", args);
}

EngineResult<JsonValue> run_grip_stretch(Session& session, const json& args) {
    constexpr std::string_view cmd = "grip.stretch";
    const json* listed = member(args, "grips");
    if (!listed) return stretch(session, cmd, args);
    auto grips = grip_list(*listed);
    if (!grips) return fail(grips.error());
    // The first listed grip serves as the base when neither `delta` nor `base` is given.
    auto delta = grips_delta(session, args, grips->front());
    if (!delta) return fail(delta.error());
    std::vector<Handle> handles;
    if (member(args, "handles")) {
        auto given = targets_of(session, args);
        if (!given) return fail(given.error());
        handles = std::move(*given);
    } else {
        // The selection is taken directly and may be empty: the listed grips are then stretched
        // with no other entities to follow them.
        handles = session.selection();
    }
    auto written = stretch_grips(session, *grips, handles, *delta, bool_or(args, "copy", false));
    if (!written) return fail(written.error());
    if (written->empty())
        return fail(
            bad(cmd, "no grip could be stretched (locked, missing, or the result would be degenerate)"));
    return JsonValue(json{{"handles", hex_list(*written)}});
}

EngineResult<JsonValue> run_grip_rotate(Session& session, const json& args) {
    constexpr std::string_view cmd = "grip.rotate";
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = base_point(session, cmd, args, *handles);
    if (!base) return fail(base.error());
    double angle = 0.0;
    const json* degrees = member(args, "angle");
    // An angle that is not a finite number is treated as absent, and `to` is required instead.
    if (degrees && degrees->is_number() && std::isfinite(degrees->get<double>())) {
        angle = degrees->get<double>() * kDegree;
    } else {
        auto to = point_req(cmd, args, "to");
        if (!to) return fail(to.error());
        // The direction of the cursor from the base, not a turn from the grip.
        angle = (*to - *base).angle();
    }
    return apply(session, *handles, Mat3::rotate_about(*base, angle), bool_or(args, "copy", false));
}

EngineResult<JsonValue> run_grip_scale(Session& session, const json& args) {
    constexpr std::string_view cmd = "grip.scale";
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = base_point(session, cmd, args, *handles);
    if (!base) return fail(base.error());
    double factor = 0.0;
    const json* given = member(args, "factor");
    // A factor that is not a finite number falls through to `to`, whereas a finite one that is
    // zero or negative is an error.
    if (given && given->is_number() && std::isfinite(given->get<double>())) {
        factor = given->get<double>();
        if (!(factor > 0.0)) return fail(bad(cmd, "factor must be positive"));
    } else {
        auto to = point_req(cmd, args, "to");
        if (!to) return fail(to.error());
        // The distance itself is the factor, not a ratio to an earlier length: base (0,0) and `to`
        // (3,4) scale by 5.
        factor = base->dist(*to);
        // The distance can overflow to infinity for huge coordinates, which is refused along with
        // lengths of 1e-9 or less.
        if (!std::isfinite(factor) || !(factor > kTiny))
            return fail(bad(cmd, "scale factor would be zero"));
    }
    return apply(session, *handles, modify::scale_about(*base, factor),
                 bool_or(args, "copy", false));
}

EngineResult<JsonValue> run_grip_mirror(Session& session, const json& args) {
    constexpr std::string_view cmd = "grip.mirror";
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = base_point(session, cmd, args, *handles);
    if (!base) return fail(base.error());
    auto to = point_req(cmd, args, "to");
    if (!to) return fail(to.error());
    // Points this close give the mirror line no usable direction. Written as a negated comparison
    // so that a NaN distance is refused too.
    if (!(base->dist(*to) > kTiny)) return fail(bad(cmd, "the mirror line needs two distinct points"));
    return apply(session, *handles, Mat3::mirror(*base, *to), bool_or(args, "copy", false));
}

EngineResult<JsonValue> run_grip_option(Session& session, const json& args) {
    constexpr std::string_view cmd = "grip.option";
    const std::optional<Handle> h = handle_of(args, "handle");
    if (!h) return fail(bad(cmd, "`handle` is required"));
    const std::optional<std::size_t> index = grip_index(member(args, "index"));
    if (!index) return fail(bad(cmd, kIndexRequired));
    const json* option = member(args, "option");
    // A missing, non-string or unknown option all end as none and share the one message below.
    const std::optional<grips::GripAction> action =
        option && option->is_string() ? grips::action_from_json(*option) : std::nullopt;
    if (!action)
        return fail(bad(cmd, "`option` must be addVertex, removeVertex, toArc, toLine, lengthen or "
                             "radius"));
    if (curves::is_locked(session, *h)) return fail(objectedit::other(UserText("The object is on a locked layer.")));
    auto source = curves::entity(session, *h);
    if (!source) return fail(source.error());
    const json* given = member(args, "value");
    // A `value` that is not a number is passed on as absent rather than refused here.
    const std::optional<double> value =
        given && given->is_number() ? std::optional<double>(given->get<double>()) : std::nullopt;
    auto changed =
        grips::drawn_grip_action(*source, *index, *action, point_param(args, "to"), value);
    if (!changed)
        return fail(bad(cmd, "that option doesn't apply to this grip, or the result would be "
                             "degenerate"));
    auto written = objectedit::set_kind(session, *h, std::move(*changed));
    if (!written) return fail(written.error());
    // Uses the geometry read before the write, since the mapping relates old vertex numbers to new
    // ones. Removing vertex 1, for example, turns old vertex 2 into vertex 1, and whatever refers
    // to vertices by number has to be renumbered to match.
    if (const auto origins = grips::vertex_origins(source->kind, *index, *action)) {
        const assoc::Renumbering moved = assoc::renumbering_by_origin(*h, source->kind, *origins);
        if (auto r = objectedit::renumber(session, {&moved, 1}); !r) return fail(r.error());
    }
    return JsonValue(json{{"handle", h->hex()}});
}

// Reads neither argument and always fails, with a message that names the commands to use instead.
EngineResult<JsonValue> run_grip(Session&, const json&) {
    return fail(bad("grip", "GRIP is interactive; use grip.stretch, grip.move, grip.rotate, "
                            "grip.scale or grip.mirror"));
}

} // namespace zendral_engine::cmd::gripcmds
