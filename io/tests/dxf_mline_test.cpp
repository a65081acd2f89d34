// Multilines written to DXF: the planned styles and their handles, the
// style dictionary with its MLINESTYLE objects, and MLINE record bodies,
// checked as exact group lists.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "dxf_test_util.hpp"
#include "dxf_write_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_io/dxf_mline.hpp"
#include "zendral_io/dxf_write.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::W;
using test::append;
using test::expect_groups;
using test::P;
using zendral_color::Color;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::MLine;
using zendral_model::MLineCut;
using zendral_model::MLineElement;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;
using zendral_model::MLineVertex;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using Groups = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// Checks what dxf_mline makes of multilines, in three stages. plan gives handles to the style
// dictionary and the styles, objects turns that plan into the dictionary and style records, and
// entity_tags turns one MLine into its record body. Small builders make the models, and a second
// set (head, params) spells out the expected groups, so a test can compare a whole record or a
// slice of it. The slices count on a fixed layout: 13 head groups, then for a vertex 9 point
// groups followed by the parameters of its elements.
constexpr double kRoot2 = 1.4142135623730951;

// Fields other than the name stay at the model's defaults; the objects test below spells out how
// such a style is written: two elements at 0.5 and -0.5, color 256, both cap angles 90.
MLineStyle named_style(std::string name) {
    MLineStyle s;
    s.name = std::move(name);
    return s;
}

Entity mline_entity(std::uint64_t handle, MLine ml) {
    Entity e;
    e.handle = Handle{handle};
    e.kind = EntityKind{std::move(ml)};
    return e;
}

// The multiline carries two names, its own style and the one inside def. They may differ on
// purpose, so that a test can tell which of them the planner uses.
MLine with_style(std::string style, MLineStyle def) {
    MLine ml;
    ml.style = std::move(style);
    ml.def = std::move(def);
    return ml;
}

// Joining name and handle lets one vector comparison check the order, the spelling and the handle
// together, as in "Walls=102".
std::vector<std::string> planned_names(const dxf_mline::Plan& p) {
    std::vector<std::string> out;
    for (const auto& [style, handle] : p.styles) out.push_back(style.name + "=" + handle);
    return out;
}

// The counter is a number, while planned handles are uppercase hex text: starting at 0x100 gives
// "100", then "101".
W writer_at(std::uint64_t next) {
    W w;
    w.next = next;
    return w;
}

// ---- plan -------------------------------------------------------------------

TEST(DxfMlinePlan, DefaultStyleGoesFirstRightAfterTheDictionary) {
    Drawing d;
    // Neither style is a standard one, so the planner has to supply STANDARD itself and put it
    // ahead of the drawing's own.
    d.mline_styles = {named_style("Walls"), named_style("Road")};
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {}, w);
    EXPECT_EQ(p.dictionary, "100");
    EXPECT_EQ(planned_names(p),
              (std::vector<std::string>{"STANDARD=101", "Walls=102", "Road=103"}));
    // Four handles are taken, 100 for the dictionary and 101 to 103 for the styles, which leaves
    // 0x104 as the next free one.
    EXPECT_EQ(w.next, 0x104u);
}

TEST(DxfMlinePlan, DrawingStandardInAnyCaseKeepsItsPlace) {
    Drawing d;
    // The lowercase spelling must count as the standard style. If the match were exact, a second
    // STANDARD would appear in front and shift Walls to 102.
    d.mline_styles = {named_style("Walls"), named_style("standard")};
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {}, w);
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"Walls=101", "standard=102"}));
}

TEST(DxfMlinePlan, MultilineWithUnknownStyleAddsItsOwnCopyOnce) {
    Drawing d;
    d.mline_styles = {MLineStyle::default_style()};
    MLineStyle own;
    // This name must not reach the plan: the added style is called "Pipe", after the multiline's
    // own style field with its blanks trimmed, while elements and description come from def.
    own.name = "whatever the record said";
    own.elements = {MLineElement{0.25}};
    own.description = "from the entity";
    const Entity a = mline_entity(0x30, with_style("  Pipe  ", own));
    // Same name in other letter case: finds the style the first one added.
    const Entity b = mline_entity(0x31, with_style("PIPE", MLineStyle::default_style()));
    // Names a drawing style (ignoring case): adds nothing.
    const Entity c = mline_entity(0x32, with_style("Standard", own));
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {&a, &b, &c}, w);
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"STANDARD=101", "Pipe=102"}));
    // Stops the test here when the size is wrong, since the next lines index styles[1].
    ASSERT_EQ(p.styles.size(), 2u);
    EXPECT_EQ(p.styles[1].first.elements, own.elements);
    EXPECT_EQ(p.styles[1].first.description, "from the entity");
}

TEST(DxfMlinePlan, BlankStyleNamesTakeNoHandle) {
    Drawing d;
    // The blank name comes first, so a handle spent on it would show at once: STANDARD would
    // become 102 instead of 101.
    d.mline_styles = {named_style("   "), MLineStyle::default_style(), named_style("Road")};
    const Entity blank = mline_entity(0x30, with_style(" ", MLineStyle::default_style()));
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {&blank}, w);
    EXPECT_EQ(p.dictionary, "100");
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"STANDARD=101", "Road=102"}));
    // Dictionary plus two styles is three handles. Neither the blank drawing style nor the
    // multiline with a blank style name moves the counter.
    EXPECT_EQ(w.next, 0x103u);
}

TEST(DxfMlinePlan, HandleByName) {
    dxf_mline::Plan with_standard;
    // "Walls" and "walls" differ only in case, so the lookups also show that the first match wins:
    // A1, not A3.
    with_standard.styles = {{named_style("Walls"), "A1"},
                            {named_style("Standard"), "A2"},
                            {named_style("walls"), "A3"}};
    dxf_mline::Plan without_standard;
    without_standard.styles = {{named_style("Walls"), "B1"}};
    struct Case {
        const dxf_mline::Plan* plan;
        const char* name;
        const char* handle;
    };
    // The lookup trims blanks and tabs and ignores case. A name that is not found falls back to
    // the standard style (A2), wherever it stands in the list; with no standard style the result
    // is "0", the null handle, and not the first style's B1.
    const Case cases[] = {
        {&with_standard, "Walls", "A1"},    {&with_standard, "  WALLS\t", "A1"},
        {&with_standard, "Missing", "A2"},  {&with_standard, "", "A2"},
        {&without_standard, "walls", "B1"}, {&without_standard, "Missing", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup works on the plan alone, so hand-made plans with invented handles are enough
        // here.
        EXPECT_EQ(c.plan->handle(c.name), c.handle);
    }
}

// ---- objects ----------------------------------------------------------------

TEST(DxfMlineObjects, DictionaryThenOneRecordPerStyle) {
    MLineStyle fancy;
    // The blanks around the name are trimmed in both the dictionary entry and the style record,
    // while those around the description are written as they are.
    fancy.name = " Fancy ";
    fancy.description = " two lines ";
    fancy.fill = Color::Index{3};
    fancy.joints = true;
    // The flags stand in the order line, outer arc, inner arcs, followed by the angle in radians;
    // the record holds the angle in degrees.
    fancy.startCaps = {true, false, true, 0.7853981633974483}; // line, inner arcs, 45°
    fancy.endCaps = {true, true, false, 2.356194490192345};    // line, outer arc, 135°
    // The elements cover the color and linetype forms. ByBlock is written as 0 and ByLayer as 256;
    // an empty linetype becomes BYLAYER, "bylayer" and "ByBlock" are put in capitals, and "Dashed"
    // keeps its spelling.
    fancy.elements = {MLineElement{0.5, Color::Index{1}, ""},
                      MLineElement{0.0, Color::ByBlock{}, "bylayer"},
                      MLineElement{-0.5, Color::ByLayer{}, "ByBlock"},
                      MLineElement{-1.0, Color::Index{7}, "Dashed"}};
    // Longer than the 32 characters an MLINE record keeps of a style name; the dictionary and the
    // style record must still hold all 40.
    const std::string long_name(40, 'L');
    Ctx ctx;
    // The handles come ready from the plan, so objects has to use exactly these: 50 for the
    // dictionary, 51 and 52 for the styles.
    ctx.mline_plan.dictionary = "50";
    ctx.mline_plan.styles = {{fancy, "51"}, {named_style(long_name), "52"}};

    Groups expected{S(0, "DICTIONARY"), S(5, "50"),    S(330, "C"),  S(100, "AcDbDictionary"),
                    I(281, 1),          S(3, "Fancy"), S(350, "51"), S(3, long_name),
                    S(350, "52")};
    // The dictionary's handle 50 appears twice under 330, first inside the reactors group and then
    // as the owner.
    append(expected, {S(0, "MLINESTYLE"), S(5, "51"), S(102, "{ACAD_REACTORS"), S(330, "50"),
                      S(102, "}"), S(330, "50"), S(100, "AcDbMlineStyle"), S(2, "Fancy"),
                      // fill 1, joints 2, start line 16 and inner arcs 32,
                      // end line 256 and outer arc 1024
                      I(70, 1 + 2 + 16 + 32 + 256 + 1024), S(3, " two lines "), I(62, 3),
                      R(51, 45.0), R(52, 135.0), I(71, 4), R(49, 0.5), I(62, 1), S(6, "BYLAYER"),
                      R(49, 0.0), I(62, 0), S(6, "BYLAYER"), R(49, -0.5), I(62, 256),
                      S(6, "BYBLOCK"), R(49, -1.0), I(62, 7), S(6, "Dashed")});
    append(expected, {S(0, "MLINESTYLE"),
                      S(5, "52"),
                      S(102, "{ACAD_REACTORS"),
                      S(330, "50"),
                      S(102, "}"),
                      S(330, "50"),
                      S(100, "AcDbMlineStyle"),
                      S(2, long_name),
                      I(70, 0),
                      S(3, ""),
                      I(62, 256),
                      R(51, 90.0),
                      R(52, 90.0),
                      I(71, 2),
                      R(49, 0.5),
                      I(62, 256),
                      S(6, "BYLAYER"),
                      R(49, -0.5),
                      I(62, 256),
                      S(6, "BYLAYER")});
    expect_groups(dxf_mline::objects(ctx, "C"), expected);
}

// ---- entity_tags ------------------------------------------------------------

Groups head(const std::string& style, const std::string& handle, double scale, int just, int flags,
            int vertices, int elements, Vec3 first) {
    // Makes 13 groups: seven single ones, three for the start point and three for the normal,
    // which is fixed at +Z. Tests that slice a record rely on this count.
    Groups g{S(2, style),  S(340, handle),  R(40, scale),   I(70, just),
             I(71, flags), I(72, vertices), I(73, elements)};
    append(g, P(10, first.x, first.y, first.z));
    append(g, P(210, 0.0, 0.0, 1.0));
    return g;
}

// The parameters of one element at one vertex: the count, the values, then a zero count of fill
// parameters. The result has two groups more than there are values, so params({0.5, 0.0}) makes
// four.
Groups params(std::vector<double> values) {
    Groups g{I(74, static_cast<std::int64_t>(values.size()))};
    for (double v : values) g.push_back(R(41, v));
    g.push_back(I(75, 0));
    return g;
}

// The vertices start without breaks, and the style name is STANDARD whatever def is passed, so
// tests that need breaks or another name set them afterwards.
MLine through(std::vector<Vec3> points, MLineStyle def = MLineStyle::default_style()) {
    MLine ml;
    ml.style = "STANDARD";
    ml.def = std::move(def);
    for (const Vec3& p : points) ml.vertices.push_back(MLineVertex{p, {}});
    return ml;
}

TEST(DxfMlineEntity, WithoutVerticesStartsAtTheOrigin) {
    MLine ml;
    ml.style = "STANDARD";
    ml.def.elements = {MLineElement{0.0}};
    // The record is the head alone, and flag 1, set once there are vertices, stays off.
    expect_groups(dxf_mline::entity_tags(ml, "1F"),
                  head("STANDARD", "1F", 1.0, 0, 0, 0, 1, Vec3{}));
}

TEST(DxfMlineEntity, HeadFlagsAndJustification) {
    struct Case {
        const char* name;
        bool closed, no_start, no_end;
        MLineJust just;
        int flags, just_code;
    };
    // The flags add up from 1 for having vertices, 2 for closed, 4 for no start caps and 8 for no
    // end caps, so "all" gives 1 + 2 + 4 + 8 = 15. Top, zero and bottom justification are written
    // as 0, 1 and 2.
    const Case cases[] = {
        {"open", false, false, false, MLineJust::top, 1, 0},
        {"closed", true, false, false, MLineJust::zero, 3, 1},
        {"no start caps", false, true, false, MLineJust::bottom, 5, 2},
        {"no end caps", false, false, true, MLineJust::top, 9, 0},
        {"all", true, true, true, MLineJust::top, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLine ml = through({{1.0, 2.0, 3.0}, {4.0, 2.0, 3.0}});
        ml.closed = c.closed;
        ml.noStartCaps = c.no_start;
        ml.noEndCaps = c.no_end;
        ml.justification = c.just;
        ml.scale = 2.5;
        const Groups tags = dxf_mline::entity_tags(ml, "2A");
        // Must come before the slice below: taking begin() + 13 of a shorter vector would be
        // undefined behavior.
        ASSERT_GE(tags.size(), 13u);
        expect_groups(Groups(tags.begin(), tags.begin() + 13),
                      head("STANDARD", "2A", 2.5, c.just_code, c.flags, 2, 2, {1.0, 2.0, 3.0}));
    }
}

TEST(DxfMlineEntity, StyleNameCutToThirtyTwoCharacters) {
    std::string name;
    // The limit counts characters, not bytes. The 40 letters take 80 bytes, and the first 32 of
    // them take 64; a cut at 32 bytes would leave only 16 letters.
    for (int k = 0; k < 40; ++k) name += "\xC3\xA9"; // é, two bytes each
    MLine ml = through({});
    ml.style = name;
    const Groups tags = dxf_mline::entity_tags(ml, "5");
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0], S(2, name.substr(0, 64)));
}

TEST(DxfMlineEntity, CornerVerticesCarryUnitMitersAndElementLengths) {
    // An L from (0,0) to (2,0) to (2,2), elements at +0.5 and -0.5 about the
    // path. The corner's miter is (-1, 1): unit in the record, its length
    // scaling the distance along it.
    MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}});
    ml.justification = MLineJust::zero;
    // The corner's miter is the sum of the two segments' normals, (0, 1) and (-1, 0), brought to
    // unit length: (-h, h).
    const double h = 1.0 / kRoot2;
    Groups expected = head("STANDARD", "1F", 1.0, 1, 1, 3, 2, Vec3{});
    // With no segment before it, the first vertex has the plain normal of its only segment as
    // miter, so the element offsets appear unscaled.
    append(expected, P(11, 0.0, 0.0, 0.0));
    append(expected, P(12, 1.0, 0.0, 0.0));
    append(expected, P(13, 0.0, 1.0, 0.0));
    // The first value is the element's distance along the miter, the second the place along the
    // segment where drawing starts.
    append(expected, params({0.5, 0.0}));
    append(expected, params({-0.5, 0.0}));
    append(expected, P(11, 2.0, 0.0, 0.0));
    append(expected, P(12, 0.0, 1.0, 0.0));
    append(expected, P(13, -h, h, 0.0));
    // At the right-angled corner the distance along the miter grows by the square root of two: 0.5
    // across the path is about 0.707 along the diagonal.
    append(expected, params({0.5 * kRoot2, 0.0}));
    append(expected, params({-0.5 * kRoot2, 0.0}));
    // The last vertex repeats the last segment's direction.
    append(expected, P(11, 2.0, 2.0, 0.0));
    append(expected, P(12, 0.0, 1.0, 0.0));
    append(expected, P(13, -1.0, 0.0, 0.0));
    append(expected, params({0.5, 0.0}));
    append(expected, params({-0.5, 0.0}));
    expect_groups(dxf_mline::entity_tags(ml, "1F"), expected);
}

// The parameters of the first vertex's two elements on the L above: the
// inner element (+0.5) is 1.5 long on the first segment, the outer 2.5.
TEST(DxfMlineEntity, BreaksBecomeDrawnStretches) {
    struct Case {
        const char* name;
        std::vector<MLineCut> cuts;
        std::vector<double> inner; // element 0
        std::vector<double> outer; // element 1
    };
    // After the distance along the miter, the values alternate between where drawing starts and
    // where it stops. {0.5, 0.0, 0.2, 0.8} draws 0 to 0.2, skips to 0.8 and goes on to the end. A
    // break over the whole inner element leaves only a start at its length, 1.5, so nothing is
    // drawn. The last case also has a break for element 5, which does not exist and is ignored.
    const Case cases[] = {
        {"no breaks", {}, {0.5, 0.0}, {-0.5, 0.0}},
        {"overlapping breaks merge",
         {{0, 0.2, 0.5}, {0, 0.4, 0.8}},
         {0.5, 0.0, 0.2, 0.8},
         {-0.5, 0.0}},
        {"leading break", {{1, 0.0, 0.5}}, {0.5, 0.0}, {-0.5, 0.5}},
        {"break past the end is cut at the length", {{1, 1.5, 9.0}}, {0.5, 0.0}, {-0.5, 0.0, 1.5}},
        {"break over the whole element", {{0, -1.0, 4.0}}, {0.5, 1.5}, {-0.5, 0.0}},
        {"reversed break", {{1, 2.0, 1.0}}, {0.5, 0.0}, {-0.5, 0.0, 1.0, 2.0}},
        {"breaks out of order",
         {{1, 2.0, 2.2}, {1, 0.5, 1.0}},
         {0.5, 0.0},
         {-0.5, 0.0, 0.5, 1.0, 2.0, 2.2}},
        {"non-finite and empty breaks are ignored",
         {{0, NAN, 1.0}, {0, 0.3, INFINITY}, {0, 0.7, 0.7}, {5, 0.0, 1.0}},
         {0.5, 0.0},
         {-0.5, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}});
        ml.justification = MLineJust::zero;
        // The breaks go on the first vertex only, whose parameters come straight after its points
        // and so sit at a known position.
        ml.vertices[0].cuts = c.cuts;
        const Groups tags = dxf_mline::entity_tags(ml, "1F");
        // Head 13 groups, then the vertex's 9 point groups.
        Groups expected = params(c.inner);
        append(expected, params(c.outer));
        // Both elements are compared in each case, so a break on one also has to leave the other's
        // parameters unchanged.
        ASSERT_GE(tags.size(), 22 + expected.size());
        expect_groups(
            Groups(tags.begin() + 22, tags.begin() + 22 + static_cast<long>(expected.size())),
            expected);
    }
}

TEST(DxfMlineEntity, LastVertexOfOpenMultilineIgnoresBreaksClosedOneKeepsThem) {
    MLineStyle single;
    // With a single element at offset 0 the distance along the miter is 0 whatever the corner, so
    // the expected values show only the effect of the break.
    single.elements = {MLineElement{0.0}};
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        MLine ml =
            through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}, {0.0, 2.0, 0.0}}, single);
        ml.closed = closed;
        // On the last vertex a break belongs to the closing segment from (0,2) back to (0,0),
        // which exists only when the multiline is closed.
        ml.vertices[3].cuts = {{0, 0.5, 1.0}};
        const Groups tags = dxf_mline::entity_tags(ml, "1F");
        // The last vertex's one element: 74, its parameters, 75.
        const Groups last(tags.end() - (closed ? 6 : 4), tags.end());
        // Closed, the element is drawn from 0 to 0.5 and again from 1.0: four values in six
        // groups. Open, two values make four groups, which is why the slice length above depends
        // on closed.
        expect_groups(last, closed ? params({0.0, 0.0, 0.5, 1.0}) : params({0.0, 0.0}));
    }
}

TEST(DxfMlineEntity, ScaleMultipliesOffsetsAndNonFiniteIsWrittenAsZero) {
    MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
    ml.justification = MLineJust::zero;
    ml.scale = 2.0;
    Groups tags = dxf_mline::entity_tags(ml, "1F");
    ASSERT_GE(tags.size(), 26u);
    // Groups 22 to 25 are the first element of the first vertex; its offset 0.5 times the scale
    // 2.0 gives 1.0.
    expect_groups(Groups(tags.begin() + 22, tags.begin() + 26), params({1.0, 0.0}));

    ml.scale = NAN;
    tags = dxf_mline::entity_tags(ml, "1F");
    // The scale is the third group of the head, after the style's name and handle.
    EXPECT_EQ(tags[2], R(40, 0.0));
}

} // namespace
} // namespace zendral_io
