// DIMSPACE: parallel linear dimensions lined up at equal distances from a
// base dimension, on the side of the base where its dimension line lies.
#include <algorithm>
#include <cmath>
#include <compare>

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
using zendral_model::DimKind;
using zendral_model::Handle;

namespace {

constexpr std::string_view kSpaceCommand = "dimspace";

// Gives null both for a handle that names nothing and for an entity that is not a dimension, so
// callers need a single test.
const Dimension* space_dimension_at(const zendral_model::Drawing& d, Handle h) {
    const zendral_model::EntityPtr* e = d.entity(h);
    return e ? (*e)->kind.get<Dimension>() : nullptr;
}

// Must hold before space_line_direction is called, since that function takes every kind other than
// Linear to be measured from p13 to p14.
bool space_is_straight(const Dimension& dim) {
    return std::holds_alternative<DimKind::Linear>(dim.kind.v) ||
           std::holds_alternative<DimKind::Aligned>(dim.kind.v);
}

// The direction of a linear or aligned dimension line; (0, 0) for an aligned
// dimension whose extension-line origins coincide.
Vec2 space_line_direction(const Dimension& dim) {
    // The rotation is in radians: 0 gives (1, 0) and π/2 gives (0, 1) up to rounding.
    if (const auto* lin = std::get_if<DimKind::Linear>(&dim.kind.v))
        return {std::cos(lin->rotation), std::sin(lin->rotation)};
    // An aligned dimension runs parallel to the line between its origins: p13 (0, 0) and p14 (3,
    // 4) give (0.6, 0.8).
    const Vec2 v = dim.p14.xy() - dim.p13.xy();
    const double len = v.len();
    return len > 1e-9 ? v / len : Vec2{};
}

// A positive finite number, else none.
std::optional<double> space_positive(double v) {
    // NaN fails the comparison and infinity fails isfinite.
    if (v > 0 && std::isfinite(v)) return v;
    return std::nullopt;
}

} // namespace

// Sorts by key, smallest first, and drops the keys. Handles with equal keys keep the order they
// came in, so keys 7, -2, 7 give the second handle, then the first, then the third.
std::vector<Handle> dimspace_order(std::vector<std::pair<Handle, double>> keyed) {
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // strong_order ranks every double, NaN included. A plain `<` would break the ordering
        // rules of the sort if a NaN key came in.
        return std::strong_order(a.second, b.second) < 0;
    });
    std::vector<Handle> out;
    out.reserve(keyed.size());
    for (const auto& [h, key] : keyed) out.push_back(h);
    return out;
}

EngineResult<JsonValue> run_dimspace(Session& session, const json& args) {
    const json* base_given = member(args, "base");
    const std::optional<Handle> base = base_given ? handle_value(*base_given) : std::nullopt;
    if (!base) return fail(bad(kSpaceCommand, "`base` dimension is required"));

    auto targets_given = targets(args, session.selection());
    if (!targets_given) return fail(targets_given.error());
    std::vector<Handle> dims = dims_of(session, *targets_given);
    // The base stays where it is; left in the list, it would take a slot and be moved away from
    // itself.
    std::erase(dims, *base);

    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const Dimension* base_dim = space_dimension_at(drawing, *base);
    if (base_dim == nullptr) return fail(bad(kSpaceCommand, "`base` is not a dimension"));

    const zendral_model::DimStyle style = seen_style(drawing, *base_dim);
    // The style's own scale wins if it is positive, then DIMSCALE, then 1. A style scale of 0 with
    // DIMSCALE 50 therefore gives 50.
    const double scale =
        space_positive(style.scale)
            .value_or(space_positive(drawing.header.f64("DIMSCALE", 1.0)).value_or(1.0));

    // The automatic distance, used unless a usable `spacing` follows: a baseline spacing of 4 at
    // scale 2 gives 16.
    double spacing = 2.0 * style.baselineSpacing * scale;
    // A given distance replaces the automatic one as it is, without the scale. A negative or
    // non-finite number, or a value that is not a number, keeps the automatic distance.
    if (const json* given = member(args, "spacing"); given && given->is_number()) {
        const double v = given->get<double>();
        // Zero is a real choice, lining everything up with the base, and needs its own branch
        // because space_positive turns it down.
        if (v == 0.0)
            spacing = 0.0;
        else if (space_positive(v))
            spacing = v;
    }

    if (!space_is_straight(*base_dim))
        return fail(bad(kSpaceCommand, "base must be a linear or aligned dimension"));
    const Vec2 d = space_line_direction(*base_dim);
    // The line direction turned 90 degrees counter-clockwise; every distance below is measured
    // along it.
    const Vec2 n{-d.y, d.x};
    const Vec2 origin = base_dim->defpt.xy();
    // The cross product of d with the vector from p13 to the dimension line: positive when the
    // line lies on the side n points to. With d (1, 0) and p13 (0, 0), a line through (0, 5) gives
    // 5 and sigma 1, one through (0, -5) gives -5 and sigma -1. Zero counts as positive.
    const double side = d.x * (origin.y - base_dim->p13.y) - d.y * (origin.x - base_dim->p13.x);
    const double sigma = side >= 0 ? 1.0 : -1.0;

    std::vector<std::pair<Handle, double>> keyed;
    for (Handle h : dims) {
        const Dimension* dim = space_dimension_at(drawing, h);
        if (dim == nullptr || !space_is_straight(*dim)) continue;
        // The key is the signed distance from the base line, growing towards the base's own side.
        // With a horizontal base line at y = 5 and sigma 1, lines at y = 20, 12 and 1 get 15, 7
        // and -4; the last one comes first and moves over to the base's side.
        keyed.emplace_back(h, sigma * (dim->defpt.xy() - origin).dot(n));
    }
    const std::vector<Handle> order = dimspace_order(std::move(keyed));

    // All refusals of the arguments lie above this line. The loop uses the copied origin, n, sigma
    // and spacing, not the pointers into the state that was read.
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Slots count from 1, as the base holds slot 0. With origin (0, 5), n (0, 1), sigma 1 and
        // spacing 10 the lines land at y = 15, 25, 35.
        const Vec2 target = origin + n * (static_cast<double>(i + 1) * sigma * spacing);
        auto moved = (*doc)->modify_entity(order[i], [&](zendral_model::Entity& e) {
            auto* dim = e.kind.get<Dimension>();
            if (dim == nullptr) return;
            // Along n only: the point keeps its place along the line.
            const double t = (target.x - dim->defpt.x) * n.x + (target.y - dim->defpt.y) * n.y;
            dim->defpt = {dim->defpt.x + t * n.x, dim->defpt.y + t * n.y, 0.0};
            // A text placed by hand would stay behind at its old spot; with the flag off it goes
            // back to where the style puts it on the moved line.
            dim->userTextPos = false;
            // The stored block still shows the old position, so it is dropped.
            dim->block.reset();
        });
        // Every handle was found above, so nothing is left half spaced here.
        if (!moved) return fail(EngineError(moved.error()));
    }
    // Counts the dimensions that were put in a slot; the base and targets of other kinds are not
    // in the number.
    return JsonValue(json{{"spaced", order.size()}});
}

// --- DimSpaceM ---

EngineResult<JsonValue> DimSpaceM::apply(const std::vector<Handle>& handles, Session& session,
                                         Handle base, bool spacing_given, double spacing) {
    // The typed command goes through the JSON runner, so both share the same checks and defaults.
    json args{{"base", base.hex()}, {"handles", handles_json(handles)}};
    // JSON has no infinity or NaN. A null is not a number, so run_dimspace then keeps its
    // automatic distance.
    if (spacing_given) args["spacing"] = std::isfinite(spacing) ? json(spacing) : json(nullptr);
    return run_dimspace(session, args);
}

EngineResult<Step> DimSpaceM::begin(Session&) {
    phase = machines::SelectPhase{};
    phase.single = true;
    return Step::Continue;
}

Prompt DimSpaceM::prompt(const Session&) {
    // The stages run from no base, through a base without targets, to `asking`. The last is tested
    // first because `base` is set by then too.
    if (asking)
        return Prompt::make("Enter value", Accept{.number = true, .text = true, .enter = true})
            .kw({"Auto"})
            .with_default("Auto");
    const Accept select{.point = true, .select = true, .enter = true};
    if (!base) return Prompt::make("Select base dimension", select);
    return Prompt::make("Select dimensions to space", select);
}

// Reached only while `asking`, which is set after `base`, so the base can be dereferenced. The
// selection is cleared only after the spacing succeeded.
EngineResult<Step> DimSpaceM::finish(Session& session, bool spacing_given, double spacing) {
    auto spaced = apply(phase.picked, session, *base, spacing_given, spacing);
    if (!spaced) return fail(spaced.error());
    session.set_selection({});
    const json& result = spaced->get();
    const auto count = result.is_object() ? result.value("spaced", std::size_t{0}) : 0;
    session.echo(UserText("{n} dimension(s) spaced.", {{"n", std::to_string(count)}}));
    return Step::Done;
}

EngineResult<Step> DimSpaceM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;

    if (asking) {
        // Enter means Auto. With spacing_given false the 0.0 is not passed on, so it does not ask
        // for a spacing of zero.
        if (std::holds_alternative<Input::Enter>(in.v)) return finish(session, false, 0.0);
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            if (k->text == "Auto") return finish(session, false, 0.0);
            return Step::Continue;
        }
        const auto* typed = std::get_if<Input::Text>(&in.v);
        if (typed == nullptr) return Step::Continue;
        const std::string_view trimmed = zendral_base::utf8::trim(typed->text);
        const std::string word = zendral_base::utf8::ascii_lower(trimmed);
        // Auto can arrive as a keyword or as plain text, so the typed forms are matched here as
        // well, in any case.
        if (word == "a" || word == "auto") return finish(session, false, 0.0);
        const std::optional<double> value = units::parse_distance(trimmed);
        if (value && *value >= 0 && std::isfinite(*value)) return finish(session, true, *value);
        session.echo(UserText("Requires a non-negative number or Auto."));
        return Step::Continue;
    }

    const machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // Ending a selection with nothing picked closes the command without a change, at the base as
    // well as at the targets.
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    const std::vector<Handle>& picked =
        std::get<machines::SelectOutcome::Selected>(outcome.v).handles;

    if (!base) {
        // The front element exists because an empty selection has its own outcome above.
        const std::vector<Handle> dims = dims_of(session, {picked.front()});
        // The used phase is replaced whichever way the test below goes: for another try at the
        // base, or for collecting the dimensions to space.
        phase = machines::SelectPhase{};
        if (dims.empty()) {
            session.echo(UserText("Select a dimension."));
            phase.single = true;
            return Step::Continue;
        }
        base = dims.front();
        return Step::Continue;
    }
    // finish reads the targets from here. They may include objects that are not dimensions;
    // run_dimspace sorts those out.
    phase.picked = picked;
    asking = true;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_dimspace(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<DimSpaceM>());
}

} // namespace zendral_engine::cmd::annotate
