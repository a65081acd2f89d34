// Multilines in DXF. Writing: the planned styles and their handles, the
// style dictionary with its MLINESTYLE objects, and MLINE record bodies,
// checked as exact group lists. Reading: MLINE records into multilines with
// their breaks and element offsets, MLINESTYLE records into styles, styles
// merged into the drawing and multilines bound to them, with the limits of
// each; records read, written and read again; the multilines of real files.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dxf/mline.hpp"
#include "dxf/read/objects.hpp"
#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "write_test_util.hpp"
#include "../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::W;
using test::append;
using test::cat;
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
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// How far along the miter of a right-angled corner an element one unit off the path lies: 1 / cos
// 45°.
constexpr double kRoot2 = 1.4142135623730951;

// Everything but the name stays at the type's defaults, which the object test below shows in
// written form: no flags, caps at 90 degrees, elements at 0.5 and -0.5.
MLineStyle named_style(std::string name) {
    MLineStyle s;
    s.name = std::move(name);
    return s;
}

// The entity's other fields, its layer among them, stay at their defaults. The multiline is moved
// in, so a caller passes a temporary or a copy it no longer needs.
Entity mline_entity(std::uint64_t handle, MLine ml) {
    Entity e;
    e.handle = Handle{handle};
    e.kind = EntityKind{std::move(ml)};
    return e;
}

// The style name a multiline asks for and its own copy of a style are set apart here. The copy's
// name does not follow `style`, so a test can tell which of the two names the code under test went
// by.
MLine with_style(std::string style, MLineStyle def) {
    MLine ml;
    ml.style = std::move(style);
    ml.def = std::move(def);
    return ml;
}

// Each planned style becomes one "name=handle" text in plan order, so a single comparison covers
// the order, the spelling of the names and the handles.
std::vector<std::string> planned_names(const dxf_mline::Plan& p) {
    std::vector<std::string> out;
    for (const auto& [style, handle] : p.styles) out.push_back(style.name + "=" + handle);
    return out;
}

// Handles are taken from `next` upwards and written as hexadecimal text: with 0x100 the first one
// handed out is "100". Starting from a known number lets the tests name every handle exactly.
W writer_at(std::uint64_t next) {
    W w;
    w.next = next;
    return w;
}

// ---- plan -------------------------------------------------------------------

TEST(DxfMlinePlan, DefaultStyleGoesFirstRightAfterTheDictionary) {
    // The drawing has no STANDARD of its own, so the plan must add one and put it ahead of the
    // drawing's styles.
    Drawing d;
    d.mline_styles = {named_style("Walls"), named_style("Road")};
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {}, w);
    EXPECT_EQ(p.dictionary, "100");
    EXPECT_EQ(planned_names(p),
              (std::vector<std::string>{"STANDARD=101", "Walls=102", "Road=103"}));
    // Four handles were taken, 0x100 for the dictionary and 0x101 to 0x103 for the styles. Leaving
    // the counter at any other value would mean a handle used twice or one wasted.
    EXPECT_EQ(w.next, 0x104u);
}

// The search for an existing default style ignores case. A comparison by exact spelling would put
// a second one, STANDARD=101, in front and move the other handles up by one.
TEST(DxfMlinePlan, DrawingStandardInAnyCaseKeepsItsPlace) {
    Drawing d;
    d.mline_styles = {named_style("Walls"), named_style("standard")};
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {}, w);
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"Walls=101", "standard=102"}));
}

// A multiline whose style the drawing lacks still needs a style object to point to, so the plan
// builds one from the multiline's own copy. The name comes from the multiline's `style`, trimmed,
// and not from the copy; that is why the copy carries a name that must not turn up in the result.
TEST(DxfMlinePlan, MultilineWithUnknownStyleAddsItsOwnCopyOnce) {
    Drawing d;
    d.mline_styles = {MLineStyle::default_style()};
    MLineStyle own;
    own.name = "whatever the record said";
    own.elements = {MLineElement{0.25}};
    own.description = "from the entity";
    const Entity a = mline_entity(0x30, with_style("  Pipe  ", own));
    // Same name in other letter case: finds the style the first one added.
    const Entity b = mline_entity(0x31, with_style("PIPE", MLineStyle::default_style()));
    // Names a drawing style (ignoring case): adds nothing.
    const Entity c = mline_entity(0x32, with_style("Standard", own));
    W w = writer_at(0x100);
    // The order of the entities matters: the first one to name an unknown style supplies its
    // content. Here `a` brings one element at 0.25, and `b`, with the default elements under the
    // same name, must not replace it.
    const dxf_mline::Plan p = dxf_mline::plan(d, {&a, &b, &c}, w);
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"STANDARD=101", "Pipe=102"}));
    // The size is asserted before index 1 is used, so a plan that is too short ends the test
    // instead of reading past the list.
    ASSERT_EQ(p.styles.size(), 2u);
    EXPECT_EQ(p.styles[1].first.elements, own.elements);
    EXPECT_EQ(p.styles[1].first.description, "from the entity");
}

// Two blank names are tried, one on a style of the drawing and one on a multiline. Neither may use
// up a handle, or the numbers after it would shift: dictionary 0x100, STANDARD 0x101, Road 0x102,
// next free 0x103.
TEST(DxfMlinePlan, BlankStyleNamesTakeNoHandle) {
    Drawing d;
    d.mline_styles = {named_style("   "), MLineStyle::default_style(), named_style("Road")};
    const Entity blank = mline_entity(0x30, with_style(" ", MLineStyle::default_style()));
    W w = writer_at(0x100);
    const dxf_mline::Plan p = dxf_mline::plan(d, {&blank}, w);
    EXPECT_EQ(p.dictionary, "100");
    EXPECT_EQ(planned_names(p), (std::vector<std::string>{"STANDARD=101", "Road=102"}));
    EXPECT_EQ(w.next, 0x103u);
}

// Lookup trims the name, ignores case and takes the first match, so "A3" under "walls" is never
// returned. A name that is not found, or an empty one, falls back to the standard style in any
// case, and to "0" when the plan has none.
TEST(DxfMlinePlan, HandleByName) {
    dxf_mline::Plan with_standard;
    with_standard.styles = {{named_style("Walls"), "A1"},
                            {named_style("Standard"), "A2"},
                            {named_style("walls"), "A3"}};
    dxf_mline::Plan without_standard;
    without_standard.styles = {{named_style("Walls"), "B1"}};
    // The plan is held by pointer, so both plans must outlive the table; they are locals declared
    // before it.
    struct Case {
        const dxf_mline::Plan* plan;
        const char* name;
        const char* handle;
    };
    const Case cases[] = {
        {&with_standard, "Walls", "A1"},    {&with_standard, "  WALLS\t", "A1"},
        {&with_standard, "Missing", "A2"},  {&with_standard, "", "A2"},
        {&without_standard, "walls", "B1"}, {&without_standard, "Missing", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plan->handle(c.name), c.handle);
    }
}

// ---- objects ----------------------------------------------------------------

TEST(DxfMlineObjects, DictionaryThenOneRecordPerStyle) {
    // The first style sets as many fields as it can, and the second leaves all but its name at the
    // defaults, so both the full and the plain form of a record are pinned. The name is written
    // trimmed, while the description keeps its spaces.
    MLineStyle fancy;
    fancy.name = " Fancy ";
    fancy.description = " two lines ";
    fancy.fill = Color::Index{3};
    fancy.joints = true;
    // The order within the caps is line, outer arc, inner arcs, angle. Angles are held in radians
    // and written in degrees.
    fancy.startCaps = {true, false, true, 0.7853981633974483}; // line, inner arcs, 45°
    fancy.endCaps = {true, true, false, 2.356194490192345};    // line, outer arc, 135°
    // The four elements cover the ways a colour and a linetype are written: by block becomes 0, by
    // layer 256, an index itself. An empty linetype and "bylayer" both become "BYLAYER", "ByBlock"
    // becomes "BYBLOCK", and any other name keeps its spelling.
    fancy.elements = {MLineElement{0.5, Color::Index{1}, ""},
                      MLineElement{0.0, Color::ByBlock{}, "bylayer"},
                      MLineElement{-0.5, Color::ByLayer{}, "ByBlock"},
                      MLineElement{-1.0, Color::Index{7}, "Dashed"}};
    // Forty characters go out whole in both the dictionary and the style record. The limit of 32
    // applies to the name inside a multiline and is tested there.
    const std::string long_name(40, 'L');
    Ctx ctx;
    ctx.mline_plan.dictionary = "50";
    ctx.mline_plan.styles = {{fancy, "51"}, {named_style(long_name), "52"}};

    // The dictionary's owner is the handle passed as the second argument, "C". Its entries are
    // name and handle pairs in plan order, and each handle must equal the group 5 of the style
    // record that follows.
    Tags expected{S(0, "DICTIONARY"), S(5, "50"),    S(330, "C"),  S(100, "AcDbDictionary"),
                    I(281, 1),          S(3, "Fancy"), S(350, "51"), S(3, long_name),
                    S(350, "52")};
    // The dictionary's handle "50" appears twice, once inside the reactors group and once as the
    // owner. The flags add up to 1331.
    append(expected, {S(0, "MLINESTYLE"), S(5, "51"), S(102, "{ACAD_REACTORS"), S(330, "50"),
                      S(102, "}"), S(330, "50"), S(100, "AcDbMlineStyle"), S(2, "Fancy"),
                      // fill 1, joints 2, start line 16 and inner arcs 32,
                      // end line 256 and outer arc 1024
                      I(70, 1 + 2 + 16 + 32 + 256 + 1024), S(3, " two lines "), I(62, 3),
                      R(51, 45.0), R(52, 135.0), I(71, 4), R(49, 0.5), I(62, 1), S(6, "BYLAYER"),
                      R(49, 0.0), I(62, 0), S(6, "BYLAYER"), R(49, -0.5), I(62, 256),
                      S(6, "BYBLOCK"), R(49, -1.0), I(62, 7), S(6, "Dashed")});
    // A style without a fill leaves flag 1 clear but still writes a colour group, 256, ahead of
    // the angles. A reader must therefore go by the flag and not by the presence of the colour.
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

Tags head(const std::string& style, const std::string& handle, double scale, int just, int flags,
            int vertices, int elements, Vec3 first) {
    // The part of a record that comes before its vertices: seven single groups, then two points of
    // three groups each, 13 in all. Tests below slice at that number, so a group added here moves
    // their offsets too.
    Tags g{S(2, style),  S(340, handle),  R(40, scale),   I(70, just),
             I(71, flags), I(72, vertices), I(73, elements)};
    append(g, P(10, first.x, first.y, first.z));
    append(g, P(210, 0.0, 0.0, 1.0));
    return g;
}

// One element's parameter list: the count, the values, then an area fill count of 0. It is two
// groups longer than its values. The values are the distance along the miter, the point where
// drawing starts, then pairs of gap start and gap end.
Tags params(std::vector<double> values) {
    Tags g{I(74, static_cast<std::int64_t>(values.size()))};
    for (double v : values) g.push_back(R(41, v));
    g.push_back(I(75, 0));
    return g;
}

// The vertices have no breaks, and scale and justification stay at their defaults. With the
// default style, element 0 lies at +0.5 and element 1 at -0.5, which the break tests rely on.
MLine through(std::vector<Vec3> points, MLineStyle def = MLineStyle::default_style()) {
    MLine ml;
    ml.style = "STANDARD";
    ml.def = std::move(def);
    for (const Vec3& p : points) ml.vertices.push_back(MLineVertex{p, {}});
    return ml;
}

// With no first vertex to take the start point from, zeros are written. Flag 1, which says that
// there are vertices, is clear, while the element count still comes from the style.
TEST(DxfMlineEntity, WithoutVerticesStartsAtTheOrigin) {
    MLine ml;
    ml.style = "STANDARD";
    ml.def.elements = {MLineElement{0.0}};
    expect_groups(dxf_mline::entity_tags(ml, "1F"),
                  head("STANDARD", "1F", 1.0, 0, 0, 0, 1, Vec3{}));
}

// The flag value is a sum: 1 for having vertices, 2 for closed, 4 for no start caps, 8 for no end
// caps. Since every case has two vertices, "closed" gives 1 + 2 = 3 and "all" gives 15.
// Justification is written as top 0, zero 1, bottom 2.
TEST(DxfMlineEntity, HeadFlagsAndJustification) {
    struct Case {
        const char* name;
        bool closed, no_start, no_end;
        MLineJust just;
        int flags, just_code;
    };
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
        const Tags tags = dxf_mline::entity_tags(ml, "2A");
        // Guards the slice on the next line, since an iterator past the end of a shorter list
        // would be undefined behaviour.
        ASSERT_GE(tags.size(), 13u);
        expect_groups(Tags(tags.begin(), tags.begin() + 13),
                      head("STANDARD", "2A", 2.5, c.just_code, c.flags, 2, 2, {1.0, 2.0, 3.0}));
    }
}

// The limit counts characters, not bytes. Of 40 two-byte characters, 32 remain, which is 64 bytes;
// a cut at 32 bytes would keep 16 of them, and a cut at an odd byte would leave a broken UTF-8
// sequence.
TEST(DxfMlineEntity, StyleNameCutToThirtyTwoCharacters) {
    std::string name;
    for (int k = 0; k < 40; ++k) name += "\xC3\xA9"; // é, two bytes each
    MLine ml = through({});
    ml.style = name;
    const Tags tags = dxf_mline::entity_tags(ml, "5");
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0], S(2, name.substr(0, 64)));
}

TEST(DxfMlineEntity, CornerVerticesCarryUnitMitersAndElementLengths) {
    // An L from (0,0) to (2,0) to (2,2), elements at +0.5 and -0.5 about the
    // path. The corner's miter is (-1, 1): unit in the record, its length
    // scaling the distance along it.
    MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}});
    ml.justification = MLineJust::zero;
    // One component of the miter (-1, 1) after it is brought to length 1.
    const double h = 1.0 / kRoot2;
    // Each vertex that follows is written as its position (11), the direction of the segment
    // leaving it (12), its miter (13) and one parameter list per element.
    Tags expected = head("STANDARD", "1F", 1.0, 1, 1, 3, 2, Vec3{});
    // At an end of an open path the miter is simply the direction turned a quarter to the left:
    // (1, 0) gives (0, 1). The distance along it is then the plain offset.
    append(expected, P(11, 0.0, 0.0, 0.0));
    append(expected, P(12, 1.0, 0.0, 0.0));
    append(expected, P(13, 0.0, 1.0, 0.0));
    append(expected, params({0.5, 0.0}));
    append(expected, params({-0.5, 0.0}));
    append(expected, P(11, 2.0, 0.0, 0.0));
    append(expected, P(12, 0.0, 1.0, 0.0));
    append(expected, P(13, -h, h, 0.0));
    // The 0.5 is measured square to the path, but the stored distance runs along the slanted
    // miter: 0.5 * 1.4142 = 0.7071. From (2, 0) along (-h, h) that leads to (1.5, 0.5), which is
    // 0.5 away from both segments.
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
    // `inner` and `outer` are the full value lists expected for the two elements: distance, start
    // of drawing, then gap pairs. Most cases break one element, and the other's list shows that it
    // was left alone.
    struct Case {
        const char* name;
        std::vector<MLineCut> cuts;
        std::vector<double> inner; // element 0
        std::vector<double> outer; // element 1
    };
    // A break at the very start moves the second value instead of adding a pair. A break that
    // reaches the end leaves its start without a partner, so {1.5, 9.0} on the 2.5 long outer
    // element ends the list with 1.5. One that covers the whole element puts the start at its full
    // length, 1.5 for the inner one. In the last case element 5 does not exist, and its break is
    // dropped along with the others.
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
        // The corner at (2, 0) is what gives the two elements different lengths. On a straight
        // path both would be 2.0 long, and a mix-up of the elements would be harder to notice.
        MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}});
        ml.justification = MLineJust::zero;
        ml.vertices[0].cuts = c.cuts;
        const Tags tags = dxf_mline::entity_tags(ml, "1F");
        // Head 13 groups, then the vertex's 9 point groups.
        Tags expected = params(c.inner);
        append(expected, params(c.outer));
        // Only the start of the record is compared, because the lists of the other two vertices
        // follow. The check keeps the slice inside the record.
        ASSERT_GE(tags.size(), 22 + expected.size());
        expect_groups(
            Tags(tags.begin() + 22, tags.begin() + 22 + static_cast<long>(expected.size())),
            expected);
    }
}

// Breaks belong to the segment that leaves a vertex. The last vertex of an open multiline has
// none, so its breaks have nothing to cut. When the multiline is closed, the same vertex starts
// the segment back to the first one, here from (0, 2) to (0, 0) with length 2, and the break from
// 0.5 to 1.0 fits on it.
TEST(DxfMlineEntity, LastVertexOfOpenMultilineIgnoresBreaksClosedOneKeepsThem) {
    // With a single element the record ends in exactly one parameter list, so the last vertex can
    // be checked by counting back from the end.
    MLineStyle single;
    single.elements = {MLineElement{0.0}};
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        MLine ml =
            through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}, {0.0, 2.0, 0.0}}, single);
        ml.closed = closed;
        ml.vertices[3].cuts = {{0, 0.5, 1.0}};
        const Tags tags = dxf_mline::entity_tags(ml, "1F");
        // The last vertex's one element: 74, its parameters, 75.
        const Tags last(tags.end() - (closed ? 6 : 4), tags.end());
        expect_groups(last, closed ? params({0.0, 0.0, 0.5, 1.0}) : params({0.0, 0.0}));
    }
}

TEST(DxfMlineEntity, ScaleMultipliesOffsetsAndNonFiniteIsWrittenAsZero) {
    MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}});
    ml.justification = MLineJust::zero;
    ml.scale = 2.0;
    Tags tags = dxf_mline::entity_tags(ml, "1F");
    ASSERT_GE(tags.size(), 26u);
    // Element 0 at 0.5 with scale 2 is written as 1.0. The slice is its one list of four groups,
    // after the 13 of the head and the 9 point groups of the first vertex.
    expect_groups(Tags(tags.begin() + 22, tags.begin() + 26), params({1.0, 0.0}));

    ml.scale = NAN;
    tags = dxf_mline::entity_tags(ml, "1F");
    // Index 2 is the scale, after the style name and handle. A NaN must not reach the file as
    // text, since it is not a number a DXF reader can be expected to parse.
    EXPECT_EQ(tags[2], R(40, 0.0));
}


// ---- read_entity ------------------------------------------------------------

constexpr double kHalfPi = 1.5707963267948966;

// The groups of an MLINE record after its group 0: an entity part that holds
// groups the multiline must not take, the marker, then `body`.
Tags mline_record(const Tags& body) {
    // The groups 2 and 40 in the entity part are decoys. If reading did not start at the marker,
    // the style would become "NOT THE STYLE" or the scale 9 wherever the body does not set its
    // own.
    Tags g{S(5, "2A"), S(100, "AcDbEntity"), S(8, "0"), S(2, "NOT THE STYLE"), R(40, 9.0),
             S(100, "AcDbMline")};
    append(g, body);
    return g;
}

// One vertex: position, segment direction, miter, then one parameter list
// per element (74, its 41 groups, 75).
Tags raw_vertex(Vec2 p, Vec2 dir, Vec2 miter, const std::vector<std::vector<double>>& lists) {
    // The vectors are written as given, without being brought to length 1, so tests can pass zero
    // or overlong ones and see how the reader copes.
    Tags g = P(11, p.x, p.y, 0.0);
    append(g, P(12, dir.x, dir.y, 0.0));
    append(g, P(13, miter.x, miter.y, 0.0));
    for (const std::vector<double>& list : lists) append(g, params(list));
    return g;
}

// The order of the elements is kept, so a comparison also checks how the reader ordered them.
std::vector<double> offsets_of(const MLineStyle& s) {
    std::vector<double> out;
    for (const MLineElement& e : s.elements) out.push_back(e.offset);
    return out;
}

// The counts in 72 and 73 promise three vertices and two elements, but none follow. The reader
// goes by the groups it meets, so the result has no vertex and one element at 0. The style handle
// in 340 does not change the name either.
TEST(DxfMlineRead, RecordWithoutVerticesReadsAndWritesBackEmpty) {
    const MLine ml = dxf_mline::read_entity(mline_record({S(340, "18"), I(72, 3), I(73, 2)}));
    EXPECT_EQ(ml.style, "STANDARD");
    EXPECT_TRUE(ml.vertices.empty());
    EXPECT_EQ(ml.scale, 1.0);
    EXPECT_EQ(ml.justification, MLineJust::top);
    // Comparing with a default style that has a single element also pins the fields a record
    // cannot supply: fill, joints, caps and description.
    MLineStyle want;
    want.elements = {MLineElement{0.0}};
    EXPECT_EQ(ml.def, want);
    // Written back: no vertex, flag 1 clear, the start point at the origin.
    expect_groups(dxf_mline::entity_tags(ml, "1F"),
                  head("STANDARD", "1F", 1.0, 0, 0, 0, 1, Vec3{}));
}

TEST(DxfMlineRead, HeadGroups) {
    // Each case lists the groups after the marker and the fields they must lead to. `style` is
    // expected twice, as the multiline's style name and as the name of its own copy.
    struct Case {
        const char* name;
        Tags body;
        std::string style;
        double scale;
        MLineJust just;
        bool closed, no_start, no_end;
    };
    // Spaces in the style name are kept because trimming is left to the lookup. A missing scale is
    // 1, whereas a 0 in the file stays 0 and text that is not a number also gives 0. In the flags,
    // 1 + 4 + 8 sets both cap switches but not closed, which is 2.
    const Case cases[] = {
        {"defaults", {}, "STANDARD", 1.0, MLineJust::top, false, false, false},
        {"style untrimmed, later wins, zero scale kept",
         {S(2, "first"), S(2, "  Walls "), R(40, 0.0), I(70, 1), I(71, 2)},
         "  Walls ",
         0.0,
         MLineJust::zero,
         true,
         false,
         false},
        {"empty style, bottom, both cap flags",
         {S(2, ""), R(40, -2.5), I(70, 2), I(71, 1 + 4 + 8)},
         "STANDARD",
         -2.5,
         MLineJust::bottom,
         false,
         true,
         true},
        {"unknown justification is top, unreadable scale is 0",
         {I(70, 7), S(40, "wide"), I(71, 15)},
         "STANDARD",
         0.0,
         MLineJust::top,
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MLine ml = dxf_mline::read_entity(mline_record(c.body));
        EXPECT_EQ(ml.style, c.style);
        EXPECT_EQ(ml.def.name, c.style);
        EXPECT_EQ(ml.scale, c.scale);
        EXPECT_EQ(ml.justification, c.just);
        EXPECT_EQ(ml.closed, c.closed);
        EXPECT_EQ(ml.noStartCaps, c.no_start);
        EXPECT_EQ(ml.noEndCaps, c.no_end);
    }
}

// A record without the AcDbMline marker is read from its first group. The round trips below depend
// on this, because the writer's entity groups start directly with the style name and hold no
// marker.
TEST(DxfMlineRead, WithoutMarkerEveryGroupCounts) {
    Tags g{S(8, "0"), S(2, "Road"), R(40, 3.0)};
    append(g, raw_vertex({1.0, 2.0}, {1.0, 0.0}, {0.0, 1.0}, {{3.0}}));
    const MLine ml = dxf_mline::read_entity(g);
    EXPECT_EQ(ml.style, "Road");
    EXPECT_EQ(ml.scale, 3.0);
    ASSERT_EQ(ml.vertices.size(), 1u);
    EXPECT_EQ(ml.vertices[0].p, (Vec3{1.0, 2.0, 0.0}));
    // The distance 3.0 divided by the scale 3.0 gives the offset 1.0.
    EXPECT_EQ(offsets_of(ml.def), (std::vector<double>{1.0}));
}

// The element offsets come from the first vertex: the distance along its
// miter, on the side the miter points to, divided by the scale.
TEST(DxfMlineRead, ElementOffsetsFromFirstVertex) {
    struct Case {
        const char* name;
        Tags body;
        std::vector<double> offsets;
    };
    // Unless a case says otherwise, the first element lies at distance 1.0 along the miter and the
    // second at -0.5, so a wrong sign and a wrong factor show up differently.
    const std::vector<std::vector<double>> two{{1.0, 0.0}, {-0.5, 0.0}};
    // With scale 2 the pair becomes 0.5 and -0.25. The sign depends on which side of the direction
    // the miter points to: with direction (1, 0) and miter (0, -1) it points right, and the
    // offsets become -1.0 and 0.5. In the case without directions, the vertices (0, 0) and (0, 4)
    // give (0, 1), so the miter (1, 0) is again on the right. Lengths such as 3 and 5 must cancel
    // out.
    const Case cases[] = {
        {"miter at 90 degrees, scale 2",
         cat(Tags{R(40, 2.0)}, raw_vertex({0, 0}, {1, 0}, {0, 1}, two)),
         {0.5, -0.25}},
        {"miter missing: a quarter turn of the direction",
         cat(Tags{R(40, 2.0)}, raw_vertex({0, 0}, {1, 0}, {0, 0}, two)),
         {0.5, -0.25}},
        {"miter to the right of the direction",
         raw_vertex({0, 0}, {1, 0}, {0, -1}, two),
         {-1.0, 0.5}},
        {"direction missing: from the first to the second vertex",
         cat(raw_vertex({0, 0}, {0, 0}, {1, 0}, two), raw_vertex({0, 4}, {0, 0}, {1, 0}, two)),
         {-1.0, 0.5}},
        {"direction and miter given unnormalised",
         raw_vertex({0, 0}, {0, 3}, {-5, 0}, two),
         {1.0, -0.5}},
        {"zero scale divides by 1",
         cat(Tags{R(40, 0.0)}, raw_vertex({0, 0}, {1, 0}, {0, 1}, two)),
         {1.0, -0.5}},
        {"a lone vertex without directions runs along x",
         raw_vertex({0, 0}, {0, 0}, {0, 0}, two),
         {1.0, -0.5}},
        {"empty list gives offset 0", raw_vertex({0, 0}, {1, 0}, {0, 1}, {{}, {2.0}}), {0.0, 2.0}},
        {"no list gives one element at 0", raw_vertex({0, 0}, {1, 0}, {0, 1}, {}), {0.0}},
        {"only the first vertex counts",
         cat(raw_vertex({0, 0}, {1, 0}, {0, 1}, {{1.0}}),
             raw_vertex({5, 0}, {1, 0}, {0, 1}, {{7.0}, {8.0}, {9.0}})),
         {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MLine ml = dxf_mline::read_entity(mline_record(c.body));
        // The count must match before the loop indexes by the expected offsets.
        ASSERT_EQ(ml.def.elements.size(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_NEAR(ml.def.elements[i].offset, c.offsets[i], 1e-12) << i;
            EXPECT_EQ(ml.def.elements[i].color, Color{Color::ByLayer{}});
            EXPECT_EQ(ml.def.elements[i].linetype, "ByLayer");
        }
        // The rest of the copy is the default style's.
        MLineStyle rest = ml.def;
        // The elements and the name are the two things a record does provide. Overwriting them
        // with the expected values lets one comparison cover every other field.
        rest.elements = MLineStyle::default_style().elements;
        rest.name = "STANDARD";
        EXPECT_EQ(rest, MLineStyle::default_style());
    }
}

TEST(DxfMlineRead, BreaksFromParameters) {
    // `list` is what element 1 holds at the first vertex, and `cuts` what the reader must make of
    // it.
    struct Case {
        const char* name;
        std::vector<double> list;
        std::vector<MLineCut> cuts; // of element 1
    };
    // Gap positions are counted from where drawing starts, not from the vertex: {0.5, 0.5, 1.0,
    // 2.0} starts at 0.5, so its gap runs from 0.5 + 1.0 = 1.5 to 0.5 + 2.0 = 2.5. A gap start
    // without an end gets 1e12 as its end. Reversed pairs are dropped here, whereas the writer
    // puts a reversed break in order.
    const Case cases[] = {
        {"distance only", {0.5}, {}},
        {"drawn from the start", {0.5, 0.0}, {}},
        {"starts late", {0.5, 0.5}, {{1, 0.0, 0.5}}},
        {"one gap", {0.5, 0.0, 1.0, 2.0}, {{1, 1.0, 2.0}}},
        {"gap to the end", {0.5, 0.0, 1.0}, {{1, 1.0, 1e12}}},
        {"late start and a gap", {0.5, 0.5, 1.0, 2.0}, {{1, 0.0, 0.5}, {1, 1.5, 2.5}}},
        {"empty and reversed gaps are dropped", {0.5, 0.0, 1.0, 1.0, 3.0, 2.0}, {}},
        {"start within tolerance of 0", {0.5, 1e-13}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Element 0 is unbroken, so every break found must carry element number 1. That catches a
        // reader that numbers the lists wrongly.
        Tags body = raw_vertex({0, 0}, {1, 0}, {0, 1}, {{0.5, 0.0}, c.list});
        append(body, raw_vertex({4, 0}, {1, 0}, {0, 1}, {{0.5, 0.0}, {-0.5, 0.0}}));
        const MLine ml = dxf_mline::read_entity(mline_record(body));
        ASSERT_EQ(ml.vertices.size(), 2u);
        EXPECT_EQ(ml.vertices[0].cuts, c.cuts);
        EXPECT_TRUE(ml.vertices[1].cuts.empty());
    }
}

// A 41 belongs to the list the last accepted 74 opened at the current
// vertex; anything before the first vertex is passed over.
TEST(DxfMlineRead, StrayGroupsArePassedOver) {
    // If these values were kept for the first vertex, 7.0 would become the distance of its first
    // element, and the list there would count as the second one.
    Tags body{R(12, 5.0), R(13, 5.0), R(21, 9.0), I(74, 2), R(41, 7.0), R(41, 8.0)};
    append(body, P(11, 1.0, 2.0, 3.0));
    // Taken as a list, these two would give an element at offset 9.0.
    append(body, {R(41, 9.0), R(41, 10.0)}); // no list open at this vertex
    append(body, params({0.25, 0.0, 1.0, 2.0}));
    append(body, P(11, 6.0, 2.0, 3.0));
    // Joined to the list of the vertex before, these two would add a gap from 11 to 12 there.
    append(body, {R(41, 11.0), R(41, 12.0)}); // the new vertex closed the list
    const MLine ml = dxf_mline::read_entity(mline_record(body));
    ASSERT_EQ(ml.vertices.size(), 2u);
    EXPECT_EQ(ml.vertices[0].p, (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(ml.vertices[0].cuts, (std::vector<MLineCut>{{0, 1.0, 2.0}}));
    EXPECT_TRUE(ml.vertices[1].cuts.empty());
    // Direction from the vertices, miter a quarter turn of it.
    EXPECT_EQ(offsets_of(ml.def), (std::vector<double>{0.25}));
}

TEST(DxfMlineRead, ParameterListsPerVertexStopAtSixteen) {
    // 17 lists at the first vertex: 16 elements. The 17th list is refused,
    // and its values do not join the 16th.
    std::vector<std::vector<double>> lists;
    // The distance of each list is its index, so the offset of an element tells which list it came
    // from.
    for (int k = 0; k < 17; ++k) lists.push_back({static_cast<double>(k), 0.0});
    lists[15] = {15.0, 0.0, 1.0, 2.0};
    // Were these values added to the 16th list, that list would end in a lone 3.0, and a second
    // gap from 3 to 1e12 would appear.
    lists[16] = {16.0, 0.0, 3.0};
    const MLine ml =
        dxf_mline::read_entity(mline_record(raw_vertex({0, 0}, {1, 0}, {0, 1}, lists)));
    ASSERT_EQ(ml.def.elements.size(), 16u);
    EXPECT_EQ(ml.def.elements[15].offset, 15.0);
    ASSERT_EQ(ml.vertices.size(), 1u);
    EXPECT_EQ(ml.vertices[0].cuts, (std::vector<MLineCut>{{15, 1.0, 2.0}}));
}

TEST(DxfMlineRead, ParametersPerListStopAt2002) {
    // The distance, the start, then 1000 empty gaps fill the list; a lone
    // value after them would open a gap to the end.
    std::vector<double> list{0.5, 0.0};
    // Two values and 1000 pairs make 2002, the cap. The pairs are empty gaps, from 1 to 1, so they
    // fill the list without giving any break.
    for (int k = 0; k < 1000; ++k) list.insert(list.end(), {1.0, 1.0});
    ASSERT_EQ(list.size(), dxf_mline::kMaxParameters);
    std::vector<double> over = list;
    over.push_back(7.0);
    // Both sides of the cap are tried. The 2002nd value must still count, which shows as the last
    // pair turning from (1, 1) into (1, 7). The 2003rd must not, or it would start a gap from 7 to
    // 1e12.
    for (const bool past_cap : {false, true}) {
        SCOPED_TRACE(past_cap ? "2003 values" : "2002 values");
        std::vector<double> at_cap = list;
        at_cap.back() = 7.0; // the last value of the list is a lone start
        const MLine ml = dxf_mline::read_entity(
            mline_record(raw_vertex({0, 0}, {1, 0}, {0, 1}, {past_cap ? over : at_cap})));
        ASSERT_EQ(ml.vertices.size(), 1u);
        if (past_cap) {
            EXPECT_TRUE(ml.vertices[0].cuts.empty());
        } else {
            // The pair (1, 7) now ends the list: one gap.
            EXPECT_EQ(ml.vertices[0].cuts, (std::vector<MLineCut>{{0, 1.0, 7.0}}));
        }
    }
}

TEST(DxfMlineRead, BreaksPerVertexStopAtAThousand) {
    // Two elements of 600 gaps each: the first 1000 in list order are kept.
    std::vector<std::vector<double>> lists(2, {0.5, 0.0});
    // Gap k runs from 2k to 2k + 1. The gaps do not touch, so none can merge, and the start value
    // tells which gap it is. Each list has 1202 values, well below the cap per list, so the cap on
    // breaks is the one that acts.
    for (auto& list : lists)
        for (int k = 0; k < 600; ++k) list.insert(list.end(), {2.0 * k, 2.0 * k + 1});
    const MLine ml =
        dxf_mline::read_entity(mline_record(raw_vertex({0, 0}, {1, 0}, {0, 1}, lists)));
    ASSERT_EQ(ml.vertices.size(), 1u);
    const std::vector<MLineCut>& cuts = ml.vertices[0].cuts;
    ASSERT_EQ(cuts.size(), dxf_mline::kMaxCutsPerVertex);
    // Element 0 keeps all its 600 gaps, the last with k = 599 from 1198 to 1199. That leaves 400
    // for element 1, whose last has k = 399 and runs from 798 to 799.
    EXPECT_EQ(cuts[599], (MLineCut{0, 1198.0, 1199.0}));
    EXPECT_EQ(cuts[600], (MLineCut{1, 0.0, 1.0}));
    EXPECT_EQ(cuts.back(), (MLineCut{1, 798.0, 799.0}));
}

TEST(DxfMlineRead, VerticesStopAtTheCapAndEndTheRecord) {
    Tags body;
    // A vertex takes three groups, and the body holds one vertex more than the cap, plus a few
    // groups after it. Reserving avoids repeated growth of a list of some 300,000 groups.
    body.reserve(3 * (dxf_mline::kMaxVertices + 1) + 4);
    for (std::size_t k = 0; k < dxf_mline::kMaxVertices; ++k)
        append(body, P(11, static_cast<double>(k), 0.0, 0.0));
    append(body, P(11, -1.0, -1.0, 0.0));
    // After the refused vertex nothing is read, not even the style.
    append(body, {S(2, "Late"), I(74, 1), R(41, 5.0)});
    const MLine ml = dxf_mline::read_entity(mline_record(body));
    ASSERT_EQ(ml.vertices.size(), dxf_mline::kMaxVertices);
    // The x of each vertex is its index, so 99,999 shows that the first 100,000 were kept in order
    // and that the refused one at (-1, -1) replaced none of them.
    EXPECT_EQ(ml.vertices.back().p, (Vec3{99'999.0, 0.0, 0.0}));
    EXPECT_EQ(ml.style, "STANDARD");
    EXPECT_TRUE(ml.vertices.back().cuts.empty());
}

// Breaks read back as the writer's stretches give them: overlapping ones
// merged, one over the whole element as a gap to its length.
TEST(DxfMlineRead, WrittenBreaksReadBackMerged) {
    // One element at offset 0 on a segment of length 2 keeps positions along the element equal to
    // positions along the path.
    MLineStyle single;
    single.elements = {MLineElement{0.0}};
    struct Case {
        const char* name;
        std::vector<MLineCut> cuts;
        std::vector<MLineCut> back;
    };
    // `back` differs from `cuts` where the written form cannot hold the original. A break to 9.0
    // on a length of 2 is stored as a start without an end and comes back ending at 1e12. A break
    // over everything is stored as drawing that starts at 2.0 and comes back as the gap from 0 to
    // 2.
    const Case cases[] = {
        {"overlapping", {{0, 0.2, 0.5}, {0, 0.4, 0.8}}, {{0, 0.2, 0.8}}},
        {"past the end", {{0, 1.5, 9.0}}, {{0, 1.5, 1e12}}},
        {"over the whole element", {{0, -1.0, 4.0}}, {{0, 0.0, 2.0}}},
        {"leading and inner", {{0, 0.0, 0.5}, {0, 1.0, 1.2}}, {{0, 0.0, 0.5}, {0, 1.0, 1.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLine ml = through({{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}}, single);
        ml.vertices[0].cuts = c.cuts;
        ml.vertices[1].cuts = {{0, 0.5, 1.0}}; // the last vertex carries none
        const MLine back = dxf_mline::read_entity(dxf_mline::entity_tags(ml, "1F"));
        ASSERT_EQ(back.vertices.size(), 2u);
        // The counts are compared first because the loop indexes the breaks read back by the
        // expected ones.
        ASSERT_EQ(back.vertices[0].cuts.size(), c.back.size());
        for (std::size_t k = 0; k < c.back.size(); ++k) {
            EXPECT_EQ(back.vertices[0].cuts[k].element, c.back[k].element);
            EXPECT_NEAR(back.vertices[0].cuts[k].start, c.back[k].start, 1e-12);
            EXPECT_NEAR(back.vertices[0].cuts[k].end, c.back[k].end, 1e-12);
        }
        EXPECT_TRUE(back.vertices[1].cuts.empty());
    }
}

// A multiline whose copy matches its written form reads back equal.
TEST(DxfMlineRead, RecordWrittenAndReadAgainIsEqual) {
    // The equality holds only for a multiline already in the form the reader gives: the copy has
    // the multiline's style name and default fields otherwise, and the breaks are in order by
    // element and do not overlap.
    MLineStyle def;
    def.name = "Pipe";
    def.elements = {MLineElement{1.0}, MLineElement{0.0}, MLineElement{-0.5}};
    // Wide enough that the inner element keeps a length on every side.
    MLine ml = through({{0.0, 0.0, 1.0}, {10.0, 0.0, 1.0}, {10.0, 8.0, 1.0}, {0.0, 8.0, 1.0}}, def);
    ml.style = "Pipe";
    ml.justification = MLineJust::zero;
    ml.scale = 2.0;
    ml.closed = true;
    ml.noEndCaps = true;
    ml.vertices[0].cuts = {{0, 0.0, 0.5}, {2, 1.0, 1.5}};
    // 1e12 is the end the reader gives to a gap without one, so a gap that runs to the end of its
    // element survives the round trip unchanged.
    ml.vertices[1].cuts = {{1, 0.25, 1e12}};
    // The last vertex may carry a break here because the multiline is closed.
    ml.vertices[3].cuts = {{2, 2.0, 2.5}};
    const MLine back = dxf_mline::read_entity(dxf_mline::entity_tags(ml, "1F"));
    // Offsets and gap positions pass through miters and square roots.
    ASSERT_EQ(back.vertices.size(), ml.vertices.size());
    EXPECT_EQ(back.style, ml.style);
    EXPECT_EQ(back.scale, ml.scale);
    EXPECT_EQ(back.justification, ml.justification);
    EXPECT_EQ(back.closed, ml.closed);
    EXPECT_EQ(back.noStartCaps, ml.noStartCaps);
    EXPECT_EQ(back.noEndCaps, ml.noEndCaps);
    ASSERT_EQ(back.def.elements.size(), def.elements.size());
    for (std::size_t i = 0; i < def.elements.size(); ++i)
        EXPECT_NEAR(back.def.elements[i].offset, def.elements[i].offset, 1e-12);
    for (std::size_t v = 0; v < ml.vertices.size(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(back.vertices[v].p, ml.vertices[v].p);
        ASSERT_EQ(back.vertices[v].cuts.size(), ml.vertices[v].cuts.size());
        for (std::size_t k = 0; k < ml.vertices[v].cuts.size(); ++k) {
            const MLineCut& a = ml.vertices[v].cuts[k];
            const MLineCut& b = back.vertices[v].cuts[k];
            EXPECT_EQ(b.element, a.element);
            EXPECT_NEAR(b.start, a.start, 1e-9);
            // The tolerance grows with the value: an end of 1e12 cannot be compared to within 1e-9
            // in double precision, while ends up to 1 keep the tight bound.
            EXPECT_NEAR(b.end, a.end, 1e-9 * std::max(1.0, a.end));
        }
    }
}

// ---- read_style -------------------------------------------------------------

// The groups of an MLINESTYLE record after its group 0, with its object head.
Tags style_record(const Tags& body) {
    // The groups 330 and 102 ahead of the marker belong to the object and not to the style.
    Tags g{S(5, "18"), S(102, "{ACAD_REACTORS"), S(330, "17"), S(102, "}"), S(330, "17"),
             S(100, "AcDbMlineStyle")};
    append(g, body);
    return g;
}

// The same group means different things by position: a 62 before the first 49 is the fill colour,
// and after it the colour of the latest element. The element at 0.0 has no 62 and an empty
// linetype, so both fall back to by layer.
TEST(DxfMlineReadStyle, EveryGroup) {
    const std::optional<MLineStyle> s = dxf_mline::read_style(style_record({
        S(2, " Fancy "),
        I(70, 1 + 2 + 16 + 64 + 512 + 1024),
        S(3, " two lines "),
        I(62, 3), // the fill's, before the first element
        R(51, 45.0),
        R(52, 135.0),
        I(71, 4),
        R(49, -1.0),
        I(62, 0),
        S(6, "bylayer"),
        R(49, 0.5),
        I(62, 256),
        S(6, "BYBLOCK"),
        R(49, 0.0),
        S(6, ""),
        R(49, 0.25),
        I(62, 7),
        S(6, "Dashed"),
        S(5, "99"), // ignored
    }));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, " Fancy ");
    EXPECT_EQ(s->description, " two lines ");
    EXPECT_EQ(s->fill, std::optional<Color>(Color::Index{3}));
    EXPECT_TRUE(s->joints);
    // Caps: line, outer arc, inner arcs, angle.
    const auto caps = [](const zendral_model::MLineCaps& c) {
        return std::vector<bool>{c.line, c.outerArc, c.innerArcs};
    };
    // For the start, 16 is the line and 64 the outer arc; for the end, 512 is the inner arcs and
    // 1024 the outer arc.
    EXPECT_EQ(caps(s->startCaps), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(caps(s->endCaps), (std::vector<bool>{false, true, true}));
    // The file holds degrees and the model radians: 45 degrees is half of kHalfPi and 135 is one
    // and a half times it.
    EXPECT_NEAR(s->startCaps.angle, kHalfPi / 2, 1e-15);
    EXPECT_NEAR(s->endCaps.angle, 3 * kHalfPi / 2, 1e-15);
    // Sorted from the largest offset down.
    EXPECT_EQ(s->elements,
              (std::vector<MLineElement>{MLineElement{0.5, Color::ByLayer{}, "ByBlock"},
                                         MLineElement{0.25, Color::Index{7}, "Dashed"},
                                         MLineElement{0.0, Color::ByLayer{}, "ByLayer"},
                                         MLineElement{-1.0, Color::ByBlock{}, "ByLayer"}}));
}

TEST(DxfMlineReadStyle, ColourNumbers) {
    struct Case {
        std::int64_t n;
        Color color;
    };
    // 0 is by block, 1 to 255 are indexes and 256 is by layer. Numbers outside that range become
    // by layer too. 65537 would turn into index 1 if it were narrowed to 16 bits before the check.
    const Case cases[] = {{0, Color::ByBlock{}},   {1, Color::Index{1}},
                          {255, Color::Index{255}}, {256, Color::ByLayer{}},
                          {-7, Color::ByLayer{}},   {65537, Color::ByLayer{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The same number is given once as the fill and once as the element's colour, so both go
        // through the same cases. Flag 1 is needed, since without it the fill would be left out.
        const auto s = dxf_mline::read_style(
            style_record({S(2, "S"), I(70, 1), I(62, c.n), R(49, 0.0), I(62, c.n)}));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->fill, std::optional<Color>(c.color));
        EXPECT_EQ(s->elements.at(0).color, c.color);
    }
}

TEST(DxfMlineReadStyle, MissingAndOddGroups) {
    // No fill flag: no fill, whatever colour came first. No elements: one at
    // 0. Angles out of range are brought into 10 to 170 degrees.
    auto s = dxf_mline::read_style(
        style_record({S(2, "Plain"), I(70, 2), I(62, 5), R(51, 2.0), S(52, "not a number")}));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->fill);
    EXPECT_TRUE(s->joints);
    EXPECT_EQ(s->elements, (std::vector<MLineElement>{MLineElement{0.0}}));
    // The angle 2 is raised to 10. The text in group 52 reads as 0 and is raised to 10 as well. 10
    // * kHalfPi / 90 is 10 degrees in radians.
    EXPECT_NEAR(s->startCaps.angle, 10.0 * kHalfPi / 90.0, 1e-12);
    EXPECT_NEAR(s->endCaps.angle, 10.0 * kHalfPi / 90.0, 1e-12);

    // A linetype before any element is passed over; the other groups keep
    // their defaults without a marker too.
    s = dxf_mline::read_style(Tags{S(6, "Dashed"), S(2, "Bare"), R(49, 1e13), R(49, 2.0)});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Bare");
    EXPECT_EQ(s->elements, (std::vector<MLineElement>{MLineElement{2.0}}));
    // An exact comparison works here because the angle is the untouched default and never went
    // through degrees.
    EXPECT_EQ(s->startCaps.angle, kHalfPi);

    // A style with a blank name could never be looked up, so the whole record gives no result. A
    // record with no name group at all is a different case, tested next.
    for (const char* blank : {"", "  \t"}) {
        SCOPED_TRACE(std::string("blank name '") + blank + "'");
        EXPECT_FALSE(dxf_mline::read_style(style_record({S(2, blank), R(49, 0.0)})));
    }
    // Without a name group the style keeps the default's name.
    s = dxf_mline::read_style(style_record({R(49, 0.0)}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "STANDARD");
}

TEST(DxfMlineReadStyle, ElementsStopAtSixteen) {
    Tags body{S(2, "Many")};
    // Element k gets the offset k and the colour k + 1, so the two can be followed separately when
    // the last one is refused.
    for (int k = 0; k < 17; ++k) append(body, {R(49, static_cast<double>(k)), I(62, k + 1)});
    const auto s = dxf_mline::read_style(style_record(body));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->elements.size(), dxf_mline::kMaxStyleElements);
    // The 17th element is refused; its colour goes to the last one kept.
    EXPECT_EQ(s->elements.front(), (MLineElement{15.0, Color::Index{17}, "ByLayer"}));
    EXPECT_EQ(s->elements.back(), (MLineElement{0.0, Color::Index{1}, "ByLayer"}));
}

// ---- resolve ----------------------------------------------------------------

MLineStyle style_with(std::string name, std::vector<double> offsets) {
    MLineStyle s;
    s.name = std::move(name);
    // A new style already holds the two default elements, which must go before the given ones are
    // added.
    s.elements.clear();
    for (double o : offsets) s.elements.push_back(MLineElement{o});
    return s;
}

Tags style_groups(const std::string& name, const std::vector<double>& offsets,
                    const std::string& description = "") {
    // The groups of a style with elements by layer in both colour and linetype, so a style read
    // from them equals one built by style_with when the name and description match.
    Tags body{S(2, name), S(3, description), I(71, static_cast<std::int64_t>(offsets.size()))};
    for (double o : offsets) append(body, {R(49, o), I(62, 256), S(6, "BYLAYER")});
    return style_record(body);
}

const MLine& mline_at(const zendral_model::EntityStore& store, std::uint64_t handle) {
    // A missing entity, or one of another kind, is recorded as a failure, and an empty multiline
    // is returned in its place. A fatal assertion cannot be used in a function that returns a
    // value, and the caller can go on without a null check. The static lets the returned reference
    // outlive the call.
    const zendral_model::EntityPtr* e = store.get(Handle{handle});
    EXPECT_NE(e, nullptr) << handle;
    static const MLine none;
    if (e == nullptr) return none;
    const MLine* ml = (*e)->kind.get<MLine>();
    EXPECT_NE(ml, nullptr) << handle;
    return ml ? *ml : none;
}

TEST(DxfMlineResolve, StylesMergeByNameAndMultilinesBindByTrimmedName) {
    // The bare drawing already holds STANDARD as its first style, which is why the counts below
    // are one more than the styles added here.
    Drawing d = Drawing::bare();
    d.mline_styles.push_back(style_with("Walls", {1.0, -1.0}));
    d.mline_styles.push_back(style_with("Kerb", {0.0}));

    // Records' own copies: two elements, none of them the style's.
    MLineStyle own = style_with("x", {3.0, 2.0});
    // A multiline takes over a style when the trimmed names match, ignoring case, and the element
    // counts agree. The second one has one element against the two of the style. Binding it anyway
    // would leave its breaks, which name elements by number, pointing at the wrong set.
    d.model.push(mline_entity(0x30, with_style(" walls\t", own)));         // bound
    d.model.push(mline_entity(0x31, with_style("WALLS", style_with("x", {3.0})))); // count differs
    d.model.push(mline_entity(0x32, with_style("Missing", own)));          // no such style
    d.model.push(mline_entity(0x33, with_style("road", own)));             // a style the file adds

    const std::vector<Tags> records{
        style_groups("WALLS", {0.5, 0.0}, "replaced"),
        style_groups("Road", {0.25, -0.25}),
        style_groups("  ", {1.0}), // dropped
    };
    // The styles are merged first and the multilines bound after, so 0x33 can find "Road", which
    // exists only in the records.
    dxf_mline::resolve(records, d);

    ASSERT_EQ(d.mline_styles.size(), 4u);
    EXPECT_EQ(d.mline_styles[0].name, "STANDARD");
    // A record with a known name replaces the style where it stands, so the positions of the
    // styles around it do not change.
    EXPECT_EQ(d.mline_styles[1].name, "WALLS"); // in the place of "Walls"
    EXPECT_EQ(d.mline_styles[1].description, "replaced");
    EXPECT_EQ(d.mline_styles[2].name, "Kerb");
    EXPECT_EQ(d.mline_styles[3].name, "Road");
    // The index follows the new list.
    EXPECT_EQ(d.mline_styles.find("road"), &d.mline_styles.records()[3]);

    // The whole definition is replaced by the style's, while the name on the multiline keeps its
    // case and spaces.
    EXPECT_EQ(mline_at(d.model, 0x30).def, d.mline_styles[1]);
    EXPECT_EQ(mline_at(d.model, 0x30).style, " walls\t");
    EXPECT_EQ(offsets_of(mline_at(d.model, 0x31).def), (std::vector<double>{3.0}));
    EXPECT_EQ(mline_at(d.model, 0x32).def, own);
    EXPECT_EQ(mline_at(d.model, 0x33).def, d.mline_styles[3]);
}

TEST(DxfMlineResolve, NamesComparedUntrimmedWhenMergingLaterWinsWhenBinding) {
    Drawing d = Drawing::bare();
    // One element in each style and in the multiline, so the element count does not get in the way
    // of either match.
    d.mline_styles.push_back(style_with("Walls", {1.0}));
    d.model.push(mline_entity(0x30, with_style("WALLS", style_with("x", {3.0}))));
    // " Walls " is no "Walls" when merging: it joins the list, and being
    // later under the same trimmed key it is the one multilines take.
    dxf_mline::resolve({style_groups(" Walls ", {2.0})}, d);
    ASSERT_EQ(d.mline_styles.size(), 3u);
    EXPECT_EQ(d.mline_styles[1].name, "Walls");
    EXPECT_EQ(d.mline_styles[2].name, " Walls ");
    EXPECT_EQ(mline_at(d.model, 0x30).def, d.mline_styles[2]);
}

TEST(DxfMlineResolve, EverySpaceIsBoundAndUntouchedBlocksStayShared) {
    Drawing d = Drawing::bare();
    // The style has the same number of elements as `own` but other offsets, so a bound multiline
    // can be told from one that was passed over.
    d.mline_styles = {style_with("STANDARD", {0.5, -0.5})};
    const MLineStyle own = style_with("x", {1.0, 0.0});

    d.layouts[0].entities.push(mline_entity(0x40, with_style("Standard", own)));
    auto with_mline = std::make_shared<zendral_model::Block>();
    with_mline->name = "WithMline";
    with_mline->entities.push(mline_entity(0x50, with_style("standard", own)));
    with_mline->entities.push(test::make(zendral_model::Line{}));
    auto without = std::make_shared<zendral_model::Block>();
    without->name = "Without";
    without->entities.push(test::make(zendral_model::Line{}));
    d.blocks["WithMline"] = with_mline;
    d.blocks["Without"] = without;
    // Copying the drawing shares its blocks and entities instead of cloning them. Resolving must
    // replace what it changes and never write through the shared data, or this copy would change
    // as well.
    const Drawing before = d;

    // No records are given: the multilines are still bound to the styles the drawing already has.
    dxf_mline::resolve({}, d);

    EXPECT_EQ(mline_at(d.layouts[0].entities, 0x40).def, d.mline_styles[0]);
    EXPECT_EQ(mline_at(d.blocks.at("WithMline")->entities, 0x50).def, d.mline_styles[0]);
    // The block with a multiline is replaced by a changed copy, so its pointer differs. The one
    // without keeps its pointer, which spares copying blocks that need no change.
    EXPECT_NE(d.blocks.at("WithMline"), with_mline);
    EXPECT_EQ(d.blocks.at("Without"), without);
    // The copy taken before keeps the multilines as they were.
    EXPECT_EQ(mline_at(before.blocks.at("WithMline")->entities, 0x50).def, own);
    EXPECT_EQ(mline_at(before.layouts[0].entities, 0x40).def, own);
}

// Only the chunk that holds a multiline to change is copied; multilines
// that already carry their style change nothing.
TEST(DxfMlineResolve, ChunksWithoutChangesStayShared) {
    Drawing d = Drawing::bare();
    // Enough lines to fill more than one chunk, which the size check below confirms. With a single
    // chunk the test would prove nothing.
    for (std::uint64_t h = 0x100; h < 0x100 + 3000; ++h) {
        zendral_model::Entity line = test::make(zendral_model::Line{});
        line.handle = Handle{h};
        d.model.push(std::move(line));
    }
    // This multiline already equals its style and must not count as a change. The next one has
    // other offsets and does.
    d.model.push(mline_entity(0x5000, with_style("STANDARD", MLineStyle::default_style())));
    d.model.push(mline_entity(0x5001, with_style("STANDARD", style_with("x", {1.0, 0.0}))));
    const Drawing before = d;
    dxf_mline::resolve({}, d);
    EXPECT_EQ(mline_at(d.model, 0x5001).def, MLineStyle::default_style());
    // The slices hold the address of each chunk, so equal addresses at the same place mean that
    // the chunk is still shared by both drawings.
    const auto a = before.model.chunk_slices();
    const auto b = d.model.chunk_slices();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 1u);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < a.size(); ++i) copied += a[i].first != b[i].first ? 1 : 0;
    EXPECT_EQ(copied, 1u);
    EXPECT_NE(a.back().first, b.back().first); // the chunk of the multilines
}

// ---- through the reader -----------------------------------------------------

// A file of the given sections, read.
Drawing read_file_of(const Tags& objects_body, const Tags& entities_body) {
    // The entities come before the objects, so the multilines are met before the styles they name.
    // Binding therefore has to wait until the whole file is read.
    Tags all;
    const auto section = [&](const char* name, const Tags& body) {
        append(all, {S(0, "SECTION"), S(2, name)});
        append(all, body);
        all.push_back(S(0, "ENDSEC"));
    };
    section("ENTITIES", entities_body);
    section("OBJECTS", objects_body);
    all.push_back(S(0, "EOF"));
    auto r = dxf_read::read(zendral_dxf::write_ascii_as(all, true));
    EXPECT_TRUE(r);
    // A failed read is already recorded by the check above. The bare drawing lets the test go on
    // to its own checks.
    return r ? std::move(*r) : Drawing::bare();
}

Tags objects_with_styles(const std::vector<Tags>& styles) {
    // The root dictionary "C" names the style dictionary "17". The handles in that dictionary's
    // entries match no record, because style_record gives every style the handle "18". The tests
    // still find the styles, so they are collected as MLINESTYLE records and not by following the
    // entries.
    Tags body{S(0, "DICTIONARY"), S(5, "C"), S(100, "AcDbDictionary"),
                S(3, "ACAD_MLINESTYLE"), S(350, "17")};
    append(body, {S(0, "DICTIONARY"), S(5, "17"), S(330, "C"), S(100, "AcDbDictionary")});
    for (std::size_t k = 0; k < styles.size(); ++k)
        append(body, {S(3, "S" + std::to_string(k)), S(350, std::to_string(0x1000 + k))});
    for (const Tags& s : styles) {
        body.push_back(S(0, "MLINESTYLE"));
        append(body, s);
    }
    return body;
}

// A whole MLINE record; by default a straight multiline of two elements.
Tags mline_entity_groups(const std::string& handle, const std::string& style,
                           Tags vertices = {}) {
    Tags g{S(0, "MLINE"), S(5, handle), S(330, "1F"), S(100, "AcDbEntity"), S(8, "Walls"),
             S(100, "AcDbMline"), S(2, style), R(40, 1.0), I(70, 0), I(71, 1)};
    // The default elements lie at 0.0 and -1.0. They match the two elements of the usual styles in
    // number but not in place, so the offsets show whether the multiline was bound to a style or
    // kept its own copy.
    if (vertices.empty()) {
        vertices = raw_vertex({0, 0}, {1, 0}, {0, 1}, {{0.0, 0.0}, {-1.0, 0.0}});
        append(vertices, raw_vertex({5, 0}, {1, 0}, {0, 1}, {{0.0, 0.0}, {-1.0, 0.0}}));
    }
    append(g, vertices);
    return g;
}

// Equal styles, the cap angles (through degrees and back) to the last bits.
void expect_same_style(const MLineStyle& a, const MLineStyle& b) {
    EXPECT_NEAR(a.startCaps.angle, b.startCaps.angle, 1e-12);
    EXPECT_NEAR(a.endCaps.angle, b.endCaps.angle, 1e-12);
    // The angles were compared with a tolerance above. Copying them over lets the exact comparison
    // cover all the other fields, including any added to the style later.
    MLineStyle same_angles = b;
    same_angles.startCaps.angle = a.startCaps.angle;
    same_angles.endCaps.angle = a.endCaps.angle;
    EXPECT_EQ(a, same_angles);
}

TEST(DxfMlineFile, MultilinesReadAsEntitiesBoundToTheFilesStyles) {
    const Drawing d = read_file_of(
        objects_with_styles({style_groups("Walls", {0.5, -0.5}, "from the file")}),
        cat(mline_entity_groups("2A", " walls "), mline_entity_groups("2B", "Unknown")));
    const MLine& walls = mline_at(d.model, 0x2A);
    EXPECT_EQ(walls.style, " walls ");
    ASSERT_NE(d.mline_styles.find("Walls"), nullptr);
    // The style has its elements at 0.5 and -0.5 and the record had 0.0 and -1.0, so equality
    // proves that the binding took place within the ordinary read.
    EXPECT_EQ(walls.def, *d.mline_styles.find("Walls"));
    EXPECT_EQ(walls.def.description, "from the file");
    // The layer stands in the entity part, ahead of the marker, and must still reach the common
    // fields.
    EXPECT_EQ((*d.model.get(Handle{0x2A}))->common.layer, "Walls");
    // A style the file lacks: the copy of the record stays.
    const MLine& unknown = mline_at(d.model, 0x2B);
    EXPECT_EQ(unknown.def.name, "Unknown");
    EXPECT_EQ(offsets_of(unknown.def), (std::vector<double>{0.0, -1.0}));
}

TEST(DxfMlineFile, StyleRecordsStopAtTenThousand) {
    std::vector<Tags> styles;
    // The loop includes the limit itself, so it makes one record too many, S0 to S10000.
    for (std::size_t k = 0; k <= dxf_mline::kMaxStyleRecords; ++k)
        styles.push_back(style_groups("S" + std::to_string(k), {0.0}));
    const Tags body = objects_with_styles(styles);

    // The scan keeps the first 10,000 records only.
    dxf_read::Objects objects;
    std::vector<dxf_read::LayoutRecord> layouts;
    Tags section_body = body;
    dxf_read::objects_section(section_body, objects, layouts);
    EXPECT_EQ(objects.mline_styles.size(), dxf_mline::kMaxStyleRecords);

    const Drawing d = read_file_of(body, {});
    // No record is named STANDARD, so that style stays next to the 10,000 read from the file.
    EXPECT_EQ(d.mline_styles.size(), dxf_mline::kMaxStyleRecords + 1); // and STANDARD
    EXPECT_NE(d.mline_styles.find("S9999"), nullptr);
    EXPECT_EQ(d.mline_styles.find("S10000"), nullptr);
}

// Read, written and read again: the multilines and the styles come back.
TEST(DxfMlineFile, DrawingReadWrittenAndReadAgainIsEqual) {
    // The flags are fill, joints, start line and end outer arc. The angles 60 and 120 differ from
    // the default 90 and from each other, so a lost or swapped angle shows.
    Tags pipe = style_record({S(2, "Pipe"), I(70, 1 + 2 + 16 + 1024), S(3, "pipe"), I(62, 5),
                                R(51, 60.0), R(52, 120.0), I(71, 3), R(49, 1.0), I(62, 1),
                                S(6, "BYBLOCK"), R(49, 0.0), I(62, 0), S(6, "BYLAYER"),
                                R(49, -1.0), I(62, 256), S(6, "Continuous")});
    // The first vertex has a gap inside element 0 and a late start on element 1. Element 0 is 3
    // long on this segment, since the corner at (4, 0) shortens the inner side, so the gap from 1
    // to 2 lies within it and is written back whole.
    Tags corner =
        raw_vertex({0, 0}, {1, 0}, {0, 1}, {{1.0, 0.0, 1.0, 2.0}, {0.0, 0.5}, {-1.0, 0.0}});
    append(corner, raw_vertex({4, 0}, {0, 1}, {-1, 1}, {{1.0, 0.0}, {0.0, 0.0}, {-1.0, 0.0}}));
    append(corner, raw_vertex({4, 4}, {0, 1}, {-1, 0}, {{1.0, 0.0}, {0.0, 0.0}, {-1.0, 0.0}}));
    const Drawing first =
        read_file_of(objects_with_styles({pipe}), cat(mline_entity_groups("2A", "STANDARD"),
                                                      mline_entity_groups("2C", "Pipe", corner)));
    ASSERT_EQ(first.model.size(), 2u);
    // Checks that "Pipe" was bound before the file is written. Otherwise the round trip would
    // compare the record's own copies and say nothing about the style.
    ASSERT_EQ(mline_at(first.model, 0x2C).def, *first.mline_styles.find("Pipe"));
    EXPECT_EQ(mline_at(first.model, 0x2C).vertices[0].cuts,
              (std::vector<MLineCut>{{0, 1.0, 2.0}, {1, 0.0, 0.5}}));

    auto again = dxf_read::read(zendral_dxf::write_ascii_as(
        dxf_write::tags_for(first, zendral_dxf::Version::R2018, zendral_dxf::Version::R2018),
        true));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->mline_styles.size(), first.mline_styles.size());
    // Styles are compared by position, so their order in the drawing must survive as well.
    for (std::size_t i = 0; i < first.mline_styles.size(); ++i)
        expect_same_style(again->mline_styles.records()[i], first.mline_styles.records()[i]);
    for (const std::uint64_t h : {0x2Au, 0x2Cu}) {
        SCOPED_TRACE(h);
        const MLine& a = mline_at(first.model, h);
        const MLine& b = mline_at(again->model, h);
        expect_same_style(b.def, a.def);
        EXPECT_EQ(b.style, a.style);
        ASSERT_EQ(b.vertices.size(), a.vertices.size());
        for (std::size_t v = 0; v < a.vertices.size(); ++v) {
            EXPECT_EQ(b.vertices[v].p, a.vertices[v].p);
            // The two break lists must be equally long before the inner loop may index both.
            ASSERT_EQ(b.vertices[v].cuts.size(), a.vertices[v].cuts.size()) << v;
            for (std::size_t k = 0; k < a.vertices[v].cuts.size(); ++k) {
                EXPECT_EQ(b.vertices[v].cuts[k].element, a.vertices[v].cuts[k].element);
                EXPECT_NEAR(b.vertices[v].cuts[k].start, a.vertices[v].cuts[k].start, 1e-9);
                EXPECT_NEAR(b.vertices[v].cuts[k].end, a.vertices[v].cuts[k].end, 1e-9);
            }
        }
    }
}

// The sample drawing in two releases: three multilines of the file's
// "STANDARD" style, one with a gap in an element, one without start caps.
TEST(DxfMlineFile, SampleDrawingsHoldTheirMultilines) {
    const std::filesystem::path dir = test::corpus_dir();
    int seen = 0;
    for (const char* name : {"sample_AC1032_ascii.dxf", "sample_AC1015_ascii.dxf",
                             "sample_AC1018_binary.dxf"}) {
        SCOPED_TRACE(name);
        // The sample files may be absent, so each one is tried only if it exists. When none does,
        // the test is reported as skipped at the end rather than as passed.
        if (!std::filesystem::exists(dir / name)) continue;
        ++seen;
        const std::optional<Drawing> d = test::read_file(dir / name);
        ASSERT_TRUE(d);
        const MLineStyle* standard = d->mline_styles.find("STANDARD");
        ASSERT_NE(standard, nullptr);
        // The file's own definition, which each multiline below must carry in full.
        EXPECT_EQ(offsets_of(*standard), (std::vector<double>{0.5, -0.5}));

        std::size_t mlines = 0;
        for (const auto& e : d->model) {
            if (const MLine* ml = e->kind.get<MLine>()) {
                ++mlines;
                EXPECT_EQ(ml->style, "STANDARD");
                EXPECT_EQ(ml->def, *standard);
            }
            // An MLINE the reader could not handle would be kept as an unknown entity, and the
            // count alone would not say why a multiline is missing.
            EXPECT_FALSE(e->kind.get<zendral_model::Unknown>() &&
                         e->kind.get<zendral_model::Unknown>()->dxf_type == "MLINE");
        }
        EXPECT_EQ(mlines, 3u);

        const MLine& first = mline_at(d->model, 0x38B);
        EXPECT_EQ(first.vertices.size(), 8u);
        EXPECT_EQ(first.scale, 1.5);
        EXPECT_EQ(first.justification, MLineJust::zero);
        EXPECT_FALSE(first.closed);
        EXPECT_NEAR(first.vertices[0].p.x, 137.8286153379725, 1e-12);
        EXPECT_NEAR(first.vertices[7].p.y, 26.68265009051197, 1e-12);

        const MLine& gap = mline_at(d->model, 0x3A5);
        ASSERT_EQ(gap.vertices.size(), 2u);
        ASSERT_EQ(gap.vertices[0].cuts.size(), 1u);
        // The gap lies in the second element and has to end up there, which checks the numbering
        // of the parameter lists against real data.
        EXPECT_EQ(gap.vertices[0].cuts[0].element, 1u);
        EXPECT_NEAR(gap.vertices[0].cuts[0].start, 3.462782889180424, 1e-12);
        EXPECT_NEAR(gap.vertices[0].cuts[0].end, 5.060990376494465, 1e-12);

        const MLine& capless = mline_at(d->model, 0x3A6);
        EXPECT_TRUE(capless.noStartCaps);
        EXPECT_FALSE(capless.noEndCaps);
        EXPECT_EQ(capless.justification, MLineJust::zero);
    }
    if (seen == 0) GTEST_SKIP() << "no sample drawings in " << dir;
}

} // namespace
} // namespace zendral_io
