// ARRAYPATH: the copies along a path curve, its JSON runner and the typed
// machine (objects, path, count).
#include "cmd/arrays/arraypath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/transform.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"

namespace zendral_engine::cmd::array {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Handle;

namespace {

// Stands for counts too large to hold; the limit check in `arraypath` then deals with them like
// other large counts.
constexpr std::uint64_t kApathMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kApathDefaultCount = 6;

// The length the items share: lines by their ends, arcs by radius × sweep,
// where a sweep of 1e-9 or less (or one that is no number) is a full turn,
// as the chain walks it.
double apath_length(const curves::Chain& chain) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    double total = 0.0;
    for (const zendral_geom::Segment& seg : chain.segments) {
        if (const zendral_geom::Line* line = seg.as_line()) {
            total += (line->end - line->start).len();
        } else if (const zendral_geom::ArcPiece* piece = seg.as_arc()) {
            const zendral_geom::Arc& arc = piece->arc;
            // An arc from 3π/2 to π/2 gives -π here, which the wrap turns into π; with radius 2 it
            // adds 2π, about 6.28.
            double sweep = arc.end - arc.start;
            if (std::isfinite(sweep)) {
                sweep = std::fmod(sweep, kTurn);
                if (sweep < 0.0) sweep += kTurn;
                // Adding a full turn to a tiny negative remainder can round to exactly 2π. Setting
                // it to 0 sends it to the full-turn case below, as with equal start and end
                // angles.
                if (sweep >= kTurn) sweep = 0.0;
            }
            if (!std::isfinite(sweep) || sweep <= 1e-9) sweep = kTurn;
            total += arc.radius * sweep;
        }
    }
    return total;
}

// The direction's angle in [0, 2π); one that is no number counts as 0.
double apath_angle(Vec2 d) {
    // atan2 answers in (-π, π], so a direction straight down comes as -π/2 and is returned as
    // 3π/2.
    double a = std::atan2(d.y, d.x);
    if (!std::isfinite(a)) return 0.0;
    if (a < 0.0) a += 2.0 * std::numbers::pi;
    return a;
}

// A count or spacing key read only when it holds a value of that form.
std::optional<std::uint64_t> apath_count_arg(const json& args, std::string_view key) {
    // A negative number, a fraction or a string counts as no count, not as an error. The signed
    // branch matters for JSON built in code, where a plain int is stored as signed even when it is
    // positive.
    const json* v = member(args, key);
    if (v && v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v && v->is_number_integer() && v->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

std::optional<double> apath_number_arg(const json& args, std::string_view key) {
    const json* v = member(args, key);
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

} // namespace

// Shared by the JSON runner and the typed machine. The originals count as the first item and stay
// where they are; the returned handles are those of the copies only, so six items of one object
// give five handles.
EngineResult<std::vector<Handle>> arraypath(Session& session, const std::vector<Handle>& objects,
                                            Handle path, std::optional<std::uint64_t> count,
                                            std::optional<double> spacing, bool align,
                                            std::vector<modify::Stayed>* stayed) {
    auto path_entity = curves::entity(session, path);
    if (!path_entity) return fail(path_entity.error());
    const std::optional<curves::Chain> chain = curves::Chain::of(path_entity->kind);
    if (!chain)
        return fail(objectedit::other(UserText("Select a line, arc, circle, polyline, ellipse or spline as the path.")));
    const double length = apath_length(*chain);
    // Written as a negated comparison so that a length that is no number is refused too.
    if (!(length > 1e-12)) return fail(objectedit::other(UserText("The path has no length.")));

    std::vector<Handle> sources;
    sources.reserve(objects.size());
    // The path may be among the selected objects; it is dropped here so that it is not copied
    // along itself.
    for (Handle h : objects)
        if (h != path) sources.push_back(h);
    if (sources.empty()) return fail(objectedit::other(UserText("Select objects to array.")));

    std::uint64_t n = kApathDefaultCount;
    double step = 0.0;
    // A usable spacing wins over `count`. Zero, negative or infinite spacing is ignored and the
    // count branch decides.
    if (spacing && *spacing > 0.0 && std::isfinite(*spacing)) {
        step = *spacing;
        // ⌊L / s⌋ + 1; from 2^64 − 1 on (as a double) the count saturates.
        const double fit = std::floor(length / step);
        // Length 10 with spacing 3 gives floor(3.33) + 1 = 4 items, at 0, 3, 6 and 9. The bound
        // comes first because converting a double beyond the integer's range is undefined.
        n = fit >= 18446744073709551615.0 ? kApathMax : static_cast<std::uint64_t>(fit) + 1;
    } else {
        if (count) n = *count == 0 ? 1 : *count;
        // An open path has items at both ends, so 6 items on length 10 make 5 gaps of 2. On a
        // closed path the end is the start again, so 6 items on length 12 make 6 gaps of 2 and the
        // last stops at 10. A single item still divides by 1, not by 0.
        const double gaps = chain->closed ? static_cast<double>(n)
                                          : static_cast<double>(n > 1 ? n - 1 : 1);
        step = length / gaps;
    }

    // The originals are counted here as well. The product saturates instead of wrapping, so a huge
    // count cannot slip under the limit, and the check comes before the loops whose length depends
    // on n.
    const std::uint64_t made = array::saturating_times(n, sources.size());
    const std::uint64_t limit = session.settings.maxarray;
    if (made > limit) {
        return fail(too_many_objects(made, limit));
    }

    const std::optional<curves::PointDir> start = chain->at_length(0.0);
    // With one item the original already is the whole array: an empty list, not an error.
    if (!start || n < 2) return std::vector<Handle>{};
    const auto [p0, d0] = *start;
    // Items are placed relative to the path's start: `p0` and `a0` are taken off each item's point
    // and angle, so the objects keep their own offset from the path.
    const double a0 = apath_angle(d0);

    // The items' distances in ascending order, found in one walk of the path.
    std::vector<double> distances;
    // The cap of 2^20 limits only the memory reserved up front; the vector still grows beyond it.
    // The loop starts at 1 because distance 0 belongs to the originals.
    distances.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n - 1, 1u << 20)));
    for (std::uint64_t i = 1; i < n; ++i) distances.push_back(static_cast<double>(i) * step);
    const std::vector<curves::PointDir> at = chain->at_lengths(distances);

    if (!session.has_document()) return fail(EngineError::no_document());
    const auto before = session.docs[session.current].drawing;
    std::vector<Handle> copies;
    copies.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(made, 1u << 20)));
    for (const curves::PointDir& pd : at) {
        const auto [p, d] = pd;
        // The start point goes to the origin, the objects turn by the change of direction, then
        // move to the item's point. With a start at (0, 0) heading along +X and an item at (10, 5)
        // heading along +Y, a point at (1, 0) lands on (10, 6). Without alignment only the shift
        // remains.
        const Mat3 m = align ? Mat3::translate(p)
                                   .then_before(Mat3::rotate(apath_angle(d) - a0))
                                   .then_before(Mat3::translate(Vec2{} - p0))
                             : Mat3::translate(p - p0);
        // Each item is made from the sources, not from the item before it, so rounding does not
        // build up along the path.
        auto placed = modify::transform_entities(session, sources, m, true, stayed);
        if (!placed) {
            // A typed run keeps its count prompt: leave nothing half made.
            session.docs[session.current].drawing = before;
            return fail(placed.error());
        }
        copies.insert(copies.end(), placed->begin(), placed->end());
    }
    return copies;
}

EngineResult<JsonValue> run_arraypath(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    const json* path_arg = member(args, "path");
    // A missing `path` and one that cannot be read as a handle end in the same error.
    const std::optional<Handle> path = path_arg ? handle_value(*path_arg) : std::nullopt;
    if (!path) return fail(bad("arraypath", "`path` (handle) is required"));
    std::vector<modify::Stayed> stayed;
    // An absent count and spacing reach `arraypath` as unset, which gives six items; alignment is
    // on unless the arguments turn it off.
    auto made = arraypath(session, *objects, *path, apath_count_arg(args, "count"),
                          apath_number_arg(args, "spacing"), bool_or(args, "align", true),
                          &stayed);
    if (!made) return fail(made.error());
    json list = json::array();
    for (Handle h : *made) list.push_back(h.hex());
    json answer{{"handles", std::move(list)}};
    modify::report_stayed(session, answer, stayed, true);
    return JsonValue(std::move(answer));
}

// Marks the selection as finished, so the first prompt is the one for the path. `begin` assigns a
// new `select` and would undo this. The list is copied into `picked` before it is moved into
// `objects`.
std::unique_ptr<PathArrayM> PathArrayM::with_objects(std::vector<Handle> objects) {
    auto m = std::make_unique<PathArrayM>();
    m->select.picked = objects;
    m->select.done = true;
    m->objects = std::move(objects);
    return m;
}

EngineResult<Step> PathArrayM::begin(Session& session) {
    select = machines::SelectPhase::begin(session);
    // A selection phase that is already complete at the start supplies the objects at once, and
    // the dialogue opens with the path prompt.
    if (select.done) objects = select.picked;
    return Step::Continue;
}

Prompt PathArrayM::prompt(const Session&) {
    // The dialogue's position is not stored separately: it follows from `select.done` and then
    // from `path`, and `input` tests them in the same order.
    if (!select.done) return select.prompt();
    if (!path) return Prompt::make("Select path curve", {.point = true, .enter = true});
    return Prompt::make("Enter number of items along path", {.number = true, .enter = true})
        .with_default(std::to_string(kApathDefaultCount));
}

EngineResult<Step> PathArrayM::input(Session& session, Input in) {
    if (!select.done) {
        const machines::SelectOutcome out = select.feed(session, in);
        if (const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&out.v)) {
            objects = chosen->handles;
            return Step::Continue;
        }
        if (std::holds_alternative<machines::SelectOutcome::Empty>(out.v)) return Step::Cancelled;
        return Step::Continue;
    }

    const bool enter = std::holds_alternative<Input::Enter>(in.v);
    if (!path) {
        if (enter) return Step::Cancelled;
        const auto* point = std::get_if<Input::Point>(&in.v);
        if (!point) return Step::Continue;
        const std::optional<Handle> hit = curves::pick_at(session, point->p);
        // A miss fails while `path` is still unset, so the path can be picked again.
        if (!hit) return fail(objectedit::other(UserText("*Invalid selection*")));
        auto picked = curves::entity(session, *hit);
        if (!picked) return fail(picked.error());
        // `arraypath` makes the same test, but here an unsuitable object is refused before the
        // count is asked for.
        if (!curves::Chain::of(picked->kind)) return fail(objectedit::other(UserText("Select a curve as the path.")));
        path = *hit;
        return Step::Continue;
    }

    std::uint64_t n = kApathDefaultCount;
    if (const auto* text = std::get_if<Input::Text>(&in.v)) {
        const std::optional<double> v = units::parse_distance(text->text);
        // The negated comparison also refuses a value that is no number.
        if (!v || !(*v >= 1.0)) return fail(objectedit::other(UserText("Requires a count of 1 or more.")));
        // Fractions are cut off, so 4.7 gives 4 items. Values from 2^64 on become the largest
        // count, as they would not fit the conversion.
        const double whole = std::floor(*v);
        n = whole >= 18446744073709551616.0 ? kApathMax : static_cast<std::uint64_t>(whole);
    } else if (!enter) {
        return Step::Continue;
    }
    std::vector<modify::Stayed> stayed;
    // The typed form passes no spacing, so the items spread evenly over the whole path and are
    // turned along it.
    auto made = arraypath(session, objects, *path, n, std::nullopt, true, &stayed);
    if (!made) return fail(made.error());
    // The copies become the selection, without the originals. The count echoed next does include
    // them, so it reads 6 items where each object was copied 5 times.
    session.set_selection(std::move(*made));
    session.echo(UserText("Type = Path  Associative = No ({n} items)", {{"n", std::to_string(n)}}));
    modify::echo_stayed(session, stayed, true);
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_arraypath(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<PathArrayM>());
}

} // namespace zendral_engine::cmd::array
