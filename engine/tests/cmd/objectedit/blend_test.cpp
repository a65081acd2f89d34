// BLEND by JSON and typed: the ends and directions found on each open kind,
// the control points of tangent and smooth bridges, that a bridge meets the
// curve ends with their tangents (and, smooth, without curvature), the
// argument and geometry errors, the continuity words, the prompts in order
// and the one undo step of the whole command.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/blend.hpp"
#include "zendral_geom/spline.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Spline;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;

namespace m2 = zendral_engine::cmd::objectedit;

// Checks the spline that BLEND lays between two curve ends, its choice of those ends and its
// dialogue. A pick selects the nearer end of a curve together with a unit direction pointing out
// of it, and the inner control points are steps along that direction. JSON runs look the new
// spline up by the returned handle; typed runs search the model for it. The constant is the gap of
// the worked example, √(10² + 5²) ≈ 11.1803, of which the tangent bridge steps a third and the
// smooth one a fifth.
const double kBlendC = std::sqrt(125.0); // from (10, 0) to (20, 5)

// The base sheet is complete before these member initialisers run, so `line` can already add to
// its drawing. Every sheet of this type therefore starts with both lines in place.
struct BlendSheet : Sheet {
    // The two lines of the worked example: picked near (10, 0) and (20, 5).
    Handle first = line({0, 0}, {10, 0});
    Handle second = line({20, 5}, {30, 5});

    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // The picks (9, 0) and (21, 5) lie one unit from the ends that face each other. With a null
    // continuity the key is left out altogether, which tests the default rather than a null value.
    json args(const char* continuity = nullptr) const {
        json a = {{"h1", first.hex()}, {"p1", {9, 0}}, {"h2", second.hex()}, {"p2", {21, 5}}};
        if (continuity) a["continuity"] = continuity;
        return a;
    }
    // Gives null when the handle text cannot be read. The tests look at the spline before they run
    // another command on the sheet.
    const Spline* made(const json& result) const {
        const auto h = Handle::parse_hex(result.at("handle").get<std::string>());
        return h ? kind<Spline>(*h) : nullptr;
    }
    std::string fails(const json& a) {
        auto r = s.execute("blend", a);
        return r.ok() ? "no error" : r.error().text();
    }
    // The one spline added since the fixture was made.
    const Spline* last_spline() const {
        // Keeps overwriting the match while walking the model, so the spline added last wins; null
        // means that there is none.
        const Spline* found = nullptr;
        for (const zendral_model::EntityPtr& e : drawing().model)
            if (const auto* sp = e->kind.get<Spline>()) found = sp;
        return found;
    }
};

void blend_expect_control(const Spline& s, const std::vector<Vec2>& expected, const char* label) {
    // The sizes must agree before the loop indexes both lists. A failure here leaves this helper
    // only, and the calling test carries on.
    ASSERT_EQ(s.control.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(near(s.control[i], expected[i], 1e-12)) << label << " control " << i;
}

TEST(BlendJson, TangentAndSmoothBridgesOfTheWorkedExample) {
    BlendSheet t;
    auto r = t.s.execute("blend", t.args());
    ASSERT_TRUE(r.ok()) << r.error().text();
    const Spline* tangent = t.made(r->get());
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(tangent->degree, 3u);
    // The second line starts at (20, 5) and runs to the right, so out of it is −x. A third of the
    // gap is 3.7268, which puts the inner points at x = 10 + 3.7268 = 13.7268 and 20 − 3.7268 =
    // 16.2732.
    blend_expect_control(*tangent, {{10, 0}, {10 + kBlendC / 3, 0}, {20 - kBlendC / 3, 5}, {20, 5}},
                         "tangent");
    // Plain decimals as well, so that a slip in the shared constant cannot hide in both the
    // expected and the computed value.
    EXPECT_NEAR(tangent->control[1].x, 13.7268, 1e-4);
    EXPECT_NEAR(tangent->control[2].x, 16.2732, 1e-4);
    // Each end value is repeated degree + 1 times, which makes the curve start and end exactly on
    // its outer control points. Four control points of degree 3 need 4 + 3 + 1 = 8 knots.
    EXPECT_EQ(tangent->knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(tangent->weights.empty());
    EXPECT_TRUE(tangent->fit.empty());

    auto smooth = t.s.execute("blend", t.args("smooth"));
    ASSERT_TRUE(smooth.ok()) << smooth.error().text();
    const Spline* quintic = t.made(smooth->get());
    ASSERT_NE(quintic, nullptr);
    EXPECT_EQ(quintic->degree, 5u);
    // A fifth of the gap is 2.2361, so the steps from the left end reach 12.2361 and 14.4721, and
    // those from the right end go back to 17.7639 and 15.5279. Three points in a row at each end
    // are what takes the curvature to zero there.
    blend_expect_control(*quintic,
                         {{10, 0},
                          {10 + kBlendC / 5, 0},
                          {10 + 2 * kBlendC / 5, 0},
                          {20 - 2 * kBlendC / 5, 5},
                          {20 - kBlendC / 5, 5},
                          {20, 5}},
                         "smooth");
    EXPECT_NEAR(quintic->control[1].x, 12.2361, 1e-4);
    EXPECT_NEAR(quintic->control[3].x, 15.5279, 1e-4);
    // Six control points of degree 5 need 6 + 5 + 1 = 12 knots, again a single piece between 0 and
    // 1.
    EXPECT_EQ(quintic->knots, (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));

    // The picked curves are only read; each run is one undo step.
    EXPECT_TRUE(near(t.ends(t.first).second, {10, 0}));
    EXPECT_EQ(t.undo_steps(), 2u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Blend");
}

// An arc of radius 5 about (0, 0) from 0° to 90°, as the second curve.
EntityKind blend_quarter_arc() {
    // The angles are in radians and the arc runs counter-clockwise, from (5, 0) to (0, 5).
    return EntityKind{zendral_model::Arc{{0, 0, 0}, 5.0, 0.0, zendral_geom::kPi / 2}};
}

TEST(BlendJson, TheBridgeMeetsBothEndsAlongTheirDirections) {
    // From the end of a line heading +x to the start of an arc, which the
    // bridge enters heading the arc's way (up at (5, 0)).
    for (const char* continuity : {"tangent", "smooth"}) {
        // A fresh sheet for each continuity, so neither bridge is in the drawing of the other.
        Sheet t;
        const Handle line = t.line({-10, -8}, {-2, -8});
        const Handle arc = t.add(blend_quarter_arc());
        auto r = t.s.execute("blend", {{"h1", line.hex()},
                                       {"p1", {-3, -8}},
                                       {"h2", arc.hex()},
                                       {"p2", {5, 0.5}},
                                       {"continuity", continuity}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        const auto h = Handle::parse_hex(r->get().at("handle").get<std::string>());
        const Spline* s = t.kind<Spline>(*h);
        ASSERT_NE(s, nullptr);
        // The tangent at the far end is (0, 1) although out of the arc at (5, 0) is (0, −1): the
        // bridge arrives there and travels into the arc, against the outward direction.
        EXPECT_TRUE(near(s->eval(s->lo()), {-2, -8}, 1e-12)) << continuity;
        EXPECT_TRUE(near(s->eval(s->hi()), {5, 0}, 1e-12)) << continuity;
        EXPECT_TRUE(near(s->unit_tangent(s->lo()), {1, 0}, 1e-12)) << continuity;
        EXPECT_TRUE(near(s->unit_tangent(s->hi()), {0, 1}, 1e-12)) << continuity;
        // The loop variable is a C pointer; without the string this would compare addresses
        // instead of text.
        if (std::string(continuity) == "smooth") {
            // Three control points in a row at each end: no curvature there,
            // as on the line it leaves.
            const auto& c = s->control;
            // The cross product is twice the area of the triangle of the three points, and zero
            // means that they lie on one line. The second check counts back from point 5, the last
            // of a quintic.
            EXPECT_NEAR((c[1] - c[0]).cross(c[2] - c[0]), 0.0, 1e-12);
            EXPECT_NEAR((c[4] - c[5]).cross(c[3] - c[5]), 0.0, 1e-12);
        }
    }
}

TEST(BlendEnds, EachOpenKindGivesItsNearerEndPointingOut) {
    zendral_model::LwPolyline bulged;
    // A half circle bulging to the right from (0, 0) up to (0, 2), then a
    // line on to (3, 2).
    bulged.vertices = {zendral_geom::PolyVertex::make({0, 0}),
                       zendral_geom::PolyVertex::make({0, 2}),
                       zendral_geom::PolyVertex::make({3, 2})};
    // A bulge belongs to the vertex where its segment starts and is the tangent of a quarter of
    // the arc angle: 1 means 180°, and positive is counter-clockwise. The second segment keeps
    // bulge 0 and stays straight.
    bulged.vertices[0].bulge = 1.0;
    // Same vertices, differing only in the flag, so the missing end in its row can come from
    // nothing else.
    zendral_model::LwPolyline closed = bulged;
    closed.closed = true;
    zendral_model::Ellipse half;
    half.center = {0, 0, 0};
    // The long half-axis is 4 and the short one 4 × 0.5 = 2. From 0 to π the curve runs over the
    // top to (−4, 0), where it is heading straight down.
    half.major = {4, 0, 0};
    half.ratio = 0.5;
    half.start = 0;
    half.end = zendral_geom::kPi;
    zendral_model::Ellipse whole = half;
    whole.end = zendral_geom::kTau;
    // The first control leg goes from (0, 0) to (1, 2), so the curve leaves along that line and
    // the direction out of its start is (−1, −2) made unit length.
    const Spline curve = Spline::from_control({{0, 0}, {1, 2}, {3, 2}, {4, 0}}, 3);

    struct Case {
        const char* label;
        EntityKind kind;
        Vec2 pick;
        // Point and outward direction; empty for a kind that has no open end.
        std::optional<std::pair<Vec2, Vec2>> end;
    };
    // Ellipses and splines are walked as chords, whose last direction leans
    // from the true tangent by half the turn over one chord.
    const auto tolerance = [](const EntityKind& k) {
        // Only the direction gets the wider tolerance. The end point is held to 1e-9 for every
        // kind, as the chords still finish on the curve.
        return k.get<Spline>() || k.get<zendral_model::Ellipse>() ? 0.05 : 1e-12;
    };
    // A start points against the drawing direction and an end along it: the same line gives (1, 0)
    // at (10, 0) and (−1, 0) at (0, 0). The pick (5, 3) is equally far from both, and the tie goes
    // to the end.
    const std::vector<Case> cases = {
        {"line near its end", line_kind({0, 0}, {10, 0}), {9, 1}, {{{10, 0}, {1, 0}}}},
        {"line near its start", line_kind({0, 0}, {10, 0}), {1, 1}, {{{0, 0}, {-1, 0}}}},
        {"line picked halfway: the end", line_kind({0, 0}, {10, 0}), {5, 3}, {{{10, 0}, {1, 0}}}},
        {"arc end turns counter-clockwise", blend_quarter_arc(), {0, 4}, {{{0, 5}, {-1, 0}}}},
        {"arc start points backwards", blend_quarter_arc(), {4, 0}, {{{5, 0}, {0, -1}}}},
        {"polyline end", EntityKind{bulged}, {3, 3}, {{{3, 2}, {1, 0}}}},
        // Bulge 1 turns counter-clockwise from (0, 0) round (1, 1) to (0, 2):
        // it leaves heading +x, so out of the curve is −x.
        {"polyline start on a bulge", EntityKind{bulged}, {0, -1}, {{{0, 0}, {-1, 0}}}},
        {"elliptical arc end",
         EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(half)},
         {-4, 1},
         {{{-4, 0}, {0, -1}}}},
        {"spline start",
         EntityKind{zendral_model::Boxed<Spline>(curve)},
         {0, -1},
         {{{0, 0}, Vec2{-1, -2}.unit()}}},
        {"circle", EntityKind{zendral_model::Circle{{0, 0, 0}, 2}}, {2, 0}, std::nullopt},
        {"closed polyline", EntityKind{closed}, {3, 2}, std::nullopt},
        {"whole ellipse",
         EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(whole)},
         {4, 0},
         std::nullopt},
        {"text",
         EntityKind{zendral_model::Boxed<zendral_model::Text>(zendral_model::Text{})},
         {0, 0},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto end = m2::curve_end(c.kind, c.pick);
        ASSERT_EQ(end.has_value(), c.end.has_value()) << c.label;
        // The assertion above has made sure that neither side has an end here, so there is nothing
        // to compare.
        if (!end) continue;
        EXPECT_TRUE(near(end->first, c.end->first, 1e-9)) << c.label;
        EXPECT_TRUE(near(end->second, c.end->second, tolerance(c.kind))) << c.label;
        // Checked apart from the direction, because a tolerance of 0.05 would let a vector of
        // slightly wrong length through.
        EXPECT_NEAR(end->second.len(), 1.0, 1e-9) << c.label;
    }
}

TEST(BlendJson, ErrorsAndContinuityWords) {
    BlendSheet t;
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 2}});
    // A pick at (10, 1) is 1 away from its start and 6 from its other end, so the bridge would run
    // from (10, 0) to (10, 0) and have no length.
    const Handle touching = t.line({10, 0}, {10, 7}); // starts where `first` ends
    const auto before = t.s.docs[t.s.current].drawing;
    // Starts from arguments that work and spoils one of them, so each row has a single cause of
    // failure. A null value removes the key.
    const auto with = [&](const char* key, json value) {
        json a = t.args();
        if (value.is_null()) {
            a.erase(key);
        } else {
            a[key] = std::move(value);
        }
        return a;
    };
    // A fraction, a negative number and text that is not hex all count as a missing handle.
    // "FFFFF" does read as a handle, so it gets as far as the lookup and is answered with another
    // text.
    const std::vector<std::pair<json, std::string>> cases = {
        {with("h1", nullptr), "invalid parameters for `blend`: `h1` is required"},
        {with("h1", 26.5), "invalid parameters for `blend`: `h1` is required"},
        {with("h1", "G1"), "invalid parameters for `blend`: `h1` is required"},
        {with("h2", -3), "invalid parameters for `blend`: `h2` is required"},
        {with("p1", nullptr), "invalid parameters for `blend`: `p1` ([x, y]) is required"},
        {with("p2", {1}), "invalid parameters for `blend`: `p2` ([x, y]) is required"},
        {with("h2", "FFFFF"), "no such object"},
        {with("h1", circle.hex()), "Select an open line, arc, polyline, ellipse arc or spline."},
        {with("h2", circle.hex()), "Select an open line, arc, polyline, ellipse arc or spline."},
        {json{{"h1", t.first.hex()}, {"p1", {9, 0}}, {"h2", touching.hex()}, {"p2", {10, 1}}},
         "The ends coincide."},
    };
    for (const auto& [a, text] : cases) {
        EXPECT_EQ(t.fails(a), text) << a.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << a.dump();
    }
    EXPECT_EQ(t.undo_steps(), 0u);

    // In JSON only the whole word counts, in upper or lower case. The short form "s" works at the
    // prompt but gives the tangent bridge here, as do longer words, numbers and null.
    const std::pair<json, std::size_t> words[] = {
        {"Smooth", 5}, {"SMOOTH", 5},  {"smooth", 5}, {"smoothly", 3},
        {"s", 3},      {"tangent", 3}, {5, 3},        {nullptr, 3},
    };
    for (const auto& [word, degree] : words) {
        json a = t.args();
        a["continuity"] = word;
        // The runs share one sheet: each adds a spline and leaves the two lines alone, so the same
        // picks keep finding the same ends.
        auto r = t.s.execute("blend", a);
        ASSERT_TRUE(r.ok()) << word.dump();
        EXPECT_EQ(t.made(r->get())->degree, degree) << word.dump();
    }
}

TEST(BlendJson, BothEndsOfOneCurveAndHandlesAsNumbers) {
    Sheet t;
    const Handle line = t.line({0, 0}, {10, 0});
    // The handle is given once as a number and once as hex text, and the second pick as
    // typed-point text; all three forms are accepted.
    auto r = t.s.execute("blend",
                         {{"h1", line.value}, {"p1", {9, 0}}, {"h2", line.hex()}, {"p2", "1,0"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto h = Handle::parse_hex(r->get().at("handle").get<std::string>());
    const Spline* s = t.kind<Spline>(*h);
    ASSERT_NE(s, nullptr);
    // The gap is the length of the line, 10, so each step is 10/3. Both directions point away from
    // the line, which puts the inner points outside it at x = 13.33 and x = −3.33.
    blend_expect_control(*s, {{10, 0}, {10 + 10.0 / 3, 0}, {-10.0 / 3, 0}, {0, 0}}, "loop");
}

// This prompt comes back after the continuity question and after a refused first pick, so the
// typed tests compare with it several times in one run.
constexpr const char* kBlendFirst = "BLEND Select first object or [CONtinuity]:";
constexpr const char* kBlendSecond = "BLEND Select second point:";
constexpr const char* kBlendQuestion = "BLEND Enter continuity or [Tangent/Smooth] <Tangent>:";

TEST(BlendTyped, PicksTheContinuityQuestionAndOneUndoStep) {
    BlendSheet t;
    // BLEND picks its own curves: a selection made beforehand is dropped, not taken as the first
    // object.
    t.s.set_selection({t.first});
    t.type({"blend"});
    EXPECT_EQ(t.h.echoed(), (std::vector<std::string>{"Command: BLEND", "Continuity = Tangent"}));
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.h.prompt(), kBlendFirst);
    t.type({"con"});
    EXPECT_EQ(t.h.prompt(), kBlendQuestion);
    t.type({"s"});
    EXPECT_EQ(t.h.prompt(), kBlendFirst);
    // An empty click is refused and the prompt stays.
    ASSERT_TRUE(t.h.click({200, 200}).ok());
    EXPECT_EQ(t.h.echoed().back(), "*Invalid selection*");
    EXPECT_EQ(t.h.prompt(), kBlendFirst);
    ASSERT_TRUE(t.h.click({9, 0}).ok());
    EXPECT_EQ(t.h.prompt(), kBlendSecond);
    // The first pick only remembers an end; nothing is written until the second one succeeds.
    EXPECT_EQ(t.undo_steps(), 0u);
    ASSERT_TRUE(t.h.click({200, 200}).ok());
    EXPECT_EQ(t.h.echoed().back(), "*Invalid selection*");
    // A miss at the second pick keeps the first end, so the command need not start over.
    EXPECT_EQ(t.h.prompt(), kBlendSecond);
    ASSERT_TRUE(t.h.click({21, 5}).ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
    const Spline* s = t.last_spline();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degree, 5u);
    // The bridge runs from the first pick to the second, so its last control point is the end on
    // the second line.
    EXPECT_TRUE(near(s->control.back(), {20, 5}));
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Blend");

    // A new run starts tangent again.
    t.type({"blendcurves"});
    // The run before was smooth, which shows that the choice is not carried over to the next one.
    EXPECT_EQ(t.h.echoed().back(), "Continuity = Tangent");
    t.h.escape();
}

TEST(BlendTyped, AnswersToTheQuestionFailedPicksAndCancel) {
    struct Case {
        const char* label;
        std::vector<std::string> typed; // answers after "con"
        std::size_t degree;
    };
    // Enter keeps whatever is set at that moment: tangent at the first question, smooth once "s"
    // has been answered. The drawing order of the answers matters, as the last keyword wins.
    const std::vector<Case> cases = {
        {"Smooth keyword", {"smooth"}, 5},
        {"Tangent keyword", {"t"}, 3},
        {"Enter keeps tangent", {""}, 3},
        {"smooth, then Enter at a second question keeps it", {"s", "con", ""}, 5},
        {"smooth, then tangent", {"s", "con", "tangent"}, 3},
    };
    for (const Case& c : cases) {
        BlendSheet t;
        t.type({"blend", "con"});
        // These answers must leave the command at the first pick, since the clicks below are meant
        // for the two lines.
        t.type(c.typed);
        EXPECT_EQ(t.h.prompt(), kBlendFirst) << c.label;
        ASSERT_TRUE(t.h.click({9, 0}).ok());
        ASSERT_TRUE(t.h.click({21, 5}).ok());
        const Spline* s = t.last_spline();
        ASSERT_NE(s, nullptr) << c.label;
        EXPECT_EQ(s->degree, c.degree) << c.label;
    }

    // A circle has no open end; a failed second pick keeps the first end.
    BlendSheet t;
    t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 2}});
    const Handle touching = t.line({10, 0}, {10, 7});
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"blend"});
    // (52, 50) lies on the circle itself, so this is a hit on an unsuitable object, not an empty
    // click. The refusal is worded differently at the first and the second pick.
    ASSERT_TRUE(t.h.click({52, 50}).ok());
    EXPECT_EQ(t.h.echoed().back(), "Select an open curve.");
    EXPECT_EQ(t.h.prompt(), kBlendFirst);
    ASSERT_TRUE(t.h.click({9, 0}).ok());
    ASSERT_TRUE(t.h.click({52, 50}).ok());
    EXPECT_EQ(t.h.echoed().back(), "Select an open line, arc, polyline, ellipse arc or spline.");
    // On the vertical line, half a unit from its start at (10, 0), which is also the end held from
    // the first pick.
    ASSERT_TRUE(t.h.click({10, 0.5}).ok());
    EXPECT_EQ(t.kind<Spline>(touching), nullptr);
    EXPECT_EQ(t.h.echoed().back(), "The ends coincide.");
    EXPECT_EQ(t.h.prompt(), kBlendSecond);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Enter at the second pick cancels the command, and the end held so far is dropped with it.
    t.type({""});
    EXPECT_EQ(t.h.echoed().back(), "*Cancel*");
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

} // namespace
