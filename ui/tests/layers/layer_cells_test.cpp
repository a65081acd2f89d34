// The Linetype and Lineweight cells of the layer table: the linetype sample,
// the strokes and values of lineweights, and the two menus in headless
// frames, where a choice becomes its commands in order.
#include "layers/layer_cells.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "../layers_rig.hpp"

namespace zendral_ui::layers {
namespace {

using test::Call;
using test::calls;
using test::json;
using test::Toolkit;
using zendral_model::Lineweight;
using zendral_model::Linetype;

// --- The sample ---

// A shape of the sample: a dash from x0 to x1, or a dot at x0.
struct Mark {
    char kind; // '-' dash, '.' dot
    double x0;
    double x1;
    friend bool operator==(const Mark&, const Mark&) = default;
};

std::ostream& operator<<(std::ostream& os, const Mark& m) {
    return os << m.kind << "[" << m.x0 << "," << m.x1 << "]";
}

// The sample painted into (0, 0)-(width, 20), every shape on the middle.
std::vector<Mark> marks(const Linetype* lt, float width) {
    canvas::Shapes out;
    lt_sample(out, {0, 0, width, 20}, lt, {1, 2, 3, 255});
    std::vector<Mark> got;
    for (const canvas::Shape& s : out) {
        if (const auto* seg = std::get_if<canvas::Segment>(&s)) {
            EXPECT_EQ(seg->a.y, 10.0);
            EXPECT_EQ(seg->b.y, 10.0);
            EXPECT_EQ(seg->width, 1.0f);
            got.push_back({'-', seg->a.x, seg->b.x});
        } else if (const auto* dot = std::get_if<canvas::Circle>(&s)) {
            EXPECT_TRUE(dot->filled);
            EXPECT_FLOAT_EQ(dot->radius, 0.8f);
            got.push_back({'.', dot->center.x, dot->center.x});
        } else {
            ADD_FAILURE() << "a sample paints dashes and dots only";
        }
    }
    return got;
}

TEST(LinetypeSample, PaintsThePatternAcrossTheRectangle) {
    struct Case {
        const char* name;
        std::vector<double> lengths;
        float width;
        std::vector<Mark> shown;
    };
    const Case cases[] = {
        {"continuous", {}, 30, {{'-', 0, 30}}},
        // One repetition spans half the width.
        {"dash and gap", {0.5, -0.25}, 30, {{'-', 0, 10}, {'-', 15, 25}}},
        // After the dot the next repetition starts a point further on.
        {"dash and dot", {0.5, 0.0}, 30, {{'-', 0, 15}, {'.', 15, 15}, {'-', 16, 30}, {'.', 30, 30}}},
        {"only dots", {0.0, 0.0}, 30, {{'-', 0, 30}}},
        {"lengths within 1e-9", {1e-10, -1e-10}, 30, {{'-', 0, 30}}},
        {"no room", {0.5, -0.25}, 0, {}},
        // Gaps first: the dash starts where they end.
        {"gap and dash", {-0.25, 0.5}, 30, {{'-', 5, 15}, {'-', 20, 30}}},
    };
    for (const Case& c : cases) {
        const Linetype lt = Linetype::simple("T", "", c.lengths);
        EXPECT_EQ(marks(&lt, c.width), c.shown) << c.name;
    }
    EXPECT_EQ(marks(nullptr, 30), (std::vector<Mark>{{'-', 0, 30}})) << "no linetype";
}

TEST(LinetypeSample, LongPatternsEndWithTheirRepetitionInsideTheRectangle) {
    // 250 elements of which each advances at least a point pass a 30-point
    // sample in their first repetition, which is finished and then ends.
    std::vector<double> lengths;
    for (int i = 0; i < 125; ++i) {
        lengths.push_back(1.0);
        lengths.push_back(-1.0);
    }
    const Linetype lt = Linetype::simple("LONG", "", lengths);
    const std::vector<Mark> got = marks(&lt, 30);
    ASSERT_EQ(got.size(), 15u) << "dashes start at 0, 2, ... 28";
    for (const Mark& m : got) {
        EXPECT_GE(m.x0, 0.0);
        EXPECT_LE(m.x1, 30.0);
        EXPECT_LE(m.x0, m.x1);
    }

    // A repetition spans at least half the sample: ten dots advance a point
    // each and the tiny dash the rest, and the second repetition ends at
    // the right edge.
    std::vector<double> dotted(10, 0.0);
    dotted.push_back(1e-6);
    const Linetype dots = Linetype::simple("DOTS", "", dotted);
    const std::vector<Mark> wide = marks(&dots, 1000);
    ASSERT_EQ(wide.size(), 22u);
    EXPECT_EQ(wide[10], (Mark{'-', 10, 510}));
    EXPECT_EQ(wide[11], (Mark{'.', 510, 510}));
    EXPECT_EQ(wide[21], (Mark{'-', 520, 1000}));
}

TEST(Lineweights, StrokeAndCommandValue) {
    struct Case {
        Lineweight weight;
        float stroke;
        json value;
    };
    const Case cases[] = {
        {Lineweight::by_layer(), 1.0f, "ByLayer"},
        {Lineweight::by_block(), 1.0f, "ByBlock"},
        {Lineweight::default_weight(), 1.0f, "Default"},
        {Lineweight::of_mm100(0), 1.0f, 0.0},
        {Lineweight::of_mm100(25), 1.0f, 0.25},
        {Lineweight::of_mm100(33), 1.0f, 0.33},
        {Lineweight::of_mm100(100), 3.0f, 1.0},
        {Lineweight::of_mm100(211), 6.33f, 2.11},
        {Lineweight::of_mm100(250), 7.0f, 2.5},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(lineweight_stroke(c.weight), c.stroke) << c.weight.name();
        EXPECT_EQ(lineweight_value(c.weight).get(), c.value) << c.weight.name();
    }
    EXPECT_TRUE(lineweight_value(Lineweight::of_mm100(25)).get().is_number());
}

TEST(Linetypes, FoundIgnoringAsciiCase) {
    const std::vector<Linetype> table = {Linetype::simple("Continuous", "", {}),
                                         Linetype::simple("DASHED", "", {0.5, -0.25}),
                                         Linetype::simple("dashed", "", {1, -1})};
    ASSERT_NE(find_linetype(table, "Dashed"), nullptr);
    EXPECT_EQ(find_linetype(table, "Dashed"), &table[1]) << "the first match";
    EXPECT_EQ(find_linetype(table, "HIDDEN"), nullptr);
}

// --- The menus ---

// A manager on layer Walls, whose linetype and lineweight the test sets;
// the drawing's linetypes are ByBlock, ByLayer and Continuous.
struct Cells {
    Toolkit tk;
    CadApp app = test::manager_app();

    explicit Cells(const char* linetype, Lineweight weight = Lineweight::default_weight(),
                   bool record = true) {
        zendral_model::Layer walls = zendral_model::Layer::make("Walls");
        walls.linetype = linetype;
        walls.lineweight = weight;
        test::drawing(app).layers.push_back(walls);
        if (record) test::record_commands(app);
        tk.frame(app);
    }
    std::vector<std::string> menu_items() { return tk.labels("menuitem"); }
};

TEST(LinetypeCell, MenuOffersTheDrawingsLinetypesAndLoadsMissingOnes) {
    Cells c("CONTINUOUS");
    ASSERT_TRUE(c.tk.widget("Linetype of Walls"));
    EXPECT_TRUE(c.menu_items().empty());
    c.tk.click(c.app, "Linetype of Walls");
    // ByLayer and ByBlock are not offered; the layer's own shows current in
    // any letter case.
    EXPECT_EQ(c.menu_items(), (std::vector<std::string>{"Continuous"}));
    EXPECT_TRUE(c.tk.widget("Continuous")->selected.value_or(false));
    ASSERT_TRUE(c.tk.widget("Load..."));

    c.tk.click(c.app, "Continuous");
    EXPECT_EQ(calls(), (std::vector<Call>{{"layer.set", {{"name", "Walls"}, {"linetype", "Continuous"}}}}));
    EXPECT_TRUE(c.menu_items().empty()) << "a choice closes the menu";
}

TEST(LinetypeCell, LoadingFromTheMenu) {
    struct Case {
        const char* click;
        std::vector<Call> sent;
    };
    const Case cases[] = {
        {"DASHED", {{"linetype", {{"load", "DASHED"}}}, {"layer.set", {{"name", "Walls"}, {"linetype", "DASHED"}}}}},
        {"Load all", {{"linetype", {{"load", "*"}}}}},
    };
    for (const Case& k : cases) {
        Cells c("Continuous");
        c.tk.click(c.app, "Linetype of Walls");
        c.tk.click(c.app, "Load...");
        ASSERT_TRUE(c.tk.widget(k.click)) << k.click;
        c.tk.click(c.app, k.click);
        EXPECT_EQ(calls(), k.sent) << k.click;
        EXPECT_TRUE(c.menu_items().empty()) << k.click;
        EXPECT_FALSE(c.tk.widget("Load...")) << k.click;
    }
}

TEST(LinetypeCell, LoadThenAssignThroughTheEngine) {
    Cells c("Continuous", Lineweight::default_weight(), false);
    c.tk.click(c.app, "Linetype of Walls");
    c.tk.click(c.app, "Load...");
    c.tk.click(c.app, "DASHED");
    const zendral_model::Drawing& d = *test::doc(c.app).drawing;
    ASSERT_NE(d.linetype("DASHED"), nullptr);
    EXPECT_EQ(d.layer("Walls")->linetype, "DASHED");

    // With every built-in linetype loaded there is nothing left to load.
    ASSERT_TRUE(c.app.run("linetype", json{{"load", "*"}}));
    c.tk.frame(c.app);
    c.tk.click(c.app, "Linetype of Walls");
    EXPECT_TRUE(c.tk.widget("DASHED")->selected.value_or(false));
    EXPECT_FALSE(c.tk.widget("Load..."));
}

TEST(LinetypeCell, ALinetypeTheDrawingLacksIsMarkedNowhere) {
    Cells c("HIDDEN");
    c.tk.click(c.app, "Linetype of Walls");
    EXPECT_EQ(c.menu_items(), (std::vector<std::string>{"Continuous"}));
    for (const control::Widget& w : control::widgets()) {
        if (std::string_view(w.role) == "menuitem") {
            EXPECT_FALSE(w.selected.value_or(false)) << w.label;
        }
    }
}

TEST(LineweightCell, MenuListsDefaultAndTheStandardWidths) {
    struct Case {
        Lineweight weight;
        std::optional<std::string> highlighted;
    };
    const Case cases[] = {
        {Lineweight::of_mm100(0), "0.00 mm"},
        {Lineweight::default_weight(), "Default"},
        {Lineweight::of_mm100(211), "2.11 mm"},
        {Lineweight::by_layer(), std::nullopt},
        {Lineweight::of_mm100(7), std::nullopt},
    };
    for (const Case& k : cases) {
        Cells c("Continuous", k.weight);
        c.tk.click(c.app, "Lineweight of Walls");
        const std::vector<std::string> items = c.menu_items();
        ASSERT_EQ(items.size(), 25u);
        EXPECT_EQ(items.front(), "Default");
        EXPECT_EQ(items[1], "0.00 mm");
        EXPECT_EQ(items.back(), "2.11 mm");
        std::vector<std::string> lit;
        for (const control::Widget& w : control::widgets())
            if (std::string_view(w.role) == "menuitem" && w.selected.value_or(false)) lit.push_back(w.label);
        EXPECT_EQ(lit, k.highlighted ? std::vector<std::string>{*k.highlighted} : std::vector<std::string>{})
            << k.weight.name();
    }
}

TEST(LineweightCell, AChoiceSendsMillimetresOrDefault) {
    struct Case {
        const char* click;
        json value;
    };
    const Case cases[] = {{"0.25 mm", 0.25}, {"Default", "Default"}, {"0.00 mm", 0}};
    for (const Case& k : cases) {
        Cells c("Continuous", Lineweight::of_mm100(50));
        c.tk.click(c.app, "Lineweight of Walls");
        c.tk.click(c.app, k.click);
        ASSERT_EQ(calls().size(), 1u) << k.click;
        EXPECT_EQ(calls()[0], (Call{"layer.set", {{"name", "Walls"}, {"lineweight", k.value}}})) << k.click;
        EXPECT_TRUE(calls()[0].args["lineweight"].is_number() == k.value.is_number());
        EXPECT_TRUE(c.menu_items().empty());
    }
    // Through the engine the layer takes the width.
    Cells c("Continuous", Lineweight::of_mm100(50), false);
    c.tk.click(c.app, "Lineweight of Walls");
    c.tk.click(c.app, "0.25 mm");
    EXPECT_EQ(test::doc(c.app).drawing->layer("Walls")->lineweight, Lineweight::of_mm100(25));
}

TEST(LineweightCell, ASecondClickOnTheCellClosesTheMenu) {
    Cells c("Continuous");
    c.tk.click(c.app, "Lineweight of Walls");
    EXPECT_FALSE(c.menu_items().empty());
    c.tk.click(c.app, "Lineweight of Walls");
    EXPECT_TRUE(c.menu_items().empty());
    EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace zendral_ui::layers
