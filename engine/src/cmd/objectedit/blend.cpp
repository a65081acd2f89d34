/*
 * Bridges the gap between two open curves with a new spline. curve_end turns each curve and pick
 * into an end point and an outward direction, and blend sets control points along those directions
 * at fractions of the gap. The JSON call and the dialogue both end in blend, so they share its
 * checks and its geometry. The dialogue keeps the first curve and its pick until the second pick
 * arrives, and a keyword can open the continuity question before either pick.
 */
#include "cmd/objectedit/blend.hpp"

#include <cctype>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../machine_detail.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_engine::cmd::objectedit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace {

using zendral_engine::cmd::detail::is_enter;

constexpr const char* kBlendNeedsOpen =
    "Select an open line, arc, polyline, ellipse arc or spline.";

// "smooth" in any letter case, and nothing longer or shorter.
bool blend_is_smooth_word(std::string_view text) {
    constexpr std::string_view word = "smooth";
    // Comparing lengths first keeps text[i] in range in the loop. "Smooth" passes, but a bare "s"
    // does not, although the dialogue's question accepts it.
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

} // namespace

// Example: for a line from (0, 0) to (10, 0) and a pick at (2, 0), the distances are 2 and 8, so
// the result is the start (0, 0) with direction (-1, 0).
std::optional<curves::PointDir> curve_end(const EntityKind& kind, Vec2 pick) {
    const std::optional<curves::Chain> chain = curves::Chain::of(kind);
    if (!chain || chain->closed || chain->segments.empty()) return std::nullopt;
    const zendral_geom::Segment& head = chain->segments.front();
    const zendral_geom::Segment& tail = chain->segments.back();
    const Vec2 start = head.start();
    const Vec2 end = tail.end();
    // A tie goes to the end point.
    if (pick.dist(start) >= pick.dist(end)) return curves::PointDir{end, tail.tangent(1.0).unit()};
    // The tangent at the start runs into the curve, so it is negated to point outward. At the end
    // the tangent already points outward.
    return curves::PointDir{start, (-head.tangent(0.0)).unit()};
}

// Both curves are read and checked before the spline is added, so a failure there leaves the
// drawing as it was.
EngineResult<Handle> blend(Session& session, Handle first, Handle second, bool smooth, Vec2 pick1,
                           Vec2 pick2) {
    auto one = curves::entity(session, first);
    if (!one) return fail(one.error());
    auto two = curves::entity(session, second);
    if (!two) return fail(two.error());
    const std::optional<curves::PointDir> from = curve_end(one->kind, pick1);
    // The second curve is examined only if the first gave an end; a failure of either produces the
    // same message.
    const std::optional<curves::PointDir> to = from ? curve_end(two->kind, pick2) : std::nullopt;
    if (!from || !to) return fail(other(kBlendNeedsOpen));
    const auto [a, da] = *from;
    const auto [b, db] = *to;
    const double c = a.dist(b);
    // The gap scales the control point offsets and would reduce them to nothing here. This also
    // catches the same curve picked twice near the same end.
    if (c < 1e-12) return fail(other(UserText("The ends coincide.")));

    // The bridge leaves A along the first curve's direction and arrives at B
    // against the second's outward direction, so B's inner control points
    // lie out along that direction.
    std::vector<Vec2> control;
    // Each case supplies degree + 1 control points, four for the cubic and six for the quintic,
    // the fewest a spline of that degree can have. Degree and list must change together.
    std::size_t degree = 3;
    if (smooth) {
        degree = 5;
        // For a gap of 10 between ends that face each other along x, the points fall at x = 0, 2,
        // 4, 6, 8 and 10.
        control = {
            a, a + da * (c / 5), a + da * (2 * c / 5), b + db * (2 * c / 5), b + db * (c / 5), b};
    } else {
        // For a gap of 9 between facing ends the points fall at 0, 3, 6 and 9.
        control = {a, a + da * (c / 3), b + db * (c / 3), b};
    }
    return session.add_entity(
        EntityKind{zendral_model::Boxed<Spline>(Spline::from_control(std::move(control), degree))});
}

// Arguments are checked in the order h1, h2, p1, p2, and the first one missing decides the error.
EngineResult<JsonValue> run_blend(Session& session, const json& args) {
    const json* h1_value = member(args, "h1");
    const std::optional<Handle> h1 = h1_value ? handle_value(*h1_value) : std::nullopt;
    if (!h1) return fail(bad("blend", "`h1` is required"));
    const json* h2_value = member(args, "h2");
    const std::optional<Handle> h2 = h2_value ? handle_value(*h2_value) : std::nullopt;
    if (!h2) return fail(bad("blend", "`h2` is required"));
    auto p1 = point_req("blend", args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req("blend", args, "p2");
    if (!p2) return fail(p2.error());
    const std::optional<std::string_view> continuity = str_param(args, "continuity");
    // A missing continuity, or any word other than "smooth", gives the tangent bridge without an
    // error.
    const bool smooth = continuity && blend_is_smooth_word(*continuity);
    auto made = blend(session, *h1, *h2, smooth, *p1, *p2);
    if (!made) return fail(made.error());
    return JsonValue(json{{"handle", made->hex()}});
}

EngineResult<Step> BlendM::begin(Session& session) {
    session.set_selection({});
    session.echo(smooth ? UserText("Continuity = Smooth") : UserText("Continuity = Tangent"));
    return Step::Continue;
}

Prompt BlendM::prompt(const Session&) {
    if (asking) {
        return Prompt::make("Enter continuity", {.enter = true})
            .kw({"Tangent", "Smooth"})
            .with_default("Tangent");
    }
    // CONtinuity is offered only with the first prompt, though input() takes a keyword at this
    // step too.
    if (has_first) return Prompt::make("Select second point", {.point = true, .enter = true});
    return Prompt::make("Select first object", {.point = true, .enter = true}).kw({"CONtinuity"});
}

EngineResult<Step> BlendM::input(Session& session, Input in) {
    if (asking) {
        // The question ends whatever the answer; only a word changes the
        // continuity.
        asking = false;
        const std::string* text = nullptr;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) text = &k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) text = &t->text;
        // Only the first letter counts: an s selects smooth, and any other text, even an empty
        // one, selects tangent. Input without text keeps the current setting.
        if (text) {
            smooth =
                !text->empty() && std::tolower(static_cast<unsigned char>(text->front())) == 's';
        }
        return Step::Continue;
    }
    if (const auto* p = std::get_if<Input::Point>(&in.v)) {
        const std::optional<Handle> hit = curves::pick_at(session, p->p);
        // A pick that hits nothing is an error but changes no state, so a first curve already
        // chosen stays chosen.
        if (!hit) return fail(other(UserText("*Invalid selection*")));
        if (!has_first) {
            auto e = curves::entity(session, *hit);
            if (!e) return fail(e.error());
            // Testing the first curve now reports a closed or unsuitable one at its own pick
            // instead of after the second.
            if (!curve_end(e->kind, p->p)) return fail(other(UserText("Select an open curve.")));
            has_first = true;
            first = *hit;
            // The pick point is kept with the handle because blend needs it to decide which end of
            // the first curve to use.
            first_pick = p->p;
            return Step::Continue;
        }
        // The second curve is checked inside blend. If that fails, the first curve and its pick
        // remain stored.
        auto made = blend(session, first, *hit, smooth, first_pick, p->p);
        if (!made) return fail(made.error());
        return Step::Done;
    }
    // The keyword's text is not compared, so any keyword opens the question. A first curve already
    // picked is kept meanwhile.
    if (std::holds_alternative<Input::Keyword>(in.v)) {
        asking = true;
        return Step::Continue;
    }
    // Enter cancels even after the first pick; no spline has been added by then.
    if (is_enter(in)) return Step::Cancelled;
    return Step::Continue;
}

EngineResult<std::unique_ptr<Interactive>> start_blend(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<BlendM>());
}

} // namespace zendral_engine::cmd::objectedit
