/*
 * Checks how a context turns the properties stored on an entity into the values it is drawn with,
 * and how those values pass down nested block references. Nearly all tests build on one small
 * drawing: `Ctx::top` starts a context over it, `sub_ctx` derives the context for the contents of
 * a reference, and `resolve_common` reduces layer, colour, lineweight, linetype and visibility to
 * concrete results. Later tests call `entity` with a `Builder` and inspect the primitives it
 * collects, then look at the choice of text style and plot style table. A context holds a pointer
 * to its drawing, so the drawing has to outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using zendral_color::Rgb;
using zendral_model::HVal;
using zendral_model::Layer;

using zendral_render::test::kNaN;

// Layer "W": red, 0.35 mm, DASHED, 40 % transparent; DASHED has a pattern,
// "Continuous" has none.
zendral_model::Drawing fixture() {
    // The bare drawing already brings layers "0" and "Defpoints" and at least one layout, and
    // tests below rely on them. "W" is pushed after the two layers and so has index 2.
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Layer w = Layer::make("W");
    w.color = Color::Index{1};
    w.lineweight = Lineweight::of_mm100(35);
    // The layer stores only the linetype's name. Resolving it to a record works because a linetype
    // of that name is pushed below.
    w.linetype = "DASHED";
    w.transparency = 40;
    d.layers.push_back(w);
    d.linetypes.push_back(Linetype::simple("DASHED", "", {0.5, -0.25}));
    return d;
}

// Leaves the other properties at the defaults of `Common`, so a test sets just the one it studies.
// The name is not checked against a drawing, which lets tests pass the missing layer "Nope".
Common on(std::string layer) {
    Common c;
    c.layer = std::move(layer);
    return c;
}

TEST(ResolveCommon, Colour) {
    const zendral_model::Drawing d = fixture();
    struct Case {
        const char* what;
        std::string layer;
        Color color;
        Color inherited;
        // In the expected inks the flag is true exactly where the result is index 7, and the last
        // number is the palette index, which is 0 for a true colour.
        Ink want;
    };
    const Rgb white{255, 255, 255};
    // The "parent unresolved" row inherits ByLayer, which is no concrete colour, so ByBlock ends
    // at index 7 there. A missing layer ends at the same index.
    const Case cases[] = {
        {"by layer", "W", Color::ByLayer{}, Color::Index{7}, {false, {255, 0, 0}, 1}},
        {"by layer, layer name in another case",
         "w",
         Color::ByLayer{},
         Color::Index{7},
         {false, {255, 0, 0}, 1}},
        {"by layer, missing layer", "Nope", Color::ByLayer{}, Color::Index{7}, {true, white, 7}},
        {"by block at space level", "W", Color::ByBlock{}, Color::Index{7}, {true, white, 7}},
        {"by block through a green reference",
         "W",
         Color::ByBlock{},
         Color::Index{3},
         {false, {0, 255, 0}, 3}},
        {"by block through a true colour",
         "W",
         Color::ByBlock{},
         Color::True{{1, 2, 3}},
         {false, {1, 2, 3}, 0}},
        {"by block, parent unresolved", "W", Color::ByBlock{}, Color::ByLayer{}, {true, white, 7}},
        {"palette index", "W", Color::Index{5}, Color::Index{7}, {false, {0, 0, 255}, 5}},
        {"palette index 7", "W", Color::Index{7}, Color::Index{1}, {true, white, 7}},
        {"true colour", "W", Color::True{{10, 20, 30}}, Color::Index{7}, {false, {10, 20, 30}, 0}},
    };
    for (const Case& c : cases) {
        Ctx ctx = Ctx::top(d, Handle{1});
        // Only the ByBlock rows depend on this value. The "palette index 7" row inherits index 1
        // and still expects 7, so a leak from the context would show.
        ctx.inherited_color = c.inherited;
        Common common = on(c.layer);
        common.color = c.color;
        EXPECT_EQ(resolve_common(ctx, common, false).ink, c.want) << c.what;
    }
}

TEST(ResolveCommon, ViewportLayerColourOverridesTheLayer) {
    const zendral_model::Drawing d = fixture();
    Ctx ctx = Ctx::top(d, Handle{1});
    // Two entries match layer "W" when case is ignored. The first one in the list wins, so index 5
    // is expected and not 6, although the later entry has the exact spelling.
    ctx.viewport_layers = std::make_shared<const ViewportLayers>(ViewportLayers::make(
        {},
        LayerColors{{"other", Color::Index{2}}, {"w", Color::Index{5}}, {"W", Color::Index{6}}}));
    EXPECT_EQ(ctx.layer_color("W"), Color(Color::Index{5}));
    EXPECT_EQ(ctx.layer_color("0"), Color(Color::Index{7})); // from the drawing
    // A layer that is neither overridden nor in the drawing gives no colour at all here; the
    // fallback to index 7 is applied later, in `resolve_common`.
    EXPECT_EQ(ctx.layer_color("Nope"), std::nullopt);
    // The override reaches the resolved ink as well: blue from index 5 instead of the red of the
    // layer itself.
    EXPECT_EQ(resolve_common(ctx, on("W"), false).ink, (Ink{false, {0, 0, 255}, 5}));
}

TEST(ResolveCommon, Lineweight) {
    struct Case {
        const char* what;
        std::string layer;
        Lineweight own;
        Lineweight inherited;
        std::optional<HVal> lwdefault;
        float want;
    };
    const Lineweight def = Lineweight::default_weight();
    // Weights are hundredths of a millimetre, so 35 gives 0.35. LWDEFAULT is used from 0 to 211
    // inclusive, and -5, 212 or unreadable text fall back to 0.25. A real is rounded first (29.6
    // becomes 30, then 0.3), and text is read with the blanks around it ignored. The missing layer
    // ends at the default weight too, which is why its row picks up 0.18 from LWDEFAULT 18.
    const Case cases[] = {
        {"own value", "W", Lineweight::of_mm100(50), def, std::nullopt, 0.5f},
        {"by layer", "W", Lineweight::by_layer(), def, std::nullopt, 0.35f},
        {"by layer, missing layer", "Nope", Lineweight::by_layer(), def, HVal::Int{18}, 0.18f},
        {"by block", "W", Lineweight::by_block(), Lineweight::of_mm100(70), std::nullopt, 0.7f},
        {"by block, unresolved", "W", Lineweight::by_block(), Lineweight::by_layer(), std::nullopt,
         0.25f},
        {"default, no LWDEFAULT", "W", def, def, std::nullopt, 0.25f},
        {"LWDEFAULT 211", "W", def, def, HVal::Int{211}, 2.11f},
        {"LWDEFAULT 212", "W", def, def, HVal::Int{212}, 0.25f},
        {"LWDEFAULT -5", "W", def, def, HVal::Int{-5}, 0.25f},
        {"LWDEFAULT 0", "W", def, def, HVal::Int{0}, 0.0f},
        {"LWDEFAULT real, rounded", "W", def, def, HVal::Real{29.6}, 0.3f},
        {"LWDEFAULT text", "W", def, def, HVal::Str{" 13 "}, 0.13f},
        {"LWDEFAULT unreadable", "W", def, def, HVal::Str{"thin"}, 0.25f},
    };
    for (const Case& c : cases) {
        // A new drawing for each case keeps the LWDEFAULT of one row from reaching the next, since
        // the rows without a value leave the header untouched.
        zendral_model::Drawing d = fixture();
        if (c.lwdefault) d.header.set("LWDEFAULT", *c.lwdefault);
        Ctx ctx = Ctx::top(d, Handle{1});
        ctx.inherited_lineweight = c.inherited;
        Common common = on(c.layer);
        common.lineweight = c.own;
        EXPECT_FLOAT_EQ(resolve_common(ctx, common, false).width, c.want) << c.what;
    }
}

TEST(ResolveCommon, Linetype) {
    const zendral_model::Drawing d = fixture();
    // The result is compared by address, so `resolve_common` must return the drawing's own record
    // and not a copy. The drawing is const here, which keeps the pointer valid through all cases.
    const Linetype* dashed = d.linetype("DASHED");
    ASSERT_NE(dashed, nullptr);
    struct Case {
        std::string layer;
        std::string linetype;
        std::string inherited;
        // A null pointer stands for a continuous line. A layer or linetype that is not found ends
        // there too, as does "Continuous", so none of these is an error.
        const Linetype* want;
    };
    const Case cases[] = {
        {"W", "ByLayer", "Continuous", dashed},     {"W", "BYLAYER", "Continuous", dashed},
        {"0", "bylayer", "Continuous", nullptr}, // layer "0" is continuous
        {"Nope", "ByLayer", "Continuous", nullptr}, {"0", "ByBlock", "dashed", dashed},
        {"W", "ByBlock", "Continuous", nullptr},    {"0", "Dashed", "Continuous", dashed},
        {"W", "Continuous", "Continuous", nullptr}, // a record without elements
        {"W", "NoSuchType", "Continuous", nullptr},
    };
    for (const Case& c : cases) {
        Ctx ctx = Ctx::top(d, Handle{1});
        // The inherited name is looked up like an entity's own: "dashed" finds DASHED in the
        // ByBlock row. The name is stored in the context and the search happens when the entity is
        // resolved.
        ctx.inherited_linetype = c.inherited;
        Common common = on(c.layer);
        common.linetype = c.linetype;
        EXPECT_EQ(resolve_common(ctx, common, false).linetype, c.want)
            << c.layer << " " << c.linetype << " " << c.inherited;
    }
}

TEST(ResolveCommon, LinetypeScaleMultipliesHeaderEntityAndContext) {
    struct Case {
        std::optional<HVal> ltscale;
        // The factor that LTSCALE should contribute. It is 1.0 when the variable is not set, is
        // text that is no number, or is infinite or NaN, so a bad header value cannot spoil the
        // pattern lengths.
        double header;
    };
    const Case cases[] = {
        {std::nullopt, 1.0},       {HVal::Real{2.0}, 2.0},
        {HVal::Int{3}, 3.0},       {HVal::Str{"  2.5 "}, 2.5},
        {HVal::Str{"large"}, 1.0}, {HVal::Real{std::numeric_limits<double>::infinity()}, 1.0},
        {HVal::Real{kNaN}, 1.0},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = fixture();
        if (c.ltscale) d.header.set("LTSCALE", *c.ltscale);
        Ctx ctx = Ctx::top(d, Handle{1});
        // Context factor 0.5 times entity scale 3.0 gives the constant 1.5 in the expectation
        // below. With LTSCALE 2.0 the result is therefore 2.0 * 3.0 * 0.5 = 3.0.
        ctx.ltscale_factor = 0.5;
        Common common = on("W");
        common.ltscale = 3.0;
        EXPECT_DOUBLE_EQ(resolve_common(ctx, common, false).ltscale, c.header * 1.5) << c.header;
    }
}

TEST(ResolveCommon, Visibility) {
    zendral_model::Drawing d = fixture();
    for (const char* name : {"Off", "Frozen", "NoPlot"}) d.layers.push_back(Layer::make(name));
    d.layer_mut("Off")->on = false;
    d.layer_mut("Frozen")->frozen = true;
    d.layer_mut("NoPlot")->plot = false;
    struct Case {
        std::string layer;
        bool entity_visible;
        bool plotting;
        bool want;
    };
    // The plot flag of a layer counts only when plotting: "NoPlot" is visible with plotting false
    // and hidden with it true. Off and frozen layers are hidden even on screen, and "off" also
    // shows that the layer is found in another case.
    const Case cases[] = {
        {"W", true, false, true},      {"W", false, false, false},
        {"off", true, false, false},   {"Frozen", true, false, false},
        {"NoPlot", true, false, true}, {"NoPlot", true, true, false},
        {"Nope", true, true, true}, // a missing layer is on, thawed and plottable
    };
    for (const Case& c : cases) {
        Common common = on(c.layer);
        common.visible = c.entity_visible;
        EXPECT_EQ(resolve_common(Ctx::top(d, Handle{1}), common, c.plotting).visible, c.want)
            << c.layer << " visible " << c.entity_visible << " plotting " << c.plotting;
    }
}

TEST(ResolveCommon, LayerFrozenInTheViewportHidesOnlyThere) {
    const zendral_model::Drawing d = fixture();
    Ctx viewport = Ctx::top(d, Handle{0});
    // The frozen list names "w" and still hides layer "W", so these names are matched ignoring
    // case as well. Nothing in the drawing is changed; the list belongs to this context.
    viewport.viewport_layers =
        std::make_shared<const ViewportLayers>(ViewportLayers::make({"x", "w"}, {}));
    EXPECT_FALSE(resolve_common(viewport, on("W"), false).visible);
    EXPECT_TRUE(resolve_common(viewport, on("0"), false).visible);
    // A second context over the same drawing has no such list, and there the layer stays visible.
    EXPECT_TRUE(resolve_common(Ctx::top(d, Handle{1}), on("W"), false).visible);
}

TEST(ResolveCommon, LayerTransparency) {
    const zendral_model::Drawing d = fixture();
    const Ctx ctx = Ctx::top(d, Handle{1});
    EXPECT_EQ(resolve_common(ctx, on("W"), false).layer_transparency, 40);
    EXPECT_EQ(resolve_common(ctx, on("Nope"), false).layer_transparency, 0);
}

// A block reference on layer W holding, on layer "0", a reference that holds
// an entity on layer "0": the inner entity is drawn as if on W.
TEST(SubCtx, LayerZeroTakesTheNearestReferenceLayerThroughTwoLevels) {
    zendral_model::Drawing d = fixture();
    // Freezing W makes the visibility check below meaningful: the innermost entity lies on layer
    // "0", which is not frozen, and can only be hidden through the inherited layer.
    d.layer_mut("W")->frozen = true;
    Entity outer{Handle{10}, on("W"), {}};
    Entity inner{Handle{11}, on("0"), {}};
    const Ctx top = Ctx::top(d, Handle{10});
    const Ctx one = sub_ctx(top, outer, Mat3::identity());
    // The inner reference is itself on "0", so it must hand on the "W" it received and not replace
    // it with "0".
    const Ctx two = sub_ctx(one, inner, Mat3::identity());
    EXPECT_EQ(two.inherited_layer, std::optional<std::string>("W"));
    // The handle remains that of the outermost reference at every level, while the depth grows by
    // one for each `sub_ctx` call.
    EXPECT_EQ(two.handle, Handle{10});
    EXPECT_EQ(two.depth, 2u);

    // The properties left at their defaults resolve by layer, and "0" is replaced by W for all of
    // them at once: colour, weight, linetype, transparency and visibility.
    const Resolved r = resolve_common(two, on("0"), false);
    EXPECT_EQ(r.ink, (Ink{false, {255, 0, 0}, 1}));
    EXPECT_FLOAT_EQ(r.width, 0.35f);
    EXPECT_EQ(r.linetype, d.linetype("DASHED"));
    EXPECT_EQ(r.layer_transparency, 40);
    EXPECT_FALSE(r.visible); // W is frozen

    Common own = on("Defpoints");
    EXPECT_EQ(resolve_common(two, own, false).ink.aci, 7); // its own layer still counts
}

TEST(SubCtx, InheritedPropertiesOfTheReference) {
    const zendral_model::Drawing d = fixture();
    Ctx parent = Ctx::top(d, Handle{7});
    // These values differ from those of layer W and from the defaults, so each expected result in
    // the table points to one source: the reference, its layer or the parent.
    parent.inherited_color = Color::Index{4};
    parent.inherited_lineweight = Lineweight::of_mm100(9);
    parent.inherited_linetype = "Parent";
    parent.inherited_layer = "P";
    struct Case {
        const char* what;
        std::string layer;
        Color color;
        Lineweight lw;
        std::string linetype;
        Color want_color;
        Lineweight want_lw;
        std::string want_linetype;
        std::optional<std::string> want_layer;
    };
    const Lineweight def = Lineweight::default_weight();
    // ByBlock and ByLayer are replaced before they are passed down, for example ByLayer on W
    // becomes index 1, weight 35 and DASHED. The default weight is passed on as it is. The
    // inherited layer is only a name: "Nope" and "P" are handed down although the drawing has
    // neither.
    const Case cases[] = {
        {"own values", "W", Color::Index{3}, Lineweight::of_mm100(50), "Center", Color::Index{3},
         Lineweight::of_mm100(50), "Center", "W"},
        {"true colour, default weight", "W", Color::True{{9, 8, 7}}, def, "Center",
         Color::True{{9, 8, 7}}, def, "Center", "W"},
        {"by block takes the parent's", "W", Color::ByBlock{}, Lineweight::by_block(), "BYBLOCK",
         Color::Index{4}, Lineweight::of_mm100(9), "Parent", "W"},
        {"by layer takes the layer's", "W", Color::ByLayer{}, Lineweight::by_layer(), "bylayer",
         Color::Index{1}, Lineweight::of_mm100(35), "DASHED", "W"},
        {"by layer on a missing layer", "Nope", Color::ByLayer{}, Lineweight::by_layer(), "ByLayer",
         Color::Index{7}, def, "Continuous", "Nope"},
        {"layer 0 keeps the parent's layer", "0", Color::ByLayer{}, Lineweight::by_layer(),
         "ByLayer", Color::Index{7}, def, "Continuous", "P"},
    };
    for (const Case& c : cases) {
        Common common = on(c.layer);
        common.color = c.color;
        common.lineweight = c.lw;
        common.linetype = c.linetype;
        const Ctx s = sub_ctx(parent, Entity{Handle{8}, common, {}}, Mat3::identity());
        EXPECT_EQ(s.inherited_color, c.want_color) << c.what;
        EXPECT_EQ(s.inherited_lineweight, c.want_lw) << c.what;
        EXPECT_EQ(s.inherited_linetype, c.want_linetype) << c.what;
        EXPECT_EQ(s.inherited_layer, c.want_layer) << c.what;
    }
}

TEST(SubCtx, ComposesTransformsAndCopiesTheRest) {
    const zendral_model::Drawing d = fixture();
    Ctx parent = Ctx::top(d, Handle{7});
    parent.transform = Mat3::translate({10, 0});
    parent.depth = 3;
    parent.ltscale_factor = 0.25;
    parent.inherited_style = 2;
    parent.inherited_transparency = 33;
    parent.viewport_layers = std::make_shared<const ViewportLayers>();
    // A quarter turn takes (1,0) to (0,1), and the parent's shift then gives (10,1). In the
    // opposite order the point would end at (0,11), so the two checks below fix the order of
    // composition.
    const Ctx s = sub_ctx(parent, Entity{Handle{8}, on("W"), {}}, Mat3::rotate(std::acos(-1) / 2));
    const Vec2 p = s.transform.apply({1, 0}); // turned first, then moved
    EXPECT_NEAR(p.x, 10.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    EXPECT_EQ(s.depth, 4u);
    // The parent's handle 7 is kept; handle 8 of the reference itself does not appear in the new
    // context.
    EXPECT_EQ(s.handle, Handle{7});
    EXPECT_EQ(s.ltscale_factor, 0.25);
    EXPECT_EQ(s.inherited_style, std::optional<std::size_t>(2));
    EXPECT_EQ(s.inherited_transparency, 33);
    // Comparing the shared pointers proves that both contexts use the same table and not merely an
    // equal one.
    EXPECT_EQ(s.viewport_layers, parent.viewport_layers);
    EXPECT_EQ(s.drawing, &d);
}

TEST(Ctx, TopLevelContext) {
    const zendral_model::Drawing d = fixture();
    const Ctx c = Ctx::top(d, Handle{42});
    EXPECT_EQ(c.drawing, &d);
    EXPECT_EQ(c.handle, Handle{42});
    EXPECT_EQ(c.transform, Mat3::identity());
    EXPECT_EQ(c.depth, 0u);
    // The inherited values at the top are concrete, so a ByBlock property outside any block has
    // something to resolve to.
    EXPECT_EQ(c.inherited_linetype, "Continuous");
    EXPECT_EQ(c.inherited_color, Color(Color::Index{7}));
    EXPECT_EQ(c.inherited_lineweight, Lineweight::default_weight());
    // Without an inherited layer, an entity on "0" at space level really uses layer "0".
    EXPECT_FALSE(c.inherited_layer.has_value());
    EXPECT_FALSE(c.inherited_style.has_value());
    EXPECT_EQ(c.ltscale_factor, 1.0);
}

TEST(Ctx, ScaleIsTheRootOfTheAreaFactor) {
    const zendral_model::Drawing d = fixture();
    struct Case {
        Mat3 m;
        double want;
    };
    // The scale is the square root of the absolute determinant: scale(2, 8) has area factor 16 and
    // gives 4, and the mirrored matrix has -9 and gives 3. A collapsed matrix or one with NaN
    // gives the floor 1e-12, so the result stays positive.
    const Case cases[] = {
        {Mat3::identity(), 1.0},
        {Mat3::scale(2, 8), 4.0},
        {Mat3::scale(-3, 3), 3.0}, // mirrored
        {Mat3::rotate(0.7).then_before(Mat3::scale(5, 5)), 5.0},
        {Mat3::scale(0, 4), 1e-12},
        {Mat3{{kNaN, 0, 0, 1, 0, 0}}, 1e-12},
    };
    for (const Case& c : cases) {
        Ctx ctx = Ctx::top(d, Handle{1});
        ctx.transform = c.m;
        // The tolerance is relative to the expected value. A fixed 1e-12 would accept a scale of 0
        // in the two floor cases.
        EXPECT_NEAR(ctx.scale(), c.want, 1e-12 * c.want);
    }
}

TEST(TextStyle, FoundIgnoringCaseElseStandardOnTheStrokeFont) {
    zendral_model::Drawing d = fixture();
    zendral_model::TextStyle notes;
    notes.name = "Notes";
    notes.font = "Serif";
    notes.widthFactor = 0.8;
    d.text_styles.push_back(notes);
    EXPECT_EQ(text_style(d, "NOTES"), notes);
    // A missing name gives a complete style rather than an error, with neutral width and slant.
    const zendral_model::TextStyle fallback = text_style(d, "Missing");
    EXPECT_EQ(fallback.name, "Standard");
    EXPECT_EQ(fallback.font, "Zendral Stroke");
    EXPECT_EQ(fallback.widthFactor, 1.0);
    EXPECT_EQ(fallback.oblique, 0.0);
}

// A continuous unit line, so that it draws as one polyline on any layer.
Entity line_on(std::uint64_t handle, std::string layer) {
    Common c = on(std::move(layer));
    c.linetype = "Continuous";
    return Entity{Handle{handle}, c, {zendral_model::Line{{0, 0, 0}, {1, 0, 0}}}};
}

TEST(Entity, HiddenObjectsAndCancelledBuildsDrawNothing) {
    zendral_model::Drawing d = fixture();
    const Entity e = line_on(0x50, "W");
    {
        Builder b;
        entity(b, Ctx::top(d, e.handle), e);
        EXPECT_EQ(b.list.prims.size(), 1u);
    }
    {
        // The test keeps its own pointer to the flag, so it can change the flag after the builder
        // has been made from the options.
        auto cancel = std::make_shared<std::atomic<bool>>(true);
        Options opts;
        opts.cancel = cancel;
        Builder b(opts);
        entity(b, Ctx::top(d, e.handle), e);
        EXPECT_TRUE(b.list.prims.empty());
        cancel->store(false);
        // The same builder draws again once the flag is cleared, so the flag is read anew on each
        // call and a cancelled call leaves no lasting state behind.
        entity(b, Ctx::top(d, e.handle), e);
        EXPECT_EQ(b.list.prims.size(), 1u);
    }
    // Hiding goes by handle in the drawing; the entity itself is unchanged.
    d.hidden.insert(e.handle);
    // A new builder is needed because the list of the earlier ones already holds a primitive.
    Builder b;
    entity(b, Ctx::top(d, e.handle), e);
    EXPECT_TRUE(b.list.prims.empty());
}

TEST(Entity, RestoresTheBuildersStyleAndTransparency) {
    const zendral_model::Drawing d = fixture();
    Entity e = line_on(0x50, "W");
    e.common.transparency = zendral_model::Transparency::of_percent(60);
    Builder b;
    // Both fields are set to values that the entity would not produce, so the checks at the end
    // can tell a restored value from one left over.
    b.named = 3;
    b.transparency = 12;
    entity(b, Ctx::top(d, e.handle), e);
    ASSERT_EQ(b.list.prims.size(), 1u);
    // The entity's own 60 wins over the 40 of layer W and over the 12 set on the builder.
    EXPECT_EQ(b.list.prims[0].transparency, 60);
    EXPECT_EQ(b.named, std::optional<std::size_t>(3));
    // Without the restoring step, the transparency of one entity would carry over to whatever the
    // builder draws next.
    EXPECT_EQ(b.transparency, 12);
}

// Layers: "0", "Defpoints", "W".
TEST(Entity, PlottingRecordsLayerIndices) {
    const zendral_model::Drawing d = fixture();
    struct Case {
        const char* what;
        std::string layer;
        std::optional<std::string> inherited;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"own layer", "w", std::nullopt, 2},
        {"layer 0 at space level", "0", std::nullopt, 0},
        {"layer 0 inside a reference on W", "0", "W", 2},
        {"missing layer", "Nope", std::nullopt, DisplayList::kNoLayer},
    };
    for (const Case& c : cases) {
        // Handle 0 marks viewport contents. With 0x50 the primitive keeps that handle; with 0 the
        // field carries the layer index instead, so the missing layer yields `kNoLayer` there.
        for (const std::uint64_t handle : {0x50u, 0u}) {
            Builder b;
            b.plot = true;
            Ctx ctx = Ctx::top(d, Handle{handle});
            ctx.inherited_layer = c.inherited;
            entity(b, ctx, line_on(0x50, c.layer));
            ASSERT_EQ(b.list.prims.size(), 1u) << c.what;
            // With plotting on, `layers` gets one entry for the single primitive, whichever handle
            // is used.
            EXPECT_EQ(b.list.layers, std::vector<std::uint32_t>{c.want}) << c.what;
            // Inside viewport contents the layer rides in the handle field.
            EXPECT_EQ(b.list.prims[0].handle, handle ? handle : c.want) << c.what;
        }
    }
    // With `plot` left unset, no layer indices are recorded.
    Builder screen;
    entity(screen, Ctx::top(d, Handle{0x50}), line_on(0x50, "W"));
    EXPECT_TRUE(screen.list.layers.empty());
}

TEST(StyleTable, OptionsTableWinsAndModelOrPlottingHasNone) {
    zendral_model::Drawing d = fixture();
    // The page asks for an existing built-in table, so each null result below comes from the
    // space, the plotting flag or the layout switch and not from a table that cannot be found.
    d.layouts.front().page.showPlotStyles = true;
    d.layouts.front().page.plotStyleTable = "monochrome.ctb";
    const std::string layout = d.layouts.front().name;
    Options with;
    with.plot_styles = std::make_shared<const zendral_model::PlotStyleTable>();
    const zendral_model::Space paper = zendral_model::Space::paper(layout);
    // A table given in the options is returned as the same object, for paper and model space,
    // plotting or not. The page setup matters only without one.
    EXPECT_EQ(style_table(d, paper, with, false), with.plot_styles);
    EXPECT_EQ(style_table(d, zendral_model::Space::model(), with, true), with.plot_styles);
    EXPECT_EQ(style_table(d, zendral_model::Space::model(), Options{}, false), nullptr);
    EXPECT_EQ(style_table(d, paper, Options{}, true), nullptr);
    d.layouts.front().page.showPlotStyles = false;
    EXPECT_EQ(style_table(d, paper, Options{}, false), nullptr);
    EXPECT_EQ(style_table(d, zendral_model::Space::paper("NoSuchLayout"), Options{}, false), nullptr);
}

TEST(StyleTable, LayoutShowingPlotStylesGivesItsTable) {
    zendral_model::Drawing d = fixture();
    d.plot_style_tables.push_back(zendral_model::PlotStyleTable::named("Mine.stb", "", {}));
    // A reference into the drawing, so setting the table name in the loop below changes what
    // `style_table` reads from `d`.
    zendral_model::PageSetup& page = d.layouts.front().page;
    page.showPlotStyles = true;
    // The layout name is matched ignoring case here.
    const zendral_model::Space paper =
        zendral_model::Space::paper(zendral_base::utf8::ascii_upper(d.layouts.front().name));
    struct Case {
        const char* table;
        const char* want; // none: no table
    };
    // The name is trimmed and matched ignoring case, and the result carries the table's own
    // spelling: " mine.STB " gives "Mine.stb". "None" and a name found neither in the drawing nor
    // among the built-in tables give no table.
    const Case cases[] = {
        {" mine.STB ", "Mine.stb"},           // the drawing's own
        {"monochrome.ctb", "monochrome.ctb"}, // built in
        {"", nullptr},
        {"None", nullptr},
        {"missing.ctb", nullptr},
    };
    for (const Case& c : cases) {
        page.plotStyleTable = c.table;
        const auto t = style_table(d, paper, Options{}, false);
        // Null is turned into "none" on both sides, because a null pointer must not be compared as
        // a string.
        EXPECT_EQ(t ? t->name : "none", c.want ? c.want : "none") << c.table;
    }
}

} // namespace
} // namespace zendral_render
