// Building block variants on real drawings: each change of a dynamic block
// reference gives a new anonymous block with the moved geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "../io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_record.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_model/dynblock_variant.hpp"

namespace dynblock_apply_tests {

using namespace zendral_model;
namespace apply = dynblock::apply;
using apply::Val;
using Stored = std::map<std::int32_t, dynblock::reference::Value>;

// The point-parameter drawing: block "block_translation_parameter" holds a
// circle (element 0) and two short lines (elements 1 and 2) that a move
// action moves with the point parameter, node 1, at the origin. INSERT 26E
// names the definition itself, 281 the variant *U2 (point at (0, 5)), 294
// the variant *U3.
constexpr std::string_view kPointBlock = "block_translation_parameter";
constexpr Handle kPlain{0x26E}, kOnU2{0x281}, kOnU3{0x294};

std::optional<Drawing> corpus(const char* name) {
    return zendral_io::test::read_file(zendral_io::test::corpus_dir() / "dynamic-blocks" / name);
}

#define LOAD_OR_SKIP(var, name)                                          \
    std::optional<Drawing> var##_read = corpus(name);                    \
    if (!var##_read) GTEST_SKIP() << "corpus drawing " << name << " missing"; \
    Drawing& var = *var##_read

const Insert& insert_of(const Drawing& d, Handle h) {
    const EntityPtr* e = d.entity(h);
    EXPECT_NE(e, nullptr);
    return *(*e)->kind.get<Insert>();
}

const Block& block_of(const Drawing& d, std::string_view name) {
    const auto* b = d.block(name);
    EXPECT_NE(b, nullptr) << name;
    return **b;
}

std::vector<Entity> entities(const Block& b) {
    std::vector<Entity> out;
    for (const EntityPtr& e : b.entities) out.push_back(*e);
    return out;
}

Stored stored_of(const Drawing& d, Handle h) {
    const auto r = dynblock::reference::reference(d, h);
    return r ? r->values : Stored{};
}

void expect_line(const Entity& e, Vec2 a, Vec2 b, const char* what) {
    const Line* l = e.kind.get<Line>();
    ASSERT_NE(l, nullptr) << what;
    EXPECT_NEAR(l->a.x, a.x, 1e-9) << what;
    EXPECT_NEAR(l->a.y, a.y, 1e-9) << what;
    EXPECT_NEAR(l->b.x, b.x, 1e-9) << what;
    EXPECT_NEAR(l->b.y, b.y, 1e-9) << what;
}

// The element number the entity's extended data carries, as text.
std::string element_of(const Entity& e) {
    for (const RawTag& t : e.common.xdata.get())
        if (t.code == 1071) return t.value;
    return {};
}

apply::Changes point_at(double x, double y) {
    return {{1, Val{Val::Point{{x, y, 0.0}}}}};
}

TEST(DynBlockApply, MovingThePointBuildsAVariantWithTheLinesMoved) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    const Drawing before = d;
    const std::uint64_t counter = d.next_handle;
    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(3, 4), 1));

    // *U2 and *U3 are taken; the definition is left as it was.
    const Insert& ins = insert_of(d, kPlain);
    EXPECT_EQ(ins.block, "*U1");
    EXPECT_EQ(ins.insert, insert_of(before, kPlain).insert);
    EXPECT_EQ(entities(block_of(d, kPointBlock)), entities(block_of(before, kPointBlock)));
    const Block& variant = block_of(d, "*U1");
    EXPECT_TRUE(variant.anonymous);
    EXPECT_FALSE(variant.array.has_value());

    const std::vector<Entity> copies = entities(variant);
    const std::vector<Entity> originals = entities(block_of(d, kPointBlock));
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].kind, originals[0].kind) << "the circle stays";
    expect_line(copies[1], {3, 5.25}, {3, 2.75}, "upright line");
    expect_line(copies[2], {1.75, 4}, {4.25, 4}, "level line");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copies[i].handle, Handle{counter + i});
        // The element number and the self-reference follow the copy.
        EXPECT_EQ(element_of(copies[i]), element_of(originals[i]));
        const std::vector<RawTag>& xdata = copies[i].common.xdata;
        ASSERT_FALSE(xdata.empty());
        EXPECT_EQ(xdata.back(), (RawTag{1005, copies[i].handle.hex()}));
        EXPECT_EQ(xdata.front(), (RawTag{1001, "AcDbBlockRepETag"}));
    }
    // The new point is what the reference now stores.
    const Stored now = stored_of(d, kPlain);
    ASSERT_TRUE(now.contains(1));
    EXPECT_EQ(apply::from_stored(now.at(1)), point_at(3, 4).at(1));

    // The variant's record links it to the definition's record.
    const Handle record = [&] {
        for (const auto& [h, id] : d.foreign->handle_identities)
            if (id == Identity{"BLOCK_RECORD", "BLOCK_TRANSLATION_PARAMETER"}) return h;
        return Handle{};
    }();
    ASSERT_NE(record, Handle{});
    const ForeignExtra& link = d.foreign->by_name.at({"BLOCK_RECORD", "*U1"});
    EXPECT_EQ(link.xdata, (std::vector<RawTag>{{1001, "AcDbBlockRepBTag"}, {1070, "1"},
                                               {1005, record.hex()}}));
    EXPECT_FALSE(link.xdictionary.has_value());
    // The copy taken before the change sees none of it.
    EXPECT_EQ(insert_of(before, kPlain).block, std::string(kPointBlock));
    EXPECT_FALSE(before.blocks.contains("*U1"));
    EXPECT_FALSE(before.foreign->by_name.contains({"BLOCK_RECORD", "*U1"}));
}

TEST(DynBlockApply, EachChangeBuildsOnTheVariantShownAndDropsItWhenUnused) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    const Stored stored = stored_of(d, kOnU2);
    ASSERT_TRUE(stored.contains(1));
    const Val at = apply::from_stored(stored.at(1));
    ASSERT_NEAR(std::get<Val::Point>(at.v).at.y, 5.0, 1e-9);
    const std::vector<Handle> old_copies = d.blocks.at("*U2")->entities.handles();

    ASSERT_FALSE(apply::apply(d, kOnU2, kPointBlock, stored, point_at(0, 8), 1));
    EXPECT_EQ(insert_of(d, kOnU2).block, "*U1");
    const std::vector<Entity> copies = entities(block_of(d, "*U1"));
    ASSERT_EQ(copies.size(), 3u);
    expect_line(copies[1], {0, 9.25}, {0, 6.75}, "upright line");
    expect_line(copies[2], {-1.25, 8}, {1.25, 8}, "level line");
    // Nothing names *U2 any more: it is gone with its entities' data.
    EXPECT_FALSE(d.blocks.contains("*U2"));
    for (Handle h : old_copies) EXPECT_FALSE(d.foreign->by_handle.contains(h));
    EXPECT_TRUE(d.blocks.contains("*U3"));

    // Again: the next variant starts from *U1, which is then dropped.
    ASSERT_FALSE(apply::apply(d, kOnU2, kPointBlock, stored_of(d, kOnU2), point_at(1, 8), 1));
    EXPECT_EQ(insert_of(d, kOnU2).block, "*U2");
    expect_line(entities(block_of(d, "*U2"))[1], {1, 9.25}, {1, 6.75}, "moved once more");
    EXPECT_FALSE(d.blocks.contains("*U1"));
}

TEST(DynBlockApply, AChangeNoActionUsesStillMakesAVariant) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    const std::vector<Entity> shown = entities(block_of(d, "*U3"));
    // The point set to where it already is moves nothing.
    const Stored stored = stored_of(d, kOnU3);
    ASSERT_TRUE(stored.contains(1));
    ASSERT_FALSE(apply::apply(d, kOnU3, kPointBlock, stored, {{1, apply::from_stored(stored.at(1))}}, 1));
    const std::vector<Entity> copies = entities(block_of(d, insert_of(d, kOnU3).block));
    ASSERT_EQ(copies.size(), shown.size());
    for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(copies[i].kind, shown[i].kind);
    EXPECT_FALSE(d.blocks.contains("*U3"));
}

TEST(DynBlockApply, ASharedVariantStaysForItsOtherReference) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    const Stored stored = stored_of(d, kOnU2);
    ASSERT_TRUE(d.modify_entity(kOnU3, [](Entity& e) { e.kind.get<Insert>()->block = "*U2"; }).ok());
    ASSERT_FALSE(apply::apply(d, kOnU2, kPointBlock, stored, point_at(0, 8), 1));
    EXPECT_EQ(insert_of(d, kOnU2).block, "*U1");
    EXPECT_TRUE(d.blocks.contains("*U2"));
    EXPECT_EQ(insert_of(d, kOnU3).block, "*U2");
}

TEST(DynBlockApply, VariantNamesSkipEveryTakenNameInAnyLetterCase) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    d.blocks["*U1"] = std::make_shared<Block>(Block::make("*U1"));
    d.blocks["*u4"] = std::make_shared<Block>(Block::make("*u4"));
    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(1, 1), 1));
    EXPECT_EQ(insert_of(d, kPlain).block, "*U5");
}

TEST(DynBlockApply, AReferenceInALayoutIsChangedLikeOneInModelSpace) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    ASSERT_FALSE(d.layouts.empty());
    EntityPtr moved = d.remove_entity(kPlain);
    ASSERT_TRUE(moved);
    d.layouts.front().entities.push(*moved);
    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(3, 4), 1));
    const EntityPtr* e = d.layouts.front().entities.get(kPlain);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((*e)->kind.get<Insert>()->block, "*U1");
    expect_line(entities(block_of(d, "*U1"))[1], {3, 5.25}, {3, 2.75}, "upright line");
}

TEST(DynBlockApply, ADefinitionWithoutARecordHandleGetsOne) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    auto& ids = make_mut(d.foreign).handle_identities;
    std::erase_if(ids, [](const auto& entry) {
        return entry.second == Identity{"BLOCK_RECORD", "BLOCK_TRANSLATION_PARAMETER"};
    });
    const std::uint64_t counter = d.next_handle;
    const std::size_t copies = d.blocks.at(std::string(kPointBlock))->entities.size();
    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(3, 4), 1));
    const Handle record{counter + copies};
    EXPECT_EQ(d.foreign->handle_identities.at(record),
              (Identity{"BLOCK_RECORD", "BLOCK_TRANSLATION_PARAMETER"}));
    EXPECT_EQ(d.foreign->by_name.at({"BLOCK_RECORD", "*U1"}).xdata.back(),
              (RawTag{1005, record.hex()}));
}

TEST(DynBlockApply, AttributesFollowTheirMovedDefinitionTurnedAndScaled) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    // The level line (element 2, moved by the action) becomes an attribute
    // definition tagged WIDTH; the reference is turned 90 degrees, x scale 3.
    auto def = std::make_shared<Block>(block_of(d, kPointBlock));
    Attrib width;
    width.tag = "WIDTH";
    def->entities.push(Entity{Handle{0x25B}, Common{}, EntityKind{Boxed<Attrib>(width)}});
    d.blocks[std::string(kPointBlock)] = def;
    Attrib shown;
    shown.tag = "width";
    shown.text.insert = {10, 10, 1};
    shown.text.alignPt = Vec3{12, 10, 1};
    Attrib other;
    other.tag = "Other";
    ASSERT_TRUE(d.modify_entity(kPlain, [&](Entity& e) {
                    Insert& ins = *e.kind.get<Insert>();
                    ins.rotation = std::numbers::pi / 2;
                    ins.scale = {3, 2, 1};
                    ins.attribs = {shown, other};
                }).ok());
    const Insert before = insert_of(d, kPlain);

    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(2, 0), 1));
    const Insert& after = insert_of(d, kPlain);
    EXPECT_NEAR(after.attribs[0].text.insert.x, 10.0, 1e-9);
    EXPECT_NEAR(after.attribs[0].text.insert.y, 16.0, 1e-9);
    EXPECT_EQ(after.attribs[0].text.insert.z, 1.0);
    EXPECT_NEAR(after.attribs[0].text.alignPt->x, 12.0, 1e-9);
    EXPECT_NEAR(after.attribs[0].text.alignPt->y, 16.0, 1e-9);
    EXPECT_EQ(after.attribs[1], other);
    EXPECT_EQ(after.insert, before.insert);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.rotation, before.rotation);
}

TEST(DynBlockApply, AHatchFollowsItsMovedBoundaryAndPointsAtTheCopies) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    // The level line becomes a closed square that an associative hatch was
    // traced from; a second hatch was traced from it and the circle.
    auto def = std::make_shared<Block>(block_of(d, kPointBlock));
    LwPolyline square;
    for (Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}) square.vertices.push_back(PolyVertex{p});
    square.closed = true;
    def->entities.push(Entity{Handle{0x25B}, Common{}, EntityKind{square}});
    Hatch h;
    h.associative = true;
    HatchLoop loop;
    loop.vertices = square.vertices;
    loop.sources = {Handle{0x25B}};
    h.loops = {loop};
    def->entities.push(Entity{Handle{0x9000}, Common{}, EntityKind{Boxed<Hatch>(h)}});
    h.loops[0].sources = {Handle{0x25B}, Handle{0x259}};
    def->entities.push(Entity{Handle{0x9001}, Common{}, EntityKind{Boxed<Hatch>(h)}});
    d.blocks[std::string(kPointBlock)] = def;

    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(2, 3), 1));
    const std::vector<Entity> copies = entities(block_of(d, "*U1"));
    ASSERT_EQ(copies.size(), 5u);
    const LwPolyline* moved = copies[2].kind.get<LwPolyline>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->vertices[0].p, (Vec2{2, 3}));
    const Hatch* one = copies[3].kind.get<Hatch>();
    const Hatch* two = copies[4].kind.get<Hatch>();
    EXPECT_EQ(one->loops[0].vertices, moved->vertices);
    EXPECT_EQ(one->loops[0].sources, std::vector<Handle>{copies[2].handle});
    EXPECT_EQ(two->loops[0].vertices, square.vertices);
    EXPECT_EQ(two->loops[0].sources, (std::vector<Handle>{copies[2].handle, copies[0].handle}));
}

TEST(DynBlockApply, ExtraDataOfCopiesKeepsOnlyWhatTheCopiesCanUse) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    ForeignExtra extra;
    extra.xdictionary = Handle{0x7777};
    extra.reactors = {Handle{0x259}, Handle{0x7778}, Handle{0x25B}};
    extra.xdata = {{1001, "AcDbBlockRepETag"}, {1070, "1"}, {1071, "1"}, {1005, "25a"},
                   {1001, "App"}, {1005, "259"}, {1000, "25A"}};
    extra.groups = {{420, "5"}};
    make_mut(d.foreign).by_handle[Handle{0x25A}] = extra;
    ASSERT_FALSE(apply::apply(d, kPlain, kPointBlock, {}, point_at(3, 4), 1));
    const std::vector<Entity> copies = entities(block_of(d, "*U1"));
    const ForeignExtra& got = d.foreign->by_handle.at(copies[1].handle);
    EXPECT_FALSE(got.xdictionary.has_value());
    EXPECT_EQ(got.reactors, (std::vector<Handle>{copies[0].handle, copies[2].handle}));
    EXPECT_EQ(got.xdata, (std::vector<RawTag>{{1001, "AcDbBlockRepETag"}, {1070, "1"}, {1071, "1"},
                                              {1005, copies[1].handle.hex()}, {1001, "App"},
                                              {1005, "259"}, {1000, "25A"}}));
    EXPECT_EQ(got.groups, extra.groups);
}

TEST(DynBlockApply, RefusedChangesLeaveTheDrawingAsItWas) {
    LOAD_OR_SKIP(base, "BLOCKPOINTPARAMETER.dxf");
    const Handle line = *base.add(Space::model(), Common{}, EntityKind{Line{}});
    struct Case {
        const char* what;
        void (*prepare)(Drawing&);
        Handle reference;
        std::string_view definition;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"not a dynamic block", [](Drawing&) {}, kPlain, "*U2", "Not a dynamic block reference."},
        {"no such object", [](Drawing&) {}, Handle{0xFFFFFF}, kPointBlock, "No such object."},
        {"not a block reference", [](Drawing&) {}, line, kPointBlock, "Not a block reference."},
        {"the shown block is missing",
         [](Drawing& d) {
             ASSERT_TRUE(d.modify_entity(kPlain, [](Entity& e) { e.kind.get<Insert>()->block = "Gone"; }).ok());
         },
         kPlain, kPointBlock, "The reference's block is missing."},
        {"a zero x scale",
         [](Drawing& d) {
             ASSERT_TRUE(d.modify_entity(kPlain, [](Entity& e) { e.kind.get<Insert>()->scale.x = 0; }).ok());
         },
         kPlain, kPointBlock, "The reference has a zero scale."},
        {"a zero y scale",
         [](Drawing& d) {
             ASSERT_TRUE(d.modify_entity(kOnU2, [](Entity& e) { e.kind.get<Insert>()->scale.y = 0; }).ok());
         },
         kOnU2, kPointBlock, "The reference has a zero scale."},
        {"every variant name taken",
         [](Drawing& d) {
             const auto empty = std::make_shared<Block>(Block::make("*U"));
             // "*U1" to "*U1000001" in the map's own (text) order, each put
             // just before where the next goes: a million searches down the
             // tree cost more than the refusal they set up.
             constexpr int last = 1'000'001;
             auto at = d.blocks.end();
             for (int n = 1;;) {
                 at = std::next(d.blocks.emplace_hint(at, "*U" + std::to_string(n), empty));
                 if (n <= last / 10) {
                     n *= 10;
                     continue;
                 }
                 while (n % 10 == 9 || n == last) n /= 10;
                 if (n == 0) break;
                 ++n;
             }
         },
         kPlain, kPointBlock, "No name is free for a new block variant."},
        {"the definition is missing",
         [](Drawing& d) { d.blocks.erase(std::string(kPointBlock)); },
         kOnU2, kPointBlock, "The dynamic block is missing."},
    };
    for (const Case& c : cases) {
        Drawing d = base;
        c.prepare(d);
        const Drawing before = d;
        const auto error = apply::apply(d, c.reference, c.definition, {}, point_at(3, 4), 1);
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_EQ(*error, c.message) << c.what;
        EXPECT_EQ(d.blocks, before.blocks) << c.what;
        EXPECT_EQ(d.next_handle, before.next_handle) << c.what;
        EXPECT_EQ(d.foreign, before.foreign) << c.what << ": the kept data was not even copied";
        EXPECT_EQ(*d.entity(c.reference == Handle{0xFFFFFF} ? kPlain : c.reference)->get(),
                  *before.entity(c.reference == Handle{0xFFFFFF} ? kPlain : c.reference)->get())
            << c.what;
    }
}

TEST(DynBlockApply, AVisibilityStateShowsItsEntitiesInTheVariant) {
    LOAD_OR_SKIP(d, "BLOCKVISIBILITYPARAMETER.dxf");
    constexpr Handle ref{0x252};
    const auto r = dynblock::reference::reference(d, ref);
    ASSERT_TRUE(r);
    // VisibilityState1 shows elements 0, 1 and 4 (circle, first line, second
    // polyline) and hides the others.
    ASSERT_FALSE(apply::apply(d, ref, r->block, r->values, {{1, Val{Val::Text{"visibilitystate1"}}}}, 1));
    const std::map<std::string, bool> expected = {
        {"0", true}, {"1", true}, {"2", false}, {"3", false}, {"4", true}};
    std::map<std::string, bool> got;
    for (const Entity& e : entities(block_of(d, insert_of(d, ref).block))) got[element_of(e)] = e.common.visible;
    EXPECT_EQ(got, expected);
}

TEST(DynBlockApply, ALookupRowStretchesThePolylineAndMovesTheLines) {
    LOAD_OR_SKIP(d, "BLOCKLOOKUPPARAMETER.dxf");
    // Block "My_Look_Block": a polyline whose vertices 1 and 2 a stretch
    // moves with the end of the linear parameter 11, and two lines a move
    // action moves with the point parameter 29. The row "Size 8" of the
    // lookup sets the distance to 8 and the point to (4, 4).
    constexpr Handle ref{0x254};
    const auto r = dynblock::reference::reference(d, ref);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->values.contains(11) && r->values.contains(29));
    const auto end = std::get<dynblock::reference::Points>(r->values.at(11));
    const auto at = std::get<dynblock::reference::Point>(r->values.at(29)).at;
    const std::vector<Entity> shown = entities(block_of(d, insert_of(d, ref).block));
    const Vec3 new_end = end.base + (end.end - end.base) * (8.0 / (end.end - end.base).len());
    const apply::Changes changes = {{11, Val{Val::Points{end.base, new_end}}},
                                    {20, Val{Val::Text{"Size 8"}}},
                                    {29, Val{Val::Point{{4, 4, 0}}}}};
    ASSERT_FALSE(apply::apply(d, ref, r->block, r->values, changes, 20));

    const std::vector<Entity> copies = entities(block_of(d, insert_of(d, ref).block));
    ASSERT_EQ(copies.size(), 3u);
    const Vec2 stretched = (new_end - end.end).xy();
    const auto& before = shown[0].kind.get<LwPolyline>()->vertices;
    const auto& after = copies[0].kind.get<LwPolyline>()->vertices;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Vec2 want = (i == 1 || i == 2) ? before[i].p + stretched : before[i].p;
        EXPECT_NEAR(after[i].p.x, want.x, 1e-9) << i;
        EXPECT_NEAR(after[i].p.y, want.y, 1e-9) << i;
    }
    const Vec2 moved{4 - at.x, 4 - at.y};
    for (std::size_t i = 1; i < 3; ++i) {
        const Line* a = shown[i].kind.get<Line>();
        expect_line(copies[i], a->a.xy() + moved, a->b.xy() + moved, "moved line");
    }
    const auto now = dynblock::reference::reference(d, ref);
    ASSERT_TRUE(now);
    EXPECT_EQ(apply::from_stored(now->values.at(29)), changes.at(29));
}

TEST(DynBlockApply, ADefinitionNamedLikeAVariantIsNeverDropped) {
    LOAD_OR_SKIP(d, "BLOCKPOINTPARAMETER.dxf");
    // The definition filed as "*DOOR" with its record data, its only
    // reference naming it: changing that reference keeps the definition.
    auto def = std::make_shared<Block>(block_of(d, kPointBlock));
    def->name = "*DOOR";
    d.blocks.erase(std::string(kPointBlock));
    d.blocks["*DOOR"] = def;
    Foreign& f = make_mut(d.foreign);
    auto record = f.by_name.extract({"BLOCK_RECORD", "BLOCK_TRANSLATION_PARAMETER"});
    ASSERT_FALSE(record.empty());
    record.key() = {"BLOCK_RECORD", "*DOOR"};
    f.by_name.insert(std::move(record));
    ASSERT_TRUE(d.modify_entity(kPlain, [](Entity& e) { e.kind.get<Insert>()->block = "*DOOR"; }).ok());
    ASSERT_TRUE(dynblock::dynamic_block(d, "*DOOR"));

    ASSERT_FALSE(apply::apply(d, kPlain, "*DOOR", {}, point_at(3, 4), 1));
    EXPECT_EQ(insert_of(d, kPlain).block, "*U1");
    ASSERT_TRUE(d.blocks.contains("*DOOR"));
    EXPECT_EQ(entities(*d.blocks.at("*DOOR")), entities(*def));
}

} // namespace dynblock_apply_tests
