// The array commands' shared core: making associative arrays and plain
// copies, what a refused array leaves behind, the nesting check, the
// placements and the capped preview, placed block contents, and the readers
// of typed counts, angles and yes-or-no answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/draw/curves.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine {
namespace {

namespace array = cmd::array;
using edit_test::line_kind;
using nlohmann::json;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;

// Builds a one-level grid through the short form of RectArray, whose last two numbers are the axis
// angle and the row elevation. Tests that need levels, a turned axis or rising rows set those
// fields on the result afterwards.
ArrayParams arrcore_rect(std::uint32_t cols, std::uint32_t rows, double dx = 10.0,
                         double dy = 5.0) {
    ArrayParams p;
    p.source = "*";
    p.kind = zendral_model::RectArray{cols, rows, dx, dy, 0.0, 0.0};
    return p;
}

// A sheet with the blocks the nesting cases need: "N1" holds a line, "Nk" a
// reference to "N(k-1)", and "Self" a reference to itself.
struct ArrCoreSheet : edit_test::Sheet {
    // Puts a block straight into the drawing without running a command. Every entity takes its
    // handle from the drawing's own counter, so it cannot clash with objects added later through
    // the sheet. A second call with the same name replaces the first block.
    void define(const std::string& name, std::vector<EntityKind> kinds) {
        zendral_model::Drawing& d = setup();
        auto def = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        for (EntityKind& k : kinds)
            def->entities.push(Entity{Handle{d.next_handle++}, {}, std::move(k)});
        d.blocks[name] = std::move(def);
    }
    // The name is not looked up here. That lets a test build a reference to a block that is
    // missing, or to the very block that will hold it.
    static EntityKind ref_to(const std::string& name, Vec2 at = {0, 0}) {
        zendral_model::Insert ins;
        ins.block = name;
        ins.insert = {at.x, at.y, 0};
        return EntityKind{std::move(ins)};
    }
    // N1 holds no reference, so a reference to "Nk" is k levels deep: one to N3 passes through N3,
    // N2 and N1. The blocks are defined from the inside out, and N1 exists even for a depth below
    // 1.
    void nested_chain(int depth) {
        define("N1", {line_kind({0, 0}, {1, 0})});
        for (int k = 2; k <= depth; ++k)
            define("N" + std::to_string(k), {ref_to("N" + std::to_string(k - 1))});
    }
    // The address serves as an identity check: if it is the same before and after a command, the
    // document still holds the same drawing object. It does not own the drawing, so compare it but
    // do not keep it for reading.
    const zendral_model::Drawing* pointer() const { return s.docs[s.current].drawing.get(); }
    // Folds success and failure into one string, so a single comparison covers both and a failed
    // test prints the JSON or the refusal that came instead.
    std::string message(const EngineResult<JsonValue>& r) const {
        return r ? r->get().dump() : r.error().text();
    }
};

// ---------------------------------------------------------------- associative

TEST(ArrCoreCreate, AssociativeArrayIsOneReferenceToItsArrayBlock) {
    ArrCoreSheet f;
    const Handle a = f.line({10, 10}, {12, 10});
    const Handle b = f.add(EntityKind{zendral_model::Circle{{11, 11, 0}, 1}});
    // The base point equals the start of the line. That makes the shift into the source block easy
    // to read: (10, 10) to (12, 10) must become (0, 0) to (2, 0).
    const auto made = array::create(f.s, std::vector<Handle>{a, b}, arrcore_rect(4, 3), true,
                                    Vec2{10, 10});
    ASSERT_TRUE(made) << made.error().text();
    // 4 × 3 items stand for 11 copies of each of the two objects.
    EXPECT_EQ(made->get().at("created"), 22);
    EXPECT_EQ(made->get().at("associative"), true);

    const zendral_model::Drawing& d = f.drawing();
    ASSERT_EQ(d.model.size(), 1u); // the objects went into the source block
    const Entity& ref = **d.model.begin();
    EXPECT_EQ(made->get().at("handle"), ref.handle.hex());
    const auto* ins = ref.kind.get<zendral_model::Insert>();
    ASSERT_NE(ins, nullptr);
    // Two blocks are made: *U1 takes the source objects and *U2 the items. The reference in the
    // model inserts the items block, and the source is reached through the array's parameters.
    EXPECT_EQ(ins->block, "*U2");
    EXPECT_EQ(ins->insert, (zendral_geom::Vec3{10, 10, 0}));

    const zendral_model::Block& source = **d.block("*U1");
    ASSERT_EQ(source.entities.size(), 2u);
    EXPECT_EQ((**source.entities.begin()).kind, line_kind({0, 0}, {2, 0})); // moved by −base
    const zendral_model::Block& items = **d.block("*U2");
    // One entity per item, 4 × 3 = 12, although the source holds two objects. The objects
    // themselves are not repeated in this block.
    EXPECT_EQ(items.entities.size(), 12u);

    // The parameters are looked up from the reference alone, which is how later commands recognise
    // an insert as an array.
    const std::optional<ArrayParams> params = d.array_params(ref);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->source, "*U1");
    EXPECT_EQ(params->kind, arrcore_rect(4, 3).kind);

    // The far item is picked as the array itself.
    ASSERT_TRUE(f.s.zoom_extents());
    // Column 3, row 2 starts at (10 + 3·10, 10 + 2·5) = (40, 20), which is the start of that
    // item's line. The pick must return the reference's handle, not that of something inside its
    // blocks.
    EXPECT_EQ(cmd::curves::pick_at(f.s, {40, 20}), ref.handle);
}

TEST(ArrCoreCreate, LockedObjectsAreLeftOut) {
    ArrCoreSheet f;
    f.lock("Locked");
    const Handle locked = f.line({0, 0}, {1, 0}, zendral_model::Space::model(), "Locked");
    // Taken after the layer and the line are in place, so a different address later could come
    // only from the refused create.
    const zendral_model::Drawing* before = f.pointer();
    const auto refused =
        array::create(f.s, std::vector<Handle>{locked}, arrcore_rect(2, 1), true, Vec2{0, 0});
    EXPECT_EQ(f.message(refused), "No objects to array (objects on locked layers are left out).");
    EXPECT_EQ(f.pointer(), before);

    const Handle free = f.line({0, 5}, {1, 5});
    // With a mixed selection the locked line is dropped without failing the command, and the array
    // is made from what remains.
    const auto made = array::create(f.s, std::vector<Handle>{locked, free}, arrcore_rect(2, 1),
                                    true, Vec2{0, 0});
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_TRUE(f.drawing().entity(locked)); // stays where it was
    // An associative create moves its objects: the line's handle no longer finds it, because the
    // line went into the source block. This is why a locked object cannot take part.
    EXPECT_FALSE(f.drawing().entity(free));
    EXPECT_EQ((**f.drawing().block("*U1")).entities.size(), 1u);

    // Plain copies take locked objects as they are.
    ArrCoreSheet g;
    g.lock("Locked");
    const Handle gl = g.line({0, 0}, {1, 0}, zendral_model::Space::model(), "Locked");
    const auto copied =
        array::create(g.s, std::vector<Handle>{gl}, arrcore_rect(3, 1), false, Vec2{0, 0});
    // Three columns less the original give two copies. The original is not changed, so its lock
    // does not matter.
    EXPECT_EQ(g.message(copied), R"({"created":2})");
}

TEST(ArrCoreCreate, NestingDepthsAndSelfReference) {
    // A reference to N14 is 14 levels deep and one to N15 is 15. The array adds two more above
    // them, its own reference and the item's, so the first reaches exactly 16 and passes while the
    // second reaches 17.
    const struct {
        const char* block;
        bool made;
    } cases[] = {{"N14", true}, {"N15", false}, {"Self", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        ArrCoreSheet f;
        // The full chain is defined in every round, so the cases differ in nothing but the block
        // that the arrayed reference names.
        f.nested_chain(15);
        f.define("Self", {ArrCoreSheet::ref_to("Self")});
        const Handle h = f.add(ArrCoreSheet::ref_to(c.block));
        const auto r = array::create(f.s, std::vector<Handle>{h}, arrcore_rect(2, 1), true, {0, 0});
        if (c.made) {
            EXPECT_TRUE(r) << f.message(r);
        } else {
            EXPECT_EQ(f.message(r), "The objects nest block references too deeply to array "
                                    "(more than 16 levels).");
        }
    }

    ArrCoreSheet f;
    f.nested_chain(3);
    f.define("Self", {ArrCoreSheet::ref_to("Self")});
    // The depth of a list is that of its deepest reference, not a sum: N1 beside N3 gives 3. A
    // missing block still counts the reference itself, hence 1. A block that holds itself would
    // never end, so the count stops at 17, one past the limit.
    const struct {
        const char* what;
        std::vector<Entity> entities;
        std::uint64_t depth;
    } depths[] = {
        {"plain entities", {Entity{Handle{1}, {}, line_kind({0, 0}, {1, 0})}}, 0},
        {"one reference to a block of plain entities", {Entity{Handle{1}, {}, ArrCoreSheet::ref_to("n1")}}, 1},
        {"the deepest reference counts",
         {Entity{Handle{1}, {}, ArrCoreSheet::ref_to("N1")},
          Entity{Handle{2}, {}, ArrCoreSheet::ref_to("N3")}},
         3},
        {"an unknown block", {Entity{Handle{1}, {}, ArrCoreSheet::ref_to("Nowhere")}}, 1},
        {"a block that holds itself", {Entity{Handle{1}, {}, ArrCoreSheet::ref_to("Self")}}, 17},
    };
    for (const auto& c : depths) {
        SCOPED_TRACE(c.what);
        // A new memo per case keeps depths found for one case from answering the next.
        array::NestMemo memo;
        // The entities are never added to the drawing. The drawing supplies just the block
        // definitions, so the made-up handles 1 and 2 do no harm.
        EXPECT_EQ(array::nesting(f.drawing(), std::span<const Entity>(c.entities), memo, 0),
                  c.depth);
    }
}

// Every refusal leaves the drawing pointer as it was: nothing was changed,
// not even the handle counter.
TEST(ArrCoreCreate, RefusedArraysChangeNothing) {
    ArrCoreSheet f;
    const Handle a = f.line({0, 0}, {1, 0});
    const std::vector<Handle> one{a};
    const zendral_model::Drawing* before = f.pointer();
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite coordinate must be stopped before any object is moved by minus the base point.
    EXPECT_EQ(f.message(array::create(f.s, one, arrcore_rect(2, 1), true, Vec2{inf, 0})),
              "The array base point is not a valid point.");
    // Zero columns is an error for an associative array. The plain-copy path answers the same kind
    // of input with zero copies instead.
    EXPECT_EQ(f.message(array::create(f.s, one, arrcore_rect(0, 1), true, Vec2{0, 0})),
              "The array parameters are not valid.");
    // An unknown handle is skipped just as a locked object is, so the empty remainder gives the
    // same message.
    EXPECT_EQ(f.message(array::create(f.s, std::vector<Handle>{Handle{0x9999}},
                                      arrcore_rect(2, 1), true, Vec2{0, 0})),
              "No objects to array (objects on locked layers are left out).");
    EXPECT_EQ(f.pointer(), before);
    EXPECT_EQ(f.drawing().blocks.count("*U1"), 0u);

    // The array reference finds no handle left: the blocks made before go too.
    f.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 2;
    // No free handle is left below the counter either.
    f.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Taken again because the counter was changed through setup() in between. The address from
    // before no longer proves anything about the calls that follow.
    before = f.pointer();
    // The source block, its line, three items and the reference need more handles than the counter
    // has left, so the create fails after work has begun. The unchanged address shows that the
    // partial work was dropped.
    const auto full = array::create(f.s, one, arrcore_rect(3, 1), true, Vec2{0, 0});
    EXPECT_FALSE(full);
    EXPECT_EQ(f.pointer(), before);

    // Plain copies that run out of handles part-way keep none of the copies.
    const auto plain = array::create(f.s, one, arrcore_rect(5, 1), false, Vec2{0, 0});
    // Five columns need four new lines, more than the remaining handles allow. The copies that did
    // get one must not stay in the drawing.
    EXPECT_EQ(f.message(plain), "no handle is left for a new entity");
    EXPECT_EQ(f.pointer(), before);

    // A session without a document must answer with the usual error before it looks at the
    // handles, which belong to another session here.
    Session empty = Session::empty();
    EXPECT_EQ(array::create(empty, one, arrcore_rect(2, 1), true, Vec2{0, 0}).error().text(),
              EngineError::no_document().text());
}

// ---------------------------------------------------------------- plain copies

TEST(ArrCoreCreate, PlainCopiesOfLevelZero) {
    ArrCoreSheet f;
    const Handle a = f.line({0, 0}, {1, 0});
    const Handle b = f.line({0, 1}, {1, 1});
    // The three levels are set on purpose: plain copies must ignore them, say so once, and give
    // the same count as a flat 4 × 3 grid.
    ArrayParams p = arrcore_rect(4, 3);
    p.levels = 3;
    p.level_spacing = 7;
    (void)f.h.echoed();
    const auto made = array::create(f.s, std::vector<Handle>{a, b}, p, false, Vec2{0, 0});
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(made->get(), (json{{"created", 22}})); // 11 items of level 0, two objects each
    // The whole list is compared, so a second message, or the same one repeated for each copy,
    // would fail. The echoes were emptied just before the create to make that possible.
    EXPECT_EQ(f.h.echoed(),
              (std::vector<std::string>{
                  "Levels need an associative array; the copies are made on one level."}));
    // The 22 copies and the two originals, which stay in place when the array is not associative.
    EXPECT_EQ(f.drawing().model.size(), 24u);
    EXPECT_FALSE(f.drawing().block("*U1"));
    // The last copy is the second object at column 3, row 2.
    std::vector<EntityKind> kinds;
    // New entities come at the end of the model, and the objects are copied in selection order
    // within an item. The last entry is therefore b, moved by (3·10, 2·5) = (30, 10).
    for (const auto& e : f.drawing().model) kinds.push_back(e->kind);
    EXPECT_EQ(kinds.back(), line_kind({30, 11}, {31, 11}));

    // Nothing to copy, or parameters that give no items: nothing made.
    EXPECT_EQ(f.message(array::create(f.s, std::vector<Handle>{}, p, false, Vec2{0, 0})),
              R"({"created":0})");
    // Zero columns yield no items, and this path reports that as success with nothing created.
    EXPECT_EQ(f.message(array::create(f.s, std::vector<Handle>{a}, arrcore_rect(0, 2), false,
                                      Vec2{0, 0})),
              R"({"created":0})");
}

// ---------------------------------------------------------------- placements

TEST(ArrCoreMats, LevelZeroWithoutTheObjectsOwnItemTurnedAboutTheBase) {
    ArrayParams p;
    p.source = "S";
    zendral_model::PolarArray polar;
    // The centre is relative to the first item's place, not a point in the drawing. With the base
    // at (3, 4) the items turn about (-7, 4) on a radius of 10.
    polar.center = {-10, 0};
    polar.items = 4;
    // A full turn is divided by the number of items, 360 / 4 = 90 degrees, since the last item
    // must not fall on the first.
    polar.fill = 360;
    polar.rotate = true;
    p.kind = polar;
    p.levels = 2;
    const auto items = p.items();
    ASSERT_TRUE(items);
    const Vec2 base{3, 4};
    // The base point is needed because a turned item must rotate about it. Turning about the
    // origin would throw objects that lie away from the origin off their places.
    const std::vector<Mat3> mats = array::item_mats(*items, base);
    ASSERT_EQ(mats.size(), 3u); // 8 items, 4 on level 0, less the first
    // Item 1 lies a quarter turn round the centre, (-10, 10) from the base
    // point, and is turned by 90°: the base point moves by that offset, a
    // point one unit right of it ends up one unit above.
    EXPECT_TRUE(edit_test::near(mats[0].apply(base), {-7, 14}));
    EXPECT_TRUE(edit_test::near(mats[0].apply(base + Vec2{1, 0}), {-7, 15}));
    // Item 2 is half a turn round, offset (-20, 0), so (3, 4) goes to (-17, 4). Turned by 180
    // degrees, the point one unit right of the base lands one unit left.
    EXPECT_TRUE(edit_test::near(mats[1].apply(base), {-17, 4}));
    EXPECT_TRUE(edit_test::near(mats[1].apply(base + Vec2{1, 0}), {-18, 4}));
}

TEST(ArrCorePreview, CappedObjectsAndGeometries) {
    ArrCoreSheet f;
    std::vector<Handle> many;
    // Every line has its own height, so the last copy shown tells exactly which object the cap
    // stopped at.
    for (int k = 0; k < 3000; ++k) many.push_back(f.line({0, double(k)}, {1, double(k)}));
    const std::vector<Mat3> one{Mat3::translate({100, 0})};
    const auto shown = array::preview_copies(f.s, many, one);
    ASSERT_EQ(shown.size(), 2000u);
    EXPECT_EQ(shown.back(), line_kind({100, 1999}, {101, 1999})); // the 2000th object

    const std::vector<Handle> few(many.begin(), many.begin() + 3);
    // Three objects at 1000 places would be 3000 shapes. The cap applies to the product as well,
    // not just to the number of objects.
    const std::vector<Mat3> lots(1000, Mat3::translate({5, 0}));
    EXPECT_EQ(array::preview_copies(f.s, few, lots).size(), 2000u);
    // An unknown handle contributes nothing and raises no error, so a preview cannot interrupt the
    // command it belongs to.
    EXPECT_EQ(array::preview_copies(f.s, std::vector<Handle>{Handle{0x9999}}, lots).size(), 0u);

    Session empty = Session::empty();
    EXPECT_TRUE(array::preview_copies(empty, few, one).empty());
}

TEST(ArrCorePlaced, LayerZeroAndByBlockValuesComeFromTheReference) {
    zendral_model::Common by;
    by.layer = "Grid";
    by.color = zendral_model::Color::Index{6};
    by.linetype = "Dashed";
    by.lineweight = zendral_model::Lineweight{zendral_model::Lineweight::Kind::Mm100, 50};
    // The insert keeps its default place, so the shift of (5, 5) expected below comes from the
    // matrix handed to placed().
    const Entity reference{Handle{0x99}, by, EntityKind{zendral_model::Insert{}}};

    // The layer is left at its default, layer 0, which is what makes it follow the reference. The
    // linetype is written in lower case to show that the spelling's case does not matter.
    zendral_model::Common inherit;
    inherit.color = zendral_model::Color::ByBlock{};
    inherit.linetype = "byblock";
    inherit.lineweight = zendral_model::Lineweight::by_block();
    // The lineweight is left at its default. That is not ByBlock, so it must come back unchanged
    // and not as the reference's 50.
    zendral_model::Common own;
    own.layer = "Walls";
    own.color = zendral_model::Color::Index{2};
    own.linetype = "Center";
    const struct {
        const char* what;
        zendral_model::Common common;
        zendral_model::Common expected;
    } cases[] = {
        {"layer 0 and ByBlock values inherit", inherit, by},
        {"its own values stay", own, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Entity e{Handle{0x40}, c.common, line_kind({0, 0}, {1, 0})};
        const Entity p = array::placed(e, reference, Mat3::translate({5, 5}));
        // The result keeps the entity's own handle, not the reference's 0x99, so it can still be
        // traced to the object in the block.
        EXPECT_EQ(p.handle, Handle{0x40});
        EXPECT_EQ(p.kind, line_kind({5, 5}, {6, 5}));
        EXPECT_EQ(p.common.layer, c.expected.layer);
        EXPECT_EQ(p.common.color, c.expected.color);
        EXPECT_EQ(p.common.linetype, c.expected.linetype);
        EXPECT_EQ(p.common.lineweight, c.expected.lineweight);
    }
}

// ---------------------------------------------------------------- explode

TEST(ArrCoreExplode, EveryItemKeepsItsRowElevationAndLevel) {
    ArrCoreSheet f;
    const Handle a = f.line({0, 0}, {2, 0});
    const Handle b = f.add(EntityKind{zendral_model::Circle{{1, 1, 0}, 0.5}});
    ArrayParams p = arrcore_rect(2, 3, 10.0, 5.0);
    // Both the rows and the levels raise the items, by different amounts (2 and 7), so a height
    // that used the wrong one would show.
    std::get<zendral_model::RectArray>(p.kind).row_elevation = 2.0;
    p.levels = 2;
    p.level_spacing = 7.0;
    const auto made = array::create(f.s, std::vector<Handle>{a, b}, p, true, Vec2{0, 0});
    ASSERT_TRUE(made) << made.error().text();
    // The source objects left the model when the array was made, so the first entity there is the
    // array reference.
    const Handle ref = (**f.drawing().model.begin()).handle;

    auto r = f.s.execute("explode", {{"handles", {ref.hex()}}});
    ASSERT_TRUE(r) << r.error().text();
    // 2 columns × 3 rows × 2 levels, a line and a circle each.
    ASSERT_EQ(f.drawing().model.size(), 24u);
    // The heights found at each place, per kind: (line?, column, row) → z.
    std::map<std::tuple<bool, long, long>, std::vector<double>> heights;
    for (const zendral_model::EntityPtr& e : f.drawing().model) {
        if (const auto* l = e->kind.get<zendral_model::Line>()) {
            EXPECT_EQ(l->a.z, l->b.z);
            // Rounding to whole columns and rows gives exact map keys in spite of floating-point
            // noise. A line is keyed by its start point.
            heights[{true, std::lround(l->a.x / 10.0), std::lround(l->a.y / 5.0)}].push_back(l->a.z);
        } else if (const auto* c = e->kind.get<zendral_model::Circle>()) {
            // The circle's centre sits at (1, 1) in the source, so that offset is taken off first.
            // A centre at (11, 6) gives column 1, row 1.
            heights[{false, std::lround((c->center.x - 1.0) / 10.0),
                     std::lround((c->center.y - 1.0) / 5.0)}]
                .push_back(c->center.z);
        }
    }
    // Two kinds at six places. An object put anywhere else would add a key, and a missing place
    // would lose one.
    ASSERT_EQ(heights.size(), 12u);
    for (auto& [at, zs] : heights) {
        const auto& [is_line, col, row] = at;
        // The order in which the levels were exploded does not matter, so the heights are sorted
        // before the comparison.
        std::sort(zs.begin(), zs.end());
        // Row elevation 2 per row, level spacing 7.
        const double ground = 2.0 * static_cast<double>(row);
        // Row 2 lies at 2·2 = 4 on the lower level and at 11 on the upper one. Exactly two heights
        // must be found at each place.
        EXPECT_EQ(zs, (std::vector<double>{ground, ground + 7.0}))
            << (is_line ? "line" : "circle") << " at column " << col << ", row " << row;
    }
}

// ---------------------------------------------------------------- DXF

TEST(ArrCoreDxf, AnAssociativeArrayReadsBackWithItsParameters) {
    ArrCoreSheet f;
    const Handle a = f.line({0, 0}, {2, 1});
    // The counts, spacings and levels are chosen to differ where they could be confused, so
    // swapping columns with rows on writing or reading would not go unnoticed.
    ArrayParams p = arrcore_rect(3, 2, 12.5, 4);
    p.levels = 2;
    p.level_spacing = 3;
    std::get<zendral_model::RectArray>(p.kind).axis_angle = 0.5;
    const auto made = array::create(f.s, std::vector<Handle>{a}, p, true, Vec2{1, 1});
    ASSERT_TRUE(made) << made.error().text();
    const Entity ref = **f.drawing().model.begin();
    // The reference values are read from the drawing and not taken from p, because create has
    // replaced the source name by then.
    const std::optional<ArrayParams> want = f.drawing().array_params(ref);
    ASSERT_TRUE(want);
    test::expect_saves_read_back(
        f.drawing(), "arrcore", {zendral_dxf::Version::R2000, zendral_dxf::Version::R2018},
        [&](const zendral_model::Drawing& back) {
            // An ASSERT inside this lambda leaves just the lambda, not the whole test.
            ASSERT_EQ(back.model.size(), 1u);
            const Entity& got_ref = **back.model.begin();
            const std::optional<ArrayParams> got = back.array_params(got_ref);
            ASSERT_TRUE(got);
            ArrayParams expected = *want;
            expected.source = got->source; // anonymous blocks may be renumbered
            EXPECT_EQ(*got, expected);
            const auto* source = back.block(got->source);
            ASSERT_NE(source, nullptr);
            EXPECT_EQ((*source)->entities.size(), 1u);
        });
}

// ---------------------------------------------------------------- answers

Input arrcore_text(std::string t) {
    return Input{Input::Text{std::move(t)}};
}
// Enter is a separate input from empty text. The answer readers depend on the difference: Enter
// takes the default, while "" is refused.
Input arrcore_enter() {
    return Input{Input::Enter{}};
}

TEST(ArrCoreAnswers, Counts) {
    const std::string refused =
        "Requires an integer between 1 and 100 (MAXARRAY limits the size of the array).";
    // There are three outcomes: a count, a refusal, or success without a value for input that is
    // not an answer here, such as a point. Text is read as a number first, so "7.0" counts as 7
    // while "7.5", "1e300" and "nan" are refused.
    const struct {
        Input input;
        std::optional<std::uint64_t> value; // none: refused or not taken
        bool error;
    } cases[] = {
        {arrcore_text(" 7 "), 7, false},  {arrcore_text("7.0"), 7, false},
        {arrcore_text("100"), 100, false}, {arrcore_text("7.5"), {}, true},
        {arrcore_text("0"), {}, true},     {arrcore_text("101"), {}, true},
        {arrcore_text("-3"), {}, true},    {arrcore_text("seven"), {}, true},
        {arrcore_text(""), {}, true},      {arrcore_text("1e300"), {}, true},
        {arrcore_text("nan"), {}, true},   {arrcore_enter(), 500, false},
        {Input{Input::Point{{1, 2}}}, {}, false},
    };
    for (const auto& c : cases) {
        // The default of 500 is above the limit of 100 on purpose: Enter returns it as it is, and
        // the limit applies to typed numbers.
        const auto got = array::count(c.input, 500, 100);
        if (c.error) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().text(), refused);
            continue;
        }
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_EQ(*got, c.value);
    }
}

TEST(ArrCoreAnswers, AnglesAndYesNo) {
    const units::AngleSettings degrees;
    // The outer star opens the result and the inner one the optional. The tolerance is there
    // because the text passes through a unit conversion.
    EXPECT_NEAR(**array::angle(arrcore_text("90"), degrees, 360), 90.0, 1e-9);
    units::AngleSettings grads;
    // Unit 2 is grads, 400 to a full turn, so 100 typed means 90. The answer is in degrees
    // whatever unit was typed.
    grads.units = 2;
    EXPECT_NEAR(**array::angle(arrcore_text("100"), grads, 360), 90.0, 1e-9);
    // Enter hands back the default without conversion, so an exact comparison holds.
    EXPECT_EQ(**array::angle(arrcore_enter(), degrees, 360), 360.0);
    EXPECT_EQ(array::angle(arrcore_text("ninety"), degrees, 0).error().text(),
              "Requires a valid angle in degrees.");
    // One star: the call succeeds, but the optional inside is empty because a point is not an
    // angle.
    EXPECT_FALSE(*array::angle(Input{Input::Point{{1, 2}}}, degrees, 0));

    using array::YesNo;
    // Text is judged by its first letter after trimming, so " yonder " is a yes. Blank text is
    // invalid and does not fall back to the default.
    const struct {
        Input input;
        YesNo answer;
    } cases[] = {
        {Input{Input::Keyword{"Yes"}}, YesNo::Yes},
        {arrcore_text("y"), YesNo::Yes},
        {arrcore_text(" yonder "), YesNo::Yes},
        {arrcore_text("no"), YesNo::No},
        {Input{Input::Keyword{"No"}}, YesNo::No},
        {arrcore_text("maybe"), YesNo::Invalid},
        {arrcore_text(""), YesNo::Invalid},
        {arrcore_text("  "), YesNo::Invalid},
        {Input{Input::Point{{0, 0}}}, YesNo::Invalid},
    };
    // The default is No here, so none of the Yes answers can have come from it.
    for (const auto& c : cases) EXPECT_EQ(array::yes_no(c.input, false), c.answer);
    EXPECT_EQ(array::yes_no(arrcore_enter(), true), YesNo::Yes);
    EXPECT_EQ(array::yes_no(arrcore_enter(), false), YesNo::No);
    EXPECT_EQ(array::other("Shown as it stands.").text(), "Shown as it stands.");
}

TEST(ArrCoreAnswers, AssociativityDefault) {
    // A missing variable means associative. A stored value is tested for being nonzero, so 2
    // counts as on just like 1.
    const struct {
        std::optional<HVal> value;
        bool associative;
    } cases[] = {
        {std::nullopt, true},
        {HVal{HVal::Int{0}}, false},
        {HVal{HVal::Int{1}}, true},
        {HVal{HVal::Int{2}}, true},
    };
    for (const auto& c : cases) {
        // A bare drawing per case, so a header value set in one round cannot reach the next.
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        if (c.value) d.header.set("ARRAYASSOCIATIVITY", *c.value);
        EXPECT_EQ(array::associative_default(d), c.associative);
    }
}

} // namespace
} // namespace zendral_engine
