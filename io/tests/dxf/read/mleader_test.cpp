// Multileader records read into the model: the nested group parser and its
// limits, the interpretation into the payload, the names the entity pass
// puts in, and the style names and attributes after OBJECTS.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "../../io_test_util.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_mleader_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/block.hpp"

namespace zendral_io {
namespace {

using dxf_mleader::Pending;
using zendral_dxf::Tag;
using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;
using zendral_geom::Vec3;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::MLeader;
using Tags = std::vector<Tag>;
using Path = std::vector<Vec3>;

// Joins the parts front to back into one flat list. Order matters, because the parser gives a code
// its meaning from the level that is open at that point.
Tags mlcat(std::initializer_list<Tags> parts) {
    Tags out;
    for (const Tags& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Appends in place: the limit tests build records of many thousand groups.
void ml_append(Tags& to, const Tags& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Three groups at code, code + 10 and code + 20, so pt(12, p) gives 12, 22 and 32. The x group
// comes first, since the parser takes a vertex's y and z just after its 10.
Tags pt(std::int32_t code, Vec3 p) {
    return {R(code, p.x), R(code + 10, p.y), R(code + 20, p.z)};
}

// A record: common groups, the marker, the given outside groups, then a
// context block holding `context`.
Tags record(const Tags& outside, const Tags& context) {
    // The context block comes first and the outside groups follow its closing 301. That position
    // decides what a code means: a 41 in `context` is the text height, a 41 in `outside` is the
    // dogleg length.
    return mlcat({{S(5, "2A"), S(330, "1F"), S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbMLeader"),
                   I(270, 2), S(300, "CONTEXT_DATA{")},
                  context,
                  {S(301, "}")},
                  outside});
}

// One leader of the context block. `extra` goes between the connection point and the lines, still
// at leader level, so a 40 given there is this leader's own dogleg length. Without a connection no
// 10 is written at that level, which is how the landing tests get a leader that has lines but no
// connection.
Tags leader(std::optional<Vec3> connection, const std::vector<Path>& lines, Tags extra = {}) {
    Tags out{S(302, "LEADER{")};
    if (connection) ml_append(out, pt(10, *connection));
    ml_append(out, extra);
    for (const Path& line : lines) {
        // A 304 opens a line here, inside a leader. Directly in the context data the same code
        // carries the text contents.
        out.push_back(S(304, "LEADER_LINE{"));
        for (const Vec3& v : line) ml_append(out, pt(10, v));
        out.push_back(S(305, "}"));
    }
    out.push_back(S(303, "}"));
    return out;
}

// ----------------------------------------------------------------- leaders

TEST(DxfMLeaderRead, FirstLeaderEndsAtTheLandingOthersAtTheirConnection) {
    // Both leaders have a connection point. The first one's (5, 5, 0) becomes the landing and is
    // not added to its path. The second one's (9, 9, 0) is appended, so its single vertex (12, 0,
    // 0) gives a path of two points.
    const Tags context = mlcat(
        {leader(Vec3{5, 5, 0}, {{{0, 0, 0}, {2, 2, 0}}}), leader(Vec3{9, 9, 0}, {{{12, 0, 0}}})});
    const MLeader ml = dxf_mleader::read(record({I(170, 1)}, context));
    EXPECT_EQ(ml.leaders, (std::vector<Path>{{{0, 0, 0}, {2, 2, 0}}, {{12, 0, 0}, {9, 9, 0}}}));
    EXPECT_EQ(ml.landing, (Vec3{5, 5, 0}));
    EXPECT_FALSE(ml.spline);

    // Leader type 0 draws no leader lines, whatever the leaders hold; 2 is a spline.
    EXPECT_TRUE(dxf_mleader::read(record({I(170, 0)}, context)).leaders.empty());
    // Type 0 empties the leaders, but the landing still comes from the first connection point,
    // because content placed without leader lines needs it too.
    EXPECT_EQ(dxf_mleader::read(record({I(170, 0)}, context)).landing, (Vec3{5, 5, 0}));
    EXPECT_TRUE(dxf_mleader::read(record({I(170, 2)}, context)).spline);
}

// A 10 starts a vertex, and a 20 or 30 sets its y or z while the run is unbroken. Another code,
// here the 91, ends the run. The second line therefore gives (1, 2, 3), and then (4, 0, 0), whose
// missing y and z stay 0. The first line has no vertex and is dropped instead of being kept as an
// empty path.
TEST(DxfMLeaderRead, LeaderLinesNeedAVertexAndTakeCoordinatesOnlyAfterIt) {
    const Tags context = {S(302, "LEADER{"),
                          S(304, "LEADER_LINE{"),
                          I(91, 0),
                          S(305, "}"), // no vertex at all
                          S(304, "LEADER_LINE{"),
                          R(20, 7),
                          R(30, 8), // before the first 10
                          R(10, 1),
                          R(20, 2),
                          R(30, 3),
                          I(91, 1),
                          R(20, 99), // not just after a 10: passed over
                          R(10, 4),
                          S(305, "}"),
                          S(303, "}")};
    // The record has no 170, and the leader is still read: a missing leader type does not count as
    // type 0. The leader has no connection point either, so nothing is appended to its path.
    const MLeader ml = dxf_mleader::read(record({}, context));
    EXPECT_EQ(ml.leaders, (std::vector<Path>{{{1, 2, 3}, {4, 0, 0}}}));
}

TEST(DxfMLeaderRead, NestingEndsAtAnyClosingLevelAndAtTheEnd) {
    // A 301 inside a line leaves the context data: the 41 after it is the
    // record's dogleg, not a text height. A 302 not naming a leader is no leader.
    const Tags groups = {S(100, "AcDbMLeader"),
                         S(300, " CONTEXT_DATA"),
                         S(302, "OTHER"),
                         S(302, "  LEADER"),
                         S(304, "LEADER_LINE"),
                         R(10, 1),
                         S(301, "}"),
                         R(41, 0.5),
                         R(10, 2)};
    // The opening texts are matched loosely: leading spaces and a missing brace are accepted for
    // both CONTEXT_DATA and LEADER.
    const dxf_mleader::Parsed p = dxf_mleader::parse(groups);
    // Neither the 305 nor the 303 ever came. The 301 closes the line and the leader along with the
    // context data, and both are kept.
    ASSERT_EQ(p.roots.size(), 1u);
    EXPECT_EQ(p.roots[0].lines, (std::vector<Path>{{{1, 0, 0}}}));
    EXPECT_EQ(p.dogleg_length, 0.5);
    EXPECT_FALSE(p.text_height);
    // Outside the context data a 10 is the x of the content scale. Had the line still been open,
    // this 10 would have become a second vertex.
    EXPECT_EQ(p.content_scale.x, 2.0); // outside again

    // Cut short inside a line: what was read stays.
    const Tags cut = {S(300, "CONTEXT_DATA{"), S(302, "LEADER{"), S(304, "LEADER_LINE{"), R(10, 3),
                      R(20, 4)};
    // These groups have no subclass marker, so reading starts at the first group. The leader has
    // no connection point, and its one vertex makes the whole path.
    EXPECT_EQ(dxf_mleader::read(cut).leaders, (std::vector<Path>{{{3, 4, 0}}}));
}

TEST(DxfMLeaderRead, OwnGroupsStartAfterTheMarker) {
    // Groups of the common part (the owner 330, a 340 of another subclass)
    // are not the record's.
    const Tags before = {S(330, "1F"), S(100, "AcDbEntity"), S(340, "AA"), S(100, "AcDbMLeader"),
                         S(340, "BB")};
    // The 340 before the AcDbMLeader marker belongs to another subclass. Taking it would give the
    // record the style "AA".
    EXPECT_EQ(dxf_mleader::parse(before).style, "BB");
    // Without the marker: after the last subclass marker; without any, from the start.
    EXPECT_EQ(dxf_mleader::parse(Tags{S(340, "AA"), S(100, "X"), S(340, "CC"), S(100, "Y")}).style,
              std::nullopt);
    // The last marker is Y, and after it there is just a 341. The 340 between X and Y is not
    // looked back for, so the style stays unset.
    EXPECT_EQ(dxf_mleader::parse(Tags{S(100, "X"), S(340, "AA"), S(100, "Y"), S(341, "1")}).style,
              std::nullopt);
    // "CC" is taken since it follows the last marker, X. The "AA" before that marker is passed
    // over.
    EXPECT_EQ(dxf_mleader::parse(Tags{S(340, "AA"), S(100, "X"), S(340, "CC")}).style, "CC");
    // With no marker at all the first group already counts. The handle comes back in upper case,
    // the form in which the name maps are keyed.
    EXPECT_EQ(dxf_mleader::parse(Tags{S(340, "aa")}).style, "AA");
}

TEST(DxfMLeaderRead, HandleTexts) {
    // Handles are trimmed and put in upper case, so " 1a2 " becomes "1A2". Empty text, blanks and
    // "0" mean no handle. The zero test is on the text itself: "00" stays a handle. An integer
    // group gives its decimal digits, so 42 becomes "42" and is not turned into hexadecimal "2A".
    const struct {
        Tag tag;
        std::optional<std::string> want;
    } cases[] = {{S(340, " 1a2 "), "1A2"},   {S(340, "0"), std::nullopt},
                 {S(340, ""), std::nullopt}, {S(340, "  "), std::nullopt},
                 {I(340, 42), "42"},         {S(340, "00"), "00"}};
    for (const auto& c : cases) EXPECT_EQ(dxf_mleader::handle(c.tag), c.want) << c.tag.str();
}

// ----------------------------------------------------------------- landing, dogleg, sizes

TEST(DxfMLeaderRead, LandingFallsBackThroughThePoints) {
    // A leader with a line but no connection point, so it offers no landing of its own.
    const Tags line = mlcat({{S(302, "LEADER{"), S(304, "LEADER_LINE{")},
                             pt(10, {0, 0, 0}),
                             {S(305, "}"), S(303, "}")}});
    // The sources in order: the first connection point found in any leader, the content base point
    // (10), the text location (12), the block location (15), then the origin. The cases set a
    // lower source beside the expected one where there is one, so a changed order shows. In the
    // block location case the 25 is missing, and y stays 0.
    const struct {
        const char* name;
        Tags context;
        Vec3 want;
    } cases[] = {
        {"a later leader's connection",
         mlcat({line, leader(Vec3{7, 7, 0}, {}), pt(10, {1, 1, 0})}),
         {7, 7, 0}},
        {"content base point", mlcat({line, pt(12, {2, 2, 0}), pt(10, {1, 1, 0})}), {1, 1, 0}},
        {"text location", mlcat({pt(12, {2, 3, 0}), pt(15, {4, 4, 0})}), {2, 3, 0}},
        {"block location", {R(15, 4), R(35, 1)}, {4, 0, 1}},
        {"origin", {}, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dxf_mleader::read(record({}, c.context)).landing, c.want) << c.name;
}

TEST(DxfMLeaderRead, DoglegLength) {
    // Reads the dogleg of a record with one connected leader and one line. `outside` carries the
    // record's 41 (length) and 291 (on or off), `leader_extra` the leader's own 40.
    const auto with = [](Tags outside, Tags leader_extra) {
        return dxf_mleader::read(
                   record(outside, leader(Vec3{5, 5, 0}, {{{0, 0, 0}}}, std::move(leader_extra))))
            .dogleg;
    };
    // The leader's own length wins over the record's: 40 gives 2 and the 41 of 3 is not used. In
    // the next case there is no 40, and the 3 counts.
    EXPECT_EQ(with({R(41, 3)}, {R(40, 2)}), 2.0);
    EXPECT_EQ(with({R(41, 3)}, {}), 3.0);
    EXPECT_EQ(with({}, {}), 0.0);
    // A 291 of 0 switches the dogleg off even though both lengths are given. When the 291 is
    // missing the dogleg is on, as the cases above show.
    EXPECT_EQ(with({R(41, 3), I(291, 0)}, {R(40, 2)}), 0.0);
    EXPECT_EQ(with({R(41, 3), I(291, 1)}, {R(40, 2)}), 2.0);
    // A negative length gives 0, so callers never get a dogleg that points backwards.
    EXPECT_EQ(with({}, {R(40, -2)}), 0.0);
    // A value that is no number is treated as if the group were missing; the read itself does not
    // fail.
    EXPECT_EQ(with({S(41, "not a number")}, {}), 0.0);
    // Without leader lines there is no landing segment.
    EXPECT_EQ(dxf_mleader::read(record({R(41, 3)}, leader(Vec3{5, 5, 0}, {}, {R(40, 2)}))).dogleg,
              0.0);
}

// The context's 140 is used when it is above 0, otherwise the record's 42 under the same
// condition, otherwise 0.18. A 140 of 0 thus gives the 0.5 of the 42, and a 42 of -1 gives the
// default.
TEST(DxfMLeaderRead, ArrowSize) {
    EXPECT_EQ(dxf_mleader::read(record({R(42, 0.5)}, {R(140, 0.25)})).arrowSize, 0.25);
    EXPECT_EQ(dxf_mleader::read(record({R(42, 0.5)}, {R(140, 0)})).arrowSize, 0.5);
    EXPECT_EQ(dxf_mleader::read(record({R(42, -1)}, {})).arrowSize, 0.18);
}

// ----------------------------------------------------------------- content

TEST(DxfMLeaderRead, ContentKind) {
    enum Kind { None, Text, Block };
    // The record's 172 picks the kind: 1 is a block, 2 is text, 0 is nothing. In the context, 296
    // (block) and 290 (text) replace that choice for their own kind. With 172 = 1 and 296 = 0 the
    // block is gone, and text appears if 290 is 1. When both flags are 1 the block wins.
    const struct {
        Tags outside;
        Tags context;
        Kind want;
    } cases[] = {
        {{I(172, 1)}, {}, Block},
        {{I(172, 2)}, {}, Text},
        {{I(172, 0)}, {}, None},
        {{I(172, 1)}, {I(296, 0), I(290, 1)}, Text},
        {{I(172, 1)}, {I(296, 0)}, None},
        {{I(172, 2)}, {I(290, 0)}, None},
        {{I(172, 0)}, {I(296, 1), I(290, 1)}, Block},
        {{}, {I(290, 1)}, Text},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const MLeader ml = dxf_mleader::read(record(cases[k].outside, cases[k].context));
        const Kind got = ml.block ? Block : ml.text ? Text : None;
        EXPECT_EQ(got, cases[k].want) << "case " << k;
        EXPECT_FALSE(ml.block && ml.text);
        // The read step has no name tables, so it puts in the default style name. The real one
        // comes in later, through `resolve` and `apply`.
        EXPECT_EQ(ml.style, "Standard");
    }
}

TEST(DxfMLeaderRead, TextContent) {
    // These groups stand directly in the context data, where their codes have other meanings than
    // in the record: 41 is the height, 43 the width, 45 the line spacing, 42 the rotation, and 170
    // the spacing mode, not the leader type.
    const Tags context = mlcat({{R(41, 0.25), I(290, 1), S(304, "Line 1\\PLine 2"), R(42, 1.0),
                                 R(43, 6), R(45, 1.5), I(170, 2)},
                                pt(12, {3, 4, 0}),
                                pt(13, {0, -1, 0})});
    const MLeader ml = dxf_mleader::read(record({}, context));
    ASSERT_TRUE(ml.text);
    const zendral_model::MText& t = *ml.text;
    EXPECT_EQ(t.style, "Standard");
    EXPECT_EQ(t.contents, "Line 1\\PLine 2");
    EXPECT_EQ(t.insert, (Vec3{3, 4, 0}));
    EXPECT_EQ(t.height, 0.25);
    EXPECT_EQ(t.width, 6.0);
    // The angle of the direction (0, -1) is atan2(-1, 0), a quarter turn clockwise. The 42 of 1.0
    // is used when the direction gives no angle, as in the second record below.
    EXPECT_DOUBLE_EQ(t.rotation, -std::numbers::pi / 2); // the direction wins over 42
    EXPECT_EQ(t.lineSpacing, 1.5);
    EXPECT_TRUE(t.lineSpacingExact);
    EXPECT_FALSE(t.columns);
    EXPECT_EQ(t.attach, 1);

    // Fallbacks: no height above 0, no spacing above 0, a negative width, a
    // direction of (0, 0), no location.
    const MLeader bare = dxf_mleader::read(
        record({}, mlcat({{I(290, 1), R(41, -1), R(45, 0), R(43, -2), R(42, 0.5), I(170, 1)},
                          pt(13, {0, 0, 0}),
                          pt(10, {8, 9, 0})})));
    // Bad sizes must not cost the text: the content is there because of the 290, and each unusable
    // value is replaced by its default.
    ASSERT_TRUE(bare.text);
    EXPECT_EQ(bare.text->height, 0.18);
    EXPECT_EQ(bare.text->lineSpacing, 1.0);
    EXPECT_EQ(bare.text->width, 0.0);
    // A direction of (0, 0) has no angle, so the 42 is used after all.
    EXPECT_EQ(bare.text->rotation, 0.5);
    EXPECT_FALSE(bare.text->lineSpacingExact);
    EXPECT_EQ(bare.text->insert, (Vec3{8, 9, 0})); // the landing
    EXPECT_EQ(bare.text->contents, "");
}

TEST(DxfMLeaderRead, AttachmentFromColumnAndTheLeadersSide) {
    // The text sits at x = 10; the landing left (x = 5) or right (x = 15) of it.
    const struct {
        const char* name;
        double landing_x;
        // Here 173 is the left type and 95 the right one. In the context the left type is 174 and
        // the right one 175, and a 174 there takes precedence over the record's 173.
        Tags outside;
        Tags context;
        int want;
    } cases[] = {
        {"left side, left type 2", 5, {}, {I(171, 3), I(174, 2)}, 6},
        {"right side, right type 4", 15, {}, {I(171, 3), I(175, 4)}, 9},
        {"right side takes the left type when it has no right", 15, {I(173, 9)}, {I(171, 2)}, 5},
        {"left side takes the right type when it has no left", 5, {I(95, 3)}, {I(171, 1)}, 7},
        {"other types give the top row", 5, {I(173, 1)}, {I(171, 2)}, 2},
        {"no attachment at all", 5, {}, {}, 1},
        {"column clamped up", 5, {}, {I(171, 0)}, 1},
        {"column clamped down", 5, {}, {I(171, 7), I(174, 5)}, 9},
        {"the first 173 outside wins", 5, {I(173, 2), I(173, 4)}, {}, 4},
        {"174 in context replaces 173", 5, {I(173, 2)}, {I(174, 4)}, 7},
    };
    for (const auto& c : cases) {
        // The leader has no lines and is there for its connection point, which sets the landing.
        // The case's own groups come after it, when the leader is closed, so they are read at
        // context level.
        const Tags context = mlcat(
            {{I(290, 1)}, pt(12, {10, 0, 0}), leader(Vec3{c.landing_x, 0, 0}, {}), c.context});
        const MLeader ml = dxf_mleader::read(record(c.outside, context));
        ASSERT_TRUE(ml.text) << c.name;
        EXPECT_EQ(ml.text->attach, c.want) << c.name;
    }
}

TEST(DxfMLeaderRead, BlockContent) {
    const MLeader ml = dxf_mleader::read(record(
        {I(172, 1), R(43, 0.3)},
        mlcat({{I(296, 1), R(46, 0.7)}, pt(15, {1, 2, 3}), pt(16, {2, 0, 0}), pt(10, {9, 9, 0})})));
    ASSERT_TRUE(ml.block);
    const Insert& b = *ml.block;
    // The name stays empty after the read. The record holds just the handle of a block record,
    // which `resolve` turns into a name.
    EXPECT_EQ(b.block, "");
    EXPECT_EQ(b.insert, (Vec3{1, 2, 3}));
    // The 16 gives (2, 0, 0). A scale factor of 0 would flatten the block, so it is replaced by 1
    // on that axis.
    EXPECT_EQ(b.scale, (Vec3{2, 1, 1}));
    // The context's 46 wins over the record's 43, which would give 0.3.
    EXPECT_EQ(b.rotation, 0.7);
    EXPECT_TRUE(b.attribs.empty());
    EXPECT_EQ(b.cols, 1u);
    EXPECT_EQ(b.rows, 1u);
    EXPECT_EQ(b.colSpacing, 0.0);
    EXPECT_EQ(b.rowSpacing, 0.0);

    // The record's scale and rotation stand in for the context's; then the defaults.
    const Tags outside = mlcat({{I(172, 1), R(43, 0.3)}, pt(10, {3, 4, 5})});
    // The outside 10, 20 and 30 are the content scale, while the 10 in the context is the base
    // point. With no 15 given, the block is inserted at the landing, here (9, 9, 0).
    const MLeader fallback = dxf_mleader::read(record(outside, pt(10, {9, 9, 0})));
    ASSERT_TRUE(fallback.block);
    EXPECT_EQ(fallback.block->scale, (Vec3{3, 4, 5}));
    EXPECT_EQ(fallback.block->rotation, 0.3);
    EXPECT_EQ(fallback.block->insert, (Vec3{9, 9, 0}));
    const MLeader plain = dxf_mleader::read(record({I(172, 1)}, {}));
    EXPECT_EQ(plain.block->scale, (Vec3{1, 1, 1}));
    EXPECT_EQ(plain.block->rotation, 0.0);
}

// ----------------------------------------------------------------- attributes and limits

TEST(DxfMLeaderRead, AttributePairs) {
    // A 330 starts a pair and the next 302 completes it. The 177 and 44 between them do not
    // disturb this. The 302 uses the handle up, so a second 302 has nothing to go with and is
    // dropped, as is one that follows a handle of 0. The handle is normalised to "A1", but the
    // value keeps its blanks.
    const Tags outside = {S(330, "a1"),
                          I(177, 0),
                          R(44, 0),
                          S(302, "First"),
                          S(302, "no handle before"),
                          S(330, "0"),
                          S(302, "after a zero handle"),
                          S(330, "B2"),
                          S(302, " Second ")};
    EXPECT_EQ(
        dxf_mleader::parse(record(outside, {})).attributes,
        (std::vector<std::pair<std::string, std::string>>{{"A1", "First"}, {"B2", " Second "}}));
}

TEST(DxfMLeaderRead, LimitsOfOneRecord) {
    // 257 leaders: the last is read past, with its connection point.
    Tags many_roots;
    // Leader k has its connection at x = k, so a point that ends up in the wrong leader can be
    // seen.
    for (int k = 0; k < 257; ++k)
        ml_append(many_roots, leader(Vec3{double(k), 0, 0}, {{{double(k), 1, 0}}}));
    const dxf_mleader::Parsed roots = dxf_mleader::parse(record({}, many_roots));
    ASSERT_EQ(roots.roots.size(), 256u);
    // The leader past the limit still has to be read to its end. If its groups were applied, its
    // connection at x = 256 would overwrite that of the last leader kept, whose x is 255.
    EXPECT_EQ(roots.roots.back().connection.x, 255.0);
    EXPECT_EQ(dxf_mleader::read(record({}, many_roots)).leaders.size(), 256u);

    // 4097 lines over two leaders.
    Tags many_lines{S(302, "LEADER{")};
    // The limit of 4096 lines counts over the whole record, not per leader. The first leader takes
    // 4000, so the second has room for 96 and its last line starts at x = 4095.
    for (int k = 0; k < 4000; ++k)
        ml_append(many_lines, {S(304, "LEADER_LINE{"), R(10, k), S(305, "}")});
    ml_append(many_lines, {S(303, "}"), S(302, "LEADER{")});
    for (int k = 4000; k < 4097; ++k)
        ml_append(many_lines, {S(304, "LEADER_LINE{"), R(10, k), S(305, "}")});
    const dxf_mleader::Parsed lines = dxf_mleader::parse(record({}, many_lines));
    ASSERT_EQ(lines.roots.size(), 2u);
    EXPECT_EQ(lines.roots[1].lines.size(), 96u);
    EXPECT_EQ(lines.roots[1].lines.back(), (Path{{4095, 0, 0}}));

    // 100,001 vertices over two lines; the last one's 20 is not set on the one before.
    Tags many_vertices{S(302, "LEADER{"), S(304, "LEADER_LINE{")};
    // Vertices are counted over the whole record as well. The first line takes 60,000 of the
    // 100,000, the second gets 40,000 and ends at x = 99,999. The next 10 is dropped, and the 20
    // after it must be dropped too, or it would set y = 5 on the vertex before.
    for (int k = 0; k < 60'000; ++k) many_vertices.push_back(R(10, k));
    ml_append(many_vertices, {S(305, "}"), S(304, "LEADER_LINE{")});
    for (int k = 60'000; k < 100'001; ++k) many_vertices.push_back(R(10, k));
    many_vertices.push_back(R(20, 5));
    const dxf_mleader::Parsed vertices = dxf_mleader::parse(record({}, many_vertices));
    ASSERT_EQ(vertices.roots[0].lines.size(), 2u);
    EXPECT_EQ(vertices.roots[0].lines[1].size(), 40'000u);
    EXPECT_EQ(vertices.roots[0].lines[1].back(), (Vec3{99'999, 0, 0}));

    // 4097 attribute pairs.
    Tags pairs;
    // The values are the running numbers, so a last value of "4095" shows that the first 4096
    // pairs were kept and the later one was left out.
    for (int k = 0; k < 4097; ++k) ml_append(pairs, {S(330, "A"), S(302, std::to_string(k))});
    const auto attributes = dxf_mleader::parse(record(pairs, {})).attributes;
    ASSERT_EQ(attributes.size(), 4096u);
    EXPECT_EQ(attributes.back().second, "4095");
}

// ----------------------------------------------------------------- resolve

TEST(DxfMLeaderResolve, TextStyleNamesTheFirstHandleFound) {
    // The context's 340 is looked up first, then the record's 343. A handle the map does not know
    // passes the search on. One that it knows ends the search even if the name is empty: with "13"
    // in the context the result is "Standard", not the "Titles" that the 343 would give.
    const dxf_mleader::NameMap styles{{"11", "Notes"}, {"12", "Titles"}, {"13", ""}};
    const struct {
        Tags outside;
        Tags context;
        const char* want;
    } cases[] = {
        {{S(343, "12")}, {S(340, "11")}, "Notes"},
        {{S(343, "12")}, {S(340, "99")}, "Titles"},
        {{S(343, "12")}, {}, "Titles"},
        {{S(343, "98")}, {S(340, "99")}, "Standard"},
        {{S(343, "12")}, {S(340, "13")}, "Standard"}, // found, but empty
    };
    for (const auto& c : cases) {
        // The 172 of 2 gives the record text content. Without it there would be no text to put the
        // style name on.
        const Tags groups = record(mlcat({{I(172, 2)}, c.outside}), c.context);
        MLeader ml = dxf_mleader::read(groups);
        dxf_mleader::resolve(groups, ml, styles, {});
        ASSERT_TRUE(ml.text);
        EXPECT_EQ(ml.text->style, c.want);
    }
}

TEST(DxfMLeaderResolve, BlockNamedOrRemoved) {
    // The same search as for text styles, with 341 in the context and 344 in the record. When no
    // usable name comes out, the block content is removed, since an insert without a block name
    // refers to nothing.
    const NamesByHandle blocks{{"21", "Tag"}, {"22", "Other"}, {"23", ""}};
    const struct {
        Tags outside;
        Tags context;
        std::optional<std::string> want;
    } cases[] = {
        {{S(344, "22")}, {S(341, "21")}, "Tag"},        {{S(344, "22")}, {S(341, "99")}, "Other"},
        {{S(344, "98")}, {S(341, "99")}, std::nullopt}, {{}, {}, std::nullopt},
        {{S(344, "22")}, {S(341, "23")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The 290 asks for text as well, but with 172 = 1 the block takes precedence. This shows
        // that text does not step in when the block is removed afterwards.
        const Tags groups =
            record(mlcat({{I(172, 1)}, c.outside}), mlcat({{I(290, 1)}, c.context}));
        MLeader ml = dxf_mleader::read(groups);
        dxf_mleader::resolve(groups, ml, {}, blocks);
        EXPECT_EQ(ml.block ? std::optional(ml.block->block) : std::nullopt, c.want);
        EXPECT_FALSE(ml.text); // removing the block leaves no content
    }
}

TEST(DxfMLeaderResolve, LeavesStyleAndAttributesForLater) {
    // The 340 after the context is the multileader's own style, the one inside it a text style.
    // The first must come back as the pending style, in upper case as "5E", and the "1" must not
    // be mixed up with it.
    const Tags groups = record({S(340, "5e"), S(330, "A1"), S(302, "V")}, {S(340, "1")});
    MLeader ml = dxf_mleader::read(groups);
    EXPECT_EQ(dxf_mleader::resolve(groups, ml, {}, {}),
              (Pending{{{"A1", "V"}}, std::string("5E")}));
    // A record with neither a style nor attributes gives an empty Pending, which `apply` takes as
    // nothing to do.
    EXPECT_EQ(dxf_mleader::resolve(record({}, {}), ml, {}, {}), Pending{});
}

// ----------------------------------------------------------------- apply

// The entities of a store, in order, to compare stores by value.
std::vector<Entity> ml_entities(const zendral_model::EntityStore& store) {
    std::vector<Entity> out;
    for (const zendral_model::EntityPtr& e : store) out.push_back(*e);
    return out;
}

// A drawing with the block "TAG" (base (1, 0, 0)) holding an attribute
// definition 0x50 and a line 0x51, and a multileader with that block as
// content, at 0x60 in model space and at 0x61 in the block "HOLDER".
struct MlApplySheet {
    Drawing d = Drawing::bare();

    MlApplySheet() {
        auto tag = std::make_shared<zendral_model::Block>(zendral_model::Block::make("TAG"));
        tag->base = {1, 0, 0};
        zendral_model::Attrib def;
        // The definition sets flags and a prompt that differ from the defaults, so the test can
        // tell what goes over to the attribute: the tag and `invisible` do, `constant` and the
        // prompt do not.
        def.tag = "NUMBER";
        def.invisible = true;
        def.constant = true;
        def.prompt = "Number?";
        def.text.insert = {2, 0, 0};
        def.text.height = 0.5;
        def.text.value = "default";
        tag->entities.push(Entity{Handle{0x50}, {}, {def}});
        tag->entities.push(Entity{Handle{0x51}, {}, {zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}});
        d.blocks["TAG"] = tag;

        auto holder = std::make_shared<zendral_model::Block>(zendral_model::Block::make("HOLDER"));
        // The same multileader sits in a block too, because `apply` has to find its entities by
        // handle in model space and in the blocks alike.
        holder->entities.push(Entity{Handle{0x61}, {}, {mleader()}});
        d.blocks["HOLDER"] = holder;
        d.model.push(Entity{Handle{0x60}, {}, {mleader()}});
        d.model.push(Entity{Handle{0x62}, {}, {zendral_model::Line{}}});
    }

    static MLeader mleader() {
        MLeader ml;
        ml.style = "Standard";
        Insert ins;
        ins.block = "TAG";
        ins.insert = {10, 20, 0};
        ins.scale = {2, 2, 1};
        ins.rotation = std::numbers::pi / 2;
        ml.block = ins;
        return ml;
    }

    // Looks in the drawing first and then in the block "HOLDER". The handle must be that of a
    // multileader in one of the two, since neither the entity nor its kind is checked before use.
    const MLeader& at(Handle h) const {
        const zendral_model::EntityPtr* e = d.entity(h);
        if (e == nullptr) e = (*d.block("HOLDER"))->entities.get(h);
        return *(*e)->kind.get<MLeader>();
    }
};

TEST(DxfMLeaderApply, StyleNameAndAttributesInModelSpaceAndInBlocks) {
    MlApplySheet s;
    // This copy is taken before the change. Entities and blocks are held through shared pointers,
    // so `apply` has to replace what it changes and not write into an object the copy still uses.
    const Drawing before = s.d;
    const dxf_mleader::NameMap styles{{"5E", "Callouts"}, {"5F", ""}};
    // Of the four pairs one can be used: 50 is the attribute definition. 51 is a line, "zz" is no
    // hexadecimal number, and 77 is not in the block. These three are passed over without stopping
    // the rest.
    const Pending p{{{"50", "42"}, {"51", "a line"}, {"zz", "no handle"}, {"77", "nothing"}},
                    std::string("5E")};
    dxf_mleader::apply(s.d, {{Handle{0x60}, p}, {Handle{0x61}, p}}, styles);

    for (const Handle h : {Handle{0x60}, Handle{0x61}}) {
        const MLeader& ml = s.at(h);
        EXPECT_EQ(ml.style, "Callouts");
        ASSERT_EQ(ml.block->attribs.size(), 1u);
        const zendral_model::Attrib& a = ml.block->attribs[0];
        EXPECT_EQ(a.tag, "NUMBER");
        EXPECT_TRUE(a.invisible);
        // The attribute now has a value of its own, "42", so it is not constant even though its
        // definition was.
        EXPECT_FALSE(a.constant);
        EXPECT_EQ(a.prompt, "");
        EXPECT_FALSE(a.multiline);
        EXPECT_TRUE(a.props.is_default());
        EXPECT_FALSE(a.modes.any());
        EXPECT_EQ(a.text.value, "42");
        // (2, 0) less the base (1, 0), doubled, turned a quarter, moved to (10, 20).
        EXPECT_NEAR(a.text.insert.x, 10.0, 1e-12);
        EXPECT_NEAR(a.text.insert.y, 22.0, 1e-12);
        // The definition's height of 0.5 grows with the insert's scale of 2 to 1.0, and its
        // rotation of 0 takes on the insert's quarter turn.
        EXPECT_NEAR(a.text.height, 1.0, 1e-12);
        EXPECT_NEAR(a.text.rotation, std::numbers::pi / 2, 1e-12);
    }
    // The copy taken before shares nothing that changed.
    const MlApplySheet fresh;
    EXPECT_EQ(ml_entities(before.model), ml_entities(fresh.d.model));
    EXPECT_EQ(ml_entities((*before.block("HOLDER"))->entities),
              ml_entities((*fresh.d.block("HOLDER"))->entities));
}

TEST(DxfMLeaderApply, WhatItCannotUseChangesNothing) {
    const struct {
        const char* name;
        std::vector<std::pair<Handle, Pending>> pending;
    } cases[] = {
        {"unknown style handle", {{Handle{0x60}, Pending{{}, std::string("99")}}}},
        {"style with an empty name", {{Handle{0x60}, Pending{{}, std::string("5F")}}}},
        {"no entity of that handle", {{Handle{0x70}, Pending{{{"50", "1"}}, std::string("5E")}}}},
        {"not a multileader", {{Handle{0x62}, Pending{{{"50", "1"}}, std::string("5E")}}}},
        {"nothing to apply", {{Handle{0x60}, Pending{}}}},
    };
    const dxf_mleader::NameMap styles{{"5E", "Callouts"}, {"5F", ""}};
    for (const auto& c : cases) {
        MlApplySheet s;
        dxf_mleader::apply(s.d, c.pending, styles);
        EXPECT_EQ(ml_entities(s.d.model), ml_entities(MlApplySheet().d.model)) << c.name;
    }

    // A content block that is gone keeps the attributes the multileader had.
    MlApplySheet s;
    // Without the block there are no definitions to build attributes from. The list already
    // present is left as it is and not replaced by an empty one, while the style name, which does
    // not depend on the block, is still set.
    s.d.blocks.erase("TAG");
    zendral_model::Attrib kept;
    kept.tag = "OLD";
    (void)s.d.modify_entity(Handle{0x60},
                            [&](Entity& e) { e.kind.get<MLeader>()->block->attribs = {kept}; });
    dxf_mleader::apply(s.d, {{Handle{0x60}, Pending{{{"50", "1"}}, std::string("5E")}}}, styles);
    EXPECT_EQ(s.at(Handle{0x60}).style, "Callouts");
    ASSERT_EQ(s.at(Handle{0x60}).block->attribs.size(), 1u);
    EXPECT_EQ(s.at(Handle{0x60}).block->attribs[0].tag, "OLD");
}

// ----------------------------------------------------------------- whole files

using test::Groups;
using test::join;
using test::section;

// The groups of a MULTILEADER record with text content, as a file gives them.
Groups ml_file_record(const std::string& handle, const std::string& owner, const std::string& style,
                      const Groups& content) {
    // `content` goes into the context data, before the leader. The returned list ends after the
    // 301, so groups appended to it by the caller count as the record's own. The connection and
    // the base point are both (5, 5, 0), the line's one vertex is the origin.
    Groups g{{0, "MULTILEADER"}, {5, handle},
             {330, owner},       {100, "AcDbEntity"},
             {8, "0"},           {100, "AcDbMLeader"},
             {270, "2"},         {300, "CONTEXT_DATA{"},
             {10, "5"},          {20, "5"},
             {30, "0"}};
    g.insert(g.end(), content.begin(), content.end());
    Groups tail{{302, "LEADER{"}, {10, "5"},    {20, "5"}, {30, "0"},  {304, "LEADER_LINE{"},
                {10, "0"},        {20, "0"},    {30, "0"}, {305, "}"}, {303, "}"},
                {301, "}"},       {340, style}, {170, "1"}};
    g.insert(g.end(), tail.begin(), tail.end());
    return g;
}

TEST(DxfMLeaderFile, ReadEndToEnd) {
    const Groups text = {{290, "1"}, {304, "Note"}, {340, "11"}, {12, "6"}, {22, "5"}, {32, "0"}};
    // The 290 of 0 turns the text off and the 296 turns the block on. 341 names the block record
    // 22, which the table calls "Tag".
    const Groups block = {{290, "0"}, {296, "1"}, {341, "22"}, {15, "6"}, {25, "5"}, {35, "0"}};
    Groups with_attribute = ml_file_record("2C", "1F", "5E", block);
    // These go after the closing 301, where 330 and 302 form an attribute pair. Inside the context
    // data a 302 could open a leader.
    with_attribute.insert(with_attribute.end(),
                          {{172, "1"}, {330, "50"}, {177, "0"}, {44, "0.0"}, {302, "Seven"}});

    // The style names stand in the dictionary in OBJECTS, which comes after the blocks and
    // entities. While a multileader is read its style is therefore known just as a handle, and the
    // name is put in once the whole file has been gone through.
    const Drawing d = test::read_groups(join({
        section("TABLES", {{0, "TABLE"},
                           {2, "STYLE"},
                           {0, "STYLE"},
                           {5, "11"},
                           {2, "Notes"},
                           {0, "ENDTAB"},
                           {0, "TABLE"},
                           {2, "BLOCK_RECORD"},
                           {0, "BLOCK_RECORD"},
                           {5, "1F"},
                           {2, "*Model_Space"},
                           {0, "BLOCK_RECORD"},
                           {5, "22"},
                           {2, "Tag"},
                           {0, "BLOCK_RECORD"},
                           {5, "23"},
                           {2, "Holder"},
                           {0, "ENDTAB"}}),
        section("BLOCKS", join({{{0, "BLOCK"},
                                 {2, "Tag"},
                                 {10, "0"},
                                 {20, "0"},
                                 {30, "0"},
                                 {0, "ATTDEF"},
                                 {5, "50"},
                                 {8, "0"},
                                 {10, "1"},
                                 {20, "0"},
                                 {30, "0"},
                                 {40, "0.5"},
                                 {1, ""},
                                 {2, "N"},
                                 {3, "N?"},
                                 {0, "ENDBLK"},
                                 {0, "BLOCK"},
                                 {2, "Holder"}},
                                ml_file_record("30", "23", "5E", text),
                                {{0, "ENDBLK"}}})),
        section("ENTITIES", join({ml_file_record("2A", "1F", "5E", text),
                                  // The same handle again: a new handle, with its own style.
                                  ml_file_record("2A", "1F", "5F", text), with_attribute,
                                  // A content block that no record names: no content.
                                  ml_file_record("2D", "1F", "5E", {{296, "1"}, {341, "99"}})})),
        section("OBJECTS", {{0, "DICTIONARY"},
                            {5, "C"},
                            {3, "ACAD_MLEADERSTYLE"},
                            {350, "D"},
                            {0, "DICTIONARY"},
                            {5, "D"},
                            {3, "Callouts"},
                            {350, "5E"},
                            {3, "Plain"},
                            {350, "5F"},
                            {0, "MLEADERSTYLE"},
                            {5, "5E"},
                            {0, "MLEADERSTYLE"},
                            {5, "5F"}}),
    }));

    // Gives null both when the handle is missing and when the entity is of another kind, so one
    // check covers the two.
    const auto ml_at = [&](const zendral_model::EntityStore& store, Handle h) -> const MLeader* {
        const zendral_model::EntityPtr* e = store.get(h);
        return e ? (*e)->kind.get<MLeader>() : nullptr;
    };
    std::vector<const MLeader*> model;
    for (const zendral_model::EntityPtr& e : d.model) model.push_back(e->kind.get<MLeader>());
    ASSERT_EQ(model.size(), 4u);
    for (const MLeader* ml : model) ASSERT_NE(ml, nullptr);

    const MLeader& first = *model[0];
    EXPECT_EQ(first.style, "Callouts");
    ASSERT_TRUE(first.text);
    EXPECT_EQ(first.text->style, "Notes");
    EXPECT_EQ(first.text->contents, "Note");
    EXPECT_EQ(first.leaders, (std::vector<Path>{{{0, 0, 0}}}));
    EXPECT_EQ(first.landing, (Vec3{5, 5, 0}));
    // The second record came with the handle 2A, already taken by the first, and got a new one.
    // Its style must follow the new handle: kept under 2A, "Plain" would have gone to the first
    // multileader, or the second would have got "Callouts".
    EXPECT_EQ(model[1]->style, "Plain");
    EXPECT_NE(d.model.get(Handle{0x2A}), nullptr);

    const MLeader& tagged = *model[2];
    ASSERT_TRUE(tagged.block);
    EXPECT_EQ(tagged.block->block, "Tag");
    ASSERT_EQ(tagged.block->attribs.size(), 1u);
    EXPECT_EQ(tagged.block->attribs[0].tag, "N");
    EXPECT_EQ(tagged.block->attribs[0].text.value, "Seven");
    // The definition at (1, 0) is moved by the block's location (6, 5). The base point is the
    // origin, the scale 1 and the rotation 0, so nothing else changes it.
    EXPECT_EQ(tagged.block->attribs[0].text.insert, (Vec3{7, 5, 0}));
    // No block record has the handle 99, so the content is removed, but the multileader itself
    // stays in the model.
    EXPECT_FALSE(model[3]->block);
    EXPECT_FALSE(model[3]->text);

    const auto holder = d.block("Holder");
    ASSERT_NE(holder, nullptr);
    const MLeader* inside = ml_at((*holder)->entities, Handle{0x30});
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->style, "Callouts");
    EXPECT_EQ(inside->text->style, "Notes");
}

// The first line where two texts differ, with its number; empty when equal.
std::string ml_first_difference(const std::string& a, const std::string& b) {
    std::size_t line = 1;
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        if (a[at] == '\n') ++line;
        ++at;
    }
    // Both texts must have ended. If one is just the start of the other, the loop stops at the
    // shorter one's end, and that still counts as a difference.
    if (at == a.size() && at == b.size()) return {};
    const auto line_of = [&](const std::string& s) {
        // The search for the line's start begins one character before the difference. If the
        // difference is itself a line break, it then counts as the end of its line and not as the
        // start of the next.
        const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t begin = from == std::string::npos ? 0 : from + 1;
        // On a last line without a line break, `find` gives npos, and the length becomes so large
        // that `substr` takes the rest of the text.
        return s.substr(begin, s.find('\n', begin) - begin);
    };
    return "line " + std::to_string(line) + ": " + line_of(a) + " | " + line_of(b);
}

// Before 2007 a multileader is written as leaders and its text. Those
// records take the writer's handles, as every other record it writes, and
// the file read back numbers its next file from the counter the first was
// numbered from: saved again in that release, it is the same file.
TEST(DxfMLeaderFile, OlderReleaseSaveReadBackSavesTheSame) {
    Drawing made = Drawing::bare();
    MLeader ml;
    // Two leaders and one text: in the older releases these become two Leader records and one
    // MText, the three records expected below.
    ml.leaders = {{{0, 0, 0}}, {{1, 0, 0}}};
    ml.landing = {5, 5, 0};
    ml.text = zendral_model::MText{};
    ml.text->insert = {6, 5, 0};
    ml.text->contents = "Note";
    ml.style = "Standard";
    made.model.push(Entity{Handle{0x2A}, {}, {ml}});
    // A drawing as it comes from a file, with its multileader.
    auto opened = dxf_read::read(zendral_dxf::write_ascii_as(
        dxf_write::tags_for(made, zendral_dxf::Version::R2018, zendral_dxf::Version::R2018), true));
    ASSERT_TRUE(opened);
    // The counter as the opened drawing has it. Both releases are saved from this same drawing, so
    // each is checked against this number.
    const std::uint64_t next = opened->next_handle;

    using zendral_model::KindId;
    for (const zendral_dxf::Version release :
         {zendral_dxf::Version::R2000, zendral_dxf::Version::R2004}) {
        const std::string first =
            zendral_dxf::write_ascii_as(dxf_write::tags_for(*opened, release, release), false);
        auto back = dxf_read::read(first);
        ASSERT_TRUE(back);
        std::vector<std::pair<Handle, KindId>> records;
        for (const zendral_model::EntityPtr& e : back->model)
            records.emplace_back(e->handle, e->kind.id());
        ASSERT_EQ(records.size(), 3u);
        // Where the writer's own numbering begins for this counter. The test compares with it and
        // does not fix a number, because records such as the model space's block record take
        // handles before the entities do.
        const std::uint64_t writer = dxf_write::W::starting_at(next).next;
        const std::uint64_t at = records[0].first.value;
        EXPECT_GT(at, writer); // after the model space's block record
        EXPECT_EQ(records,
                  (std::vector<std::pair<Handle, KindId>>{{Handle{at}, KindId::Leader},
                                                          {Handle{at + 1}, KindId::Leader},
                                                          {Handle{at + 2}, KindId::MText}}));
        // The three records took at, at + 1 and at + 2, so the next free handle is at + 3.
        EXPECT_EQ(back->next_handle, at + 3);
        // The drawing read back also keeps the counter its file was numbered from. The second save
        // starts there again and gives the same handles. Starting from at + 3 would shift the
        // numbers, and the two files would differ.
        EXPECT_EQ(back->writer_base, next);
        const std::string second =
            zendral_dxf::write_ascii_as(dxf_write::tags_for(*back, release, release), false);
        // Comparing the first difference with an empty string makes a failure print one line of
        // each file instead of both files in full.
        EXPECT_EQ(ml_first_difference(first, second), "");
    }
}

} // namespace
} // namespace zendral_io
