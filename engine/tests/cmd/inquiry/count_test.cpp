// COUNT and COUNTLIST: block totals with nested blocks, arrays, cycles and
// the expansion budget; the scopes; one block with its holders; look-alike
// objects by shape; highlighting; the typed machine; the hostile and real
// drawings of the shared corpus.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/count.hpp"
#include "count_fixture.hpp"
#include "inquiry_fixture.hpp"
#include "io_test_util.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace inquiry_fixture;
using namespace count_fixture;
using zendral_engine::Session;
namespace cnt = zendral_engine::cmd::inquiry::count;

// This is 2^64 - 1, the value at which the saturating sums and products below must stop instead of
// wrapping round to a small count.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Runs COUNT for calls that must succeed and returns the result. Calls that must be refused go
// through `error` instead, which yields the message.
json count(Session& s, const json& args) {
    return ok(cnt::run_count, s, args);
}

// Two DOORs and one WALL, which holds three BOLTs, in model space.
Session doors_and_walls() {
    Session s = session_with_bare();
    define(s, "BOLT", {circle({0, 0}, 0.1)});
    // Holds BOLT three times, so a single WALL reference adds three nested BOLTs. The line inside
    // it is no reference and adds nothing.
    define(s, "WALL", {ref("BOLT"), ref("BOLT"), ref("BOLT"), line({0, 0}, {5, 0})});
    define(s, "DOOR", {line({0, 0}, {1, 0})});
    // The order of these three calls matters: later tests take the handles by position, with the
    // DOORs at 0 and 1 and the WALL last at 2.
    add(s, "0", ref("DOOR"));
    add(s, "0", ref("DOOR"));
    add(s, "0", ref("WALL"));
    return s;
}

TEST(CountTotals, NestedBlocksAndTheMessage) {
    Session s = doors_and_walls();
    const json r = count(s, json::object());
    EXPECT_EQ(r["blocks"], (json{{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}));
    EXPECT_EQ(r["nested"], (json{{"BOLT", 3}}));
    EXPECT_EQ(r["spaces"], (json{{"Model", {{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}}}));
    // The total takes in nested references too: 3 BOLT + 2 DOOR + 1 WALL = 6, although only three
    // references stand in model space itself.
    EXPECT_EQ(r["total"], 6);
    EXPECT_EQ(r["truncated"], false);
    // Only BOLT gets a bracketed nested part. DOOR and WALL have no nested references, so their
    // lines carry the bare count.
    EXPECT_EQ(r["message"], "Block references in model space:\n  BOLT: 3 (3 nested)\n  DOOR: 2\n"
                            "  WALL: 1\n  Total: 6");

    // Without nesting only the references themselves count.
    const json flat = count(s, {{"nested", false}});
    EXPECT_EQ(flat["blocks"], (json{{"DOOR", 2}, {"WALL", 1}}));
    EXPECT_EQ(flat["nested"], json::object());
    EXPECT_EQ(flat["message"].get<std::string>().find("nested"), std::string::npos);
    // Any other value of `nested` means nesting.
    EXPECT_EQ(count(s, {{"nested", 0}})["total"], 6);
    EXPECT_EQ(count(s, {{"nested", "no"}})["total"], 6);
}

TEST(CountTotals, NamesCasesArraysAndAnonymousBlocks) {
    // One row per rule: `blocks` are the definitions, `model` the references placed in model
    // space, and the two json fields the expected full and nested counts. `what` names the row
    // when a check fails.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<EntityKind>>> blocks;
        std::vector<EntityKind> model;
        json blocks_json;
        json nested_json;
    };
    // Worked rows: A as a 4 × 3 array gives 12, while a stored 0 × 0 still counts as one
    // reference. The self-holding A gives 1 in the space plus 15 nested, 16 in all. Three OUTER
    // cells with 2 × 5 INNER cells each give 30. In the anonymous row one X sits directly in *U1
    // and one in *U2; both are nested, though neither holder is listed.
    const Case cases[] = {
        {"byte order puts B before a",
         {{"a", {}}, {"B", {}}},
         {ref("a"), ref("B")},
         {{"B", 1}, {"a", 1}},
         json::object()},
        {"a reference finds its definition ignoring case",
         {{"Door", {}}},
         {ref("door")},
         {{"Door", 1}},
         json::object()},
        {"no definition: the stored name", {}, {ref("ghost")}, {{"ghost", 1}}, json::object()},
        {"arrays count once per cell",
         {{"A", {}}, {"B", {}}},
         {ref("A", 4, 3), ref("B", 0, 0)},
         {{"A", 12}, {"B", 1}},
         json::object()},
        {"a block holding itself stops 15 levels down",
         {{"A", {ref("A")}}},
         {ref("A")},
         {{"A", 16}},
         {{"A", 15}}},
        {"anonymous blocks are counted through, never listed",
         {{"*U1", {ref("X"), ref("*U2")}}, {"*U2", {ref("X")}}, {"X", {}}},
         {ref("*U1")},
         {{"X", 2}},
         {{"X", 2}}},
        {"an array of a block holding an array multiplies",
         {{"OUTER", {ref("INNER", 2, 5)}}, {"INNER", {}}},
         {ref("OUTER", 3, 1)},
         {{"INNER", 30}, {"OUTER", 3}},
         {{"INNER", 30}}},
    };
    for (const Case& c : cases) {
        Session s = session_with_bare();
        // Definitions go in exactly as listed, so *U1 and OUTER name blocks that are defined after
        // them. Their references still have to be counted under the right definition.
        for (const auto& [name, kinds] : c.blocks) define(s, name, kinds);
        for (const EntityKind& k : c.model) add(s, "0", k);
        const json r = count(s, json::object());
        // Both maps are compared whole, so a stray entry, such as an anonymous block that should
        // stay unlisted, fails the row as well as a wrong number.
        EXPECT_EQ(r["blocks"], c.blocks_json) << c.what;
        EXPECT_EQ(r["nested"], c.nested_json) << c.what;
    }
}

TEST(CountTotals, NoReferencesAndSaturatingCounts) {
    Session s = session_with_bare();
    // A line keeps model space from being empty, so this covers a drawing with objects but without
    // references.
    add(s, "0", line({0, 0}, {1, 1}));
    const json none = count(s, json::object());
    EXPECT_EQ(none["message"], "No block references in model space.");
    EXPECT_EQ(none["blocks"], json::object());
    EXPECT_EQ(none["total"], 0);
    EXPECT_EQ(none["truncated"], false);

    // (2^32 - 1)^2 cells fit in 64 bits; their nested contents and the sum
    // of two such arrays do not, and stay at the largest count.
    constexpr std::uint32_t kBig = std::numeric_limits<std::uint32_t>::max();
    // DOT sits in an array inside CELL, which is itself placed as an array, so its count
    // multiplies the two cell totals and goes far past 64 bits.
    define(s, "CELL", {ref("DOT", kBig, kBig)});
    define(s, "DOT", {});
    add(s, "0", ref("CELL", kBig, kBig));
    add(s, "0", ref("CELL", kBig, kBig));
    const json r = count(s, json::object());
    // One array gives (2^32 - 1)^2 = 2^64 - 2^33 + 1, which still fits. It is the second one,
    // added to the first, that reaches the limit.
    EXPECT_EQ(r["blocks"]["CELL"], kMax);
    EXPECT_EQ(r["blocks"]["DOT"], kMax);
    EXPECT_EQ(r["total"], kMax);
    EXPECT_EQ(cnt::sat_add(kMax - 1, 5), kMax);
    // 2^32 × 2^32 is 2^64, just one above the largest value. A plain product would wrap to 0, and
    // the block would seem to be absent.
    EXPECT_EQ(cnt::sat_mul(std::uint64_t{1} << 32, std::uint64_t{1} << 32), kMax);
    EXPECT_EQ(cnt::sat_mul(3, 4), 12u);
}

TEST(CountTotals, ASpentBudgetGivesPartialCountsAndSaysSo) {
    // B holds a thousand distinct empty blocks; A holds 5,000 references to
    // B. Each reference scanned inside A spends 1 + 1,000 of the budget, so
    // the expansion stops after 4,995 of them.
    Session s = session_with_bare();
    std::vector<EntityKind> leaves;
    for (int i = 0; i < 1000; ++i) {
        define(s, "C" + std::to_string(i), {});
        leaves.push_back(ref("C" + std::to_string(i)));
    }
    define(s, "B", leaves);
    // All 5,000 references stand inside A and only A is in model space, so each B counted here is
    // a nested one.
    define(s, "A", std::vector<EntityKind>(5000, ref("B")));
    add(s, "0", ref("A"));
    const json r = count(s, json::object());
    EXPECT_EQ(r["truncated"], true);
    // 4,995 × 1,001 = 4,999,995 units are spent by then, and a further reference would bring that
    // to 5,000,996. The five references left over are missing from the counts.
    EXPECT_EQ(r["blocks"]["B"], 4995);
    // The leaves agree with B: a reference that was scanned brings its whole contents with it, so
    // the partial counts still fit together.
    EXPECT_EQ(r["blocks"]["C0"], 4995);
    EXPECT_TRUE(
        r["message"].get<std::string>().ends_with("\n  (nesting too large: counts are partial)"));
    // The one-block form reports the flag but no extra line.
    const json one = count(s, {{"block", "B"}});
    EXPECT_EQ(one["truncated"], true);
    EXPECT_EQ(one["message"], "Block B: 4995 in model space (4995 nested).");
}

TEST(CountScope, SpacesLayoutsAndSelections) {
    Session s = doors_and_walls();
    const Handle paper_door = add(s, "0", ref("DOOR"), zendral_model::Space::paper("Layout1"));
    // The last model space handle is still the WALL, although the paper DOOR was added after it,
    // because that DOOR lies in the layout.
    const Handle model_wall = (*s.state())->drawing->model.handles().back();

    // `label` is the wording for the scope and is only looked for somewhere in the message, while
    // `blocks` must match exactly.
    struct Case {
        json args;
        std::string label;
        json blocks;
    };
    // The space argument is trimmed and matched without regard to case, yet the message shows the
    // layout's stored name: "layout1" becomes "layout Layout1". A null means the default. In the
    // selection row the WALL still brings its three BOLTs, since nesting applies to picked
    // references as well.
    const Case cases[] = {
        {json::object(), "model space", {{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}},
        {{{"space", " ALL "}}, "all spaces", {{"BOLT", 3}, {"DOOR", 3}, {"WALL", 1}}},
        {{{"space", "layout1"}}, "layout Layout1", {{"DOOR", 1}}},
        {{{"space", "Model"}}, "model space", {{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}},
        {{{"space", nullptr}}, "model space", {{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}},
        // Handles win over the space; a missing one is skipped.
        {{{"handles", {paper_door.hex(), "FFFFF", model_wall.hex()}}, {"space", "all"}},
         "the selection",
         {{"BOLT", 3}, {"DOOR", 1}, {"WALL", 1}}},
        {{{"handle", paper_door.hex()}}, "the selection", {{"DOOR", 1}}},
    };
    for (const Case& c : cases) {
        const json r = count(s, c.args);
        EXPECT_TRUE(r["message"].get<std::string>().find(c.label) != std::string::npos)
            << c.args.dump() << ": " << r["message"];
        EXPECT_EQ(r["blocks"], c.blocks) << c.args.dump();
    }
    // With all spaces the totals are merged, DOOR 2 + 1 = 3, but `spaces` keeps them apart by
    // layout name.
    const json split = count(s, {{"space", "all"}});
    EXPECT_EQ(split["spaces"], (json{{"Layout1", {{"DOOR", 1}}},
                                     {"Model", {{"BOLT", 3}, {"DOOR", 2}, {"WALL", 1}}}}));

    // COUNTLIST counts every space unless told otherwise.
    const json list = ok(cnt::run_countlist, s, nullptr);
    EXPECT_TRUE(list["message"].get<std::string>().starts_with("Block references in all spaces:"));
    EXPECT_EQ(list["spaces"], split["spaces"]);
    // An explicit "current" overrides COUNTLIST's wider default. Model space is current at this
    // point, so the result equals the first row.
    EXPECT_EQ(ok(cnt::run_countlist, s, {{"space", "current"}})["blocks"], cases[0].blocks);

    // The current space follows the layout tab, but working through one of
    // its viewports means model space.
    (*s.state_mut())->layout = "Layout1";
    EXPECT_TRUE(count(s, json::object())["message"].get<std::string>().starts_with(
        "Block references in layout Layout1:"));
    zendral_model::Viewport vp;
    vp.width = vp.height = 10;
    vp.viewHeight = 10;
    vp.id = 2;
    const Handle vph = add(s, "0", EntityKind{vp}, zendral_model::Space::paper("Layout1"));
    (*s.state_mut())->active_viewport = vph;
    // The layout tab is still Layout1 here; only the active viewport has changed, and it alone
    // turns the scope back to model space.
    EXPECT_TRUE(count(s, json::object())["message"].get<std::string>().starts_with(
        "Block references in model space:"));
}

TEST(CountErrors, ArgumentsThatCannotBeRead) {
    Session s = doors_and_walls();
    // A selection is set first so that the loop can show it outlives each refusal, also in the row
    // that asks for highlighting.
    s.set_selection({(*s.state())->drawing->model.handles().front()});
    const std::vector<Handle> before = s.selection();
    const std::pair<json, std::string> cases[] = {
        {{{"space", 5}},
         "invalid parameters for `count`: `space` must be current, model, all or a layout name, "
         "got 5"},
        {{{"space", " nowhere "}}, "invalid parameters for `count`: no layout named \"nowhere\""},
        {{{"object", true}, {"highlight", true}},
         "invalid parameters for `count`: `object`: true is not an object handle"},
        {{{"object", "zz"}},
         "invalid parameters for `count`: `object`: \"zz\" is not an object handle"},
        {{{"object", -3}}, "invalid parameters for `count`: `object`: -3 is not an object handle"},
        {{{"object", "1A2B3"}}, "invalid parameters for `count`: no object with handle 1A2B3"},
        {{{"handles", "2A"}}, "`handles` must be an array of object handles, got \"2A\""},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error(cnt::run_count, s, args), message) << args.dump();
        EXPECT_EQ(s.selection(), before);
    }
    // COUNTLIST names itself, except in the messages of the shape match.
    EXPECT_EQ(error(cnt::run_countlist, s, {{"space", false}}),
              "invalid parameters for `countlist`: `space` must be current, model, all or a layout "
              "name, got false");
    // A number is taken by its value and a string as hexadecimal digits. 99999 is 1869F in
    // hexadecimal, which is how the message writes it.
    EXPECT_EQ(error(cnt::run_countlist, s, {{"object", 99999}}),
              "invalid parameters for `count`: no object with handle 1869F");
    Session none = Session::empty();
    EXPECT_EQ(error(cnt::run_count, none, json::object()), "no active document");
    // The missing document is reported before the layout name is looked up, so this is not a
    // complaint about an unknown layout.
    EXPECT_EQ(error(cnt::run_count, none, {{"space", "Layout1"}}), "no active document");
}

TEST(CountBlock, OneBlockWithTheReferencesThatHoldIt) {
    Session s = doors_and_walls();
    const std::vector<Handle> model = (*s.state())->drawing->model.handles();
    // When both are given, `block` wins over `object`: model[0] is a DOOR, yet BOLT is counted.
    // The handles name the references in the space that lead to the block, so three BOLTs inside
    // one WALL give a single handle.
    const json r = count(s, {{"block", "bolt"}, {"object", model[0].hex()}});
    EXPECT_EQ(r, (json{{"block", "BOLT"},
                       {"count", 3},
                       {"nested", 3},
                       {"handles", {model[2].hex()}},
                       {"truncated", false},
                       {"message", "Block BOLT: 3 in model space (3 nested)."}}));
    EXPECT_EQ(count(s, {{"block", "DOOR"}})["message"], "Block DOOR: 2 in model space.");
    // A name without a definition is no error. It counts 0 and is shown as it was typed.
    EXPECT_EQ(count(s, {{"block", "none"}})["message"], "Block none: 0 in model space.");

    // Highlighting selects the holders; the totals leave the selection alone.
    s.set_selection({model[1]});
    count(s, {{"highlight", true}});
    EXPECT_EQ(s.selection(), (std::vector<Handle>{model[1]}));
    count(s, {{"block", "DOOR"}, {"highlight", true}});
    // The selection is replaced rather than extended, and it follows the order of the drawing.
    EXPECT_EQ(s.selection(), (std::vector<Handle>{model[0], model[1]}));
    // A picked block reference is counted as its block.
    const json picked = count(s, {{"object", model[2].value}});
    EXPECT_EQ(picked["block"], "WALL");
    EXPECT_EQ(picked["handles"], json::array({model[2].hex()}));
}

TEST(CountLike, ObjectsOfTheSameKindAndShape) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", circle({0, 0}, 2));
    // Differs from the first circle in layer and centre only. Neither is part of the shape, so the
    // two must count as alike.
    const Handle b = add(s, "Walls", circle({50, -7}, 2));
    add(s, "0", circle({0, 0}, 3));
    const Handle l1 = add(s, "0", line({0, 0}, {1, 0}));
    const Handle l2 = add(s, "0", line({4, 4}, {5, 4}));
    add(s, "0", line({0, 0}, {0, 1})); // the same line turned: not alike
    const Handle paper = add(s, "0", circle({9, 9}, 2), zendral_model::Space::paper("Layout1"));

    // The picked circle is counted along with its match, and the handles come in drawing order,
    // not with the picked one first.
    const json r = count(s, {{"object", b.hex()}, {"highlight", true}});
    EXPECT_EQ(r, (json{{"object", "Circle"},
                       {"count", 2},
                       {"handles", {a.hex(), b.hex()}},
                       {"message", "Circle: 2 like the selected one in model space."}}));
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a, b}));
    EXPECT_EQ(count(s, {{"object", l2.hex()}})["handles"], json::array({l1.hex(), l2.hex()}));
    // The picked object need not lie in the scope.
    EXPECT_EQ(count(s, {{"object", paper.hex()}})["count"], 2);
    // The paper circle lends only its shape to the count above. It is counted itself once the
    // scope takes in its layout: 2 + 1 = 3.
    EXPECT_EQ(count(s, {{"object", paper.hex()}, {"space", "all"}})["count"], 3);

    zendral_model::Unknown proxy;
    proxy.dxf_type = "ACAD_PROXY_ENTITY";
    const Handle p = add(s, "0", EntityKind{proxy});
    EXPECT_EQ(error(cnt::run_countlist, s, {{"object", p.hex()}}),
              "invalid parameters for `count`: a Proxy can't be counted by shape");
}

TEST(CountLike, ShapeKeysRoundToSixDecimals) {
    // Both radii become 1.000000 at six decimals, while the next check differs in the fifth
    // decimal and so must stay distinct.
    EXPECT_EQ(cnt::shape_key(circle({1, 1}, 1.0000001)), cnt::shape_key(circle({7, 3}, 0.9999999)));
    EXPECT_NE(cnt::shape_key(circle({1, 1}, 1.0)), cnt::shape_key(circle({1, 1}, 1.00001)));
    // A circle turned about any point is the same circle; a line is not.
    EntityKind turned = circle({2, 0}, 1.5);
    // Turning about the origin moves the centre away from (2, 0) and leaves the radius at 1.5. The
    // key must ignore the new centre and whatever tiny error the rotation adds.
    turned.transform(zendral_geom::Mat3::rotate(1.0));
    EXPECT_EQ(cnt::shape_key(turned), cnt::shape_key(circle({0, 0}, 1.5)));
    EXPECT_FALSE(cnt::shape_key(EntityKind{zendral_model::Unknown{}}).has_value());
    // The infinite number is in the centre, which does not affect the shape, but the object still
    // gets no key.
    EXPECT_FALSE(
        cnt::shape_key(circle({std::numeric_limits<double>::infinity(), 0}, 1)).has_value());

    // Each value tests one rule. 0.99999951 is 999999.51 millionths and rounds up to 1.0. The
    // integer 7 stays an integer, and text, booleans and null pass through. 1e308 times a million
    // no longer fits a double, and that entry comes out as null.
    json v = {{"a", 1.0000001},
              {"b", -0.0000001},
              {"c", {0.99999951, 7, "t", true, nullptr}},
              {"d", 1e308}};
    cnt::round(v, 0);
    EXPECT_EQ(v.dump(), R"({"a":1.0,"b":0.0,"c":[1.0,7,"t",true,null],"d":null})");
    // A negative zero equals 0.0 under ==, so the sign bit is tested directly. If it were kept,
    // values that round alike would print differently.
    EXPECT_FALSE(std::signbit(v["b"].get<double>()));
    json deep = 0.1234567;
    // The second argument is the nesting depth. At 65 the value is left unrounded, so very deep
    // data is not followed without end.
    cnt::round(deep, 65);
    EXPECT_EQ(deep.get<double>(), 0.1234567);
}

TEST(CountTyped, PromptAndEachAnswer) {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    define(s, "DOOR", {});
    define(s, "WALL", {ref("DOOR")});
    const Handle d1 = add(s, "0", ref("DOOR"));
    const Handle w = add(s, "0", ref("WALL"));
    const Handle c = add(s, "0", circle({0, 0}, 1));
    add(s, "0", circle({5, 5}, 1));
    add(s, "0", ref("DOOR"), zendral_model::Space::paper("Layout1"));
    (void)h.echoed();
    // Starts a new COUNT for each answer, checks its prompt and returns only the result lines. The
    // "Command:" lines are dropped so that the results can be compared whole.
    const auto answer = [&](const std::string& line) {
        EXPECT_TRUE(h.type("count").ok());
        EXPECT_EQ(h.prompt(), "COUNT Select object to count or [List/Spaces] <List>:");
        EXPECT_TRUE(h.type(line).ok()) << line;
        std::vector<std::string> lines = h.echoed();
        std::erase_if(lines, [](const std::string& l) { return l.starts_with("Command:"); });
        return lines;
    };
    // DOOR is 2 because one is placed directly and one sits in the WALL. The third lies in
    // Layout1, outside the current space.
    const std::vector<std::string> model = {
        "Block references in model space:", "  DOOR: 2 (1 nested)", "  WALL: 1", "  Total: 3"};
    // An empty answer takes the <List> default, so it must give the same lines as the keyword.
    EXPECT_EQ(answer(""), model);
    // "L" alone is the selection word Last at this prompt; the keyword in full.
    EXPECT_EQ(answer("list"), model);
    EXPECT_EQ(answer("s").front(), "Block references in all spaces:");
    EXPECT_FALSE(s.running.has_value());

    // Picks: one block reference, one other object, several objects.
    const auto pick = [&](std::vector<Handle> handles) {
        EXPECT_TRUE(h.type("count").ok());
        (void)h.echoed();
        EXPECT_TRUE(s.input(zendral_engine::Input{zendral_engine::Input::Selection{handles}}).ok());
        return h.echoed();
    };
    // Picking nothing is not an answer: the command prints nothing and keeps waiting, and a bare
    // point below does the same.
    EXPECT_TRUE(pick({}).empty());
    EXPECT_TRUE(s.running.has_value());
    EXPECT_TRUE(s.input(zendral_engine::Input{zendral_engine::Input::Point{{3, 3}}}).ok());
    EXPECT_TRUE(s.running.has_value());
    // The command is still waiting at its prompt, so it has to end here. Otherwise the "count"
    // typed by the next pick would arrive as an answer to that prompt.
    s.cancel();
    EXPECT_EQ(pick({d1}), (std::vector<std::string>{"Block DOOR: 2 in model space (1 nested)."}));
    // A typed pick highlights without being asked. The WALL is selected as well because it holds a
    // DOOR.
    EXPECT_EQ(s.selection(), (std::vector<Handle>{d1, w}));
    EXPECT_EQ(pick({c}),
              (std::vector<std::string>{"Circle: 2 like the selected one in model space."}));
    // Several objects become the scope themselves: only the picked DOOR counts, not the nested
    // one, and the circle is passed over.
    EXPECT_EQ(pick({d1, c}), (std::vector<std::string>{
                                 "Block references in the selection:", "  DOOR: 1", "  Total: 1"}));
    EXPECT_FALSE(s.running.has_value());

    // A pick that cannot be counted says why and asks again.
    const Handle proxy = add(s, "0", EntityKind{zendral_model::Unknown{}});
    const std::vector<Handle> selected = s.selection();
    const std::vector<std::string> refused = pick({proxy});
    // Must stop the test when nothing was echoed, since back() on an empty vector is undefined.
    ASSERT_FALSE(refused.empty());
    // The typed form shows the reason after the command name, without the "invalid parameters"
    // wording that direct calls return.
    EXPECT_EQ(refused.back(), "COUNT: a Proxy can't be counted by shape");
    EXPECT_TRUE(s.running.has_value());
    EXPECT_EQ(s.selection(), selected);
}

// --- The shared corpus ---

std::optional<Session> open_corpus(const std::string& name) {
    const auto drawing = zendral_io::test::read_file(zendral_io::test::corpus_dir() / name);
    if (!drawing) return std::nullopt;
    Session s = Session::empty();
    s.open_drawing(*drawing, name, std::nullopt);
    return s;
}

TEST(CountCorpus, HostileNestingIsCountedExactlyOrBounded) {
    struct Case {
        const char* file;
        json blocks;
        json nested;
    };
    // In the fan-out of five, C0 stands at the even levels as 1 + 5 + ... + 5^7 = 97656, and C1 at
    // the odd ones as 5 + 25 + ... + 5^8 = 488280. The ring of two shares its 16 levels evenly, 8
    // each. Nested counts leave out only the one reference placed in the space.
    const Case cases[] = {
        {"hostile/fanout_100x5.dxf",
         {{"L0", 1}, {"L1", 100}, {"L2", 10000}, {"L3", 1000000}, {"L4", 100000000}},
         {{"L1", 100}, {"L2", 10000}, {"L3", 1000000}, {"L4", 100000000}}},
        // Five C1 in C0 and one C0 in C1: the powers of five, 15 levels down.
        {"hostile/cycle_fanout5.dxf",
         {{"C0", 97656}, {"C1", 488280}},
         {{"C0", 97655}, {"C1", 488280}}},
        {"hostile/cycle_2.dxf", {{"C0", 8}, {"C1", 8}}, {{"C0", 7}, {"C1", 8}}},
        {"hostile/self_insert_plain.dxf", {{"SELF", 16}}, {{"SELF", 15}}},
        {"hostile/minsert_nested.dxf",
         {{"M1", 1000000000000}, {"M2", 1000000}},
         {{"M1", 1000000000000}}},
    };
    for (const Case& c : cases) {
        std::optional<Session> s = open_corpus(c.file);
        if (!s) GTEST_SKIP() << "no corpus at " << zendral_io::test::corpus_dir();
        const json r = count(*s, json::object());
        EXPECT_EQ(r["blocks"], c.blocks) << c.file;
        EXPECT_EQ(r["nested"], c.nested) << c.file;
        // Even a hundred million references must not use up the budget, so these counts are exact
        // and not cut short.
        EXPECT_EQ(r["truncated"], false) << c.file;
    }
    // An array of 32767 × 32767 cells counts each cell the drawing keeps.
    std::optional<Session> grid = open_corpus("hostile/minsert_32767x32767.dxf");
    // The loop above has already shown that the corpus is there, so a missing file is now a
    // failure and no longer a reason to skip.
    ASSERT_TRUE(grid);
    // The expected number comes from the array as loaded, because the drawing may keep fewer cells
    // than the file states.
    const auto& cells =
        *(**(*grid->state())->drawing->model.begin()).kind.get<zendral_model::Insert>();
    // Guards the next check: with a single cell left, it would pass even if arrays were not
    // multiplied. The product is taken in 64 bits so that it cannot wrap.
    EXPECT_GT(std::uint64_t{cells.cols} * cells.rows, 1u);
    EXPECT_EQ(count(*grid, json::object())["blocks"],
              (json{{"M", std::uint64_t{cells.cols} * cells.rows}}));

    // Fifty blocks in a ring: followed 15 levels, C16 and later are not reached.
    std::optional<Session> ring = open_corpus("hostile/cycle_50.dxf");
    ASSERT_TRUE(ring);
    const json r = count(*ring, json::object());
    // The reference in the space plus 15 levels below it makes 16, one for each of C0 to C15.
    EXPECT_EQ(r["total"], 16);
    EXPECT_TRUE(r["blocks"].contains("C15"));
    EXPECT_FALSE(r["blocks"].contains("C16"));
}

TEST(CountCorpus, TheSampleDrawingsBlocks) {
    std::optional<Session> s = open_corpus("sample_AC1018_ascii.dxf");
    if (!s) GTEST_SKIP() << "no corpus at " << zendral_io::test::corpus_dir();
    // Two anonymous references (dynamic block variants) are counted through
    // but never listed.
    const json r = count(*s, json::object());
    EXPECT_EQ(r["message"], "Block references in model space:\n  MyBlock: 1\n  my_block: 1\n"
                            "  my_block_v2: 2\n  Total: 4");
    // Ignoring case finds MyBlock alone. The underscore still counts, so my_block is a different
    // name and adds no handle.
    const json one = count(*s, {{"block", "MYBLOCK"}, {"highlight", true}});
    EXPECT_EQ(one["block"], "MyBlock");
    EXPECT_EQ(one["handles"].size(), 1u);
    EXPECT_EQ(s->selection().size(), 1u);
    // The layouts hold no references.
    EXPECT_EQ(ok(cnt::run_countlist, *s, nullptr)["spaces"], (json{{"Model", r["blocks"]}}));
}

} // namespace
