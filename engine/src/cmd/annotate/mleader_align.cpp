// MLEADERALIGN: collecting the multileaders, computing one displacement for
// each under the chosen option, and moving landings and contents; the JSON
// runner that reads the arguments. The typed machine is in
// mleader_align_machine.cpp.
#include "cmd/annotate/mleader_align.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/annotate/mleader_edit.hpp"
#include "cmd/draw/curves.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::mleader_edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLeader;

namespace {

constexpr const char* kAlignCmd = "mleaderalign";
constexpr double kAlignDegree = 0.017453292519943295;

EngineError align_bad(std::string_view message) {
    return bad(kAlignCmd, message);
}

// Holds a copy of the multileader as it was when collected, so every displacement is worked out
// from the state before any landing moved.
struct AlignItem {
    Handle handle;
    MLeader ml;
};

struct AlignMove {
    Handle handle;
    Vec2 delta;
};

// A key that orders doubles as the IEEE total order does: -NaN, -inf, ...,
// -0, +0, ..., +inf, +NaN. Negative values have every bit but the sign
// flipped, so that larger magnitudes sort lower.
std::int64_t align_order_key(double x) {
    // As plain signed integers the bits of -2.0 compare above those of -1.0. Flipping all but the
    // sign bit reverses that, and it also turns -0.0 into -1, just below the 0 of +0.0. A key is
    // needed because comparing doubles with < gives no consistent order once a NaN is among them,
    // and std::stable_sort requires one.
    std::int64_t bits = std::bit_cast<std::int64_t>(x);
    if (bits < 0) bits ^= INT64_MAX;
    return bits;
}

// The projection of a landing on the direction `u` from `from`.
double align_projection(const MLeader& ml, Vec2 from, Vec2 u) {
    // A dot product: with `u` of length 1 this is the signed distance along the line, negative
    // behind `from`. The landing's z takes no part.
    return (ml.landing.x - from.x) * u.x + (ml.landing.y - from.y) * u.y;
}

// `item` points into the caller's vector, which must neither grow nor be destroyed while these
// entries are in use. `key` is for sorting only, and `t` keeps the projection itself for the test
// of sides.
struct AlignKeyed {
    std::int64_t key;
    double t;
    const AlignItem* item;
};

// The items with their projections, sorted stably by projection, ascending
// or descending in the total order.
std::vector<AlignKeyed> align_sorted(std::vector<AlignKeyed> list, bool ascending) {
    std::stable_sort(list.begin(), list.end(),
                     [ascending](const AlignKeyed& a, const AlignKeyed& b) {
                         // Both directions use a strict comparison, so landings with equal
                         // projections keep the order in which they were collected, in a
                         // descending sort too.
                         return ascending ? a.key < b.key : a.key > b.key;
                     });
    return list;
}

AlignKeyed align_keyed(const AlignItem& item, Vec2 from, Vec2 u) {
    const double t = align_projection(item.ml, from, u);
    return {align_order_key(t), t, &item};
}

Vec2 align_landing(const MLeader& ml) {
    return ml.landing.xy();
}

// Sorts the landings by their projection on the line and gives the i-th of n the point at i/(n-1)
// of the way. With three landings and a line from 0,0 to 10,0 the targets are x = 0, 5 and 10, all
// with y = 0. The moves come out in order along the line, not in the order of `items`.
EngineResult<std::vector<AlignMove>> distribute_moves(const std::vector<AlignItem>& items,
                                                      AlignLine line) {
    const Vec2 d = line.second - line.first;
    // Without a length there is no direction to project on, so this has to come before unit().
    if (d.len() < 1e-12) return fail(align_bad("the two points coincide"));
    const Vec2 u = d.unit();
    std::vector<AlignKeyed> keyed;
    keyed.reserve(items.size());
    for (const AlignItem& item : items) keyed.push_back(align_keyed(item, line.first, u));
    keyed = align_sorted(std::move(keyed), true);

    std::vector<AlignMove> moves;
    moves.reserve(keyed.size());
    const std::size_t n = keyed.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A lone landing goes to the first point; the general formula would divide 0 by 0 there.
        const double f = n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1);
        const Vec2 target = line.first + d * f;
        moves.push_back({keyed[i].item->handle, target - align_landing(keyed[i].item->ml)});
    }
    return moves;
}

// Places each landing at its present distance from the last point of its first leader, but in the
// reference's direction. With that point at 0,0, a landing at 3,4 and a direction of 1,0, the
// distance is 5, the target 5,0 and the displacement 2,-4.
EngineResult<std::vector<AlignMove>> parallel_moves(const std::vector<AlignItem>& items,
                                                    const MLeader& reference) {
    const std::optional<Vec2> dir = segment_dir(reference);
    if (!dir) return fail(align_bad("the reference multileader has no leader"));
    std::vector<AlignMove> moves;
    for (const AlignItem& item : items) {
        const auto& leaders = item.ml.leaders;
        // With no leader point there is nothing to swing about. The item gets no move, so the
        // result can be shorter than `items` and the count reported in the end is lower.
        if (leaders.empty() || leaders.front().empty()) continue;
        const Vec2 pivot = leaders.front().back().xy();
        const Vec2 landing = align_landing(item.ml);
        const double r = (landing - pivot).len();
        moves.push_back({item.handle, (pivot + *dir * r) - landing});
    }
    return moves;
}

// Current and spacing: the line through the reference's landing.
EngineResult<std::vector<AlignMove>> line_moves(const std::vector<AlignItem>& items,
                                                const MLeader& reference,
                                                std::optional<AlignLine> line,
                                                std::optional<double> spacing) {
    if (!line) return fail(align_bad("`direction` (two points or an angle) is required"));
    const Vec2 d = line->second - line->first;
    if (d.len() < 1e-12) return fail(align_bad("the direction is zero"));
    const Vec2 u = d.unit();
    // Only the direction of `line` is used from here on; the line itself is laid through this
    // landing, wherever the two points were.
    const Vec2 base = align_landing(reference);

    std::vector<AlignMove> moves;
    moves.reserve(items.size());
    if (!spacing) {
        for (const AlignItem& item : items) {
            const double t = align_projection(item.ml, base, u);
            // The foot of the perpendicular from the landing to the line. With base 10,0,
            // direction 0,1 and a landing at 13,7, t is 7, the target is 10,7 and the displacement
            // -3,0.
            moves.push_back({item.handle, (base + u * t) - align_landing(item.ml)});
        }
        return moves;
    }

    // Each side of the reference is numbered on its own, so no landing changes sides. A landing
    // level with the reference (t = 0) counts as ahead.
    std::vector<AlignKeyed> ahead, behind;
    for (const AlignItem& item : items) {
        AlignKeyed k = align_keyed(item, base, u);
        (k.t >= 0.0 ? ahead : behind).push_back(k); // NaN counts as behind
    }
    ahead = align_sorted(std::move(ahead), true);
    // Projections behind the reference are negative, so the descending order puts the nearest
    // landing first, as the ascending order does ahead.
    behind = align_sorted(std::move(behind), false);
    const double s = *spacing;
    for (std::size_t k = 0; k < ahead.size(); ++k) {
        // The count starts at one step because the reference itself occupies step 0. With a
        // spacing of 5, landings at t = 2, 30 and -4 go to 5, 10 and -5. A spacing of 0 puts them
        // all on the reference's landing.
        const Vec2 target = base + u * (static_cast<double>(k + 1) * s);
        moves.push_back({ahead[k].item->handle, target - align_landing(ahead[k].item->ml)});
    }
    for (std::size_t k = 0; k < behind.size(); ++k) {
        const Vec2 target = base - u * (static_cast<double>(k + 1) * s);
        moves.push_back({behind[k].item->handle, target - align_landing(behind[k].item->ml)});
    }
    return moves;
}

// The alignment line of the `direction` or `points` argument.
EngineResult<AlignLine> align_line_arg(const json& value, std::string_view key) {
    const std::string name(key);
    std::vector<Vec2> points;
    // An empty array passes as a list of points and is turned down later for having fewer than
    // two; anything other than an array fails on its form.
    bool all_points = value.is_array();
    if (all_points) {
        for (const json& element : value) {
            const std::optional<Vec2> p = point_value(element);
            if (!p) {
                all_points = false;
                break;
            }
            // Only the first two count; the rest need only be points.
            if (points.size() < 2) points.push_back(*p);
        }
    }
    if (!all_points) return fail(align_bad("`" + name + "` must be [[x,y],[x,y]]"));
    if (points.size() < 2) return fail(align_bad("`" + name + "` needs two points"));
    return AlignLine{points[0], points[1]};
}

} // namespace

zendral_base::Result<void, zendral_model::DocError> move_content(zendral_model::Drawing& drawing,
                                                                 Handle handle, Vec2 delta) {
    // The change goes through the document's modify call, whose failure is handed back as it is.
    // The leader points are not written, which is why the last segment follows the landing while
    // the rest stays.
    return drawing.modify_entity(handle, [delta](zendral_model::Entity& e) {
        MLeader* ml = e.kind.get<MLeader>();
        if (!ml) return;
        ml->landing.x += delta.x;
        ml->landing.y += delta.y;
        if (ml->text) {
            ml->text->insert.x += delta.x;
            ml->text->insert.y += delta.y;
        }
        if (ml->block) {
            ml->block->insert.x += delta.x;
            ml->block->insert.y += delta.y;
        }
    });
}

EngineResult<std::uint64_t> align(Session& session, std::span<const Handle> handles,
                                  std::optional<Handle> to, const AlignOption& option,
                                  std::optional<AlignLine> line) {
    // Collect copies; what cannot be moved is passed over without a word.
    std::vector<AlignItem> items;
    // Displacements are absolute differences worked out from the copies, so a handle listed twice
    // would be moved twice: a shift of -3 would end as -6.
    std::unordered_set<Handle> seen;
    if (session.has_document()) {
        for (Handle h : handles) {
            // Left out under every option, distribute included, whenever `to` is given. The lock
            // test below is made only for the objects to be moved, so a reference on a locked
            // layer can still be aligned to.
            if (to && h == *to) continue;
            if (!seen.insert(h).second) continue;
            if (curves::is_locked(session, h)) continue;
            std::optional<MLeader> ml = get_mleader(session, h);
            if (!ml) continue;
            items.push_back({h, std::move(*ml)});
        }
    }

    // Also the answer when the session has no document, since nothing is collected then.
    if (items.empty()) return fail(align_bad("no multileaders to align"));
    // The limit applies to what is left after the filtering, not to the number of handles passed
    // in.
    if (items.size() > kMaxAlignedMLeaders) return fail(align_bad("too many multileaders"));
    const bool distribute = std::holds_alternative<AlignOption::Distribute>(option.v);
    // Stays empty for distribute and is set for the other options. The visit below dereferences
    // `reference` and `line` on the strength of these checks, so a new option needs its own check
    // here.
    std::optional<MLeader> reference;
    if (distribute) {
        if (!line) return fail(align_bad("`points` (first and last position) are required"));
    } else {
        if (!to) return fail(align_bad("`to` (the multileader to align to) is required"));
        reference = get_mleader(session, *to);
        if (!reference) return fail(align_bad("`to` is not a multileader"));
    }

    // Every move is computed from the copies before the drawing is written.
    EngineResult<std::vector<AlignMove>> moves = std::visit(
        [&](const auto& o) -> EngineResult<std::vector<AlignMove>> {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, AlignOption::Distribute>) {
                return distribute_moves(items, *line);
            } else if constexpr (std::is_same_v<O, AlignOption::Parallel>) {
                return parallel_moves(items, *reference);
            } else if constexpr (std::is_same_v<O, AlignOption::Spacing>) {
                return line_moves(items, *reference, line, o.distance);
            } else {
                // Current is the spacing computation without a distance. `line` is handed on still
                // optional because line_moves reports its absence itself; parallel never looks at
                // it.
                return line_moves(items, *reference, line, std::nullopt);
            }
        },
        option.v);
    if (!moves) return fail(moves.error());

    return all_or_nothing(session, [&]() -> EngineResult<std::uint64_t> {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        // A failure partway is returned out of the lambda, so that all_or_nothing does not keep
        // the moves already made.
        for (const AlignMove& m : *moves) {
            // A landing that is not a finite point cannot be moved sensibly.
            if (!m.delta.is_finite()) continue;
            auto moved = move_content(**drawing, m.handle, m.delta);
            if (!moved) return fail(EngineError(moved.error()));
        }
        return static_cast<std::uint64_t>(moves->size());
    });
}

EngineResult<JsonValue> run_align(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());

    std::optional<Handle> to;
    // A null argument is treated like an absent one here, and likewise for `spacing`, `direction`
    // and `points`.
    if (const json* v = member(args, "to"); v && !v->is_null()) {
        to = handle_value(*v);
        if (!to) return fail(align_bad("`to` must be an object handle"));
    }

    std::optional<std::string> option_word;
    if (const auto word = str_param(args, "option")) {
        option_word = zendral_base::utf8::ascii_lower(*word);
    }

    AlignOption option;
    if (const json* v = member(args, "spacing"); v && !v->is_null()) {
        // The order of the tests matters: get<double>() throws on a value that is not a number, so
        // is_number() has to come first.
        const bool valid =
            v->is_number() && std::isfinite(v->get<double>()) && v->get<double>() >= 0.0;
        if (!valid) return fail(align_bad("`spacing` must be a non-negative number"));
        option.v = AlignOption::Spacing{v->get<double>()};
    } else if (!option_word || *option_word == "current") {
        option.v = AlignOption::Current{};
    } else if (*option_word == "distribute") {
        option.v = AlignOption::Distribute{};
    } else if (*option_word == "parallel") {
        option.v = AlignOption::Parallel{};
    } else if (*option_word == "spacing") {
        // Reached only without a `spacing` value, since a given one was already taken by the first
        // branch.
        return fail(align_bad("`spacing` (a number) is required"));
    } else {
        return fail(align_bad("`option` must be current, distribute, parallel or spacing"));
    }

    std::optional<AlignLine> line;
    const json* angle = member(args, "angle");
    const json* direction = member(args, "direction");
    const json* points = member(args, "points");
    // The first of `angle`, `direction` and `points` that is usable supplies the line, and the
    // later ones are then not even read. With none of them `line` stays unset, and `align` decides
    // whether the option needs one.
    if (angle && angle->is_number()) {
        const double degrees = angle->get<double>();
        if (!std::isfinite(degrees)) return fail(align_bad("`angle` must be a finite number"));
        const double a = degrees * kAlignDegree;
        // A line from the origin to the point on the unit circle; for current and spacing its
        // position does not matter. An angle of 90 gives 0,1 up to rounding, a vertical line.
        line = AlignLine{{0.0, 0.0}, {std::cos(a), std::sin(a)}};
    } else if (direction && !direction->is_null()) {
        auto read = align_line_arg(*direction, "direction");
        if (!read) return fail(read.error());
        line = *read;
    } else if (points && !points->is_null()) {
        auto read = align_line_arg(*points, "points");
        if (!read) return fail(read.error());
        line = *read;
    }

    auto aligned = align(session, *objects, to, option, line);
    if (!aligned) return fail(aligned.error());
    return JsonValue(json{{"aligned", *aligned}});
}

} // namespace zendral_engine::cmd::mleader_edit
