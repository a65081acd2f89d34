// The typed VPLAYER: freezing, thawing, resetting and colouring layers in the
// viewports chosen by All, Select, Current and Except current; new layers
// frozen everywhere; the layers' default for new viewports; the list of one
// viewport's frozen layers; picks made while working inside a viewport; the
// refusals and messages of every prompt. Also the routines the machine is
// built of.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/layout/vp_layer.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/viewport.hpp"

namespace {

using nlohmann::json;
using zendral_engine::edit_test::Sheet;
using zendral_geom::Vec2;
using zendral_model::Color;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;
using VplNames = std::vector<std::string>;
using VplLines = std::vector<std::string>;
namespace vplr = zendral_engine::cmd::layout::vplayer;

const std::string kVplOptions = "Enter an option or [?/Color/Freeze/Thaw/Reset/Newfrz/Vpvisdflt]:";

// Layout1 with its sheet viewport (id 1), two usable viewports 40 × 40
// centred at (50, 50) and (150, 50), each showing 1:10, and one switched off
// at (250, 50); Layout2 with a viewport of its own. Layers A1, axes, B,
// walls and Doors besides 0.
struct VplSheet : Sheet {
    Handle sheet_vp, left, right, off_vp, other;

    VplSheet() {
        sheet_vp = viewport(1, {150, 100}, 300, "Layout1");
        left = viewport(2, {50, 50}, 40, "Layout1");
        right = viewport(3, {150, 50}, 40, "Layout1");
        off_vp = viewport(4, {250, 50}, 40, "Layout1", false);
        other = viewport(5, {50, 50}, 40, "Layout2");
        for (const char* name : {"A1", "axes", "B", "walls", "Doors"}) setup().ensure_layer(name);
        EXPECT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
        h.echoed();
    }
    Handle viewport(std::uint32_t id, Vec2 center, double size, const char* layout,
                    bool on = true) {
        Viewport vp;
        vp.center = {center.x, center.y, 0};
        vp.width = vp.height = size;
        vp.viewCenter = {0, 0};
        vp.viewHeight = size * 10;
        vp.id = id;
        vp.on = on;
        return add(EntityKind{vp}, Space::paper(layout));
    }
    const Viewport& vp(Handle x) const { return *kind<Viewport>(x); }
    VplNames frozen(Handle x) const { return vp(x).frozenLayers; }
    // Typed lines, then what the command line showed and where it stands.
    VplLines run(const std::vector<std::string>& lines) {
        type(lines);
        return h.echoed();
    }
    zendral_model::Layer layer(std::string_view name) const { return *drawing().layer(name); }
};

TEST(ViewportLayers, FreezeByPatternInAllUsableViewportsLeavesOffAndSheetViewportsAlone) {
    VplSheet t;
    t.type({"vplayer"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    t.type({"f"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter layer name(s) to freeze:");
    t.type({"a*"});
    // No viewport is active: the scope offers All and Select, Select by default.
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter an option or [All/Select] <Select>:");
    t.type({"a"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    EXPECT_EQ(t.frozen(t.left), (VplNames{"A1", "axes"}));
    EXPECT_EQ(t.frozen(t.right), (VplNames{"A1", "axes"}));
    EXPECT_TRUE(t.frozen(t.off_vp).empty());
    EXPECT_TRUE(t.frozen(t.sheet_vp).empty());
    EXPECT_TRUE(t.frozen(t.other).empty());
    t.type({""}); // Enter ends the command
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The whole command is one undo step.
    ASSERT_EQ(t.s.docs[t.s.current].undo.size(), 1u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Viewport Layer Freeze");
}

TEST(ViewportLayers, NamePiecesAreTrimmedMatchedOnceAndReportedWhenMissing) {
    VplSheet t;
    // Typed as one answer: at the command line a blank would end it.
    t.type({"vplayer", "f"});
    ASSERT_TRUE(t.s.typed("walls, ,doors").ok());
    t.type({"a"});
    EXPECT_EQ(t.frozen(t.left), (VplNames{"walls", "Doors"}));

    // A1 is found by a* already: no second entry and no message for it.
    auto said = t.run({"t", "a*,A1,walls", "a"});
    EXPECT_EQ(t.frozen(t.left), VplNames{"Doors"});
    for (const std::string& line : said) EXPECT_EQ(line.find("Cannot find"), std::string::npos);

    // A piece that names no layer: its message, and back to the options.
    said = t.run({"f", "nosuch"});
    EXPECT_NE(std::find(said.begin(), said.end(), "Cannot find layer \"nosuch\"."), said.end());
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    // Enter at a name prompt goes back to the options too.
    t.type({"t", ""});
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
}

TEST(ViewportLayers, ColourByNameForPickedViewports) {
    VplSheet t;
    t.type({"vplayer", "c"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter color name or number (1-255) or [Truecolor]:");
    t.type({"red"});
    t.h.echoed();
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter layer name(s) to change color:");
    t.type({"walls", "s"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Select viewports:");
    ASSERT_TRUE(t.h.click({50, 50}).ok());
    EXPECT_EQ(t.h.echoed(), VplLines{"1 viewport(s) selected."});
    ASSERT_TRUE(t.h.click({55, 45}).ok()); // the same viewport again: not counted
    EXPECT_TRUE(t.h.echoed().empty());
    ASSERT_TRUE(t.h.click({250, 50}).ok()); // the viewport there is off
    EXPECT_EQ(t.h.echoed(), VplLines{"No viewport found there."});
    t.type({""});
    const std::vector<std::pair<std::string, Color>> red = {{"walls", Color{Color::Index{1}}}};
    EXPECT_EQ(t.vp(t.left).layerColors, red);
    EXPECT_TRUE(t.vp(t.right).layerColors.empty());
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
}

TEST(ViewportLayers, TrueColourAndRefusedColours) {
    VplSheet t;
    t.type({"vplayer", "c"});
    // ByLayer and nonsense are refused and the colour prompt stays.
    for (const char* text : {"bylayer", "byblock", "0", "nocolour"}) {
        t.type({text});
        EXPECT_EQ(t.h.echoed().back(),
                  "Requires a color name, a number from 1 to 255 or Red,Green,Blue.")
            << text;
        EXPECT_EQ(t.h.prompt(), "VPLAYER Enter color name or number (1-255) or [Truecolor]:");
    }
    t.type({"t"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Red, Green, Blue:");
    t.type({"300,0,0"});
    EXPECT_EQ(t.h.echoed().back(),
              "Requires a color name, a number from 1 to 255 or Red,Green,Blue.");
    EXPECT_EQ(t.h.prompt(), "VPLAYER Red, Green, Blue:");
    t.type({"255,128,0", "B", "a"});
    const std::vector<std::pair<std::string, Color>> orange = {
        {"B", Color{Color::True{{255, 128, 0}}}}};
    EXPECT_EQ(t.vp(t.left).layerColors, orange);
    EXPECT_EQ(t.vp(t.right).layerColors, orange);
    // A palette number works as well, and replaces the override.
    t.type({"c", "5", "b", "a"});
    EXPECT_EQ(t.vp(t.right).layerColors.at(0).second, Color{Color::Index{5}});
}

TEST(ViewportLayers, ResetFollowsEachLayersDefaultForNewViewports) {
    VplSheet t;
    t.setup().layer_mut("A1")->vpFreezeNew = true;
    t.type({"vplayer", "f", "B", "a"});
    ASSERT_EQ(t.frozen(t.left), VplNames{"B"});
    t.type({"r"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter layer name(s) to reset:");
    t.type({"A1,B", "a"});
    EXPECT_EQ(t.frozen(t.left), VplNames{"A1"});
    EXPECT_EQ(t.frozen(t.right), VplNames{"A1"});
}

TEST(ViewportLayers, NewFrozenLayersAreFrozenInEveryViewportOfEveryLayout) {
    VplSheet t;
    t.setup().ensure_layer("N2");
    t.type({"vplayer", "n"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter name(s) of new layers frozen in all viewports:");
    ASSERT_TRUE(t.s.typed("N1, N2").ok());
    const VplLines said = t.h.echoed();
    EXPECT_NE(std::find(said.begin(), said.end(), "Layer \"N2\": layer `N2` already exists"),
              said.end());
    ASSERT_NE(t.drawing().layer("N1"), nullptr);
    EXPECT_TRUE(t.layer("N1").vpFreezeNew);
    EXPECT_FALSE(t.layer("N2").vpFreezeNew);
    for (Handle x : {t.left, t.right, t.off_vp, t.other}) EXPECT_EQ(t.frozen(x), VplNames{"N1"});
    EXPECT_TRUE(t.frozen(t.sheet_vp).empty());
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
}

TEST(ViewportLayers, DefaultVisibilityOfLayersForNewViewports) {
    VplSheet t;
    t.setup().layer_mut("A1")->vpFreezeNew = true;
    t.type({"vplayer", "v"});
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter layer name(s) to change default viewport visibility:");
    t.type({"A1"});
    EXPECT_EQ(t.h.prompt(),
              "VPLAYER Enter a default viewport visibility option or [Frozen/Thawed] <Thawed>:");
    t.type({"x"});
    EXPECT_EQ(t.h.echoed().back(), "Invalid option keyword.");
    t.type({""});
    EXPECT_FALSE(t.layer("A1").vpFreezeNew);
    t.type({"v", "a1,walls", "f"});
    EXPECT_TRUE(t.layer("A1").vpFreezeNew);
    EXPECT_TRUE(t.layer("walls").vpFreezeNew);
    // No viewport was touched.
    EXPECT_TRUE(t.frozen(t.left).empty());
}

TEST(ViewportLayers, ListsTheLayersFrozenInOneViewport) {
    VplSheet t;
    t.type({"vplayer", "f", "walls,A1", "s"});
    ASSERT_TRUE(t.h.click({150, 50}).ok());
    t.type({"", "?"});
    t.h.echoed();
    EXPECT_EQ(t.h.prompt(), "VPLAYER Select a viewport:");
    t.type({"x"});
    EXPECT_EQ(t.h.echoed().back(), "Requires a point inside a viewport.");
    ASSERT_TRUE(t.h.click({150, 50}).ok());
    EXPECT_EQ(t.h.echoed(),
              (VplLines{"Layers currently frozen in viewport 3:", "  walls", "  A1"}));
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    t.type({"?"});
    ASSERT_TRUE(t.h.click({50, 50}).ok());
    EXPECT_EQ(t.h.echoed(), (VplLines{"Layers currently frozen in viewport 2:", "  (none)"}));
    t.type({"?"});
    ASSERT_TRUE(t.h.click({100, 150}).ok());
    EXPECT_EQ(t.h.echoed(), VplLines{"No viewport found there."});
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
}

TEST(ViewportLayers, InsideAViewportPicksAreModelPointsAndCurrentIsTheDefault) {
    VplSheet t;
    ASSERT_TRUE(t.s.execute("mspace", {{"handle", t.left.hex()}}).ok());
    t.h.echoed();
    // "?" lists the viewport worked through at once.
    t.type({"vplayer", "?"});
    EXPECT_EQ(t.h.echoed(),
              (VplLines{"Command: VPLAYER", "Layers currently frozen in viewport 2:", "  (none)"}));
    t.type({"f", "walls"});
    EXPECT_EQ(t.h.prompt(),
              "VPLAYER Enter an option or [All/Select/Current/Except current] <Current>:");
    t.type({""}); // Current
    EXPECT_EQ(t.frozen(t.left), VplNames{"walls"});
    EXPECT_TRUE(t.frozen(t.right).empty());
    t.type({"f", "B", "e"}); // Except current
    EXPECT_EQ(t.frozen(t.left), VplNames{"walls"});
    EXPECT_EQ(t.frozen(t.right), VplNames{"B"});
    // The left viewport shows (0, 0) at its centre at 1:10: the model point
    // (1000, 0) lies on the sheet at (150, 50), in the right viewport.
    t.type({"t", "B", "s"});
    ASSERT_TRUE(t.h.click({1000, 0}).ok());
    EXPECT_EQ(t.h.echoed(), VplLines{"1 viewport(s) selected."});
    t.type({""});
    EXPECT_TRUE(t.frozen(t.right).empty());
}

TEST(ViewportLayers, CurrentWithoutAnActiveViewportChangesNothing) {
    VplSheet t;
    t.type({"vplayer", "f", "walls"});
    // Offered only inside a viewport; as a menu keyword it finds no viewport.
    ASSERT_TRUE(t.s.input(zendral_engine::Input{zendral_engine::Input::Keyword{"Current"}}).ok());
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    EXPECT_TRUE(t.frozen(t.left).empty());
    EXPECT_TRUE(t.frozen(t.right).empty());
}

TEST(ViewportLayers, RefusesTheModelTabAndUnknownOptions) {
    VplSheet t;
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Model"}}).ok());
    t.h.echoed();
    t.type({"vplayer"});
    EXPECT_EQ(t.h.echoed(),
              (VplLines{"Command: VPLAYER", "** Command not allowed in Model Tab ** (switch to a "
                                            "layout first)"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout1"}}).ok());
    t.type({"vplayer", "zz"});
    EXPECT_EQ(t.h.echoed().back(), "Invalid option keyword.");
    EXPECT_EQ(t.h.prompt(), "VPLAYER " + kVplOptions);
    t.type({"f", "walls", "zz"});
    EXPECT_EQ(t.h.echoed().back(), "Invalid option keyword.");
    EXPECT_EQ(t.h.prompt(), "VPLAYER Enter an option or [All/Select] <Select>:");
    t.type({"s", "zz"});
    EXPECT_EQ(t.h.echoed().back(), "Requires a point inside a viewport.");
    EXPECT_EQ(t.h.prompt(), "VPLAYER Select viewports:");
    // Escape ends the command at any step.
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.frozen(t.left).empty());
}

TEST(ViewportLayers, JsonFormIsTheViewportPropertiesRunner) {
    VplSheet t;
    const json args = {{"handle", t.left.hex()}, {"freeze", {"walls"}}, {"colors", {{"B", 3}}}};
    auto via_vplayer = t.s.execute("vplayer", args);
    ASSERT_TRUE(via_vplayer.ok()) << via_vplayer.error().text();
    EXPECT_EQ(t.frozen(t.left), VplNames{"walls"});
    auto via_set = t.s.execute("viewport.set", {{"handle", t.left.hex()}});
    ASSERT_TRUE(via_set.ok());
    EXPECT_EQ(via_vplayer->get(), via_set->get());
}

TEST(ViewportLayerRoutines, ColourValuesAsViewportPropertiesReadThem) {
    EXPECT_EQ(vplr::color_value(Color{Color::ByLayer{}}), json(nullptr));
    EXPECT_EQ(vplr::color_value(Color{Color::ByBlock{}}), json(nullptr));
    EXPECT_EQ(vplr::color_value(Color{Color::Index{1}}), json(1));
    EXPECT_EQ(vplr::color_value(Color{Color::Index{255}}), json(255));
    EXPECT_EQ(vplr::color_value(Color{Color::True{{255, 128, 0}}}), json("255,128,0"));
    EXPECT_EQ(vplr::color_value(Color{Color::True{{0, 0, 0}}}), json("0,0,0"));
}

TEST(ViewportLayerRoutines, ViewportAtCarriesModelPointsToTheSheet) {
    VplSheet t;
    EXPECT_EQ(vplr::viewport_at(t.s, {150, 50}), t.right);
    EXPECT_EQ(vplr::viewport_at(t.s, {250, 50}), std::nullopt); // off
    ASSERT_TRUE(t.s.execute("mspace", {{"handle", t.right.hex()}}).ok());
    // The right viewport shows (0, 0) at (150, 50), ten model units a sheet unit.
    EXPECT_EQ(vplr::viewport_at(t.s, {0, 0}), t.right);
    EXPECT_EQ(vplr::viewport_at(t.s, {-1000, 0}), t.left);
    EXPECT_EQ(vplr::viewport_at(t.s, {0, 1000}), std::nullopt);
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(vplr::viewport_at(none, {0, 0}), std::nullopt);
}

} // namespace
