/*
 * Checks dxf_write::entity_groups, which returns a type name and a group list for one entity,
 * against the record that dxf_write::entity writes for a file. The expected list comes from
 * running the file writer into a fresh W, keeping the first record and dropping its 0 and 330
 * groups. Tests start from a bare drawing and normally push the entity before asking for its
 * groups, because where the drawing holds it decides whether a 67 group appears.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dxf/write/state.hpp"
#include "dxf_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_io/dxf_write_entity.hpp"

namespace zendral_io {
namespace {

using dxf_write::Ctx;
using dxf_write::W;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_dxf::Tag;
using zendral_dxf::test::I;
using zendral_dxf::test::S;
using Tags = std::vector<Tag>;

// Calls with the same h build equal but separate objects, so a test can push one and query with
// another; the lookup then cannot depend on the entity's address.
Entity line(std::uint64_t h) {
    return Entity{Handle{h}, Common{}, EntityKind{Line{{1, 2, 0}, {4, 6, 0}}}};
}

// The groups of the entity's own record as a file writes it, 0 group first.
Tags file_record(const Drawing& d, const Entity& e, bool paper) {
    W w = W::starting_at(d.next_handle);
    dxf_write::entity(w, d, e, "1F", paper, Ctx{});
    // Index 0 is the record's own 0 group, so the scan starts at 1. The next 0 group opens a
    // following record; without one, the scan stops at the end of the tags.
    std::size_t end = 1;
    while (end < w.tags.size() && w.tags[end].code != 0) ++end;
    return Tags(w.tags.begin(), w.tags.begin() + static_cast<std::ptrdiff_t>(end));
}

// The record without its 0 group and its 330 groups.
Tags lisp_view(const Tags& record) {
    Tags out;
    // Order is kept, so comparing against this list also checks the sequence of groups. Every 330
    // goes, wherever it stands in the record.
    for (std::size_t i = 1; i < record.size(); ++i)
        if (record[i].code != 330) out.push_back(record[i]);
    return out;
}

bool has_code(const Tags& tags, std::int32_t code) {
    return std::any_of(tags.begin(), tags.end(), [&](const Tag& t) { return t.code == code; });
}

TEST(DxfWriteLisp, LineGroupsAreItsFileRecordWithoutTypeAndOwner) {
    Drawing d = Drawing::bare();
    d.model.push(line(0xA1));
    const auto [type, groups] = dxf_write::entity_groups(d, line(0xA1));
    EXPECT_EQ(type, "LINE");
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), S(5, "A1"));
    EXPECT_FALSE(has_code(groups, 330));
    EXPECT_FALSE(has_code(groups, 67));
    EXPECT_NE(std::find(groups.begin(), groups.end(), S(100, "AcDbLine")), groups.end());
    EXPECT_EQ(groups, lisp_view(file_record(d, line(0xA1), false)));
}

TEST(DxfWriteLisp, PaperFlagFollowsWhereTheDrawingHoldsTheEntity) {
    Drawing d = Drawing::bare();
    ASSERT_FALSE(d.layouts.empty());
    d.layouts[0].entities.push(line(0xB1));
    d.model.push(line(0xA1));

    const auto [type, paper] = dxf_write::entity_groups(d, line(0xB1));
    EXPECT_EQ(type, "LINE");
    const auto marker = std::find(paper.begin(), paper.end(), S(100, "AcDbEntity"));
    ASSERT_NE(marker, paper.end());
    // Stops the test before the next line could dereference the end iterator. The 67 group must
    // come directly after the marker, not just somewhere in the list.
    ASSERT_NE(marker + 1, paper.end());
    EXPECT_EQ(*(marker + 1), I(67, 1));

    // Held nowhere: written as in model space.
    const auto [lost_type, lost] = dxf_write::entity_groups(d, line(0xC1));
    EXPECT_EQ(lost_type, "LINE");
    EXPECT_FALSE(has_code(lost, 67));
    EXPECT_EQ(lost.front(), S(5, "C1"));
}

TEST(DxfWriteLisp, SubRecordsAreCutOff) {
    Drawing d = Drawing::bare();
    const Entity poly{Handle{0xA2}, Common{},
                      EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}, true}}};
    d.model.push(poly);
    const auto [type, groups] = dxf_write::entity_groups(d, poly);
    EXPECT_EQ(type, "POLYLINE");
    // A 0 group here would mean that a vertex or closing record had leaked in after the POLYLINE
    // record.
    EXPECT_FALSE(has_code(groups, 0));
    EXPECT_EQ(groups, lisp_view(file_record(d, poly, false)));
}

TEST(DxfWriteLisp, MultileaderIsItsOwnRecordAtRelease2018) {
    Drawing d = Drawing::bare();
    zendral_model::MLeader ml;
    ml.leaders = {{{0, 0, 0}, {5, 5, 0}}};
    ml.landing = {5, 5, 0};
    ml.style = "Standard";
    const Entity e{Handle{0xA3}, Common{},
                   EntityKind{zendral_model::Boxed<zendral_model::MLeader>{ml}}};
    d.model.push(e);
    const auto [type, groups] = dxf_write::entity_groups(d, e);
    EXPECT_EQ(type, "MULTILEADER");
    EXPECT_NE(std::find(groups.begin(), groups.end(), S(100, "AcDbMLeader")), groups.end());
    EXPECT_FALSE(has_code(groups, 330));
}

TEST(DxfWriteLisp, ProxyEntityGivesNothing) {
    Drawing d = Drawing::bare();
    const Entity e{Handle{0xA4}, Common{},
                   EntityKind{zendral_model::Unknown{"ZZ_WIDGET", {{90, "1"}}}}};
    d.model.push(e);
    // Although the model holds the entity, neither its stored name nor its 90 group comes back.
    const auto [type, groups] = dxf_write::entity_groups(d, e);
    EXPECT_EQ(type, "");
    EXPECT_TRUE(groups.empty());
}

} // namespace
} // namespace zendral_io
