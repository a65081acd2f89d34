// Block references, attribute definitions, viewports, solids, traces, 3D
// faces and wipeouts read from their group lists.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../entity_test_util.hpp"

namespace zendral_io::entity_test {
namespace {

using zendral_model::Attrib;
using zendral_model::Color;
using zendral_model::Face3d;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::KindId;
using zendral_model::Solid;
using zendral_model::Viewport;
using zendral_model::Wipeout;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

// Compares each component on its own, so a failure names the axis. It serves values that went
// through a change of coordinates, where exact equality would ask too much.
void expect_near(Vec3 got, Vec3 want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The normal of the object's plane, written as groups 210, 220 and 230. It need not be of unit
// length.
Groups extrusion(double x, double y, double z) {
    Groups out;
    add_point(out, 210, x, y, z);
    return out;
}

// ---------------------------------------------------------------- INSERT

TEST(DxfInsert, EveryFieldFromItsGroup) {
    // The two counts differ, and so do the two spacings and the three scales, so reading 70 for 71
    // or 44 for 45 would fail here.
    Groups groups = {g(8, "Doors"), g(2, "Door-90")};
    add_point(groups, 10, 1.0, 2.0, 3.0);
    groups.insert(groups.end(), {g(41, 2.0), g(42, 3.0), g(43, 4.0), g(50, 90.0), g(70, 3),
                                 g(71, 2), g(44, 1.5), g(45, 2.5)});
    // The first part holds the properties common to entities, such as the layer, and the second
    // the typed payload. The pointer taken from it below is used while p is alive.
    const dxf_read::EntityParts p = read("INSERT", groups);
    EXPECT_EQ(p.first.layer, "Doors");
    const Insert* r = p.second.get<Insert>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->block, "Door-90");
    EXPECT_EQ(r->insert, (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(r->scale, (Vec3{2.0, 3.0, 4.0}));
    // Group 50 is in degrees; the model keeps the angle multiplied by kDeg.
    EXPECT_DOUBLE_EQ(r->rotation, 90.0 * kDeg);
    EXPECT_EQ(r->cols, 3u);
    EXPECT_EQ(r->rows, 2u);
    EXPECT_EQ(r->colSpacing, 1.5);
    EXPECT_EQ(r->rowSpacing, 2.5);
    EXPECT_TRUE(r->attribs.empty());
}

// The first check compares the whole record with a default-constructed Insert, so a field added to
// the model has to get the same value from the reader when its group is missing.
TEST(DxfInsert, MissingGroupsTakeTheirDefaults) {
    // No block name, at the origin, unscaled, unturned, one column and row.
    EXPECT_EQ(payload<Insert>("INSERT", {}), Insert{});
    // A scale that does not read is 0 (the group is there), not the default.
    EXPECT_EQ(payload<Insert>("INSERT", {g(41, "wide")}).scale, (Vec3{0.0, 1.0, 1.0}));
    // Numbers given as text are read with the blanks around them ignored.
    EXPECT_DOUBLE_EQ(payload<Insert>("INSERT", {g(50, " 45 ")}).rotation, 45.0 * kDeg);
}

// The limit holds for each count by itself, so 10000 columns by 10000 rows pass unchanged. Text
// that is not a number ends up as 1, like a missing group, and of repeated groups the first one is
// taken.
TEST(DxfInsert, ColumnAndRowCountsAreClampedToOneToTenThousand) {
    // The row count of 2^40 shows that clamping comes before narrowing to 32 bits: its low 32 bits
    // are all 0, so narrowing first would give 0 and then 1 instead of 10000.
    const struct {
        const char* what;
        Groups groups;
        std::uint32_t cols, rows;
    } cases[] = {
        {"none", {}, 1, 1},
        {"zero columns", {g(70, 0)}, 1, 1},
        {"negative rows", {g(71, -4)}, 1, 1},
        {"too many columns", {g(70, 20000)}, 10000, 1},
        {"huge rows", {g(71, std::int64_t{1} << 40)}, 1, 10000},
        {"the limit itself", {g(70, 10000), g(71, 10000)}, 10000, 10000},
        {"counts as text", {g(70, " 12 "), g(71, "x")}, 12, 1},
        {"the first group counts", {g(70, 4), g(70, 9)}, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Insert r = payload<Insert>("INSERT", c.groups);
        EXPECT_EQ(r.cols, c.cols);
        EXPECT_EQ(r.rows, c.rows);
    }
}

// Under a normal of (0, 0, -1) the DXF rule for object axes gives an x axis of (-1, 0, 0) and an
// unchanged y axis. The point (5, 6, 7) therefore becomes (-5, 6, -7). In a mirrored plane the
// turn runs the other way, so the angle changes sign, and the x scale and column spacing are
// negated with it, while the y and z scales and the row spacing stay.
TEST(DxfInsert, DownwardNormalMirrorsTheReference) {
    Groups groups = extrusion(0.0, 0.0, -1.0);
    add_point(groups, 10, 5.0, 6.0, 7.0);
    groups.insert(groups.end(),
                  {g(41, 2.0), g(42, 3.0), g(43, 4.0), g(50, 30.0), g(44, 1.5), g(45, 2.5)});
    const Insert r = payload<Insert>("INSERT", groups);
    expect_near(r.insert, {-5.0, 6.0, -7.0});
    EXPECT_EQ(r.scale, (Vec3{-2.0, 3.0, 4.0}));
    EXPECT_DOUBLE_EQ(r.rotation, -30.0 * kDeg);
    EXPECT_EQ(r.colSpacing, -1.5);
    EXPECT_EQ(r.rowSpacing, 2.5);
}

// Mirroring is for a normal that points straight down, whatever its length: (0, 0, -3) counts, and
// so does a tilt of 1e-12, which is rounding noise. A tilt of 0.0005 already makes a plane of its
// own, and its values stay in object coordinates.
TEST(DxfInsert, OnlyTheReversedPlaneMirrors) {
    const struct {
        const char* what;
        Vec3 normal;
        bool mirrored;
    } cases[] = {
        {"up", {0.0, 0.0, 1.0}, false},
        {"tilted up", {0.6, 0.0, 0.8}, false},
        {"0.01 off -Z", {0.01, 0.0, -1.0}, false},
        // Any tilt that counts is kept as a tilted plane, in object coordinates.
        {"0.0005 off -Z", {0.0005, 0.0, -1.0}, false},
        {"1e-12 off -Z", {1e-12, 0.0, -1.0}, true},
        {"down, not of unit length", {0.0, 0.0, -3.0}, true},
        {"sideways", {1.0, 0.0, 0.0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Groups groups = extrusion(c.normal.x, c.normal.y, c.normal.z);
        add_point(groups, 10, 5.0, 6.0, 0.0);
        groups.insert(groups.end(), {g(41, 2.0), g(50, 30.0)});
        const Insert r = payload<Insert>("INSERT", groups);
        if (c.mirrored) {
            // The wide tolerance leaves room for the slightly tilted normal; the scale and the
            // angle are only negated and are compared more strictly.
            EXPECT_NEAR(r.insert.x, -5.0, 1e-2);
            EXPECT_NEAR(r.insert.y, 6.0, 1e-2);
            EXPECT_EQ(r.scale.x, -2.0);
            EXPECT_DOUBLE_EQ(r.rotation, -30.0 * kDeg);
        } else {
            // Stored as read, whatever the extrusion.
            EXPECT_EQ(r.insert, (Vec3{5.0, 6.0, 0.0}));
            EXPECT_EQ(r.scale.x, 2.0);
            EXPECT_DOUBLE_EQ(r.rotation, 30.0 * kDeg);
        }
    }
}

// ---------------------------------------------------------------- ATTDEF

// A definition as a file holds it; `version` is the 280 before the tag.
Groups attdef_head(int version = 0) {
    // The order of the groups matters. Text values follow the AcDbText marker and the definition's
    // own follow AcDbAttributeDefinition, with the 280 ahead of the 2, since a 280 is told apart
    // by standing before or after the tag. Tests append groups to this list, so whatever they add
    // comes after the tag.
    Groups groups = {g(8, "Titles"), g(62, 1), g(100, "AcDbText")};
    add_point(groups, 10, 4.0, 5.0, 0.0);
    groups.insert(groups.end(),
                  {g(40, 2.5), g(1, "DEFAULT"), g(7, "Labels"), g(100, "AcDbAttributeDefinition"),
                   g(280, version), g(3, "Drawn by?"), g(2, "AUTHOR"), g(70, 1)});
    return groups;
}

// Follows one definition through both markers: the string, height and style come from the text
// part, the tag, prompt and flags from the definition part. The flag value 1 sets invisible and
// leaves constant off.
TEST(DxfAttDef, TextTagPromptAndFlags) {
    const dxf_read::EntityParts p = read("ATTDEF", attdef_head());
    EXPECT_EQ(p.second.id(), KindId::AttDef);
    EXPECT_EQ(p.first.layer, "Titles");
    EXPECT_EQ(p.first.color, Color(Color::Index{1}));
    const Attrib* a = p.second.get<Attrib>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag, "AUTHOR");
    EXPECT_EQ(a->prompt, "Drawn by?");
    EXPECT_EQ(a->text.value, "DEFAULT");
    EXPECT_EQ(a->text.insert, (Vec3{4.0, 5.0, 0.0}));
    EXPECT_EQ(a->text.height, 2.5);
    EXPECT_EQ(a->text.style, "Labels");
    EXPECT_TRUE(a->invisible);
    EXPECT_FALSE(a->constant);
    EXPECT_EQ(a->props, zendral_model::AttribProps{});
    EXPECT_FALSE(a->modes.lockPosition);
}

// The bits of group 70 are 1 for invisible, 2 for constant, 4 for verify and 8 for preset, so 12 =
// 4 + 8 gives verify and preset alone.
TEST(DxfAttDef, FlagBitsGiveTheModes) {
    const struct {
        int flags;
        bool invisible, constant, verify, preset;
    } cases[] = {
        {0, false, false, false, false},
        {3, true, true, false, false},
        {12, false, false, true, true},
        {15, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const Attrib a = payload<Attrib>("ATTDEF", {g(2, "T"), g(70, c.flags)});
        EXPECT_EQ(a.invisible, c.invisible);
        EXPECT_EQ(a.constant, c.constant);
        EXPECT_EQ(a.modes.verify, c.verify);
        EXPECT_EQ(a.modes.preset, c.preset);
    }
    // The lock flag is the 280 after the tag, never the version before it.
    EXPECT_TRUE(payload<Attrib>("ATTDEF", concat(attdef_head(), {g(280, 1)})).modes.lockPosition);
    // The 280 holds 1 here too, but it stands before the tag and is taken as the version, so the
    // position is not locked.
    EXPECT_FALSE(payload<Attrib>("ATTDEF", attdef_head(1)).modes.lockPosition);
}

TEST(DxfAttDef, GroupsAfterTheEmbeddedTextMarkerAreNotTheDefinitions) {
    // The embedded multiline text repeats codes of the definition's own
    // groups; none of them may leak into the single-line fields.
    const Groups tail = {g(101, "Embedded Object"), g(1, "OTHER"), g(2, "NOT_A_TAG"),
                         g(3, "not a prompt"),      g(70, 2),      g(40, 9.0)};
    const Attrib a = payload<Attrib>("ATTDEF", concat(attdef_head(), tail));
    EXPECT_EQ(a.tag, "AUTHOR");
    EXPECT_EQ(a.prompt, "Drawn by?");
    EXPECT_EQ(a.text.height, 2.5);
    // Had the tail's 70 with value 2 been read, both flags would be reversed: invisible off and
    // constant on.
    EXPECT_TRUE(a.invisible);
    EXPECT_FALSE(a.constant);
}

// -------------------------------------------------------------- VIEWPORT

Groups zendral_list(const char* name, const std::vector<const char*>& items) {
    // Writes a named list in extended data form: the name as a 1000 string, then the items between
    // 1002 braces. No 1001 application name is added, so the caller has to put one in front for
    // the list to belong to anybody.
    Groups out = {g(1000, name), g(1002, "{")};
    for (const char* s : items) out.push_back(g(1000, s));
    out.push_back(g(1002, "}"));
    return out;
}

// The place on the sheet (10, 40, 41) and the view shown in it (12 and 22, 45) are separate
// values. Here a viewport 60 high shows a view 120 high, which is a scale of one half.
TEST(DxfViewport, PlacementViewAndId) {
    Groups groups = {g(8, "VPORTS")};
    add_point(groups, 10, 100.0, 50.0, 0.0);
    groups.insert(groups.end(),
                  {g(40, 80.0), g(41, 60.0), g(12, 30.0), g(22, 20.0), g(45, 120.0), g(69, 2)});
    const dxf_read::EntityParts p = read("VIEWPORT", groups);
    EXPECT_EQ(p.first.layer, "VPORTS");
    const Viewport* v = p.second.get<Viewport>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->center, (Vec3{100.0, 50.0, 0.0}));
    EXPECT_EQ(v->width, 80.0);
    EXPECT_EQ(v->height, 60.0);
    EXPECT_EQ(v->viewCenter, (Vec2{30.0, 20.0}));
    EXPECT_EQ(v->viewHeight, 120.0);
    EXPECT_EQ(v->id, 2u);
}

TEST(DxfViewport, MissingGroupsTakeTheirDefaults) {
    // Missing sizes read as 1, not 0, so a ratio of height to view height can still be formed.
    // They are set by hand here to state what the reader has to give.
    Viewport want;
    want.width = want.height = want.viewHeight = 1.0;
    EXPECT_EQ(payload<Viewport>("VIEWPORT", {}), want);
    // An id beyond the model's range stops at its ends.
    EXPECT_EQ(payload<Viewport>("VIEWPORT", {g(69, -3)}).id, 0u);
    // 2^40 cut to 32 bits would be 0, the same as the result for -3; clamping first keeps it at
    // the upper end.
    EXPECT_EQ(payload<Viewport>("VIEWPORT", {g(69, std::int64_t{1} << 40)}).id, UINT32_MAX);
}

// In group 90, bit 16384 locks the viewport, 131072 turns it off and 65536 says that it is
// clipped. Without a 90 it is on and unlocked. A clip needs both its bit and a readable handle
// other than 0, and the 340 may come before the 90. The handle is hexadecimal: 2A is 2 × 16 + 10 =
// 42.
TEST(DxfViewport, StatusBitsAndTheClippingBoundary) {
    // In the last case the first 340 is unreadable, and the good one after it is not tried, so
    // there is no clip.
    const struct {
        const char* what;
        Groups groups;
        bool locked, on;
        std::optional<Handle> clip;
    } cases[] = {
        {"no status", {g(340, "2A")}, false, true, std::nullopt},
        {"off", {g(90, 131072)}, false, false, std::nullopt},
        {"locked", {g(90, 16384)}, true, true, std::nullopt},
        {"locked and off", {g(90, 16384 + 131072)}, true, false, std::nullopt},
        {"polygon clip", {g(90, 65536), g(340, "2A")}, false, true, Handle{42}},
        {"clip handle trimmed, any case", {g(340, " 2a "), g(90, 65536)}, false, true, Handle{42}},
        {"handle without the clip bit", {g(90, 0), g(340, "2A")}, false, true, std::nullopt},
        {"clip bit without a handle", {g(90, 65536)}, false, true, std::nullopt},
        {"handle 0", {g(90, 65536), g(340, "0")}, false, true, std::nullopt},
        {"handle not hexadecimal", {g(90, 65536), g(340, "2G")}, false, true, std::nullopt},
        {"only the first 340",
         {g(90, 65536), g(340, "zz"), g(340, "2A")},
         false,
         true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Viewport v = payload<Viewport>("VIEWPORT", c.groups);
        EXPECT_EQ(v.locked, c.locked);
        EXPECT_EQ(v.on, c.on);
        EXPECT_EQ(v.clip, c.clip);
    }
}

TEST(DxfViewport, FrozenLayersFromTheSystemsOwnList) {
    // The list of the same name under ACAD is a decoy: the search has to start at the ZENDRAL
    // name, which is matched here in lower case and with blanks around it.
    Groups groups = {g(69, 2),           g(1001, "ACAD"), g(1000, "VPFROZEN"), g(1002, "{"),
                     g(1000, "NotOurs"), g(1002, "}"),    g(1001, " zendral ")};
    // Between the braces the 1070 is passed over, and layer names keep their blanks, so " Doors "
    // is not trimmed the way the application name is. The string after the closing brace is no
    // longer part of the list.
    groups = concat(groups, {g(1000, "VPFROZEN"), g(1002, "{"), g(1000, "Walls"), g(1070, 5),
                             g(1000, " Doors "), g(1002, "}"), g(1000, "Outside")});
    EXPECT_EQ(payload<Viewport>("VIEWPORT", groups).frozenLayers,
              (std::vector<std::string>{"Walls", " Doors "}));

    // Without the list, or without braces, nothing is frozen.
    EXPECT_TRUE(
        payload<Viewport>("VIEWPORT", {g(1001, "ZENDRAL"), g(1000, "VPFROZEN"), g(1000, "Walls")})
            .frozenLayers.empty());
}

// The window counts groups after the opening brace, not names. With 5000 names on offer and one
// place lost to the 1070, 4096 - 1 = 4095 names are kept and the others are dropped without an
// error.
TEST(DxfViewport, FrozenLayerNamesComeFromTheFirst4096GroupsOfTheList) {
    Groups groups = {g(1001, "ZENDRAL"), g(1000, "VPFROZEN"), g(1002, "{"), g(1070, 0)};
    for (int k = 0; k < 5000; ++k) groups.push_back(g(1000, ("L" + std::to_string(k)).c_str()));
    groups.push_back(g(1002, "}"));
    const Viewport v = payload<Viewport>("VIEWPORT", groups);
    ASSERT_EQ(v.frozenLayers.size(), 4095u); // the 1070 takes one place in the window
    // Numbering starts at L0, so the 4095th name is L4094.
    EXPECT_EQ(v.frozenLayers.back(), "L4094");
}

// The mark is the first 1000 string in the ZENDRAL data, compared without regard to blanks around
// it or letter case. Groups of other codes before it do not matter, but another string does: after
// a VPFROZEN list the word is no longer the mark.
TEST(DxfViewport, ThePaperSpaceViewIsNoEntity) {
    // The id 1 alone does not make a paper view; the case without extended data has it too and is
    // still read as an entity.
    const Groups base = {g(8, "0"), g(69, 1)};
    const struct {
        const char* what;
        Groups xdata;
        bool entity;
    } cases[] = {
        {"paper view", {g(1001, "ZENDRAL"), g(1000, "PAPERVIEW")}, false},
        {"name trimmed, any letter case", {g(1001, "zendral"), g(1000, " PaperView ")}, false},
        {"other groups before the name",
         {g(1001, "ZENDRAL"), g(1070, 3), g(1000, "paperview")},
         false},
        {"another application's", {g(1001, "OTHER"), g(1000, "PAPERVIEW")}, true},
        {"not the first name in our data",
         concat({g(1001, "ZENDRAL")},
                concat(zendral_list("VPFROZEN", {"A"}), {g(1000, "PAPERVIEW")})),
         true},
        {"no extended data", {}, true},
        {"another word", {g(1001, "ZENDRAL"), g(1000, "PAPERVIEWS")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Groups groups = concat(base, c.xdata);
        // Both ways into the reader have to agree. The second one is given the type in lower case,
        // so its lookup must not depend on letter case.
        EXPECT_EQ(dxf_read::entity("VIEWPORT", groups).has_value(), c.entity);
        EXPECT_EQ(dxf_read::entity_from_groups("viewport", groups).has_value(), c.entity);
    }
    // The mark means nothing on other records.
    EXPECT_TRUE(dxf_read::entity("INSERT", Groups{g(1001, "ZENDRAL"), g(1000, "PAPERVIEW")}));
}

// ----------------------------------------------------- SOLID, TRACE, 3DFACE

Groups corners(int n) {
    // Corner k goes to code 10 + k with the point (k + 1, 10(k + 1), 0.5), so the second is (2,
    // 20, 0.5) under 11. Use n up to 4, as the corner codes end at 13.
    Groups out;
    for (int k = 0; k < n; ++k) add_point(out, 10 + k, k + 1.0, 10.0 * (k + 1), 0.5);
    return out;
}

// The corners are kept in the order of their codes, without rearranging them into an outline.
// SOLID and TRACE read alike, and the type name alone decides the kind.
TEST(DxfSolid, CornersInDxfOrderAndTheKindByName) {
    const std::array<Vec3, 4> four = {
        Vec3{1.0, 10.0, 0.5}, {2.0, 20.0, 0.5}, {3.0, 30.0, 0.5}, {4.0, 40.0, 0.5}};
    EXPECT_EQ(payload<Solid>("SOLID", corners(4)).corners, four);
    const dxf_read::EntityParts trace = read("TRACE", corners(4));
    EXPECT_EQ(trace.second.id(), KindId::Trace);
    EXPECT_EQ(trace.second.get<zendral_model::Trace>()->corners, four);
    EXPECT_EQ(read("SOLID", corners(4)).second.id(), KindId::Solid);
}

// A triangle is stored with its third corner twice, so the array is full in either case. The x
// group decides whether the fourth corner is there.
TEST(DxfSolid, ThreeCornersRepeatTheThird) {
    const std::array<Vec3, 4> want = {
        Vec3{1.0, 10.0, 0.5}, {2.0, 20.0, 0.5}, {3.0, 30.0, 0.5}, {3.0, 30.0, 0.5}};
    EXPECT_EQ(payload<Solid>("SOLID", corners(3)).corners, want);
    EXPECT_EQ(payload<zendral_model::Trace>("TRACE", corners(3)).corners, want);
    // A fourth corner given only by its y still counts as missing; given by
    // its x alone, it is there with y and z 0.
    EXPECT_EQ(payload<Solid>("SOLID", concat(corners(3), {g(23, 7.0)})).corners[3], want[2]);
    // With 13 present and no 23 or 33, the corner is taken as (7, 0, 0) and the third is not
    // repeated.
    EXPECT_EQ(payload<Solid>("SOLID", concat(corners(3), {g(13, 7.0)})).corners[3],
              (Vec3{7.0, 0.0, 0.0}));
}

TEST(DxfSolid, CornersUnderADownwardNormalAreMirrored) {
    const Groups groups = concat(extrusion(0.0, 0.0, -1.0), corners(4));
    for (const char* type : {"SOLID", "TRACE"}) {
        SCOPED_TRACE(type);
        const dxf_read::EntityParts p = read(type, groups);
        // The two branches need a common pointer type, so this compiles only while pointers to
        // Solid and Trace convert to one another in at least one direction.
        const auto* s = std::string(type) == "SOLID" ? p.second.get<Solid>()
                                                     : p.second.get<zendral_model::Trace>();
        ASSERT_NE(s, nullptr);
        // The same change of axes as for a block reference: x and z change sign and y stays, so
        // the first corner (1, 10, 0.5) becomes (-1, 10, -0.5).
        for (int k = 0; k < 4; ++k) expect_near(s->corners[k], {-(k + 1.0), 10.0 * (k + 1), -0.5});
    }
    // The corners are already converted, yet the extrusion is still reported as it was read.
    // Applying it to them once more would undo the mirroring.
    EXPECT_EQ(read("SOLID", groups).first.extrusion, (Vec3{0.0, 0.0, -1.0}));
}

TEST(DxfFace3d, CornersAsReadAndTheHiddenEdges) {
    // World coordinates: the extrusion changes nothing.
    const Groups groups = concat(extrusion(0.0, 0.0, -1.0), concat(corners(4), {g(70, 0x10F)}));
    const Face3d f = payload<Face3d>("3DFACE", groups);
    EXPECT_EQ(f.corners,
              (std::array<Vec3, 4>{
                  Vec3{1.0, 10.0, 0.5}, {2.0, 20.0, 0.5}, {3.0, 30.0, 0.5}, {4.0, 40.0, 0.5}}));
    // One bit stands for each of the four edges. Of 0x10F the bit above them is dropped, which
    // leaves 0x0F.
    EXPECT_EQ(f.hidden_edges, 0x0F);

    // Unlike a SOLID, a face with three corners does not repeat the third; the missing one stays
    // at the origin.
    const Face3d three = payload<Face3d>("3DFACE", corners(3));
    EXPECT_EQ(three.corners[3], (Vec3{0.0, 0.0, 0.0}));
    EXPECT_EQ(three.hidden_edges, 0);
}

// --------------------------------------------------------------- WIPEOUT

Groups wipeout(Vec2 o, Vec2 u, Vec2 v, const std::vector<Vec2>& boundary) {
    // The corner o goes to 10, the vectors along the image's width and height to 11 and 12. Group
    // 91 gives the number of boundary points, and each point is a 14 followed by its 24.
    Groups out;
    add_point(out, 10, o.x, o.y, 0.0);
    add_point(out, 11, u.x, u.y, 0.0);
    add_point(out, 12, v.x, v.y, 0.0);
    out.push_back(g(91, static_cast<int>(boundary.size())));
    for (const Vec2 p : boundary) {
        out.push_back(g(14, p.x));
        out.push_back(g(24, p.y));
    }
    return out;
}

// A boundary point (x, y) lands at o + (x + 0.5)u + (0.5 - y)v, because image coordinates run from
// -0.5 to 0.5 with y downwards. For (0, 0) that is half of u plus half of v, or (5, 2.5).
TEST(DxfWipeout, BoundaryFromImageToPlaneCoordinates) {
    const Wipeout w = payload<Wipeout>(
        "WIPEOUT", wipeout({0, 0}, {10, 0}, {0, 5}, {{-0.5, 0.5}, {0.5, -0.5}, {0.0, 0.0}}));
    EXPECT_EQ(w.boundary, (std::vector<Vec2>{{0.0, 0.0}, {10.0, 5.0}, {5.0, 2.5}}));

    // Moved and turned a quarter: image x runs along plane y, image y (down)
    // along plane x. Two points are the opposite corners of a rectangle.
    const Wipeout turned = payload<Wipeout>(
        "WIPEOUT", wipeout({100, 200}, {0, 2}, {-3, 0}, {{-0.5, -0.5}, {0.5, 0.5}}));
    // With o = (100, 200), u = (0, 2) and v = (-3, 0), the point (-0.5, -0.5) gives o + v = (97,
    // 200) and (0.5, 0.5) gives o + u = (100, 202). The other two corners mix the x of one point
    // with the y of the other.
    EXPECT_EQ(turned.boundary,
              (std::vector<Vec2>{{97.0, 200.0}, {97.0, 202.0}, {100.0, 202.0}, {100.0, 200.0}}));
}

// The clip type (71) and clipping state (280) choose the masked outline: a
// rectangle from the first two points, the polygon through all of them, or
// with clipping off the whole image.
TEST(DxfWipeout, ClipTypeAndClippingState) {
    struct Case {
        const char* label;
        Groups extra;
        std::vector<Vec2> clip;
        std::vector<Vec2> expected;
    };
    // The rectangle between (-0.5, 0.5) and (0.5, -0.5), walked from the first point along x and
    // then along y. The order is part of the comparison, so an equal outline with another start or
    // direction would fail.
    const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    // Polygonal type 2 takes the points as they are, so two of them are not widened to a
    // rectangle, while type 1 ignores those past the second. With clipping off the walk starts at
    // image corner (-0.5, -0.5), which is (0, 5) in the plane, and so runs the other way round
    // from the square.
    const Case cases[] = {
        {"rectangular, two corners", {g(71, 1)}, {{-0.5, 0.5}, {0.5, -0.5}}, square},
        {"rectangular, extra points left out",
         {g(71, 1)},
         {{-0.5, 0.5}, {0.5, -0.5}, {0.0, 0.0}},
         square},
        {"polygonal, two points stay two", {g(71, 2)}, {{-0.5, 0.5}, {0.5, -0.5}},
         {{0, 0}, {10, 5}}},
        {"polygonal triangle", {g(71, 2)}, {{-0.5, 0.5}, {0.5, 0.5}, {0.0, -0.5}},
         {{0, 0}, {10, 0}, {5, 5}}},
        {"clipping off masks the whole image", {g(280, 0), g(71, 2)},
         {{-0.5, 0.5}, {0.5, 0.5}, {0.0, -0.5}}, {{0, 5}, {10, 5}, {10, 0}, {0, 0}}},
        {"clipping on keeps the clip",
         {g(280, 1), g(71, 2)},
         {{-0.5, 0.5}, {0.5, 0.5}, {0.0, -0.5}},
         {{0, 0}, {10, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        Groups groups = wipeout({0, 0}, {10, 0}, {0, 5}, c.clip);
        // The type and the state come after the points here, so the reader cannot settle the
        // outline while it is still passing over the points.
        groups.insert(groups.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(payload<Wipeout>("WIPEOUT", groups).boundary, c.expected) << c.label;
    }
}

TEST(DxfWipeout, UnpairedOrMissingBoundaryPoints) {
    EXPECT_TRUE(payload<Wipeout>("WIPEOUT", {}).boundary.empty());
    Groups groups = wipeout({0, 0}, {10, 0}, {0, 5}, {{-0.5, 0.5}});
    // The half point is dropped instead of getting a y of 0. The one whole point maps to o itself,
    // as both of its factors are 0.
    groups.push_back(g(14, 0.5)); // no 24 to pair it with
    EXPECT_EQ(payload<Wipeout>("WIPEOUT", groups).boundary, (std::vector<Vec2>{{0.0, 0.0}}));
}

// ---------------------------------------------------------------- hostile

// Random group lists with bad numbers and stray extended data through every
// reader here: nothing may crash or trip the sanitizers, and each record
// still gives its kind (a viewport may be the paper view and give none).
TEST(DxfInsertHostile, RandomGroupsNeverBreakTheReaders) {
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities and NaN upset comparisons and clamps, 1e308 overflows when multiplied, and 5e-324
    // is the smallest double above 0, whose reciprocal overflows.
    const double specials[] = {
        0.0,    -0.0, 1e308, -1e308, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
        5e-324, -1.0, 0.5};
    // The braces and names let random lists form pieces of extended data. The long number does not
    // fit in 64 bits, and the last string is not valid UTF-8.
    const char* texts[] = {
        "",        " ", "abc",     "1e999",    "nan",       "2A", "0",
        "{",       "}", "ZENDRAL", "VPFROZEN", "PAPERVIEW", "-1", "99999999999999999999",
        "\xff\xfe"};
    const std::int32_t codes[] = {1,  2,  3,   10,  11,  12,  13,  14,  20,   21,   22,   23,  24,
                                  30, 31, 32,  33,  40,  41,  42,  43,  44,   45,   50,   69,  70,
                                  71, 90, 101, 210, 220, 230, 280, 340, 1000, 1001, 1002, 1070};
    const struct {
        const char* type;
        KindId kind;
    } types[] = {{"INSERT", KindId::Insert},     {"ATTDEF", KindId::AttDef},
                 {"VIEWPORT", KindId::Viewport}, {"SOLID", KindId::Solid},
                 {"TRACE", KindId::Trace},       {"3DFACE", KindId::Face3d},
                 {"WIPEOUT", KindId::Wipeout}};
    // The seed is fixed and the generator's output is set by the C++ standard, so a failing round
    // comes up again on the next run.
    std::mt19937 rng(20261216);
    auto pick = [&](auto& arr) { return arr[rng() % std::size(arr)]; };
    for (int round = 0; round < 400; ++round) {
        Groups groups;
        // Lengths run from 0 to 59, so empty lists are tried as well.
        const int n = static_cast<int>(rng() % 60);
        for (int k = 0; k < n; ++k) {
            // The code is drawn apart from the value, so text turns up under number codes and
            // numbers under name codes.
            const std::int32_t code = pick(codes);
            switch (rng() % 4) {
            case 0:
                groups.push_back(g(code, pick(specials)));
                break;
            case 1:
                // A 32-bit draw times 4096 stays below 2^44, and taking off 2^43 spreads the
                // values on both sides of 0. That is far beyond 32 bits without overflowing the
                // 64-bit sum.
                groups.push_back(
                    g(code, static_cast<std::int64_t>(rng()) * 4096 - (std::int64_t{1} << 43)));
                break;
            case 2:
                groups.push_back(g(code, pick(texts)));
                break;
            default:
                groups.push_back(bin(code, "00FF"));
                break;
            }
        }
        // One list goes through all the types, since each of them must cope with groups meant for
        // another.
        for (const auto& t : types) {
            SCOPED_TRACE(t.type);
            const auto r = dxf_read::entity(t.type, groups);
            if (!r) {
                // An empty result is allowed for VIEWPORT alone; for another type this check
                // fails, and the continue keeps the empty optional from being dereferenced.
                EXPECT_STREQ(t.type, "VIEWPORT");
                continue;
            }
            EXPECT_EQ(r->second.id(), t.kind);
            // The pointer is null for the other kinds. For an INSERT the count limits have to hold
            // even when 70 or 71 carries NaN, text or binary data.
            if (const Insert* i = r->second.get<Insert>()) {
                EXPECT_TRUE(i->cols >= 1 && i->cols <= 10000);
                EXPECT_TRUE(i->rows >= 1 && i->rows <= 10000);
            }
        }
    }
}

} // namespace
} // namespace zendral_io::entity_test
