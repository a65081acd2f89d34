// Linear, aligned and ordinate dimensions: the points and rotation each JSON
// run stores, the origins an object gives, the argument errors, and the typed
// DIMLINEAR, DIMALIGNED and DIMORDINATE with their options and bad picks.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_linear.hpp"
#include "dim_fixture.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_model::HVal;
// Tests compare this with EXPECT_EQ, so a vertical dimension must store this very double and not a
// value close to it.
constexpr double kHalfPi = std::numbers::pi / 2;

// Builds the `[x, y]` form that the argument errors ask for.
json pt(Vec2 p) { return json::array({p.x, p.y}); }

// The dimension a JSON run added, found through its `handle`.
struct LinearSheet : DimSheet {
    // Hands back the raw result, so the error tests can read its message. Tests of a successful
    // run pass it on to `added`.
    EngineResult<JsonValue> run(std::string_view name, const json& args) {
        return s.execute(name, args);
    }
    // Checks the run and returns the new dimension by reference. After a failure it returns an
    // empty static one, so the calling test goes on to fail on the fields instead of following a
    // missing entity. Read the reference before the next run on the same sheet.
    const Dimension& added(const EngineResult<JsonValue>& r) {
        EXPECT_TRUE(r.ok()) << error_text(r);
        static const Dimension none;
        if (!r.ok()) return none;
        const auto h = Handle::parse_hex(r->get().at("handle").get<std::string>());
        EXPECT_TRUE(h);
        // A successful run must also record its dimension in `last_dim`. The typed tests depend on
        // that, as they have no reply with a `handle` to look in.
        EXPECT_EQ(s.last_dim, h);
        return h ? dim(*h) : none;
    }
    // One vertex for each point, joined by straight pieces. The test with a curved piece sets its
    // vertices by hand instead.
    Handle polyline(std::vector<Vec2> points) {
        zendral_model::LwPolyline pl;
        for (Vec2 p : points) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
        return add(EntityKind{pl});
    }
    // Serves as an object that exists and can be picked but has no segment to dimension.
    Handle text_at(Vec2 p) {
        zendral_model::Text t;
        t.insert = at3(p);
        t.height = 1.0;
        t.value = "X";
        return add(EntityKind{t});
    }
};

// For another kind of dimension it reports a failure and returns -1, which none of these tests
// expects as a rotation, so the caller's comparison fails too.
double rotation_of(const Dimension& d) {
    const auto* l = std::get_if<DimKind::Linear>(&d.kind.v);
    EXPECT_NE(l, nullptr);
    return l ? l->rotation : -1.0;
}

// The dimension line location decides horizontal or vertical: vertical only
// when it lies level with the origins and beside them.
TEST(DimLinearRun, RotationFollowsTheDimensionLineLocation) {
    struct Case {
        Vec2 at;
        double rotation;
    };
    // The origins span x from 0 to 10 and y from 0 to 5. (15, 2) has y inside the span and x
    // outside it, so the line is vertical. (15, 8) is just as far to the side but above the span,
    // so it is horizontal. The y limits count as inside the span, while the x limits do not count
    // as beside it.
    const Case cases[] = {
        {{5, 20}, 0.0}, {{5, -3}, 0.0}, {{15, 2}, kHalfPi}, {{-4, 5}, kHalfPi}, {{15, 8}, 0.0},
        {{-4, 0}, kHalfPi}, // level with the lower origin, beside both
        {{10, 2}, 0.0},     // on the right origin's x: not beside
    };
    for (const Case& c : cases) {
        LinearSheet sheet;
        const Dimension& d = sheet.added(
            sheet.run("dimlinear", {{"p1", pt({0, 0})}, {"p2", pt({10, 5})}, {"at", pt(c.at)}}));
        EXPECT_EQ(rotation_of(d), c.rotation) << c.at.x << "," << c.at.y;
        EXPECT_EQ(d.p13, at3({0, 0}));
        EXPECT_EQ(d.p14, at3({10, 5}));
        EXPECT_EQ(d.defpt, at3(c.at));
        // The stored text position must agree with the place the layout gives it, within rounding,
        // and must not be marked as chosen by the user.
        EXPECT_TRUE(near(d.textMid.xy(), sheet.laid_out_text(d)));
        EXPECT_EQ(d.p15, at3({0, 0}));
        EXPECT_FALSE(d.userTextPos);
        EXPECT_EQ(d.text, "");
        EXPECT_EQ(d.style, "ISO-25"); // the current style of a new metric drawing
    }
}

TEST(DimLinearRun, RotationInDegreesTextAndTheDimRow) {
    LinearSheet sheet;
    const json base = {{"p1", pt({0, 0})}, {"p2", pt({10, 5})}, {"at", pt({5, 20})}};
    // A copy, so `base` keeps no rotation for the text cases and the `dim` run further down.
    json rotated = base;
    rotated["rotation"] = 90;
    // The argument is in degrees and the stored value in radians; the factor is pi / 180. The
    // location (5, 20) alone would give 0, so this also shows that a given rotation overrides the
    // location.
    EXPECT_EQ(rotation_of(sheet.added(sheet.run("dimlinear", rotated))),
              90 * 0.017453292519943295);
    rotated["rotation"] = 30.5;
    EXPECT_EQ(rotation_of(sheet.added(sheet.run("dimlinear", rotated))),
              30.5 * 0.017453292519943295);
    // A rotation given as text counts as absent: the location decides.
    rotated["rotation"] = "90";
    EXPECT_EQ(rotation_of(sheet.added(sheet.run("dimlinear", rotated))), 0.0);

    json texted = base;
    texted["text"] = "<> TYP";
    EXPECT_EQ(sheet.added(sheet.run("dimlinear", texted)).text, "<> TYP");
    // A number is ignored and not turned into the text "12".
    texted["text"] = 12;
    EXPECT_EQ(sheet.added(sheet.run("dimlinear", texted)).text, "");

    // DIM is DIMLINEAR under another name.
    const Dimension& d = sheet.added(sheet.run("dim", base));
    EXPECT_EQ(rotation_of(d), 0.0);
    EXPECT_EQ(d.p14, at3({10, 5}));
}

TEST(DimLinearRun, AnObjectGivesTheOrigins) {
    LinearSheet sheet;
    // The circle has centre (2, 3) and radius 1, so its origins are the left and right ends of the
    // horizontal diameter, (1, 3) and (3, 3).
    const Handle circle = sheet.circle({2, 3}, 1);
    // Counter-clockwise from 0 to 90 degrees: from (5,0) to (0,5).
    const Handle arc = sheet.arc({0, 0}, 5, 0, kHalfPi);
    // Only the first piece, (0,0) to (4,0), is used, not the span of the whole polyline.
    const Handle pline = sheet.polyline({{0, 0}, {4, 0}, {4, 3}});
    const Handle line = sheet.line({1, 1}, {7, 1});
    struct Case {
        json object;
        Vec2 p13, p14;
    };
    const Case cases[] = {
        {circle.hex(), {1, 3}, {3, 3}},
        {arc.hex(), {5, 0}, {0, 5}},
        {pline.hex(), {0, 0}, {4, 0}},
        {static_cast<std::uint64_t>(line.value), {1, 1}, {7, 1}}, // a handle as an integer
    };
    for (const Case& c : cases) {
        // `object` takes the place of `p1` and `p2`, but `at` is still needed to place the
        // dimension line.
        const Dimension& d =
            sheet.added(sheet.run("dimlinear", {{"object", c.object}, {"at", pt({3, 10})}}));
        // Compared within a tolerance, because the ends of an arc come from its angles. The
        // location is stored as given and is compared exactly.
        EXPECT_TRUE(near(d.p13.xy(), c.p13)) << c.object;
        EXPECT_TRUE(near(d.p14.xy(), c.p14)) << c.object;
        EXPECT_EQ(d.defpt, at3({3, 10}));
    }
    // Tied to the line it measures.
    const Dimension& tied =
        sheet.added(sheet.run("dimlinear", {{"object", line.hex()}, {"at", pt({3, 10})}}));
    // Two ties are expected. The first is checked here; the typed test with three points checks
    // the second.
    ASSERT_EQ(tied.assoc.size(), 2u);
    EXPECT_EQ(tied.assoc[0].handle, line);
}

TEST(DimLinearRun, ArgumentErrorsNameTheCommandAndAddNothing) {
    LinearSheet sheet;
    const Handle text = sheet.text_at({0, 0});
    // Counted after the text is added, since that entity is part of the starting state.
    const std::size_t before = sheet.count();
    const std::string object_error =
        "invalid parameters for `dimlinear`: `object` must be a line, arc, circle or polyline "
        "segment";
    struct Case {
        const char* name;
        json args;
        std::string error;
    };
    // Cases with one argument missing name that argument; with both origins missing, `p1` is named
    // first. `dim` reports its errors as `dimlinear`. "FFFFF" reads as a handle but finds no
    // entity, so it gets the same message as an object of the wrong kind.
    const Case cases[] = {
        {"dimlinear", {{"p2", pt({1, 0})}, {"at", pt({0, 1})}},
         "invalid parameters for `dimlinear`: `p1` ([x, y]) is required"},
        {"dimlinear", {{"p1", pt({0, 0})}, {"p2", "x"}, {"at", pt({0, 1})}},
         "invalid parameters for `dimlinear`: `p2` ([x, y]) is required"},
        {"dimlinear", {{"p1", pt({0, 0})}, {"p2", pt({1, 0})}},
         "invalid parameters for `dimlinear`: `at` ([x, y]) is required"},
        {"dim", {{"p1", pt({0, 0})}, {"p2", pt({1, 0})}},
         "invalid parameters for `dimlinear`: `at` ([x, y]) is required"},
        {"dimlinear", {{"object", text.hex()}, {"at", pt({0, 1})}}, object_error},
        {"dimlinear", {{"object", "FFFFF"}, {"at", pt({0, 1})}}, object_error},
        // No handle at all: the points are read instead.
        {"dimlinear", {{"object", "not a handle"}, {"at", pt({0, 1})}},
         "invalid parameters for `dimlinear`: `p1` ([x, y]) is required"},
        {"dimaligned", {{"p1", pt({0, 0})}, {"at", pt({0, 1})}},
         "invalid parameters for `dimaligned`: `p2` ([x, y]) is required"},
        {"dimordinate", {{"feature", pt({0, 0})}},
         "invalid parameters for `dimordinate`: `leader` ([x, y]) is required"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_text(sheet.run(c.name, c.args)), c.error) << c.args;
    }
    // The cases share one sheet, so one check after the loop covers them together. `last_dim` is
    // still unset because none of the runs succeeded.
    EXPECT_EQ(sheet.count(), before);
    EXPECT_FALSE(sheet.s.last_dim);

    // Without a drawing an object cannot be found, so `run_linear` gives the object error.
    // `run_aligned` has complete points and gets as far as "no active document", so the arguments
    // are read before the drawing is needed.
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_linear(none, {{"object", "1A"}, {"at", pt({0, 1})}})),
              object_error);
    EXPECT_EQ(error_text(an::run_aligned(
                  none, {{"p1", pt({0, 0})}, {"p2", pt({1, 0})}, {"at", pt({0, 1})}})),
              "no active document");
}

TEST(DimAlignedRun, StoresTheOriginsAlongTheirOwnLine) {
    LinearSheet sheet;
    // The origins form a 3-4-5 triangle, and (-4, 3) lies square to their line through the first
    // origin, at a distance of 5.
    const Dimension& d = sheet.added(sheet.run(
        "dimaligned", {{"p1", pt({0, 0})}, {"p2", pt({3, 4})}, {"at", pt({-4, 3})}, {"text", "A"}}));
    EXPECT_EQ(d.kind, DimKind{DimKind::Aligned{}});
    EXPECT_EQ(d.p13, at3({0, 0}));
    EXPECT_EQ(d.p14, at3({3, 4}));
    EXPECT_EQ(d.defpt, at3({-4, 3}));
    EXPECT_EQ(d.text, "A");
}

TEST(DimOrdinateRun, MeasuresXWhenTheLeaderRunsMoreUpThanAcross) {
    struct Case {
        Vec2 leader;
        // Without a value the `xtype` key is left out and the direction of the leader decides.
        std::optional<bool> xtype;
        bool x_type;
    };
    // The lengths are compared without their signs: for (-5, 1), 1 up is less than 5 across, so it
    // measures Y. A tie such as (3, 3) also measures Y. The last two cases give `xtype` a value
    // against the direction, and the value wins.
    const Case cases[] = {
        {{3, 3}, std::nullopt, false}, // 45 degrees measures Y
        {{3, 4}, std::nullopt, true},
        {{-5, 1}, std::nullopt, false},
        {{3, 4}, false, false},
        {{5, 0}, true, true},
    };
    for (const Case& c : cases) {
        LinearSheet sheet;
        json args = {{"feature", pt({0, 0})}, {"leader", pt(c.leader)}};
        if (c.xtype) args["xtype"] = *c.xtype;
        const Dimension& d = sheet.added(sheet.run("dimordinate", args));
        EXPECT_EQ(d.kind, (DimKind{DimKind::Ordinate{c.x_type}})) << args;
        EXPECT_EQ(d.defpt, at3({0, 0}));
        EXPECT_EQ(d.p13, at3({0, 0}));
        EXPECT_EQ(d.p14, at3(c.leader));
        EXPECT_EQ(d.text, "");
    }
    // Another type of `xtype` counts as absent.
    LinearSheet sheet;
    // The leader goes 1 across and 8 up, which measures X. Reading the text "false" as a flag
    // would have given Y.
    const Dimension& d = sheet.added(sheet.run(
        "dimordinate", {{"feature", pt({1, 1})}, {"leader", pt({2, 9})}, {"xtype", "false"}}));
    EXPECT_EQ(d.kind, (DimKind{DimKind::Ordinate{true}}));
}

TEST(DimLinearPieces, FirstSegmentRunsTheWayThePieceRuns) {
    // A polyline whose first piece bulges clockwise: it starts at the arc's
    // end angle.
    zendral_model::LwPolyline pl;
    // A bulge of -1 is a half circle run clockwise, here from (0, 0) to (4, 0). Arcs are described
    // counter-clockwise, so taking the arc's start angle as the first end would swap the two
    // points.
    pl.vertices = {{{0, 0}, -1.0, 0, 0}, {{4, 0}, 0, 0, 0}, {{4, 4}, 0, 0, 0}};
    const auto ends = an::object_extent(EntityKind{pl});
    ASSERT_TRUE(ends);
    EXPECT_TRUE(near(ends->first, {0, 0}));
    EXPECT_TRUE(near(ends->second, {4, 0}));
    ASSERT_TRUE(an::first_segment(EntityKind{pl}));
    // The piece is still an arc. Only its two ends matter to a linear dimension.
    EXPECT_TRUE(an::first_segment(EntityKind{pl})->as_arc());

    const EntityKind circle{zendral_model::Circle{{0, 0, 0}, 2}};
    // A circle has no first segment and no extent here, yet `dimlinear` accepts one, so the
    // command deals with circles apart from these two functions.
    EXPECT_FALSE(an::first_segment(circle));
    EXPECT_FALSE(an::object_extent(circle));
}

// --- Typed ---

TEST(DimLinearTyped, ThreePointsPlaceOneDimensionAndSayItsText) {
    LinearSheet sheet;
    // The typed points fall on the ends of this line. No object is selected, so the tie checked
    // below comes from the positions alone.
    const Handle line = sheet.line({0, 0}, {10, 0});
    sheet.type({"dimlinear", "0,0", "10,0"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMLINEAR Specify dimension line location or "
              "[Mtext/Text/Angle/Horizontal/Vertical/Rotated]:");
    sheet.type({"5,4"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.p13, at3({0, 0}));
    EXPECT_EQ(d.p14, at3({10, 0}));
    EXPECT_EQ(d.defpt, at3({5, 4}));
    EXPECT_EQ(rotation_of(d), 0.0);
    ASSERT_EQ(d.assoc.size(), 2u);
    EXPECT_EQ(d.assoc[1].handle, line);
    EXPECT_TRUE(sheet.said("Dimension text = 10"));
    EXPECT_EQ(sheet.h.prompt(), "Command:"); // one dimension per run
}

// The echoed text is the text the dimension shows, overrides in force
// included: DIMDEC differing from the style gives one more decimal place.
TEST(DimLinearTyped, SaysTheTextWithTheOverridesInForce) {
    LinearSheet sheet;
    // Must be set before the command runs, because the overrides are stored in the dimension when
    // it is added.
    sheet.set("DIMDEC", HVal::Int{3});
    // The measurement has five decimals, so rounding it to two or to three places gives different
    // texts.
    sheet.type({"dimlinear", "0,0", "10.12345,0", "5,4"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    ASSERT_FALSE(d.overrides.get().empty());
    const std::string shown = zendral_render::dim::dimension_in(sheet.drawing(), d).plain;
    // The same dimension without its overrides must show another text. Otherwise the last check
    // would pass whichever of the two was echoed.
    Dimension plain = d;
    plain.overrides = zendral_base::JsonBox(json::object());
    EXPECT_NE(shown, zendral_render::dim::dimension_in(sheet.drawing(), plain).plain);
    EXPECT_TRUE(sheet.said("Dimension text = " + shown)) << shown;
}

TEST(DimLinearTyped, EnterThenAPickDimensionsTheFirstSegment) {
    LinearSheet sheet;
    sheet.polyline({{0, 0}, {4, 0}, {4, 3}});
    // Placed well away from the polyline, so that a pick at (20, 20) can only find the text.
    const Handle text = sheet.text_at({20, 20});
    sheet.type({"dimlinear"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMLINEAR Specify first extension line origin <select object>:");
    // Enter at the first prompt switches to selecting an object instead of ending the command.
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMLINEAR Select object to dimension:");
    // Nothing lies at (50, 50). This miss and the unsuitable pick after it both leave the command
    // waiting for another pick, which is why the third one can succeed.
    sheet.type({"50,50"});
    EXPECT_TRUE(sheet.said("*Invalid selection*"));
    sheet.type({"20,20"});
    EXPECT_TRUE(sheet.said("Object cannot be dimensioned this way."));
    (void)text;
    // The pick is at x = 4, on the piece from (4,0) to (4,3), but the origins are still those of
    // the first piece. The place of the pick chooses the object, not the segment.
    sheet.type({"4,2"}); // on the second piece
    sheet.type({"2,-3"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.p13, at3({0, 0}));
    EXPECT_EQ(d.p14, at3({4, 0}));
    EXPECT_EQ(d.defpt, at3({2, -3}));
}

TEST(DimLinearTyped, CircleGivesItsHorizontalDiameter) {
    LinearSheet sheet;
    sheet.circle({2, 3}, 1);
    // The pick (2, 4) is the top of the circle, yet the origins are the left and right quadrant
    // points, so the place of the pick does not matter here either.
    sheet.type({"dimlinear", "", "2,4", "2,6"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.p13, at3({1, 3}));
    EXPECT_EQ(d.p14, at3({3, 3}));
}

TEST(DimLinearTyped, RotatedVerticalAndTextOptions) {
    LinearSheet sheet;
    // Sets angle input to decimal degrees, so that the typed 45 and 30 are read as degrees.
    sheet.set("AUNITS", HVal::Int{0});
    sheet.type({"dimlinear", "0,0", "10,0", "r"});
    EXPECT_EQ(sheet.h.prompt(), "DIMLINEAR Specify angle of dimension line:");
    // A bad angle gives a message and the same prompt again. The origins already entered are kept.
    sheet.type({"abc"});
    EXPECT_TRUE(sheet.said("Requires a valid angle."));
    EXPECT_EQ(sheet.h.prompt(), "DIMLINEAR Specify angle of dimension line:");
    sheet.type({"45"});
    // A fixed rotation takes the direction keywords away.
    EXPECT_EQ(sheet.h.prompt(), "DIMLINEAR Specify dimension line location or [Mtext/Text/Angle]:");
    sheet.type({"t"});
    EXPECT_EQ(sheet.h.prompt(), "DIMLINEAR Enter dimension text (<> = measurement):");
    // Each option returns to the location prompt, so one run can set the text, then the text
    // angle, and then take the location.
    sheet.type({"<> cm", "a", "30", "5,5"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_NEAR(rotation_of(d), std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(d.text, "<> cm");
    // The text angle, 30 degrees, is kept apart from the 45 degree rotation of the dimension line.
    EXPECT_NEAR(d.textRotation, std::numbers::pi / 6, 1e-12);

    // Vertical wins over a location that would make it horizontal.
    sheet.type({"dimlinear", "0,0", "10,0", "v", "5,20"});
    EXPECT_EQ(rotation_of(sheet.dim(*sheet.s.last_dim)), kHalfPi);
    // (20, 5) is level with the origins and beside them, which would make the line vertical. The
    // keyword forces it to 0.
    sheet.type({"dimlinear", "0,0", "0,10", "h", "20,5"});
    EXPECT_EQ(rotation_of(sheet.dim(*sheet.s.last_dim)), 0.0);
}

TEST(DimLinearTyped, EnterAfterAnOriginCancelsWithoutAdding) {
    LinearSheet sheet;
    // Enter selects an object only at the first prompt. Once an origin is given, it cancels the
    // command.
    sheet.type({"dimlinear", "0,0", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.count(), 0u);
}

TEST(DimLinearTyped, PreviewShowsTheDimensionAtTheCursor) {
    LinearSheet sheet;
    // The command state is driven by hand here, filling `points` as the typed entries would, so
    // each stage of the preview can be checked alone.
    an::LinearM m;
    EXPECT_TRUE(m.preview(sheet.s, {1, 1}).empty());
    m.points = {{0, 0}};
    // With one origin there is nothing to measure yet, so the preview is a plain line to the
    // cursor.
    const auto band = m.preview(sheet.s, {3, 4});
    ASSERT_EQ(band.size(), 1u);
    ASSERT_NE(band[0].kind.get<zendral_model::Line>(), nullptr);
    EXPECT_EQ(band[0].kind.get<zendral_model::Line>()->b, at3({3, 4}));
    m.points = {{0, 0}, {0, 10}};
    // With both origins the cursor acts as the location. (4, 5) is level with the span from y = 0
    // to 10 and beside it, so the preview is already vertical, by the same rule as the final
    // dimension.
    const auto shown = m.preview(sheet.s, {4, 5});
    ASSERT_EQ(shown.size(), 1u);
    const auto* d = shown[0].kind.get<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defpt, at3({4, 5}));
    EXPECT_EQ(rotation_of(*d), kHalfPi);
    // A preview is not tied to objects, and drawing it leaves the entity count at 0.
    EXPECT_TRUE(d->assoc.empty());
    EXPECT_EQ(sheet.count(), 0u);
}

TEST(DimAlignedTyped, OffersOnlyTheTextOptions) {
    LinearSheet sheet;
    sheet.type({"dimaligned", "0,0", "3,4"});
    // The origins themselves set the direction of an aligned dimension, so the horizontal,
    // vertical and rotated choices are not offered.
    EXPECT_EQ(sheet.h.prompt(),
              "DIMALIGNED Specify dimension line location or [Mtext/Text/Angle]:");
    sheet.type({"-4,3"});
    ASSERT_TRUE(sheet.s.last_dim);
    EXPECT_EQ(sheet.dim(*sheet.s.last_dim).kind, DimKind{DimKind::Aligned{}});
    // The true distance between (0, 0) and (3, 4), not its horizontal or vertical part.
    EXPECT_TRUE(sheet.said("Dimension text = 5"));
}

TEST(DimOrdinateTyped, DatumKeywordsOverrideTheDirection) {
    LinearSheet sheet;
    sheet.type({"dimordinate"});
    EXPECT_EQ(sheet.h.prompt(), "DIMORDINATE Specify feature location:");
    sheet.type({"2,3"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMORDINATE Specify leader endpoint or [Xdatum/Ydatum/Mtext/Text/Angle]:");
    // Choosing a datum fixes the direction, so both datum keywords leave the prompt.
    sheet.type({"x"});
    EXPECT_EQ(sheet.h.prompt(), "DIMORDINATE Specify leader endpoint or [Mtext/Text/Angle]:");
    // From (2, 3) the leader goes 7 across and 1 up, which would measure Y if the direction
    // decided.
    sheet.type({"t", "<> E", "9,4"}); // runs sideways, yet measures X
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.kind, (DimKind{DimKind::Ordinate{true}}));
    EXPECT_EQ(d.p13, at3({2, 3}));
    EXPECT_EQ(d.p14, at3({9, 4}));
    EXPECT_EQ(d.text, "<> E");
    EXPECT_EQ(sheet.h.prompt(), "Command:");

    sheet.type({"dimordinate", "0,0", "3,4"}); // automatic
    EXPECT_EQ(sheet.dim(*sheet.s.last_dim).kind, (DimKind{DimKind::Ordinate{true}}));
    // The leader goes 1 across and 8 up, which would measure X. The keyword makes it Y.
    sheet.type({"dimordinate", "0,0", "y", "1,8"});
    EXPECT_EQ(sheet.dim(*sheet.s.last_dim).kind, (DimKind{DimKind::Ordinate{false}}));
    const std::size_t before = sheet.count();
    // There is no object to select for an ordinate dimension, so Enter at the first prompt
    // cancels, unlike in `dimlinear`.
    sheet.type({"dimordinate", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.count(), before);
}

} // namespace
} // namespace zendral_engine::dim_test
