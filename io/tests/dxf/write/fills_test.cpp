// The entity records of hatches, solids, traces, 3D faces, regions,
// viewports, images, wipeouts, tables and tolerances, checked as the exact
// group lists they append, and read back through the reader's own record
// functions where the reader knows the kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/ext/write.hpp"
#include "dxf/image.hpp"
#include "dxf/read/acad_table.hpp"
#include "dxf/region.hpp"
#include "dxf/table.hpp"
#include "dxf/write/records.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_io/dxf_entity.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::W;
using test::cat;
using test::expect_groups;
using zendral_color::Color;
using zendral_color::Rgb;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using zendral_geom::kPi;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

// Handle of the record that owns the entities. The write helper passes it to the writer and head()
// expects it back as group 330, so the two must use the same value.
constexpr std::string_view kOwner = "1F";

// Sets only the handle and the payload, so the common properties keep their defaults. That is why
// head() can expect layer "0" and no colour group for entities made here.
template <class T>
Entity make(std::uint64_t handle, T payload) {
    Entity e;
    e.handle = Handle{handle};
    e.kind.v = std::move(payload);
    return e;
}

// The record of `e` through the overload of its payload kind.
template <class T>
Tags write(W& w, const Drawing& d, const Entity& e, const Ctx& ctx, bool paper = false) {
    // EXPECT rather than ASSERT, because the gtest ASSERT macros need a function that returns
    // void. T must be the kind that make() stored in the entity.
    const T* payload = e.kind.get<T>();
    EXPECT_NE(payload, nullptr);
    dxf_write::record(w, d, e, *payload, kOwner, paper, ctx);
    // This is a copy of everything `w` has collected, not just the last record. A test that writes
    // twice through the same W must clear w.tags in between or use a fresh W.
    return w.tags;
}

// 0 type and the common groups of an entity with default properties.
Tags head(const char* type, const char* handle, const char* subclass, bool paper = false) {
    // The head is 6 groups long in model space and 7 with the paper flag, which puts 67 before the
    // layer. Tests that skip a fixed number of groups (15 for a hatch, 7 for a viewport) count on
    // these lengths.
    Tags g{S(0, type), S(5, handle), S(330, std::string(kOwner)), S(100, "AcDbEntity")};
    if (paper) g.push_back(I(67, 1));
    g.push_back(S(8, "0"));
    g.push_back(S(100, subclass));
    return g;
}

// The three coordinates share a last digit: code 11 gives 11, 21 and 31 for x, y and z.
Tags point(std::int32_t code, Vec3 p) {
    return {R(code, p.x), R(code + 10, p.y), R(code + 20, p.z)};
}

// The groups from the first one equal to `marker` on; empty when none is.
Tags from(const Tags& g, const Tag& marker) {
    // The marker has to match in code and value, so a wrong value gives the same empty result as a
    // missing group, and the comparison that follows then fails.
    const auto it = std::find(g.begin(), g.end(), marker);
    return Tags(it, g.end());
}

// The groups after the code-0 group, as the reader's record functions take
// them.
dxf_read::EntityParts read_back(const Tags& record) {
    EXPECT_FALSE(record.empty());
    // The type name is taken from the code-0 group and the rest is passed without it. The result
    // is empty for records that stand for no entity of their own, which the region and viewport
    // tests check by calling the reader directly.
    const std::optional<dxf_read::EntityParts> parts =
        dxf_read::entity(record.front().str(), Tags(record.begin() + 1, record.end()));
    EXPECT_TRUE(parts.has_value());
    // Default parts stand in after a failed read, since the function must return something. The
    // failure itself is already recorded by the line above.
    return parts ? *parts : dxf_read::EntityParts{};
}

// Splits a group list into records at each code-0 group.
std::vector<Tags> split_records(const Tags& g) {
    // The list must begin with a code-0 group: that group opens the first record, and out.back()
    // needs a record to exist. An empty list gives no records.
    std::vector<Tags> out;
    for (const Tag& t : g) {
        if (t.code == 0) out.emplace_back();
        out.back().push_back(t);
    }
    return out;
}

// ---- HATCH ------------------------------------------------------------------

zendral_model::HatchLoop loop(std::vector<PolyVertex> vertices, bool outer,
                            std::vector<Handle> sources = {}) {
    // The braces fill the members in order: vertices, outer flag, source handles. Without sources
    // the loop has no boundary entities to link to.
    return {std::move(vertices), outer, std::move(sources)};
}

// The bulge belongs to the segment that starts at this vertex: 0 is a straight line and 1.0 a half
// circle. The two members after it stay 0.
PolyVertex v(double x, double y, double bulge = 0.0) {
    return {{x, y}, bulge, 0.0, 0.0};
}

// Shared by the exact-groups test and the read-back test. Scale, angle, origin, elevation and
// style all differ from the neutral values, so a step left out by the writer or the reader changes
// some number.
zendral_model::Hatch pattern_hatch() {
    zendral_model::Hatch h;
    h.pattern = "USER";
    h.loops = {
        loop({v(0, 0), v(10, 0), v(10, 5)}, true, {Handle{0x30}, Handle{0x31}, Handle{0x32}}),
        loop({v(2, 1), v(4, 1, 1.0), v(3, 2)}, false)};
    h.scale = 2.0;
    h.angle = kPi / 2;
    h.associative = true;
    h.style = 1;
    h.elevation = 3.0;
    h.origin = {5.0, 0.0};
    // The line angle is in degrees, while h.angle is in radians. The second pair is the line's
    // base point, the third its offset measured along the line's own direction, and the last list
    // holds the dashes, with gaps negative.
    h.patternLines = {{45.0, {1.0, 0.0}, {0.0, 0.125}, {0.5, -0.25}}};
    return h;
}

TEST(DxfWriteFills, HatchWithLoopsPatternAndOrigin) {
    const Drawing d = Drawing::bare();
    const Entity e = make(0x40, pattern_hatch());
    W w;
    // The first source lists the hatch among its reactors, the second lists
    // another record, the third lists nothing.
    w.reactors[Handle{0x30}] = {"12", "40"};
    // A source is linked only when its reactor list names the hatch handle, here "40", at any
    // position. So of the three sources of the outer loop only 30 is written, and its group 97 is
    // 1 instead of 3.
    w.reactors[Handle{0x31}] = {"99"};
    // Group 92 is 3 for the outer loop and 2 for the inner one. The line family starts from angle
    // 45, base (1, 0), offset (0, 0.125). Its angle becomes 45 + 90 = 135. The base is scaled to
    // (2, 0), turned to (0, 2) and moved by the origin to (5, 2). The offset is scaled to 0.25 and
    // turned by 135 degrees, giving -0.25 * sqrt(0.5) in both directions. The dashes double to 1.0
    // and -0.5. The closing 1000 is the place of the background colour, empty here.
    const Tags expected =
        cat(head("HATCH", "40", "AcDbHatch"),
            {R(10, 0.0), R(20, 0.0), R(30, 3.0), R(210, 0.0), R(220, 0.0), R(230, 1.0),
             S(2, "USER"), I(70, 0), I(71, 1), I(91, 2),
             // Outer loop without bulges: 10/20 pairs only; one linked source.
             I(92, 3), I(72, 0), I(73, 1), I(93, 3), R(10, 0.0), R(20, 0.0), R(10, 10.0),
             R(20, 0.0), R(10, 10.0), R(20, 5.0), I(97, 1), S(330, "30"),
             // One bulge makes every vertex carry 42.
             I(92, 2), I(72, 1), I(73, 1), I(93, 3), R(10, 2.0), R(20, 1.0), R(42, 0.0), R(10, 4.0),
             R(20, 1.0), R(42, 1.0), R(10, 3.0), R(20, 2.0), R(42, 0.0), I(97, 0), I(75, 1),
             I(76, 1), R(52, 90.0), R(41, 2.0), I(77, 0), I(78, 1),
             // The line family turned by the hatch angle, scaled and moved to the origin.
             R(53, 135.0), R(43, 5.0), R(44, 2.0), R(45, -0.25 * std::sqrt(0.5)),
             R(46, -0.25 * std::sqrt(0.5)), I(79, 2), R(49, 1.0), R(49, -0.5), I(98, 0),
             S(1001, "ZENDRAL"), S(1000, "HATCH"), R(1011, 5.0), R(1021, 0.0), R(1031, 0.0),
             S(1000, "")});
    expect_groups(write<zendral_model::Hatch>(w, d, e, Ctx{}), expected);
}

TEST(DxfWriteFills, HatchReadsBack) {
    const Drawing d = Drawing::bare();
    zendral_model::Hatch h = pattern_hatch();
    // The background travels as a colour name in the extended data, after the hatch origin, so
    // this also checks that the name is turned back into the same palette index.
    h.background = Color::Index{3};
    const Entity e = make(0x40, h);
    W w;
    w.reactors[Handle{0x30}] = {"40"};
    const Tags g = write<zendral_model::Hatch>(w, d, e, Ctx{});

    const auto [common, kind] = read_back(g);
    const zendral_model::Hatch* back = kind.get<zendral_model::Hatch>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pattern, "USER");
    EXPECT_FALSE(back->solid);
    EXPECT_TRUE(back->associative);
    EXPECT_EQ(back->style, 1);
    EXPECT_DOUBLE_EQ(back->elevation, 3.0);
    // Compared with a tolerance because the angle goes through degrees on its way out and back.
    // The scale is stored as it is and must match exactly.
    EXPECT_NEAR(back->angle, kPi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(back->scale, 2.0);
    EXPECT_EQ(back->origin, (Vec2{5.0, 0.0}));
    EXPECT_EQ(back->background, std::optional<Color>(Color::Index{3}));
    ASSERT_EQ(back->loops.size(), 2u);
    // Vertices and the outer flag are compared one by one rather than whole loops: h names three
    // sources for the first loop, but just the one that lists the hatch is written.
    EXPECT_EQ(back->loops[0].vertices, h.loops[0].vertices);
    EXPECT_EQ(back->loops[1].vertices, h.loops[1].vertices);
    EXPECT_TRUE(back->loops[0].outer);
    EXPECT_FALSE(back->loops[1].outer);
    ASSERT_EQ(back->patternLines.size(), 1u);
    // The reader must undo the writer's steps in reverse. The written base (5, 2) loses the origin
    // and becomes (0, 2), is turned back by 90 degrees to (2, 0) and divided by 2 to give (1, 0).
    // The angle returns as 135 - 90 = 45.
    const zendral_model::PatternLine& line = back->patternLines[0];
    EXPECT_NEAR(line.angle, 45.0, 1e-9);
    EXPECT_NEAR(line.origin[0], 1.0, 1e-9);
    EXPECT_NEAR(line.origin[1], 0.0, 1e-9);
    EXPECT_NEAR(line.delta[0], 0.0, 1e-9);
    EXPECT_NEAR(line.delta[1], 0.125, 1e-9);
    ASSERT_EQ(line.dashes.size(), 2u);
    EXPECT_NEAR(line.dashes[0], 0.5, 1e-9);
    EXPECT_NEAR(line.dashes[1], -0.25, 1e-9);
}

TEST(DxfWriteFills, HatchPatternSectionAndSources) {
    struct Case {
        const char* label;
        zendral_model::Hatch hatch;
        Tags tail; // from 91 on
    };
    zendral_model::Hatch solid;
    solid.pattern = "SOLID";
    solid.solid = true;
    // An unknown pattern name is no error: the name is kept, the line count in 78 is 0, and angle
    // and scale are still written.
    zendral_model::Hatch unknown;
    unknown.pattern = "NOSUCHPATTERN";
    unknown.scale = 1.5;
    // Not associative: a source is not written even when it lists the hatch.
    zendral_model::Hatch loose;
    // Handle 30 does list the hatch in the reactors set up below, so the missing link in this case
    // comes from the associative flag alone.
    loose.pattern = "SOLID";
    loose.solid = true;
    loose.loops = {loop({v(0, 0), v(1, 0), v(1, 1)}, true, {Handle{0x30}})};
    // Associative, but the boundary does not know the hatch.
    zendral_model::Hatch one_sided = loose;
    // The copy turns the flag on and switches to source 31, whose reactors name 41 and not 40.
    // Both conditions for a link are thus tested apart from each other.
    one_sided.associative = true;
    one_sided.loops[0].sources = {Handle{0x31}};

    // The loop shared by the last two cases. Its closing 97 with value 0 is the point of them: no
    // source is linked.
    const Tags triangle{I(92, 3),   I(72, 0),   I(73, 1),   I(93, 3),   R(10, 0.0), R(20, 0.0),
                          R(10, 1.0), R(20, 0.0), R(10, 1.0), R(20, 1.0), I(97, 0)};
    const Case cases[] = {
        {"solid: from 76 straight to 98", solid, {I(91, 0), I(75, 0), I(76, 1), I(98, 0)}},
        {"a pattern that is not built in writes no lines",
         unknown,
         {I(91, 0), I(75, 0), I(76, 1), R(52, 0.0), R(41, 1.5), I(77, 0), I(78, 0), I(98, 0)}},
        {"not associative", loose, cat(cat({I(91, 1)}, triangle), {I(75, 0), I(76, 1), I(98, 0)})},
        {"associative, boundary unaware", one_sided,
         cat(cat({I(91, 1)}, triangle), {I(75, 0), I(76, 1), I(98, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        W w;
        w.reactors[Handle{0x30}] = {"40"};
        w.reactors[Handle{0x31}] = {"41"};
        const Tags g = write<zendral_model::Hatch>(w, Drawing::bare(), make(0x40, c.hatch), Ctx{});
        // Before 91: the head, 10, 210, 2, 70 and 71.
        ASSERT_EQ(g.size(), 15u + c.tail.size());
        // 15 is 6 for the head, 3 each for 10/20/30 and 210/220/230, and one each for 2, 70 and
        // 71. The size check has to stop the test first, as the iterator would pass the end of a
        // shorter list. Group 71 lies before the tail and is not compared here.
        expect_groups(Tags(g.begin() + 15, g.end()), c.tail);
    }
}

// The groups from 52 (the hatch angle) through 98.
Tags pattern_section(const Tags& g) {
    // A list without group 52, such as that of a solid fill, gives an empty section, because the
    // second search then starts at the end as well.
    const auto first = std::find_if(g.begin(), g.end(), [](const Tag& t) { return t.code == 52; });
    const auto last = std::find(first, g.end(), I(98, 0));
    // The 98 group is part of the section. If it is missing, everything up to the end is returned,
    // so the comparison shows the surplus.
    return Tags(first, last == g.end() ? last : last + 1);
}

// When a hatch brings no lines, the writer looks its name up among the built-in patterns and
// writes those lines with the hatch's scale, angle and origin applied.
TEST(DxfWriteFills, HatchWithoutOwnLinesWritesItsBuiltInPattern) {
    // An offset (0, d) along a line at angle a becomes (-d * sin a, d * cos a) in the drawing.
    // These constants serve lines at 45 and 75 degrees.
    const double r45 = std::sqrt(0.5);
    const double c75 = std::cos(75.0 * kPi / 180.0);
    const double s75 = std::sin(75.0 * kPi / 180.0);
    struct Case {
        const char* label;
        const char* pattern;
        double scale;
        double angle; // radians
        Vec2 origin;
        std::vector<zendral_model::PatternLine> own;
        bool metric;
        Tags section;
    };
    // ANSI31 is one family at 45 degrees with spacing 0.125. At scale 2 and turned by 30 degrees
    // it lies at 75 degrees with spacing 0.25, so the offset is (-0.25 * s75, 0.25 * c75) and the
    // base is the hatch origin (1, 2). In a metric drawing the spacing is 0.125 * 25.4 = 3.175.
    // The second family of ANSI33 has its own base and dashes, so both must be carried along.
    const Case cases[] = {
        {"ANSI31 at scale 2, turned 30 degrees and moved",
         "ANSI31",
         2.0,
         kPi / 6,
         {1.0, 2.0},
         {},
         false,
         {R(52, 30.0), R(41, 2.0), I(77, 0), I(78, 1), R(53, 75.0), R(43, 1.0), R(44, 2.0),
          R(45, -0.25 * s75), R(46, 0.25 * c75), I(79, 0), I(98, 0)}},
        {"two families with dashes, name in lower case",
         "ansi33",
         1.0,
         0.0,
         {},
         {},
         false,
         {R(52, 0.0), R(41, 1.0), I(77, 0), I(78, 2), R(53, 45.0), R(43, 0.0), R(44, 0.0),
          R(45, -0.25 * r45), R(46, 0.25 * r45), I(79, 0), R(53, 45.0), R(43, 0.176777),
          R(44, 0.0), R(45, -0.25 * r45), R(46, 0.25 * r45), I(79, 2), R(49, 0.125),
          R(49, -0.0625), I(98, 0)}},
        {"a metric drawing takes the pattern in millimetres",
         "ANSI31",
         1.0,
         0.0,
         {},
         {},
         true,
         {R(52, 0.0), R(41, 1.0), I(77, 0), I(78, 1), R(53, 45.0), R(43, 0.0), R(44, 0.0),
          R(45, -3.175 * r45), R(46, 3.175 * r45), I(79, 0), I(98, 0)}},
        {"the hatch's own lines come before the built-in ones",
         "ANSI31",
         1.0,
         0.0,
         {},
         {{0.0, {0.0, 0.0}, {0.0, 1.0}, {}}},
         false,
         {R(52, 0.0), R(41, 1.0), I(77, 0), I(78, 1), R(53, 0.0), R(43, 0.0), R(44, 0.0),
          R(45, 0.0), R(46, 1.0), I(79, 0), I(98, 0)}},
        {"SOLID as the name of a pattern fill has no lines",
         "SOLID",
         1.0,
         0.0,
         {},
         {},
         false,
         {R(52, 0.0), R(41, 1.0), I(77, 0), I(78, 0), I(98, 0)}},
        // Spacing the lines by a zero scale would lay them on top of each
        // other; they are spaced as the hatch is drawn, at scale 1.
        {"a zero scale is kept in 41 but not applied to the lines",
         "ANSI31",
         0.0,
         0.0,
         {},
         {},
         false,
         {R(52, 0.0), R(41, 0.0), I(77, 0), I(78, 1), R(53, 45.0), R(43, 0.0), R(44, 0.0),
          R(45, -0.125 * r45), R(46, 0.125 * r45), I(79, 0), I(98, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Drawing d = Drawing::bare();
        // MEASUREMENT 1 selects the metric patterns. The other cases leave the header as bare()
        // makes it and get the spacings in inches.
        if (c.metric) d.header.set("MEASUREMENT", zendral_model::HVal::Int{1});
        zendral_model::Hatch h;
        h.pattern = c.pattern;
        h.scale = c.scale;
        h.angle = c.angle;
        h.origin = c.origin;
        // An empty list sends the writer to the built-in patterns. The case with a line of its own
        // shows that the lookup is skipped then, even though ANSI31 is a known name.
        h.patternLines = c.own;
        W w;
        const Tags g = write<zendral_model::Hatch>(w, d, make(0x40, h), Ctx{});
        expect_groups(pattern_section(g), c.section);
    }
}

TEST(DxfWriteFills, BuiltInPatternLinesReadBackAsThePattern) {
    zendral_model::Hatch h;
    h.pattern = "ANSI31";
    h.scale = 2.0;
    h.angle = kPi / 6;
    h.origin = {1.0, 2.0};
    h.loops = {loop({v(0, 0), v(10, 0), v(10, 5)}, true)};
    W w;
    const Tags g = write<zendral_model::Hatch>(w, Drawing::bare(), make(0x40, h), Ctx{});

    const auto [common, kind] = read_back(g);
    const zendral_model::Hatch* back = kind.get<zendral_model::Hatch>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pattern, "ANSI31");
    EXPECT_DOUBLE_EQ(back->scale, 2.0);
    EXPECT_NEAR(back->angle, kPi / 6, 1e-12);
    // The hatch was saved without lines of its own but returns with one, since the reader takes
    // the lines from the record and not from the pattern name.
    ASSERT_EQ(back->patternLines.size(), 1u);
    const zendral_model::PatternLine& line = back->patternLines[0];
    // The values are those of the plain pattern again: 75 - 30 = 45 degrees, base (1, 2) less the
    // origin (1, 2), and spacing 0.25 / 2 = 0.125.
    EXPECT_NEAR(line.angle, 45.0, 1e-9);
    EXPECT_NEAR(line.origin[0], 0.0, 1e-9);
    EXPECT_NEAR(line.origin[1], 0.0, 1e-9);
    EXPECT_NEAR(line.delta[0], 0.0, 1e-9);
    EXPECT_NEAR(line.delta[1], 0.125, 1e-9);
    EXPECT_TRUE(line.dashes.empty());

    // Saved again unchanged, the hatch writes the very groups it was read from.
    W again;
    // The second save takes the other path through the writer. `back` now has its own line, so the
    // built-in lookup is not used, and the two paths must agree for a file to stay the same over
    // repeated saves.
    const Tags resaved =
        write<zendral_model::Hatch>(again, Drawing::bare(), make(0x40, *back), Ctx{});
    expect_groups(pattern_section(resaved), pattern_section(g), 0.0);
}

TEST(DxfWriteFills, HatchGradient) {
    struct Case {
        const char* label;
        Color color1;
        Color color2;
        Tags colours; // between 453 and 470
    };
    // A colour is written as its position in 463 (0 or 1) followed by the palette number in 63,
    // and a true colour adds 421 as 0xRRGGBB: Rgb{1, 2, 3} gives 0x010203. A default Color writes
    // nothing, and without a first colour the second is left out too.
    const Case cases[] = {
        {"true colour and index",
         Color::True{Rgb{255, 0, 0}},
         Color::Index{5},
         {R(463, 0.0), I(63, 1), I(421, 0xFF0000), R(463, 1.0), I(63, 5)}},
        {"first colour only", Color::Index{30}, Color{}, {R(463, 0.0), I(63, 30)}},
        {"second colour only: no colour groups", Color{}, Color::Index{5}, {}},
        {"by block is a palette number",
         Color::ByBlock{},
         Color::True{Rgb{1, 2, 3}},
         {R(463, 0.0), I(63, 0), R(463, 1.0), I(63, zendral_color::nearest_aci(Rgb{1, 2, 3})),
          I(421, 0x010203)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zendral_model::Hatch h;
        h.pattern = "SOLID";
        h.solid = true;
        // The angle 0.5 goes out unchanged in 460 and again in 1040. The final flag shows up in
        // the extended data as 1070.
        h.gradient = zendral_model::Gradient{"CYLINDER", c.color1, c.color2, 0.5, true};
        W w;
        const Tags g = write<zendral_model::Hatch>(w, Drawing::bare(), make(0x40, h), Ctx{});
        // The count in 453 is 2 in all cases, even when one colour or none follows. The extended
        // data names both colours, so a colour that the plain groups leave out is still recorded
        // there.
        Tags expected{I(450, 1), I(451, 0),   R(460, 0.5), R(461, 0.0),
                        I(452, 0), R(462, 0.0), I(453, 2)};
        expected = cat(expected, c.colours);
        expected = cat(expected, {S(470, "CYLINDER"), S(1001, "ZENDRAL"), S(1000, "GRADIENT"),
                                  S(1000, "CYLINDER"), R(1040, 0.5), I(1070, 1),
                                  S(1000, c.color1.name()), S(1000, c.color2.name())});
        // The comparison runs to the end of the record. The hatch has neither origin nor
        // background, so no HATCH list may follow the gradient list.
        expect_groups(from(g, I(450, 1)), expected);
    }
}

TEST(DxfWriteFills, HatchGradientNameCutInExtendedData) {
    // 150 characters of two bytes make 300 bytes. A cut at 255 would split a character in half, so
    // the kept part ends at 254 bytes.
    std::string two_byte;
    for (int k = 0; k < 150; ++k) two_byte += "é";
    struct Case {
        std::string name;
        std::size_t kept_bytes;
    };
    const Case cases[] = {{std::string(300, 'g'), 255}, {two_byte, 254}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept_bytes);
        zendral_model::Hatch h;
        h.gradient = zendral_model::Gradient{c.name, Color::Index{1}, Color::Index{2}, 0.0, false};
        h.origin = {1.0, 2.0}; // the HATCH list follows under the same 1001
        W w;
        const Tags g = write<zendral_model::Hatch>(w, Drawing::bare(), make(0x40, h), Ctx{});
        const Tags own = from(g, S(1000, "GRADIENT"));
        ASSERT_GE(own.size(), 2u);
        EXPECT_EQ(own[1], S(1000, c.name.substr(0, c.kept_bytes)));
        EXPECT_EQ(from(g, S(470, c.name)).size(), own.size() + 2); // 470 whole, then 1001
        // Both lists share one application group. The gradient list comes first and the HATCH list
        // continues it without opening the application again.
        EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const Tag& t) { return t.code == 1001; }),
                  1);
        expect_groups(from(g, S(1000, "HATCH")),
                      {S(1000, "HATCH"), R(1011, 1.0), R(1021, 2.0), R(1031, 0.0), S(1000, "")});
    }
}

TEST(DxfWriteFills, HatchWithoutOwnDataHasNoExtendedData) {
    zendral_model::Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    W w;
    Tags g = write<zendral_model::Hatch>(w, Drawing::bare(), make(0x40, h), Ctx{});
    // Ending on 98 shows that no application group is opened when there is nothing to store in it.
    EXPECT_EQ(g.back(), I(98, 0));

    // A background alone opens the list, at the origin.
    h.background = Color::Index{1};
    // A fresh W, because the first one still holds the groups of the previous record.
    W w2;
    g = write<zendral_model::Hatch>(w2, Drawing::bare(), make(0x40, h), Ctx{});
    expect_groups(from(g, I(98, 0)), {I(98, 0), S(1001, "ZENDRAL"), S(1000, "HATCH"), R(1011, 0.0),
                                      R(1021, 0.0), R(1031, 0.0), S(1000, "Red")});
}

// ---- SOLID, TRACE, 3DFACE ------------------------------------------------------

TEST(DxfWriteFills, SolidTraceAndFace) {
    // Four different corners, the last off the plane, so that a swapped corner or a lost z value
    // shows. They are written in the order given, as points 10 to 13.
    const std::array<Vec3, 4> c{Vec3{0, 0, 0}, Vec3{4, 0, 0}, Vec3{0, 3, 0}, Vec3{4, 3, 1}};
    const Tags corners =
        cat(cat(point(10, c[0]), point(11, c[1])), cat(point(12, c[2]), point(13, c[3])));
    zendral_model::Solid solid{c};
    zendral_model::Trace trace;
    trace.corners = c;
    // The 5 is the face's flag value and must come out unchanged as group 70.
    const zendral_model::Face3d face{c, 5};

    W w;
    Entity thick = make(0x41, solid);
    // Thickness is a common property, not part of the solid's payload. It is written after the
    // corners as group 39, and the trace below, which has none, gets no such group.
    thick.common.thickness = 2.5;
    expect_groups(write<zendral_model::Solid>(w, Drawing::bare(), thick, Ctx{}),
                  cat(cat(head("SOLID", "41", "AcDbTrace"), corners), {R(39, 2.5)}));
    w.tags.clear();
    expect_groups(write<zendral_model::Trace>(w, Drawing::bare(), make(0x42, trace), Ctx{}),
                  cat(head("TRACE", "42", "AcDbTrace"), corners));
    w.tags.clear();
    // A face carries no thickness, whatever its properties say.
    Entity f = make(0x43, face);
    f.common.thickness = 2.5;
    const Tags face_groups = write<zendral_model::Face3d>(w, Drawing::bare(), f, Ctx{});
    expect_groups(face_groups, cat(cat(head("3DFACE", "43", "AcDbFace"), corners), {I(70, 5)}));

    // Read back.
    w.tags.clear();
    // The solid is written again for this, while the face reuses the groups checked above. The
    // thickness has to return in the common part, not in the payload.
    const auto [sc, sk] = read_back(write<zendral_model::Solid>(w, Drawing::bare(), thick, Ctx{}));
    EXPECT_EQ(sk.get<zendral_model::Solid>()->corners, c);
    EXPECT_DOUBLE_EQ(sc.thickness, 2.5);
    const auto [fc, fk] = read_back(face_groups);
    ASSERT_NE(fk.get<zendral_model::Face3d>(), nullptr);
    // Comparing the whole face covers its corners and its flags together.
    EXPECT_EQ(*fk.get<zendral_model::Face3d>(), face);
}

// ---- Regions ------------------------------------------------------------------

zendral_model::Region three_loops() {
    // An outer square with a hole that has one curved side, and a second outer loop apart from it.
    // This exercises the outer flag, the bulges and the order of the loops when the region is put
    // together again.
    zendral_model::Region r;
    r.loops = {loop({v(0, 0), v(10, 0), v(10, 10), v(0, 10)}, true),
               loop({v(2, 2), v(4, 2, 0.5), v(4, 4)}, false),
               loop({v(20, 0), v(30, 0), v(25, 5)}, true)};
    return r;
}

TEST(DxfWriteFills, RegionWritesOnePolylinePerLoop) {
    const zendral_model::Region r = three_loops();
    Entity e = make(0x44, r);
    e.common.layer = "Walls";
    e.common.color = Color::Index{3};
    W w;
    // Sets the next free handle to a known value, so the handles of the extra records can be
    // predicted: 1000 and 1001.
    w.next = 0x1000;
    const Tags g = write<zendral_model::Region>(w, Drawing::bare(), e, Ctx{});

    // The polyline groups come from the same function that the region code provides. This test
    // therefore checks the records around them, and the read-back below checks that their content
    // is enough to rebuild the region.
    const auto bodies = dxf_region::polylines(r);
    ASSERT_EQ(bodies.size(), 3u);
    // Layer and colour are repeated on each record, so every loop looks the same in a program that
    // knows nothing of regions.
    auto lw_head = [](const char* handle) {
        return Tags{S(0, "LWPOLYLINE"),    S(5, handle),  S(330, std::string(kOwner)),
                      S(100, "AcDbEntity"),  S(8, "Walls"), I(62, 3),
                      S(100, "AcDbPolyline")};
    };
    // The first record is the region itself, the others take the next handles.
    Tags expected = cat(lw_head("44"), bodies[0]);
    expected = cat(expected, cat(lw_head("1000"), bodies[1]));
    expected = cat(expected, cat(lw_head("1001"), bodies[2]));
    EXPECT_EQ(g, expected);
    // Three loops use up two new handles, since the first record keeps the handle of the region.
    // References to the region so stay valid.
    EXPECT_EQ(w.next, 0x1002u);

    // The first record reads back as the whole region; the others give no
    // entity of their own.
    const std::vector<Tags> recs = split_records(g);
    ASSERT_EQ(recs.size(), 3u);
    const auto [common, kind] = read_back(recs[0]);
    EXPECT_EQ(common.layer, "Walls");
    ASSERT_NE(kind.get<zendral_model::Region>(), nullptr);
    // The first record must carry the data of all three loops, because it is read here without the
    // other two.
    EXPECT_EQ(*kind.get<zendral_model::Region>(), r);
    for (std::size_t k = 1; k < recs.size(); ++k)
        EXPECT_FALSE(dxf_read::entity("LWPOLYLINE", Tags(recs[k].begin() + 1, recs[k].end())));
}

TEST(DxfWriteFills, RegionWithoutLoopsWritesNothing) {
    W w;
    w.next = 0x1000;
    const Tags g =
        write<zendral_model::Region>(w, Drawing::bare(), make(0x44, zendral_model::Region{}), Ctx{});
    EXPECT_TRUE(g.empty());
    // No handle is consumed when nothing is written.
    EXPECT_EQ(w.next, 0x1000u);
}

// ---- VIEWPORT -------------------------------------------------------------------

struct ViewportDrawing {
    // A drawing with one line in model space, which serves as the clip boundary of a viewport. The
    // drawing assigns the line's handle, so tests take it from `line` instead of assuming a
    // number.
    Drawing d = Drawing::bare();
    Handle line;

    ViewportDrawing() {
        line = *d.add(zendral_model::Space::model(), zendral_model::Common{},
                      EntityKind{zendral_model::Line{}});
    }
};

TEST(DxfWriteFills, FirstViewportOfALayoutAndItsPaperView) {
    ViewportDrawing vd;
    zendral_model::Viewport vp;
    vp.center = {5.0, 4.0, 0.0};
    vp.width = 6.0;
    vp.height = 3.0;
    vp.viewCenter = {100.0, 50.0};
    vp.viewHeight = 30.0;
    vp.id = 2;
    vp.locked = true;
    vp.clip = vd.line;
    vp.frozenLayers = {"Walls", "Ghost"}; // no layer record for the second
    vp.layerColors = {{"Walls", Color::Index{1}}};
    const Entity e = make(0x50, vp);

    Ctx ctx;
    // Maps the viewport to the index of its layout. This entry makes the writer put the paper view
    // of that layout in front of the viewport.
    ctx.viewport_layouts[Handle{0x50}] = 1;
    W w;
    w.next = 0x1000;
    // The key is the layer name in upper case, while the viewport says "Walls", so the lookup
    // ignores case. "Ghost" has no entry and therefore gets no 331 group.
    w.layer_handles["WALLS"] = "A1";
    const Tags g = write<zendral_model::Viewport>(w, vd.d, e, ctx, true);

    // The default page setup: ANSI A in landscape, in inches.
    const Tags paper_view{S(0, "VIEWPORT"),
                            S(5, "1000"),
                            S(330, std::string(kOwner)),
                            S(100, "AcDbEntity"),
                            I(67, 1),
                            S(8, "0"),
                            S(100, "AcDbViewport"),
                            R(10, 5.5),
                            R(20, 4.25),
                            R(30, 0.0),
                            R(40, 11.0),
                            R(41, 8.5),
                            I(68, 1),
                            I(69, 1),
                            R(12, 5.5),
                            R(22, 4.25),
                            R(45, 8.5),
                            I(90, 32768),
                            S(1001, "ZENDRAL"),
                            S(1000, "PAPERVIEW")};
    // The viewport keeps handle 50 and the paper view takes the new handle 1000. Group 90 adds
    // 16384 for the locked view and 65536 for the clip boundary to the base value 32768. Group 340
    // names the clip line and 331 the one frozen layer that has a record.
    Tags own =
        cat(head("VIEWPORT", "50", "AcDbViewport", true),
            {R(10, 5.0), R(20, 4.0), R(30, 0.0), R(40, 6.0), R(41, 3.0), I(68, 2), I(69, 2),
             R(12, 100.0), R(22, 50.0), R(45, 30.0), I(90, 32768 + 16384 + 65536),
             S(340, vd.line.hex()), S(331, "A1"), S(1001, "ZENDRAL")});
    // The extended data lists the frozen layers by name, including "Ghost". Without it the full
    // comparison at the end of the test would fail, as 331 can refer only to layers with a handle.
    own = cat(own, dxf_ext::frozen_xdata(vp.frozenLayers));
    own = cat(own, dxf_ext::layer_colors_xdata(vp.layerColors));
    expect_groups(g, cat(paper_view, own));

    // Read back: the paper view is no entity; the viewport keeps every
    // frozen name and its colours.
    const std::vector<Tags> recs = split_records(g);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_FALSE(dxf_read::entity("VIEWPORT", Tags(recs[0].begin() + 1, recs[0].end())));
    const auto [common, kind] = read_back(recs[1]);
    ASSERT_NE(kind.get<zendral_model::Viewport>(), nullptr);
    EXPECT_EQ(*kind.get<zendral_model::Viewport>(), vp);
}

TEST(DxfWriteFills, PaperViewTakesTheLayoutSheet) {
    struct Case {
        const char* label;
        bool metric;
        bool landscape;
        double width_mm;
        double height_mm;
        Vec2 sheet;
    };
    // The sheet is given in drawing units: 279.4 mm is 11 inches in an imperial drawing and stays
    // 279.4 in a metric one. The orientation decides which side lies across, whichever way the
    // page stores them: 297 by 210 in portrait becomes 210 by 297. A zero or NaN size is replaced
    // by the default page, and 250000 is cut to 100000.
    const Case cases[] = {
        {"imperial landscape", false, true, 215.9, 279.4, {11.0, 8.5}},
        {"metric landscape", true, true, 215.9, 279.4, {279.4, 215.9}},
        {"portrait keeps the smaller side across", true, false, 297.0, 210.0, {210.0, 297.0}},
        {"bad sizes fall back", true, false, 0.0, std::nan(""), {215.9, 279.4}},
        {"huge sizes are capped", true, true, 250000.0, 100.0, {100000.0, 100.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Drawing d = Drawing::bare();
        if (c.metric) d.header.set("MEASUREMENT", zendral_model::HVal::Int{1});
        d.layouts[0].page.landscape = c.landscape;
        d.layouts[0].page.widthMm = c.width_mm;
        d.layouts[0].page.heightMm = c.height_mm;
        Ctx ctx;
        ctx.viewport_layouts[Handle{0x50}] = 0;
        W w;
        const Tags g =
            write<zendral_model::Viewport>(w, d, make(0x50, zendral_model::Viewport{}), ctx, true);
        // The centre is half the sheet in each direction, so the paper view has its lower left
        // corner at the paper origin.
        const Tags size{R(10, c.sheet.x / 2), R(20, c.sheet.y / 2), R(30, 0.0), R(40, c.sheet.x),
                          R(41, c.sheet.y)};
        // With the paper flag the head has 7 groups. The next five are the centre and the size of
        // the paper view, which is the first record in the list.
        expect_groups(Tags(g.begin() + 7, g.begin() + 12), size);
    }
}

TEST(DxfWriteFills, NoPaperViewOutsideTheLayoutMap) {
    // Not mapped, or mapped to a layout index the drawing does not have.
    for (const std::optional<std::size_t> index :
         {std::optional<std::size_t>{}, std::optional<std::size_t>{7}}) {
        Ctx ctx;
        if (index) ctx.viewport_layouts[Handle{0x50}] = *index;
        W w;
        const Tags g = write<zendral_model::Viewport>(w, Drawing::bare(),
                                                      make(0x50, zendral_model::Viewport{}), ctx);
        // A single code-0 group means a single record, and the handle check below shows that it is
        // the viewport itself and not a paper view.
        EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const Tag& t) { return t.code == 0; }), 1);
        EXPECT_EQ(g[1], S(5, "50"));
    }
}

TEST(DxfWriteFills, ViewportStatusFlagsAndClip) {
    ViewportDrawing vd;
    struct Case {
        const char* label;
        std::uint32_t id;
        bool on;
        std::optional<Handle> clip;
        std::int64_t status;
        std::int64_t flags;
        bool writes_clip;
    };
    // Group 68 follows the id but is limited to 32767, while 69 keeps 40000 in full. With id 0 a
    // visible viewport gets status 1 and a hidden one 0 plus the flag 131072. A clip counts only
    // if it names another entity that exists in the drawing; otherwise both the flag 65536 and
    // group 340 are left out.
    const Case cases[] = {
        {"id 0, on", 0, true, std::nullopt, 1, 32768, false},
        {"id 0, off", 0, false, std::nullopt, 0, 32768 + 131072, false},
        {"large id", 40000, true, std::nullopt, 32767, 32768, false},
        {"clipped by itself", 3, true, Handle{0x50}, 3, 32768, false},
        {"clip names nothing", 3, true, Handle{0xABCDEF}, 3, 32768, false},
        {"clip found", 3, true, vd.line, 3, 32768 + 65536, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zendral_model::Viewport vp;
        vp.id = c.id;
        vp.on = c.on;
        vp.clip = c.clip;
        W w;
        const Tags g = write<zendral_model::Viewport>(w, vd.d, make(0x50, vp), Ctx{});
        // The comparison reaches to the end of the record, so a 340 group or extended data written
        // by mistake fails the cases that expect none.
        Tags expected{I(68, c.status), I(69, c.id), R(12, 0.0),
                        R(22, 0.0),      R(45, 0.0),  I(90, c.flags)};
        if (c.writes_clip) expected.push_back(S(340, c.clip->hex()));
        expect_groups(from(g, I(68, c.status)), expected);
    }
}

TEST(DxfWriteFills, ViewportLayerColoursAloneOpenTheApplication) {
    zendral_model::Viewport vp;
    vp.layerColors = {{"Walls", Color::Index{1}}, {"Doors", Color::True{Rgb{1, 2, 3}}}};
    W w;
    const Tags g = write<zendral_model::Viewport>(w, Drawing::bare(), make(0x50, vp), Ctx{});
    // The frozen-layer list is left out when there are no frozen layers, and the colour list then
    // has to open the application group itself.
    expect_groups(from(g, I(90, 32768)), cat({I(90, 32768), S(1001, "ZENDRAL")},
                                             dxf_ext::layer_colors_xdata(vp.layerColors)));
}

// ---- IMAGE ----------------------------------------------------------------------

TEST(DxfWriteFills, ImageOnlyWhenPlanned) {
    zendral_model::Image img;
    img.insert = {1.0, 2.0, 0.0};
    img.size = {20.0, 10.0};
    const Entity e = make(0x60, img);

    W w;
    // An image without an entry in the image plan writes no record at all, not even the head.
    EXPECT_TRUE(write<zendral_model::Image>(w, Drawing::bare(), e, Ctx{}).empty());

    Ctx ctx;
    // The two handles of the plan entry are passed on to the image groups in this order. The key
    // must be the handle of the image entity.
    ctx.image_plan.images[Handle{0x60}] = {"A0", "A1"};
    expect_groups(
        write<zendral_model::Image>(w, Drawing::bare(), e, ctx),
        cat(head("IMAGE", "60", "AcDbRasterImage"), dxf_image::entity_tags(img, "A0", "A1")));
}

// ---- WIPEOUT --------------------------------------------------------------------

TEST(DxfWriteFills, WipeoutFrameAndBoundary) {
    struct Case {
        const char* label;
        std::vector<Vec2> boundary;
        Vec3 origin;
        double width;
        double height;
        Tags vertices; // 91 and the 14/24 pairs
    };
    const double nan = std::nan("");
    // The frame is the bounding box of the finite points, and vertices are stored relative to it:
    // x runs from -0.5 to 0.5 and y is turned over. For the triangle the box is 4 by 2 at (2, 1),
    // so (2, 3) becomes (-0.5, 0.5 - 2 / 2) = (-0.5, -0.5). A flat box gets height 1. The NaN
    // point does not widen the box, so its y is 0.5 - (5 - 1) / 1 = -3.5.
    const Case cases[] = {
        {"no points", {}, {0, 0, 0}, 1.0, 1.0, {I(91, 0)}},
        {"open triangle is closed",
         {{2, 1}, {6, 1}, {2, 3}},
         {2, 1, 0},
         4.0,
         2.0,
         {I(91, 4), R(14, -0.5), R(24, 0.5), R(14, 0.5), R(24, 0.5), R(14, -0.5), R(24, -0.5),
          R(14, -0.5), R(24, 0.5)}},
        {"closed square is not closed again",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}},
         {0, 0, 0},
         2.0,
         2.0,
         {I(91, 5), R(14, -0.5), R(24, 0.5), R(14, 0.5), R(24, 0.5), R(14, 0.5), R(24, -0.5),
          R(14, -0.5), R(24, -0.5), R(14, -0.5), R(24, 0.5)}},
        {"flat boundary and a point that is not finite",
         {{1, 1}, {3, 1}, {nan, 5}},
         {1, 1, 0},
         2.0,
         1.0,
         // The non-finite point is still a vertex; written values that are
         // not finite become 0.
         {I(91, 4), R(14, -0.5), R(24, 0.5), R(14, 0.5), R(24, 0.5), R(14, 0.0), R(24, -3.5),
          R(14, -0.5), R(24, 0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        W w;
        const Tags g = write<zendral_model::Wipeout>(
            w, Drawing::bare(), make(0x70, zendral_model::Wipeout{c.boundary}), Ctx{});
        Tags expected = cat(head("WIPEOUT", "70", "AcDbWipeout"), {I(90, 0)});
        expected = cat(expected, point(10, c.origin));
        // The two axis vectors span the full width and height of the box, which goes with the unit
        // size in 13 and 23.
        expected = cat(expected, point(11, {c.width, 0, 0}));
        expected = cat(expected, point(12, {0, c.height, 0}));
        expected = cat(expected, {R(13, 1.0), R(23, 1.0), I(70, 7), I(280, 1), I(281, 50),
                                  I(282, 50), I(283, 0), I(71, 2)});
        expect_groups(g, cat(expected, c.vertices));
    }
}

TEST(DxfWriteFills, WipeoutReadsBack) {
    const zendral_model::Wipeout wo{{{2, 1}, {6, 1}, {6, 3}, {2, 3}}};
    W w;
    const Tags g = write<zendral_model::Wipeout>(w, Drawing::bare(), make(0x70, wo), Ctx{});
    const auto [common, kind] = read_back(g);
    const zendral_model::Wipeout* back = kind.get<zendral_model::Wipeout>();
    ASSERT_NE(back, nullptr);
    // The boundary comes back closed.
    std::vector<Vec2> closed = wo.boundary;
    closed.push_back(wo.boundary.front());
    ASSERT_EQ(back->boundary.size(), closed.size());
    for (std::size_t k = 0; k < closed.size(); ++k) {
        // The points pass through frame coordinates and back, so they are compared with a small
        // tolerance.
        EXPECT_NEAR(back->boundary[k].x, closed[k].x, 1e-12);
        EXPECT_NEAR(back->boundary[k].y, closed[k].y, 1e-12);
    }
}

// ---- ACAD_TABLE -----------------------------------------------------------------

zendral_model::TableCell cell(std::string text,
                            std::optional<std::pair<std::uint32_t, std::uint32_t>> merged = {},
                            std::optional<double> height = {}) {
    // The merged pair is (rows, columns): {1, 2} spans one row and two columns. The written order
    // is the other way round, with columns in 175 and rows in 176.
    zendral_model::TableCell c;
    c.text = std::move(text);
    c.merged = merged;
    c.textHeight = height;
    return c;
}

Ctx table_ctx() {
    Ctx ctx;
    // Only handle 80 has a block, so a table with any other handle is not planned. The name goes
    // to group 2 and the handle to 343.
    ctx.table_blocks[Handle{0x80}] = {"*T3", "B0"};
    ctx.table_styles = {{"Standard", "C0"}, {"Fancy", "C1"}};
    return ctx;
}

// The expected extended data: title and header flags, text height and style name, then the strings
// that the table code itself produces for the rest.
Tags table_xdata(const zendral_model::Table& t) {
    Tags g{S(1001, "ZENDRAL"),        S(1000, "TABLE"),      I(1070, t.title ? 1 : 0),
             I(1070, t.header ? 1 : 0), R(1040, t.textHeight), S(1000, t.style)};
    for (const std::string& text : dxf_table::table_xdata(t)) g.push_back(S(1000, text));
    return g;
}

TEST(DxfWriteFills, TableRecord) {
    zendral_model::Table t;
    t.insert = {1.0, 9.0, 0.0};
    t.rowHeights = {0.5, 0.4};
    t.colWidths = {3.0, 2.0};
    // The title spans both columns; the second row has one cell only.
    t.cells = {{cell("Title", std::pair{1u, 2u}), cell("")}, {cell("x", {}, 0.25)}};
    // Spelled in lower case on purpose: the lookup in the style map ignores case and finds C1 for
    // group 342, while the extended data keeps the spelling of the table.
    t.style = "fancy";
    t.title = true;
    const Entity e = make(0x80, t);

    // A merge's first cell has joined 1 and its span, a cell covered by it has joined 1 and span 0
    // by 0, and a plain cell has joined 0 and span 1 by 1.
    auto cell_groups = [](std::int64_t joined, std::int64_t cols, std::int64_t rows) {
        return Tags{I(171, 1),    I(172, 0), I(173, joined), I(174, 0),  I(175, cols),
                      I(176, rows), I(91, 0),  I(178, 0),      R(145, 0.0)};
    };
    Tags expected =
        cat(head("ACAD_TABLE", "80", "AcDbBlockReference"),
            {S(2, "*T3"), R(10, 1.0),   R(20, 9.0),   R(30, 0.0),  S(100, "AcDbTable"),
             I(280, 0),   S(342, "C1"), S(343, "B0"), R(11, 1.0),  R(21, 0.0),
             R(31, 0.0),  I(90, 0),     I(91, 2),     I(92, 2),    I(93, 0),
             I(94, 0),    I(95, 0),     I(96, 0),     R(141, 0.5), R(141, 0.4),
             R(142, 3.0), R(142, 2.0)});
    expected = cat(expected, cat(cell_groups(1, 2, 1), {S(1, "Title")}));
    expected = cat(expected, cat(cell_groups(1, 0, 0), {S(1, "")}));
    // A cell's own text height goes before its text, and cells without one have no 140 group. The
    // fourth cell, missing from the table, is written as an empty plain cell so that the count
    // matches 2 rows by 2 columns.
    expected = cat(expected, cat(cell_groups(0, 1, 1), {R(140, 0.25), S(1, "x")}));
    expected = cat(expected, cat(cell_groups(0, 1, 1), {S(1, "")}));
    expected = cat(expected, table_xdata(t));

    W w;
    const Tags g = write<zendral_model::Table>(w, Drawing::bare(), e, table_ctx());
    expect_groups(g, expected);

    // Read back through the reader of ACAD_TABLE records.
    const zendral_model::Table back = dxf_read::acad_table(Tags(g.begin() + 1, g.end()));
    EXPECT_EQ(back.insert, t.insert);
    EXPECT_EQ(back.rowHeights, t.rowHeights);
    EXPECT_EQ(back.colWidths, t.colWidths);
    EXPECT_EQ(back.style, "fancy");
    EXPECT_TRUE(back.title);
    EXPECT_FALSE(back.header);
    // The tables are compared member by member, because the record holds four cells while t has
    // three.
    ASSERT_EQ(back.cells.size(), 2u);
    ASSERT_EQ(back.cells[0].size(), 2u);
    EXPECT_EQ(back.cells[0][0].text, "Title");
    EXPECT_EQ(back.cells[0][0].merged,
              (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{1u, 2u}}));
    EXPECT_EQ(back.cells[1][0].text, "x");
    EXPECT_EQ(back.cells[1][0].textHeight, std::optional<double>(0.25));
}

TEST(DxfWriteFills, TableOnlyWhenPlanned) {
    zendral_model::Table t;
    t.rowHeights = {1.0};
    t.colWidths = {1.0};
    W w;
    EXPECT_TRUE(write<zendral_model::Table>(w, Drawing::bare(), make(0x81, t), table_ctx()).empty());
}

// (173, 175, 176) of every cell in row order.
std::vector<std::array<std::int64_t, 3>> merge_groups(const Tags& g) {
    std::vector<std::array<std::int64_t, 3>> out;
    // The test is k + 3 < size rather than k < size - 3, since the unsigned subtraction would wrap
    // around on a very short list. Group 174 lies between 173 and 175 and is skipped.
    for (std::size_t k = 0; k + 3 < g.size(); ++k)
        if (g[k].code == 173 && g[k + 2].code == 175 && g[k + 3].code == 176)
            out.push_back({g[k].value.as_i64(), g[k + 2].value.as_i64(), g[k + 3].value.as_i64()});
    return out;
}

TEST(DxfWriteFills, TableMergesAndCoveredCells) {
    using M = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        const char* label;
        std::size_t rows;
        std::size_t cols;
        std::vector<std::vector<zendral_model::TableCell>> cells;
        std::vector<std::array<std::int64_t, 3>> expected;
    };
    // In the 3 by 3 case "a" covers b, d and e. The span of "c" is written as 5 rows though the
    // table has 3, and it covers f and i, the cells that exist below it. A merge of one by one is
    // the same as none. With a row count of 0, "a" is written as a plain cell, yet b still counts
    // as covered.
    const Case cases[] = {
        {"spans, clipped spans and a one-by-one merge",
         3,
         3,
         {{cell("a", M{{2, 2}}), cell("b"), cell("c", M{{5, 1}})},
          {cell("d"), cell("e"), cell("f")},
          {cell("g"), cell("h", M{{1, 1}}), cell("i")}},
         {{1, 2, 2},
          {1, 0, 0},
          {1, 1, 5},
          {1, 0, 0},
          {1, 0, 0},
          {1, 0, 0},
          {0, 1, 1},
          {0, 1, 1},
          {1, 0, 0}}},
        {"a zero count is no merge but still covers",
         1,
         3,
         {{cell("a", M{{0, 2}}), cell("b"), cell("c")}},
         {{0, 1, 1}, {1, 0, 0}, {0, 1, 1}}},
        {"spans beyond 32767 are cut", 1, 1, {{cell("a", M{{40000, 2}})}}, {{1, 2, 32767}}},
        {"missing cells are empty cells", 2, 2, {}, {{0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zendral_model::Table t;
        // The grid takes its size from the row heights and column widths, not from the cells. This
        // is what lets the last case expect four cells from an empty cell list.
        t.rowHeights.assign(c.rows, 1.0);
        t.colWidths.assign(c.cols, 1.0);
        t.cells = c.cells;
        W w;
        EXPECT_EQ(
            merge_groups(write<zendral_model::Table>(w, Drawing::bare(), make(0x80, t), table_ctx())),
            c.expected);
    }
}

TEST(DxfWriteFills, TableSizeLimitsAndLongText) {
    // 12,000 rows and no columns: 10,000 row heights and no cells.
    zendral_model::Table big;
    big.rowHeights.assign(12000, 0.5);
    W w;
    const Tags g = write<zendral_model::Table>(w, Drawing::bare(), make(0x80, big), table_ctx());
    // The count in 91 must be the limited one, or it would disagree with the number of 141 groups
    // that follow.
    EXPECT_NE(std::find(g.begin(), g.end(), I(91, 10000)), g.end());
    EXPECT_NE(std::find(g.begin(), g.end(), I(92, 0)), g.end());
    EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const Tag& t) { return t.code == 141; }), 10000);
    EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const Tag& t) { return t.code == 171; }), 0);

    // 600 characters of two bytes each: 250, 250 and 100 characters.
    std::string text;
    for (int k = 0; k < 600; ++k) text += "ä";
    zendral_model::Table t;
    t.rowHeights = {1.0};
    t.colWidths = {1.0};
    t.cells = {{cell(text)}};
    W w2;
    const Tags one = write<zendral_model::Table>(w2, Drawing::bare(), make(0x80, t), table_ctx());
    // Cuts out the text groups of the only cell, which lie between its last fixed group, 145, and
    // the extended data.
    const Tags pieces(std::find(one.begin(), one.end(), R(145, 0.0)) + 1,
                        std::find(one.begin(), one.end(), S(1001, "ZENDRAL")));
    // The limit of 250 counts characters and not bytes, so each full piece is 500 bytes here. All
    // pieces but the last use code 2, and the last uses code 1, which marks the end of the text
    // for the reader.
    EXPECT_EQ(pieces, (Tags{S(2, text.substr(0, 500)), S(2, text.substr(500, 500)),
                              S(1, text.substr(1000))}));
    EXPECT_EQ(dxf_read::acad_table(Tags(one.begin() + 1, one.end())).cells[0][0].text, text);
}

// ---- TOLERANCE ------------------------------------------------------------------

TEST(DxfWriteFills, ToleranceRecordReadsBack) {
    zendral_model::Tolerance t;
    t.insert = {3.0, 4.0, 0.0};
    t.dir = {0.0, 1.0, 0.0};
    t.style = "ISO-25";
    // The text holds font and symbol codes that must pass through both directions unchanged.
    t.text = "{\\Fgdt;j}%%v0.1%%vA";
    W w;
    const Tags g = write<zendral_model::Tolerance>(w, Drawing::bare(), make(0x90, t), Ctx{});
    expect_groups(
        g, cat(head("TOLERANCE", "90", "AcDbFcf"), cat(cat({S(3, "ISO-25")}, point(10, t.insert)),
                                                       cat({S(1, t.text)}, point(11, t.dir)))));
    const auto [common, kind] = read_back(g);
    ASSERT_NE(kind.get<zendral_model::Tolerance>(), nullptr);
    // Full equality also covers the direction, which is not the default x axis here and would show
    // if group 11 were ignored.
    EXPECT_EQ(*kind.get<zendral_model::Tolerance>(), t);
}

} // namespace
} // namespace zendral_io
