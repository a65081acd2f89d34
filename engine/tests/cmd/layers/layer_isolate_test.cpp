// LAYISO isolates the layers of chosen objects; LAYUNISO puts back the table
// LAYISO saved and LAYERP the layer-previous snapshot, both keeping the
// layers that objects still lie on.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layer_objects_fixture.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"

namespace {

using zendral_engine::layer_test::json;
using zendral_engine::layer_test::LayerObjects;
using zendral_model::Handle;
using zendral_model::Layer;
using Names = std::vector<std::string>;
namespace ly = zendral_engine::cmd::layer;

// Which layers are on, in table order.
std::vector<bool> on_flags(const LayerObjects& t) {
    std::vector<bool> out;
    for (const Layer& l : t.drawing().layers) out.push_back(l.on);
    return out;
}

TEST(LayerIsolate, TurnsEveryOtherLayerOffAndMakesTheFirstCurrent) {
    LayerObjects t;
    t.layer("WALLS");
    t.layer("Doors").frozen = true;
    t.layer("Roof");
    t.layer("Glass").on = false;
    const Handle w = t.line("Walls"); // spelled otherwise than its record
    const Handle d = t.line("Doors");
    const Handle g = t.line("Glass");

    EXPECT_EQ(t.run("layiso", {{"handles", {w.hex(), d.hex(), g.hex()}}}),
              (json{{"message", "Layer(s) Doors, Glass, Walls have been isolated."}}));
    // 0, Defpoints, WALLS, Doors, Roof, Glass: an isolated layer that was off
    // stays off, a frozen one stays frozen.
    EXPECT_EQ(on_flags(t), (std::vector<bool>{false, false, true, true, false, false}));
    EXPECT_TRUE(t.rec("Doors").frozen);
    EXPECT_EQ(t.header("CLAYER"), "Doors");
    // Both saved tables hold the table from before.
    const json saved = json::parse(t.header(ly::kLayerIsoVar));
    EXPECT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[0].at("on"), true);
    EXPECT_EQ(t.header(ly::kLayerIsoVar), t.header(ly::kLayerPrevVar));
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Isolate Layer");
}

TEST(LayerIsolate, NeedsObjectsOnSomeLayer) {
    LayerObjects t;
    const Handle inside = t.block_line("B", "0");
    const auto before = t.pointer();
    EXPECT_EQ(t.error("layiso", {{"handles", {inside.hex()}}}),
              "invalid parameters for `layiso`: select objects on the layers to isolate");
    EXPECT_EQ(t.error("layiso"),
              "invalid parameters for `layiso`: select objects on the layers to isolate");
    EXPECT_EQ(t.pointer(), before);
}

TEST(LayerIsolate, UnisolateBringsBackTheTableOfTheLastIsolation) {
    LayerObjects t;
    t.layer("A");
    t.layer("B");
    const Handle a = t.line("A");
    const Handle b = t.line("B");
    t.run("layiso", {{"handles", {a.hex()}}});
    const auto after_first = t.drawing().layers.records();
    t.run("layiso", {{"handles", {b.hex()}}});

    EXPECT_EQ(t.run("layuniso"), json(nullptr));
    EXPECT_EQ(t.drawing().layers.records(), after_first);
    // CLAYER stays; the saved table stays for another run.
    EXPECT_EQ(t.header("CLAYER"), "B");
    EXPECT_EQ(t.run("layuniso"), json(nullptr));
    EXPECT_EQ(t.drawing().layers.records(), after_first);
}

TEST(LayerIsolate, RestoringKeepsLayersThatObjectsStillUse) {
    LayerObjects t;
    t.layer("A");
    const Handle a = t.line("A");
    t.run("layiso", {{"handles", {a.hex()}}});
    // Made after the isolation: one used by an object inside a block, one by
    // nothing, one only current.
    t.layer("Used").color = zendral_model::Color::Index{3};
    t.block_line("Blk", "USED");
    t.layer("Idle");
    t.layer("Now");
    t.setup().header.set_str("CLAYER", "Now");

    t.run("layuniso");
    EXPECT_EQ(t.names(), (Names{"0", "Defpoints", "A", "Used", "Now"}));
    EXPECT_EQ(t.rec("Used").color, zendral_model::Color(zendral_model::Color::Index{3}));
    EXPECT_EQ(t.header("CLAYER"), "Now");
}

TEST(LayerPrevious, PutsBackTheTableBeforeTheLastToggleAsOftenAsAsked) {
    LayerObjects t;
    t.layer("A");
    const Handle a = t.line("A");
    t.run("layfrz", {{"handles", {a.hex()}}});
    ASSERT_TRUE(t.rec("A").frozen);
    t.setup().header.set_str("CLAYER", "A");

    EXPECT_EQ(t.run("layerp"), (json{{"message", "Restored previous layer states."}}));
    EXPECT_FALSE(t.rec("A").frozen);
    EXPECT_EQ(t.header("CLAYER"), "A");
    t.setup().layer_mut("A")->frozen = true;
    EXPECT_EQ(t.run("layerp"), (json{{"message", "Restored previous layer states."}}));
    EXPECT_FALSE(t.rec("A").frozen);
    EXPECT_EQ(t.s.docs[t.s.current].undo.back().label, "Previous Layer");
}

TEST(LayerPrevious, TwoSnapshotsInARowKeepOnlyTheLater) {
    LayerObjects t;
    t.layer("A");
    const Handle a = t.line("A");
    t.run("layoff", {{"handles", {a.hex()}}});
    t.run("laylck", {{"handles", {a.hex()}}});
    t.run("layerp");
    // Back to before the lock: still off.
    EXPECT_FALSE(t.rec("A").on);
    EXPECT_FALSE(t.rec("A").locked);
}

TEST(LayerPrevious, WithNothingSavedOrSomethingUnreadableTheTableStays) {
    struct Case {
        std::optional<std::string> text; // none: the variable is missing
        const char* command;
        std::string error;
    };
    const std::string no_prev = "invalid parameters for `layerp`: No previous layer state.";
    const std::string no_iso = "invalid parameters for `layuniso`: No isolated layers.";
    const Case cases[] = {
        {std::nullopt, "layerp", no_prev},
        {std::nullopt, "layuniso", no_iso},
        {"", "layerp", no_prev},
        {"{\"name\":\"A\"}", "layerp", no_prev},
        {"[{\"name\":\"A\"}] trailing", "layerp", no_prev},
        {"[{\"name\":", "layuniso", no_iso},
        {"[{\"name\":7}]", "layuniso", no_iso},
    };
    for (const Case& c : cases) {
        LayerObjects t;
        const std::string var(std::string_view(c.command) == "layerp" ? ly::kLayerPrevVar
                                                                      : ly::kLayerIsoVar);
        if (c.text) t.setup().header.set_str(var, *c.text);
        const auto before = t.pointer();
        EXPECT_EQ(t.error(c.command), c.error) << (c.text ? *c.text : "(missing)");
        EXPECT_EQ(t.pointer(), before);
    }
    // A variable that is not text counts as empty.
    LayerObjects t;
    t.setup().header.set(ly::kLayerPrevVar, zendral_model::HVal::Int{1});
    EXPECT_EQ(t.error("layerp"), no_prev);
}

TEST(LayerPrevious, AnEmptySavedTableIsATableToo) {
    LayerObjects t;
    t.layer("Idle");
    t.setup().header.set_str(ly::kLayerPrevVar, "[]");
    t.run("layerp");
    // Only what objects and CLAYER still name is kept.
    EXPECT_EQ(t.names(), (Names{"0"}));
}

} // namespace
