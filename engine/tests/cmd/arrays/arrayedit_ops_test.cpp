// The array editing operations: finding an array, placing and picking its
// items, the centre of objects, regenerating the array block (with the
// MAXARRAY limit and the dropping of blocks nothing uses), moving the base
// point, making replacement blocks and the walk that keeps an array out of
// its own items.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arrayedit_fixture.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace zendral_engine::arredit_test;
using zendral_engine::block_test::ref_kind;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;

// A quarter turn in radians, the unit of a reference's rotation here.
constexpr double kArreditOpsQuarter = 1.5707963267948966;

TEST(ArrayEditOps, ArrayOfTellsWhatIsNoArray) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(3, 2, 10, 5));
    const Handle line = t.line({0, 0}, {1, 1});
    t.define("PLAIN", {line_kind({0, 0}, {1, 0})});
    const Handle plain = t.add(ref_kind("PLAIN"));

    EXPECT_TRUE(edit::array_of(t.drawing(), array).ok());
    struct Case {
        Handle handle;
        const char* error;
    };
    // The last case is a block reference just as an array is; what it lacks is a block that
    // carries array parameters, so the entity's kind alone does not decide.
    for (const Case& c : {Case{Handle{0xFFFFFF}, "No such object."},
                          Case{line, "The object is not an associative array."},
                          Case{plain, "The object is not an associative array."}}) {
        auto v = edit::array_of(t.drawing(), c.handle);
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error().text(), c.error);
    }
}

TEST(ArrayEditOps, ItemPlaceTurnsThenMoves) {
    ArrayParams rect = arredit_rect(3, 2, 10, 5);
    // No drawing exists in this test: item_place works from the parameters alone and does not look
    // the source block up.
    rect.source = "S";
    // An address is column, row, level, counted from 0, so {1, 1, 0} is one column spacing (10)
    // and one row spacing (5) from the first item.
    auto m = edit::item_place(rect, {1, 1, 0});
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(near(m->apply({0, 0}), {10, 5}));
    // Three columns are numbered 0 to 2, so 3 is the first number past the end.
    auto missing = edit::item_place(rect, {3, 0, 0});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "The array has no such item.");

    ArrayParams polar = arredit_polar({-10, 0}, 4, 360);
    polar.source = "S";
    auto turned = edit::item_place(polar, {1, 0, 0});
    ASSERT_TRUE(turned.ok());
    // Item 1 of four around (-10, 0) stands at (-10, 10), turned a quarter.
    EXPECT_TRUE(near(turned->apply({0, 0}), {-10, 10}));
    // The point (1, 0) turns to (0, 1) before the move to (-10, 10). A move without the turn would
    // give (-9, 10), so this is the check that sees the rotation; the base point alone can't show
    // it.
    EXPECT_TRUE(near(turned->apply({1, 0}), {-10, 11}));
}

TEST(ArrayEditOps, ItemAtPicksTheNearestBox) {
    struct Case {
        const char* what;
        double dx;     // column spacing of a 3 × 2 array (rows 5 apart)
        double rotation;
        Vec2 pick;
        double tolerance;
        std::optional<edit::Address> expected;
    };
    // At spacing 10 the box of item [i, j] runs from 100 + 10i to 102 + 10i across and from 5j to
    // 5j + 1 up. A tolerance of 3 grows item 0's box to x = 105, edge included. At spacing 1 items
    // 0 and 1 overlap with centres at x = 101 and 102: a pick at 101.75 is nearer the second, one
    // at 101.5 is 0.5 from both. In the turned case, item 1 covers x 99 to 100 and y 10 to 12.
    const Case cases[] = {
        {"inside item 1", 10, 0, {111, 0.5}, 0, edit::Address{1, 0, 0}},
        {"second row", 10, 0, {121, 5.5}, 0, edit::Address{2, 1, 0}},
        {"between items", 10, 0, {105, 0.5}, 0, std::nullopt},
        {"on the grown edge", 10, 0, {105, 0.5}, 3, edit::Address{0, 0, 0}},
        {"just past the grown edge", 10, 0, {105.001, 0.5}, 3, std::nullopt},
        {"overlap, nearer centre", 1, 0, {101.75, 0.5}, 0, edit::Address{1, 0, 0}},
        {"overlap, tie goes to the earlier", 1, 0, {101.5, 0.5}, 0, edit::Address{0, 0, 0}},
        {"turned reference", 10, kArreditOpsQuarter, {99.5, 11}, 0, edit::Address{1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrEditSheet t;
        const Handle array = t.make_array(arredit_rect(3, 2, c.dx, 5), arredit_ell(), {100, 0},
                                          c.rotation);
        const auto got = edit::item_at(t.drawing(), array, c.pick, c.tolerance);
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.expected);
        }
    }
    ArrEditSheet t;
    const Handle line = t.line({0, 0}, {1, 0});
    // A pick on something that is no array gives no address rather than an error.
    EXPECT_FALSE(edit::item_at(t.drawing(), line, {0.5, 0}, 1).has_value());
}

TEST(ArrayEditOps, ItemAtMeasuresAReplacedItemByItsOwnBlock) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(3, 1, 10, 0));
    // Item 2 shows a long bar reaching back over item 1's place.
    t.define("*U9", {line_kind({-12, 0}, {1, 0})});
    // params returns a copy, so changing it leaves the array alone until rebuild is given the new
    // parameters.
    ArrayParams p = t.params(array);
    p.replaced.push_back({2, 0, 0, "*U9"});
    ASSERT_TRUE(edit::rebuild(t.s, array, p).ok());
    // Item 2 stands at x = 20, so its bar runs from 8 to 21 and holds the pick at 8.5. Measured by
    // the source's L, item 2 would start at 20 and item 1 at 10, and nothing would lie within 0.1
    // of the pick.
    auto got = edit::item_at(t.drawing(), array, {8.5, 0}, 0.1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (edit::Address{2, 0, 0}));
}

TEST(ArrayEditOps, CentroidOfObjectBounds) {
    ArrEditSheet t;
    const Handle a = t.line({0, 0}, {4, 0});
    const Handle b = t.line({0, 2}, {0, 6});
    // The result is the middle of the common bounds, x 0 to 4 and y 0 to 6, not the mean of the
    // objects' own centres, which would be (1, 2). The unknown handle is skipped.
    EXPECT_TRUE(near(edit::centroid(t.drawing(), {a, b, Handle{0xFFFFFF}}), {2, 3}));
    // With no bounds to measure, from an empty list or from unknown handles only, the answer is
    // the origin.
    EXPECT_TRUE(near(edit::centroid(t.drawing(), {}), {0, 0}));
    EXPECT_TRUE(near(edit::centroid(t.drawing(), {Handle{0xFFFFFF}}), {0, 0}));
}

TEST(ArrayEditOps, RebuildPointsTheSameReferenceAtANewBlock) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(3, 2, 10, 5));
    const std::string old_block = t.block_name(array);
    const std::string source = t.params(array).source;
    // The object count must be the same afterwards: rebuild changes the reference the array
    // already has, which keeps its handle, and adds no second one.
    const std::size_t objects = t.count();

    ArrayParams p = t.params(array);
    std::get<RectArray>(p.kind).cols = 5;
    // The optional last argument is the new insertion point; the other calls to rebuild in these
    // tests leave it out.
    ASSERT_TRUE(edit::rebuild(t.s, array, p, Vec2{7, 8}).ok());

    const std::string now = t.block_name(array);
    EXPECT_NE(now, old_block);
    EXPECT_EQ(now.substr(0, 2), "*U");
    // Nothing refers to the old array block once the reference points at the new one, while the
    // source stays because the new parameters still name it.
    EXPECT_FALSE(t.has_block(old_block));
    EXPECT_TRUE(t.has_block(source));
    EXPECT_EQ(t.count(), objects);
    // 5 columns × 2 rows, one reference an item.
    EXPECT_EQ(t.block(now)->entities.size(), 10u);
    EXPECT_EQ(t.params(array), p);
    const auto* ins = t.kind<zendral_model::Insert>(array);
    ASSERT_NE(ins, nullptr);
    EXPECT_TRUE(near(ins->insert.xy(), {7, 8}));
}

TEST(ArrayEditOps, RebuildRefusesAndLeavesTheDrawingAlone) {
    struct Case {
        const char* what;
        std::uint32_t cols;
        std::uint32_t rows;
        std::uint32_t levels;
        int source_objects; // -1: a source block that does not exist
        std::uint64_t maxarray;
        const char* error;
    };
    // The limit counts items times source objects: 4 × 3 × 2 × 5 = 120 against 100. An empty
    // source counts as one object, so 4 × 3 × 1 = 12 exceeds 11; counted as none, any layout of it
    // would pass.
    const Case cases[] = {
        {"4 × 3 × 2 over 5 objects", 4, 3, 2, 5, 100,
         "The array would create 120 objects; the limit is 100 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
        {"an empty source counts one a item", 4, 3, 1, 0, 11,
         "The array would create 12 objects; the limit is 11 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
        {"no columns", 0, 3, 1, 2, 100000, "The array parameters are not valid."},
        {"missing source", 4, 3, 1, -1, 100000, "The array's source block is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrEditSheet t;
        const Handle array = t.make_array(arredit_rect(2, 2, 10, 5));
        std::vector<EntityKind> objects;
        for (int k = 0; k < c.source_objects; ++k)
            objects.push_back(line_kind({0, double(k)}, {1, double(k)}));
        // For -1 the loop adds nothing and this block is still defined, but the parameters then
        // name "*NONE" instead.
        t.define("*U7", objects);
        t.s.settings.maxarray = c.maxarray;
        ArrayParams p = arredit_rect(c.cols, c.rows, 1, 1, c.levels);
        p.source = c.source_objects < 0 ? "*NONE" : "*U7";
        // Taken after the setup, so that only what rebuild does can make the comparison below
        // fail.
        const auto before = t.s.docs[t.s.current].drawing;
        auto r = edit::rebuild(t.s, array, p);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(ArrayEditOps, RebuildDropsTheBlocksNothingUsesAnyMore) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(3, 1, 10, 0));
    t.define("*U10", {line_kind({0, 0}, {1, 1})});
    t.define("*U11", {line_kind({0, 0}, {1, 2})});
    ArrayParams p = t.params(array);
    p.replaced = {{1, 0, 0, "*U10"}, {2, 0, 0, "*U11"}};
    ASSERT_TRUE(edit::rebuild(t.s, array, p).ok());
    // Remembered because the next rebuild makes another array block, and this one must then go as
    // well.
    const std::string first = t.block_name(array);

    // Item 2 goes back to the source: only item 1's block is still used.
    p.replaced.pop_back();
    ASSERT_TRUE(edit::rebuild(t.s, array, p).ok());
    EXPECT_FALSE(t.has_block(first));
    // *U10 is still named by the remaining replaced item; *U11 was named only by the entry that
    // was removed.
    EXPECT_TRUE(t.has_block("*U10"));
    EXPECT_FALSE(t.has_block("*U11"));
}

// Each name stands for one reason to keep or drop a block. Uses that must be found are a plain
// reference, a reference in another letter case, the block of a multileader and the source named
// in another block's array parameters.
TEST(ArrayEditOps, DropUnusedKeepsNamedAndUsedBlocks) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(2, 1, 10, 0));
    const std::string source = t.params(array).source;
    t.define("LOOSE", {line_kind({0, 0}, {1, 0})});
    t.define("*U20", {line_kind({0, 0}, {1, 0})});
    t.define("*U21", {line_kind({0, 0}, {1, 0})});
    t.define("*U22", {line_kind({0, 0}, {1, 0})});
    t.define("*U23", {ref_kind("*u22")}); // by name in another letter case
    zendral_model::MLeader ml;
    // The multileader holds its block reference inside itself, so a search through the plain
    // references alone would miss this use of *U21.
    ml.block = zendral_model::Insert{};
    ml.block->block = "*U21";
    t.add(EntityKind{zendral_model::Boxed<zendral_model::MLeader>(std::move(ml))});
    // An array block whose parameters name *U20 as their source.
    ArrayParams other = arredit_rect(1, 1, 0, 0);
    other.source = "*U20";
    // The block has no entities, so its parameters are the only thing that holds *U20.
    auto holder = std::make_shared<zendral_model::Block>(zendral_model::Block::make("*U24"));
    holder->array = other;
    t.setup().blocks["*U24"] = holder;

    // The order matters: *U22 comes before *U23, its only user, and is not looked at again after
    // *U23 has gone. The empty and the unknown name must be passed over without harm.
    edit::drop_unused(t.setup(), {"", "LOOSE", "*U20", "*U21", "*U22", "*U23", "*MISSING",
                                  source, t.block_name(array)});
    // LOOSE stays although nothing uses it, because it is an ordinary named block and not a "*U"
    // one.
    EXPECT_TRUE(t.has_block("LOOSE"));
    EXPECT_TRUE(t.has_block("*U20"));
    EXPECT_TRUE(t.has_block("*U21"));
    EXPECT_TRUE(t.has_block("*U22")); // *U23 still held it when it came up
    EXPECT_FALSE(t.has_block("*U23"));
    EXPECT_TRUE(t.has_block(source));
    EXPECT_TRUE(t.has_block(t.block_name(array)));
}

TEST(ArrayEditOps, RebaseKeepsRectangularItemsInPlace) {
    ArrEditSheet t;
    const Handle array =
        t.make_array(arredit_rect(3, 2, 10, 5), arredit_ell(), {100, 50}, kArreditOpsQuarter, {2, 2});
    const std::string old_source = t.params(array).source;
    std::vector<std::pair<Vec2, Vec2>> before;
    // Two points of each item are recorded, so that a change in its turn or scale shows as well as
    // a change in its place.
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t i = 0; i < 3; ++i)
            before.emplace_back(t.drawn(array, {i, j, 0}, {0, 0}), t.drawn(array, {i, j, 0}, {2, 0}));

    // The reference moves by (3, 2). Undoing the quarter turn gives (2, -3), and undoing the scale
    // of 2 gives (1, -1.5): the source's base has to shift by that much in the array's coordinates
    // for the items to stay where they are.
    ASSERT_TRUE(edit::rebase(t.s, array, {103, 52}).ok());
    const auto* ins = t.kind<zendral_model::Insert>(array);
    ASSERT_NE(ins, nullptr);
    EXPECT_TRUE(near(ins->insert.xy(), {103, 52}));
    // The moved base comes with a new source block, and the old one is dropped once nothing names
    // it.
    EXPECT_NE(t.params(array).source, old_source);
    EXPECT_FALSE(t.has_block(old_source));
    std::size_t k = 0;
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t i = 0; i < 3; ++i, ++k) {
            EXPECT_TRUE(near(t.drawn(array, {i, j, 0}, {0, 0}), before[k].first, 1e-9));
            EXPECT_TRUE(near(t.drawn(array, {i, j, 0}, {2, 0}), before[k].second, 1e-9));
        }
}

TEST(ArrayEditOps, RebaseOfAPolarArrayKeepsItsCentre) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_polar({-10, 0}, 6, 360), arredit_ell(), {100, 0});
    const edit::ArrayView v0 = t.view(array);
    // The centre is stored in the array's coordinates, so it has to go through the reference's
    // placement before it can be compared in the drawing: here (90, 0).
    const Vec2 centre = edit::placement(v0).apply(std::get<PolarArray>(v0.params.kind).center);
    ASSERT_TRUE(edit::rebase(t.s, array, {101, 1}).ok());
    const edit::ArrayView v1 = t.view(array);
    EXPECT_TRUE(near(edit::placement(v1).apply(std::get<PolarArray>(v1.params.kind).center), centre));
    // The reference moved by (1, 1), so the stored centre moves by (-1, -1) to remain at (90, 0)
    // in the drawing.
    EXPECT_TRUE(near(std::get<PolarArray>(v1.params.kind).center, {-11, -1}));
    // Item 0 still draws the source's old base point where it was.
    EXPECT_TRUE(near(t.drawn(array, {0, 0, 0}, {0, 0}), {100, 0}));
}

TEST(ArrayEditOps, ZeroScaleRefusesRebaseAndReplacement) {
    ArrEditSheet t;
    // A zero scale along x flattens the array, so no inverse exists to carry a point of the
    // drawing into the array's coordinates. Both operations below need that inverse.
    const Handle array =
        t.make_array(arredit_rect(2, 1, 10, 0), arredit_ell(), {0, 0}, 0.0, {0, 1});
    const Handle line = t.line({0, 0}, {1, 0});
    const auto before = t.s.docs[t.s.current].drawing;
    auto moved = edit::rebase(t.s, array, {1, 1});
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(moved.error().text(), "The array's scale is zero.");
    auto made = edit::block_from(t.s, array, {line}, {0, 0});
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().text(), "The array's scale is zero.");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(ArrayEditOps, BlockFromCarriesObjectsIntoTheArraysCoordinates) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(2, 1, 10, 0), arredit_ell(), {100, 0}, 0.0, {2, 2});
    const Handle line = t.line({104, 2}, {108, 2});
    // The array itself and the unknown handle are skipped; only the line is copied. With the
    // reference at (100, 0) and scale 2, a point (x, y) becomes ((x - 100) / 2, y / 2), so the
    // base (106, 2) is stored as (3, 1).
    auto made = edit::block_from(t.s, array, {array, line, Handle{0xFFFFFF}}, {106, 2});
    ASSERT_TRUE(made.ok()) << made.error().text();
    const zendral_model::Block* b = t.block(*made);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->anonymous);
    EXPECT_TRUE(near(b->base.xy(), {3, 1}));
    ASSERT_EQ(b->entities.size(), 1u);
    const auto* copy = (*b->entities.begin())->kind.get<zendral_model::Line>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(near(copy->a.xy(), {2, 1}));
    EXPECT_TRUE(near(copy->b.xy(), {4, 1}));
    EXPECT_TRUE(near(t.ends(line).first, {104, 2})); // the object stays
}

TEST(ArrayEditOps, BlockFromRefuses) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(2, 1, 10, 0));
    const std::string array_block = t.block_name(array);
    // One object holds the array's block a level down and the next refers to the source directly;
    // either would let the array contain itself.
    t.define("HOLDS", {ref_kind(array_block)});
    const Handle holder = t.add(ref_kind("HOLDS"));
    const Handle source_ref = t.add(ref_kind(t.params(array).source));
    // A chain of 15 references deep.
    t.define("DEEP0", {line_kind({0, 0}, {1, 0})});
    for (int k = 1; k < 15; ++k)
        t.define("DEEP" + std::to_string(k), {ref_kind("DEEP" + std::to_string(k - 1))});
    // Shown by an item, the chain would hang below the array's reference and the item's reference,
    // which turns 15 levels into 17.
    const Handle deep = t.add(ref_kind("DEEP14"));

    struct Case {
        std::vector<Handle> objects;
        const char* error;
    };
    const Case cases[] = {
        {{array}, "Select objects other than the array."},
        {{Handle{0xFFFFFF}}, "Select objects other than the array."},
        {{holder}, "An array's items can't contain the array itself."},
        {{source_ref}, "An array's items can't contain the array itself."},
        {{deep}, "The objects nest block references too deeply (more than 16 levels)."},
    };
    for (const Case& c : cases) {
        // Taken anew for each case: a refused call must not leave a half-made block behind.
        const auto before = t.s.docs[t.s.current].drawing;
        auto made = edit::block_from(t.s, array, c.objects, {0, 0});
        ASSERT_FALSE(made.ok()) << c.error;
        EXPECT_EQ(made.error().text(), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(ArrayEditOps, RefersToFollowsReferencesSixteenDeep) {
    ArrEditSheet t;
    // CHAIN0 holds a reference to TARGET; CHAINk holds CHAINk-1.
    t.define("TARGET", {line_kind({0, 0}, {1, 0})});
    // The reference comes second and in another letter case, so the walk has to look past the
    // first entity and match names without regard to case.
    t.define("CHAIN0", {line_kind({0, 0}, {1, 0}), ref_kind("target")});
    for (int k = 1; k < 20; ++k)
        t.define("CHAIN" + std::to_string(k), {ref_kind("CHAIN" + std::to_string(k - 1))});
    const std::vector<std::string> names{"TARGET"};
    // The entity handed in counts too: a direct reference to the name is already a hit.
    EXPECT_TRUE(edit::refers_to(t.drawing(), ref_kind("TARGET"), names));
    EXPECT_TRUE(edit::refers_to(t.drawing(), ref_kind("CHAIN3"), names));
    EXPECT_TRUE(edit::refers_to(t.drawing(), ref_kind("CHAIN15"), names));
    // The chain does end at TARGET; the answer is false because the walk gives up before it gets
    // that far. False therefore means "not found within the depth", and block_from refuses deep
    // nesting with an error of its own.
    EXPECT_FALSE(edit::refers_to(t.drawing(), ref_kind("CHAIN19"), names));
    EXPECT_FALSE(edit::refers_to(t.drawing(), line_kind({0, 0}, {1, 0}), names));
    // A cycle ends.
    t.define("LOOPA", {ref_kind("LOOPB")});
    // Each block holds the other, so only a bound on the walk lets this call return.
    t.define("LOOPB", {ref_kind("LOOPA")});
    EXPECT_FALSE(edit::refers_to(t.drawing(), ref_kind("LOOPA"), names));
}

} // namespace
