/*
 * Places points or block inserts along an object, either at a given number of equal parts or at a
 * given spacing. Both JSON runners resolve the target, turn it into a chain, compute positions
 * with directions and hand them to one routine that adds the markers. The interactive machine only
 * gathers answers: it builds the same JSON arguments and calls the runners, so both routes share
 * their checks. Arguments and the block name are checked before the first marker is added.
 */
#include "zendral_engine/cmd/draw/divide.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/blocks.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/draw.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::draw2 {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Segment;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kDivide = "divide";
constexpr std::string_view kMeasure = "measure";
// Used by the JSON check and by the typed one in `DivideM::value`.
constexpr std::int64_t kMaxSegments = 32767;
// Bounds both the request in `run_measure` and the loop in `measure_points`.
constexpr std::size_t kMaxMarkers = 20000;

// The first object the arguments name; the list may also be the selection.
EngineResult<Handle> first_target(const Session& session, const json& args,
                                  std::string_view command) {
    const std::vector<Handle> selection = session.selection();
    auto list = targets(args, selection);
    if (!list) return fail(list.error());
    if (list->empty()) return fail(bad(command, "`handle` is required"));
    // Further targets are ignored.
    return list->front();
}

// `segments` as written: a JSON integer, not negative; none otherwise.
std::optional<std::uint64_t> whole_count(const json& args) {
    const json* v = member(args, "segments");
    // A number written with a fraction, even 4.0, is not a JSON integer and gives none.
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    // Unsigned values are read as such first, because one above the signed 64-bit range would not
    // survive the signed read below.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    const std::int64_t n = v->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

std::optional<std::string> block_param(const json& args) {
    if (auto name = str_param(args, "block")) return std::string(*name);
    return std::nullopt;
}

// The same path run from its end: segments in reverse order, each reversed.
curves::Chain reversed(const curves::Chain& chain) {
    curves::Chain out;
    out.segments.reserve(chain.segments.size());
    for (auto it = chain.segments.rbegin(); it != chain.segments.rend(); ++it)
        out.segments.push_back(it->reversed());
    // Callers must pass an open chain, since the result is marked open; `run_measure` tests
    // `closed` first.
    out.closed = false;
    return out;
}

EngineResult<JsonValue> handles_result(EngineResult<std::vector<std::string>> placed) {
    if (!placed) return fail(placed.error());
    return JsonValue(json{{"handles", std::move(*placed)}});
}

} // namespace

// --- Positions and markers ---

std::vector<curves::PointDir> divide_points(const curves::Chain& chain, std::size_t segments) {
    const double total = chain.len();
    std::vector<double> distances;
    // An open chain has no mark at either end, while a closed one also gets a mark at its start.
    // For length 10 and 5 segments, an open chain gives 2, 4, 6, 8 and a closed one 0, 2, 4, 6, 8.
    for (std::size_t i = chain.closed ? 0 : 1; i < segments; ++i)
        distances.push_back((static_cast<double>(i) * total) / static_cast<double>(segments));
    return chain.at_lengths(distances);
}

std::vector<curves::PointDir> measure_points(const curves::Chain& chain, double length) {
    // The small margin leaves out a mark that would fall on the end. Length 10 with spacing 2.5
    // gives 2.5, 5 and 7.5, but not 10. A chain no longer than the spacing gives no marks at all.
    const double limit = chain.len() - 1e-9;
    std::vector<double> distances;
    // Each distance is a product, so no rounding piles up along a long curve.
    for (std::size_t k = 1; distances.size() < kMaxMarkers; ++k) {
        const double d = static_cast<double>(k) * length;
        // Written as a negated comparison so that a NaN distance ends the loop too.
        if (!(d < limit)) break;
        distances.push_back(d);
    }
    return chain.at_lengths(distances);
}

EngineResult<void> check_block(const Session& session, const std::optional<std::string>& name) {
    // No name means that plain points are placed, so there is nothing to look up.
    if (!name) return {};
    auto state = session.state();
    if (!state) return fail(state.error());
    if ((*state)->drawing->block(*name) == nullptr) return fail(blocks::block_not_found(*name));
    return {};
}

EngineResult<std::vector<std::string>> place_markers(Session& session,
                                                     std::span<const curves::PointDir> positions,
                                                     const std::optional<std::string>& block,
                                                     bool align) {
    // Handles are returned in the order of the positions. The first failure ends the run, and this
    // function does not remove the markers added before it.
    std::vector<std::string> handles;
    handles.reserve(positions.size());
    for (const auto& [p, dir] : positions) {
        // The lambda is called on the spot, so both kinds of marker give one result and share the
        // error check below.
        EngineResult<Handle> added = [&]() -> EngineResult<Handle> {
            if (!block)
                return session.add_entity(EntityKind{zendral_model::Point{{p.x, p.y, 0.0}, 0.0}});
            // The zero direction of a degenerate piece gives 0 as well.
            const double rotation =
                align ? zendral_geom::norm_angle(std::atan2(dir.y, dir.x)) : 0.0;
            return blocks::insert_with(session, *block, std::nullopt, nlohmann::json::object(), p,
                                       1.0, 1.0, rotation);
        }();
        if (!added) return fail(added.error());
        handles.push_back(added->hex());
    }
    return handles;
}

// --- JSON ---

EngineResult<JsonValue> run_divide(Session& session, const json& args) {
    auto target = first_target(session, args, kDivide);
    if (!target) return fail(target.error());
    const std::optional<std::uint64_t> segments = whole_count(args);
    // A missing or malformed count is reported apart from one that is merely out of range.
    if (!segments) return fail(bad(kDivide, "`segments` (2..32767) is required"));
    if (*segments < 2 || *segments > static_cast<std::uint64_t>(kMaxSegments))
        return fail(bad(kDivide, "segments must be 2..32767"));
    const std::optional<std::string> block = block_param(args);
    // Checked before the chain is built, so an unknown block name is reported first when both
    // would fail.
    if (auto ok = check_block(session, block); !ok) return fail(ok.error());
    auto chain = chain_of(session, *target);
    if (!chain) return fail(chain.error());
    const std::vector<curves::PointDir> positions = divide_points(*chain, *segments);
    return handles_result(place_markers(session, positions, block, bool_or(args, "align", true)));
}

EngineResult<JsonValue> run_measure(Session& session, const json& args) {
    auto target = first_target(session, args, kMeasure);
    if (!target) return fail(target.error());
    auto length = f64_req(kMeasure, args, "length");
    if (!length) return fail(length.error());
    auto chain = chain_of(session, *target);
    if (!chain) return fail(chain.error());
    // The division is reached only for a positive length, and the negated test refuses NaN as
    // well. A curve of length 100 with spacing 0.004 would need about 25000 marks and is refused
    // here; otherwise the cap in `measure_points` would cut the row short without a word.
    if (!(*length > 0.0 && chain->len() / *length <= static_cast<double>(kMaxMarkers)))
        return fail(bad(kMeasure, "length must be positive (and not tiny)"));
    const std::optional<std::string> block = block_param(args);
    if (auto ok = check_block(session, block); !ok) return fail(ok.error());
    // Measuring starts at the end nearer `from`, with a tie keeping the chain's own start. On a
    // closed chain `from` has no effect.
    if (const auto from = point_param(args, "from"); from && !chain->closed) {
        const auto start = chain->start();
        const auto end = chain->end();
        if (start && end && from->dist(*start) > from->dist(*end)) *chain = reversed(*chain);
    }
    const std::vector<curves::PointDir> positions = measure_points(*chain, *length);
    return handles_result(place_markers(session, positions, block, bool_or(args, "align", true)));
}

// --- The typed command ---

Prompt DivideM::prompt(const Session&) {
    switch (step) {
    case 0:
        return Prompt::make(measure ? "Select object to measure" : "Select object to divide",
                            {.point = true, .enter = true});
    case 1: {
        Prompt p =
            measure ? Prompt::make("Specify length of segment",
                                   {.point = true, .number = true, .enter = true})
                    : Prompt::make("Enter the number of segments", {.number = true, .enter = true});
        // Once a block has been chosen the keyword is no longer offered.
        if (!block) p.keywords = {"Block"};
        // A length may be shown by a second point, measured from the pick, so the rubber band
        // starts there.
        if (measure && picked) p.base = picked->second;
        return p;
    }
    case 2:
        return Prompt::make("Enter name of block to insert", {.text = true, .enter = true});
    default:
        return Prompt::make("Align block with object?", {.enter = true})
            .kw({"Yes", "No"})
            .with_default("Y");
    }
}

EngineResult<Step> DivideM::input(Session& session, Input in) {
    // The steps are 0 for the object, 1 for the count or length, 2 for the block name and 3 for
    // the alignment. Steps 2 and 3 are a detour that leads back to 1, and only a value accepted in
    // step 1 finishes. A failure leaves `step` unchanged, so the same question stands.
    const EngineError invalid = other(UserText("Invalid input."));
    // A keyword or a typed text, trimmed; none for other kinds of input.
    const auto answer = [&]() -> std::optional<std::string> {
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) return t->text;
        return std::nullopt;
    };
    const bool enter = std::holds_alternative<Input::Enter>(in.v);

    switch (step) {
    case 0: {
        if (enter) return Step::Cancelled;
        const auto* point = std::get_if<Input::Point>(&in.v);
        if (point == nullptr) return fail(invalid);
        const std::optional<Handle> hit = curves::pick_at(session, point->p);
        if (!hit) return fail(other(UserText("*Invalid selection*")));
        // The chain itself is thrown away; building it here refuses an unsuitable object at the
        // pick instead of after the value has been given. The runner builds it again.
        if (auto chain = chain_of(session, *hit); !chain) return fail(chain.error());
        picked = std::pair{*hit, point->p};
        step = 1;
        return Step::Continue;
    }
    case 1: {
        if (enter) return Step::Cancelled;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v); k && k->text == "Block") {
            step = 2;
            return Step::Continue;
        }
        if (const auto* point = std::get_if<Input::Point>(&in.v); point && picked)
            return value(session, point->p.dist(picked->second));
        if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            const std::optional<double> v = units::parse_distance(t->text);
            if (!v) return fail(other(UserText("Requires a number.")));
            return value(session, *v);
        }
        return fail(invalid);
    }
    case 2: {
        if (enter) return Step::Cancelled;
        std::optional<std::string> name = answer();
        if (!name) return fail(invalid);
        const std::string trimmed(zendral_base::utf8::trim(*name));
        auto state = session.state();
        if (!state) return fail(state.error());
        // A wrong name is refused while the name is still being asked for, and `block` is set only
        // once the lookup succeeds.
        if ((*state)->drawing->block(trimmed) == nullptr)
            return fail(blocks::block_not_found(trimmed));
        block = trimmed;
        step = 3;
        return Step::Continue;
    }
    default: {
        // Enter leaves `align` as it stands.
        if (!enter) {
            std::optional<std::string> reply = answer();
            if (!reply) return fail(invalid);
            const std::string_view trimmed = zendral_base::utf8::trim(*reply);
            // The default shown is Y; only an answer starting with N turns alignment off.
            align = trimmed.empty() || (trimmed.front() != 'n' && trimmed.front() != 'N');
        }
        step = 1;
        return Step::Continue;
    }
    }
}

EngineResult<Step> DivideM::value(Session& session, double v) {
    // `picked` must be set, which step 0 ensures before step 1 can be reached. The pick travels as
    // `from`, which decides the starting end when measuring and is not read by `run_divide`.
    json args = {{"handle", picked->first.hex()},
                 {"align", align},
                 {"from", {picked->second.x, picked->second.y}}};
    if (block) args["block"] = *block;
    if (measure) {
        args["length"] = v;
    } else {
        // Whole values such as 5.0 pass, while 5.5 and NaN fail. The range test has to come before
        // the cast, because converting a double that does not fit the integer type is undefined.
        if (!(v >= 2.0 && v <= static_cast<double>(kMaxSegments) && v == std::floor(v)))
            return fail(other(UserText("Requires an integer between 2 and 32767.")));
        args["segments"] = static_cast<std::int64_t>(v);
    }
    // A length is not checked here, since `run_measure` does that itself. After an error the
    // machine is still in step 1, so another value can be given.
    auto ran = all_or_nothing(
        session, [&] { return measure ? run_measure(session, args) : run_divide(session, args); });
    if (!ran) return fail(ran.error());
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_divide(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DivideM>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_measure(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DivideM>(true));
}

} // namespace zendral_engine::cmd::draw2
