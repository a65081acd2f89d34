// The Plot Style Manager: which table it shows, what each control sends, and
// that every request, run through the application, changes the drawing the
// way the next frame then shows.
#include "plot/plotstyles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../palette_rig.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::plotstyles {
namespace pstyle_test {

using nlohmann::json;
using test::Toolkit;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::PlotStyleTable;

// --- Names, lineweights and colours ---

TEST(PlotStyleCopy, DropsTheLastExtensionOnly) {
    // Everything from the last dot on goes, so "a.b.ctb" keeps its inner dot and a name that is
    // all extension leaves just the suffix.
    const std::pair<const char*, const char*> cases[] = {
        {"monochrome.ctb", "monochrome-copy"},
        {"plain", "plain-copy"},
        {"a.b.ctb", "a.b-copy"},
        {".stb", "-copy"},
    };
    for (const auto& [table, copy] : cases) EXPECT_EQ(copy_name(table), copy) << table;
}

TEST(PlotStyleLineweight, RoundsHalvesAwayFromZeroAndStaysInRange) {
    EXPECT_EQ(hundredths(0.09), 9);
    EXPECT_EQ(hundredths(2.11), 211);
    // 0.125 has an exact binary form, so this is a true half. Rounding halves to even would give
    // 12.
    EXPECT_EQ(hundredths(0.125), 13); // 12.5 exactly
    EXPECT_EQ(hundredths(-1.0), 0);
    // The upper bound is the largest 16-bit unsigned value. Clamping has to come before the
    // conversion, because converting an out-of-range double to an integer is undefined.
    EXPECT_EQ(hundredths(1e9), 65535);
    // NaN slips through plain comparisons with the bounds, so it needs its own path to 0.
    EXPECT_EQ(hundredths(std::numeric_limits<double>::quiet_NaN()), 0);
    // Every offered value keeps its own hundredths.
    for (double mm : kLineweightsMm) EXPECT_EQ(hundredths(mm), std::lround(mm * 100.0)) << mm;

    // Takes hundredths of a millimetre, the unit in which a style stores its lineweight, and not
    // millimetres.
    EXPECT_EQ(lineweight_text(25), "0.25 mm");
    EXPECT_EQ(lineweight_text(0), "0.00 mm");
    EXPECT_EQ(lineweight_text(211), "2.11 mm");
    EXPECT_EQ(hex({255, 0, 16}), "#ff0010");
}

// --- The table shown ---

TEST(PlotStyleSelection, RememberedThenLayoutThenFirst) {
    const std::vector<std::string> names = {"Mine.ctb", "default.ctb", "default.stb"};
    // Spelled unlike the list's "default.stb", so a match has to ignore case; the result keeps the
    // layout's spelling.
    const LayoutRow plotted{"Layout1", "DEFAULT.STB", false};
    const LayoutRow bare{"Layout1", "", false};
    struct Case {
        std::optional<std::string> remembered;
        std::optional<LayoutRow> layout;
        std::vector<std::string> names;
        std::string shown;
    };
    // A remembered name wins if the list has it, then the layout's table under the same condition,
    // then the first name. A remembered "gone.ctb" is not listed, so the layout's table shows; the
    // layout's unlisted "other.ctb" falls through to "Mine.ctb". An empty list gives an empty
    // string even when a name is remembered.
    const Case cases[] = {
        // The remembered spelling stays, whatever the list's case.
        {"mine.CTB", plotted, names, "mine.CTB"},
        {"gone.ctb", plotted, names, "DEFAULT.STB"},
        {std::nullopt, plotted, names, "DEFAULT.STB"},
        {std::nullopt, bare, names, "Mine.ctb"},
        {std::nullopt, LayoutRow{"Layout1", "other.ctb", true}, names, "Mine.ctb"},
        {std::nullopt, std::nullopt, names, "Mine.ctb"},
        {"x.ctb", std::nullopt, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selection(c.remembered, c.layout, c.names), c.shown)
            << c.remembered.value_or("(none)");
}

TEST(PlotStyleLayout, FoundByTabIgnoringCase) {
    Drawing d = Drawing::bare();
    d.layouts[0].page.plotStyleTable = "mono.ctb";
    d.layouts[0].page.showPlotStyles = true;
    // No tab name stands for model space, which has no layout row; an unknown tab gives the same
    // empty result.
    EXPECT_FALSE(current_layout(d, std::nullopt));
    EXPECT_FALSE(current_layout(d, "Layout9"));
    // The lookup uses a lowercased name, while the row must carry the drawing's own spelling,
    // since that name is shown in the window and sent in requests.
    const auto row = current_layout(d, zendral_base::utf8::ascii_lower(d.layouts[0].name));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, d.layouts[0].name);
    EXPECT_EQ(row->table, "mono.ctb");
    EXPECT_TRUE(row->display);
}

TEST(PlotStyleLinetypes, LeavesOutByLayerAndByBlock) {
    Drawing d = Drawing::bare();
    d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "", {0.5, -0.25}));
    // Added in capitals so that leaving it out has to ignore case.
    d.linetypes.push_back(zendral_model::Linetype::simple("BYBLOCK", "", {}));
    const auto names = linetype_names(d);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Dashed"), 1);
    EXPECT_FALSE(names.empty());
    for (const std::string& n : names) {
        EXPECT_NE(zendral_base::utf8::ascii_lower(n), "bylayer");
        EXPECT_NE(zendral_base::utf8::ascii_lower(n), "byblock");
    }
}

// --- The window ---

struct Manager {
    CadApp app = CadApp::make(Session::empty());
    Toolkit toolkit;
    bool open = true;
    // Requests in the order the window returned them. Nothing clears the list, so run_last called
    // twice runs the same request twice; tests that care about a single click compare its size.
    std::vector<Request> sent;

    // The frame callback captures this, so a Manager must stay where it was built: a copy or move
    // would leave the callback pointing at the old object.
    explicit Manager(bool with_drawing = true) {
        if (with_drawing) app.session.new_drawing(false);
        toolkit.content = [this] {
            // A frame yields at most one request, and it is recorded here without being run. The
            // drawing therefore stays as it was until a test calls run_last, which lets tests
            // check the request and its effect separately.
            if (auto r = window(app.session, open)) sent.push_back(std::move(*r));
        };
        toolkit.frames(2);
    }
    // For changing the drawing directly, past the window and its commands. Draw frames afterwards
    // before looking at widgets, since they still describe the earlier state.
    Drawing& drawing() {
        app.session.touch();
        return **app.session.doc_mut();
    }
    // Looks the document up again at each call, so it follows a drawing that a command replaced.
    // It needs an open document and must not be used after Manager(false).
    const Drawing& shown() const { return *app.session.docs[app.session.current].drawing; }
    void in_layout(const std::string& name) {
        // Switches the tab directly, with no command, so nothing is added to sent.
        app.session.docs[app.session.current].layout = name;
        toolkit.frames(2);
    }
    // Runs the last request as the host does; its error text when it failed.
    std::optional<std::string> run_last() {
        // Returned as an error so that a test expecting success fails when a click produced no
        // request.
        if (sent.empty()) return "nothing was sent";
        const Request r = sent.back();
        const RunResult result = app.run(r.command, r.args.get());
        // Drawn before the result is looked at, so the widgets are up to date after a failed
        // command too.
        toolkit.frames(2);
        if (!result) return result.error();
        return std::nullopt;
    }
    // Null when nothing was sent, which equals none of the objects the tests expect.
    json last() const { return sent.empty() ? json() : sent.back().args.get(); }
    std::string last_command() const { return sent.empty() ? "" : sent.back().command; }

    bool listed(std::string_view label) const { return toolkit.widget(label).has_value(); }
    // A missing widget is reported as a failure of its own. Without that, expecting "not enabled"
    // would pass for a button that is not there at all.
    bool enabled(std::string_view label) const {
        const auto w = toolkit.widget(label);
        EXPECT_TRUE(w) << label;
        return w && w->enabled;
    }
    bool ticked(std::string_view label) const {
        const auto w = toolkit.widget(label);
        EXPECT_TRUE(w) << label;
        // A widget that reports no selected state counts as unticked.
        return w && w->selected.value_or(false);
    }
    // A click on an entry of an open list, and the frame that shows the
    // list closed.
    void choose(std::string_view entry) {
        toolkit.click(entry);
        toolkit.frame();
    }
    // For a list that starts closed. Tests that need to look inside the open list call open and
    // choose themselves.
    void pick(std::string_view combo, std::string_view entry) {
        toolkit.open(combo);
        choose(entry);
    }
};

// Must match the window's text exactly, as widgets are found by label. Its presence tells a
// built-in table from the drawing's edited copy of the same name.
constexpr const char* kBuiltInNotice =
    "A built-in table: editing it keeps an edited copy in the drawing.";

TEST(PlotStyleWindow, WithoutOwnTablesShowsTheFirstBuiltInOne) {
    Manager m;
    EXPECT_TRUE(m.listed("Color_1"));
    EXPECT_FALSE(m.enabled("Delete"));
    EXPECT_TRUE(m.listed(kBuiltInNotice));
    // A colour-dependent table: no Remove column, no New style row.
    EXPECT_FALSE(m.listed("Remove Color_1"));
    EXPECT_FALSE(m.listed("New style"));
    // In model space there is no layout row.
    EXPECT_FALSE(m.listed("Use for this layout"));
    EXPECT_TRUE(m.sent.empty());

    m.toolkit.click("Copy");
    EXPECT_EQ(m.last_command(), "stylesmanager");
    // The name goes out without an extension; the command adds ".ctb", as the stored table shows
    // below.
    EXPECT_EQ(m.last(), (json{{"action", "new"}, {"name", "default-copy"}, {"from", "default.ctb"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    ASSERT_EQ(m.shown().plot_style_tables.size(), 1u);
    EXPECT_EQ(m.shown().plot_style_tables[0].name, "default-copy.ctb");
    // The copy is listed first now, but the table shown stays the built-in one.
    EXPECT_TRUE(m.listed(kBuiltInNotice));
}

TEST(PlotStyleWindow, TheTableListPicksAndNewTablesLeaveTheSelection) {
    Manager m;
    m.pick("pstyle_table", "default.stb");
    // Picking a table changes the window's own selection, not the drawing, so no request is made.
    EXPECT_TRUE(m.sent.empty());
    // One more frame, so that the rows looked up next belong to the table just picked.
    m.toolkit.frame();
    // Normal is a style of the named table, while the colour table lists Color_1 and so on. The
    // tests use these two labels to tell which table is shown.
    EXPECT_TRUE(m.listed("Normal"));
    EXPECT_TRUE(m.listed("New style"));

    m.toolkit.click("New CTB");
    EXPECT_EQ(m.last(), (json{{"action", "new"}, {"name", "new.ctb"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_TRUE(m.listed("Normal")); // still default.stb
    // A second New CTB fails in the command and changes nothing.
    m.toolkit.click("New CTB");
    EXPECT_NE(m.run_last(), std::nullopt);
    EXPECT_EQ(m.shown().plot_style_tables.size(), 1u);

    // A new table is not selected by itself; it has to be picked before Delete applies to it.
    m.pick("pstyle_table", "new.ctb");
    m.toolkit.frame();
    EXPECT_TRUE(m.enabled("Delete"));
    EXPECT_FALSE(m.listed(kBuiltInNotice));
    m.toolkit.click("Delete");
    EXPECT_EQ(m.last(), (json{{"action", "delete"}, {"name", "new.ctb"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_TRUE(m.shown().plot_style_tables.empty());
    // The deleted name no longer matches: the first table is shown again.
    EXPECT_TRUE(m.listed("Color_1"));
}

TEST(PlotStyleWindow, TheLayoutRowAttachesTheTableAndSwitchesTheDisplay) {
    Manager m;
    const std::string layout = m.shown().layouts[0].name;
    m.in_layout(layout);
    EXPECT_TRUE(m.listed("Layout " + layout + ": None"));
    // Enabled while the layout's table differs from the one shown, and disabled once they match.
    ASSERT_TRUE(m.enabled("Use for this layout"));
    m.toolkit.click("Use for this layout");
    EXPECT_EQ(m.last_command(), "pagesetup");
    EXPECT_EQ(m.last(), (json{{"layout", layout}, {"plotStyleTable", "default.ctb"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_EQ(m.shown().layouts[0].page.plotStyleTable, "default.ctb");
    EXPECT_TRUE(m.listed("Layout " + layout + ": default.ctb"));
    EXPECT_FALSE(m.enabled("Use for this layout"));

    // The same table in other case is still the layout's.
    m.drawing().layouts[0].page.plotStyleTable = "DEFAULT.CTB";
    m.toolkit.frames(2);
    EXPECT_FALSE(m.enabled("Use for this layout"));

    // Counted so that the click is shown to send exactly one request, not one per frame drawn.
    const std::size_t before = m.sent.size();
    EXPECT_FALSE(m.ticked("Display plot styles"));
    m.toolkit.click("Display plot styles");
    ASSERT_EQ(m.sent.size(), before + 1);
    EXPECT_EQ(m.last(), (json{{"layout", layout}, {"displayPlotStyles", true}}));
    // Not run yet: the box shows the stored flag again.
    m.toolkit.frames(2);
    EXPECT_FALSE(m.ticked("Display plot styles"));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_TRUE(m.ticked("Display plot styles"));
    EXPECT_TRUE(m.shown().layouts[0].page.showPlotStyles);
}

// Follows one edit of a built-in table: the request names the built-in, the command stores a table
// of that name in the drawing, and from then on the window shows the stored one, which can be
// deleted.
TEST(PlotStyleWindow, EditingABuiltInStyleKeepsAnEditedCopy) {
    Manager m;
    EXPECT_TRUE(m.ticked("Object of Color_1"));
    EXPECT_FALSE(m.listed("Color of Color_1"));
    m.toolkit.click("Object of Color_1");
    // Unticking Object needs some colour to start from, and that is black. The colour control is
    // listed once the style has a colour of its own.
    EXPECT_EQ(m.last(), (json{{"action", "set"},
                              {"name", "default.ctb"},
                              {"style", {{"name", "Color_1"}, {"color", "#000000"}}}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    ASSERT_EQ(m.shown().plot_style_tables.size(), 1u);
    // A reference into the current drawing, so it is read before another command runs.
    const PlotStyleTable& kept = m.shown().plot_style_tables[0];
    EXPECT_EQ(kept.name, "default.ctb");
    EXPECT_EQ(kept.styles[0].color, (zendral_color::Rgb{0, 0, 0}));
    EXPECT_FALSE(m.ticked("Object of Color_1"));
    EXPECT_TRUE(m.listed("Color of Color_1"));
    EXPECT_TRUE(m.enabled("Delete"));
    EXPECT_FALSE(m.listed(kBuiltInNotice));

    m.toolkit.click("Grayscale of Color_2");
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_2"}, {"grayscale", true}}));
    // Ticking Object again sends a null colour, which means the object's own; leaving the key out
    // would not say that. This request and the one before it are checked but not run.
    m.toolkit.click("Object of Color_1");
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_1"}, {"color", nullptr}}));
}

TEST(PlotStyleWindow, LineweightAndLinetypeEntriesSendTheirValues) {
    Manager m;
    {
        Drawing& d = m.drawing();
        d.linetypes.push_back(zendral_model::Linetype::simple("Dashed", "", {0.5, -0.25}));
        // Kept under the built-in's name, so the window shows this copy first without a pick.
        // styles[0] and styles[1] are Color_1 and Color_2.
        PlotStyleTable t = *PlotStyleTable::builtin("default.ctb");
        t.styles[0].lineweight = 25;
        // In capitals, unlike the drawing's "Dashed", to test that the list finds its chosen entry
        // in any case.
        t.styles[0].linetype = "DASHED";
        t.styles[1].lineweight = 0;
        d.plot_style_tables.push_back(t);
    }
    m.toolkit.frames(2);

    m.toolkit.open("Lineweight of Color_1");
    EXPECT_TRUE(m.ticked("0.25 mm"));
    EXPECT_FALSE(m.ticked("Use object lineweight"));
    // Clicking the entry already chosen still sends it.
    m.choose("0.25 mm");
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_1"}, {"lineweight", 0.25}}));
    m.pick("Lineweight of Color_1", "2.11 mm");
    // Requests carry millimetres and the table stores hundredths, so 2.11 comes back as 211 once
    // the command has run.
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_1"}, {"lineweight", 2.11}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_EQ(m.shown().plot_style_tables[0].styles[0].lineweight, 211);

    // A lineweight of 0 is a lineweight, not the object's.
    m.toolkit.open("Lineweight of Color_2");
    EXPECT_TRUE(m.ticked("0.00 mm"));
    EXPECT_FALSE(m.ticked("Use object lineweight"));
    m.choose("Use object lineweight");
    // Null stands for the object's lineweight, because 0 is a real value here.
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_2"}, {"lineweight", nullptr}}));

    // The drawing's spelling is the entry chosen for a style spelled in capitals.
    m.toolkit.open("Linetype of Color_1");
    EXPECT_TRUE(m.ticked("Dashed"));
    EXPECT_FALSE(m.ticked("Use object linetype"));
    m.choose("Use object linetype");
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_1"}, {"linetype", nullptr}}));
    m.pick("Linetype of Color_2", "Dashed");
    // The linetype goes out in the drawing's spelling, and the command stores it that way.
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_2"}, {"linetype", "Dashed"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_EQ(m.shown().plot_style_tables[0].styles[1].linetype, "Dashed");
}

TEST(PlotStyleWindow, ScreeningDragsStayWithinZeroToHundred) {
    Manager m;
    const auto field = m.toolkit.widget("Screening of Color_1");
    ASSERT_TRUE(field);
    // The mouse is driven by hand because a drag needs the button held down over several frames.
    ImGuiIO& io = ImGui::GetIO();
    // The rectangle holds left, top, width and height, so this is the centre of the field.
    const float x = field->rect[0] + field->rect[2] / 2;
    const float y = field->rect[1] + field->rect[3] / 2;
    // A drag to the left lowers the value from 100, one request per changed
    // value; far past the end it stops at 0.
    io.MousePos = ImVec2(x, y);
    io.MouseDown[0] = true;
    // The press gets a frame of its own, so that ImGui activates the field before the pointer
    // moves.
    m.toolkit.frame();
    for (int i = 1; i <= 3; ++i) {
        // Steps of 10 pixels, more than the 6 that ImGui by default needs before it treats a
        // movement as a drag.
        io.MousePos = ImVec2(x - 10.0f * static_cast<float>(i), y);
        m.toolkit.frame();
    }
    ASSERT_GE(m.sent.size(), 1u);
    for (const Request& r : m.sent) {
        const int v = r.args.get()["style"]["screening"].get<int>();
        EXPECT_GE(v, 0);
        // Strictly below 100: a frame that leaves the starting value unchanged must send nothing.
        EXPECT_LT(v, 100);
    }
    io.MousePos = ImVec2(x - 5000.0f, y);
    m.toolkit.frame();
    io.MouseDown[0] = false;
    // The frame with the button up ends the drag. The last request must still be the 0 reached at
    // the far left.
    m.toolkit.frame();
    EXPECT_EQ(m.last()["style"], (json{{"name", "Color_1"}, {"screening", 0}}));
}

TEST(PlotStyleWindow, ANamedTableRemovesAndAddsStyles) {
    Manager m;
    // The table is given Thick alone, yet a Normal row appears as well, and its Remove button is
    // there but disabled.
    m.drawing().plot_style_tables.push_back(PlotStyleTable::named(
        "walls.stb", "Wall pens", {zendral_model::PlotStyle::object("Thick")}));
    m.pick("pstyle_table", "walls.stb");
    m.toolkit.frame();
    EXPECT_TRUE(m.listed("Wall pens"));
    EXPECT_FALSE(m.enabled("Remove Normal"));
    ASSERT_TRUE(m.enabled("Remove Thick"));
    m.toolkit.click("Remove Thick");
    EXPECT_EQ(m.last(), (json{{"action", "set"}, {"name", "walls.stb"}, {"removeStyle", "Thick"}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_FALSE(m.listed("Thick"));

    EXPECT_FALSE(m.enabled("Add"));
    m.toolkit.select_all_and_type("pstyle_new", "   ");
    EXPECT_FALSE(m.enabled("Add"));
    // Blanks around the name are trimmed before it is sent, and a name of blanks alone keeps Add
    // disabled. The request carries just the name, with no other property of the style.
    m.toolkit.select_all_and_type("pstyle_new", "  Hidden ");
    ASSERT_TRUE(m.enabled("Add"));
    m.toolkit.click("Add");
    EXPECT_EQ(m.last(),
              (json{{"action", "set"}, {"name", "walls.stb"}, {"style", {{"name", "Hidden"}}}}));
    EXPECT_EQ(m.run_last(), std::nullopt);
    EXPECT_TRUE(m.listed("Hidden"));
    EXPECT_FALSE(m.enabled("Add")); // the field was emptied
}

TEST(PlotStyleWindow, RemovingNormalIsDisabledInAnyCase) {
    Manager m;
    PlotStyleTable t = PlotStyleTable::named("x.stb", "", {});
    // A named table made with no styles still has Normal as its first, so index 0 exists. Renaming
    // it in capitals checks that the rule ignores case.
    t.styles[0].name = "NORMAL";
    m.drawing().plot_style_tables.push_back(t);
    m.pick("pstyle_table", "x.stb");
    m.toolkit.frame();
    EXPECT_FALSE(m.enabled("Remove NORMAL"));
}

TEST(PlotStyleWindow, WithoutADrawingOnlySaysSo) {
    // With no document open, the helpers that read or change the drawing must not be called here.
    Manager m(false);
    EXPECT_TRUE(m.listed("Open a drawing first."));
    EXPECT_FALSE(m.listed("Copy"));
    EXPECT_TRUE(m.sent.empty());
}

} // namespace pstyle_test
} // namespace zendral_ui::plotstyles
