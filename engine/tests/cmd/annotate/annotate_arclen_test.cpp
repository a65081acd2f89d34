// DIMARC: the definition points of a whole arc, the narrowing of an arc to
// two points (inside, outside, reversed, across zero, a full circle), the
// argument errors, and the typed command with Partial and its text options.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_arclen.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_geom::Vec3;

constexpr double kArcPi = std::numbers::pi;

Vec2 arc_xy(const Vec3& p) {
    return {p.x, p.y};
}
// The point of the unit circle about the origin at `deg` degrees.
Vec2 at_deg(double deg) {
    return Vec2::polar({0, 0}, 1, deg * kArcPi / 180);
}

TEST(DimArcLength, WholeArcDefinitionPoints) {
    struct Case {
        const char* what;
        Vec2 center;
        double radius, start, end;
        Vec2 p13, p14;
    };
    const Case cases[] = {
        {"quarter", {0, 0}, 2, 0, kArcPi / 2, {2, 0}, {0, 2}},
        {"off the origin", {5, 1}, 1, kArcPi, 3 * kArcPi / 2, {4, 1}, {5, 0}},
        {"negative radius, angles outside one turn",
         {0, 0},
         -3,
         -kArcPi / 2,
         3 * kArcPi,
         {0, -3},
         {-3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimSheet sheet;
        const Handle arc = sheet.arc(c.center, c.radius, c.start, c.end);
        auto r = sheet.s.execute("dimarc", {{"handle", arc.hex()}, {"at", {3, 3}}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        const auto h = Handle::parse_hex(r.value().get().at("handle").get<std::string>());
        ASSERT_TRUE(h);
        EXPECT_EQ(sheet.s.last_dim, h);
        const Dimension& d = sheet.dim(*h);
        EXPECT_EQ(d.kind, DimKind{DimKind::ArcLength{}});
        EXPECT_TRUE(near(arc_xy(d.defpt), {3, 3}));
        EXPECT_TRUE(near(arc_xy(d.p13), c.p13, 1e-12));
        EXPECT_TRUE(near(arc_xy(d.p14), c.p14, 1e-12));
        EXPECT_TRUE(near(arc_xy(d.p15), c.center));
        EXPECT_TRUE(near(arc_xy(d.textMid), sheet.laid_out_text(d)));
        EXPECT_FALSE(d.userTextPos);
        EXPECT_EQ(d.text, "");
    }
}

TEST(DimArcLength, ArgumentErrorsChangeNothing) {
    struct Case {
        json args; // "L" a line, "A" the arc, "Z" an arc without radius
        std::string error;
    };
    const Case cases[] = {
        {{{"handle", "L"}, {"at", {3, 3}}},
         "invalid parameters for `dimarc`: object is not an arc"},
        {{{"handles", json::array()}, {"at", {3, 3}}},
         "invalid parameters for `dimarc`: `handle` of an arc is required"},
        {{{"at", {3, 3}}}, "invalid parameters for `dimarc`: `handle` of an arc is required"},
        {{{"handle", "A"}}, "invalid parameters for `dimarc`: `at` ([x, y]) is required"},
        {{{"handle", "A"}, {"at", "here"}},
         "invalid parameters for `dimarc`: `at` ([x, y]) is required"},
        {{{"handles", "A"}, {"at", {3, 3}}},
         "`handles` must be an array of object handles, got \"A\""},
        {{{"handle", "Z"}, {"at", {3, 3}}},
         "invalid parameters for `dimarc`: the arc has no radius"},
    };
    for (const Case& c : cases) {
        DimSheet sheet;
        const Handle line = sheet.line({0, 0}, {1, 0});
        const Handle arc = sheet.arc({0, 0}, 2, 0, 1);
        const Handle flat = sheet.arc({0, 0}, 0, 0, 1);
        json args = c.args;
        if (args.contains("handle")) {
            const std::string v = args["handle"];
            args["handle"] = (v == "L" ? line : v == "A" ? arc : flat).hex();
        }
        EXPECT_EQ(error_text(sheet.s.execute("dimarc", args)), c.error) << args.dump();
        EXPECT_EQ(sheet.count(), 3u);
        EXPECT_FALSE(sheet.s.last_dim);
    }
    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_arclen(none, {{"handle", "1A"}, {"at", {1, 1}}})),
              "no active document");
}

TEST(DimArcLength, NarrowingToTwoPoints) {
    struct Case {
        const char* what;
        double start, end;                             // the arc, radians, about the origin
        double a, b;                                   // the two points, degrees
        std::optional<std::pair<double, double>> part; // degrees; none: the points coincide
    };
    const Case cases[] = {
        {"inside", 0, kArcPi / 2, 30, 60, std::pair{30.0, 60.0}},
        {"either order", 0, kArcPi / 2, 60, 30, std::pair{30.0, 60.0}},
        {"past the end counts as the end", 0, kArcPi / 2, 135, 30, std::pair{30.0, 90.0}},
        {"past the start counts as the start", 0, kArcPi / 2, 300, 60, std::pair{0.0, 60.0}},
        {"both outside", 0, kArcPi / 2, 100, 350, std::pair{0.0, 90.0}},
        {"across zero", 3 * kArcPi / 2, kArcPi / 2, 0, 60, std::pair{0.0, 60.0}},
        {"across zero, the end side", 3 * kArcPi / 2, kArcPi / 2, 300, 45, std::pair{300.0, 45.0}},
        {"a full circle stored from 0 to 0", 0, 0, 270, 90, std::pair{90.0, 270.0}},
        {"the same place twice", 0, kArcPi / 2, 45, 45, std::nullopt},
        {"two places outside that fall on the same end", 0, kArcPi / 2, 100, 120, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const an::ArcSpan arc{{0, 0}, 1, c.start, c.end};
        const auto part = an::narrow_arc(arc, at_deg(c.a) * 4, at_deg(c.b) * 0.5);
        ASSERT_EQ(part.has_value(), c.part.has_value());
        if (!part) continue;
        EXPECT_NEAR(part->start, an::normalize_angle(c.part->first * kArcPi / 180), 1e-12);
        EXPECT_NEAR(part->end, an::normalize_angle(c.part->second * kArcPi / 180), 1e-12);
        EXPECT_EQ(part->radius, 1.0);
    }
}

TEST(DimArcLengthTyped, PartialThenTextThenLocation) {
    DimSheet sheet;
    sheet.arc({0, 0}, 2, 0, kArcPi / 2);
    sheet.type({"dimarc"});
    EXPECT_EQ(sheet.h.prompt(), "DIMARC Select arc or polyline arc segment:");
    sheet.type({"0,2"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMARC Specify arc length dimension location or [Mtext/Text/Angle/Partial]:");
    sheet.type({"p"});
    EXPECT_EQ(sheet.h.prompt(), "DIMARC Specify first point for arc length dimension:");
    sheet.type({"1<60"});
    EXPECT_EQ(sheet.h.prompt(), "DIMARC Specify second point for arc length dimension:");
    sheet.type({"5<30", "m", "<> long", "3,3"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(arc_xy(d.p13), at_deg(30) * 2, 1e-12));
    EXPECT_TRUE(near(arc_xy(d.p14), at_deg(60) * 2, 1e-12));
    EXPECT_TRUE(near(arc_xy(d.p15), {0, 0}));
    EXPECT_TRUE(near(arc_xy(d.defpt), {3, 3}));
    EXPECT_EQ(d.text, "<> long");
    EXPECT_EQ(sheet.h.prompt(), "Command:");
}

TEST(DimArcLengthTyped, CoincidingPointsAndEnterKeepTheWholeArc) {
    DimSheet sheet;
    sheet.line({10, 0}, {20, 0});
    sheet.circle({0, 10}, 1);
    sheet.arc({0, 0}, 2, 0, kArcPi / 2);
    sheet.type({"dimarc", "15,0"});
    EXPECT_TRUE(sheet.said("Select an arc."));
    sheet.type({"0,11"}); // a circle is no arc
    EXPECT_TRUE(sheet.said("Select an arc."));
    sheet.type({"2,0", "p", "1<45", "3<45"});
    EXPECT_TRUE(sheet.said("The two points must be different."));
    EXPECT_EQ(sheet.h.prompt(),
              "DIMARC Specify arc length dimension location or [Mtext/Text/Angle/Partial]:");
    sheet.type({"p", "1<10", ""}); // Enter leaves the arc as it was
    sheet.type({"3,3"});
    ASSERT_TRUE(sheet.s.last_dim);
    const Dimension& d = sheet.dim(*sheet.s.last_dim);
    EXPECT_TRUE(near(arc_xy(d.p13), {2, 0}));
    EXPECT_TRUE(near(arc_xy(d.p14), {0, 2}, 1e-12));
}

TEST(DimArcLengthTyped, EnterAtTheFirstPromptCancels) {
    DimSheet sheet;
    sheet.type({"dimarc", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_FALSE(sheet.s.last_dim);
}

TEST(DimArcLengthTyped, PreviewOnlyWhilePlacing) {
    DimSheet sheet;
    an::ArcLenM m;
    EXPECT_EQ(m.name(), "DIMARC");
    EXPECT_TRUE(m.preview(sheet.s, {3, 3}).empty());
    m.arc = an::ArcSpan{{1, 1}, 1, 0, kArcPi};
    m.text.angle = 0.5;
    const auto shown = m.preview(sheet.s, {1, 4});
    ASSERT_EQ(shown.size(), 1u);
    const auto* d = shown[0].kind.get<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(near(arc_xy(d->p13), {2, 1}));
    EXPECT_TRUE(near(arc_xy(d->p14), {0, 1}, 1e-12));
    EXPECT_EQ(d->textRotation, 0.5);
    m.partial.emplace();
    EXPECT_TRUE(m.preview(sheet.s, {1, 4}).empty());
}

} // namespace
} // namespace zendral_engine::dim_test
