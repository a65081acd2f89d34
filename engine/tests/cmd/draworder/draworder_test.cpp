// DRAWORDER, TEXTTOFRONT and HATCHTOBACK: the orders the kernel leaves (the
// worked cases of moving to the front, the back, above and under), what is
// passed over, the JSON arguments and their refusals, one undo step, and the
// typed dialogues.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/draworder/draworder.hpp"
#include "zendral_model/entity/hatch.hpp"

namespace draworder_test {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Session;
using zendral_engine::tests::error_text;
using zendral_engine::cmd::draworder::DrawOrder;
using zendral_engine::cmd::draworder::reorder;
using zendral_model::Boxed;

// Ten lines, line i at height i, in store order 0..9.
struct OrderSheet : EchoSheet {
    // Indexed by starting place and never changed afterwards, so tables can name a line by its
    // first position however the store is reordered.
    std::vector<Handle> lines;
    OrderSheet() {
        for (int i = 0; i < 10; ++i) lines.push_back(line({0, double(i)}, {1, double(i)}));
    }
    // Handles in store order: what is sent to the back comes first and what is brought to the
    // front comes last. The space must exist, because the lookup is dereferenced at once.
    std::vector<Handle> order(const Space& space = Space::model()) const {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : *drawing().space(space)) out.push_back(e->handle);
        return out;
    }
    // The handles of the lines at these starting places.
    std::vector<Handle> at(std::initializer_list<int> places) const {
        std::vector<Handle> out;
        // A negative place stands for a handle that no object in the sheet has, which lets a table
        // row mix real and missing objects.
        for (int p : places) out.push_back(p < 0 ? Handle{0xFFFFF} : lines[std::size_t(p)]);
        return out;
    }
    json hex(std::initializer_list<int> places) const {
        // Begins as an array on purpose: a default json value is null, and an empty list of places
        // would then be passed as null instead of [].
        json out = json::array();
        for (Handle x : at(places)) out.push_back(x.hex());
        return out;
    }
};

TEST(DrawOrderKernel, MovesABlockInItsFormerOrder) {
    struct Case {
        const char* what;
        DrawOrder order;
        // These lists only refer to arrays held elsewhere. They live as long as `cases` because
        // Case is a plain aggregate filled by braces; a constructor taking the lists would leave
        // them dangling.
        std::initializer_list<int> moved;
        std::initializer_list<int> reference;
        // The distinct existing objects that were asked for, also when they already stand in the
        // right place: bringing 8 and 9 to the front changes nothing and still counts 2.
        std::size_t count;
        std::initializer_list<int> expected;
    };
    // The moved lines leave the list first and go back as one block in their old order, whatever
    // order they were asked in. For Under with {9, 1, 5} and references {7, 3}, what stays is 0 2
    // 3 4 6 7 8. The lowest reference is 3, so 1 5 9 goes in before it: 0 2 1 5 9 3 4 6 7 8.
    const Case cases[] = {
        {"back", DrawOrder::Back, {9, 2, 5}, {}, 3, {2, 5, 9, 0, 1, 3, 4, 6, 7, 8}},
        {"front", DrawOrder::Front, {5, 9, 2}, {}, 3, {0, 1, 3, 4, 6, 7, 8, 2, 5, 9}},
        {"front of the topmost stays", DrawOrder::Front, {9, 8}, {}, 2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"above the highest reference, some from above it", DrawOrder::Above, {9, 1, 8}, {7, 3},
         3, {0, 2, 3, 4, 5, 6, 7, 1, 8, 9}},
        {"under the lowest reference", DrawOrder::Under, {9, 1, 5}, {7, 3}, 3,
         {0, 2, 1, 5, 9, 3, 4, 6, 7, 8}},
        {"a handle twice and one of no object", DrawOrder::Back, {4, 4, -1, 6}, {}, 2,
         {4, 6, 0, 1, 2, 3, 5, 7, 8, 9}},
        {"a moved reference does not count", DrawOrder::Above, {2, 6}, {6, 4}, 2,
         {0, 1, 3, 4, 2, 6, 5, 7, 8, 9}},
        {"nothing to move", DrawOrder::Under, {}, {5}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        OrderSheet t;
        // The references matter only for Above and Under, so the Back and Front rows pass an empty
        // list.
        const auto n = reorder(t.s, t.at(c.moved), c.order, t.at(c.reference));
        ASSERT_TRUE(n) << c.what << ": " << n.error().text();
        EXPECT_EQ(*n, c.count) << c.what;
        EXPECT_EQ(t.order(), t.at(c.expected)) << c.what;
    }
}

TEST(DrawOrderKernel, WithoutAUsableReferenceNothingMoves) {
    struct Case {
        const char* what;
        std::initializer_list<int> moved;
        std::initializer_list<int> reference;
    };
    // The last row moves nothing and is refused all the same, so the references are checked even
    // without objects. With a usable reference an empty move succeeds and counts 0, as the kernel
    // table above shows.
    const Case cases[] = {
        {"no references", {1, 2}, {}},
        {"the only reference is moved", {1, 2}, {2}},
        {"references of no object", {1}, {-1}},
        {"also with nothing to move", {}, {}},
    };
    for (const Case& c : cases) {
        // Both orders that need a reference have to refuse in the same way; Front and Back have
        // nothing to refuse here.
        for (DrawOrder order : {DrawOrder::Above, DrawOrder::Under}) {
            OrderSheet t;
            const auto before = t.s.docs[t.s.current].drawing;
            const auto n = reorder(t.s, t.at(c.moved), order, t.at(c.reference));
            ASSERT_FALSE(n) << c.what;
            EXPECT_EQ(n.error().text(), "no reference objects") << c.what;
            EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.what << ": not even copied";
        }
    }
}

TEST(DrawOrderKernel, OnlyTheCurrentSpaceIsOrdered) {
    OrderSheet t;
    // Two objects in a layout, so that there is an order to change there. Their handles can be
    // passed from model space as well, which is what the calls below try.
    const Handle paper = t.line({0, 0}, {1, 1}, Space::paper("Layout1"));
    const Handle paper2 = t.line({0, 2}, {1, 2}, Space::paper("Layout1"));
    // From model space the layout's objects are passed over and not counted.
    auto n = reorder(t.s, std::vector{paper2, t.lines[3]}, DrawOrder::Back, {});
    ASSERT_TRUE(n);
    // Two handles were given, but only `lines[3]` is in the current space.
    EXPECT_EQ(*n, 1u);
    EXPECT_EQ(t.order(Space::paper("Layout1")), (std::vector<Handle>{paper, paper2}));
    // With the layout current, model space keeps its order; a model-space
    // reference is no reference there.
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout1"}}).ok());
    const auto model = t.order();
    n = reorder(t.s, std::vector{paper2, t.lines[5]}, DrawOrder::Back, {});
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 1u);
    EXPECT_EQ(t.order(Space::paper("Layout1")), (std::vector<Handle>{paper2, paper}));
    EXPECT_EQ(t.order(), model);
    // `lines[0]` does exist, but in another space, and gets the same answer as a handle of no
    // object.
    EXPECT_EQ(error_text(reorder(t.s, std::vector{paper}, DrawOrder::Above, std::vector{t.lines[0]})),
              "no reference objects");
    // A current layout name without a layout orders nothing.
    t.s.docs[t.s.current].layout = "Gone";
    // The layout name was written straight into the document above, past the command that sets it.
    // The kernel then finds no space to order and answers a count of zero, not an error.
    n = reorder(t.s, std::vector{paper}, DrawOrder::Front, {});
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0u);
}

TEST(DrawOrderKernel, KeepsHandlesGeometryAndPropertiesAndNeedsADrawing) {
    OrderSheet t;
    // Holds the entity as it was before the move. The lookup is repeated afterwards, and the two
    // are compared by content through both pointers.
    const zendral_model::EntityPtr was = *t.drawing().entity(t.lines[4]);
    ASSERT_TRUE(reorder(t.s, std::vector{t.lines[4]}, DrawOrder::Front, {}));
    const zendral_model::EntityPtr* now = t.drawing().entity(t.lines[4]);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(**now, *was);

    // A session without a document must be refused before the handle is looked at; the message
    // speaks of the document only.
    Session none = Session::empty();
    EXPECT_EQ(error_text(reorder(none, std::vector{t.lines[0]}, DrawOrder::Back, {})), "no active document");
}

TEST(DrawOrderJson, OrderWordsAndTheirAnswers) {
    struct Case {
        const char* what;
        const char* command;
        json args;
        // The whole answer is compared. The plain command and the above and under rows give the
        // count in `moved`, while `draworder.front` and `draworder.back` answer null on success.
        json answer;
        std::initializer_list<int> expected;
    };
    OrderSheet layout; // handles are the same in every fresh sheet
    // " FRONT " shows that the word is trimmed and read without regard to case. The last row
    // passes a single `handle` as a number in place of a `handles` list of hex strings.
    const Case cases[] = {
        {"default back", "draworder", {{"handles", layout.hex({7})}}, {{"moved", 1}},
         {7, 0, 1, 2, 3, 4, 5, 6, 8, 9}},
        {"null order is back", "draworder", {{"handles", layout.hex({7})}, {"order", nullptr}},
         {{"moved", 1}}, {7, 0, 1, 2, 3, 4, 5, 6, 8, 9}},
        {"capitals and blanks", "draworder", {{"handles", layout.hex({0})}, {"order", " FRONT "}},
         {{"moved", 1}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {"above", "draworder",
         {{"handles", layout.hex({0, 1})}, {"order", "above"}, {"reference", layout.hex({4})}},
         {{"moved", 2}}, {2, 3, 4, 0, 1, 5, 6, 7, 8, 9}},
        {"under ignores nothing it needs", "draworder",
         {{"handles", layout.hex({9})}, {"order", "Under"}, {"reference", layout.hex({4, 6})}},
         {{"moved", 1}}, {0, 1, 2, 3, 9, 4, 5, 6, 7, 8}},
        {"no objects", "draworder", {{"handles", json::array()}}, {{"moved", 0}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"front answers null", "draworder.front", {{"handles", layout.hex({3})}}, nullptr,
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 3}},
        {"back answers null", "draworder.back", {{"handles", layout.hex({3})}}, nullptr,
         {3, 0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"above by its row", "draworder.above",
         {{"handles", layout.hex({8})}, {"reference", layout.hex({1})}}, {{"moved", 1}},
         {0, 1, 8, 2, 3, 4, 5, 6, 7, 9}},
        {"under by its row", "draworder.under",
         {{"handle", layout.lines[8].value}, {"reference", layout.hex({1})}}, {{"moved", 1}},
         {0, 8, 1, 2, 3, 4, 5, 6, 7, 9}},
    };
    for (const Case& c : cases) {
        // `expected` names starting places, so each row needs a sheet in its first order.
        OrderSheet t;
        const auto r = t.s.execute(c.command, c.args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        EXPECT_EQ(r->get(), c.answer) << c.what;
        EXPECT_EQ(t.order(), t.at(c.expected)) << c.what;
    }
}

TEST(DrawOrderJson, TheSelectionIsTheDefaultObjects) {
    OrderSheet t;
    // Selected as 6 then 2, yet they end up as 2 then 6: the order of the selection has no more
    // weight than the order of a handle list.
    t.s.set_selection({t.lines[6], t.lines[2]});
    ASSERT_TRUE(t.s.execute("draworder", {{"order", "front"}}).ok());
    EXPECT_EQ(t.order(), t.at({0, 1, 3, 4, 5, 7, 8, 9, 2, 6}));
}

TEST(DrawOrderJson, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* command;
        json args;
        std::string message;
    };
    // The answer to a string where an array is needed. A `reference` given as "1A" is refused with
    // this same text.
    const std::string objects = R"(`handles` must be an array of object handles, got "1A")";
    // Some rows hold two mistakes to fix which is reported first: a bad `order` comes before bad
    // `handles`, and bad `handles` before a missing `reference`. A null reference counts as
    // missing, but an empty array passes that check and is refused later, by the kernel.
    const Case cases[] = {
        {"draworder", {{"order", 2}},
         R"(invalid parameters for `draworder`: `order` must be "front", "back", "above" or "under", got 2)"},
        {"draworder", {{"order", "sideways"}, {"handles", "1A"}},
         R"(invalid parameters for `draworder`: `order` must be "front", "back", "above" or "under", got "sideways")"},
        {"draworder", {{"order", "above"}},
         "invalid parameters for `draworder`: `reference` (object handles) is required"},
        {"draworder.above", {{"reference", nullptr}},
         "invalid parameters for `draworder.above`: `reference` (object handles) is required"},
        {"draworder.under", json::object(),
         "invalid parameters for `draworder.under`: `reference` (object handles) is required"},
        {"draworder.above", {{"handles", "1A"}}, objects},
        {"draworder", {{"order", "under"}, {"handles", "1A"}}, objects},
        {"draworder.under", {{"reference", "1A"}}, objects},
        {"draworder.above", {{"reference", json::array()}}, "no reference objects"},
        {"draworder.front", {{"handle", -3}},
         R"(`handle`: -3 is not an object handle (a hex string such as "1A2"))"},
    };
    for (const Case& c : cases) {
        OrderSheet t;
        // Gives the rows without handles an object to move, so their refusal comes from the
        // argument under test and not from a lack of objects.
        t.s.set_selection({t.lines[1]});
        const auto before = t.s.docs[t.s.current].drawing;
        EXPECT_EQ(error_text(t.s.execute(c.command, c.args)), c.message) << c.args.dump();
        EXPECT_EQ(t.order(), t.at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.args.dump();
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
}

TEST(DrawOrderJson, IsOneUndoStep) {
    OrderSheet t;
    ASSERT_TRUE(t.s.execute("draworder", {{"handles", t.hex({1, 2, 3})}}).ok());
    ASSERT_TRUE(t.s.execute("draworder", {{"handles", t.hex({9})}, {"order", "back"}}).ok());
    // Takes back the second command alone: 9 leaves the back and 1 2 3 stay there. The next undo
    // restores the starting order.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.order(), t.at({1, 2, 3, 0, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.order(), t.at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Thousands of lines over several store chunks, every seventh moved and
// listed backwards with repeats, one of them broken by a file (an undefined
// coordinate) before the command: each order leaves what moving them one by
// one in store order would, the broken one moving with the others is no
// refusal, and undo and redo give back each order exactly.
TEST(DrawOrderJson, ManyObjectsOverSeveralChunksUndoAndRedoExactly) {
    EchoSheet t;
    std::vector<Handle> lines;
    for (int i = 0; i < 5000; ++i)
        lines.push_back(t.line({0, i == 700 ? std::nan("") : double(i)}, {1, double(i)}));
    const auto order = [&] {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : t.drawing().model) out.push_back(e->handle);
        return out;
    };
    std::vector<Handle> moved;
    // 4998 is 7 · 714, so stepping down to 0 gives 715 lines. The two pushed after the loop, 700
    // and 14, are multiples of 7 too and therefore repeats: 717 handles for 715 objects.
    for (int i = 4998; i >= 0; i -= 7) moved.push_back(lines[std::size_t(i)]);
    moved.push_back(lines[700]);
    moved.push_back(lines[14]);
    json handles = json::array();
    for (Handle h : moved) handles.push_back(h.hex());

    struct Case {
        const char* order;
        std::vector<int> reference; // places in the starting order
    };
    const Case cases[] = {
        {"front", {}}, {"back", {}}, {"above", {2500, 1000, 4998}}, {"under", {3001, 4000}}};
    for (const Case& c : cases) {
        // Taken again for each case, as each begins with the order the last one left. When "above"
        // starts, the 715 moved lines fill places 0 to 714, so its references at 1000, 2500 and
        // 4998 are all unmoved and the one at 4998 is the anchor.
        const std::vector<Handle> start = order();
        // The list model: the moved ones in store order, taken out, then put
        // back as one block.
        std::vector<Handle> block, rest;
        // Walking `start` instead of `moved` puts the block in store order and takes each object
        // once, however often it was listed.
        for (Handle h : start)
            (std::find(moved.begin(), moved.end(), h) != moved.end() ? block : rest).push_back(h);
        json refs = json::array();
        // An iterator into `rest`, so `rest` must not change until it has been used. For above and
        // under this is only a first value, replaced below.
        auto at = std::string(c.order) == "front" ? rest.end() : rest.begin();
        if (!c.reference.empty()) {
            std::vector<std::size_t> places;
            for (int r : c.reference) {
                const Handle h = start[std::size_t(r)];
                refs.push_back(h.hex());
                // A reference that is itself moved cannot hold the place, so it is sent with the
                // command but left out of the model.
                if (std::find(moved.begin(), moved.end(), h) == moved.end())
                    places.push_back(std::size_t(r));
            }
            // Guards the next statement, where the largest or smallest element of an empty list
            // would be read through its end iterator.
            ASSERT_FALSE(places.empty());
            const bool above = std::string(c.order) == "above";
            const Handle anchor =
                start[above ? *std::max_element(places.begin(), places.end())
                            : *std::min_element(places.begin(), places.end())];
            // The anchor is unmoved and so is surely in `rest`. One step further puts the block
            // after it for above; without the step the block goes before it.
            at = std::find(rest.begin(), rest.end(), anchor) + (above ? 1 : 0);
        }
        std::vector<Handle> want = rest;
        // `at` belongs to `rest` and cannot be used on the copy, so it is turned into a distance
        // from the start first.
        want.insert(want.begin() + (at - rest.begin()), block.begin(), block.end());

        json args = {{"handles", handles}, {"order", c.order}};
        if (!c.reference.empty()) args["reference"] = refs;
        const auto r = t.s.execute("draworder", args);
        ASSERT_TRUE(r.ok()) << c.order << ": " << r.error().text();
        // The count is that of distinct objects, 715, not the 717 handles sent.
        EXPECT_EQ(r->get().at("moved"), block.size()) << c.order;
        ASSERT_EQ(order(), want) << c.order;
        ASSERT_TRUE(t.s.undo().ok());
        ASSERT_EQ(order(), start) << c.order;
        // The case ends redone, not undone, and that order is the start of the next case.
        ASSERT_TRUE(t.s.redo().ok());
        ASSERT_EQ(order(), want) << c.order;
    }
}

// A hatch, a text, a line, a dimension and a second hatch, then one object
// of every other kind that either command might be tempted to take.
struct KindSheet : EchoSheet {
    Handle hatch1, text, line1, dim, hatch2;
    // Empty until `add_others` runs. A test that names one of these has to call it first.
    Handle mtext, leader, mleader, attdef, table, tolerance, solid, wipeout;
    KindSheet() {
        zendral_model::Hatch h;
        h.solid = true;
        hatch1 = add(EntityKind{h});
        text = add(EntityKind{Boxed<zendral_model::Text>(zendral_model::Text{})});
        line1 = line({0, 0}, {1, 0});
        dim = add(EntityKind{Boxed<zendral_model::Dimension>(zendral_model::Dimension{})});
        hatch2 = add(EntityKind{h});
    }
    // Kept out of the constructor so that tests of exact order and count can work with five
    // objects only.
    void add_others() {
        mtext = add(EntityKind{Boxed<zendral_model::MText>(zendral_model::MText{})});
        leader = add(EntityKind{Boxed<zendral_model::Leader>(zendral_model::Leader{})});
        mleader = add(EntityKind{Boxed<zendral_model::MLeader>(zendral_model::MLeader{})});
        attdef = add(EntityKind{Boxed<zendral_model::Attrib>(zendral_model::Attrib{})});
        table = add(EntityKind{Boxed<zendral_model::Table>(zendral_model::Table{})});
        tolerance = add(EntityKind{Boxed<zendral_model::Tolerance>(zendral_model::Tolerance{})});
        solid = add(EntityKind{Boxed<zendral_model::Solid>(zendral_model::Solid{})});
        wipeout = add(EntityKind{zendral_model::Wipeout{}});
    }
    std::vector<Handle> order() const {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : drawing().model) out.push_back(e->handle);
        return out;
    }
};

TEST(TextToFront, AnnotationsToTheFrontHatchesToTheBack) {
    {
        KindSheet t;
        const auto r = t.s.execute("texttofront", json::object());
        ASSERT_TRUE(r.ok()) << r.error().text();
        // Without an `objects` argument both the text and the dimension are taken. The outer
        // parentheses keep the macro from splitting the json at its commas.
        EXPECT_EQ(r->get(), (json{{"moved", 2}, {"message", "2 object(s) brought to front."}}));
        // The two go to the end in their former order, text before dimension, and the hatches stay
        // where they were.
        EXPECT_EQ(t.order(), (std::vector{t.hatch1, t.line1, t.hatch2, t.text, t.dim}));
    }
    {
        KindSheet t;
        const auto r = t.s.execute("hatchtoback", json::object());
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->get(),
                  (json{{"moved", 2}, {"message", "2 hatch object(s) sent to back."}}));
        // `hatch1` was at the back already and still counts as moved; `hatch2` comes from the end
        // to stand right after it.
        EXPECT_EQ(t.order(), (std::vector{t.hatch1, t.hatch2, t.text, t.line1, t.dim}));
    }
}

TEST(TextToFront, EachChoiceTakesItsKindsOnly) {
    struct Case {
        const char* command;
        json args;
        std::size_t moved;
    };
    // All takes five: text, mtext, dimension, leader and multileader. The attribute definition,
    // table and tolerance are left alone by each choice, though they show text too. `hatchtoback`
    // has no choices and passes over an `objects` argument.
    const Case cases[] = {
        {"texttofront.text", json::object(), 2},       // text, mtext
        {"texttofront.dimensions", json::object(), 1}, // the dimension
        {"texttofront.leaders", json::object(), 2},    // leader, multileader
        {"texttofront.all", json::object(), 5},
        {"texttofront", {{"objects", " Dimensions"}}, 1},
        {"texttofront", {{"objects", "LEADERS"}}, 2},
        {"texttofront", {{"objects", nullptr}}, 5},
        {"hatchtoback", {{"objects", "ignored"}}, 2},
    };
    for (const Case& c : cases) {
        KindSheet t;
        t.add_others();
        const std::vector<Handle> before = t.order();
        const auto r = t.s.execute(c.command, c.args);
        ASSERT_TRUE(r.ok()) << c.command << ": " << r.error().text();
        EXPECT_EQ(r->get()["moved"], c.moved) << c.command << " " << c.args.dump();
        // Whatever moved, the kinds no choice takes kept their relative order
        // and stand where no annotation or hatch passed them.
        const std::vector<Handle> after = t.order();
        // The objects no row may move. Their places can still shift as others are taken out or put
        // in, so only the direction of the shift is checked.
        for (Handle never : {t.line1, t.attdef, t.table, t.tolerance, t.solid, t.wipeout}) {
            const auto pos = [&](const std::vector<Handle>& v) {
                return std::find(v.begin(), v.end(), never) - v.begin();
            };
            const bool front = std::string(c.command) != "hatchtoback";
            // To the front nothing kept moves up; to the back nothing moves down.
            if (front) {
                // Objects taken out from before it lower its index, and those added at the end do
                // not touch it. If it had been moved itself, its index would as a rule have grown.
                EXPECT_LE(pos(after), pos(before)) << c.command;
            } else {
                // The hatches go in at the beginning, which can only raise the index of what stays
                // or leave it as it was.
                EXPECT_GE(pos(after), pos(before)) << c.command;
            }
        }
        const std::size_t n = c.moved;
        // The moved block is read off the result: the first n objects for the back, the last n for
        // the front. A wrongly taken kind would show up among them.
        const std::vector<Handle> block = std::string(c.command) == "hatchtoback"
                                              ? std::vector(after.begin(), after.begin() + n)
                                              : std::vector(after.end() - n, after.end());
        for (Handle b : block) {
            const auto id = t.get(b)->kind.id();
            EXPECT_TRUE(id == zendral_model::KindId::Text || id == zendral_model::KindId::MText ||
                        id == zendral_model::KindId::Dimension ||
                        id == zendral_model::KindId::Leader ||
                        id == zendral_model::KindId::MLeader ||
                        id == zendral_model::KindId::Hatch)
                << c.command << ": " << t.get(b)->kind.type_name();
        }
    }
}

TEST(TextToFront, RefusesAnUnknownChoiceAndCountsAnEmptySpace) {
    // Without `add_others` there is no leader in the sheet, so the leaders choice below finds
    // nothing and must still succeed with a count of 0.
    KindSheet t;
    const auto before = t.order();
    EXPECT_EQ(
        error_text(t.s.execute("texttofront", {{"objects", 5}})),
        R"(invalid parameters for `texttofront`: `objects` must be "text", "dimensions", "leaders" or "all", got 5)");
    EXPECT_EQ(t.order(), before);
    const auto r = t.s.execute("texttofront.leaders", json::object());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get(), (json{{"moved", 0}, {"message", "0 object(s) brought to front."}}));
    // Another space's hatches are not this space's.
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout1"}}).ok());
    const auto back = t.s.execute("hatchtoback", json::object());
    ASSERT_TRUE(back.ok());
    // Both hatches are in model space, and the current layout has none.
    EXPECT_EQ(back->get()["moved"], 0);
    EXPECT_EQ(t.order(), before);
}

TEST(DrawOrderTyped, AsksTheOptionAndTakesEnterAsBack) {
    OrderSheet t;
    // Objects selected beforehand are taken as they are, so the command opens with the option
    // question and asks for no objects.
    t.s.set_selection({t.lines[5]});
    t.run({"draworder"});
    EXPECT_EQ(t.h.prompt(),
              "DRAWORDER Enter object ordering option or [Above objects/Under objects/Front/Back] <Back>:");
    t.run({"sideways"});
    // A wrong word is echoed as such and the same question returns, with the default Back still on
    // offer.
    EXPECT_TRUE(t.echoed("Invalid option keyword."));
    EXPECT_EQ(t.h.prompt(),
              "DRAWORDER Enter object ordering option or [Above objects/Under objects/Front/Back] <Back>:");
    t.run({""});
    EXPECT_EQ(t.order(), t.at({5, 0, 1, 2, 3, 4, 6, 7, 8, 9}));
    // The command used up the selection; it does not stay for the next one.
    EXPECT_TRUE(t.s.selection().empty());
    // The whole command is one undo step.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.order(), t.at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(DrawOrderTyped, OptionsAndReferencePicks) {
    struct Case {
        const char* command;
        std::vector<std::string> typed;
        // Whether the command goes on to ask for references, as the above and under orders do.
        bool pick_reference;
        std::initializer_list<int> expected;
    };
    const Case cases[] = {
        {"draworder", {"f"}, false, {0, 1, 3, 4, 5, 6, 7, 8, 9, 2}},
        {"dr", {"front"}, false, {0, 1, 3, 4, 5, 6, 7, 8, 9, 2}},
        {"draworder", {"B"}, false, {2, 0, 1, 3, 4, 5, 6, 7, 8, 9}},
        {"draworder", {"a"}, true, {0, 1, 3, 4, 5, 6, 7, 2, 8, 9}},
        {"draworder", {"under objects"}, true, {0, 1, 3, 4, 5, 6, 2, 7, 8, 9}},
        {"draworder.above", {}, true, {0, 1, 3, 4, 5, 6, 7, 2, 8, 9}},
        {"draworder.under", {}, true, {0, 1, 3, 4, 5, 6, 2, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        OrderSheet t;
        t.s.set_selection({t.lines[2]});
        t.run({c.command});
        t.run(c.typed);
        if (c.pick_reference) {
            // Only the ending is compared, since the prompt begins with the command's own name,
            // which differs between the rows.
            EXPECT_TRUE(t.h.prompt().ends_with(" Select reference objects:")) << t.h.prompt();
            t.click({0.5, 7.0});
            // Enter closes the picking of references; the move happens only after it.
            t.run({""});
        }
        EXPECT_FALSE(t.s.running.has_value()) << c.command;
        EXPECT_EQ(t.order(), t.at(c.expected)) << c.command;
    }
}

TEST(DrawOrderTyped, EndsWithoutChangeOrWithTheKernelsMessage) {
    {
        // Enter with no reference picked ends the command, nothing moved.
        OrderSheet t;
        // The object to move is selected beforehand, so the Enter typed next answers the reference
        // question and not the one for objects.
        t.s.set_selection({t.lines[2]});
        t.run({"draworder.above", ""});
        EXPECT_FALSE(t.s.running.has_value());
        EXPECT_EQ(t.order(), t.at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    {
        // The only reference is a moved object.
        OrderSheet t;
        t.s.set_selection({t.lines[7]});
        t.run({"draworder", "a"});
        t.click({0.5, 7.0});
        t.run({""});
        EXPECT_TRUE(t.echoed("no reference objects"));
        EXPECT_FALSE(t.s.running.has_value());
        EXPECT_EQ(t.order(), t.at({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    {
        // Objects picked at the prompt, not pick-first.
        OrderSheet t;
        // With nothing selected the command has to ask for its objects first. The dotted name
        // already gives the order, so one pick and one Enter complete it.
        t.run({"draworder.front"});
        EXPECT_EQ(t.h.prompt(), "DRAWORDER.FRONT Select objects:");
        t.click({0.5, 1.0});
        t.run({""});
        EXPECT_FALSE(t.s.running.has_value());
        EXPECT_EQ(t.order(), t.at({0, 2, 3, 4, 5, 6, 7, 8, 9, 1}));
    }
}

TEST(TextToFrontTyped, ChoicesEnterAndAWrongWord) {
    KindSheet t;
    t.add_others();
    // No selection is needed: the command takes its objects from the current space by kind.
    t.run({"texttofront"});
    EXPECT_EQ(t.h.prompt(), "TEXTTOFRONT Bring to front or [Text/Dimensions/Leaders/All] <All>:");
    t.run({"everything"});
    EXPECT_TRUE(t.echoed("Invalid option keyword."));
    // A wrong word does not end the command, so the Enter that follows is still an answer to it
    // and takes All.
    EXPECT_TRUE(t.s.running.has_value());
    t.run({""});
    EXPECT_TRUE(t.echoed("5 object(s) brought to front."));
    EXPECT_FALSE(t.s.running.has_value());

    t.run({"texttofront", "d"});
    EXPECT_TRUE(t.echoed("1 object(s) brought to front."));
    // After All the multileader stood last, so the dimension at the end shows that this second run
    // really moved it.
    EXPECT_EQ(t.order().back(), t.dim);
    t.run({"hatchtoback"});
    EXPECT_TRUE(t.echoed("2 hatch object(s) sent to back."));
}

} // namespace draworder_test
