// PLOTSTYLE: the plot style name objects and new objects receive, the names
// it accepts and how it spells them, the objects it passes over or refuses,
// and its report of the current name and the named tables' style names.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/plot/plotstyle.hpp"
#include "plotstyle_fixture.hpp"
#include "zendral_model/plot_style.hpp"

namespace zendral_engine::plotstyle_test {

namespace {

using zendral_model::PlotStyle;
using zendral_model::PlotStyleTable;

const std::string kStyleBad = "invalid parameters for `plotstyle`: ";

// The names the built-in named tables offer, each once: default.stb's, then
// what monochrome.stb adds (nothing).
const std::vector<std::string> kBuiltinStyleNames = {"Normal", "Black", "Screened 50%", "Thick"};

std::vector<std::string> names_of(const json& styles) {
    return styles.get<std::vector<std::string>>();
}

} // namespace

TEST(PlotStyleCommand, WithNothingSelectedTheNameBecomesTheCurrentPlotStyle) {
    const std::string long_name = "P" + std::string(299, 'x');
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "\xc3\xa4"; // ä
    struct Case {
        json name;
        std::string stored;
    } const cases[] = {
        {"  bYlAyEr ", "ByLayer"},
        {"BYBLOCK", "ByBlock"},
        {" Thick pen\t", "Thick pen"},
        {"Nowhere defined", "Nowhere defined"},
        {"bylayers", "bylayers"},
        {long_name, long_name.substr(0, 255)},
        // Characters, not bytes, are counted.
        {umlauts, umlauts.substr(0, 510)},
    };
    for (const Case& c : cases) {
        StyleSheet sh;
        EXPECT_EQ(sh.ok("plotstyle", {{"name", c.name}}), (json{{"current", c.stored}}))
            << c.name.dump();
        EXPECT_EQ(sh.header_text("CPLOTSTYLE"), c.stored);
        EXPECT_EQ(sh.last_undo_label(), "Plot Style...");
        // New objects receive it.
        auto added =
            sh.s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
        ASSERT_TRUE(added);
        EXPECT_EQ(sh.plot_style(*added), c.stored);
    }

    // The name already current changes nothing.
    StyleSheet sh;
    sh.setup().header.set_str("CPLOTSTYLE", "ByBlock");
    EXPECT_EQ(sh.unchanged("plotstyle", {{"name", "byblock"}}), (json{{"current", "ByBlock"}}));
}

TEST(PlotStyleCommand, TheTargetsThatAreNotLockedTakeTheName) {
    StyleSheet sh;
    const Handle a = sh.line("0");
    const Handle locked = sh.line("Frozen in time");
    const Handle paper = sh.line("0", Space::paper("Layout1"));
    sh.lock("Frozen in time");

    sh.s.set_selection({a, locked});
    EXPECT_EQ(sh.ok("plotstyle", {{"name", " Thick "}}),
              (json{{"changed", 1}, {"plotStyle", "Thick"}}));
    EXPECT_EQ(sh.plot_style(a), "Thick");
    EXPECT_EQ(sh.plot_style(locked), "ByLayer");
    EXPECT_FALSE(sh.header_text("CPLOTSTYLE")) << "objects were given, so CPLOTSTYLE stays";
    EXPECT_EQ(sh.last_undo_label(), "Plot Style...");

    // `handles` before `handle` before the selection; a handle listed twice
    // counts twice; paper-space objects are found too.
    EXPECT_EQ(sh.ok("plotstyle", {{"name", "byblock"},
                                  {"handles", {paper.hex(), a.value, paper.hex()}},
                                  {"handle", locked.hex()}}),
              (json{{"changed", 3}, {"plotStyle", "ByBlock"}}));
    EXPECT_EQ(sh.plot_style(paper), "ByBlock");
    EXPECT_EQ(sh.plot_style(a), "ByBlock");
    EXPECT_EQ(sh.ok("plotstyle", {{"name", "Black"}, {"handle", paper.value}}),
              (json{{"changed", 1}, {"plotStyle", "Black"}}));
    EXPECT_EQ(sh.plot_style(paper), "Black");
    EXPECT_EQ(sh.plot_style(a), "ByBlock");

    // Only locked targets, or targets that already have the name, leave the
    // drawing untouched.
    EXPECT_EQ(sh.unchanged("plotstyle", {{"name", "Thick"}, {"handle", locked.hex()}}),
              (json{{"changed", 0}, {"plotStyle", "Thick"}}));
    EXPECT_EQ(sh.unchanged("plotstyle", {{"name", "BYBLOCK"}, {"handles", {a.hex(), a.hex()}}}),
              (json{{"changed", 2}, {"plotStyle", "ByBlock"}}));
}

TEST(PlotStyleCommand, RefusalsChangeNothing) {
    StyleSheet sh;
    const Handle a = sh.line();
    const Handle erased = sh.line();
    sh.setup().remove_entity(erased);
    const Handle locked = sh.line("Locked");
    sh.lock("Locked");
    sh.s.set_selection({a});
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {{{"name", 5}}, kStyleBad + "`name` must be a plot style name"},
        {{{"name", nullptr}}, kStyleBad + "`name` must be a plot style name"},
        {{{"name", {"Thick"}}}, kStyleBad + "`name` must be a plot style name"},
        {{{"name", ""}}, kStyleBad + "the plot style name is empty"},
        {{{"name", " \t\u00a0"}}, kStyleBad + "the plot style name is empty"},
        // The name is read before the targets.
        {{{"name", 5}, {"handles", 7}}, kStyleBad + "`name` must be a plot style name"},
        {{{"name", "Thick"}, {"handles", "2A"}},
         "`handles` must be an array of object handles, got \"2A\""},
        // An object erased after the one before it fails the whole command:
        // the one before keeps its plot style.
        {{{"name", "Thick"}, {"handles", {a.hex(), erased.hex()}}},
         kStyleBad + "no object " + erased.hex()},
        {{{"name", "Thick"}, {"handle", "FFFFFFFFFFFF"}}, kStyleBad + "no object FFFFFFFFFFFF"},
        // A locked object is passed over before the missing one is found.
        {{{"name", "Thick"}, {"handles", {locked.hex(), erased.value}}},
         kStyleBad + "no object " + erased.hex()},
    };
    for (const Case& c : cases) EXPECT_EQ(sh.error("plotstyle", c.args), c.error) << c.args.dump();
    EXPECT_EQ(sh.plot_style(a), "ByLayer");
    EXPECT_FALSE(sh.header_text("CPLOTSTYLE"));
}

TEST(PlotStyleCommand, WithoutANameItReportsTheCurrentStyleAndTheNamedTablesStyles) {
    StyleSheet sh;
    for (const json& args :
         {json::object(), json(nullptr), json::array({"Thick"}), json{{"handles", {1, 2}}}}) {
        EXPECT_EQ(sh.unchanged("plotstyle", args),
                  (json{{"current", "ByLayer"}, {"styles", kBuiltinStyleNames}}))
            << args.dump();
    }

    // CPLOTSTYLE counts when it holds text, empty text included.
    sh.setup().header.set_str("CPLOTSTYLE", "");
    EXPECT_EQ(sh.unchanged("plotstyle", json::object())["current"], "");
    sh.setup().header.set("CPLOTSTYLE", zendral_model::HVal(zendral_model::HVal::Int{3}));
    EXPECT_EQ(sh.unchanged("plotstyle", json::object())["current"], "ByLayer");
    sh.setup().header.set_str("CPLOTSTYLE", "Thick");
    EXPECT_EQ(sh.unchanged("plotstyle", json::object())["current"], "Thick");
}

TEST(PlotStyleCommand, TheReportedStylesComeFromTheLayoutsTablesElseFromEveryNamedTable) {
    PlotStyle red = PlotStyle::object("Red");
    red.color = zendral_color::Rgb{255, 0, 0};
    const PlotStyleTable pens =
        PlotStyleTable::named("Pens.stb", "", {red, PlotStyle::object("THICK")});
    const PlotStyleTable more = PlotStyleTable::named(
        "More.stb", "", {PlotStyle::object("red"), PlotStyle::object("Blue")});
    struct Case {
        std::vector<PlotStyleTable> tables;
        std::vector<std::string> pages; // Layout1's and Layout2's tables
        std::vector<std::string> styles;
    } const cases[] = {
        // No layout attaches a named table: the drawing's own, then the
        // built-in ones, each name once in the letter case it first came in.
        {{pens}, {"", "None"}, {"Normal", "Red", "THICK", "Black", "Screened 50%"}},
        {{pens, more},
         {"monochrome.ctb", ""},
         {"Normal", "Red", "THICK", "Blue", "Black", "Screened 50%"}},
        // Layouts that attach named tables: only theirs, in layout order.
        {{pens, more}, {" more.STB ", "pens.stb"}, {"Normal", "red", "Blue", "THICK"}},
        {{pens}, {"Pens.stb", "grayscale.ctb"}, {"Normal", "Red", "THICK"}},
        {{}, {"monochrome.stb", "monochrome.stb"}, {"Normal", "Screened 50%"}},
        // A drawing table shadows the built-in one of its name.
        {{PlotStyleTable::named("default.stb", "", {PlotStyle::object("Mine")})},
         {"Default.stb", ""},
         {"Normal", "Mine"}},
        // A drawing whose tables are all colour-dependent lists no style of
        // them.
        {{*PlotStyleTable::builtin("grayscale.ctb")},
         {"grayscale.ctb", "default.ctb"},
         kBuiltinStyleNames},
    };
    for (const Case& c : cases) {
        StyleSheet sh;
        sh.setup().plot_style_tables = c.tables;
        sh.page_table(0, c.pages[0]);
        sh.page_table(1, c.pages[1]);
        EXPECT_EQ(names_of(sh.unchanged("plotstyle", json::object())["styles"]), c.styles)
            << c.pages[0] << " / " << c.pages[1];
    }
}

TEST(PlotStyleCommand, TypedItReportsAndChangesNothing) {
    StyleSheet sh;
    const DrawingPtr before = sh.pointer();
    ASSERT_TRUE(sh.h.type("plotstyle"));
    EXPECT_EQ(sh.h.echoed(), (std::vector<std::string>{"Command: PLOTSTYLE"}));
    EXPECT_EQ(sh.pointer(), before);
    EXPECT_EQ(sh.undo_steps(), 0u);
}

TEST(PlotStyleCommand, WithoutADrawing) {
    Session none = Session::empty();
    auto direct = cmd::layout::plotstyle::run_plotstyle(none, {{"name", "Thick"}});
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
    auto refused = none.execute("plotstyle", json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `plotstyle` is not available right now: no drawing open");
}

} // namespace zendral_engine::plotstyle_test
