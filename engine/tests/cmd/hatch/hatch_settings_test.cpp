// The settings of a new hatch: arguments over header variables over
// defaults, the word parsers the hatch commands share, the origin an origin
// mode places on loops, and the hatch payload made from settings and loops.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"

namespace hatch_settings_tests {

namespace hatch = zendral_engine::cmd::hatch;
using hatch::HatchSettings;
using hatch::OriginMode;
using nlohmann::json;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::Handle;
using zendral_model::HatchLoop;
using zendral_model::HVal;
using Loops = std::vector<HatchLoop>;

using zendral_geom::kPi;

// A session with one drawing whose header holds the given variables.
struct HeaderSheet {
    zendral_engine::testing::Harness h;
    // `s` is bound to the session inside `h`. Members are initialised in the order they are
    // declared, so `h` has to stay above it.
    zendral_engine::Session& s = h.session();

    // Writes straight to the header with no command in between, so a test can store a value of an
    // unfitting kind, such as a point for HPSCALE.
    void set(std::string_view name, HVal value) {
        zendral_model::make_mut(s.docs[s.current].drawing).header.set(name, std::move(value));
    }
    HatchSettings from(const json& args = json::object(), bool gradient = false) {
        return HatchSettings::from(s, args, gradient);
    }
};

HatchLoop loop_of(std::vector<Vec2> points, std::vector<Handle> sources = {}) {
    HatchLoop l;
    for (Vec2 p : points) l.vertices.push_back(PolyVertex::make(p));
    l.sources = std::move(sources);
    return l;
}

// The result refers into the argument. When that is a temporary, it ends with the full expression,
// so callers either read one member at once or copy the hatch into a variable; binding a reference
// to the result would leave it dangling.
const zendral_model::Hatch& hatch_of(const zendral_model::EntityKind& k) {
    const auto* h = k.get<zendral_model::Hatch>();
    EXPECT_NE(h, nullptr);
    // The fallback is static so that the returned reference stays valid after a failed check, and
    // the test goes on against a default hatch.
    static const zendral_model::Hatch none;
    return h ? *h : none;
}

TEST(HatchSettings, DefaultsWithoutDrawingOrArguments) {
    const zendral_engine::Session s = zendral_engine::Session::empty();
    // Header variables are not read without a drawing, and a value that is no
    // object counts as no arguments.
    for (const json& args : {json::object(), json(nullptr), json::array({1, 2}), json("x")}) {
        const HatchSettings st = HatchSettings::from(s, args, false);
        EXPECT_EQ(st.pattern, "ANSI31");
        EXPECT_EQ(st.scale, 1.0);
        EXPECT_EQ(st.angle, 0.0);
        EXPECT_FALSE(st.gradient);
        EXPECT_EQ(st.origin, (Vec2{0, 0}));
        EXPECT_EQ(st.origin_mode, OriginMode{OriginMode::Current});
        EXPECT_TRUE(st.associative);
        EXPECT_FALSE(st.separate);
        EXPECT_EQ(st.island_style, 0);
        // The whole-value comparison ties two sources of defaults together: the member defaults of
        // `HatchSettings` and what `from` yields when it finds nothing to read.
        EXPECT_EQ(st, HatchSettings{}) << args.dump();
    }
}

TEST(HatchSettings, ScaleFromHeaderText) {
    struct Case {
        HVal value;
        double scale;
    };
    // Two different outcomes are kept apart. A value that gives no finite number (the text "big",
    // infinity, a point) falls back to the default 1.0. A number that is zero or negative is a
    // valid reading but is raised to 1e-9, so -4 gives 1e-9 and not 1.0. Header text is trimmed
    // and parsed, so " 2.5 " gives 2.5.
    const std::vector<Case> cases = {
        {HVal::Str{" 2.5 "}, 2.5},     {HVal::Str{"big"}, 1.0},
        {HVal::Real{0.0}, 1e-9},       {HVal::Int{-4}, 1e-9},
        {HVal::Int{3}, 3.0},           {HVal::Real{std::numeric_limits<double>::infinity()}, 1.0},
        {HVal::Point{{2, 2, 0}}, 1.0},
    };
    for (const Case& c : cases) {
        HeaderSheet sh;
        sh.set("HPSCALE", c.value);
        EXPECT_EQ(sh.from().scale, c.scale) << zendral_model::to_json_value(c.value).dump();
    }
    HeaderSheet sh;
    // The header has 4.0 so that the result shows its source: 0.5 comes from the argument and 4.0
    // means the argument was passed over. Numbers written as text are read from the header but not
    // from the arguments.
    sh.set("HPSCALE", HVal::Real{4.0});
    EXPECT_EQ(sh.from({{"scale", 0.5}}).scale, 0.5);
    EXPECT_EQ(sh.from({{"scale", -2}}).scale, 1e-9); // raised after the argument wins
    EXPECT_EQ(sh.from({{"scale", "2"}}).scale, 4.0); // a text argument is passed over
}

TEST(HatchSettings, PatternNameCase) {
    HeaderSheet sh;
    // A name from the arguments is upper-cased, while a name from HPNAME is used exactly as
    // stored. A header value that is not text is passed over for the default ANSI31.
    EXPECT_EQ(sh.from({{"pattern", "ansi37"}}).pattern, "ANSI37");
    EXPECT_EQ(sh.from({{"pattern", " net "}}).pattern, " NET "); // not trimmed
    sh.set("HPNAME", HVal::Str{"ansi37"});
    EXPECT_EQ(sh.from().pattern, "ansi37");
    EXPECT_EQ(sh.from({{"pattern", "dots"}}).pattern, "DOTS");
    sh.set("HPNAME", HVal::Int{3});
    EXPECT_EQ(sh.from().pattern, "ANSI31");

    // The header keeps the lower case, and a lower-case "solid" is no solid
    // fill.
    sh.set("HPNAME", HVal::Str{"solid"});
    const HatchSettings st = sh.from();
    EXPECT_FALSE(hatch_of(HatchSettings::hatch(st, {loop_of({{0, 0}, {1, 0}, {1, 1}})})).solid);
    EXPECT_TRUE(hatch_of(HatchSettings::hatch(sh.from({{"pattern", "solid"}}), {})).solid);
}

TEST(HatchSettings, AnglesInDegreesAndRadians) {
    HeaderSheet sh;
    // The argument is in degrees, so 90 becomes pi/2, but HPANG holds radians and is not
    // converted.
    EXPECT_DOUBLE_EQ(sh.from({{"angle", 90}}).angle, kPi / 2);
    sh.set("HPANG", HVal::Real{1.5});
    EXPECT_EQ(sh.from().angle, 1.5); // radians as stored
    sh.set("HPANG", HVal::Str{" 0.25 "});
    EXPECT_EQ(sh.from().angle, 0.25);
    sh.set("HPANG", HVal::Str{"steep"});
    EXPECT_EQ(sh.from().angle, 0.0);
    // Two fallbacks in a row: the text argument is passed over, then the header's "steep" gives no
    // number, which leaves the default 0.
    EXPECT_EQ(sh.from({{"angle", "45"}}).angle, 0.0);
}

TEST(HatchSettings, OriginAndOriginMode) {
    HeaderSheet sh;
    HatchSettings st = sh.from({{"origin", {5, 5}}, {"originMode", "center"}});
    EXPECT_EQ(st.origin, (Vec2{5, 5}));
    // An origin given as an argument beats any mode, so the mode is set back to Current. With
    // Center kept, `OriginMode::origin` would later replace (5,5) by the centre of the loops.
    EXPECT_EQ(st.origin_mode.kind, OriginMode::Current);

    st = sh.from({{"origin", "3,4"}});
    EXPECT_EQ(st.origin, (Vec2{3, 4}));

    // The third coordinate of the header point is dropped: (2,7,1) gives (2,7).
    sh.set("HPORIGIN", HVal::Point{{2, 7, 1}});
    sh.set("HPORIGINMODE", HVal::Int{3});
    st = sh.from({{"originMode", "nowhere"}}); // an unknown word falls back to the header
    EXPECT_EQ(st.origin, (Vec2{2, 7}));
    EXPECT_EQ(st.origin_mode.kind, OriginMode::TopRight);
    EXPECT_EQ(sh.from({{"originMode", "Bottom Left"}}).origin_mode.kind, OriginMode::BottomLeft);
    // The second coordinate is no number, so the whole argument is passed over and the header's
    // (2,7) is used; the readable 1 is not combined with it.
    EXPECT_EQ(sh.from({{"origin", {1, "x"}}}).origin, (Vec2{2, 7}));

    // Numbers outside the known modes are not clamped to the nearest one: 7 and -1 both give
    // Current, as does text that is no number.
    for (HVal bad : {HVal{HVal::Int{7}}, HVal{HVal::Int{-1}}, HVal{HVal::Str{"top"}}}) {
        sh.set("HPORIGINMODE", bad);
        EXPECT_EQ(sh.from().origin_mode.kind, OriginMode::Current);
    }
    sh.set("HPORIGINMODE", HVal::Real{4.6}); // rounds to 5
    EXPECT_EQ(sh.from().origin_mode.kind, OriginMode::Center);

    sh.set("HPORIGIN", HVal::Str{"1,1"}); // only a point value counts
    EXPECT_EQ(sh.from().origin, (Vec2{0, 0}));
}

TEST(HatchSettings, IslandStyleAssociativeSeparate) {
    struct Case {
        std::optional<HVal> detection;
        json args;
        std::uint8_t style;
    };
    // The header number is clamped to 0..2, so 9 gives 2 and -3 gives 0. A known word in the
    // arguments wins over it, trimmed and in any letter case. "outside" is no known word, so the
    // header decides: 2 where it is set, otherwise 0. A number as argument is passed over too.
    const std::vector<Case> cases = {
        {HVal::Int{9}, json::object(), 2},         {HVal::Int{-3}, json::object(), 0},
        {HVal::Str{"1"}, json::object(), 1},       {HVal::Int{2}, {{"style", " Outer "}}, 1},
        {HVal::Int{2}, {{"style", "o"}}, 1},       {HVal::Int{2}, {{"style", "outside"}}, 2},
        {std::nullopt, {{"style", "outside"}}, 0}, {std::nullopt, {{"style", 1}}, 0},
    };
    for (const Case& c : cases) {
        HeaderSheet sh;
        // Without a value the variable stays as it is in the new drawing.
        if (c.detection) sh.set("HPISLANDDETECTION", *c.detection);
        EXPECT_EQ(sh.from(c.args).island_style, c.style) << c.args.dump();
    }

    HeaderSheet sh;
    // Text "0" is read as the number 0 and turns associativity off, whereas a point gives no
    // number and leaves the default, which is on.
    sh.set("HPASSOC", HVal::Str{"0"});
    EXPECT_FALSE(sh.from().associative);
    EXPECT_TRUE(sh.from({{"associative", true}}).associative);
    sh.set("HPASSOC", HVal::Point{{0, 0, 0}});
    EXPECT_TRUE(sh.from().associative);
    sh.set("HPASSOC", HVal::Int{0});
    EXPECT_FALSE(sh.from({{"associative", 1}}).associative); // a number is passed over

    sh.set("HPSEPARATE", HVal::Int{1});
    EXPECT_TRUE(sh.from().separate);
    EXPECT_FALSE(sh.from({{"separate", false}}).separate);
}

TEST(HatchSettings, GradientGroup) {
    HeaderSheet sh;
    // The flag decides, not the arguments: with it off a gradient name is ignored and no gradient
    // is made.
    EXPECT_FALSE(sh.from({{"name", "CURVED"}}, false).gradient);

    HatchSettings st = sh.from(json::object(), true);
    ASSERT_TRUE(st.gradient);
    EXPECT_EQ(st.gradient->name, "LINEAR");
    EXPECT_EQ(st.gradient->color1, Color(Color::Index{5}));
    EXPECT_EQ(st.gradient->color2, Color(Color::Index{7}));
    EXPECT_EQ(st.gradient->angle, 0.0);
    EXPECT_TRUE(st.gradient->centered);

    st = sh.from({{"name", " invCurved "},
                  {"color1", "red"},
                  {"color2", "no colour"},
                  {"angle", 45},
                  {"centered", false}},
                 true);
    ASSERT_TRUE(st.gradient);
    EXPECT_EQ(st.gradient->name, "INVCURVED");
    EXPECT_EQ(st.gradient->color1, Color(Color::Index{1}));
    // The text given for `color2` names no colour, so the default index 7 stands; one unreadable
    // key does not affect the others.
    EXPECT_EQ(st.gradient->color2, Color(Color::Index{7}));
    // One key turns both the pattern and the gradient.
    EXPECT_DOUBLE_EQ(st.gradient->angle, kPi / 4);
    EXPECT_DOUBLE_EQ(st.angle, kPi / 4);
    EXPECT_FALSE(st.gradient->centered);

    EXPECT_EQ(sh.from({{"name", "LINEARX"}}, true).gradient->name, "LINEAR");
}

TEST(HatchSettings, WordParsers) {
    struct OriginCase {
        const char* text;
        std::optional<OriginMode::Kind> kind;
    };
    // Letter case, spaces, underscores and hyphens do not matter, so "Bottom_Left", "BOTTOM-LEFT"
    // and "bottom left" are one word. A dot is not skipped, which makes "bottom.left" unknown.
    for (const OriginCase& c : std::vector<OriginCase>{
             {"current", OriginMode::Current},
             {"Use Current", OriginMode::Current},
             {"bottom left", OriginMode::BottomLeft},
             {"Bottom_Left", OriginMode::BottomLeft},
             {"BOTTOM-LEFT", OriginMode::BottomLeft},
             {" bottomRight ", OriginMode::BottomRight},
             {"top right", OriginMode::TopRight},
             {"topLeft", OriginMode::TopLeft},
             {"centre", OriginMode::Center},
             {"CENTER", OriginMode::Center},
             {"middle", std::nullopt},
             {"", std::nullopt},
             {"bottom.left", std::nullopt},
         }) {
        const auto m = OriginMode::parse(c.text);
        EXPECT_EQ(m.has_value(), c.kind.has_value()) << c.text;
        // Both must hold a value before they are read; a mismatch was already reported by the
        // check above.
        if (m && c.kind) {
            EXPECT_EQ(m->kind, *c.kind) << c.text;
        }
    }

    struct StyleCase {
        const char* text;
        std::optional<std::uint8_t> style;
    };
    // A style answers to its word, its first letter or its digit, and nothing else: "outside" is
    // not taken for Outer because it starts with the same letter.
    for (const StyleCase& c : std::vector<StyleCase>{{"normal", 0},
                                                     {" N ", 0},
                                                     {"0", 0},
                                                     {"OUTER", 1},
                                                     {"o", 1},
                                                     {"1", 1},
                                                     {"Ignore", 2},
                                                     {"i", 2},
                                                     {"2", 2},
                                                     {"3", std::nullopt},
                                                     {"outside", std::nullopt},
                                                     {"", std::nullopt}})
        EXPECT_EQ(hatch::island_style(c.text), c.style) << c.text;

    EXPECT_EQ(hatch::gradient_name(" invCurved "), std::optional<std::string_view>("INVCURVED"));
    EXPECT_EQ(hatch::gradient_name("hemispherical"),
              std::optional<std::string_view>("HEMISPHERICAL"));
    EXPECT_EQ(hatch::gradient_name("LINEARX"), std::nullopt);
    EXPECT_EQ(hatch::gradient_name("INV"), std::nullopt);
    for (std::string_view name : hatch::kGradientNames) {
        // The canonical text itself, never a view of the input.
        const std::string lower = zendral_base::utf8::ascii_lower(name);
        const auto got = hatch::gradient_name(lower);
        ASSERT_TRUE(got);
        // Comparing addresses shows that the view points into `kGradientNames`. `lower` is
        // destroyed at the end of each round, so a view into it would not outlive the input.
        EXPECT_EQ(got->data(), name.data());
    }
}

TEST(HatchSettings, OriginOfLoops) {
    // The loop spans x 0..4 and y 0..3. The modes use that box and not the vertices themselves:
    // TopLeft gives (0,3), where the triangle has no vertex, and Center gives (2,1.5).
    const std::vector<HatchLoop> corner = {loop_of({{0, 0}, {4, 0}, {4, 3}})};
    const Vec2 current{9, 9};
    struct Case {
        OriginMode::Kind kind;
        Vec2 expected;
    };
    for (const Case& c : std::vector<Case>{{OriginMode::Current, {9, 9}},
                                           {OriginMode::BottomLeft, {0, 0}},
                                           {OriginMode::BottomRight, {4, 0}},
                                           {OriginMode::TopRight, {4, 3}},
                                           {OriginMode::TopLeft, {0, 3}},
                                           {OriginMode::Center, {2, 1.5}}})
        EXPECT_EQ(OriginMode::origin(OriginMode{c.kind}, corner, current), c.expected)
            << int(c.kind);

    // Without loops there is no box, so even a corner mode returns the current point.
    EXPECT_EQ(OriginMode::origin(OriginMode{OriginMode::TopRight}, {}, current), current);

    // A half circle from (0,0) to (2,0) bulges down to y = -1; the corner
    // stays at the vertices.
    HatchLoop bulged = loop_of({{0, 0}, {2, 0}, {2, 2}});
    // If the arc were counted, the bottom-left corner would be (0,-1) instead of (0,0).
    bulged.vertices[0].bulge = 1.0;
    EXPECT_EQ(OriginMode::origin(OriginMode{OriginMode::BottomLeft}, Loops{bulged}, current),
              (Vec2{0, 0}));

    // Points that are not finite are skipped; none left keeps the current
    // point whatever the mode.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A point with one bad coordinate is dropped whole, which leaves (2,5) as the only vertex and
    // so as every corner of the box.
    EXPECT_EQ(OriginMode::origin(OriginMode{OriginMode::TopRight},
                                 Loops{loop_of({{inf, 0}, {1, nan}, {2, 5}})}, current),
              (Vec2{2, 5}));
    EXPECT_EQ(
        OriginMode::origin(OriginMode{OriginMode::Center}, Loops{loop_of({{inf, nan}})}, current),
        current);

    // Huge coordinates of opposite signs do not overflow at the centre.
    const double big = std::numeric_limits<double>::max();
    const Vec2 mid = OriginMode::origin(OriginMode{OriginMode::Center},
                                        Loops{loop_of({{-big, -big}, {big, big * 0.5}})}, current);
    EXPECT_EQ(mid.x, 0.0);
    // The centre is the sum of the halved edges: big * 0.5 * 0.5 from the top plus -big * 0.5 from
    // the bottom, which is -big * 0.25. Taking the width first would overflow in x, where the
    // edges are 2 * big apart.
    EXPECT_EQ(mid.y, big * 0.25 - big * 0.5);
}

TEST(HatchSettings, HatchPayload) {
    HeaderSheet sh;
    std::vector<HatchLoop> loops = {
        loop_of({{1, 1}, {5, 1}, {5, 4}}, {Handle{0x20}, Handle{0x21}})};
    // `loop_of` does not set this flag, so setting it here shows later that dropping the sources
    // leaves the rest of the loop as it was.
    loops[0].outer = true;

    HatchSettings st = sh.from({{"pattern", "ansi37"},
                                {"scale", 2},
                                {"angle", 30},
                                {"originMode", "bottomRight"},
                                {"style", "ignore"}});
    zendral_model::Hatch h = hatch_of(HatchSettings::hatch(st, loops));
    EXPECT_EQ(h.pattern, "ANSI37");
    EXPECT_FALSE(h.solid);
    EXPECT_EQ(h.loops, loops);
    EXPECT_EQ(h.scale, 2.0);
    EXPECT_DOUBLE_EQ(h.angle, kPi / 6);
    EXPECT_TRUE(h.associative);
    EXPECT_EQ(h.style, 2);
    EXPECT_EQ(h.elevation, 0.0);
    EXPECT_FALSE(h.gradient);
    // The settings still hold the origin (0,0); the corner is worked out when the hatch is made.
    // The loop spans x 1..5 and y 1..4, so bottomRight gives (5,1).
    EXPECT_EQ(h.origin, (Vec2{5, 1}));
    EXPECT_FALSE(h.background);
    EXPECT_TRUE(h.patternLines.empty()); // a built-in pattern is drawn by name

    // Without associativity the loops forget their objects.
    st.associative = false;
    h = hatch_of(HatchSettings::hatch(st, loops));
    EXPECT_FALSE(h.associative);
    ASSERT_EQ(h.loops.size(), 1u);
    EXPECT_TRUE(h.loops[0].sources.empty());
    // The sources are dropped from the hatch's own loops: `loops`, passed in a second time, still
    // serves as the reference for the vertices.
    EXPECT_EQ(h.loops[0].vertices, loops[0].vertices);
    EXPECT_TRUE(h.loops[0].outer);
}

TEST(HatchSettings, GradientHatchKeepsPatternLines) {
    namespace pf = zendral_engine::cmd::hatch::patfile;
    // The pattern list is process-wide and this test has no fixture to empty it, so it clears the
    // list before loading and again at the end.
    pf::clear();
    const pf::Loaded loaded = pf::load("*HSTRIPES, test stripes\n0, 0,0, 0,.5\n");
    ASSERT_EQ(loaded.added, std::vector<std::string>{"HSTRIPES"});
    const std::vector<zendral_model::PatternLine> lines = pf::lines_for("HSTRIPES");
    ASSERT_EQ(lines.size(), 1u);

    HeaderSheet sh;
    // `pattern` and `name` are separate keys: the first chooses the hatch pattern, the second the
    // gradient.
    const HatchSettings st = sh.from({{"pattern", "hstripes"}, {"name", "cylinder"}}, true);
    const zendral_model::Hatch h = hatch_of(HatchSettings::hatch(st, {}));
    EXPECT_EQ(h.pattern, "SOLID");
    EXPECT_TRUE(h.solid);
    ASSERT_TRUE(h.gradient);
    EXPECT_EQ(h.gradient->name, "CYLINDER");
    // A gradient hatch is stored as a SOLID fill whatever pattern was asked for, yet the lines
    // still come from the pattern in the settings, HSTRIPES.
    EXPECT_EQ(h.patternLines, lines);

    // The same pattern without a gradient keeps its own name. A loaded pattern's lines are stored
    // in the hatch, unlike those of a built-in one, which leaves `patternLines` empty.
    const zendral_model::Hatch plain =
        hatch_of(HatchSettings::hatch(sh.from({{"pattern", "hstripes"}}), {}));
    EXPECT_EQ(plain.pattern, "HSTRIPES");
    EXPECT_EQ(plain.patternLines, lines);
    pf::clear();
}

} // namespace hatch_settings_tests
