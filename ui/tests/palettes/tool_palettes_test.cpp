// The Tool Sets palette: its tables, its requests, and the panel drawn in a
// toolkit context without a window, clicked through its controls.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../palette_rig.hpp"
#include "chrome/icons.hpp"
#include "palettes/tool_palettes.hpp"

namespace zendral_ui::palettes {
namespace {

using icons::Icon;
using test::Toolkit;

// Adds up the `main` and `more` lists of each category. A tool listed in two categories is counted
// twice, so this total can be higher than the number of different commands.
std::size_t tool_count(std::span<const ToolCategory> set) {
    std::size_t n = 0;
    for (const ToolCategory& c : set) n += c.main.size() + c.more.size();
    return n;
}

TEST(ToolSetsTables, HoldTheirCategoriesToolsAndIcons) {
    EXPECT_EQ(tool_count(DRAFTING_TOOLS), 69u);
    EXPECT_EQ(tool_count(MODELING_TOOLS), 15u);
    // Every drafting tool has an icon of its own, but both Table buttons
    // show the same one.
    std::map<Icon, std::set<std::string_view>> by_icon;
    // Groups the commands by icon. Because the value is a set, a tool that appears twice with one
    // command and one icon adds a single entry, while two different commands on one icon make a
    // set of 2 and fail below.
    for (const ToolCategory& c : DRAFTING_TOOLS)
        for (const auto tools : {c.main, c.more})
            for (const Tool& t : tools) by_icon[t.icon].insert(t.command);
    for (const auto& [icon, commands] : by_icon) EXPECT_EQ(commands.size(), 1u) << *commands.begin();
    // One less than the 69 tools counted above, because the two Table buttons fall together under
    // one icon.
    EXPECT_EQ(by_icon.size(), 68u);
    // The modelling tools borrow icons.
    std::map<std::string_view, Icon> modeling;
    for (const ToolCategory& c : MODELING_TOOLS)
        for (const auto tools : {c.main, c.more})
            for (const Tool& t : tools) modeling[t.command] = t.icon;
    EXPECT_EQ(modeling.at("box"), Icon::Blocks);
    EXPECT_EQ(modeling.at("cone"), Icon::Arc);
    EXPECT_EQ(modeling.at("intersect"), Icon::Region);
    EXPECT_EQ(modeling.at("3dorbit"), Icon::Orbit);
    // This looks the category up by position, so adding or moving a category ahead of index 8
    // changes what is read here.
    EXPECT_EQ(DRAFTING_TOOLS[8].more.back().command, "gcequal");
}

TEST(ToolSetsTables, ToolsWithoutACommandAreDisabled) {
    for (const ToolCategory& c : MODELING_TOOLS) {
        // In the two solids categories every tool must be disabled, and in the other modelling
        // categories every tool must be enabled. Adding a command for one solid tool alone makes
        // this comparison fail for that tool.
        const bool solids = c.name == "Primitives" || c.name == "Solid";
        for (const auto tools : {c.main, c.more})
            for (const Tool& t : tools) EXPECT_EQ(tool_enabled(t.command), !solids) << t.command;
    }
    for (const ToolCategory& c : DRAFTING_TOOLS)
        for (const auto tools : {c.main, c.more})
            for (const Tool& t : tools) EXPECT_TRUE(tool_enabled(t.command)) << t.command;
    // An id that is none of the drafting or modelling tools, here one that toggles the interface,
    // counts as enabled too.
    EXPECT_TRUE(tool_enabled("ui.toggle.toolsets"));
}

TEST(ToolSetsRequests, AreCarriedOutInOrderWithoutRepeats) {
    UiState s;
    s.hiddenTools = {"arc", "table"};
    // Hiding a tool that is hidden already must neither repeat it nor move it, so the list stays
    // arc, table.
    apply(s, {.shown = std::pair{std::string("arc"), false}});
    EXPECT_EQ(s.hiddenTools, (std::vector<std::string>{"arc", "table"}));
    // A newly hidden tool goes to the end and a shown one is taken out in place: arc, table
    // becomes arc, table, ray and then table, ray.
    apply(s, {.shown = std::pair{std::string("ray"), false}});
    apply(s, {.shown = std::pair{std::string("arc"), true}});
    EXPECT_EQ(s.hiddenTools, (std::vector<std::string>{"table", "ray"}));
    // Naming a tool that is not hidden, as "line" here, does no harm; only "table" is there to
    // remove.
    apply(s, {.show_again = {"table", "line"}});
    EXPECT_EQ(s.hiddenTools, (std::vector<std::string>{"ray"}));
    // `collapse` works as a toggle: Draw is added, Text is added after it, and the second Draw
    // takes the first one out again, leaving Text.
    apply(s, {.collapse = "Draw"});
    apply(s, {.collapse = "Text"});
    apply(s, {.collapse = "Draw"});
    EXPECT_EQ(s.collapsedGroups, (std::vector<std::string>{"Text"}));
}

// The content callback holds `this`, so it draws from the fixture's own `app` and sees state a
// test writes directly. Frames are drawn before the test body starts, which gives `widget` and
// `click` controls to find.
struct ToolSetsPanel : ::testing::Test {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    Toolkit toolkit;
    void SetUp() override {
        app.session.new_drawing(false);
        toolkit.content = [this] { toolsets(app); };
        toolkit.frames(2);
    }
    // Counts widgets of any role with this label, so a category header or a check box counts along
    // with a tool button.
    std::size_t shown(std::string_view label) { return toolkit.all(label).size(); }
};

TEST_F(ToolSetsPanel, TabsChooseTheSetAndOnlyExactNamesAreHighlighted) {
    EXPECT_EQ(toolkit.widget("Drafting")->selected, true);
    EXPECT_EQ(toolkit.widget("Modeling")->selected, false);
    EXPECT_EQ(shown("Line"), 1u);
    toolkit.click("Modeling");
    // Draws the set chosen by the click, so that the lookups below read the new controls.
    toolkit.frame();
    EXPECT_EQ(app.ui_state.toolsetTab, "Modeling");
    EXPECT_EQ(toolkit.widget("Modeling")->selected, true);
    EXPECT_EQ(shown("Line"), 0u);
    ASSERT_EQ(shown("Box"), 1u);
    // A tool without a command is still drawn, only disabled, which is why Box is counted first
    // and then checked.
    EXPECT_FALSE(toolkit.widget("Box")->enabled);
    EXPECT_TRUE(toolkit.widget("Union")->enabled);

    app.ui_state.toolsetTab = "drafting"; // not exactly a name: Modeling shown, no tab chosen
    toolkit.frames(2);
    EXPECT_EQ(toolkit.widget("Drafting")->selected, false);
    EXPECT_EQ(toolkit.widget("Modeling")->selected, false);
    EXPECT_EQ(shown("Union"), 1u);
}

TEST_F(ToolSetsPanel, ACollapsedCategoryStaysCollapsedAcrossTabs) {
    EXPECT_EQ(toolkit.widget("Draw")->selected, true); // expanded
    toolkit.click("Draw");
    toolkit.frame();
    EXPECT_EQ(app.ui_state.collapsedGroups, (std::vector<std::string>{"Draw"}));
    EXPECT_EQ(shown("Line"), 0u);
    EXPECT_EQ(shown("Hatch"), 2u); // the next category's header and its tool
    // Collapsed categories are kept by name in the interface state, and changing tabs must leave
    // that list alone.
    toolkit.click("Modeling");
    toolkit.click("Drafting");
    toolkit.frame();
    EXPECT_EQ(toolkit.widget("Draw")->selected, false);
    EXPECT_EQ(shown("Line"), 0u);
}

TEST_F(ToolSetsPanel, HiddenToolsHideByCommandInEveryCategory) {
    // Both Table buttons, and the Table category's header.
    EXPECT_EQ(shown("Table"), 3u);
    toolkit.open("Text options");
    ASSERT_TRUE(toolkit.widget("Find and Replace"));
    const auto before = toolkit.all("Table");
    // The popup's check box for Table.
    std::optional<control::Widget> box;
    for (const control::Widget& w : before)
        if (std::string_view(w.role) == "checkbox") box = w;
    ASSERT_TRUE(box);
    // Several widgets carry the label Table, so the click goes by position: 6 points in from the
    // left edge of the check box and halfway down it.
    toolkit.click_at(box->rect[0] + 6, box->rect[1] + box->rect[3] / 2);
    EXPECT_EQ(app.ui_state.hiddenTools, (std::vector<std::string>{"table"}));
    toolkit.frame();
    // The popup stays open; only the Table header and the check box remain.
    std::size_t buttons = 0;
    // The category header has the button role as well. One entry, "table", hides both tool
    // buttons, so of the three only the header is left.
    for (const control::Widget& w : toolkit.all("Table"))
        if (std::string_view(w.role) == "button") ++buttons;
    EXPECT_EQ(buttons, 1u);
    ASSERT_TRUE(toolkit.widget("Show All"));
    toolkit.click("Show All");
    toolkit.frame();
    EXPECT_TRUE(app.ui_state.hiddenTools.empty());
    // The gear again closes the popup.
    toolkit.click("Text options");
    toolkit.frames(2);
    EXPECT_FALSE(toolkit.widget("Show All"));
}

TEST_F(ToolSetsPanel, HidingEveryMoreToolLeavesNoSmallRows) {
    // Hides the whole `more` list of the first category and one tool of its main row. The main row
    // keeps its height because Polyline is still in it.
    for (const Tool& t : DRAFTING_TOOLS[0].more) app.ui_state.hiddenTools.emplace_back(t.command);
    app.ui_state.hiddenTools.emplace_back("line");
    toolkit.frames(2);
    EXPECT_EQ(shown("Arc"), 0u);
    EXPECT_EQ(shown("Line"), 0u);
    ASSERT_TRUE(toolkit.widget("Polyline"));
    // With no small rows, the next category's header follows the main row
    // and the gaps: 4 + 40 + 6 + 1 below the 22-point header.
    const float draw_top = toolkit.widget("Draw")->rect[1];
    // The distance between the two headers comes to 73 points; a leftover gap or an empty small
    // row would make it larger.
    EXPECT_FLOAT_EQ(toolkit.widget("Hatch")->rect[1] - draw_top, 22 + 4 + 40 + 6 + 1);
}

TEST_F(ToolSetsPanel, AToolClickDiscardsTypedTextAndStartsItsCommandAfterDrawing) {
    // Stands for a half-typed command. It must be thrown away, not joined to the name of the
    // clicked tool.
    app.cmdline.buffer = "circ";
    toolkit.click("Line");
    EXPECT_EQ(app.cmdline.buffer, "");
    ASSERT_TRUE(app.session.running);
    EXPECT_EQ(app.session.running->name, "line");
}

TEST_F(ToolSetsPanel, TheCollapseButtonHidesThePalette) {
    ASSERT_TRUE(app.ui_state.showToolsets);
    toolkit.click("Collapse Tool Sets");
    EXPECT_FALSE(app.ui_state.showToolsets);
}

} // namespace
} // namespace zendral_ui::palettes
