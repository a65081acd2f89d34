// The body of a MULTILEADER record, checked as the exact group lists written.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dxf/write/mleader.hpp"
#include "dxf_test_util.hpp"
#include "../write_test_util.hpp"
#include "zendral_model/block.hpp"

namespace zendral_io {
namespace {

using dxf_mleader::Refs;
using test::cat;
using test::P;
using zendral_model::Attrib;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::MLeader;
using zendral_model::MText;
using zendral_dxf::Tag;
using zendral_geom::Vec3;
using Tags = std::vector<Tag>;

using zendral_dxf::test::I;
using zendral_dxf::test::R;
using zendral_dxf::test::S;

// In a block record this value follows group 93 twice, first in the context and again in the
// entity part. The rotation test relies on the first one as the landmark directly before the
// sixteen matrix groups.
constexpr std::int64_t kByBlock = -1056964608;

// The position of the first group equal to `t`; fails the test when absent.
std::size_t find(const Tags& groups, const Tag& t) {
    for (std::size_t k = 0; k < groups.size(); ++k)
        if (groups[k] == t) return k;
    // ADD_FAILURE does not end the test, so the size is returned as a position past the last
    // group. A caller that checks its range with ASSERT_LE then stops before it indexes anything.
    ADD_FAILURE() << "group not found: " << testing::PrintToString(t);
    return groups.size();
}

// Compares whole groups, code and value together, over the entire record. A group that appears in
// both the context and the entity part, such as 290 with 1, is therefore counted twice.
std::size_t count(const Tags& groups, const Tag& t) {
    std::size_t n = 0;
    for (const Tag& g : groups) n += g == t ? 1 : 0;
    return n;
}

// The insertion x of 10 is what the landing is compared with to choose the side of the dogleg, and
// attachment 5 gives 2 for the vertical groups and 1 for the horizontal ones.
MText note() {
    MText t;
    t.insert = {10, 6, 0};
    t.height = 0.2;
    t.width = 4;
    t.attach = 5;
    t.contents = "Note";
    t.style = "Standard";
    return t;
}

TEST(DxfMLeaderWrite, TextContentWholeRecord) {
    Drawing d = Drawing::bare();
    zendral_model::MLeaderStyle callout;
    callout.name = "Callout";
    // This height must not show up in the result: the text has its own height of 0.2, and that is
    // what group 41 of the context carries. Only the landing gap is taken from the style.
    callout.textHeight = 0.25;
    callout.landingGap = 0.125;
    d.mleader_styles.push_back(callout);

    MLeader ml;
    ml.leaders = {{{0, 0, 0}, {5, 5, 0}}};
    ml.landing = {12, 5, 0};
    // The first point 10 is the landing moved along the dogleg: 12 - 0.5 = 11.5. The LEADER block
    // keeps the landing itself, 12, with direction -1 and length 0.5.
    ml.dogleg = 0.5;
    ml.text = note();
    // Differs in case from the style's name "Callout" and must still find it; otherwise group 145
    // would hold the default gap 0.09 instead of 0.125.
    ml.style = "callout";
    ml.arrowSize = 0.18;

    // The landing lies right of the text (x 12 > 10): the dogleg points left.
    const Tags expected = cat({
        {I(270, 2), S(300, "CONTEXT_DATA{"), R(40, 1.0)},
        P(10, 11.5, 5, 0),
        {R(41, 0.2), R(140, 0.18), R(145, 0.125), I(174, 2), I(175, 2), I(176, 1), I(177, 1),
         I(290, 1)},
        {S(304, "Note")},
        P(11, 0, 0, 1),
        {S(340, "11")},
        P(12, 10, 6, 0),
        P(13, 1, 0, 0),
        {R(42, 0), R(43, 4), R(44, 0), R(45, 1), I(170, 1), I(90, kByBlock), I(171, 2), I(172, 1),
         I(91, -939524096), R(141, 1.5), I(92, 0), I(291, 0), I(292, 0), I(173, 0), I(293, 0),
         R(142, 0), R(143, 0), I(294, 0), I(295, 0)},
        {I(296, 0)},
        P(110, 0, 0, 0),
        P(111, 1, 0, 0),
        P(112, 0, 1, 0),
        {I(297, 0), S(302, "LEADER{"), I(290, 1), I(291, 1)},
        P(10, 12, 5, 0),
        P(11, -1, 0, 0),
        {I(90, 0), R(40, 0.5), S(304, "LEADER_LINE{")},
        P(10, 0, 0, 0),
        P(10, 5, 5, 0),
        {I(91, 0), S(305, "}"), I(271, 0), S(303, "}")},
        {I(272, 9), I(273, 9), S(301, "}")},
        {S(340, "A1"),    I(90, 593617), I(170, 1),  I(91, kByBlock), I(171, -2),
         I(290, 1),       I(291, 1),     R(41, 0.5), R(42, 0.18),     I(172, 2),
         S(343, "11"),    I(173, 2),     I(95, 2),   I(174, 1),       I(175, 1),
         I(92, kByBlock), I(292, 0),     I(293, 0),  I(294, 0),       I(178, 0),
         I(179, 1),       R(45, 1.0),    I(271, 0),  I(272, 9),       I(273, 9)},
    });
    // The first handle becomes group 340 of the entity part. The second is written twice, as 340
    // inside the context and as 343 in the entity part.
    EXPECT_EQ(dxf_mleader::entity_tags(d, ml, Refs{"A1", "11", std::nullopt}), expected);
}

// A block "TAG" based at (1, 1) with two attribute definitions.
Drawing drawing_with_tag_block() {
    Drawing d = Drawing::bare();
    zendral_model::Block b = zendral_model::Block::make("TAG");
    // A base away from the origin makes the translation in the matrix differ from the insertion
    // point, so a writer that ignored the base would be noticed.
    b.base = {1, 1, 0};
    const auto attdef = [](std::uint64_t h, const char* tag) {
        Attrib a;
        a.tag = tag;
        return Entity{Handle{h}, {}, zendral_model::EntityKind{zendral_model::Boxed<Attrib>{a}}};
    };
    b.entities.push(attdef(0x30, "NUM"));
    // Sits between the two definitions to show that only attribute definitions are numbered: "Rev"
    // still gets 1 in group 177, not 2.
    b.entities.push(Entity{Handle{0x32}, {}, zendral_model::EntityKind{zendral_model::Line{}}});
    b.entities.push(attdef(0x31, "Rev"));
    d.blocks["TAG"] = std::make_shared<zendral_model::Block>(b);
    return d;
}

Attrib value(const char* tag, const char* text) {
    Attrib a;
    a.tag = tag;
    a.text.value = text;
    return a;
}

TEST(DxfMLeaderWrite, BlockContentWholeRecord) {
    const Drawing d = drawing_with_tag_block();
    MLeader ml;
    // No dogleg is set, so group 41 of the entity is 0 and the first point 10 stays at the
    // landing, without any shift.
    ml.landing = {5, 20, 0};
    ml.arrowSize = 0.3;
    ml.style = "Missing";
    Insert ins;
    ins.block = "TAG";
    ins.insert = {10, 20, 0};
    // Unequal factors keep the matrix entries apart. The last column is the insertion less the
    // scaled base: 10 - 2 * 1 = 8 and 20 - 3 * 1 = 17.
    ins.scale = {2, 3, 1};
    // Tags match ignoring case; one without a definition is left out and
    // takes no number.
    ins.attribs = {value("num", "7"), value("gone", "x"), value("REV", "B")};
    ml.block = ins;

    const Tags expected = cat({
        {I(270, 2), S(300, "CONTEXT_DATA{"), R(40, 1.0)},
        P(10, 5, 20, 0),
        // No such style: the default text height and landing gap.
        {R(41, 0.18), R(140, 0.3), R(145, 0.09), I(174, 0), I(175, 0), I(176, 0), I(177, 1),
         I(290, 0), I(296, 1), S(341, "B1")},
        P(14, 0, 0, 1),
        P(15, 10, 20, 0),
        P(16, 2, 3, 1),
        {R(46, 0), I(93, kByBlock)},
        {R(47, 2), R(47, 0), R(47, 0), R(47, 8), R(47, 0), R(47, 3), R(47, 0), R(47, 17), R(47, 0),
         R(47, 0), R(47, 1), R(47, 0), R(47, 0), R(47, 0), R(47, 0), R(47, 1)},
        P(110, 0, 0, 0),
        P(111, 1, 0, 0),
        P(112, 0, 1, 0),
        {I(297, 0), I(272, 9), I(273, 9), S(301, "}")},
        {S(340, "5"), I(90, 593617), I(170, 0), I(91, kByBlock), I(171, -2), I(290, 1), I(291, 0),
         R(41, 0), R(42, 0.3), I(172, 1), I(173, 0), I(95, 0), I(174, 1), I(175, 0),
         I(92, kByBlock), I(292, 0), S(344, "B1"), I(93, kByBlock)},
        P(10, 2, 3, 1),
        {R(43, 0), I(176, 1), S(330, "30"), I(177, 0), R(44, 0), S(302, "7"), S(330, "31"),
         I(177, 1), R(44, 0), S(302, "B")},
        {I(293, 0), I(294, 0), I(178, 0), I(179, 1), R(45, 1.0), I(271, 0), I(272, 9), I(273, 9)},
    });
    EXPECT_EQ(dxf_mleader::entity_tags(d, ml, Refs{"5", std::nullopt, "B1"}), expected);
}

TEST(DxfMLeaderWrite, RotatedBlockMatrixAndMissingDefinition) {
    const double c = std::cos(0.5);
    const double s = std::sin(0.5);
    MLeader ml;
    Insert ins;
    ins.block = "TAG";
    ins.insert = {10, 20, 4};
    ins.scale = {2, 3, 5};
    ins.rotation = 0.5;
    ins.attribs = {value("NUM", "7")};
    ml.block = ins;

    {
        SCOPED_TRACE("with the block: base (1, 1, 0)");
        const Tags g = dxf_mleader::entity_tags(drawing_with_tag_block(), ml, {"5", {}, "B1"});
        // Steps over the landmark to the first 47 group. The search returns the earliest match,
        // which is the one in the context; the later 93 in the entity part has no matrix after it.
        const std::size_t k = find(g, I(93, kByBlock)) + 1;
        // Row by row: scale first, then rotation, then translation. The last column is the
        // insertion less the rotated and scaled base, about 9.683 and 16.408 here; z stays 4
        // because the base has z 0.
        const double m[16] = {c * 2, -s * 3, 0, 10 - c * 2 + s * 3,
                              s * 2, c * 3,  0, 20 - s * 2 - c * 3,
                              0,     0,      5, 4,
                              0,     0,      0, 1};
        ASSERT_LE(k + 16, g.size());
        for (int n = 0; n < 16; ++n) {
            EXPECT_EQ(g[k + n].code, 47);
            // The sine and cosine products may round differently in the writer, so these entries
            // are compared within a tolerance rather than as equal groups.
            EXPECT_NEAR(g[k + n].f64(), m[n], 1e-12) << n;
        }
        EXPECT_EQ(count(g, S(330, "30")), 1u);
    }
    {
        SCOPED_TRACE("no such block: the origin as base, no attributes");
        // A bare drawing has no "TAG", yet the handle is given, so the block content is still
        // written. With a base of zero the last column, at places 3, 7 and 11, is the insertion
        // itself.
        const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"5", {}, "B1"});
        const std::size_t k = find(g, I(93, kByBlock)) + 1;
        ASSERT_LE(k + 16, g.size());
        EXPECT_NEAR(g[k + 3].f64(), 10, 1e-12);
        EXPECT_NEAR(g[k + 7].f64(), 20, 1e-12);
        EXPECT_NEAR(g[k + 11].f64(), 4, 1e-12);
        EXPECT_EQ(count(g, S(302, "7")), 0u);
        // After 344 come 93, the three scale groups and the rotation 43, which puts 176 at offset
        // 6. With no attribute groups written, 293 must follow it at once.
        EXPECT_EQ(g[find(g, S(344, "B1")) + 6], I(176, 1));
        EXPECT_EQ(g[find(g, S(344, "B1")) + 7], I(293, 0));
    }
}

TEST(DxfMLeaderWrite, WhichContentIsWritten) {
    struct Case {
        const char* name;
        bool text;
        bool block;
        // This handle decides the outcome, not the block's definition: the drawing used below is
        // bare and has no "TAG" in any case.
        std::optional<std::string> block_handle;
        std::int64_t kind; // group 172 of the entity
    };
    const Case cases[] = {
        {"text only", true, false, std::nullopt, 2},
        {"block only", false, true, "B1", 1},
        {"both: the block wins", true, true, "B1", 1},
        {"block without a record: the text", true, true, std::nullopt, 2},
        {"block without a record, no text: none", false, true, std::nullopt, 0},
        {"nothing", false, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLeader ml;
        if (c.text) ml.text = note();
        if (c.block) {
            ml.block = Insert{};
            ml.block->block = "TAG";
        }
        const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, c.block_handle});
        // The entity part has one 290 with 1 for each kind of content. No case has leaders, whose
        // blocks would add another one and spoil the count.
        EXPECT_EQ(count(g, I(290, 1)), c.kind == 2 ? 2u : 1u); // context text flag, entity 290
        EXPECT_EQ(count(g, I(296, 1)), c.kind == 1 ? 1u : 0u);
        EXPECT_EQ(count(g, S(304, "Note")), c.kind == 2 ? 1u : 0u);
        // A block handle is written in two places, 341 in the context and 344 in the entity part,
        // so both must appear or neither.
        EXPECT_EQ(count(g, S(341, "B1")) + count(g, S(344, "B1")), c.kind == 1 ? 2u : 0u);
        EXPECT_EQ(g[find(g, I(90, 593617)) + 8], I(172, c.kind));
    }
}

TEST(DxfMLeaderWrite, AttachmentGivesVerticalAndHorizontal) {
    struct Case {
        std::uint8_t attach;
        std::int64_t v;
        std::int64_t h;
    };
    // For 1 to 9 the vertical value is twice the row and the horizontal one is the column: 6 is
    // row 1, column 2, giving 2 and 2. Outside that range, 0 acts like 1 and 12 like 9.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 2, 0}, {5, 2, 1},
                          {6, 2, 2}, {7, 4, 0}, {8, 4, 1}, {9, 4, 2}, {12, 4, 2}};
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(int(c.attach));
        MLeader ml;
        ml.text = note();
        ml.text->attach = c.attach;
        const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, {}});
        EXPECT_EQ(g[9], I(174, c.v));
        EXPECT_EQ(g[10], I(175, c.v));
        EXPECT_EQ(g[11], I(176, c.h));
        // Offset 16 holds because no text style handle is passed, which leaves out group 340 here
        // and 343 in the entity part. With one, this offset and those from 173 onward would grow
        // by one. Group 171 counts from 1, hence the added 1.
        EXPECT_EQ(g[find(g, S(304, "Note")) + 16], I(171, c.h + 1));
        const std::size_t e = find(g, I(90, 593617));
        EXPECT_EQ(g[e + 9], I(173, c.v));
        EXPECT_EQ(g[e + 10], I(95, c.v));
        EXPECT_EQ(g[e + 12], I(175, c.h));
    }
}

TEST(DxfMLeaderWrite, LeaderLinesAndPathType) {
    MLeader ml;
    ml.landing = {9, 9, 0};
    ml.dogleg = 0.0;
    ml.spline = true;
    // Two lines, of one and two points, share a single LEADER block. Each gets its own LEADER_LINE
    // with its position in group 91, and the 272 that ends the expected list shows that no second
    // LEADER opens.
    ml.leaders = {{{0, 0, 0}}, {{1, 0, 0}, {2, 1, 0}}};
    const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, {}});

    const std::size_t k = find(g, S(302, "LEADER{"));
    const Tags expected = cat({
        {S(302, "LEADER{"), I(290, 1), I(291, 1)},
        P(10, 9, 9, 0),
        P(11, 1, 0, 0),
        {I(90, 0), R(40, 0), S(304, "LEADER_LINE{")},
        P(10, 0, 0, 0),
        {I(91, 0), S(305, "}"), S(304, "LEADER_LINE{")},
        P(10, 1, 0, 0),
        P(10, 2, 1, 0),
        {I(91, 1), S(305, "}"), I(271, 0), S(303, "}"), I(272, 9)},
    });
    // Must come before the slice below, since an iterator range past the end of the groups would
    // be undefined.
    ASSERT_LE(k + expected.size(), g.size());
    EXPECT_EQ(Tags(g.begin() + k, g.begin() + k + expected.size()), expected);
    const std::size_t e = find(g, I(90, 593617));
    EXPECT_EQ(g[e + 1], I(170, 2));
    // A dogleg of 0 is off for the entity but the leader still has one.
    EXPECT_EQ(g[e + 5], I(291, 0));

    // The position found earlier can be used again, because the path type changes only the value
    // of group 170 and not how many groups come before it.
    ml.spline = false;
    EXPECT_EQ(dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, {}})[e + 1], I(170, 1));
}

TEST(DxfMLeaderWrite, NoLeadersStillClosesTheContext) {
    MLeader ml;
    ml.spline = true;
    const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, {}});
    EXPECT_EQ(count(g, S(302, "LEADER{")), 0u);
    const std::size_t k = find(g, I(297, 0));
    EXPECT_EQ(Tags(g.begin() + k, g.begin() + k + 6),
              (Tags{I(297, 0), I(272, 9), I(273, 9), S(301, "}"), S(340, "1"), I(90, 593617)}));
    // Without leaders the path type is 0, even though a spline was asked for.
    EXPECT_EQ(g[k + 6], I(170, 0));
}

TEST(DxfMLeaderWrite, NotFiniteRealsAreZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MLeader ml;
    ml.arrowSize = nan;
    ml.dogleg = std::numeric_limits<double>::infinity();
    ml.landing = {nan, 1, 2};
    const Tags g = dxf_mleader::entity_tags(Drawing::bare(), ml, {"1", {}, {}});
    // An equality check is enough to rule out NaN, which never compares equal. Place 7 is the
    // arrow size and place 3 the x of the first point, which here depends on a NaN landing.
    EXPECT_EQ(g[7], R(140, 0.0));
    EXPECT_EQ(g[3], R(10, 0.0));
    const std::size_t e = find(g, I(90, 593617));
    EXPECT_EQ(g[e + 5], I(291, 1)); // infinity is greater than 0
    EXPECT_EQ(g[e + 6], R(41, 0.0));
    EXPECT_EQ(g[e + 7], R(42, 0.0));
}

} // namespace
} // namespace zendral_io
