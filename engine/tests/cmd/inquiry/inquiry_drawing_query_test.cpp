// drawing.inspect and the entity summary.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::DocState;
using zendral_engine::Session;
namespace iq = zendral_engine::cmd::inquiry;

// Checks the reply of the drawing query and the summary it gives for an entity. Nearly every test
// builds its own session with the fixture, changes the drawing or the document state around it,
// and runs the query directly through the fixture's `ok` or `error`, so a failure points at the
// query and not at the command channel. One test goes through `Session::execute` instead, to show
// that the full path leaves the document as it was. The cases fall into reply content, the bounds
// on entities, vertices and bytes, and state such as layout, undo, saved version and view.
const auto inspect = &iq::run_inspect;

// The reference reaches straight into the session, so tests can set fields that have no command
// here. It needs an open drawing, which `session_with_bare` provides; the test on an empty session
// must not call it.
DocState& doc(Session& s) {
    return s.docs[s.current];
}

// The whole reply is compared, so a key that is added, lost or renamed fails here first. It also
// fixes what stands for nothing: `extents`, `path` and `blockEditor` are null, while lists and
// counts are present but empty.
TEST(InquiryInspect, AnEmptyDrawing) {
    Session s = session_with_bare();
    const json expected = json::parse(R"({
        "blockEditor": null,
        "blocks": [],
        "counts": {},
        "currentLayer": "0",
        "dimStyles": ["Standard"],
        "dirty": false,
        "entities": [],
        "entityCount": 0,
        "extents": null,
        "layers": [
            {"color": "White", "frozen": false, "linetype": "Continuous", "locked": false,
             "name": "0", "on": true},
            {"color": "White", "frozen": false, "linetype": "Continuous", "locked": false,
             "name": "Defpoints", "on": true}],
        "layouts": ["Layout1", "Layout2"],
        "linetypes": ["ByBlock", "ByLayer", "Continuous"],
        "path": null,
        "selection": [],
        "skipped": {"count": 0, "sections": {}},
        "space": "Model",
        "textStyles": ["Standard"],
        "title": "Plan",
        "undo": [],
        "view": {"center": [6.0, 4.5], "height": 10.0}
    })");
    EXPECT_EQ(ok(inspect, s, json::object()), expected);
}

TEST(InquiryInspect, ADrawingWithContent) {
    Session s = session_with_bare();
    doc(s).path = "/plans/plan.dxf";
    const Handle wall = add(s, "Walls", line({0, 0}, {10, 0}));
    zendral_model::Common red;
    red.layer = "0";
    red.color = zendral_color::Color::Index{1};
    red.transparency = zendral_model::Transparency::of_percent(40);
    // Added through the drawing itself because the fixture's `add` sets only the layer, and this
    // circle also needs a color and a transparency.
    const Handle ring = *(*s.doc_mut())->add(zendral_model::Space::model(), red, circle({5, 5}, 2));
    add(s, "Notes", text("Hello", {1, 8}));
    add(s, "0", line({0, 0}, {1, 1}), zendral_model::Space::paper("Layout1"));

    // Taken after the last `add`, so the edits below and the later reads of `extents` and `entity`
    // work on the drawing that the query sees.
    zendral_model::Drawing& d = **s.doc_mut();
    // Block names differ by case, so "Door" and "door" are two blocks. The reply leaves out the
    // anonymous "*U1" and sorts by character code, which puts "Zeta" before "door".
    for (const char* name : {"Door", "*U1", "door", "Zeta"})
        d.blocks[name] = std::make_shared<zendral_model::Block>();
    d.header.set("CLAYER", zendral_model::HVal::Str{"Walls"});
    d.layers[0].frozen = true;
    d.layers[0].locked = true;
    // The two counts cannot be summed in 64 bits: 3 plus the maximum would wrap round to 2. The
    // expected total is the maximum itself, so the sum has to stop there.
    d.dropped_records = {{"ENTITIES", 3},
                         {"(no section)", std::numeric_limits<std::uint64_t>::max()}};
    // The circle is named first although it was added second, so the check on `selection` shows
    // that the order of selecting is kept, not the drawing order.
    s.set_selection({ring, wall});

    const json r = ok(inspect, s, {{"limit", 2}});
    EXPECT_EQ(r["blocks"], json({"Door", "Zeta", "door"}));
    // The limit of 2 cuts the entity list but not the counts: the text is third in model space and
    // is still counted.
    EXPECT_EQ(r["counts"], json({{"Circle", 1}, {"Line", 1}, {"Text", 1}}));
    // Covers all spaces: three entities in model space and the line on Layout1, which `counts`
    // leaves out.
    EXPECT_EQ(r["entityCount"], 4);
    EXPECT_EQ(r["currentLayer"], "Walls");
    EXPECT_EQ(r["path"], "/plans/plan.dxf");
    EXPECT_EQ(r["dirty"], true);
    EXPECT_EQ(r["selection"], json({ring.hex(), wall.hex()}));
    EXPECT_EQ(r["skipped"]["count"], std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(r["skipped"]["sections"],
              json({{"(no section)", std::numeric_limits<std::uint64_t>::max()}, {"ENTITIES", 3}}));
    EXPECT_EQ(r["layers"][0], json({{"color", "White"},
                                    {"frozen", true},
                                    {"linetype", "Continuous"},
                                    {"locked", true},
                                    {"name", "0"},
                                    {"on", true}}));
    // Using an unknown layer name in `add` created the layer. "Notes" comes after "Walls", so the
    // list follows the order of creation and not the alphabet.
    EXPECT_EQ(r["layers"].back()["name"], "Notes");

    // The expected box comes from the drawing's own model space extents, so this checks which
    // space is asked and how the corners are written, not the box arithmetic.
    const zendral_geom::Bounds2 box = d.extents(zendral_model::Space::model());
    EXPECT_EQ(r["extents"], json({{box.min.x, box.min.y}, {box.max.x, box.max.y}}));

    ASSERT_EQ(r["entities"].size(), 2u);
    EXPECT_EQ(r["entities"][0]["handle"], wall.hex());
    const zendral_model::Entity& circle_entity = **d.entity(ring);
    // An exact comparison, so an uncut summary must carry no `truncated` key. Color index 1 is
    // written by its name, and a transparency given in percent as a plain number.
    EXPECT_EQ(r["entities"][1], json({{"color", "Red"},
                                      {"geometry", zendral_model::to_json_value(circle_entity.kind)},
                                      {"handle", ring.hex()},
                                      {"layer", "0"},
                                      {"transparency", 40},
                                      {"type", "Circle"}}));
}

// Calls the summary on a loose entity, with no session or drawing behind it. 418 is 1 * 256 + 10 *
// 16 + 2, which gives 1A2 and has a letter to show the case. Transparency by block is a word here,
// not a number.
TEST(InquiryInspect, EntitySummaryWritesHandlesInUpperCaseHex) {
    zendral_model::Entity e;
    e.handle = Handle{418};
    e.common.layer = "Walls";
    e.common.color = zendral_color::Color::ByBlock{};
    e.common.transparency = zendral_model::Transparency::by_block();
    e.kind = text("x", {0, 0});
    const json summary = iq::entity_summary(e);
    EXPECT_EQ(summary["handle"], "1A2");
    EXPECT_EQ(summary["color"], "ByBlock");
    EXPECT_EQ(summary["transparency"], "ByBlock");
    EXPECT_EQ(summary["type"], "Text");
    EXPECT_EQ(summary["geometry"]["type"], "text");
}

TEST(InquiryInspect, OnlyAWholeNumberLimitIsTaken) {
    Session s = session_with_bare();
    // Seven lines are more than the 5 asked for below and fewer than the default limit, so a
    // result of 7 means that the argument was ignored.
    for (int i = 0; i < 7; ++i) add(s, "0", line({0, double(i)}, {1, double(i)}));
    struct Case {
        json args;
        std::size_t returned;
    };
    // A limit of the wrong kind is passed over without an error, and arguments that are no object
    // count as none. 5.0 is ignored too, because JSON holds it as a floating point number. The
    // `entities` query differs: it refuses such limits.
    const Case cases[] = {
        {{{"limit", 0}}, 0},       {{{"limit", 5}}, 5},
        {{{"limit", -1}}, 7},      {{{"limit", 2.5}}, 7},
        {{{"limit", 5.0}}, 7},     {{{"limit", "5"}}, 7},
        {{{"limit", nullptr}}, 7}, {json::array({1, 2}), 7},
        {json("limit"), 7},        {json(), 7},
    };
    for (const Case& c : cases) {
        const json r = ok(inspect, s, c.args);
        EXPECT_EQ(r["entities"].size(), c.returned) << c.args.dump();
    }
}

// The x of each vertex is its index and y alternates between 0 and 1, so a test can tell from a
// vertex alone which one it is.
EntityKind polyline_of(std::size_t vertices) {
    zendral_model::LwPolyline pl;
    for (std::size_t i = 0; i < vertices; ++i)
        pl.vertices.push_back(zendral_geom::PolyVertex::make({double(i), double(i % 2)}));
    return EntityKind{std::move(pl)};
}

// The limit bounds the summaries, and the elements of the lists in their
// geometry to 100 for each on average: a summary whose lists are cut says
// so, and the list ends with it.
TEST(InquiryInspect, TheLimitBoundsTheVerticesToo) {
    Session s = session_with_bare();
    // The polyline stands between two lines, so a limit of 2 ends the list at it and a limit of 3
    // has to go on past it.
    add(s, "0", line({0, 0}, {1, 0}));
    add(s, "0", polyline_of(250));
    add(s, "0", line({0, 1}, {1, 1}));
    struct Case {
        std::uint64_t limit;
        std::vector<std::size_t> vertices; // of each summary; none for a line
        bool truncated;                    // the last summary's geometry was cut
    };
    // A limit of 2 allows 2 * 100 = 200 elements, so the 250 vertices are cut to 200. A limit of 3
    // allows 300, and the polyline is whole although it alone holds more than 100: the allowance
    // is shared, not fixed for each entity.
    const Case cases[] = {
        {0, {}, false},       {1, {0}, false},          {2, {0, 200}, true},
        {3, {0, 250, 0}, false}, {200, {0, 250, 0}, false},
    };
    for (const Case& c : cases) {
        const json r = ok(inspect, s, {{"limit", c.limit}});
        const json& list = r["entities"];
        ASSERT_EQ(list.size(), c.vertices.size()) << c.limit;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& g = list[i]["geometry"];
            EXPECT_EQ(g.contains("vertices") ? g["vertices"].size() : 0u, c.vertices[i])
                << c.limit << " #" << i;
            // An absent `truncated` key reads as false, so summaries before the last one must not
            // claim a cut either.
            const bool last = i + 1 == list.size();
            EXPECT_EQ(list[i].value("truncated", false), last && c.truncated) << c.limit;
        }
    }
}

// One polyline of a million vertices answers with the first 20,000 of them
// (100 for each of the 200 summaries the limit allows), in their order, with
// the rest of the record intact.
TEST(InquiryInspect, AHugePolylineAnswersWithinTheLimit) {
    Session s = session_with_bare();
    const Handle big = add(s, "0", polyline_of(1'000'000));
    const json r = ok(inspect, s, json::object());
    ASSERT_EQ(r["entities"].size(), 1u);
    const json& summary = r["entities"][0];
    EXPECT_EQ(summary["handle"], big.hex());
    EXPECT_EQ(summary["truncated"], true);
    const json& vertices = summary["geometry"]["vertices"];
    ASSERT_EQ(vertices.size(), 20'000u);
    // The step is odd, so the samples alternate between even and odd indexes and both values of y
    // are checked without comparing all 20,000 vertices.
    for (std::size_t i = 0; i < vertices.size(); i += 997) {
        EXPECT_EQ(vertices[i]["p"]["x"], double(i));
        EXPECT_EQ(vertices[i]["p"]["y"], double(i % 2));
    }
    EXPECT_EQ(summary["geometry"]["closed"], false);
    EXPECT_EQ(r["counts"], json({{"Polyline", 1}}));
    // The cut has to keep the text of the reply small as well, here below 2 MiB.
    EXPECT_LT(r.dump().size(), 2u * 1024u * 1024u);
}

// A reply is measured as it is built: one that would pass the longest reply
// line is refused, naming the limit and the parameter to lower, whatever the
// limit asked for; one that fits is the same reply the channel's bound gives.
TEST(InquiryInspect, AReplyLongerThanTheLineIsRefusedAsItIsBuilt) {
    Session s = session_with_bare();
    for (int i = 0; i < 300; ++i) add(s, "Walls", line({0, double(i)}, {10, double(i)}));
    // All 300 lines come back, more than the default limit of 200, so a large limit is honored as
    // given. The length of this reply is the yardstick for the bounds below.
    const json whole = ok(inspect, s, {{"limit", 1'000'000'000}});
    ASSERT_EQ(whole["entities"].size(), 300u);
    const std::size_t size = whole.dump().size();

    // Wraps the bounded variant as a runner taking a session and arguments, the form that `ok` and
    // `error` call.
    const auto within = [](std::size_t bytes) {
        return [bytes](Session& session, const json& args) { return iq::inspect_within(session, args, bytes); };
    };
    const auto refusal = [](std::size_t bytes) {
        return "invalid parameters for `drawing.inspect`: the reply would be longer than the line limit of " +
               std::to_string(bytes) + " bytes; ask for fewer entities with `limit`";
    };
    // The bound is inclusive: a reply of exactly `size` bytes passes unchanged, and one byte less
    // is refused in the loop below.
    EXPECT_EQ(ok(within(size), s, {{"limit", 1'000'000'000}}), whole);
    for (const std::size_t bytes : {size - 1, size / 2, std::size_t{100}})
        EXPECT_EQ(error(within(bytes), s, {{"limit", 1'000'000'000}}), refusal(bytes)) << bytes;
    // Fewer entities fit; without entities the list is not measured.
    EXPECT_EQ(ok(within(size / 2), s, {{"limit", 10}})["entities"].size(), 10u);
    // The same 100 bytes refused the full reply above.
    EXPECT_FALSE(ok(within(100), s, {{"entities", false}}).contains("entities"));
}

// Just the JSON value false drops the list. Values that many languages treat as false, such as 0
// and null, keep it, and so does the word "no".
TEST(InquiryInspect, EntitiesAreLeftOutOnlyForFalse) {
    Session s = session_with_bare();
    add(s, "0", line({0, 0}, {1, 0}));
    EXPECT_FALSE(ok(inspect, s, {{"entities", false}}).contains("entities"));
    for (const json& v : {json(true), json(0), json(nullptr), json("no")}) {
        const json r = ok(inspect, s, {{"entities", v}});
        ASSERT_TRUE(r.contains("entities")) << v.dump();
        EXPECT_EQ(r["entities"].size(), 1u);
    }
}

TEST(InquiryInspect, ALayoutCoversItsPaperSpaceOnly) {
    Session s = session_with_bare();
    add(s, "0", line({0, 0}, {1, 0}));
    add(s, "0", circle({0, 0}, 1));
    const Handle paper = add(s, "0", circle({3, 3}, 1), zendral_model::Space::paper("Layout1"));
    // The layout name selects the space that is queried. From here on the two model space entities
    // appear in `entityCount` alone.
    doc(s).layout = "Layout1";

    const json r = ok(inspect, s, json::object());
    EXPECT_EQ(r["space"], "Layout1");
    EXPECT_EQ(r["counts"], json({{"Circle", 1}}));
    EXPECT_EQ(r["entityCount"], 3);
    ASSERT_EQ(r["entities"].size(), 1u);
    EXPECT_EQ(r["entities"][0]["handle"], paper.hex());
    // The circle around (3, 3) with radius 1 reaches from 2 to 4 on both axes; the model space
    // circle would have pulled the box to -1.
    EXPECT_EQ(r["extents"], json({{2.0, 2.0}, {4.0, 4.0}}));

    // A layout name that matches nothing, not even in another letter case.
    doc(s).layout = "layout1";
    // An unknown layout is no error. The name is echoed, the `entities` key is missing instead of
    // empty, and the total of 3 still stands.
    const json ghost = ok(inspect, s, json::object());
    EXPECT_EQ(ghost["space"], "layout1");
    EXPECT_EQ(ghost["counts"], json::object());
    EXPECT_FALSE(ghost.contains("entities"));
    EXPECT_EQ(ghost["extents"], nullptr);
    EXPECT_EQ(ghost["entityCount"], 3);
}

TEST(InquiryInspect, UndoListsTheTwentyNewestSteps) {
    Session s = session_with_bare();
    // Steps are pushed from 1 to 25, so step 25 is the newest. Twenty entries counted back from
    // there end at step 6, and steps 1 to 5 fall off.
    for (int i = 1; i <= 25; ++i)
        doc(s).push_undo({"Step " + std::to_string(i), {}, doc(s).drawing});
    const json r = ok(inspect, s, json::object());
    ASSERT_EQ(r["undo"].size(), 20u);
    EXPECT_EQ(r["undo"].front(), "Step 25");
    EXPECT_EQ(r["undo"].back(), "Step 6");
}

TEST(InquiryInspect, DirtyFollowsTheSavedVersion) {
    Session s = session_with_bare();
    EXPECT_EQ(ok(inspect, s, json::object())["dirty"], false);
    add(s, "0", line({0, 0}, {1, 0}));
    EXPECT_EQ(ok(inspect, s, json::object())["dirty"], true);
    // After this the current drawing and the saved one agree again, and that alone clears the
    // flag; no separate marker is reset.
    doc(s).saved = doc(s).drawing; // as a save leaves it
    EXPECT_EQ(ok(inspect, s, json::object())["dirty"], false);

    // The block editor: the host kept for the return is saved, the editing
    // drawing is still as it opened.
    DocState host = doc(s);
    // The session now holds the block's name, a copy of the host made beforehand, and the drawing
    // as the editor opened it. The line added further down changes the edited drawing while the
    // host copy stays saved, and the flag must turn true all the same.
    doc(s).block_edit.emplace("Door", host, doc(s).drawing);
    json r = ok(inspect, s, json::object());
    EXPECT_EQ(r["blockEditor"], "Door");
    EXPECT_EQ(r["dirty"], false);
    add(s, "0", line({0, 0}, {2, 0}));
    EXPECT_EQ(ok(inspect, s, json::object())["dirty"], true);
}

TEST(InquiryInspect, TheViewOfTheCurrentSpace) {
    Session s = session_with_bare();
    EXPECT_EQ(ok(inspect, s, json::object())["view"],
              json({{"center", {6.0, 4.5}}, {"height", 10.0}}));
    // The view must be accepted before the reply is compared, or the second check would just see
    // the default view again.
    ASSERT_TRUE(doc(s).store_view({{1.5, -2.0}, 3.0}));
    EXPECT_EQ(ok(inspect, s, json::object())["view"],
              json({{"center", {1.5, -2.0}}, {"height", 3.0}}));
}

TEST(InquiryInspect, TheQueryChangesNothing) {
    Session s = session_with_bare();
    const Handle h = add(s, "0", line({0, 0}, {1, 0}));
    s.set_selection({h});
    doc(s).push_undo({"Line", {}, doc(s).drawing});
    // Both the drawing and its revision are kept for comparison, so a query that edits, or that
    // merely counts up the revision, is caught.
    const auto drawing = doc(s).drawing;
    const auto revision = doc(s).revision;

    // Run by its command name through the session, because the session could add an undo step or
    // touch the selection around a command even if the runner itself does not.
    auto r = s.execute("drawing.inspect", json::object());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(doc(s).drawing, drawing);
    EXPECT_EQ(doc(s).revision, revision);
    EXPECT_EQ(doc(s).selection, std::vector<Handle>{h});
    EXPECT_EQ(doc(s).undo.size(), 1u);
}

// A session without documents gives an error text, not an empty reply.
TEST(InquiryInspect, NeedsADrawing) {
    Session s = Session::empty();
    EXPECT_EQ(error(inspect, s, json::object()), "no active document");
}

} // namespace
