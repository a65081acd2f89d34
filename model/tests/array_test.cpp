// Associative-array parameters: validation, item placements, the name
// check against an array block's references, and the JSON form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/store.hpp"

#include "model_test_support.hpp"

namespace {

using namespace zendral_model;

using zendral_model::test::kNaN;
using zendral_model::test::kInf;
// Largest value a count field can hold. Three such factors multiplied need 96 bits, so an item
// count has to be worked out with overflow in mind.
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Leaves the levels, the level spacing and the replaced items at their defaults: one level, no
// spacing, none replaced. As the result is valid for ordinary arguments, a test that then spoils
// one field fails for that field alone.
ArrayParams rect(std::uint32_t cols, std::uint32_t rows, double col_spacing = 10.0,
                 double row_spacing = 5.0) {
    ArrayParams a;
    a.source = "Bolt";
    a.kind = RectArray{cols, rows, col_spacing, row_spacing, 0.0, 0.0};
    return a;
}

// `fill` is in degrees, while the rotations that come out of items() are in radians. The centre is
// given relative to the source item at the origin, so a centre of (-10, 0) means a radius of 10.
ArrayParams polar(Vec2 center, std::uint32_t items, double fill, bool rotate = false) {
    ArrayParams a;
    a.source = "Bolt";
    PolarArray p;
    p.center = center;
    p.items = items;
    p.fill = fill;
    p.rotate = rotate;
    a.kind = p;
    return a;
}

// Gives a reference into the variant, so writing through it changes `a` itself. It throws
// std::bad_variant_access when the array is polar, and the reference must not be used after
// `a.kind` is given another kind.
RectArray& rect_of(ArrayParams& a) {
    return std::get<RectArray>(a.kind);
}
// The same access for polar arrays: a rectangular `a` makes std::get throw rather than convert.
PolarArray& polar_of(ArrayParams& a) {
    return std::get<PolarArray>(a.kind);
}

// ---------------------------------------------------------------- validation

TEST(ArrayValid, CountsNamesAndNumbers) {
    struct Case {
        const char* what;
        ArrayParams params;
        bool valid;
    };
    // Each case holds its own copy of the parameters, so the blocks below can go on changing their
    // local `a` after pushing it.
    std::vector<Case> cases;
    cases.push_back({"a plain 3 x 2 grid", rect(3, 2), true});
    cases.push_back({"no columns", rect(0, 2), false});
    cases.push_back({"no rows", rect(3, 0), false});
    {
        ArrayParams a = rect(3, 2);
        a.levels = 0;
        cases.push_back({"no levels", a, false});
    }
    cases.push_back({"no items in the ring", polar({-10, 0}, 0, 360), false});
    {
        ArrayParams a = polar({-10, 0}, 6, 360);
        // The ring count is a factor of its own: six items times zero rings leaves nothing to
        // place, although the ring itself is well described.
        polar_of(a).rows = 0;
        cases.push_back({"no rings", a, false});
    }
    {
        // 10,000 columns x 500 rows x 2 levels = 10,000,000, which is still allowed: the limit
        // includes its own value. The next case, 10,000,001 x 1 x 1, is the first count refused.
        ArrayParams a = rect(10'000, 500);
        a.levels = 2;
        cases.push_back({"ten million items exactly", a, true});
        a.kind = RectArray{10'000'001, 1, 1.0, 1.0, 0.0, 0.0};
        a.levels = 1;
        cases.push_back({"one item more than ten million", a, false});
    }
    {
        // The true product is close to 2^96. Its low 64 bits alone would read 3 x 2^32 - 1 =
        // 12,884,901,887, also over the limit, so it is ItemCountSaturates that tells saturation
        // from wrapping.
        ArrayParams a = rect(kU32Max, kU32Max);
        a.levels = kU32Max;
        cases.push_back({"a product beyond 64 bits", a, false});
    }
    // Blank goes beyond ASCII: the last text is an ideographic space followed by a no-break space,
    // which a check for spaces and tabs would take for a name.
    for (const char* blank : {"", " \t ", "\u3000\u00a0"}) {
        ArrayParams a = rect(3, 2);
        a.source = blank;
        cases.push_back({"a blank source", a, false});
    }
    {
        ArrayParams a = rect(3, 2);
        // Blanks around a name do not make it invalid; just a name with nothing else in it is
        // refused.
        a.source = " B ";
        cases.push_back({"a source with blanks around it", a, true});
    }
    // Finiteness needs a check of its own: NaN makes every ordering comparison false, and an
    // infinity passes a one-sided bound. Negative infinity covers a bound on the other side.
    for (double bad : {kNaN, kInf, -kInf}) {
        ArrayParams a = rect(3, 2);
        rect_of(a).axis_angle = bad;
        cases.push_back({"axis angle not finite", a, false});
        // Built anew before the next field is spoiled. Without this the bad axis angle would still
        // be there, and the case would pass without the row elevation being looked at.
        a = rect(3, 2);
        rect_of(a).row_elevation = bad;
        cases.push_back({"row elevation not finite", a, false});
        a = rect(3, 2, bad, 1.0);
        cases.push_back({"column spacing not finite", a, false});
        a = rect(3, 2);
        a.level_spacing = bad;
        cases.push_back({"level spacing not finite", a, false});
        a = polar({-10, 0}, 6, bad);
        cases.push_back({"fill not finite", a, false});
        a = polar({bad, 0}, 6, 360);
        cases.push_back({"centre not finite", a, false});
        a = polar({-10, 0}, 6, 360);
        polar_of(a).row_spacing = bad;
        cases.push_back({"ring spacing not finite", a, false});
    }
    {
        // What the replaced items say is not checked.
        ArrayParams a = rect(3, 2);
        // Indexes 99 lie far outside the 3 x 2 grid and the block name is empty, yet the
        // parameters stay valid.
        a.replaced = {{99, 99, 99, ""}};
        cases.push_back({"a replaced item outside the grid", a, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.params.is_valid(), c.valid);
        // Placements of the small cases only: ten million items take a while.
        if (!c.valid || c.params.item_count() <= 1000) {
            // items() has to refuse exactly what is_valid() refuses. Invalid cases are tried
            // whatever their count, so the check must come before any memory is set aside for the
            // placements.
            EXPECT_EQ(c.params.items().has_value(), c.valid);
        }
    }
}

TEST(ArrayValid, ItemCountSaturates) {
    ArrayParams a = rect(kU32Max, kU32Max);
    // 2 x (2^32 - 1)^2 is about 3.7e19, past the 64-bit maximum of about 1.8e19, so the count
    // stops at that maximum instead of wrapping to a smaller number.
    a.levels = 2;
    EXPECT_EQ(a.item_count(), std::numeric_limits<std::uint64_t>::max());
    a.levels = 1;
    // The largest product of two counts still fits and must come out exact. The widening matters:
    // multiplied as 32-bit numbers, the expected value itself would wrap to 1.
    EXPECT_EQ(a.item_count(), std::uint64_t{kU32Max} * kU32Max);
    EXPECT_EQ(polar({1, 1}, 6, 360).item_count(), 6u);
}

// ---------------------------------------------------------------- items

void expect_item(const ArrayItem& got, const ArrayItem& want) {
    // Positions and rotations pass through sines and cosines, which round: the cosine of a quarter
    // turn is not exactly zero in a double. The indexes are whole numbers and have to match
    // exactly.
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.z, want.z, 1e-9);
    EXPECT_NEAR(got.rotation, want.rotation, 1e-12);
    EXPECT_EQ(got.i, want.i);
    EXPECT_EQ(got.j, want.j);
    EXPECT_EQ(got.level, want.level);
}

// Compares position by position, so the order of the items is tested along with their values. A
// failed ASSERT leaves just this helper; the calling test runs on.
void expect_items(const std::optional<std::vector<ArrayItem>>& got,
                  const std::vector<ArrayItem>& want) {
    ASSERT_TRUE(got);
    // The loop below indexes `got` by the length of `want`, so a shorter list has to stop here.
    ASSERT_EQ(got->size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        expect_item((*got)[k], want[k]);
    }
}

// Columns run fastest, then rows, then levels: item (i, j, level) stands at index i + j * cols +
// level * cols * rows. In the 2 x 2 x 2 array below, (1, 1, 1) is at 1 + 2 + 4 = 7. sync_names
// relies on this order to pair items with references.
TEST(ArrayItems, RectangularRowByRowThenLevelByLevel) {
    expect_items(rect(3, 2).items(), {
                                         {0, 0, 0, 0, 0, 0, 0},
                                         {10, 0, 0, 0, 1, 0, 0},
                                         {20, 0, 0, 0, 2, 0, 0},
                                         {0, 5, 0, 0, 0, 1, 0},
                                         {10, 5, 0, 0, 1, 1, 0},
                                         {20, 5, 0, 0, 2, 1, 0},
                                     });

    // Elevation grows by row and by level; the source item stays at the origin.
    ArrayParams a = rect(2, 2, 4.0, 3.0);
    // The two elevations add up: z = j * row_elevation + level * level_spacing, so row 1 on level
    // 1 lies at 0.5 + 7 = 7.5.
    rect_of(a).row_elevation = 0.5;
    a.levels = 2;
    a.level_spacing = 7.0;
    expect_items(a.items(), {
                                {0, 0, 0, 0, 0, 0, 0},
                                {4, 0, 0, 0, 1, 0, 0},
                                {0, 3, 0.5, 0, 0, 1, 0},
                                {4, 3, 0.5, 0, 1, 1, 0},
                                {0, 0, 7, 0, 0, 0, 1},
                                {4, 0, 7, 0, 1, 0, 1},
                                {0, 3, 7.5, 0, 0, 1, 1},
                                {4, 3, 7.5, 0, 1, 1, 1},
                            });
}

TEST(ArrayItems, RectangularAxisTurnsTheGrid) {
    ArrayParams a = rect(2, 2);
    // The angle is in radians, unlike the fill of a polar array. Columns step by 10 * (cos, sin) =
    // (0, 10) and rows by 5 * (-sin, cos) = (-5, 0), so item (1, 1) lands at (-5, 10).
    rect_of(a).axis_angle = zendral_geom::kPi / 2;
    // Columns run along +Y, rows along -X; items are never turned.
    expect_items(a.items(), {
                                {0, 0, 0, 0, 0, 0, 0},
                                {0, 10, 0, 0, 1, 0, 0},
                                {-5, 0, 0, 0, 0, 1, 0},
                                {-5, 10, 0, 0, 1, 1, 0},
                            });
}

// A full turn is divided by the number of items, 360 / 6 = 60 degrees, because a last item at 360
// would lie on the first. Rotations grow with the index and are not brought back into a half-turn
// range: item 5 is turned by 5 * pi / 3.
TEST(ArrayItems, PolarFullTurnSpreadsItemsEvenly) {
    // The height of the item at 60 degrees on a circle of radius 10: 10 * sin 60. Its x is -10 +
    // 10 * cos 60 = -5.
    const double h = std::sqrt(3.0) * 5.0; // 8.660...
    const double t = zendral_geom::kPi / 3;
    expect_items(polar({-10, 0}, 6, 360, true).items(), {
                                                            {0, 0, 0, 0, 0, 0, 0},
                                                            {-5, h, 0, t, 1, 0, 0},
                                                            {-15, h, 0, 2 * t, 2, 0, 0},
                                                            {-20, 0, 0, 3 * t, 3, 0, 0},
                                                            {-15, -h, 0, 4 * t, 4, 0, 0},
                                                            {-5, -h, 0, 5 * t, 5, 0, 0},
                                                        });
    // Without `rotate` the places are the same and no item turns.
    const auto plain = polar({-10, 0}, 6, 360).items();
    ASSERT_TRUE(plain);
    expect_item((*plain)[1], {-5, h, 0, 0, 1, 0, 0});
}

// The step depends on whether the ring closes. A full turn either way gives fill / items, -360 / 4
// = -90; a partial one gives fill / (items - 1), 90 / 3 = 30, so that the last item ends the arc.
// One item has to be handled apart, as items - 1 would be a division by zero.
TEST(ArrayItems, PolarStepAngles) {
    const double deg = zendral_geom::kPi / 180;
    const struct {
        const char* what;
        std::uint32_t items;
        double fill;
        double step_degrees;
    } cases[] = {
        {"a quarter turn over four items ends on the last", 4, 90, 30},
        {"a half turn over five items ends on the last", 5, 180, 45},
        {"a full turn clockwise", 4, -360, -90},
        {"a full turn counter-clockwise", 8, 360, 45},
        {"almost a full turn ends on the last", 3, 359, 179.5},
        {"one item", 1, 90, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // `rotate` is on so that each item's rotation shows the angle it was placed at, which lets
        // the step be checked without working back from coordinates.
        const auto items = polar({-10, 0}, c.items, c.fill, true).items();
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), c.items);
        for (std::uint32_t i = 0; i < c.items; ++i)
            EXPECT_NEAR((*items)[i].rotation, i * c.step_degrees * deg, 1e-12) << i;
    }
    // A single item stands at the origin.
    const auto one = polar({-10, 0}, 1, 90).items();
    ASSERT_TRUE(one);
    expect_item(one->front(), {0, 0, 0, 0, 0, 0, 0});
    // Half a turn about (-10, 0): the last item lies opposite the source.
    const auto half = polar({-10, 0}, 5, 180).items();
    ASSERT_TRUE(half);
    expect_item(half->back(), {-20, 0, 0, 0, 4, 0, 0});
}

TEST(ArrayItems, PolarRingsLieFartherOutOnOneRay) {
    // Centre at the origin: the rings grow along +X.
    ArrayParams a = polar({0, 0}, 4, 360);
    // The source lies on the centre, so ring 0 has radius 0 and its four items share one point,
    // told apart by `i` alone. Ring 1 has radius 5 and, in quarter-turn steps from +X, gives (5,
    // 0), (0, 5), (-5, 0) and (0, -5), raised by the row elevation of 1.
    polar_of(a).rows = 2;
    polar_of(a).row_spacing = 5.0;
    polar_of(a).row_elevation = 1.0;
    expect_items(a.items(), {
                                {0, 0, 0, 0, 0, 0, 0},
                                {0, 0, 0, 0, 1, 0, 0},
                                {0, 0, 0, 0, 2, 0, 0},
                                {0, 0, 0, 0, 3, 0, 0},
                                {5, 0, 1, 0, 0, 1, 0},
                                {0, 5, 1, 0, 1, 1, 0},
                                {-5, 0, 1, 0, 2, 1, 0},
                                {0, -5, 1, 0, 3, 1, 0},
                            });

    // Centre at (0, -10): ring 1 starts 4 farther out, straight above the
    // source; the same position in both rings lies on one ray.
    ArrayParams b = polar({0, -10}, 4, 360);
    // The radius is 10 for ring 0 and 10 + 4 = 14 for ring 1. Seen from the centre the source lies
    // at 90 degrees, so position 1 lies at 180 degrees in both rings: (-10, -10) and (-14, -10).
    polar_of(b).rows = 2;
    polar_of(b).row_spacing = 4.0;
    b.levels = 2;
    b.level_spacing = 3.0;
    const auto items = b.items();
    ASSERT_TRUE(items);
    // 4 items x 2 rings x 2 levels. The order is position, then ring, then level, so index 13 = 8
    // + 4 + 1 is position 1 of ring 1 on level 1.
    ASSERT_EQ(items->size(), 16u);
    expect_item((*items)[4], {0, 4, 0, 0, 0, 1, 0});
    expect_item((*items)[5], {-14, -10, 0, 0, 1, 1, 0});
    expect_item((*items)[1], {-10, -10, 0, 0, 1, 0, 0});
    expect_item((*items)[13], {-14, -10, 3, 0, 1, 1, 1});
}

// ---------------------------------------------------------------- sync_names

Entity ref(std::uint64_t handle, const std::string& block) {
    // The references differ in block name and handle but not in placement, so these tests show
    // sync_names pairing them with items by their order in the store.
    Insert ins;
    ins.block = block;
    return Entity{Handle{handle}, Common{}, EntityKind{ins}};
}

// The position of a name in the list is the index of the item it stands for. Handles count up from
// 0x100, so no two references share one.
EntityStore refs(const std::vector<std::string>& names) {
    EntityStore s;
    std::uint64_t h = 0x100;
    for (const auto& n : names) s.push(ref(h++, n));
    return s;
}

// Block names are compared ignoring case, and the spelling of the first reference is kept. The
// former source "*U1" names another block, and that is no obstacle: it is overwritten, not
// compared.
TEST(ArraySyncNames, SourceTakesTheFirstSpelling) {
    ArrayParams a = polar({-10, 0}, 6, 360);
    a.source = "*U1";
    ASSERT_TRUE(a.sync_names(refs({"*u4", "*U4", "*u4", "*U4", "*u4", "*U4"})));
    EXPECT_EQ(a.source, "*u4");
}

TEST(ArraySyncNames, BlocksThatDoNotMatchTheItems) {
    // Six items, so the cases with five, seven and no names fail on the count, and the remaining
    // two, with six names, on the names. The trailing blank in "A " makes it a different block:
    // names are not trimmed before they are compared.
    const ArrayParams base = rect(3, 2);
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"one reference missing", {"A", "A", "A", "A", "A"}},
        {"one reference too many", {"A", "A", "A", "A", "A", "A", "A"}},
        {"no references", {}},
        {"two source blocks", {"A", "A", "A", "B", "A", "A"}},
        {"names that differ in length", {"A", "A", "A", "A", "A", "A "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // sync_names may write into the parameters it is called on, so each case starts from its
        // own copy.
        ArrayParams a = base;
        EXPECT_FALSE(a.sync_names(refs(c.names)));
    }

    // An entity that is not a block reference.
    EntityStore s = refs({"A", "A", "A", "A", "A"});
    // The line brings the block to six entities, the right count, so the refusal has to come from
    // the kind of the entity.
    s.push(Entity{Handle{0x200}, Common{}, EntityKind{Line{}}});
    ArrayParams a = base;
    EXPECT_FALSE(a.sync_names(s));

    // Parameters that are not valid, whatever the block holds.
    ArrayParams blank = base;
    // Six matching references could supply a proper source, yet the blank one is refused first:
    // validity is a precondition, not something the references can restore.
    blank.source = " ";
    EXPECT_FALSE(blank.sync_names(refs({"A", "A", "A", "A", "A", "A"})));
}

// With three columns, item (1, 0) is reference 1, "NUT", and item (2, 1) is reference 2 + 3 = 5,
// "Washer". The other four spell one block, "Src", in different cases and settle the source. The
// entry on level 1 matches no item of this one-level array and keeps its name.
TEST(ArraySyncNames, ReplacedItemsTakeTheirReferencesNames) {
    ArrayParams a = rect(3, 2);
    a.source = "Old";
    // Two entries for item (1, 0): the later one decides and is the one renamed.
    a.replaced = {{1, 0, 0, "first"}, {2, 1, 0, "x"}, {1, 0, 0, "second"}, {0, 0, 1, "nowhere"}};
    ASSERT_TRUE(a.sync_names(refs({"Src", "NUT", "src", "SRC", "src", "Washer"})));
    EXPECT_EQ(a.source, "Src");
    EXPECT_EQ(
        a.replaced,
        (std::vector<ReplacedItem>{
            {1, 0, 0, "first"}, {2, 1, 0, "Washer"}, {1, 0, 0, "NUT"}, {0, 0, 1, "nowhere"}}));

    // Replaced items may name any block: they are not compared with the source.
    ArrayParams b = rect(2, 1);
    // Without this entry "Other" would count as a second source block and the call would fail.
    b.replaced = {{1, 0, 0, "x"}};
    EXPECT_TRUE(b.sync_names(refs({"A", "Other"})));
    EXPECT_EQ(b.source, "A");
}

// With no ordinary item left, no reference can name the source. The call still succeeds and leaves
// the source as it was, while both entries take their new names.
TEST(ArraySyncNames, EveryItemReplacedLeavesTheSource) {
    ArrayParams a = rect(2, 1);
    a.source = "Keep";
    a.replaced = {{0, 0, 0, "p"}, {1, 0, 0, "q"}};
    ASSERT_TRUE(a.sync_names(refs({"P2", "Q2"})));
    EXPECT_EQ(a.source, "Keep");
    EXPECT_EQ(a.replaced[0].block, "P2");
    EXPECT_EQ(a.replaced[1].block, "Q2");
}

// ---------------------------------------------------------------- item_entities

TEST(ArrayItemEntities, OneReferencePerItemWithConsecutiveHandles) {
    ArrayParams a = polar({-10, 0}, 6, 360, true);
    // Two entries for item (1, 0, 0): the later one names its block.
    a.replaced = {{1, 0, 0, "First"}, {3, 0, 0, "Nut"}, {1, 0, 0, "Later"}};
    Drawing d = Drawing::bare();
    // A known start makes the handles predictable: six items take 1000 to 1005, and the counter is
    // left at the next one to give.
    d.next_handle = 1000;
    const auto refs = a.item_entities(d);
    ASSERT_TRUE(refs);
    ASSERT_EQ(refs->size(), 6u);
    EXPECT_EQ(d.next_handle, 1006u);
    const auto items = a.items();
    // One ring on one level, so the list index equals `i`. Entries 1 and 3 replace the source, and
    // for item 1 the later of its two entries wins, the same rule sync_names follows.
    const char* names[] = {"Bolt", "Later", "Bolt", "Nut", "Bolt", "Bolt"};
    for (std::size_t k = 0; k < refs->size(); ++k) {
        SCOPED_TRACE(k);
        const Entity& e = (*refs)[k];
        EXPECT_EQ(e.handle, Handle{1000 + k});
        // Layer "0" and the ByBlock properties are the usual CAD way to let an entity inside a
        // block take its look from the reference to that block. Fixed values here would stop the
        // items from following the array.
        EXPECT_EQ(e.common.layer, "0");
        EXPECT_EQ(e.common.color, Color(Color::ByBlock{}));
        EXPECT_EQ(e.common.linetype, "ByBlock");
        EXPECT_EQ(e.common.lineweight, Lineweight::by_block());
        EXPECT_EQ(e.common.transparency, Common{}.transparency);
        const Insert* ins = e.kind.get<Insert>();
        ASSERT_NE(ins, nullptr);
        EXPECT_EQ(ins->block, names[k]);
        // Compared exactly, without the tolerance used for computed positions: the reference has
        // to carry the very numbers items() gives.
        EXPECT_EQ(ins->insert, (Vec3{(*items)[k].x, (*items)[k].y, (*items)[k].z}));
        EXPECT_EQ(ins->rotation, (*items)[k].rotation);
        EXPECT_EQ(ins->scale, (Vec3{1, 1, 1}));
        EXPECT_TRUE(ins->attribs.empty());
        // A block reference can itself repeat in columns and rows. Both must be 1 here, since the
        // array already has one reference per item.
        EXPECT_EQ(ins->cols, 1u);
        EXPECT_EQ(ins->rows, 1u);
    }
    EXPECT_NEAR((*refs)[1].kind.get<Insert>()->rotation, zendral_geom::kPi / 3, 1e-12);

    // Put straight into a block's store, the same references in the same order.
    Drawing again = Drawing::bare();
    again.next_handle = 1000;
    EntityStore store;
    ASSERT_TRUE(a.put_item_entities(again, store));
    EXPECT_EQ(again.next_handle, 1006u);
    std::vector<Entity> stored;
    // The store hands out pointers. The entities are copied out so that the comparison goes by
    // value and not by address.
    for (const EntityPtr& e : store) stored.push_back(*e);
    EXPECT_EQ(stored, *refs);
}

TEST(ArrayItemEntities, InvalidParametersAndAFullCounter) {
    Drawing d = Drawing::bare();
    d.next_handle = 500;
    EXPECT_FALSE(rect(0, 2).item_entities(d));
    EntityStore store;
    EXPECT_FALSE(rect(0, 2).put_item_entities(d, store));
    // A refusal has to come before any change: no reference stored and, below, no handle taken by
    // either call.
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(d.next_handle, 500u); // nothing taken

    // The counter gives what it has left below the largest handle, which it
    // never gives; the other items take handles nothing holds, from the
    // bottom up, each its own.
    d.next_handle = std::numeric_limits<std::uint64_t>::max() - 1;
    const auto refs = rect(3, 1).item_entities(d);
    ASSERT_TRUE(refs);
    ASSERT_EQ(refs->size(), 3u);
    EXPECT_EQ((*refs)[0].handle, Handle{std::numeric_limits<std::uint64_t>::max() - 1});
    EXPECT_EQ((*refs)[1].handle, Handle{256});
    EXPECT_EQ((*refs)[2].handle, Handle{257});
    EXPECT_EQ(d.next_handle, std::numeric_limits<std::uint64_t>::max());
    // The drawing keeps the place up to which low handles have been given, one past the last, so a
    // later search need not start from the bottom again.
    EXPECT_EQ(d.free_from, 258u);
}

// Large arrays are made on every core straight into the block's store, which
// ends as pushing the listed references one by one leaves it: the same
// references in item order, with the same handles, a counter that runs out
// included, where the references past it take the handles nothing holds.
TEST(ArrayItemEntities, PutOnEveryCoreMatchesTheListPushedInOrder) {
    // 70 x 40 x 3 = 8,400 items. The polar case below has 90 x 60 = 5,400 and the last case 50 x
    // 100 = 5,000.
    ArrayParams stacked = rect(70, 40, 3.0, 2.0);
    rect_of(stacked).axis_angle = 0.3;
    rect_of(stacked).row_elevation = 0.5;
    stacked.levels = 3;
    stacked.level_spacing = 7.0;
    // The replaced items sit at the start, inside and at the very end: index 0, index 5 + 7 * 70 +
    // 2800 = 3295 and index 69 + 39 * 70 + 5600 = 8399. The double entry for (5, 7, 1) checks that
    // the later one wins here as well.
    stacked.replaced = {{5, 7, 1, "Nut"}, {0, 0, 0, "First"}, {5, 7, 1, "Later"}, {69, 39, 2, "Last"}};
    ArrayParams rings = polar({10.0, -4.0}, 90, 360.0, true);
    polar_of(rings).rows = 60;
    polar_of(rings).row_spacing = 1.5;
    struct Case {
        const char* what;
        ArrayParams params;
        std::uint64_t first;
    };
    // The last case starts three handles below the maximum, so three items use up the counter and
    // the other 4,997 take free handles. The switch happens inside the array, where work split
    // among cores could most easily give a handle twice or out of order.
    const Case cases[] = {
        {"rectangular, levels and replaced items", stacked, 1000},
        {"polar rings, turned", rings, 0x20000},
        {"a counter that runs out", rect(50, 100), std::numeric_limits<std::uint64_t>::max() - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing listed = Drawing::bare();
        listed.next_handle = c.first;
        const auto refs = c.params.item_entities(listed);
        ASSERT_TRUE(refs);
        ASSERT_EQ(refs->size(), c.params.item_count());
        EntityStore pushed;
        for (const Entity& e : *refs) pushed.push(e);

        // Each way of making the references gets its own drawing with the same start, as the first
        // would otherwise move the counter for the second.
        Drawing put = Drawing::bare();
        put.next_handle = c.first;
        EntityStore store;
        ASSERT_TRUE(c.params.put_item_entities(put, store));
        EXPECT_EQ(put.next_handle, listed.next_handle);
        // Equal entities are not enough: both counters have to agree as well, or the next entity
        // added would get a different handle depending on how the array was made.
        EXPECT_EQ(put.free_from, listed.free_from);
        ASSERT_EQ(store.size(), c.params.item_count());
        // The loop below moves through both stores in step but tests for the end of just one.
        // Equal sizes keep the other iterator from running past its end.
        ASSERT_EQ(store.size(), pushed.size());
        auto a = store.begin();
        for (const EntityPtr& e : pushed) {
            // ASSERT stops at the first difference; EXPECT could report thousands. The handle
            // printed shows which item it was.
            ASSERT_EQ(**a, *e) << e->handle.debug();
            ++a;
        }
    }
}

// ---------------------------------------------------------------- array_params

// A drawing with the array block "*U2" of `params` holding `items`, and a
// reference to it.
struct ArrayLookupFixture {
    Drawing d = Drawing::bare();
    Entity reference;
};

// The reference is not put into the drawing: array_params takes the entity as an argument and
// needs the drawing for the block lookup. The block is stored under "*U2", in another case than
// the name the reference uses.
ArrayLookupFixture array_lookup_drawing(const ArrayParams& params, const EntityStore& items) {
    ArrayLookupFixture f;
    auto block = std::make_shared<Block>();
    block->name = "*U2";
    block->entities = items;
    block->array = params;
    f.d.blocks["*U2"] = block;
    Insert ins;
    ins.block = "*u2"; // found ignoring case
    f.reference = Entity{Handle{0x500}, Common{}, EntityKind{ins}};
    return f;
}

TEST(ArrayLookup, ParametersBehindAReferenceNamesSynchronised) {
    // Three items: the first two references, equal but for case, set the source, and the third
    // stands for the replaced item. Both stored names are out of date, so the result can come from
    // the references alone.
    ArrayParams stored = rect(3, 1);
    stored.source = "*U1";
    stored.replaced = {{2, 0, 0, "old"}};
    ArrayLookupFixture f = array_lookup_drawing(stored, refs({"*U7", "*u7", "Washer"}));
    const auto got = f.d.array_params(f.reference);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->source, "*U7");
    EXPECT_EQ(got->replaced[0].block, "Washer");
    // The block keeps what it stored.
    EXPECT_EQ(*(*f.d.block("*U2"))->array, stored);
}

TEST(ArrayLookup, NothingBehindOtherEntities) {
    const ArrayParams stored = rect(3, 1);
    {
        SCOPED_TRACE("an array block with one entity too many");
        // Three items against four references. The lookup then gives nothing at all; it does not
        // fall back on the stored parameters.
        ArrayLookupFixture f = array_lookup_drawing(stored, refs({"A", "A", "A", "A"}));
        EXPECT_FALSE(f.d.array_params(f.reference));
    }
    {
        SCOPED_TRACE("an ordinary block");
        ArrayLookupFixture f = array_lookup_drawing(stored, refs({"A", "A", "A"}));
        // A changed copy of the block takes the place of the shared one. Its three references
        // still fit the array, so the missing parameters are the sole reason for the refusal.
        auto plain = std::make_shared<Block>(*(*f.d.block("*U2")));
        plain->array.reset();
        f.d.blocks["*U2"] = plain;
        EXPECT_FALSE(f.d.array_params(f.reference));
    }
    {
        SCOPED_TRACE("a missing block");
        ArrayLookupFixture f = array_lookup_drawing(stored, refs({"A", "A", "A"}));
        f.reference.kind.get<Insert>()->block = "*U3";
        EXPECT_FALSE(f.d.array_params(f.reference));
    }
    {
        SCOPED_TRACE("not a block reference");
        ArrayLookupFixture f = array_lookup_drawing(stored, refs({"A", "A", "A"}));
        EXPECT_FALSE(f.d.array_params(Entity{Handle{0x501}, Common{}, EntityKind{Line{}}}));
    }
}

// ---------------------------------------------------------------- JSON

std::string text_of(const ArrayParams& a) {
    // append_json adds to the end of the string it is given, so the text starts out empty.
    std::string out;
    append_json(out, a);
    return out;
}

TEST(ArrayJson, WrittenCompactlyInFieldOrder) {
    // Floating-point fields keep a decimal point even when whole, 10.0, while counts have none.
    // Quotes and backslashes in the source are escaped, and with no replaced items the key
    // `replaced` is left out altogether.
    ArrayParams r = rect(3, 2, 10.0, 5.5);
    r.source = "Bo\"lt\\";
    EXPECT_EQ(text_of(r),
              R"({"source":"Bo\"lt\\","kind":{"type":"rect","cols":3,"rows":2,"colSpacing":10.0,)"
              R"("rowSpacing":5.5,"axisAngle":0.0,"rowElevation":0.0},"levels":1,)"
              R"("levelSpacing":0.0})");

    ArrayParams p = polar({-10, 0.25}, 6, 360, true);
    p.source = "*U2";
    p.levels = 2;
    p.level_spacing = 2.5;
    p.replaced = {{1, 0, 1, "Nut"}, {2, 0, 0, "Ø"}};
    // Set on purpose although the expected text has no trace of it: the source edit is not part of
    // the JSON form.
    p.source_edit = SourceEdit{{Handle{5}}, Handle{9}, HandleMark{12, 256, 0}, 0, 0, 0};
    EXPECT_EQ(text_of(p),
              R"({"source":"*U2","kind":{"type":"polar","center":{"x":-10.0,"y":0.25},"items":6,)"
              R"("fill":360.0,"rotate":true,"rows":1,"rowSpacing":0.0,"rowElevation":0.0},)"
              R"("levels":2,"levelSpacing":2.5,"replaced":[{"i":1,"j":0,"level":1,"block":"Nut"},)"
              R"({"i":2,"j":0,"level":0,"block":"Ø"}]})");
}

// The comparison is exact, so numbers need enough digits to come back as the same double: 0.1,
// -1e-7 and an angle with 17 digits. 1e20 lies beyond the 64-bit integers and has to be read as
// floating point.
TEST(ArrayJson, ReadsBackWhatWasWritten) {
    ArrayParams r = rect(7, 3, 0.1, -1e-7);
    rect_of(r).axis_angle = 1.2345678901234567;
    rect_of(r).row_elevation = 3.0;
    r.levels = 4;
    r.level_spacing = 1e20;
    ArrayParams p = polar({3.5, -2}, 12, -270, true);
    polar_of(p).rows = 3;
    polar_of(p).row_spacing = 2.0;
    p.replaced = {{4, 2, 0, "X"}, {0, 1, 0, "Y"}};
    for (const ArrayParams& a : {r, p}) {
        const auto back = array_params_from_json_text(text_of(a));
        // Streamed text is evaluated just when the assertion fails, so error() is not called on a
        // successful result.
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, a);
    }
}

TEST(ArrayJson, OptionalKeysAndUnknownKeys) {
    // Keys in any order, unknown keys in every object passed over, integers
    // for the floating-point fields.
    const auto a = array_params_from_json_text(
        R"({"note":1,"kind":{"rows":2,"extra":null,"rowSpacing":5,"type":"rect","colSpacing":10,"cols":3},)"
        R"("replaced":[{"block":"B","j":1,"i":2,"what":"x"}],"source":"S"})");
    ASSERT_TRUE(a) << a.error();
    ArrayParams want = rect(3, 2);
    want.source = "S";
    want.replaced = {{2, 1, 0, "B"}};
    EXPECT_EQ(*a, want); // one level, no level spacing, replaced level 0

    // The centre is a plane point, so its `z` is one more unknown key and is passed over. `rotate`
    // is given because, unlike the ring fields, it has no default.
    const auto p = array_params_from_json_text(
        R"({"source":"S","kind":{"type":"polar","center":{"x":-10,"y":0,"z":4},"items":6,)"
        R"("fill":360,"rotate":false}})");
    ASSERT_TRUE(p) << p.error();
    ArrayParams want_polar = polar({-10, 0}, 6, 360);
    want_polar.source = "S";
    EXPECT_EQ(*p, want_polar); // one ring, no spacing or elevation
    EXPECT_TRUE(p->replaced.empty());
}

TEST(ArrayJson, ArrayOfValues) {
    // The parameters may also come as a list, read by position: source, kind, levels, level
    // spacing, replaced. The last three may be left out, and the kind stays an object in either
    // form.
    const std::string kind = R"({"type":"rect","cols":2,"rows":1,"colSpacing":1,"rowSpacing":0})";
    const auto two = array_params_from_json_text(R"(["S",)" + kind + "]");
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two->source, "S");
    EXPECT_EQ(two->levels, 1u);
    const auto five =
        array_params_from_json_text(R"(["S",)" + kind + R"(,3,1.5,[{"i":1,"j":0,"block":"R"}]])");
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(five->levels, 3u);
    EXPECT_EQ(five->level_spacing, 1.5);
    EXPECT_EQ(five->replaced, (std::vector<ReplacedItem>{{1, 0, 0, "R"}}));
}

TEST(ArrayJson, FailuresOfTheWholeRead) {
    // A bare key and value without braces, so that the cases can join it with other fields into
    // one object.
    const std::string rect_kind =
        R"("kind":{"type":"rect","cols":2,"rows":2,"colSpacing":1,"rowSpacing":1})";
    // An empty message matches the start of any text, so the malformed case checks just that
    // reading fails. Type names are case-sensitive, unlike block names. 4294967296 is 2^32, one
    // more than a count can hold. The list form takes two to five values, hence the failures at
    // one and six.
    const struct {
        const char* what;
        std::string text;
        std::string message; // the start of the message
    } cases[] = {
        {"malformed text", R"({"source":)", ""},
        {"source missing", "{" + rect_kind + "}", "missing field `source`"},
        {"kind missing", R"({"source":"S"})", "missing field `kind`"},
        {"type missing", R"({"source":"S","kind":{"cols":1}})", "missing field `type`"},
        {"type in another letter case",
         R"({"source":"S","kind":{"type":"Rect","cols":2,"rows":2,"colSpacing":1,"rowSpacing":1}})",
         "unknown variant `Rect`, expected `rect` or `polar`"},
        {"rect without a row spacing",
         R"({"source":"S","kind":{"type":"rect","cols":2,"rows":2,"colSpacing":1}})",
         "missing field `rowSpacing`"},
        {"polar without rotate",
         R"({"source":"S","kind":{"type":"polar","center":{"x":0,"y":0},"items":2,"fill":90}})",
         "missing field `rotate`"},
        {"a key given twice", R"({"source":"S","source":"T",)" + rect_kind + "}",
         "duplicate field `source`"},
        {"a count beyond 32 bits", R"({"source":"S","levels":4294967296,)" + rect_kind + "}",
         "invalid value"},
        {"a negative count", R"({"source":"S","levels":-1,)" + rect_kind + "}", "invalid value"},
        {"a fraction for a count", R"({"source":"S","levels":1.5,)" + rect_kind + "}",
         "invalid type"},
        {"a text for a number", R"({"source":"S","levelSpacing":"1",)" + rect_kind + "}",
         "invalid type"},
        {"a number for the source", R"({"source":7,)" + rect_kind + "}", "invalid type"},
        {"a text for rotate",
         R"({"source":"S","kind":{"type":"polar","center":{"x":0,"y":0},"items":2,"fill":90,"rotate":"yes"}})",
         "invalid type"},
        {"a replaced item without block",
         R"({"source":"S","replaced":[{"i":0,"j":0}],)" + rect_kind + "}", "missing field `block`"},
        {"replaced not a list", R"({"source":"S","replaced":{},)" + rect_kind + "}",
         "invalid type"},
        {"the kind as a list", R"({"source":"S","kind":["rect",2,2,1,1]})", "invalid type"},
        {"the parameters as a number", "5", "invalid type"},
        {"six values",
         R"(["S",{"type":"rect","cols":1,"rows":1,"colSpacing":1,"rowSpacing":1},)"
         R"(1,0,[],0])",
         "invalid length 6"},
        {"one value", R"(["S"])", "invalid length 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = array_params_from_json_text(c.text);
        // Has to stop the case here: the next line reads the error, which exists only after a
        // failed read.
        ASSERT_FALSE(a);
        EXPECT_TRUE(a.error().starts_with(c.message)) << a.error();
    }
}

// Reading checks the form: keys, types and ranges of the numbers. A blank source, zero levels and
// zero columns are well formed, so a caller has to ask is_valid() before relying on what was read.
TEST(ArrayJson, ReadingDoesNotValidate) {
    const auto a = array_params_from_json_text(
        R"({"source":"  ","levels":0,"kind":{"type":"rect","cols":0,"rows":2,"colSpacing":1,"rowSpacing":1}})");
    ASSERT_TRUE(a) << a.error();
    EXPECT_FALSE(a->is_valid());
}

} // namespace
