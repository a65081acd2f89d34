// NCOPY by JSON and typed: nested objects carried through one and two block
// placements, attribute definitions and by-block properties, the pick and
// displacement arguments, the depth and leaf limits, the current space, the
// errors, the prompts in order and the one undo step of the whole command.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "cmd/objectedit/ncopy.hpp"
#include "zendral_model/extents.hpp"

namespace {

using nlohmann::json;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;
using zendral_geom::Vec2;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;

namespace m2 = zendral_engine::cmd::objectedit;

// A quarter turn counter-clockwise, in radians. The cosine of this double is about 6e-17 and not
// zero, so turned points are compared through near() and not for exact equality.
constexpr double kNcopyQuarter = 1.5707963267948966;

// The definition is named only by a string, so a reference can be built before its block exists,
// to a block that is never defined (NOWHERE) or from inside the block it names (SELF). The z scale
// stays 1 whatever the x and y scales are.
EntityKind ncopy_ref(const std::string& block, Vec2 at, double rotation = 0.0,
                     Vec2 scale = {1, 1}) {
    zendral_model::Insert i;
    i.block = block;
    i.insert = {at.x, at.y, 0};
    i.rotation = rotation;
    i.scale = {scale.x, scale.y, 1};
    return EntityKind{std::move(i)};
}

EntityKind ncopy_circle(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}};
}

// An attribute placed among a block's entities acts as a definition and is not copied. The value a
// reference shows is kept elsewhere, in the Insert's own attribs list.
EntityKind ncopy_attdef(const std::string& tag) {
    zendral_model::Attrib a;
    a.tag = tag;
    a.text.value = "default";
    return EntityKind{zendral_model::Boxed<zendral_model::Attrib>(std::move(a))};
}

EntityKind ncopy_text(Vec2 at, const std::string& text) {
    zendral_model::Text t;
    t.value = text;
    t.insert = {at.x, at.y, 0};
    t.height = 1;
    return EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(t))};
}

// Sheet with two ready blocks. A plain reference to IN has one copyable leaf, and one to OUT has
// three, in the order circle, line, text. Many tests index the results by that order, so changing
// the entities of OUT shifts their expectations.
struct NcopySheet : BlockSheet {
    NcopySheet() {
        // IN: a line along +x. OUT (base (1, 1)): a circle, IN turned a
        // quarter at (2, 0), an attribute definition and a text.
        define("IN", {line_kind({0, 0}, {1, 0})});
        // The base point (1, 1) is also the centre of the circle, so the circle always lands on
        // the insertion point of the reference. The other entities are placed by their offset from
        // the base.
        define("OUT",
               {ncopy_circle({1, 1}, 1), ncopy_ref("IN", {2, 0}, kNcopyQuarter),
                ncopy_attdef("TAG"), ncopy_text({3, 3}, "note")},
               {1, 1});
    }
    // The tests expect exactly one step after adding references and running one command, so the
    // count relies on the setup helpers recording no steps of their own.
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    // Keeps the order of the reply, which the tests read as leaf order. A reply without "handles"
    // makes at() throw, which fails the test there.
    std::vector<Handle> handles(const json& result) const {
        std::vector<Handle> out;
        for (const json& t : result.at("handles")) out.push_back(handle_of(t));
        return out;
    }
    // Null when the drawing has no entity with this handle. The pointer is borrowed from the
    // drawing, so don't keep it across a command or an undo that may drop the entity.
    const zendral_model::Entity* entity(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? e->get() : nullptr;
    }
};

TEST(NcopyJson, ATurnedScaledReferencePlacesItsLine) {
    NcopySheet t;
    t.define("B", {line_kind({0, 0}, {1, 0})});
    const Handle ref = t.add(ncopy_ref("B", {10, 10}, kNcopyQuarter, {2, 2}));
    const json r = t.result("ncopy", {{"handle", ref.hex()}});
    const auto made = t.handles(r);
    ASSERT_EQ(made.size(), 1u);
    const auto [a, b] = t.ends(made[0]);
    EXPECT_TRUE(near(a, {10, 10}));
    // The end (1, 0) is scaled to (2, 0), turned to (0, 2), then moved by (10, 10) to (10, 12).
    EXPECT_TRUE(near(b, {10, 12}));
    // The reference and its definition stay as they were.
    EXPECT_NE(t.entity(ref)->kind.get<zendral_model::Insert>(), nullptr);
    EXPECT_EQ(t.block("B")->entities.size(), 1u);
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Copy Nested Objects");
}

TEST(NcopyJson, NestedPlacementsComposeAndOnlyDrawnObjectsAreCopied) {
    NcopySheet t;
    // OUT at (10, 0), scale 2: p ↦ (10, 0) + 2·(p − (1, 1)). IN inside it:
    // q ↦ (2, 0) + R(90°)·q. The line (0, 0)–(1, 0) becomes (2, 0)–(2, 1)
    // in OUT, then (12, −2)–(12, 0).
    const Handle ref = t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
    const json r = t.result("ncopy", {{"handle", ref.hex()}});
    const auto made = t.handles(r);
    ASSERT_EQ(made.size(), 3u); // circle, line, text: no attribute definition
    const auto* circle = t.kind<zendral_model::Circle>(made[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(near(circle->center.xy(), {10, 0}));
    EXPECT_NEAR(circle->radius, 2.0, 1e-12);
    const auto [a, b] = t.ends(made[1]);
    EXPECT_TRUE(near(a, {12, -2}));
    EXPECT_TRUE(near(b, {12, 0}));
    const auto* text = t.kind<zendral_model::Text>(made[2]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, "note");
    // The text's offset from the base is (3, 3) − (1, 1) = (2, 2); doubled and moved by (10, 0) it
    // gives (14, 4). The height is scaled by the same factor, from 1 to 2.
    EXPECT_TRUE(near(text->insert.xy(), {14, 4}));
    EXPECT_NEAR(text->height, 2.0, 1e-12);
    // New objects, drawn last, in leaf order.
    EXPECT_EQ(made[1].value, made[0].value + 1);
    // Consecutive handles show that the copies are made one after another and that the skipped
    // attribute definition uses up no handle.
    EXPECT_EQ(made[2].value, made[1].value + 1);

    // A third level: TOP holds OUT at (0, 5) turned a quarter.
    t.define("TOP", {ncopy_ref("OUT", {0, 5}, kNcopyQuarter)});
    const Handle top = t.add(ncopy_ref("TOP", {100, 0}));
    // The circle lands about (100, 5) with radius 1 and touches the line at its end (100, 6). The
    // pick stays away from that point: it lies on the line but about 0.35 from the circle, so the
    // nearest leaf is not in doubt.
    const auto deep = t.handles(t.result("ncopy", {{"handle", top.hex()}, {"pick", {100.9, 6}}}));
    ASSERT_EQ(deep.size(), 1u);
    // In OUT the line is (2, 0)–(2, 1); OUT at (0, 5) turned 90° maps p to
    // (0, 5) + R(90°)·(p − (1, 1)), giving (1, 6) and (0, 6); TOP at
    // (100, 0) adds (100, 0).
    const auto [da, db] = t.ends(deep[0]);
    EXPECT_TRUE(near(da, {101, 6}));
    EXPECT_TRUE(near(db, {100, 6}));
}

TEST(NcopyJson, PropertiesAreTheNestedObjectsOwn) {
    NcopySheet t;
    zendral_model::Drawing& d = t.setup();
    // The block is built by hand because define() is given bare entity kinds, and this test needs
    // a nested entity with its own layer and colour.
    auto def = std::make_shared<zendral_model::Block>(zendral_model::Block::make("PROPS"));
    zendral_model::Common inner;
    inner.layer = "Inner";
    inner.color = zendral_model::Color::ByBlock{};
    // The nested entity takes its handle from the drawing's counter, so it can't clash with the
    // reference or the copy made later.
    def->entities.push(
        zendral_model::Entity{Handle{d.next_handle++}, inner, line_kind({0, 0}, {1, 0})});
    d.blocks["PROPS"] = std::move(def);
    const Handle ref =
        t.add(ncopy_ref("PROPS", {0, 0}), Space::model(), "Outer", zendral_model::Color::Index{3});
    const auto made = t.handles(t.result("ncopy", {{"handle", ref.hex()}}));
    ASSERT_EQ(made.size(), 1u);
    const zendral_model::Entity* e = t.entity(made[0]);
    EXPECT_EQ(e->common.layer, "Inner");
    // By-block is copied as it stands. The reference's colour index 3 and its layer "Outer" are
    // not written into the copy.
    EXPECT_TRUE(std::holds_alternative<zendral_model::Color::ByBlock>(e->common.color.value));
    // The missing layer was made.
    EXPECT_NE(t.drawing().layer("Inner"), nullptr);
}

TEST(NcopyJson, PickAndDisplacementArguments) {
    struct Case {
        const char* label;
        json args; // "handle" added
        std::size_t count;
        Vec2 line_start; // of the copied line
    };
    // In place, the copied line starts at (12, −2), and each row adds its displacement to that.
    // From (1, 0) to (0, 0) is (−1, 0), giving (11, −2). The pick (12.2, −1) is 0.2 from the line
    // and about 0.42 from the circle, so it takes the line. With a delta the pick still refers to
    // the place before the move.
    const std::vector<Case> cases = {
        {"everything in place", json::object(), 3, {12, -2}},
        {"from and to", {{"from", {0, 0}}, {"to", {5, 0}}}, 3, {17, -2}},
        {"delta wins over from and to",
         {{"delta", {0, 1}}, {"from", {0, 0}}, {"to", {5, 0}}},
         3,
         {12, -1}},
        {"delta as text", {{"delta", "1,1"}}, 3, {13, -1}},
        {"from without to: in place", {{"from", {0, 0}}}, 3, {12, -2}},
        {"an unreadable delta falls back to from and to",
         {{"delta", "far"}, {"from", {1, 0}}, {"to", {0, 0}}},
         3,
         {11, -2}},
        {"pick the nearest leaf", {{"pick", {12.2, -1}}}, 1, {12, -2}},
        {"pick and delta", {{"pick", {12.2, -1}}, {"delta", {0, 3}}}, 1, {12, 1}},
        {"an unreadable pick copies all", {{"pick", "there"}}, 3, {12, -2}},
    };
    for (const Case& c : cases) {
        // A new sheet for each row, so that copies from one row are not in the drawing of the
        // next.
        NcopySheet t;
        const Handle ref = t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
        json args = c.args;
        args["handle"] = ref.hex();
        const auto made = t.handles(t.result("ncopy", args));
        ASSERT_EQ(made.size(), c.count) << c.label;
        // A pick returns the line alone; without one the line comes second, after the circle.
        const Handle line = c.count == 1 ? made[0] : made[1];
        EXPECT_TRUE(near(t.ends(line).first, c.line_start)) << c.label;
    }

    // Two handles: the first alone is used; the selection stands in for none.
    NcopySheet t;
    // IN gives one copy and OUT gives three, so the number of handles tells which reference was
    // used.
    const Handle one = t.add(ncopy_ref("IN", {0, 0}));
    const Handle two = t.add(ncopy_ref("OUT", {10, 0}));
    EXPECT_EQ(t.handles(t.result("ncopy", {{"handles", {one.hex(), two.hex()}}})).size(), 1u);
    t.s.set_selection({two});
    EXPECT_EQ(t.handles(t.result("ncopy", json::object())).size(), 3u);
}

TEST(NcopyJson, ErrorsLeaveTheDrawingAsItWas) {
    NcopySheet t;
    t.define("TAGS", {ncopy_attdef("A"), ncopy_attdef("B")});
    const Handle tags = t.add(ncopy_ref("TAGS", {0, 0}));
    // A reference to an undefined block is not an error of its own: it has no leaves, just like
    // TAGS, and ends in the same message.
    const Handle missing = t.add(ncopy_ref("NOWHERE", {0, 0}));
    const Handle line = t.line({0, 0}, {1, 1});
    const auto before = t.s.docs[t.s.current].drawing;
    // The first two rows need an empty selection, because a selected reference would stand in for
    // the handle. "FFFFF" reads as a hex handle but names no entity, while true is refused before
    // any lookup.
    const std::vector<std::pair<json, std::string>> cases = {
        {json::object(), "invalid parameters for `ncopy`: `handle` (block reference) is required"},
        {{{"handles", json::array()}},
         "invalid parameters for `ncopy`: `handle` (block reference) is required"},
        {{{"handle", true}},
         "`handle`: true is not an object handle (a hex string such as \"1A2\")"},
        {{{"handle", "FFFFF"}}, "no such object"},
        {{{"handle", line.hex()}}, "Select a block reference."},
        {{{"handle", tags.hex()}}, "The block reference has no nested objects."},
        {{{"handle", missing.hex()}}, "The block reference has no nested objects."},
        {{{"handle", tags.hex()}, {"pick", {0, 0}}}, "The block reference has no nested objects."},
    };
    // The rows share one sheet, which works only because each failed run has to leave the drawing
    // unchanged for the next.
    for (const auto& [args, text] : cases) {
        EXPECT_EQ(t.run("ncopy", args), text) << args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << args.dump();
    }
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(NcopyJson, CopiesGoToTheCurrentSpace) {
    NcopySheet t;
    const Handle ref = t.add(ncopy_ref("IN", {0, 0}));
    // The layout is switched after the reference is added, so the new space can only come from
    // what is current when the command runs.
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout1"}}).ok());
    const auto made = t.handles(t.result("ncopy", {{"handle", ref.hex()}}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(t.drawing().space_of(made[0]), Space::paper("Layout1"));
}

TEST(NcopyLeaves, TheDepthAndLeafLimitsStopTheWalk) {
    // A block that holds itself, one unit further along each time: the
    // picked reference and fifteen levels below it give sixteen lines.
    NcopySheet t;
    // The block contains itself, so only the depth limit ends the walk. The line comes before the
    // nested reference, so the leaves are listed from the outermost level inward.
    t.define("SELF", {line_kind({0, 0}, {0.5, 0}), ncopy_ref("SELF", {1, 0})});
    const Handle self = t.add(ncopy_ref("SELF", {0, 0}));
    auto leaves = m2::leaves_of(t.s, self);
    ASSERT_TRUE(leaves.ok());
    ASSERT_EQ(leaves->size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) {
        const auto* l = (*leaves)[k].kind.get<zendral_model::Line>();
        ASSERT_NE(l, nullptr);
        // Each level adds one unit along x, so the leaf at index k starts at (k, 0), up to (15, 0)
        // for the last.
        EXPECT_TRUE(near(l->a.xy(), {static_cast<double>(k), 0})) << k;
    }

    // With the list full, a reference met afterwards adds nothing; the
    // definition's own entities still count.
    std::vector<EntityKind> many;
    // These lines fill the list exactly to the limit before the reference to IN is reached.
    for (std::size_t i = 0; i < m2::kNcopyMaxLeaves; ++i)
        many.push_back(line_kind({0, static_cast<double>(i)}, {1, static_cast<double>(i)}));
    many.push_back(ncopy_ref("IN", {0, 0}));
    many.push_back(ncopy_circle({0, 0}, 1));
    t.define("MANY", std::move(many));
    auto full = m2::leaves_of(t.s, t.add(ncopy_ref("MANY", {0, 0})));
    ASSERT_TRUE(full.ok());
    // The limit stops the walk from entering further references but does not cap the list: IN's
    // line is left out and the circle after it is still added. Callers can therefore get more than
    // kNcopyMaxLeaves leaves.
    EXPECT_EQ(full->size(), m2::kNcopyMaxLeaves + 1);
    EXPECT_NE(full->back().kind.get<zendral_model::Circle>(), nullptr);
}

// The three prompts in the order the command shows them. Enter after at least one pick leads to
// the second, and a point given there leads to the third.
constexpr const char* kNcopySelect = "NCOPY Select nested objects to copy or [Settings]:";
constexpr const char* kNcopyBase =
    "NCOPY Specify base point or [Displacement/Multiple] <Displacement>:";
constexpr const char* kNcopySecond =
    "NCOPY Specify second point or <use first point as displacement>:";

TEST(NcopyTyped, PicksThenBaseAndSecondPoint) {
    NcopySheet t;
    const Handle ref = t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
    // The selected reference is not taken as input here: the typed command clears the selection
    // and asks for picks.
    t.s.set_selection({ref});
    t.type({"ncopy"});
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.h.prompt(), kNcopySelect);
    // Reading the echoed lines also clears them. Dropping the opening output here lets each later
    // check compare against just the lines of its own step.
    t.h.echoed();
    // The line at x = 12, then the circle about (10, 0), then the line again.
    ASSERT_TRUE(t.h.click({12.02, -1}).ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Nested object: Line"});
    ASSERT_TRUE(t.h.click({8, 0}).ok());
    EXPECT_EQ(t.h.echoed(), std::vector<std::string>{"Nested object: Circle"});
    t.type({"s"});
    EXPECT_EQ(t.h.echoed(),
              std::vector<std::string>{
                  "Insert mode: Copy (nested objects are copied as independent objects)."});
    // The same leaf may be picked twice, and each pick makes its own copy. This point is on the
    // line but only about 0.06 from the circle.
    ASSERT_TRUE(t.h.click({12, -0.5}).ok());
    EXPECT_EQ(t.h.prompt(), kNcopySelect);
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({""});
    EXPECT_EQ(t.h.prompt(), kNcopyBase);
    t.type({"1,1"});
    EXPECT_EQ(t.h.prompt(), kNcopySecond);
    // Nothing is written before the copies are placed.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // The preview follows the cursor from the base point.
    const auto shown = t.s.preview({4, 5});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(near(shown[0].kind.get<zendral_model::Line>()->a.xy(), {15, 2}));

    t.type({"4,5"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    std::vector<const zendral_model::Entity*> added;
    for (const zendral_model::EntityPtr& e : t.drawing().model)
        if (e->handle.value > ref.value) added.push_back(e.get());
    ASSERT_EQ(added.size(), 3u); // the line twice and the circle
    EXPECT_TRUE(near(added[0]->kind.get<zendral_model::Line>()->a.xy(), {15, 2}));
    EXPECT_TRUE(near(added[1]->kind.get<zendral_model::Circle>()->center.xy(), {13, 4}));
    EXPECT_TRUE(near(added[2]->kind.get<zendral_model::Line>()->b.xy(), {15, 4}));
    ASSERT_EQ(t.undo_steps(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Copy Nested Objects");
    ASSERT_TRUE(t.s.undo().ok());
    // One undo takes away all three copies and leaves the reference alone.
    EXPECT_EQ(t.count(), 1u);
}

TEST(NcopyTyped, DisplacementAnswersAndFailures) {
    struct Case {
        const char* label;
        std::vector<std::string> typed; // after one pick of the line
        Vec2 start;                     // of the copied line
    };
    // The first empty answer ends the picking. The base (1, 1) followed by Enter is itself the
    // displacement, giving (13, −1); with the second point (3, 0) it is (2, −1), giving (14, −3).
    // The two keywords place the copies at once, without asking for a point.
    const std::vector<Case> cases = {
        {"Enter at the base point: in place", {"", ""}, {12, -2}},
        {"Displacement keyword: in place", {"", "d"}, {12, -2}},
        {"Multiple keyword: in place", {"", "m"}, {12, -2}},
        {"base and Enter: the base as displacement", {"", "1,1", ""}, {13, -1}},
        {"base and second point", {"", "1,1", "3,0"}, {14, -3}},
    };
    for (const Case& c : cases) {
        NcopySheet t;
        t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
        t.type({"ncopy"});
        ASSERT_TRUE(t.h.click({12, -1}).ok());
        t.type(c.typed);
        EXPECT_EQ(t.h.prompt(), "Command:") << c.label;
        ASSERT_EQ(t.count(), 2u) << c.label;
        const zendral_model::Line* copied = nullptr;
        // The reference is stored as an Insert, so the one line in model space must be the copy.
        for (const zendral_model::EntityPtr& e : t.drawing().model)
            if (const auto* l = e->kind.get<zendral_model::Line>()) copied = l;
        ASSERT_NE(copied, nullptr) << c.label;
        EXPECT_TRUE(near(copied->a.xy(), c.start)) << c.label;
        EXPECT_EQ(t.undo_steps(), 1u) << c.label;
    }

    NcopySheet t;
    t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
    // A reference whose definition holds only an attribute definition: it
    // is drawn (and picked) by its own attribute, which is never copied.
    t.define("TAGS", {ncopy_attdef("A")});
    EntityKind tagged = ncopy_ref("TAGS", {-50, -50});
    zendral_model::Attrib value;
    value.tag = "A";
    value.text.value = "value";
    value.text.insert = {-50, -50, 0};
    value.text.height = 1;
    tagged.get<zendral_model::Insert>()->attribs.push_back(value);
    const Handle tags = t.add(std::move(tagged));
    // The click point is taken from the computed bounds of the reference, so the test does not
    // depend on how wide or high the attribute text comes out.
    const zendral_geom::Bounds2 tag_box =
        zendral_model::extents::entity_bounds(t.drawing(), *t.entity(tags), 0);
    ASSERT_FALSE(tag_box.is_empty());
    t.line({50, 50}, {51, 50});
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"ncopy"});
    t.h.echoed();
    const std::pair<Vec2, const char*> refused[] = {
        {{200, 200}, "*Invalid selection*"},
        {{50.5, 50}, "Select a block reference."},
        {tag_box.min, "Nothing nested there."},
    };
    // A refused pick echoes one message and keeps the selection prompt, so the next click goes to
    // the same running command.
    for (const auto& [at, text] : refused) {
        ASSERT_TRUE(t.h.click(at).ok());
        EXPECT_EQ(t.h.echoed(), std::vector<std::string>{text});
        EXPECT_EQ(t.h.prompt(), kNcopySelect);
    }
    // Enter with nothing picked cancels; so does Escape while placing.
    t.type({""});
    EXPECT_EQ(t.h.echoed().back(), "*Cancel*");
    t.type({"ncopy"});
    ASSERT_TRUE(t.h.click({12, -1}).ok());
    t.type({"", "1,1"});
    // Escape comes after the base point, when the copies are ready to place but not yet in the
    // drawing.
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

} // namespace

namespace {

TEST(NcopyPlacing, ACopyThatCannotBeAddedUndoesTheOnesBeforeIt) {
    // Two handles are left: the third of OUT's three leaves finds none.
    NcopySheet t;
    const Handle ref = t.add(ncopy_ref("OUT", {10, 0}, 0.0, {2, 2}));
    t.setup().next_handle = std::numeric_limits<std::uint64_t>::max() - 2;
    // No free handle is left below the counter either.
    t.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Taken after the handle counters are changed, so the comparisons below look only at what the
    // command does.
    const auto before = t.s.docs[t.s.current].drawing;
    // The circle and the line use the two remaining handles and the text gets none. The first two
    // copies must then go as well, or the drawing would differ from the one taken before.
    EXPECT_EQ(t.run("ncopy", {{"handle", ref.hex()}}), "no handle is left for a new entity");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);

    // Typed, the failure is shown and the command waits at the same prompt.
    t.type({"ncopy"});
    // Three picks, the line, the circle and the line again, need three handles, so the last copy
    // fails here too.
    for (Vec2 at : {Vec2{12, -1}, Vec2{8, 0}, Vec2{12, -0.5}}) ASSERT_TRUE(t.h.click(at).ok());
    // The first Enter ends the picking and the second accepts the default displacement, which is
    // the step that tries to write the copies.
    t.type({"", ""});
    EXPECT_EQ(t.h.echoed().back(), "no handle is left for a new entity");
    EXPECT_EQ(t.h.prompt(), kNcopyBase);
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // The command is still running after the failure, so it has to be cancelled; leaving it must
    // not bring back any of the copies.
    t.h.escape();
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

} // namespace
