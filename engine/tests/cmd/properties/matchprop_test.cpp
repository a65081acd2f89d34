// MATCHPROP: which groups the JSON command copies, its argument errors, the
// targets it skips, the special properties between kinds, and the typed
// command with its pick-first source, destinations and settings.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/properties/matchprop.hpp"
#include "zendral_engine/session/session.hpp"

// A named namespace: the unity build joins these tests with others.
namespace matchprop_tests {

using nlohmann::json;
using zendral_engine::edit_test::error_text;
using zendral_engine::edit_test::Sheet;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Lineweight;
using zendral_model::Space;
using zendral_model::Transparency;
namespace mp = zendral_engine::cmd::props::matchprop;

// What the typed command reports while all fifteen groups are on, which is how the settings of
// these new sessions start. The labels keep a fixed order whatever order the groups were switched
// in.
constexpr const char* kAllLabels = "Current active settings: Color Layer Ltype Ltscale Lineweight "
                                   "Transparency Thickness PlotStyle Dim Text Hatch Polyline "
                                   "Viewport Table Multileader";

// A source line on "Walls" with every common property set, and two plain
// target lines on layer 0.
struct Lines : Sheet {
    // a and b are drawn after the source, so b is the newest object and the one that "l" picks in
    // the typed tests.
    Handle source, a, b;
    Lines() {
        // These values differ from those of a plain line, such as ltscale 2.5 against 1.0 and
        // colour 3 against ByLayer, so a copied group can be told from an untouched one.
        Common c;
        c.layer = "Walls";
        c.color = Color::Index{3};
        c.linetype = "Dashed";
        c.ltscale = 2.5;
        c.lineweight = Lineweight::of_mm100(50);
        c.transparency = Transparency::of_percent(40);
        c.thickness = 1.5;
        c.plotStyle = std::string("Heavy");
        auto added =
            setup().add(Space::model(), c, zendral_engine::edit_test::line_kind({0, 0}, {1, 0}));
        // ASSERT macros cannot be used in a constructor, so a failed add leaves a default handle
        // and shows up in the test that uses it.
        source = added ? *added : Handle{};
        a = line({0, 1}, {1, 1});
        b = line({0, 2}, {1, 2});
    }
    // Takes the arguments by value and writes the source into its own copy, so callers give just
    // the targets and properties. The result comes back unchecked for the test to judge.
    zendral_engine::EngineResult<zendral_engine::JsonValue> match(json args) {
        args["source"] = source.hex();
        return s.execute("matchprop", args);
    }
    // The handle must name an entity that is in the drawing, because the look-up is dereferenced
    // without a check. Call it after the command to read the new values.
    const Common& common(Handle h) const { return get(h)->common; }
};

TEST(MatchPropJson, CopiesEveryCommonGroupByDefault) {
    Lines t;
    // The source's layer has gone from the table; copying it makes it again.
    std::erase_if(t.setup().layers.records_mut(),
                  [](const zendral_model::Layer& l) { return l.name == "Walls"; });
    // Without a "properties" argument the groups all stay on.
    auto r = t.match({{"targets", {t.a.hex(), t.b.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The count is of objects changed, not of properties: two lines took eight values each and the
    // answer is 2.
    EXPECT_EQ(r->get(), json({{"changed", 2}}));
    for (Handle h : {t.a, t.b}) {
        const Common& c = t.common(h);
        EXPECT_EQ(c.layer, "Walls");
        EXPECT_EQ(c.color, Color(Color::Index{3}));
        EXPECT_EQ(c.linetype, "Dashed");
        EXPECT_EQ(c.ltscale, 2.5);
        EXPECT_EQ(c.lineweight, Lineweight::of_mm100(50));
        EXPECT_EQ(c.transparency, Transparency::of_percent(40));
        EXPECT_EQ(c.thickness, 1.5);
        EXPECT_EQ(c.plotStyle.get(), "Heavy");
    }
    // Without the new record the targets would name a layer that the table does not hold.
    EXPECT_NE(t.drawing().layer("Walls"), nullptr);
    // Geometry is never copied.
    EXPECT_EQ(t.ends(t.a).first, (zendral_geom::Vec2{0, 1}));
}

// The two forms of "properties" start from opposite ends. A list turns on just the names it holds,
// while an object starts with the groups on and changes the ones it names.
TEST(MatchPropJson, PropertiesChooseTheGroups) {
    {
        Lines t;
        // The inner braces make the JSON array ["layer"], so the colour stays ByLayer and the
        // ltscale stays 1.0.
        ASSERT_TRUE(t.match({{"targets", {t.a.hex()}}, {"properties", {"layer"}}}).ok());
        EXPECT_EQ(t.common(t.a).layer, "Walls");
        EXPECT_EQ(t.common(t.a).color, Color(Color::ByLayer{}));
        EXPECT_EQ(t.common(t.a).ltscale, 1.0);
    }
    {
        Lines t;
        // A braced pair makes the JSON object {"layer": false}. The layer stays "0", but colour 3
        // and thickness 1.5 still come across.
        ASSERT_TRUE(t.match({{"targets", {t.a.hex()}}, {"properties", {{"layer", false}}}}).ok());
        EXPECT_EQ(t.common(t.a).layer, "0");
        EXPECT_EQ(t.common(t.a).color, Color(Color::Index{3}));
        EXPECT_EQ(t.common(t.a).thickness, 1.5);
    }
    // Keyword labels and names in any case; abbreviations are not names.
    for (const char* name : {"LAyer", "LAYER", "layer"}) {
        // Parsing needs no drawing, so it is called directly. "LAyer" is the spelling the typed
        // prompt shows; its short form "LA" is among the refused names in the next test.
        EXPECT_TRUE(mp::MatchProps::from_json(json::array({name})).ok()) << name;
    }
}

TEST(MatchPropJson, RefusesBadArguments) {
    // The names as JSON spells them, which differ from the printed labels: "dimension" here is
    // "Dim" there. A new group has to be added at its own place in both lists.
    const std::string known = "color, layer, linetype, ltscale, lineweight, transparency, "
                              "thickness, plotStyle, dimension, text, hatch, polyline, viewport, "
                              "table, multileader";
    // Messages about the command's own arguments open with this. Those about malformed handles do
    // not: they name `handle` or `handles` instead.
    const std::string bad = "invalid parameters for `matchprop`: ";
    struct Case {
        json args;
        std::string message;
    };
    // A null source, or arguments that are an array and not an object, count as a source not
    // given. The last case is well formed, so its error comes from looking the handle up in the
    // drawing.
    const Case cases[] = {
        {json::object(), bad + "`source` (object handle) is required"},
        {{{"source", nullptr}}, bad + "`source` (object handle) is required"},
        {json::array({1}), bad + "`source` (object handle) is required"},
        {{{"source", "xyz"}},
         "`handle`: \"xyz\" is not an object handle (a hex string such as \"1A2\")"},
        {{{"source", "1"}, {"targets", "2"}},
         "`handles` must be an array of object handles, got \"2\""},
        {{{"source", "1"}, {"targets", {true}}},
         "`handles`: true is not an object handle (a hex string such as \"1A2\")"},
        {{{"source", "1"}, {"properties", {"LA"}}},
         bad + "unknown property `LA` (known: " + known + ")"},
        {{{"source", "1"}, {"properties", {{"Colour", true}}}},
         bad + "unknown property `Colour` (known: " + known + ")"},
        {{{"source", "1"}, {"properties", {3}}}, bad + "`properties` holds names, got 3"},
        {{{"source", "1"}, {"properties", {{"layer", 1}}}},
         bad + "`properties.layer` must be true or false"},
        {{{"source", "1"}, {"properties", "layer"}},
         bad + "`properties` must be a list of names or {name: bool}, got \"layer\""},
        {{{"source", "FFFF"}, {"targets", json::array()}}, bad + "no such source object"},
    };
    for (const Case& c : cases) {
        // Each case gets a new drawing, so nothing an earlier case did can reach it.
        Lines t;
        auto r = t.s.execute("matchprop", c.args);
        EXPECT_EQ(error_text(r), c.message) << c.args.dump();
    }
}

// An unsuitable target is passed over without failing the call, unlike a source that does not
// exist, which is an error.
TEST(MatchPropJson, SkipsTheSourceMissingTargetsAndLockedLayers) {
    Lines t;
    t.lock("Locked");
    const Handle locked = t.line({5, 5}, {6, 6}, Space::model(), "Locked");
    // A layer missing from the table is not locked.
    const Handle stray = t.line({7, 7}, {8, 8}, Space::model(), "Nowhere");
    // pop_back takes whichever layer record is last, so no layer may be added between drawing the
    // stray line and this. The assertion stops the test if "Nowhere" is still there.
    t.setup().layers.records_mut().pop_back();
    ASSERT_EQ(t.drawing().layer("Nowhere"), nullptr);

    // Of the five targets the source itself, the locked line and the unknown handle are skipped,
    // which leaves a and the stray line: 5 - 3 = 2.
    auto r = t.match({{"targets", {t.source.hex(), locked.hex(), "FFFF", t.a.hex(), stray.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["changed"], 2);
    EXPECT_EQ(t.common(locked).color, Color(Color::ByLayer{}));
    EXPECT_EQ(t.common(t.a).color, Color(Color::Index{3}));
    EXPECT_EQ(t.common(stray).color, Color(Color::Index{3}));
    EXPECT_EQ(t.common(t.source).layer, "Walls");
}

// With no "targets" argument the selection is painted. Only b is selected, so a keeps its layer.
TEST(MatchPropJson, TargetsDefaultToTheSelection) {
    Lines t;
    t.s.set_selection({t.b});
    ASSERT_TRUE(t.match(json::object()).ok());
    EXPECT_EQ(t.common(t.b).layer, "Walls");
    EXPECT_EQ(t.common(t.a).layer, "0");
}

// --- The special groups ---

EntityKind text_kind(std::string style, double height) {
    zendral_model::Text x;
    x.style = std::move(style);
    x.height = height;
    // These three values are the same for each text made here, so checks on them show that they
    // survive the command, while style and height show the copying.
    x.widthFactor = 0.8;
    x.oblique = 0.2;
    x.value = "SOURCE";
    return EntityKind{std::move(x)};
}

EntityKind mtext_kind(std::string style, double height, std::string contents) {
    zendral_model::MText m;
    m.style = std::move(style);
    m.height = height;
    m.contents = std::move(contents);
    return EntityKind{std::move(m)};
}

EntityKind polyline_kind(double width) {
    zendral_model::LwPolyline p;
    // A vertex is its point, bulge, start width and end width. The first tapers from 0.1 to 0.2;
    // the second has a bulge of 0.5 and tapers from 0.3 to 0.4.
    p.vertices = {{{0, 0}, 0, 0.1, 0.2}, {{5, 0}, 0.5, 0.3, 0.4}};
    p.const_width = width;
    return EntityKind{std::move(p)};
}

// The scale of a viewport is its height over its view height, so 100 and 200 make a scale of 0.5.
// The width follows the height, which keeps it square.
EntityKind viewport_kind(double height, double view_height) {
    zendral_model::Viewport v;
    v.center = {10, 10, 0};
    v.viewCenter = {3, 4};
    v.height = height;
    v.width = height;
    v.viewHeight = view_height;
    v.id = 2;
    return EntityKind{std::move(v)};
}

// A block is set from the start, so that a test can check the dimension still has one after the
// command.
EntityKind dimension_kind(std::string style, json overrides) {
    zendral_model::Dimension d;
    d.style = std::move(style);
    d.overrides = zendral_base::JsonBox(std::move(overrides));
    d.block = "*D7";
    return EntityKind{std::move(d)};
}

// Style and height are what the two text kinds share, so they cross in both directions. The words
// of a target are its content and stay.
TEST(MatchPropSpecial, TextStyleAndHeightGoBetweenTextKinds) {
    Sheet t;
    const Handle text = t.add(text_kind("Notes", 2.5));
    const Handle mtext = t.add(mtext_kind("Standard", 1.0, "keep me"));
    const Handle other_text = t.add(text_kind("Standard", 1.0));
    ASSERT_TRUE(t.s.execute("matchprop",
                            {{"source", text.hex()}, {"targets", {mtext.hex(), other_text.hex()}}})
                    .ok());
    const auto* m = t.kind<zendral_model::MText>(mtext);
    EXPECT_EQ(m->style, "Notes");
    EXPECT_EQ(m->height, 2.5);
    EXPECT_EQ(m->contents, "keep me");
    const auto* x = t.kind<zendral_model::Text>(other_text);
    EXPECT_EQ(x->style, "Notes");
    EXPECT_EQ(x->height, 2.5);
    EXPECT_EQ(x->widthFactor, 0.8);
    EXPECT_EQ(x->oblique, 0.2);
    EXPECT_EQ(x->value, "SOURCE");

    // From multiline text: style and height only.
    const Handle plain = t.add(text_kind("Standard", 1.0));
    const Handle source = t.add(mtext_kind("Big", 7.0, "x"));
    ASSERT_TRUE(
        t.s.execute("matchprop", {{"source", source.hex()}, {"targets", {plain.hex()}}}).ok());
    EXPECT_EQ(t.kind<zendral_model::Text>(plain)->style, "Big");
    EXPECT_EQ(t.kind<zendral_model::Text>(plain)->height, 7.0);
    // Multiline text has no width factor to give, so the target keeps the 0.8 it was made with.
    EXPECT_EQ(t.kind<zendral_model::Text>(plain)->widthFactor, 0.8);
}

TEST(MatchPropSpecial, ConstantWidthClearsTheVertexWidths) {
    Sheet t;
    const Handle source = t.add(polyline_kind(0.5));
    const Handle target = t.add(polyline_kind(0.0));
    ASSERT_TRUE(
        t.s.execute("matchprop", {{"source", source.hex()}, {"targets", {target.hex()}}}).ok());
    const auto* p = t.kind<zendral_model::LwPolyline>(target);
    EXPECT_EQ(p->const_width, 0.5);
    for (const auto& v : p->vertices) {
        EXPECT_EQ(v.start_width, 0.0);
        EXPECT_EQ(v.end_width, 0.0);
    }
    // The bulge is shape, not width, so it must come through the clearing.
    EXPECT_EQ(p->vertices[1].bulge, 0.5);

    // A width of 0 keeps the vertex widths.
    const Handle thin = t.add(polyline_kind(0.0));
    const Handle wide = t.add(polyline_kind(0.7));
    ASSERT_TRUE(t.s.execute("matchprop", {{"source", thin.hex()}, {"targets", {wide.hex()}}}).ok());
    // The target's constant width of 0.7 does become 0; it is just the clearing of the vertices
    // that a zero width leaves out.
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(wide)->const_width, 0.0);
    EXPECT_EQ(t.kind<zendral_model::LwPolyline>(wide)->vertices[0].start_width, 0.1);
}

// The scale is copied, not the view height. The source shows 200 in a height of 100, a scale of
// 0.5, so the target of height 50 must show 50 / 0.5 = 100 in place of its 10.
TEST(MatchPropSpecial, ViewportTakesTheSourceScaleAndLock) {
    Sheet t;
    const Space paper = Space::paper("Layout1");
    auto locked_source = viewport_kind(100, 200);
    locked_source.get<zendral_model::Viewport>()->locked = true;
    const Handle source = t.add(locked_source, paper);
    const Handle target = t.add(viewport_kind(50, 10), paper);
    // With a height of 0 the same sum would give a view height of 0, which is no view at all.
    const Handle flat = t.add(viewport_kind(0, 10), paper);
    ASSERT_TRUE(t.s.execute("matchprop",
                            {{"source", source.hex()}, {"targets", {target.hex(), flat.hex()}}})
                    .ok());
    const auto* v = t.kind<zendral_model::Viewport>(target);
    EXPECT_EQ(v->viewHeight, 100.0);
    EXPECT_TRUE(v->locked);
    EXPECT_EQ(v->viewCenter, (zendral_geom::Vec2{3, 4}));
    // A target without a height keeps its view.
    EXPECT_EQ(t.kind<zendral_model::Viewport>(flat)->viewHeight, 10.0);
}

// The overrides are replaced as a whole, not merged: the target's own textHeight is gone
// afterwards and the source's arrowSize stands alone.
TEST(MatchPropSpecial, DimensionStyleAndOverridesOnlyOntoDimensions) {
    Sheet t;
    const Handle source = t.add(dimension_kind("Arch", {{"arrowSize", 3.0}}));
    const Handle dim = t.add(dimension_kind("Standard", {{"textHeight", 9.0}}));
    const Handle line = t.line({0, 0}, {1, 0});
    ASSERT_TRUE(
        t.s.execute("matchprop", {{"source", source.hex()}, {"targets", {dim.hex(), line.hex()}}})
            .ok());
    const auto* d = t.kind<zendral_model::Dimension>(dim);
    EXPECT_EQ(d->style, "Arch");
    EXPECT_EQ(d->overrides.get(), json({{"arrowSize", 3.0}}));
    EXPECT_TRUE(d->block.has_value()); // drawn again
    EXPECT_EQ(t.ends(line), (std::pair<zendral_geom::Vec2, zendral_geom::Vec2>{{0, 0}, {1, 0}}));
}

TEST(MatchPropSpecial, HatchPatternAndMultileaderSettings) {
    Sheet t;
    zendral_model::Hatch from;
    from.pattern = "ANSI31";
    from.scale = 2.0;
    from.angle = 0.5;
    zendral_model::Hatch to;
    to.pattern = "SOLID";
    to.solid = true;
    // The target starts solid and with a gradient, neither of which the source has, so the test
    // shows that what the source lacks is taken away as well.
    to.gradient = zendral_model::Gradient{"LINEAR", Color::Index{1}, Color::Index{2}, 0.0, false};
    const Handle hs = t.add(EntityKind{from});
    const Handle ht = t.add(EntityKind{to});

    zendral_model::MLeader ml_from;
    ml_from.style = "Callout";
    ml_from.dogleg = 4.0;
    ml_from.arrowSize = 1.5;
    ml_from.spline = true;
    const Handle ms = t.add(EntityKind{ml_from});
    const Handle mt = t.add(EntityKind{zendral_model::MLeader{}});

    // The multileader is a target of the hatch too. Nothing special passes between these kinds,
    // yet the call has to succeed.
    ASSERT_TRUE(
        t.s.execute("matchprop", {{"source", hs.hex()}, {"targets", {ht.hex(), mt.hex()}}}).ok());
    ASSERT_TRUE(t.s.execute("matchprop", {{"source", ms.hex()}, {"targets", {mt.hex()}}}).ok());
    const auto* h = t.kind<zendral_model::Hatch>(ht);
    EXPECT_EQ(h->pattern, "ANSI31");
    EXPECT_FALSE(h->solid);
    EXPECT_EQ(h->scale, 2.0);
    EXPECT_EQ(h->angle, 0.5);
    EXPECT_FALSE(h->gradient.has_value());
    const auto* m = t.kind<zendral_model::MLeader>(mt);
    EXPECT_EQ(m->style, "Callout");
    EXPECT_EQ(m->dogleg, 4.0);
    EXPECT_EQ(m->arrowSize, 1.5);
    EXPECT_TRUE(m->spline);
}

// --- The typed command ---

TEST(MatchPropTyped, PickFirstSourceThenSettingsThenDestinations) {
    Lines t;
    // An object selected beforehand becomes the source, so the command goes straight to asking for
    // destinations. It also empties the selection, so the source is not taken for a destination.
    t.s.set_selection({t.source});
    t.type({"matchprop"});
    EXPECT_TRUE(t.said(kAllLabels));
    EXPECT_EQ(t.h.prompt(), "MATCHPROP Select destination object(s) or [Settings]:");
    EXPECT_TRUE(t.s.selection().empty());

    t.type({"s"});
    // rfind with position 0 matches at the very start or not at all, so this checks how the prompt
    // begins and leaves the rest of the keyword list open.
    EXPECT_EQ(
        t.h.prompt().rfind("MATCHPROP Enter a property to turn on or off or [Color/LAyer/", 0), 0u)
        << t.h.prompt();
    // Starting from None makes the next step exact: the groups then reported are those switched on
    // by name.
    t.type({"None"});
    EXPECT_TRUE(t.said("Current active settings: None"));
    // Each keyword flips one group and the prompt stays. Typed input accepts the short form "la",
    // which the JSON argument would refuse.
    t.type({"la", "linetype"});
    EXPECT_TRUE(t.said("Current active settings: Layer Ltype"));
    t.type({"bogus"});
    EXPECT_TRUE(t.said("Invalid option keyword."));
    t.type({"done"});
    EXPECT_EQ(t.h.prompt(), "MATCHPROP Select destination object(s) or [Settings]:");

    t.type({"nonsense"});
    EXPECT_TRUE(t.said("*Invalid selection*"));
    // "l" selects the last object drawn: line b.
    t.type({"l", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.common(t.b).layer, "Walls");
    EXPECT_EQ(t.common(t.b).linetype, "Dashed");
    // Colour was left off, so b keeps ByLayer though it took the layer and linetype.
    EXPECT_EQ(t.common(t.b).color, Color(Color::ByLayer{}));
    EXPECT_EQ(t.common(t.a).layer, "0");
    // The settings stay with the session for the next run.
    EXPECT_FALSE(t.s.match_props.color);
    EXPECT_TRUE(t.s.match_props.layer);
    // This really undoes the edit, so it has to follow the checks on the lines.
    EXPECT_EQ(t.s.undo()->value_or(""), "Match Properties");
}

TEST(MatchPropTyped, PicksTheSourceWhenNothingIsSelected) {
    Lines t;
    t.type({"matchprop"});
    EXPECT_EQ(t.h.prompt(), "MATCHPROP Select source object:");
    // Here "l" answers the source prompt, so b is the source and its plain values are what gets
    // painted.
    t.type({"l"});
    EXPECT_TRUE(t.said(kAllLabels));
    EXPECT_EQ(t.h.prompt(), "MATCHPROP Select destination object(s) or [Settings]:");
    t.type({"all", ""});
    // Line b was the source; a and the first line took its (plain) layer.
    EXPECT_EQ(t.common(t.a).layer, "0");
    // Plain values overwrite set ones: the first line loses "Walls" and colour 3.
    EXPECT_EQ(t.common(t.source).layer, "0");
    EXPECT_EQ(t.common(t.source).color, Color(Color::ByLayer{}));
}

TEST(MatchPropTyped, ASourceGoneMeanwhileIsReportedAndTheCommandGoesOn) {
    Lines t;
    t.s.set_selection({t.source});
    t.type({"matchprop"});
    // The command is already waiting for destinations when its source is taken out of the drawing
    // beneath it.
    t.setup().remove_entity(t.source);
    t.type({"l"});
    EXPECT_TRUE(t.said("MATCHPROP: no such source object"));
    EXPECT_EQ(t.common(t.b).layer, "0");
    // The same fault ends the JSON command with an error; here it is a message, and the user can
    // carry on.
    EXPECT_EQ(t.h.prompt(), "MATCHPROP Select destination object(s) or [Settings]:");
}

TEST(MatchPropLabels, EveryGroupHasItsLabel) {
    EXPECT_EQ(mp::label("plotStyle"), "PlotStyle");
    EXPECT_EQ(mp::label("dimension"), "Dim");
    EXPECT_EQ(mp::label("linetype"), "Ltype");
    // A name that matches no other group gets the last label instead of an error, so a new group
    // needs its own case ahead of that.
    EXPECT_EQ(mp::label("anything else"), "Multileader");
    mp::MatchProps p;
    // set tells whether it knew the name, in any letter case, and stores the value when it did.
    // The short form "tr" is not a name.
    EXPECT_TRUE(p.set("TRANSPARENCY", false));
    EXPECT_FALSE(p.transparency);
    EXPECT_FALSE(p.set("tr", false));
}

} // namespace matchprop_tests
