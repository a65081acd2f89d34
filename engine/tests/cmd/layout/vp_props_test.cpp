// Viewport properties: reading scales, the "viewport.set" command with its
// choice of viewports, lock rule, layer lists, colours and errors, the view
// that fits a new viewport, and the list of a layout's usable viewports.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/layout/vp_props.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Color;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
namespace lay = zendral_engine::cmd::layout;

// A session on Layout1 with viewports added straight to its paper space.
struct VpSheet {
    // Has to be declared before s, which is initialised from it.
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    // The current layout decides which viewports layout_viewports() lists, and without one it
    // reports an error.
    VpSheet() { s.docs[s.current].layout = "Layout1"; }

    // Edits made this way add no undo step, so undo_steps() counts what the commands did.
    zendral_model::Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }

    // A viewport 200 wide and `height` tall centred at (100, 50).
    Handle viewport(std::uint32_t id, double height = 100.0, bool locked = false) {
        Viewport vp;
        vp.center = {100, 50, 0};
        vp.width = 200;
        vp.height = height;
        vp.viewCenter = {0, 0};
        // With the default height of 100 the starting scale is 100 / 10 = 10, and the view height
        // of 10 is the value that tests for unchanged viewports look for.
        vp.viewHeight = 10;
        vp.id = id;
        vp.locked = locked;
        auto added = setup().add(Space::paper("Layout1"), {}, EntityKind{vp});
        // ASSERT_TRUE can only be used in functions returning void, so a helper that returns a
        // handle uses EXPECT_TRUE.
        EXPECT_TRUE(added);
        return *added;
    }
    // Gives tests an object in the same paper space that is not a viewport.
    Handle line() {
        auto added = setup().add(Space::paper("Layout1"), {},
                                 EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
        return *added;
    }
    // Returns a copy, so a value kept by a test does not follow later changes to the drawing.
    Viewport vp(Handle x) const { return *(*h.drawing().entity(x))->kind.get<Viewport>(); }
    // Goes through the session, which adds the undo step and the rollback; run_viewport_set()
    // called directly has no such wrapping.
    zendral_engine::EngineResult<zendral_engine::JsonValue> set(json args) {
        return s.execute("viewport.set", args);
    }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

TEST(ViewportScale, ReadsNumbersRatiosAndTimesForms) {
    struct Case {
        json value;
        // Empty means that the value must be refused.
        std::optional<double> expected;
    };
    // A number has one sign at most: two negatives make a positive ratio,
    // a doubled sign is no number.
    const std::vector<Case> cases = {
        {"1:50", 0.02},      {" 1 / 50 ", 0.02}, {0.02, 0.02},     {"0.02", 0.02},
        {"50:1", 50.0},      {"2x", 2.0},        {"0.5X", 0.5},    {"+1:4", 0.25},
        {"1:0", {}},         {"0:1", {}},        {"-1:50", {}},    {"abc", {}},
        {"2 x", {}},         {"x", {}},          {0, {}},          {-3, {}},
        {nullptr, {}},       {"1:", {}},         {"inf", {}},      {"2xp", {}},
        {json::array(), {}}, {"1:50:2", {}},     {"-1:-50", 0.02}, {"+-1:-50", {}},
        {"1:+-50", {}},      {"++2", {}},        {"-+2", {}},
    };
    for (const Case& c : cases) {
        const auto got = lay::parse_scale(c.value);
        // Both sides have to agree on whether there is a value before either is read. Ratios are
        // divided, so "1:50" gives 1 / 50 = 0.02.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value.dump();
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.value.dump();
        }
    }
}

TEST(ViewportSet, LayerListsFromArraysAndText) {
    struct Case {
        json value;
        std::vector<std::string> names;
    };
    // Text is split at commas, while an array entry is one name even with a comma in it, as "A,B"
    // shows. Both forms trim the names and drop blank ones. Array entries that are not text are
    // skipped, and a value that is neither text nor array gives an empty list.
    const std::vector<Case> cases = {
        {" Walls , Doors,, Glass ", {"Walls", "Doors", "Glass"}},
        {{" Walls ", 3, "", "  ", "A,B", nullptr}, {"Walls", "A,B"}},
        {",,", {}},
        {"", {}},
        {42, {}},
        {json::object(), {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lay::layer_list(c.value), c.names) << c.value.dump();

    // Names past 10000 are dropped, from a text as from an array.
    std::string text;
    json array = json::array();
    // Names run from L0 to L10001. Counting from 0, the 10000th is L9999, so L10000 and L10001 are
    // the two that must go.
    for (int i = 0; i < 10002; ++i) {
        text += "L" + std::to_string(i) + ",";
        array.push_back("L" + std::to_string(i));
    }
    for (const json& many : {json(text), array}) {
        const auto names = lay::layer_list(many);
        ASSERT_EQ(names.size(), 10000u);
        EXPECT_EQ(names.back(), "L9999");
    }
}

TEST(ViewportSet, ScaleForms_SetViewHeight) {
    // All four forms mean 0.02. The view height is the viewport's height divided by the scale: 100
    // / 0.02 = 5000.
    for (const json& scale : {json("1:50"), json(" 1 / 50 "), json(0.02), json("0.02")}) {
        VpSheet t;
        const Handle a = t.viewport(2);
        auto r = t.set({{"handle", a.hex()}, {"scale", scale}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_NEAR(t.vp(a).viewHeight, 5000.0, 1e-9) << scale.dump();
    }
}

TEST(ViewportSet, ReportsTheWholeViewportInKeyOrder) {
    VpSheet t;
    const Handle a = t.viewport(2);
    // Sets the fields that the command below does not touch, to show that the report covers the
    // whole viewport and not just what changed. The clip handle is reported as bare upper-case hex
    // and colour index 1 by its name.
    ASSERT_TRUE(t.setup().modify_entity(a, [](zendral_model::Entity& e) {
        auto* vp = e.kind.get<Viewport>();
        vp->clip = Handle{0x1A2};
        vp->layerColors = {{"Walls", Color{Color::Index{1}}}};
    }));
    // A scale of 2 turns the view height into 100 / 2 = 50, and the report gives the scale back as
    // 100 / 50 = 2.
    auto r = t.set({{"handle", a.hex()}, {"scale", "2x"}, {"freeze", {"Doors"}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const json expected = json::array({{
        {"center", {100.0, 50.0}},
        {"clip", "1A2"},
        {"frozenLayers", {"Doors"}},
        {"handle", a.hex()},
        {"height", 100.0},
        {"id", 2},
        {"layerColors", {{{"color", "Red"}, {"layer", "Walls"}}}},
        {"locked", false},
        {"on", true},
        {"scale", 2.0},
        {"viewCenter", {0.0, 0.0}},
        {"viewHeight", 50.0},
        {"width", 200.0},
    }});
    EXPECT_EQ(r->get(), expected);
    // The text starts with "[{", so a first key of "center" has its opening quote at position 2.
    // Comparing json objects says nothing about the order of keys, hence the look at the text.
    EXPECT_EQ(r->get().dump().find("\"center\""), 2u); // keys in ascending order
    // Scale and freeze were changed by one command and make one step.
    EXPECT_EQ(t.undo_steps(), 1u);
}

TEST(ViewportSet, ViewHeightWinsOverScaleAndCentreMoves) {
    VpSheet t;
    const Handle a = t.viewport(2);
    // The scale alone would give a view height of 100 / 1 = 100, so 7 shows which argument wins.
    // The centre is accepted as text here and as an array in other tests.
    auto r = t.set({{"handle", a.hex()}, {"scale", 1}, {"viewHeight", 7}, {"center", "3,4"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_DOUBLE_EQ(t.vp(a).viewHeight, 7.0);
    EXPECT_DOUBLE_EQ(t.vp(a).viewCenter.x, 3.0);
    EXPECT_DOUBLE_EQ(t.vp(a).viewCenter.y, 4.0);
}

TEST(ViewportSet, LockRule) {
    struct Case {
        const char* what;
        json args;
        bool ok;
        bool locked_after;
        double view_height_after;
        std::size_t frozen_after;
    };
    // Every case starts locked with a view height of 10. Unlocking in the same call permits the
    // scale, giving 100 / 0.5 = 200, whereas asking for a lock that is already there does not.
    // Freezing layers is allowed in spite of the lock.
    const std::vector<Case> cases = {
        {"scale on a locked viewport", {{"scale", 0.5}}, false, true, 10.0, 0},
        {"unlock and scale", {{"scale", 0.5}, {"locked", false}}, true, false, 200.0, 0},
        {"freeze only", {{"freeze", {"A"}}}, true, true, 10.0, 1},
        {"lock and scale", {{"scale", 0.5}, {"locked", true}}, false, true, 10.0, 0},
        {"a non-boolean lock counts as absent",
         {{"scale", 0.5}, {"locked", 0}},
         false,
         true,
         10.0,
         0},
    };
    for (const Case& c : cases) {
        VpSheet t;
        const Handle a = t.viewport(2, 100.0, true);
        json args = c.args;
        args["handle"] = a.hex();
        auto r = t.set(args);
        ASSERT_EQ(r.ok(), c.ok) << c.what;
        if (!r.ok()) {
            EXPECT_EQ(r.error().text(),
                      "invalid parameters for `viewport.set`: viewport " + a.hex() + " is locked");
        }
        // These checks also run for the refused cases, where they must find the starting values.
        EXPECT_EQ(t.vp(a).locked, c.locked_after) << c.what;
        EXPECT_DOUBLE_EQ(t.vp(a).viewHeight, c.view_height_after) << c.what;
        EXPECT_EQ(t.vp(a).frozenLayers.size(), c.frozen_after) << c.what;
    }
}

TEST(ViewportSet, ALockedViewportAmongSeveralLeavesAllUnchanged) {
    VpSheet t;
    const Handle a = t.viewport(2);
    const Handle b = t.viewport(3, 100.0, true);
    const auto before = t.s.docs[t.s.current].drawing;
    // The locked viewport comes second, so handling the list one by one would already have moved
    // the first when the lock is found.
    auto r = t.set({{"handles", {a.hex(), b.hex()}}, {"center", {5, 5}}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `viewport.set`: viewport " + b.hex() + " is locked");
    // The first one is not moved either: a failing command changes nothing.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_DOUBLE_EQ(t.vp(a).viewCenter.x, 0.0);
    // A refused command must not leave an empty step behind for the user to undo.
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(ViewportSet, CalledDirectlyALockedViewportStillStopsEveryChange) {
    // Another command's machine calls the runner without the session's
    // rollback around it.
    VpSheet t;
    const Handle a = t.viewport(2);
    const Handle b = t.viewport(3, 100.0, true);
    const auto before = t.s.docs[t.s.current].drawing;
    auto r = lay::run_viewport_set(t.s, json{{"handles", {a.hex(), b.hex()}}, {"scale", "1:2"}});
    ASSERT_FALSE(r.ok());
    // With no rollback to restore the drawing, this holds only if the runner looks at every lock
    // before it makes its first change.
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
}

TEST(ViewportSet, OneUndoStepNamedAfterTheCommand) {
    VpSheet t;
    const Handle a = t.viewport(2);
    const Handle b = t.viewport(3);
    // Two viewports change in one call, and the single undo below must bring both back to 10.
    ASSERT_TRUE(t.set({{"handles", {a.hex(), b.hex()}}, {"viewHeight", 3}}).ok());
    EXPECT_EQ(t.undo_steps(), 1u);
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    // Undo returns the title of the step it took back, which is not the command's internal name.
    EXPECT_EQ(*undone, std::optional<std::string>("Viewport Properties"));
    EXPECT_DOUBLE_EQ(t.vp(a).viewHeight, 10.0);
    EXPECT_DOUBLE_EQ(t.vp(b).viewHeight, 10.0);
}

TEST(ViewportSet, ColourNumbersReadFromText) {
    // Numbers parsed from request text are stored unsigned, unlike those
    // built in code; both are read alike.
    VpSheet t;
    const Handle a = t.viewport(2);
    // The layers are given as Walls, then Roof, but a json object keeps its keys sorted, so the
    // stored list starts with Roof.
    json args = json::parse(R"({"colors": {"Walls": 200, "Roof": "blue"}})");
    args["handle"] = a.hex();
    ASSERT_TRUE(t.set(args).ok());
    const std::vector<std::pair<std::string, Color>> expected = {
        {"Roof", Color{Color::Index{5}}}, {"Walls", Color{Color::Index{200}}}};
    EXPECT_EQ(t.vp(a).layerColors, expected);
    // The upper limit has to hold for unsigned numbers too: 300 is refused like the numbers built
    // in code in the error test below.
    args = json::parse(R"({"colors": {"Walls": 300}})");
    args["handle"] = a.hex();
    auto r = t.set(args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `viewport.set`: colour index 1..255");
}

TEST(ViewportSet, FreezeAndThawLists) {
    VpSheet t;
    const Handle a = t.viewport(2);
    ASSERT_TRUE(t.set({{"handle", a.hex()}, {"freeze", " Walls , Doors,, Glass "}}).ok());
    EXPECT_EQ(t.vp(a).frozenLayers, (std::vector<std::string>{"Walls", "Doors", "Glass"}));
    // Already frozen in another letter case: nothing added.
    ASSERT_TRUE(t.set({{"handle", a.hex()}, {"freeze", {"WALLS", 3, "  "}}}).ok());
    // "WALLS" matches the stored "Walls"; the number and the blank name are skipped.
    EXPECT_EQ(t.vp(a).frozenLayers.size(), 3u);
    // Thawing ignores letter case as well, and the layers that remain keep their order.
    ASSERT_TRUE(t.set({{"handle", a.hex()}, {"thaw", "doors"}}).ok());
    EXPECT_EQ(t.vp(a).frozenLayers, (std::vector<std::string>{"Walls", "Glass"}));
    // A name in both lists ends up thawed.
    ASSERT_TRUE(t.set({{"handle", a.hex()}, {"freeze", {"Roof"}}, {"thaw", {"ROOF"}}}).ok());
    // Freezing is applied before thawing. The other way round, "Roof" would still be in the list.
    EXPECT_EQ(t.vp(a).frozenLayers, (std::vector<std::string>{"Walls", "Glass"}));
}

TEST(ViewportSet, LayerColoursSetAndClear) {
    VpSheet t;
    const Handle a = t.viewport(2);
    // The starting list is unsorted and has a lower-case "b", so the command has to find its
    // entries without relying on order or letter case.
    ASSERT_TRUE(t.setup().modify_entity(a, [](zendral_model::Entity& e) {
        e.kind.get<Viewport>()->layerColors = {{"b", Color{Color::Index{3}}},
                                               {"A", Color{Color::Index{5}}}};
    }));
    // A number replaces the colour of "A", null removes "b" although it is written "B", and three
    // numbers in a text add a true colour for "C".
    auto r = t.set({{"handle", a.hex()}, {"colors", {{"A", 1}, {"B", nullptr}, {"C", "255,0,0"}}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const std::vector<std::pair<std::string, Color>> expected = {
        {"A", Color{Color::Index{1}}}, {"C", Color{Color::True{{255, 0, 0}}}}};
    EXPECT_EQ(t.vp(a).layerColors, expected);
}

TEST(ViewportSet, ArgumentErrorsLeaveTheDrawing) {
    struct Case {
        json args;
        std::string message;
    };
    // A json number must be an integer from 1 to 255, so 1.0 is refused for its type. The texts
    // "bylayer" and "0" are understood as colours but are neither an index nor a true colour,
    // which gives another message than the unreadable "purplish". A null scale or centre is an
    // error, not the same as leaving the argument out.
    const std::vector<Case> cases = {
        {{{"colors", {{"x", 0}}}}, "colour index 1..255"},
        {{{"colors", {{"x", 1.0}}}}, "colour index 1..255"},
        {{{"colors", {{"x", 256}}}}, "colour index 1..255"},
        {{{"colors", {{"x", -2}}}}, "colour index 1..255"},
        {{{"colors", {{"x", "bylayer"}}}},
         "a viewport layer colour must be an index or true colour"},
        {{{"colors", {{"x", "0"}}}}, "a viewport layer colour must be an index or true colour"},
        {{{"colors", {{"x", "purplish"}}}}, "bad colour for `x`"},
        {{{"colors", {{"x", true}}}}, "`colors` values are colours or null"},
        {{{"colors", {{"a", 1}, {"x", true}}}}, "`colors` values are colours or null"},
        {{{"scale", "2 x"}}, "`scale` must be a positive number or \"a:b\""},
        {{{"scale", nullptr}}, "`scale` must be a positive number or \"a:b\""},
        {{{"viewHeight", 0}}, "`viewHeight` must be positive"},
        {{{"viewHeight", "5"}}, "`viewHeight` must be positive"},
        {{{"center", nullptr}}, "`center` must be [x, y]"},
        {{{"center", {1}}}, "`center` must be [x, y]"},
    };
    for (const Case& c : cases) {
        VpSheet t;
        const Handle a = t.viewport(2);
        const auto before = t.s.docs[t.s.current].drawing;
        json args = c.args;
        args["handle"] = a.hex();
        // This argument is valid by itself. If arguments were applied while others were still
        // being checked, layer A would be frozen and the drawing would differ from before.
        args["freeze"] = {"A"};
        auto r = t.set(args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.error().text(), "invalid parameters for `viewport.set`: " + c.message);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before) << c.args.dump();
    }
}

TEST(ViewportSet, ChoosesSelectionThenActiveViewport) {
    VpSheet t;
    const Handle a = t.viewport(2);
    const Handle b = t.viewport(3);
    const Handle l = t.line();
    // Number 1 is the sheet's own viewport, which the command refuses as a target even when it is
    // named directly.
    const Handle sheet = t.viewport(1);

    // The selection's viewports, in selection order, other objects dropped.
    t.s.set_selection({b, l, a});
    auto r = t.set({{"locked", true}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->get().size(), 2u);
    EXPECT_EQ(r->get()[0]["handle"], b.hex());
    EXPECT_EQ(r->get()[1]["handle"], a.hex());

    // Only lines selected: the viewport the user works through.
    t.s.set_selection({l});
    // The active viewport counts only because the selection holds no viewport.
    t.s.docs[t.s.current].active_viewport = a;
    r = t.set({{"center", {1, 2}}, {"locked", false}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->get().size(), 1u);
    EXPECT_EQ(r->get()[0]["handle"], a.hex());

    // A handle naming a line does not fall back to the active viewport.
    for (const json& args : {json{{"handle", l.hex()}}, json{{"handle", sheet.hex()}}}) {
        r = t.set(args);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "invalid parameters for `viewport.set`: no viewport given "
                                    "(pass `handle` or select a viewport)");
    }
    // The list must be an array even for a single handle. This message comes without the "invalid
    // parameters" prefix of the others.
    r = t.set({{"handles", "2A"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "`handles` must be an array of object handles, got \"2A\"");
}

TEST(ViewportSet, ArgumentsThatAreNotAnObjectReportUnchanged) {
    VpSheet t;
    const Handle a = t.viewport(2);
    t.s.set_selection({a});
    const auto before = t.s.docs[t.s.current].drawing;
    // None of the three asks for a change, so the command only reports the selected viewport: no
    // error, no edit and no undo step.
    for (const json& args : {json(42), json::object(), json("scale")}) {
        auto r = t.set(args);
        ASSERT_TRUE(r.ok()) << r.error().text();
        ASSERT_EQ(r->get().size(), 1u);
        EXPECT_EQ(r->get()[0]["viewHeight"], 10.0);
    }
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(ViewportSet, WithoutADrawing) {
    // A bare session has no document open, so the runner has to check for that before it looks up
    // the current one.
    Session s;
    auto r = lay::run_viewport_set(s, json{{"handle", "2A"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

TEST(ViewportFit, EmptyModelUsesLimitsOrTheirDefault) {
    zendral_engine::testing::Harness h;
    // Works on a copy, so the header edits below do not reach the session's drawing.
    zendral_model::Drawing d = h.drawing();
    d.header.remove("LIMMIN");
    d.header.remove("LIMMAX");
    auto v = lay::fit_view(d, 100, 50);
    // The default limits measure 12 by 9 with their centre at (6, 4.5). In a 2:1 viewport the
    // width needs a view height of only 12 / 2 = 6, so the height decides, and a margin of 2
    // percent gives 9 * 1.02 = 9.18.
    EXPECT_NEAR(v.height, 9.18, 1e-12);
    EXPECT_DOUBLE_EQ(v.center.x, 6.0);
    EXPECT_DOUBLE_EQ(v.center.y, 4.5);

    // Limits given in reverse order are sorted; a tall viewport fits the width.
    d.header.set("LIMMIN", zendral_model::HVal{zendral_model::HVal::Point{{100, 40, 0}}});
    d.header.set("LIMMAX", zendral_model::HVal{zendral_model::HVal::Point{{0, 0, 0}}});
    v = lay::fit_view(d, 10, 10);
    // The sorted limits measure 100 by 40. A square viewport needs a view height of 100 to show
    // the full width, and 100 * 1.02 = 102.
    EXPECT_NEAR(v.height, 102.0, 1e-9);
    EXPECT_DOUBLE_EQ(v.center.x, 50.0);
    EXPECT_DOUBLE_EQ(v.center.y, 20.0);

    // Model objects win over the limits.
    ASSERT_TRUE(d.add(Space::model(), {}, EntityKind{zendral_model::Line{{0, 0, 0}, {10, 20, 0}}}));
    v = lay::fit_view(d, 100, 50);
    // The line is 10 wide and 20 high: the width needs 10 / 2 = 5, the height needs 20, and 20 *
    // 1.02 = 20.4.
    EXPECT_NEAR(v.height, 20.4, 1e-9);
    EXPECT_DOUBLE_EQ(v.center.y, 10.0);
}

TEST(ViewportList, UsableViewportsOfTheCurrentLayout) {
    VpSheet t;
    // The sheet's own viewport is not listed, nor is one that is off or has no height, which
    // leaves a as the only entry.
    t.viewport(1);
    const Handle a = t.viewport(2);
    const Handle off = t.viewport(3);
    t.viewport(4, 0.0); // no height
    ASSERT_TRUE(t.setup().modify_entity(
        off, [](zendral_model::Entity& e) { e.kind.get<Viewport>()->on = false; }));
    auto list = lay::layout_viewports(t.s);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].first, a);

    t.s.docs[t.s.current].layout = "Layout2";
    list = lay::layout_viewports(t.s);
    ASSERT_TRUE(list.ok());
    // A layout without viewports is a valid answer with an empty list, unlike the case below.
    EXPECT_TRUE(list->empty());

    // No layout name means that the model tab is current, where listing viewports is an error.
    t.s.docs[t.s.current].layout.reset();
    list = lay::layout_viewports(t.s);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().text(),
              "invalid parameters for `mspace`: ** Command not allowed in Model Tab **");
}

} // namespace
