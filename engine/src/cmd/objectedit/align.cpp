/*
 * Moves objects by a plane matrix built from one or two point pairs, given either as JSON
 * arguments in one call or point by point in a dialogue. Both ways build the matrix with
 * align_matrix, pass it to transform_entities and then report the objects that stayed. In the
 * dialogue, the number of stored points is the state: it selects the next prompt, the rubber band
 * and what Enter does. The dialogue empties the selection on success, while the JSON call leaves
 * it alone.
 */
#include "cmd/objectedit/align.hpp"

#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::is_enter;
using zendral_engine::cmd::detail::kPointOrEnter;
using zendral_engine::cmd::detail::line;

// Distance at or below which two points are too close together to give a direction.
constexpr double kAlignTiny = 1e-12;

json align_hex_list(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

// Whether a typed answer to the scale question starts with a y.
bool align_says_yes(const Input& in) {
    // Input that is neither a keyword nor text leaves the pointer null and counts as no, in line
    // with the prompt's default N.
    const std::string* text = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) text = &t->text;
    // The cast matters because std::tolower is undefined for negative char values other than EOF.
    return text && !text->empty() && std::tolower(static_cast<unsigned char>(text->front())) == 'y';
}

} // namespace

// Example: s1 (0, 0), d1 (10, 0) and a second pair (1, 0) to (10, 1) give from = (1, 0) and to =
// (0, 1), so θ is a quarter turn and the matrix is about {0, 1, -1, 0, 10, 0}. That sends (1, 0)
// to (10, 1).
Mat3 align_matrix(Vec2 s1, Vec2 d1, std::optional<AlignPair> second, bool scale) {
    if (!second) return Mat3::translate(d1 - s1);
    const Vec2 from = second->source - s1;
    const Vec2 to = second->destination - d1;
    // Written as negated comparisons so that a NaN length also falls back to the plain move. The
    // test also keeps the division by from.len() below away from zero.
    if (!(from.len() > kAlignTiny) || !(to.len() > kAlignTiny)) return Mat3::translate(d1 - s1);
    // Both angles in [0, 2π) (a non-finite one counts as 0), as the turn
    // between them is measured.
    const double theta = to.angle() - from.angle();
    // With source points 2 apart and destination points 6 apart, k is 3 and the second source
    // point lands on its destination. Without scaling it only lands on the line through the
    // destination points, 2 from d1.
    const double k = scale ? to.len() / from.len() : 1.0;
    const double c = k * std::cos(theta);
    const double s = k * std::sin(theta);
    // k·R(θ)·(p − s1) + d1
    return {{c, s, -s, c, d1.x - (c * s1.x - s * s1.y), d1.y - (s * s1.x + c * s1.y)}};
}

// All arguments are read before the transform, so a missing s1 or d1 returns an error with the
// drawing unchanged.
EngineResult<JsonValue> run_align(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    auto s1 = point_req("align", args, "s1");
    if (!s1) return fail(s1.error());
    auto d1 = point_req("align", args, "d1");
    if (!d1) return fail(d1.error());
    std::optional<AlignPair> second;
    const std::optional<Vec2> s2 = point_param(args, "s2");
    const std::optional<Vec2> d2 = point_param(args, "d2");
    // Half a second pair is ignored without an error: s2 without d2, or the reverse, gives a plain
    // move.
    if (s2 && d2) second = AlignPair{*s2, *d2};
    const Mat3 m = align_matrix(*s1, *d1, second, bool_or(args, "scale", false));
    std::vector<modify::Stayed> stayed;
    auto moved = modify::transform_entities(session, *objects, m, false, &stayed);
    if (!moved) return fail(moved.error());
    json answer{{"handles", align_hex_list(*moved)}};
    modify::report_stayed(session, answer, stayed, false);
    return JsonValue(std::move(answer));
}

// If the select phase is already done here, its picks are taken over now, because input() then
// skips the branch that would otherwise store them.
EngineResult<Step> AlignM::begin(Session& session) {
    phase = machines::SelectPhase::begin(session);
    if (phase.done) objects = phase.picked;
    return Step::Continue;
}

Prompt AlignM::prompt(const Session&) {
    if (!phase.done) return phase.prompt();
    if (asking_scale) {
        return Prompt::make("Scale objects based on alignment points?", {.enter = true})
            .kw({"Yes", "No"})
            .with_default("N");
    }
    // Indexed by the number of stored points. input() stops storing at four, so the last message
    // is the highest one reached.
    static constexpr const char* kMessages[] = {
        "Specify first source point", "Specify first destination point",
        "Specify second source point", "Specify second destination point",
        "Specify third source point or <continue>"};
    Prompt p = Prompt::make(kMessages[points.size()], kPointOrEnter);
    // The band runs from the source point of the pair being given.
    if (points.size() == 1) p.base = points[0];
    // With s1, d1 and s2 stored, the next point is d2, so the band starts at s2. While a source
    // point is awaited there is no base.
    if (points.size() == 3) p.base = points[2];
    return p;
}

// The checks follow the order of the dialogue: selecting objects, then the scale question, then
// points. Each earlier state returns before the later ones see the input.
EngineResult<Step> AlignM::input(Session& session, Input in) {
    if (!phase.done) {
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v))
            return Step::Cancelled;
        objects = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        return Step::Continue;
    }
    if (asking_scale) return finish(session, align_says_yes(in));

    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        if (points.size() < 4) {
            points.push_back(p->p);
            return Step::Continue;
        }
        // A fifth point is not stored, but it moves the dialogue on to the scale question just as
        // Enter would.
        session.echo(UserText("Third pair ignored (2D align)."));
        asking_scale = true;
        return Step::Continue;
    }
    // Enter after four points opens the scale question, after two or three it moves by the first
    // pair alone, and before that it cancels.
    if (is_enter(in)) {
        if (points.size() == 4) {
            asking_scale = true;
            return Step::Continue;
        }
        if (points.size() < 2) return Step::Cancelled;
        // Drops a second source point that has no destination.
        points.resize(2);
        return finish(session, false);
    }
    return Step::Continue;
}

// Reached from the scale answer with four points or from Enter with two. A failed transform
// returns before the selection is emptied.
EngineResult<Step> AlignM::finish(Session& session, bool scale) {
    if (points.size() < 2) return Step::Cancelled;
    std::optional<AlignPair> second;
    if (points.size() == 4) second = AlignPair{points[2], points[3]};
    const Mat3 m = align_matrix(points[0], points[1], second, scale);
    std::vector<modify::Stayed> stayed;
    auto moved = modify::transform_entities(session, objects, m, false, &stayed);
    if (!moved) return fail(moved.error());
    modify::echo_stayed(session, stayed, false);
    session.set_selection({});
    return Step::Done;
}

// Only the band from source point to cursor is drawn, and only while a destination is awaited,
// which is when one or three points are stored.
std::vector<zendral_model::Entity> AlignM::preview(const Session& session, Vec2 cursor) {
    if (!phase.done || asking_scale || (points.size() != 1 && points.size() != 3)) return {};
    const Vec2 from = points.size() == 1 ? points[0] : points[2];
    return {zendral_model::Entity{{}, session.current_common(), line(from, cursor)}};
}

EngineResult<std::unique_ptr<Interactive>> start_align(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<AlignM>());
}

} // namespace zendral_engine::cmd::objectedit
