// DIMRADIUS and DIMDIAMETER: the definition points for explicit points and
// for picked circles and arcs with the text inside or outside, the argument
// errors, and the typed command with its picks and text options.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_radial.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_geom::Vec3;
using zendral_model::HVal;

// Divides a radius to give the x and y of a point at 45 degrees: for radius 5, 5 / 1.41421 is
// about 3.5355.
constexpr double kRoot2 = std::numbers::sqrt2;

// The dimension a JSON run added (checked to be the only new entity).
const Dimension& radial_run(DimSheet& sheet, std::string_view cmd, const json& args) {
    // Taken before the command runs, so the check below demands exactly one new entity on success
    // and none on failure, however many the sheet already held.
    const std::size_t before = sheet.count();
    auto r = sheet.s.execute(cmd, args);
    EXPECT_TRUE(r.ok()) << cmd << " " << args.dump() << ": " << error_text(r);
    EXPECT_EQ(sheet.count(), before + (r.ok() ? 1 : 0));
    // EXPECT_TRUE records a failure but lets the function run on, and ASSERT_ macros cannot be
    // used where a value is returned. This exit keeps r.value() from being read on an error.
    if (!r.ok()) return sheet.dim(Handle{});
    const auto h = Handle::parse_hex(r.value().get().at("handle").get<std::string>());
    EXPECT_TRUE(h);
    // The handle in the JSON reply and the session's last_dim must name the same dimension.
    EXPECT_EQ(sheet.s.last_dim, h);
    return sheet.dim(h.value_or(Handle{}));
}

// Drops z so that points compare with the Vec2 values in the tables; the elevation of a definition
// point is therefore not checked through this helper.
Vec2 xy(const Vec3& p) {
    return {p.x, p.y};
}

// The curve point is centre + radius * unit(location - centre). A radius keeps the centre in defpt
// and that point in p15; a diameter keeps p15 and puts the opposite end of the curve in defpt.
TEST(DimRadial, DefinitionPointsFromPointsAndPicks) {
    // A circle of radius 5 and an arc of radius 2 (stored negative) about (10, 0).
    struct Case {
        const char* what;
        std::string_view cmd;
        // The real handles exist only once the loop has built its sheet, so the table holds
        // letters that are swapped in there.
        json args; // "C" and "A" stand for the circle's and the arc's handles
        Vec2 defpt;
        Vec2 p15;
        // An empty value means the text is outside or no location was picked: userTextPos must
        // then be false and textMid must match the laid-out position.
        std::optional<Vec2> text; // textMid when the text sits inside
    };
    const double r = 5 / kRoot2;
    // Inside means strictly closer than the radius: {1, 1} is 1.41 from the centre, so the text
    // stays there while p15 goes out to (3.54, 3.54); {0, -5} is exactly 5 away and counts as
    // outside. A centre without a point is ignored in favour of the handle. The arc's radius of -2
    // acts as 2, so a location at {10, 1} gives p15 (10, 2) and defpt (10, -2).
    const Case cases[] = {
        {"radius by points",
         "dimradius",
         {{"center", {0, 0}}, {"point", {3, 4}}},
         {0, 0},
         {3, 4},
         {}},
        {"diameter by points",
         "dimdiameter",
         {{"center", {0, 0}}, {"point", {3, 4}}},
         {-3, -4},
         {3, 4},
         {}},
        {"points as text and object",
         "dimradius",
         {{"center", "1,1"}, {"point", {{"x", 1}, {"y", 3}}}},
         {1, 1},
         {1, 3},
         {}},
        {"inside the circle",
         "dimradius",
         {{"handle", "C"}, {"at", {1, 1}}},
         {0, 0},
         {r, r},
         Vec2{1, 1}},
        {"outside the circle", "dimradius", {{"handle", "C"}, {"at", {10, 0}}}, {0, 0}, {5, 0}, {}},
        {"on the circle is not inside",
         "dimradius",
         {{"handle", "C"}, {"at", {0, -5}}},
         {0, 0},
         {0, -5},
         {}},
        {"no location: 45 degrees", "dimradius", {{"handle", "C"}}, {0, 0}, {r, r}, {}},
        {"diameter inside",
         "dimdiameter",
         {{"handles", {"C"}}, {"at", {-1, 0}}},
         {5, 0},
         {-5, 0},
         Vec2{-1, 0}},
        {"centre without point: a pick",
         "dimradius",
         {{"center", {0, 0}}, {"handle", "A"}, {"at", {10, 5}}},
         {10, 0},
         {10, 2},
         {}},
        {"arc stored with a negative radius",
         "dimdiameter",
         {{"handle", "A"}, {"at", {10, 1}}},
         {10, -2},
         {10, 2},
         Vec2{10, 1}},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures reported inside radial_run too, where c.what is not in
        // reach.
        SCOPED_TRACE(c.what);
        DimSheet sheet;
        const Handle circle = sheet.circle({0, 0}, 5);
        const Handle arc = sheet.arc({10, 0}, -2, 0, std::numbers::pi);
        json args = c.args;
        for (const char* key : {"handle", "handles"}) {
            if (!args.contains(key)) continue;
            json& v = args[key];
            // Any name other than "C" becomes the arc, so a new kind of object in the table needs
            // its own branch here.
            auto name = [&](const json& h) { return json(h == "C" ? circle.hex() : arc.hex()); };
            // Only the first element of a list is kept, which is enough for the one-element lists
            // in the table.
            v = v.is_array() ? json::array({name(v[0])}) : name(v);
        }
        const Dimension& d = radial_run(sheet, c.cmd, args);
        EXPECT_EQ(d.kind,
                  c.cmd == "dimradius" ? DimKind{DimKind::Radius{}} : DimKind{DimKind::Diameter{}});
        EXPECT_TRUE(near(xy(d.defpt), c.defpt));
        EXPECT_TRUE(near(xy(d.p15), c.p15));
        EXPECT_EQ(d.userTextPos, c.text.has_value());
        EXPECT_TRUE(near(xy(d.textMid), c.text ? *c.text : sheet.laid_out_text(d)));
        // p13 and p14 play no part in radial dimensions and must stay at the origin.
        EXPECT_EQ(d.p13, Vec3{});
        EXPECT_EQ(d.p14, Vec3{});
        EXPECT_EQ(d.text, "");
        EXPECT_EQ(d.style, "ISO-25"); // the metric drawing's current style
    }
}

// The sheet is associative without any setting, so only the false pass touches DIMASSOC.
TEST(DimRadial, FollowsTheCircleUnlessDimassocIsZero) {
    for (const bool associative : {true, false}) {
        DimSheet sheet;
        if (!associative) sheet.set("DIMASSOC", HVal::Int{0});
        const Handle circle = sheet.circle({0, 0}, 5);
        const Dimension& d =
            radial_run(sheet, "dimdiameter", {{"handle", circle.hex()}, {"at", {8, 0}}});
        if (!associative) {
            EXPECT_TRUE(d.assoc.empty());
            continue;
        }
        // An ASSERT, because the lines after it index the vector. The order matters as well: defpt
        // comes first, then p15, both tied to the picked circle.
        ASSERT_EQ(d.assoc.size(), 2u);
        EXPECT_EQ(d.assoc[0].point, "defpt");
        EXPECT_EQ(d.assoc[1].point, "p15");
        for (const auto& a : d.assoc) EXPECT_EQ(a.handle, circle);
    }
}

TEST(DimRadial, TakesTheSelectionWhenNoHandleIsGiven) {
    DimSheet sheet;
    const Handle circle = sheet.circle({2, 2}, 1);
    sheet.s.set_selection({circle});
    // The location is straight above the centre (2, 2), so with radius 1 the curve point is (2,
    // 3).
    const Dimension& d = radial_run(sheet, "dimradius", {{"at", {2, 5}}});
    EXPECT_TRUE(near(xy(d.p15), {2, 3}));
}

TEST(DimRadial, ArgumentErrorsChangeNothing) {
    struct Case {
        std::string_view cmd;
        json args; // "C" the circle, "L" a line
        std::string error;
    };
    // A location on the centre has no direction and gets the same message as equal points, worded
    // with `point` although `at` was given. "FFFF" is well-formed hex and fails as the wrong kind
    // of object, while "xyz" already fails to parse and so carries a different message without the
    // command prefix.
    const Case cases[] = {
        {"dimradius",
         {{"handle", "C"}, {"at", {0, 0}}},
         "invalid parameters for `dimradius`: `point` must differ from `center`"},
        {"dimdiameter",
         {{"center", {1, 1}}, {"point", {1, 1}}},
         "invalid parameters for `dimdiameter`: `point` must differ from `center`"},
        // An explicit empty list does not fall back to the selection.
        {"dimradius",
         {{"handles", json::array()}},
         "invalid parameters for `dimradius`: `handle` of a circle/arc, or {center, point}"},
        {"dimradius",
         {{"handle", "L"}},
         "invalid parameters for `dimradius`: object is not a circle or arc"},
        {"dimradius",
         {{"handle", "FFFF"}},
         "invalid parameters for `dimradius`: object is not a circle or arc"},
        {"dimradius",
         {{"handle", "xyz"}},
         "`handle`: \"xyz\" is not an object handle (a hex string such as \"1A2\")"},
    };
    for (const Case& c : cases) {
        DimSheet sheet;
        const Handle circle = sheet.circle({0, 0}, 5);
        const Handle line = sheet.line({0, 0}, {1, 0});
        // With a usable circle selected, any wrong fallback to the selection would succeed and add
        // a dimension, which the error and count checks would catch.
        sheet.s.set_selection({circle}); // left alone by every case
        json args = c.args;
        // contains() must come first: operator[] on a mutable json object inserts a null for a
        // missing key, which would change the arguments under test.
        if (args.contains("handle") && args["handle"] == "C") args["handle"] = circle.hex();
        if (args.contains("handle") && args["handle"] == "L") args["handle"] = line.hex();
        const std::size_t before = sheet.count();
        EXPECT_EQ(error_text(sheet.s.execute(c.cmd, args)), c.error) << args.dump();
        EXPECT_EQ(sheet.count(), before);
        EXPECT_FALSE(sheet.s.last_dim);
    }
    // Nothing named and nothing selected.
    DimSheet sheet;
    // The circle is drawn but not selected; being the only object on the sheet must not be enough
    // for it to be used.
    sheet.circle({0, 0}, 5);
    EXPECT_EQ(error_text(sheet.s.execute("dimdiameter", json::object())),
              "invalid parameters for `dimdiameter`: `handle` of a circle/arc, or {center, point}");
    EXPECT_EQ(sheet.count(), 1u);
    // Without a document the two forms fail at different points: explicit points get as far as
    // needing a document, while a handle is already refused because it leads to no circle or arc.
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_radius(none, {{"center", {0, 0}}, {"point", {1, 0}}})),
              "no active document");
    EXPECT_EQ(error_text(an::run_diameter(none, {{"handle", "1A"}})),
              "invalid parameters for `dimdiameter`: object is not a circle or arc");
}

TEST(DimRadialTyped, PicksACircleAndPlacesTheTextInside) {
    DimSheet sheet;
    sheet.circle({0, 0}, 5);
    sheet.type({"dimradius"});
    EXPECT_EQ(sheet.h.prompt(), "DIMRADIUS Select arc or circle:");
    // The point lies on the circle, 5 from the centre, and so picks it; it has no influence on the
    // direction of the dimension.
    sheet.type({"5,0"});
    EXPECT_EQ(sheet.h.prompt(), "DIMRADIUS Specify dimension line location or [Mtext/Text/Angle]:");
    // Text and angle each take their value and return to the location prompt, so both can be set
    // before the point "1,1" finishes the command.
    sheet.type({"t", "<> TYP", "a", "30", "1,1"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.kind, DimKind{DimKind::Radius{}});
    EXPECT_TRUE(near(xy(d.p15), {5 / kRoot2, 5 / kRoot2}));
    EXPECT_TRUE(near(xy(d.textMid), {1, 1}));
    EXPECT_TRUE(d.userTextPos);
    EXPECT_EQ(d.text, "<> TYP");
    // The angle is typed in degrees and stored in radians: 30 becomes pi / 6, about 0.5236.
    EXPECT_NEAR(d.textRotation, std::numbers::pi / 6, 1e-12);
    EXPECT_EQ(sheet.h.prompt(), "Command:");
}

TEST(DimRadialTyped, DiameterOfAnArcWithTheTextOutside) {
    DimSheet sheet;
    sheet.arc({0, 0}, 2, 0, std::numbers::pi);
    // The first point picks the arc at its top. The second gives direction (-1, 0), so p15 is (-2,
    // 0) and defpt the opposite (2, 0); at 9 from the centre it is beyond the radius of 2, so the
    // text is laid out rather than placed there.
    sheet.type({"dimdiameter", "0,2", "-9,0"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_EQ(d.kind, DimKind{DimKind::Diameter{}});
    EXPECT_TRUE(near(xy(d.defpt), {2, 0}));
    EXPECT_TRUE(near(xy(d.p15), {-2, 0}));
    EXPECT_FALSE(d.userTextPos);
    EXPECT_TRUE(near(xy(d.textMid), sheet.laid_out_text(d)));
}

TEST(DimRadialTyped, BadPicksAskAgainAndEnterCancels) {
    DimSheet sheet;
    // The line runs at y = 10, clear of the circle's top at y = 5, so the pick "2,10" can only hit
    // the line.
    sheet.line({0, 10}, {5, 10});
    sheet.circle({0, 0}, 5);
    sheet.type({"dimradius", "2,10"});
    EXPECT_TRUE(sheet.said("Object selected is not a circle or arc."));
    // Empty space gives the same message as an object of the wrong kind.
    sheet.type({"30,30"});
    EXPECT_TRUE(sheet.said("Object selected is not a circle or arc."));
    EXPECT_EQ(sheet.h.prompt(), "DIMRADIUS Select arc or circle:");
    // A location on the centre gives no direction: refused, the prompt stays.
    sheet.type({"-5,0", "0,0"});
    EXPECT_TRUE(sheet.said("The dimension line location must differ from the center."));
    EXPECT_EQ(sheet.h.prompt(), "DIMRADIUS Specify dimension line location or [Mtext/Text/Angle]:");
    // The location has no default, so Enter here gives up the command instead of placing the
    // dimension.
    sheet.type({""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_FALSE(sheet.s.last_dim);
    EXPECT_EQ(sheet.count(), 2u);
}

TEST(DimRadialTyped, PreviewFollowsTheCursorOnceACircleIsChosen) {
    DimSheet sheet;
    // The command object is driven directly, without typing; true makes it the diameter form, as
    // the name check confirms.
    an::RadialM m(true);
    EXPECT_EQ(m.name(), "DIMDIAMETER");
    EXPECT_TRUE(m.preview(sheet.s, {1, 1}).empty());
    // Stands in for the pick. With centre (1, 1) and radius 2, a cursor straight above at (1, 10)
    // gives p15 (1, 3) and defpt (1, -1).
    m.circle = an::CircleOf{{1, 1}, 2};
    m.text.text = "D<>";
    const auto shown = m.preview(sheet.s, {1, 10});
    ASSERT_EQ(shown.size(), 1u);
    const auto* d = shown[0].kind.get<Dimension>();
    // get() yields a null pointer for another kind of entity, so the test must stop here before d
    // is read.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(near(xy(d->p15), {1, 3}));
    EXPECT_TRUE(near(xy(d->defpt), {1, -1}));
    EXPECT_EQ(d->text, "D<>");
    EXPECT_EQ(sheet.count(), 0u); // a preview adds nothing
}

} // namespace
} // namespace zendral_engine::dim_test
