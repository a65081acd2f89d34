// What the window chrome works out before it paints: shortened labels, the
// layout tabs that fit, the lit toggles, the readout, recent-file lines and
// the annotation scales.
#include <gtest/gtest.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "chrome/chrome.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/ui_commands.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::chrome {
namespace {

using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Layout;

// Every character (code point) 10 wide, the ellipsis included.
float ten_per_char(std::string_view text) {
    float w = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts characters and not
    // bytes, so the three bytes E2 80 A6 of the ellipsis add 10, not 30.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) w += 10;
    return w;
}

TEST(ChromeElided, KeepsTheLongestPrefixThatFitsWithTheEllipsis) {
    struct Case {
        std::string text;
        float width;
        std::string shown;
        // The shown text alone does not settle this flag: "abcd" in 5 gives "" with true, while ""
        // in -1 gives "" with false.
        bool elided;
    };
    // For "abcdefgh" in 55 the whole text needs 80. The ellipsis takes 10 and leaves 45, which
    // holds four characters, so "abcd" and the ellipsis are shown, 50 wide.
    const std::vector<Case> cases = {
        {"abc", 30, "abc", false},            // fits exactly
        {"abc", 100, "abc", false},           // plenty of room
        {"abcd", 30, "ab\xE2\x80\xA6", true}, // one character too long
        {"abcdefgh", 55, "abcd\xE2\x80\xA6", true},
        {"abcd", 10, "\xE2\x80\xA6", true}, // room for the ellipsis alone
        {"abcd", 5, "", true},              // not even that
        {"abcd", -20, "", true},            // a negative width counts as 0
        {"", -1, "", false},                // nothing to shorten
        {"\xC3\xA4\xC3\xB6\xC3\xBC", 20, "\xC3\xA4\xE2\x80\xA6", true}, // whole characters
    };
    for (const Case& c : cases) {
        const Elided e = elided(c.text, c.width, ten_per_char);
        EXPECT_EQ(e.text, c.shown) << c.text << " in " << c.width;
        EXPECT_EQ(e.elided, c.elided) << c.text << " in " << c.width;
        // The reported width is that of the shown text with its ellipsis, neither the room given
        // nor the full text. Multiples of 10 are exact in a float, so plain equality works.
        EXPECT_EQ(e.width, ten_per_char(c.shown)) << c.text << " in " << c.width;
    }
}

Drawing with_layouts(std::vector<std::pair<std::string, std::uint32_t>> layouts) {
    Drawing d = Drawing::bare();
    // Layouts that bare() may bring along would turn up among the tab names, so the list holds
    // just the ones passed in.
    d.layouts.clear();
    for (auto& [name, order] : layouts) d.layouts.push_back(Layout::make(name, order));
    return d;
}

TEST(ChromeLayoutTabs, ModelFirstThenLayoutsByTabOrderKeepingTiesInListOrder) {
    // "C" and "A" share order 3, and "C" stays first because it comes first in the list. A sort by
    // name, or one that is not stable, could swap them. "Z" with order 0 still comes after
    // "Model".
    const Drawing d = with_layouts({{"C", 3}, {"B", 1}, {"A", 3}, {"Z", 0}});
    EXPECT_EQ(layout_tab_names(&d), (std::vector<std::string>{"Model", "Z", "B", "C", "A"}));
    // A null drawing is valid input and still yields the "Model" tab.
    EXPECT_EQ(layout_tab_names(nullptr), std::vector<std::string>{"Model"});
}

TEST(ChromeLayoutTabs, TheCurrentTabIsTheShownSpaceByExactName) {
    const std::vector<std::string> names{"Model", "Layout1", "Layout2"};
    EXPECT_EQ(current_tab(names, true, std::nullopt), 0u);
    EXPECT_EQ(current_tab(names, true, std::string("Layout2")), 2u);
    // A name that differs only in case selects nothing; it does not fall back to "Model".
    EXPECT_EQ(current_tab(names, true, std::string("layout2")), std::nullopt);
    // With the flag false there is no current tab, although the same missing layout name selects
    // "Model" when it is true.
    EXPECT_EQ(current_tab(names, false, std::nullopt), std::nullopt);
}

TEST(ChromeLayoutTabs, TheWindowOfLayoutTabsThatFits) {
    struct Case {
        const char* what;
        std::vector<float> widths;
        float avail;
        std::optional<std::size_t> current;
        // The window is half open: {3, 6} shows tabs 3, 4 and 5, and {0, 0} shows none.
        TabWindow expected;
    };
    // Four tabs of 50 need 200, more than 160. Less 22 that leaves 138, room for two (100) but not
    // three (150). Six tabs in 172 leave 150, so three fit, and current tab 5 makes them 3 to 5. A
    // current tab wider than the room is still shown, alone: 400 where only 78 are left.
    const std::vector<Case> cases = {
        {"one layout with room", {60}, 500, 0, {0, 1, false}},
        {"all fit with equality", {50, 50, 50}, 150, std::nullopt, {0, 3, false}},
        // Not all fit: computed again with 22 less for the overflow button.
        {"leading run", {50, 50, 50, 50}, 160, std::nullopt, {0, 2, true}},
        {"leading run without the overflow room", {50, 50, 50, 50}, 150, 1, {0, 2, true}},
        // The current tab near the end: the window ends with it.
        {"current near the end", {50, 50, 50, 50, 50, 50}, 172, 5, {3, 6, true}},
        {"current alone too wide", {50, 400, 50}, 100, 1, {1, 2, true}},
        {"current already visible", {50, 50, 50, 50}, 122, 0, {0, 2, true}},
        {"no room at all", {50, 50}, -10, std::nullopt, {0, 0, true}},
        {"a current index past the list is ignored", {50}, 100, 7, {0, 1, false}},
        {"no layouts", {}, 10, std::nullopt, {0, 0, false}},
    };
    for (const Case& c : cases) {
        const TabWindow w = fit_layout_tabs(c.widths, c.avail, c.current);
        EXPECT_EQ(w.first, c.expected.first) << c.what;
        EXPECT_EQ(w.last, c.expected.last) << c.what;
        EXPECT_EQ(w.overflow, c.expected.overflow) << c.what;
    }
}

// Finds a toggle's place by its command, so the tests do not depend on the order of the row. The
// same index is used for the result of lit_states().
std::size_t toggle_index(std::string_view command) {
    const auto all = toggles();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].command == command) return i;
    // A fatal ASSERT needs a function returning void, so this records the failure and goes on. The
    // 0 returned afterwards only gives the caller something to index with.
    ADD_FAILURE() << "no toggle " << command;
    return 0;
}

TEST(ChromeToggles, ObjectSnapIsLitOnlyWithModesAndWithoutTheSuppressBit) {
    zendral_engine::Settings s;
    const std::size_t osnap = toggle_index("osnap");
    // The bit 0x4000 puts the light out while the modes stay stored: 4133 | 0x4000 is 20517 and
    // unlit. The bit alone makes osmode nonzero but is no mode, so that is unlit too.
    for (const auto& [osmode, lit] : std::vector<std::pair<std::uint32_t, bool>>{
             {4133, true}, {0, false}, {4133 | 0x4000, false}, {0x4000, false}, {1, true}}) {
        s.osmode = osmode;
        EXPECT_EQ(lit_states(s, nullptr)[osnap], lit) << osmode;
    }
}

TEST(ChromeToggles, EachSettingLightsItsOwnToggle) {
    struct Case {
        std::string_view command;
        // A pointer to member lets one loop switch each setting in turn through s.*c.flag.
        bool zendral_engine::Settings::*flag;
    };
    const std::vector<Case> cases = {
        {"grid", &zendral_engine::Settings::gridmode},
        {"snap", &zendral_engine::Settings::snapmode},
        {"ortho", &zendral_engine::Settings::orthomode},
        {"polar", &zendral_engine::Settings::polarmode},
        {"isodraft", &zendral_engine::Settings::isodraft},
        {"otrack", &zendral_engine::Settings::otrack},
        {"lwdisplay", &zendral_engine::Settings::lwdisplay},
        {"transparencydisplay", &zendral_engine::Settings::transparencyDisplay},
        {"dynmode", &zendral_engine::Settings::dynmode},
        {"qpmode", &zendral_engine::Settings::qpmode},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case, so a flag switched on by an earlier case cannot light a
        // toggle here.
        zendral_engine::Settings s;
        // Both states are set outright, so the comparison holds whatever the setting's default is.
        s.*c.flag = false;
        const auto off = lit_states(s, nullptr);
        s.*c.flag = true;
        const auto on = lit_states(s, nullptr);
        const std::size_t i = toggle_index(c.command);
        EXPECT_FALSE(off[i]) << c.command;
        EXPECT_TRUE(on[i]) << c.command;
        // Only its own toggle changes.
        for (std::size_t j = 0; j < kToggleCount; ++j) {
            if (j != i) {
                EXPECT_EQ(off[j], on[j]) << c.command << " moved " << toggles()[j].command;
            }
        }
    }
    // These two toggles have no row in the table above; default settings without a drawing must
    // leave them dark.
    const auto lit = lit_states(zendral_engine::Settings{}, nullptr);
    EXPECT_FALSE(lit[toggle_index("ui.noop")]);
    EXPECT_FALSE(lit[toggle_index("ui.dialog.dsettings")]);
}

TEST(ChromeToggles, AnnotationVisibilityFollowsTheDrawingsHeader) {
    const std::size_t i = toggle_index("annovisible.toggle");
    const zendral_engine::Settings s;
    Drawing d = Drawing::bare();
    // Removed first so that the entry is absent for certain, whatever bare() puts in the header.
    d.header.remove("ANNOALLVISIBLE");
    EXPECT_TRUE(lit_states(s, &d)[i]) << "absent";
    d.header.set("ANNOALLVISIBLE", HVal(HVal::Int{0}));
    EXPECT_FALSE(lit_states(s, &d)[i]) << "0";
    d.header.set("ANNOALLVISIBLE", HVal(HVal::Int{1}));
    EXPECT_TRUE(lit_states(s, &d)[i]) << "1";
    // A value that cannot be read as a number counts like an absent one, and the toggle stays lit.
    // Of the header values tried here only 0 puts it out, but a missing drawing does as well.
    d.header.set("ANNOALLVISIBLE", HVal(HVal::Str{"yes"}));
    EXPECT_TRUE(lit_states(s, &d)[i]) << "not a number";
    EXPECT_FALSE(lit_states(s, nullptr)[i]) << "no drawing";
}

TEST(ChromeReadout, CoordinatesInTheDrawingsUnits) {
    EXPECT_EQ(coordinates_text(std::nullopt, nullptr), std::nullopt);
    // Without a drawing: decimal with four places.
    EXPECT_EQ(coordinates_text(zendral_geom::Vec2{1.5, -2}, nullptr), "1.5000, -2.0000, 0.0000");
    Drawing d = Drawing::bare();
    d.header.set("LUNITS", HVal(HVal::Int{2}));
    d.header.set("LUPREC", HVal(HVal::Int{1}));
    // The point has no z, so the third number is a zero written with the same precision. One place
    // rounds 1.26 to 1.3.
    EXPECT_EQ(coordinates_text(zendral_geom::Vec2{1.26, 3}, &d), "1.3, 3.0, 0.0");
    // A precision that is not a number falls back to four places, the same as without a drawing.
    d.header.set("LUPREC", HVal(HVal::Str{"many"}));
    EXPECT_EQ(coordinates_text(zendral_geom::Vec2{1.26, 3}, &d), "1.2600, 3.0000, 0.0000");
}

TEST(ChromeReadout, AMessageShowsForFiveSecondsThenTheCoordinatesReturn) {
    // Times are in milliseconds. A message set at 10000 shows while the time is below 15000; at
    // exactly 15000 it has already given way.
    const std::optional<Status> status = Status{"Saved", 10000.0};
    const std::optional<std::string> coords = "1, 2, 0";
    const auto at = [&](double now) { return readout(status, now, coords); };
    ASSERT_TRUE(at(14999.0));
    EXPECT_EQ(at(14999.0)->text, "Saved");
    EXPECT_TRUE(at(14999.0)->message);
    ASSERT_TRUE(at(15000.0));
    EXPECT_EQ(at(15000.0)->text, "1, 2, 0");
    EXPECT_FALSE(at(15000.0)->message);
    // An expired message is not kept for want of something better: without coordinates the readout
    // is empty.
    EXPECT_EQ(readout(status, 15000.0, std::nullopt), std::nullopt);
    EXPECT_EQ(readout(std::nullopt, 0.0, std::nullopt), std::nullopt);
}

TEST(ChromeStartPage, TheSecondLineOfARecentFileIsItsFolder) {
    // A file in the root keeps "/" as its folder, while a bare name has none. A slash at the end
    // does not count as a separator, so the last part of "/plans/site/" is "site" and its folder
    // "/plans".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/plans/site/a.dxf", "/plans/site"},
        {"/a.dxf", "/"},
        {"a.dxf", ""},
        {"plans/a.dxf", "plans"},
        {"/plans/site/", "/plans"},
        {"", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(parent_folder(path), folder) << path;
}

TEST(ChromeStartPage, TheFourActionsInOrder) {
    std::vector<std::string> ids;
    for (const StartAction& a : start_actions()) ids.emplace_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "new", "new.metric", "sample"}));
}

TEST(ChromeAnnoScale, TheCurrentScaleMatchesItsEntryIgnoringCase) {
    Drawing d = Drawing::bare();
    d.anno_scales = {zendral_model::AnnoScale::make("1:1", 1, 1),
                     zendral_model::AnnoScale::make("1:50 Site", 1, 50)};
    // Only case sets this apart from the entry "1:50 Site". The checks below therefore show both
    // that the match ignores case and that the name shown comes from the entry, not the header.
    d.header.set_str("CANNOSCALE", "1:50 SITE");
    annoscale::Scales s = annoscale::scales(d);
    EXPECT_EQ(s.names, (std::vector<std::string>{"1:1", "1:50 Site"}));
    EXPECT_EQ(s.current, "1:50 Site"); // shown as the entry writes it
    EXPECT_TRUE(annoscale::is_current("1:50 Site", s.current));
    EXPECT_FALSE(annoscale::is_current("1:1", s.current));

    // A name that is no entry shows "1:1", and a "1:1" entry in any case is
    // the selected one.
    d.header.set_str("CANNOSCALE", "nonsense");
    s = annoscale::scales(d);
    EXPECT_EQ(s.current, "1:1");
    EXPECT_TRUE(annoscale::is_current("1:1", s.current));
}


// --- Main toolbar ---

TEST(ChromeToolbar, GroupsHoldTheirButtonsInOrderAndEveryCommandExists) {
    // Buttons are 26 wide with 6 between them, so n buttons take 32n - 6: four give 122, three 90,
    // two 58 and one 26. Adding or removing a button changes its group's number here.
    const std::array<float, kToolbarGroupCount> widths = toolbar_group_widths();
    EXPECT_EQ(widths, (std::array<float, kToolbarGroupCount>{122, 58, 122, 122, 90, 122, 90, 26}));
    std::vector<std::string_view> commands;
    for (const ToolbarGroup& g : TOOLBAR_GROUPS)
        for (const ToolbarButton& b : g) commands.push_back(b.command);
    // The widths above settle how many buttons each group has and this flat list settles which;
    // together they pin down the grouping.
    EXPECT_EQ(commands, (std::vector<std::string_view>{
                            "new", "open", "qsave", "saveas", "u", "redo", "plot", "publish",
                            "pagesetup", "preview", "import", "export", "attach", "share",
                            "zoom.window", "pan", "3dorbit", "zoom.extents", "ui.toggle.palettes",
                            "ui.dialog.layers", "ui.dialog.blocks", "dist", "list", "area",
                            "ui.dialog.about"}));
    // A button whose command is unknown would only ever say so when clicked.
    const auto session = zendral_engine::Session::empty();
    for (const std::string_view c : commands) {
        // Names starting with "ui." are looked up among the interface commands, the others in the
        // session. "ui.toggle.palettes" is accepted by name, without a lookup.
        if (c.starts_with("ui.")) {
            EXPECT_TRUE(c == "ui.toggle.palettes" || menus::find_ui_command(c) != nullptr) << c;
        } else {
            EXPECT_NE(session.find_spec(c), nullptr) << c;
        }
    }
}

TEST(ChromeToolbar, GroupsThatDoNotFitGoToTheDropDownAndANarrowStripScrolls) {
    struct Case {
        float strip;
        std::size_t shown; // groups in the row; the rest in the drop-down
        bool row = true;   // false: the scrolling strip
    };
    // At 943 seven groups would take 870, the drop-down 24 and 30 more and the ends 24, 948 in
    // all, so six stay. At 54 the drop-down and the two ends of 12 fill the strip exactly; at 53
    // there is no row.
    const std::vector<Case> cases = {
        {1400, 8}, {944, 8}, // 920 of groups and gaps, 12 free at each end
        {943, 6},            // one short: the drop-down takes groups 7 and 8
        {900, 6},  {500, 3}, {54, 0}, {53, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        const auto fit = fit_toolbar_row(c.strip);
        // An empty result means the scrolling strip. This has to be settled before the result is
        // dereferenced below.
        ASSERT_EQ(fit.has_value(), c.row) << c.strip;
        if (!fit) continue;
        ASSERT_EQ(fit->visible.size(), c.shown) << c.strip;
        EXPECT_EQ(fit->hidden.size(), kToolbarGroupCount - c.shown) << c.strip;
        if (!fit->hidden.empty()) {
            // Groups are counted from 0, so with six shown the first hidden one is 6: the hidden
            // groups follow directly on the visible ones.
            EXPECT_EQ(fit->hidden.front(), c.shown) << c.strip;
        }
        // The drop-down takes width only when it has groups to hold.
        EXPECT_EQ(fit->overflow_width, c.shown == kToolbarGroupCount ? 0.0f : 30.0f) << c.strip;
    }
}

TEST(ChromeToolbar, TooltipsNameTheShortcutInThePlatformsForm) {
    const auto button = [](std::string_view command) {
        for (const ToolbarGroup& g : TOOLBAR_GROUPS)
            for (const ToolbarButton& b : g)
                if (b.command == command) return b;
        ADD_FAILURE() << "no button " << command;
        return ToolbarButton{};
    };
    struct Case {
        std::string_view command;
        bool apple;
        std::string tip;
    };
    // A command without a shortcut shows its label alone. The Apple form writes the Shift and
    // Command signs before the key without plus signs. An unavailable button gives its reason
    // after a colon.
    const std::vector<Case> cases = {
        {"redo", false, "Redo (Ctrl+Shift+Z)"},
        {"new", false, "New Drawing (Ctrl+N)"},
        {"u", false, "Undo (Ctrl+Z)"},
        {"saveas", false, "Save As"},
        {"ui.dialog.layers", false, "Layer Properties Manager"},
        {"redo", true, "Redo (\u21E7\u2318Z)"},
        {"new", true, "New Drawing (\u2318N)"},
        {"saveas", true, "Save As"},
        {"attach", false, "Attach: Raster images and underlays can't be shown yet"},
        {"3dorbit", true, "Orbit: Drawings are shown in plan view only"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar_tooltip(button(c.command), c.apple), c.tip) << c.command;
}

// A button is shown disabled exactly where its command can only refuse: the
// window offers nothing that answers "not available".
TEST(ChromeToolbar, ButtonsThatCanOnlyRefuseAreDisabled) {
    auto session = zendral_engine::Session::empty();
    // With a drawing open, a refusal below cannot come from the lack of one.
    ASSERT_TRUE(session.execute("new", nlohmann::json::object()).ok());
    std::vector<std::string_view> off;
    for (const ToolbarGroup& g : TOOLBAR_GROUPS)
        for (const ToolbarButton& b : g) {
            if (!b.unavailable) continue;
            off.push_back(b.command);
            auto r = session.execute(b.command, nlohmann::json::object());
            ASSERT_FALSE(r.ok()) << b.command;
            EXPECT_NE(r.error().text().find("not available"), std::string::npos) << b.command;
        }
    // The loop runs just the buttons marked unavailable; this list settles which those are, so
    // marking another one must be entered here too.
    EXPECT_EQ(off, (std::vector<std::string_view>{"attach", "share", "3dorbit"}));
}

// What the stand-in row of "new" saw.
int g_new_runs = 0;

// Reports success with an empty object and leaves the session alone, so a click is counted without
// a drawing being made.
zendral_engine::EngineResult<zendral_engine::JsonValue> count_new(zendral_engine::Session&,
                                                                  const nlohmann::json&) {
    ++g_new_runs;
    return zendral_engine::JsonValue(nlohmann::json::object());
}

// The toolkit without a window system: frames of a display `width` wide in
// which the application's toolbar is drawn, the pointer where a step puts it.
struct ToolbarFrames {
    // Created by the member initializer, before the constructor body calls GetIO(), which needs a
    // current context. CreateContext() makes the new one current only if there is none, so two of
    // these must not live at once.
    ImGuiContext* ctx = ImGui::CreateContext();
    explicit ToolbarFrames(float width) {
        ImGuiIO& io = ImGui::GetIO();
        // Without a settings file no saved window state is read or written, and runs do not affect
        // each other.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, 600);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Called to build the font atlas, which a frame needs and no renderer prepares here; the
        // pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~ToolbarFrames() { ImGui::DestroyContext(ctx); }
    void frame(CadApp& app, ImVec2 pointer, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        // Pointer and button are set before NewFrame(), which is where the toolkit reads them.
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        control::begin_frame();
        title_and_toolbar(app);
        ImGui::Render();
    }
};

TEST(ChromeToolbar, AStripTooNarrowForTheDropDownScrollsEveryButton) {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    zendral_engine::CommandSpec stand_in;
    stand_in.name = "new";
    stand_in.run = count_new;
    app.session.extra_commands = {stand_in};
    // The counter is global and would otherwise carry over runs from an earlier use.
    g_new_runs = 0;

    // 50 is below the 54 that the drop-down and its margins need, so this is the scrolling strip.
    ToolbarFrames tk(50);
    const ImVec2 away(-100, -100);
    // The list of controls is filled by drawing, so one frame must pass before it can be read. The
    // pointer is outside the display and hovers nothing.
    tk.frame(app, away, false);
    std::vector<std::string> labels;
    std::optional<control::Widget> first;
    for (const control::Widget& w : control::widgets()) {
        if (std::string_view(w.role) != "button") continue;
        labels.push_back(w.label);
        EXPECT_EQ(w.selected, false) << w.label;
        EXPECT_EQ(w.rect[2], kToolbarButton) << w.label;
        // Kept as a copy, because later frames fill the list again.
        if (!first) first = w;
    }
    // The English labels of all 25 buttons, without shortcuts, and no
    // drop-down button.
    ASSERT_EQ(labels.size(), 25u);
    EXPECT_EQ(labels.front(), "New Drawing");
    // Four buttons of the first group come before "u" and "redo", which puts "redo" at index 5.
    EXPECT_EQ(labels[5], "Redo");
    EXPECT_EQ(labels.back(), "Help");
    ASSERT_TRUE(first);
    // Inside the row narrowed by 4 at the left, centred in the 34-high strip.
    EXPECT_EQ(first->rect[0], 4.0f);
    EXPECT_EQ(first->rect[1], 4.0f);

    // A click on the first button starts its command once.
    const ImVec2 on(first->rect[0] + 13, first->rect[1] + 13);
    // The pointer, at the button's centre (half of 26), first rests there with the mouse up, so
    // that the press is seen as a change over a hovered button. The command starts on release,
    // hence 0 after the press and 1 after the next frame. One more frame shows that it does not
    // repeat.
    tk.frame(app, on, false);
    tk.frame(app, on, true);
    EXPECT_EQ(g_new_runs, 0);
    tk.frame(app, on, false);
    EXPECT_EQ(g_new_runs, 1);
    tk.frame(app, on, false);
    EXPECT_EQ(g_new_runs, 1);

    // With the toolbar off nothing is drawn.
    app.ui_state.showToolbar = false;
    tk.frame(app, away, false);
    // The frame still calls title_and_toolbar(); the switched-off flag alone keeps the list empty.
    EXPECT_TRUE(control::widgets().empty());
}

} // namespace
} // namespace zendral_ui::chrome
