// The paged queries `entities` and `texts`.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Session;
namespace iq = zendral_engine::cmd::inquiry;

// Checks the two paged queries, one over entities and one over readable text, by filters, page
// bounds and error texts. A test fills a fresh session, runs a query through the fixture and
// compares the handles found, in drawing order, with those returned when the entities were added.
// Most tests are tables of arguments and expected results that share one session, which works
// because the queries leave the drawing alone. Both queries cover the space of the current layout
// and report the full number of matches beside the page. They differ in how they compare letters
// outside ASCII in layer names.
const auto entities = &iq::run_entities;
const auto texts = &iq::run_texts;

// Copies the strings out in page order. Callers often pass part of a temporary reply, which is
// gone at the end of the statement, so nothing returned may refer to it. Each element must have a
// `handle`.
std::vector<std::string> handles_of(const json& page) {
    std::vector<std::string> out;
    for (const json& e : page) out.push_back(e["handle"].get<std::string>());
    return out;
}

// The block name need not exist in the drawing: the tests insert "Door" without defining it.
EntityKind insert(std::string block, Vec2 at) {
    zendral_model::Insert ins;
    ins.block = std::move(block);
    ins.insert = {at.x, at.y, 0};
    return EntityKind{zendral_model::Boxed<zendral_model::Insert>(std::move(ins))};
}

EntityKind polyline(std::vector<Vec2> points) {
    zendral_model::LwPolyline pl;
    for (Vec2 p : points) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return EntityKind{std::move(pl)};
}

// --- entities ---

TEST(InquiryEntities, KindsByDisplayNameOrDxfName) {
    Session s = session_with_bare();
    const Handle pl = add(s, "0", polyline({{0, 0}, {1, 1}}));
    // An open 3D polyline, there to share a name with the flat one: both answer to "polyline", by
    // different routes.
    const Handle pl3 =
        add(s, "0", EntityKind{zendral_model::Polyline3d{{{0, 0, 0}, {2, 2, 1}}, false}});
    const Handle door = add(s, "0", insert("Door", {5, 5}));
    // A kind the model does not know keeps its DXF name, here WIDGET, and can be found by it.
    const Handle proxy = add(s, "0", EntityKind{zendral_model::Unknown{"WIDGET", {}}});
    add(s, "0", line({0, 0}, {1, 0}));

    struct Case {
        const char* type;
        std::vector<std::string> found;
    };
    // A type matches by display name or DXF name, in either letter case. "polyline" finds the flat
    // one by display name and the 3D one by its DXF name POLYLINE, while "lwpolyline" fits the
    // flat one alone. An empty string is a filter that matches nothing, unlike an absent one.
    const Case cases[] = {
        {"insert", {door.hex()}},
        {"Block Reference", {door.hex()}},
        {"BLOCK reference", {door.hex()}},
        {"lwpolyline", {pl.hex()}},
        {"polyline", {pl.hex(), pl3.hex()}},
        {"3D Polyline", {pl3.hex()}},
        {"widget", {proxy.hex()}},
        {"Proxy", {proxy.hex()}},
        {"circle", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const json r = ok(entities, s, {{"type", c.type}});
        EXPECT_EQ(handles_of(r["entities"]), c.found) << c.type;
        // No limit is given and the matches are few, so the count and the page must agree.
        EXPECT_EQ(r["count"], c.found.size()) << c.type;
    }
}

TEST(InquiryEntities, LayersIgnoreAsciiCaseOnly) {
    Session s = session_with_bare();
    const Handle walls = add(s, "Walls", line({0, 0}, {1, 0}));
    const Handle umlaut = add(s, "Äußere", line({0, 0}, {1, 0}));
    EXPECT_EQ(handles_of(ok(entities, s, {{"layer", "WALLS"}})["entities"]),
              std::vector<std::string>{walls.hex()});
    // The letter ß is not taken as SS.
    EXPECT_EQ(ok(entities, s, {{"layer", "äUSSERE"}})["count"], 0);
    // Here just the first letter is wrong: ä and Ä lie outside ASCII and are not folded together.
    EXPECT_EQ(ok(entities, s, {{"layer", "äUßERE"}})["count"], 0);
    // Succeeds because the letters that differ from the layer's name, u, e and r, are all ASCII.
    EXPECT_EQ(handles_of(ok(entities, s, {{"layer", "ÄUßERE"}})["entities"]),
              std::vector<std::string>{umlaut.hex()});
}

TEST(InquiryEntities, WindowsAndCrossing) {
    Session s = session_with_bare();
    const Handle inside = add(s, "0", line({1, 1}, {4, 4}));
    // Starts inside the window and leaves it at x = 10, so it is found by crossing but not by a
    // window that must hold the whole entity.
    const Handle leaving = add(s, "0", line({5, 5}, {20, 5}));
    add(s, "0", line({30, 30}, {40, 40}));
    const Handle around = add(s, "0", circle({5, 5}, 100)); // the window lies within it
    // A construction line without ends along y = 2. It passes through the window although its base
    // point at x = -50 is far outside, and it can never lie wholly within one.
    const Handle ray = add(s, "0", EntityKind{zendral_model::XLine{{{-50, 2, 0}, {1, 0, 0}}}});

    struct Case {
        json args;
        std::vector<std::string> found;
    };
    // Without `crossing` the query counts entities that merely touch the window. The corners may
    // come in either order and as "x,y" strings. A null window does not filter, so even the
    // distant line appears; it was added third, and handles start at hex 100 here, which makes it
    // 102.
    const Case cases[] = {
        {{{"window", {{0, 0}, {10, 10}}}}, {inside.hex(), leaving.hex(), ray.hex()}},
        {{{"window", {{10, 10}, {0, 0}}}}, {inside.hex(), leaving.hex(), ray.hex()}},
        {{{"window", {{0, 10}, {10, 0}}}, {"crossing", true}},
         {inside.hex(), leaving.hex(), ray.hex()}},
        {{{"window", {{0, 0}, {10, 10}}}, {"crossing", false}}, {inside.hex()}},
        {{{"window", {"0,0", "10,10"}}, {"crossing", false}}, {inside.hex()}},
        {{{"window", nullptr}}, {inside.hex(), leaving.hex(), "102", around.hex(), ray.hex()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handles_of(ok(entities, s, c.args)["entities"]), c.found) << c.args.dump();
}

TEST(InquiryEntities, CrossingWindowsInsideTextsAndFills) {
    Session s = session_with_bare();
    const Handle label = add(s, "0", text("A long label", {0, 0}, 10));
    zendral_model::Solid solid;
    // The corners run in a zigzag, with the third above the first, so the filled area is the full
    // square from 100 to 200.
    solid.corners = {Vec3{100, 0, 0}, Vec3{200, 0, 0}, Vec3{100, 100, 0}, Vec3{200, 100, 0}};
    const Handle fill = add(s, "0", EntityKind{solid});
    zendral_model::Trace trace;
    trace.corners = {Vec3{300, 0, 0}, Vec3{400, 0, 0}, Vec3{300, 100, 0}, Vec3{400, 100, 0}};
    const Handle band = add(s, "0", EntityKind{trace});
    add(s, "0", circle({500, 50}, 40));

    struct Case {
        json window;
        std::vector<std::string> crossing;
    };
    // The windows for the solid and the trace lie in the middle, away from every edge, and hit
    // just because the inside is filled. The circle has no filling: its outline is 40 from the
    // center, while the window reaches about 7.
    const Case cases[] = {
        {{{1, 1}, {2, 2}}, {label.hex()}},
        {{{140, 40}, {160, 60}}, {fill.hex()}},
        {{{340, 40}, {360, 60}}, {band.hex()}},
        // Inside the circle's box but touching no part of its outline.
        {{{495, 45}, {505, 55}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handles_of(ok(entities, s, {{"window", c.window}})["entities"]), c.crossing)
            << c.window.dump();
        // None of the entities fits into these small windows, so asking for full containment must
        // find nothing, even where crossing finds one.
        EXPECT_EQ(ok(entities, s, {{"window", c.window}, {"crossing", false}})["count"], 0)
            << c.window.dump();
    }
}

TEST(InquiryEntities, PagesOfMatches) {
    Session s = session_with_bare();
    // The lines come first and take the handles 256 to 285, which the check on the first entry of
    // the page relies on.
    for (int i = 0; i < 30; ++i) add(s, "0", line({0, double(i)}, {1, double(i)}));
    add(s, "0", circle({0, 0}, 1));

    // Of 30 matches, 25 are skipped and 5 remain, fewer than the limit of 10. `count` tells all
    // matches and `returned` the size of the page.
    json r = ok(entities, s, {{"type", "line"}, {"offset", 25}, {"limit", 10}});
    EXPECT_EQ(r["count"], 30);
    EXPECT_EQ(r["returned"], 5);
    EXPECT_EQ(r["offset"], 25);
    EXPECT_EQ(r["entities"].size(), 5u);
    // The entry at offset 25 is the line with handle 256 + 25, and it has the same form as a
    // summary from `drawing.inspect`.
    EXPECT_EQ(r["entities"][0],
              iq::entity_summary(**(*s.state())->drawing->entity(Handle{256 + 25})));

    // An offset past the end is not an error: the page is empty and the count is still right.
    r = ok(entities, s, {{"type", "line"}, {"offset", 40}});
    EXPECT_EQ(r["count"], 30);
    EXPECT_EQ(r["returned"], 0);
    EXPECT_EQ(r["entities"], json::array());

    // With a limit of 0 a caller can learn the number of matches without receiving them.
    r = ok(entities, s, {{"limit", 0}});
    EXPECT_EQ(r["count"], 31);
    EXPECT_EQ(r["returned"], 0);
    EXPECT_EQ(r["offset"], 0);
}

TEST(InquiryEntities, ArgumentErrors) {
    Session s = session_with_bare();
    const std::string window = "invalid parameters for `entities`: `window` must be two corner "
                               "points [[x0, y0], [x1, y1]]";
    const std::string whole = " must be a whole number, 0 or more";
    struct Case {
        json args;
        std::string error;
    };
    // The JSON library turns a braced list of pairs that each start with a string into an object,
    // so the window made of "x" and "y" tests an object, not two points. A single string with both
    // corners is refused too, though each corner may be a string. 5.0 is no whole number here, and
    // this query reports it where `drawing.inspect` passes over it.
    const Case cases[] = {
        {{{"type", 5}}, "invalid parameters for `entities`: `type` must be a string"},
        {{{"layer", {"a"}}}, "invalid parameters for `entities`: `layer` must be a string"},
        {{{"window", {{0, 0}}}}, window},
        {{{"window", {{0, 0}, {1, 1}, {2, 2}}}}, window},
        {{{"window", {{"a", 0}, {1, 1}}}}, window},
        {{{"window", {{"x", 0}, {"y", 0}}}}, window},
        {{{"window", "0,0 10,10"}}, window},
        {{{"crossing", "yes"}},
         "invalid parameters for `entities`: `crossing` must be true or false"},
        {{{"limit", 1.5}}, "invalid parameters for `entities`: `limit`" + whole},
        {{{"limit", 5.0}}, "invalid parameters for `entities`: `limit`" + whole},
        {{{"offset", -1}}, "invalid parameters for `entities`: `offset`" + whole},
        // The first wrong argument in reading order is reported.
        {{{"offset", -1}, {"type", 5}},
         "invalid parameters for `entities`: `type` must be a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(entities, s, c.args), c.error) << c.args.dump();

    // Null arguments and non-object arguments count as absent.
    add(s, "0", line({0, 0}, {1, 0}));
    // The one line must be counted, so a null type does not act as a filter and a null limit does
    // not become 0.
    EXPECT_EQ(
        ok(entities, s, {{"type", nullptr}, {"limit", nullptr}, {"crossing", nullptr}})["count"],
        1);
    EXPECT_EQ(ok(entities, s, json::array({1}))["count"], 1);
}

TEST(InquiryEntities, TheCurrentLayoutsPaperSpace) {
    Session s = session_with_bare();
    add(s, "0", line({0, 0}, {1, 0}));
    const Handle paper = add(s, "0", line({0, 0}, {1, 0}), zendral_model::Space::paper("Layout2"));
    s.docs[s.current].layout = "Layout2";
    // The line in model space has the same shape and layer, so just the space tells the two apart.
    EXPECT_EQ(handles_of(ok(entities, s, json::object())["entities"]),
              std::vector<std::string>{paper.hex()});

    s.docs[s.current].layout = "Nowhere";
    // A layout that does not exist gives a complete, empty page with the offset echoed.
    // `drawing.inspect` leaves its list out in that case.
    EXPECT_EQ(ok(entities, s, {{"offset", 3}}),
              json({{"count", 0}, {"entities", json::array()}, {"offset", 3}, {"returned", 0}}));
}

// The order of the checks matters to callers: a wrong argument is reported even without a drawing,
// and the missing drawing is reported once the arguments are good.
TEST(InquiryEntities, NeedsADrawingButChecksArgumentsFirst) {
    Session s = Session::empty();
    EXPECT_EQ(error(entities, s, json::object()), "no active document");
    EXPECT_EQ(error(entities, s, {{"limit", -2}}),
              "invalid parameters for `entities`: `limit` must be a whole number, 0 or more");
}

// --- texts ---

TEST(InquiryTexts, ReadableTextOfEachKind) {
    Session s = session_with_bare();
    zendral_model::Text rotated;
    // The height of 7 above the plane must vanish, because `at` holds x and y alone.
    rotated.insert = {1, 2, 7};
    rotated.height = 2.5;
    // A quarter turn in radians, which the reply gives as 90 degrees.
    rotated.rotation = 1.5707963267948966;
    rotated.style = "Standard";
    rotated.value = "  Hello  ";
    const Handle t = add(s, "Notes", EntityKind{zendral_model::Boxed<zendral_model::Text>(rotated)});
    // The font code and its braces must go, and \P becomes a line break.
    const Handle m = add(s, "0", mtext("{\\fArial;First}\\PSecond", {3, 4}, 0.5));
    // Once the formatting is taken away, just a line break and spaces are left, so this has no
    // readable text and is skipped like the blank text after it.
    add(s, "0", mtext("{\\H2x;}\\P  ", {0, 0}));
    add(s, "0", text("   ", {0, 0}));

    zendral_model::Insert ins;
    ins.block = "Door";
    zendral_model::Attrib hidden;
    hidden.tag = "SECRET";
    hidden.text.value = "hidden";
    // An invisible attribute is left out, although it stands first and has text.
    hidden.invisible = true;
    zendral_model::Attrib shown;
    shown.tag = "NUMBER";
    shown.text.value = "D-12";
    shown.text.insert = {6, 6, 0};
    shown.text.height = 0.25;
    shown.text.style = "Tags";
    ins.attribs = {hidden, shown};
    // An attribute has no entry of its own in the drawing: its text is reported with the handle
    // and layer of the insert that carries it.
    const Handle door =
        add(s, "Doors", EntityKind{zendral_model::Boxed<zendral_model::Insert>(std::move(ins))});

    zendral_model::MLeader with_text;
    zendral_model::MText content;
    content.insert = {9, 9, 0};
    content.height = 0.2;
    content.style = "Standard";
    content.contents = "See \\Pdetail";
    with_text.text = content;
    const Handle leader =
        add(s, "0", EntityKind{zendral_model::Boxed<zendral_model::MLeader>(with_text)});
    // A leader without text adds nothing to the result.
    add(s, "0", EntityKind{zendral_model::Boxed<zendral_model::MLeader>(zendral_model::MLeader{})});

    zendral_model::Attrib def;
    def.tag = "DEF";
    def.text.value = "definition";
    // An attribute standing alone in the drawing, not attached to an insert, is not listed, even
    // though its value is not blank.
    add(s, "0", EntityKind{zendral_model::Boxed<zendral_model::Attrib>(def)});

    const json r = ok(texts, s, json::object());
    // Eleven...
    EXPECT_EQ(r["count"], 4);
    EXPECT_EQ(r["returned"], 4);
    EXPECT_EQ(r["offset"], 0);
    ASSERT_EQ(r["texts"].size(), 4u);
    // Spaces around the value are trimmed. The comparison is exact, so plain text must have no
    // `tag` key.
    EXPECT_EQ(r["texts"][0], json({{"at", {1.0, 2.0}},
                                   {"handle", t.hex()},
                                   {"height", 2.5},
                                   {"layer", "Notes"},
                                   {"rotation", 90.0},
                                   {"style", "Standard"},
                                   {"text", "Hello"},
                                   {"type", "Text"}}));
    EXPECT_EQ(r["texts"][1]["handle"], m.hex());
    EXPECT_EQ(r["texts"][1]["text"], "First\nSecond");
    EXPECT_EQ(r["texts"][1]["type"], "MText");
    EXPECT_EQ(r["texts"][1]["style"], "Notes");
    // Position, height and style come from the attribute, not from the insert, whose own insertion
    // point was never set. The tag is given as well.
    EXPECT_EQ(r["texts"][2], json({{"at", {6.0, 6.0}},
                                   {"handle", door.hex()},
                                   {"height", 0.25},
                                   {"layer", "Doors"},
                                   {"rotation", 0.0},
                                   {"style", "Tags"},
                                   {"tag", "NUMBER"},
                                   {"text", "D-12"},
                                   {"type", "Attribute"}}));
    EXPECT_EQ(r["texts"][3]["handle"], leader.hex());
    // The space before the break stays: trimming affects the ends of the whole text, not of each
    // line.
    EXPECT_EQ(r["texts"][3]["text"], "See \ndetail");
    EXPECT_EQ(r["texts"][3]["type"], "MLeader");
}

TEST(InquiryTexts, Filters) {
    Session s = session_with_bare();
    const Handle abc = add(s, "Notes", text("xabcx", {1, 1}));
    const Handle aerger = add(s, "Äußere", text("ÄRGER im Büro", {5, 5}));
    const Handle far = add(s, "Notes", text("abc far away", {20, 20}, 50));

    struct Case {
        json args;
        std::vector<std::string> found;
    };
    // Unlike in `entities`, letters outside ASCII fold here for both `contains` and `layer`:
    // "äußere" finds "Äußere". ß still does not equal SS. Points on the window's edge count as
    // inside, as (1, 1) and (5, 5) show. In the last case the window drops the text at x = 1 and
    // `contains` drops the other, so filters must all hold.
    const Case cases[] = {
        {{{"contains", "ABC"}}, {abc.hex(), far.hex()}},
        {{{"contains", "ärger"}}, {aerger.hex()}},
        {{{"contains", "BÜRO"}}, {aerger.hex()}},
        {{{"contains", "nothing"}}, {}},
        {{{"layer", "notes"}}, {abc.hex(), far.hex()}},
        {{{"layer", "äUSSERE"}}, {}},
        {{{"layer", "ÄUßERE"}}, {aerger.hex()}},
        {{{"layer", "äußere"}}, {aerger.hex()}},
        // By insertion point only: the tall text reaches into the window.
        {{{"window", {{10, 10}, {0, 0}}}}, {abc.hex(), aerger.hex()}},
        {{{"window", {{1, 1}, {5, 5}}}}, {abc.hex(), aerger.hex()}},
        {{{"window", {{1.5, 1}, {5, 5}}}, {"contains", "abc"}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handles_of(ok(texts, s, c.args)["texts"]), c.found) << c.args.dump();
}

TEST(InquiryTexts, PagesAndErrors) {
    Session s = session_with_bare();
    // The values t0 to t11 carry their position, so the page at offset 10 must begin with t10 and
    // hold two entries.
    for (int i = 0; i < 12; ++i) add(s, "0", text("t" + std::to_string(i), {0, 0}));
    const json r = ok(texts, s, {{"offset", 10}, {"limit", 5}});
    EXPECT_EQ(r["count"], 12);
    EXPECT_EQ(r["returned"], 2);
    EXPECT_EQ(r["texts"][0]["text"], "t10");

    const std::string window = "invalid parameters for `texts`: `window` must be two corner "
                               "points [[x0, y0], [x1, y1]]";
    struct Case {
        json args;
        std::string error;
    };
    // The messages match those of `entities` apart from the query's name, so the shared arguments
    // follow the same rules in both.
    const Case cases[] = {
        {{{"contains", 1}}, "invalid parameters for `texts`: `contains` must be a string"},
        {{{"layer", false}}, "invalid parameters for `texts`: `layer` must be a string"},
        {{{"window", {{"x", 1}}}}, window},
        {{{"limit", -3}},
         "invalid parameters for `texts`: `limit` must be a whole number, 0 or more"},
        {{{"offset", 0.5}},
         "invalid parameters for `texts`: `offset` must be a whole number, 0 or more"},
    };
    for (const Case& c : cases) EXPECT_EQ(error(texts, s, c.args), c.error) << c.args.dump();

    // A second session is needed, because the first one has a drawing open.
    Session none = Session::empty();
    EXPECT_EQ(error(texts, none, json::object()), "no active document");
}

TEST(InquiryTexts, TheCurrentLayoutsPaperSpace) {
    Session s = session_with_bare();
    add(s, "0", text("model", {0, 0}));
    const Handle paper = add(s, "0", text("paper", {0, 0}), zendral_model::Space::paper("Layout1"));
    s.docs[s.current].layout = "Layout1";
    // An active viewport is set on the layout, and the query must still list the text of the paper
    // space and not the one in model space.
    s.docs[s.current].active_viewport = Handle{0x999};
    EXPECT_EQ(handles_of(ok(texts, s, json::object())["texts"]),
              std::vector<std::string>{paper.hex()});
    s.docs[s.current].layout = "Missing";
    // As with `entities`, an unknown layout yields an empty page, not an error.
    EXPECT_EQ(ok(texts, s, json::object()),
              json({{"count", 0}, {"offset", 0}, {"returned", 0}, {"texts", json::array()}}));
}

} // namespace
