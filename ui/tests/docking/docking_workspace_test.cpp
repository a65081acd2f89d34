// The panel workspace's own rules on top of the docking model: the canvas
// stays in place, closing hides a panel with the place it left, showing puts
// it back, the visibility flags and the layout follow each other, and the
// docking command changes the interface state all or nothing.
#include "zendral_ui/docking/docking.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../panel_notation.hpp"
#include "docking/docking_command.hpp"
#include "zendral_ui/app.hpp"

namespace docking_workspace_test {
namespace {

using nlohmann::json;
using namespace zendral_ui::docking;
using docking_notation::show;
using zendral_ui::CadApp;
using A = Action<Panel>;

// H splits side by side and V one above the other; <220 fixes the first part's size, >300 the
// second's, a plain number is a ratio and none an even split. Square brackets hold a tab group,
// with * on the active tab when it is not the first, and braces hold a stack, with - for a closed
// entry and :280 for its height. Floating windows follow a semicolon with their rectangle.
const char* const kDefault = "H<220([toolSets] | H>300([canvas] | {layers:280 properties}))";

// Nothing here checks the layout against the workspace's rules, so the tests can also build
// arrangements that those rules refuse, such as the canvas sharing a tab group.
Workspace arranged(const char* layout, std::vector<std::pair<Panel, Location<Panel>>> hidden = {}) {
    return Workspace{docking_notation::parse<Panel>(layout), std::move(hidden)};
}

// Returning by value copies the list out of the temporary JSON object, which is gone after this
// statement.
json hidden_json(const Workspace& ws) {
    return to_json(ws)["hidden"];
}

// --- Limits ---

TEST(DockingPanelLimits, EachPanelHasItsSizeRange) {
    // The rows cover the six panels that the JSON reader accepts. A panel added later is not
    // tested until it gets a row here.
    const std::pair<Panel, PanelSizeRange> cases[] = {
        {Panel::Canvas, {300, 180, 1'000'000, 1'000'000}},
        {Panel::ToolSets, {220, 150, 480, 1'000'000}},
        {Panel::VeredAzuz, {240, 160, 600, 1'000'000}},
        {Panel::Layers, {220, 100, 720, 1'000'000}},
        {Panel::Properties, {220, 100, 720, 1'000'000}},
        {Panel::ExternalReferences, {220, 100, 720, 1'000'000}},
    };
    for (const auto& [panel, range] : cases)
        EXPECT_EQ(panel_limits(panel), range) << panel_name(panel);
}

// --- The panels' permissions ---

TEST(DockingPanelPermissions, TheApplicationPanelsKeepTheCanvasInPlace) {
    using P = Placement<Panel>;
    using AP = Action<Panel>;
    // This hides the constant of the same name at the top of the namespace. The texts are equal,
    // but a change to one does not reach the other.
    const char* kDefault = "H<220([toolSets] | H>300([canvas] | {layers:280 properties}))";
    // The expected text is either the resulting layout or the refusal's message; the loop picks
    // the meaning from the result. A case that succeeds where a refusal was expected still fails,
    // because a layout never equals the message.
    struct Case {
        const char* what;
        AP action;
        std::string expected;
    };
    const std::string not_allowed(message_of(DockError::NotAllowed));
    // The canvas itself may not be closed, floated or moved, and nothing may join its tab group.
    // Open with the canvas as anchor falls under the second rule, while OpenAt with a split only
    // puts a neighbour beside it and is allowed. When the layers leave their stack for a split,
    // their height of 280 goes with the stack entry.
    const Case cases[] = {
        {"close the canvas", AP{AP::Close{Panel::Canvas}}, not_allowed},
        {"float the canvas", AP{AP::Float{Panel::Canvas, {0, 0, 300, 200}}}, not_allowed},
        {"move the canvas", AP{AP::Move{Panel::Canvas, Panel::Layers, P::tab()}}, not_allowed},
        {"open with the canvas as anchor", AP{AP::Open{Panel::VeredAzuz, Panel::Canvas}},
         not_allowed},
        {"a tab into the canvas's group", AP{AP::Move{Panel::Layers, Panel::Canvas, P::tab()}},
         not_allowed},
        {"the layers beside the canvas",
         AP{AP::Move{Panel::Layers, Panel::Canvas, P::split(Zone::Left)}},
         "H<220([toolSets] | H>300(H([layers] | [canvas]) | {properties}))"},
        {"a palette beside the canvas by OpenAt",
         AP{AP::OpenAt{Panel::VeredAzuz, Panel::Canvas, P::split(Zone::Right)}},
         "H<220([toolSets] | H>300(H([canvas] | [veredAzuz]) | {layers:280 properties}))"},
        {"activate the canvas", AP{AP::Activate{Panel::Canvas}}, kDefault},
    };
    for (const Case& c : cases) {
        // Each case starts from a newly parsed layout, since an allowed action changes it in
        // place.
        Layout<Panel> layout = docking_notation::parse<Panel>(kDefault);
        DockResult r = layout.apply_with_permissions(c.action, permissions);
        if (r) {
            EXPECT_EQ(show(layout), c.expected) << c.what;
        } else {
            EXPECT_EQ(std::string(message_of(r.error())), c.expected) << c.what;
            // A refused action has to leave the layout untouched, not half changed.
            EXPECT_EQ(show(layout), kDefault) << c.what;
        }
    }
}

TEST(DockingPanelPermissions, AnActionReadFromJsonAppliesToTheWorkspaceLayout) {
    Layout<Panel> layout = Workspace::defaults().layout;
    auto action = action_from_json<Panel>(nlohmann::json::parse(
        R"({"Move": {"panel": "layers", "anchor": "properties", "placement": {"Tab": {"before": null}}}})"));
    ASSERT_TRUE(action) << action.error();
    // The null "before" means the end of the group, so the layers move behind the properties. They
    // stay in the same stack and keep their height of 280.
    ASSERT_TRUE(layout.apply_with_permissions(*action, permissions));
    EXPECT_EQ(show(layout), "H<220([toolSets] | H>300([canvas] | {properties layers:280}))");
    // Written and read again, an action is the same.
    auto back = action_from_json<Panel>(to_json(*action));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *action);

    // An empty path names the root split, so only 220 becomes 240. The layout still carries the
    // move from above, which is why the expected stack has the properties first.
    auto resize = action_from_json<Panel>(
        nlohmann::json::parse(R"({"ResizeSplit": {"path": [], "size": {"FixedFirst": 240}}})"));
    ASSERT_TRUE(resize);
    ASSERT_TRUE(layout.apply_with_permissions(*resize, permissions));
    EXPECT_EQ(show(layout), "H<240([toolSets] | H>300([canvas] | {properties layers:280}))");
}

// --- Closing and showing ---

TEST(DockingWorkspaceVisibility, ClosingRemembersThePlaceAndShowingRestoresIt) {
    struct Case {
        const char* what;
        Panel panel;
        const char* closed; // the layout with the panel closed
        const char* hidden; // the hidden list then
    };
    // The place is remembered relative to a neighbour. The layers note that they stood before the
    // properties; the properties, being last, note a null "before". The tool sets had no group to
    // share, so they note the side of the canvas, the panels that filled the other half of the
    // split and their own width of 220.
    const Case cases[] = {
        {"a stack entry", Panel::Layers, "H<220([toolSets] | H>300([canvas] | {properties}))",
         R"([["layers", {"anchor": "properties", "floating": null,
              "placement": {"Tab": {"before": "properties"}}, "sibling": [], "size": null,
              "stack": [true, 280.0]}]])"},
        {"the last stack entry", Panel::Properties,
         "H<220([toolSets] | H>300([canvas] | {layers:280}))",
         R"([["properties", {"anchor": "layers", "floating": null,
              "placement": {"Tab": {"before": null}}, "sibling": [], "size": null,
              "stack": [true, null]}]])"},
        {"a column of its own", Panel::ToolSets, "H>300([canvas] | {layers:280 properties})",
         R"([["toolSets", {"anchor": "canvas", "floating": null,
              "placement": {"Split": "Left"}, "sibling": ["canvas", "layers", "properties"],
              "size": {"FixedFirst": 220.0}, "stack": null}]])"},
    };
    for (const Case& c : cases) {
        Workspace ws = Workspace::defaults();
        ASSERT_TRUE(ws.set_visible(c.panel, false)) << c.what;
        EXPECT_EQ(show(ws.layout), c.closed) << c.what;
        // Comparing parsed JSON instead of text leaves the spacing and line breaks of the expected
        // string without effect.
        EXPECT_EQ(hidden_json(ws), json::parse(c.hidden)) << c.what;
        // Hiding what is hidden changes nothing.
        const Workspace closed = ws;
        // The second hide succeeds and must not add another entry or overwrite the remembered
        // place with an empty one.
        ASSERT_TRUE(ws.set_visible(c.panel, false)) << c.what;
        EXPECT_EQ(ws, closed) << c.what;

        ASSERT_TRUE(ws.set_visible(c.panel, true)) << c.what;
        // The whole workspace is compared, so the height of 280, the width of 220 and an emptied
        // hidden list all have to come back, not just the order of the panels.
        EXPECT_EQ(ws, Workspace::defaults()) << c.what << ": " << show(ws.layout);
    }
}

TEST(DockingWorkspaceVisibility, AFloatingPanelGoesBackIntoItsWindow) {
    Workspace ws = arranged("H<220([toolSets] | [canvas]) ; [layers properties] @10,20,300,200");
    // Closing by an action remembers the place just as set_visible does. The window's rectangle is
    // noted too, and "stack" is null because the two panels share a tab group here.
    ASSERT_TRUE(ws.apply(A{A::Close{Panel::Layers}}));
    EXPECT_EQ(show(ws.layout), "H<220([toolSets] | [canvas]) ; [properties] @10,20,300,200");
    EXPECT_EQ(hidden_json(ws), json::parse(R"([["layers", {"anchor": "properties",
              "floating": [10.0, 20.0, 300.0, 200.0], "placement": {"Tab": {"before": "properties"}},
              "sibling": [], "size": null, "stack": null}]])"));
    // The properties kept the window open, so the layers return as a tab in front of them in the
    // same window, not in a second one.
    ASSERT_TRUE(ws.set_visible(Panel::Layers, true));
    EXPECT_EQ(show(ws.layout), "H<220([toolSets] | [canvas]) ; [layers properties] @10,20,300,200");
    EXPECT_TRUE(ws.hidden.empty());
}

TEST(DockingWorkspaceVisibility, ShowingFirstBringsBackTheHiddenPanelItWentBeside) {
    Workspace ws = Workspace::defaults();
    ASSERT_TRUE(ws.set_visible(Panel::Layers, false));
    // The column is now empty and its split disappears, leaving the canvas alone on the right. The
    // layers' entry still names the properties as its anchor, so that anchor is no longer in the
    // layout.
    ASSERT_TRUE(ws.set_visible(Panel::Properties, false));
    EXPECT_EQ(show(ws.layout), "H<220([toolSets] | [canvas])");
    ASSERT_EQ(ws.hidden.size(), 2u);
    // The layers went back in front of the properties, which are hidden too.
    ASSERT_TRUE(ws.set_visible(Panel::Layers, true));
    // One call brings back both panels: the properties first, into their column of 300 beside the
    // canvas, then the layers in front of them. The hidden list is empty again, as in the default.
    EXPECT_EQ(ws, Workspace::defaults()) << show(ws.layout);
}

TEST(DockingWorkspaceVisibility, WithoutAUsablePlaceAPanelDocksBesideTheCanvas) {
    // The entry exists but leads nowhere, which is a different case from a panel with no entry at
    // all.
    Location<Panel> gone; // beside a panel that is neither present nor hidden
    gone.anchor = Panel::ExternalReferences;
    gone.placement = Placement<Panel>::tab();
    struct Case {
        const char* what;
        Workspace ws;
        Panel panel;
        const char* expected;
    };
    // The fallback splits the canvas's own area evenly, so in the first case the new panel lands
    // inside the left part of the >300 split and the palette column keeps its width. The tool sets
    // take the left side, the other panel in these cases the right.
    const Case cases[] = {
        {"never shown", Workspace::defaults(), Panel::VeredAzuz,
         "H<220([toolSets] | H>300(H([canvas] | [veredAzuz]) | {layers:280 properties}))"},
        {"tool sets go left", arranged("H>300([canvas] | {layers properties})"), Panel::ToolSets,
         "H>300(H([toolSets] | [canvas]) | {layers properties})"},
        {"destination gone", arranged("[canvas]", {{Panel::VeredAzuz, gone}}), Panel::VeredAzuz,
         "H([canvas] | [veredAzuz])"},
    };
    for (const Case& c : cases) {
        Workspace ws = c.ws;
        ASSERT_TRUE(ws.set_visible(c.panel, true)) << c.what;
        EXPECT_EQ(show(ws.layout), c.expected) << c.what;
        // The entry with the missing destination is dropped as well; a panel that is shown must
        // not stay in the hidden list.
        EXPECT_TRUE(ws.hidden.empty()) << c.what;
    }
}

TEST(DockingWorkspaceApply, RefusalsLeaveTheWorkspaceAsItWas) {
    const std::string not_allowed(message_of(DockError::NotAllowed));
    struct Case {
        const char* what;
        Workspace ws;
        A action;
        std::string error;
    };
    // Closing an absent panel is an error through apply, while set_visible accepts hiding a hidden
    // one. In the last case the action is harmless in itself, but the workspace it is applied to
    // already breaks the rule about the canvas's tab group, and that decides.
    const Case cases[] = {
        {"closing the canvas", Workspace::defaults(), A{A::Close{Panel::Canvas}}, not_allowed},
        {"closing what is not there", Workspace::defaults(), A{A::Close{Panel::VeredAzuz}},
         "source panel is not present in the docking layout"},
        {"a tab into the canvas's group", Workspace::defaults(),
         A{A::Move{Panel::Layers, Panel::Canvas, Placement<Panel>::tab()}}, not_allowed},
        {"an unusable workspace", arranged("[canvas layers]"), A{A::Activate{Panel::Layers}},
         "The document view cannot share a tab group"},
    };
    for (const Case& c : cases) {
        Workspace ws = c.ws;
        const auto r = ws.apply(c.action);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        // Both parts are compared, so a refusal may neither change the layout nor leave a new
        // entry in the hidden list.
        EXPECT_EQ(ws, c.ws) << c.what;
    }
}

TEST(DockingWorkspaceApply, OpeningByAnyActionForgetsTheRememberedPlace) {
    Workspace ws = Workspace::defaults();
    ASSERT_TRUE(ws.apply(A{A::Close{Panel::Layers}}));
    // Open follows its own anchor instead of the remembered place: the layers join the end of the
    // properties' stack, and the remembered height of 280 is lost with the entry.
    ASSERT_TRUE(ws.apply(A{A::Open{Panel::Layers, Panel::Properties}}));
    EXPECT_EQ(show(ws.layout), "H<220([toolSets] | H>300([canvas] | {properties layers}))");
    EXPECT_TRUE(ws.hidden.empty());

    // Closing again creates a new entry, so the OpenAt below has something to forget as well. It
    // puts the layers under the tool sets, within the column of 220.
    ASSERT_TRUE(ws.apply(A{A::Close{Panel::Layers}}));
    ASSERT_TRUE(ws.apply(
        A{A::OpenAt{Panel::Layers, Panel::ToolSets, Placement<Panel>::split(Zone::Bottom)}}));
    EXPECT_EQ(show(ws.layout), "H<220(V([toolSets] | [layers]) | H>300([canvas] | {properties}))");
    EXPECT_TRUE(ws.hidden.empty());
}

TEST(DockingWorkspaceVisibility, RevealShowsAndBringsToTheFront) {
    // Both panels are present but not in view: the layers are a closed stack entry, and the
    // external references are a tab behind the active tool sets.
    Workspace ws = arranged(
        "H<220([toolSets externalReferences] | H>300([canvas] | {layers-:280 properties}))");
    ASSERT_TRUE(ws.reveal_panel(Panel::Layers));
    ASSERT_TRUE(ws.reveal_panel(Panel::ExternalReferences));
    // The layers open with their old height of 280, and the external references become the active
    // tab, marked by the star.
    EXPECT_EQ(show(ws.layout),
              "H<220([toolSets externalReferences*] | H>300([canvas] | {layers:280 properties}))");
    // Revealing a hidden panel does two things: it returns to its place as the first tab and
    // becomes active. That is why the star is gone from the second tab.
    ASSERT_TRUE(ws.set_visible(Panel::ToolSets, false));
    ASSERT_TRUE(ws.reveal_panel(Panel::ToolSets));
    EXPECT_EQ(show(ws.layout),
              "H<220([toolSets externalReferences] | H>300([canvas] | {layers:280 properties}))");
}

// --- The flags ---

TEST(DockingSync, TheLayoutFollowsTheFlags) {
    // The hidden list is compared in order, because that order shows in which sequence the panels
    // were closed.
    struct Case {
        bool toolsets, palettes;
        const char* expected;
        std::vector<Panel> hidden;
        const char* back; // after both flags are on again
    };
    // Turning off one flag and then both on again restores the default exactly. With both off, the
    // way back depends on the order in which the panels return, so the tool sets lose their width
    // of 220 while the palettes keep their 300.
    const Case cases[] = {
        {true, true, kDefault, {}, kDefault},
        {false, true, "H>300([canvas] | {layers:280 properties})", {Panel::ToolSets}, kDefault},
        {true, false, "H<220([toolSets] | [canvas])", {Panel::Layers, Panel::Properties}, kDefault},
        // The tool sets come back first, while the column they stood beside
        // is still hidden: they go left of the canvas at an even split.
        {false,
         false,
         "[canvas]",
         {Panel::ToolSets, Panel::Layers, Panel::Properties},
         "H([toolSets] | H>300([canvas] | {layers:280 properties}))"},
    };
    for (const Case& c : cases) {
        Workspace ws = Workspace::defaults();
        ASSERT_TRUE(sync(ws, c.toolsets, c.palettes));
        EXPECT_EQ(show(ws.layout), c.expected);
        std::vector<Panel> hidden;
        for (const auto& entry : ws.hidden) hidden.push_back(entry.first);
        EXPECT_EQ(hidden, c.hidden) << c.expected;
        // The same workspace is used again, so this call has to work from the hidden entries that
        // the first one left.
        ASSERT_TRUE(sync(ws, true, true));
        EXPECT_EQ(show(ws.layout), c.back) << c.expected;
        EXPECT_TRUE(ws.hidden.empty()) << c.expected;
    }
}

TEST(DockingSync, PalettesComeBackPropertiesFirst) {
    // Neither palette has a remembered place: the properties go right of the
    // canvas, then the layers right of the canvas again, between the two.
    Workspace ws = arranged("[canvas]");
    // The first flag is for the tool sets; passing false keeps them from being added to the
    // expected layout.
    ASSERT_TRUE(sync(ws, false, true));
    EXPECT_EQ(show(ws.layout), "H(H([canvas] | [layers]) | [properties])");
    // One palette present is enough.
    Workspace one = arranged("H([canvas] | [layers])");
    // The flag covers the two palettes together, so the missing properties are not added when the
    // layers are already there.
    ASSERT_TRUE(sync(one, false, true));
    EXPECT_EQ(show(one.layout), "H([canvas] | [layers])");
}

// --- The docking command on the application ---

CadApp make_app() {
    // The command tests rely on a new application holding the default workspace with both flags
    // on, and they make one per case because a successful command stores its result in the
    // interface state.
    return CadApp::make(zendral_engine::Session::empty());
}

TEST(DockingCommand, OpeningANewPaletteDocksItRightOfTheCanvas) {
    CadApp app = make_app();
    // The false asks for an ordinary command; true would be a reset, which ignores the arguments.
    // Pairs that start with a string make the braces a JSON object.
    const auto r = command(app, false, json{{"operation", "open"}, {"panel", "veredAzuz"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(show(app.ui_state.docking.layout),
              "H<220([toolSets] | H>300(H([canvas] | [veredAzuz]) | {layers:280 properties}))");
    // The reply carries the whole workspace as stored after the command. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(r->get(), (json{{"docking", to_json(app.ui_state.docking)}}));
    EXPECT_TRUE(app.ui_state.showToolsets);
    EXPECT_TRUE(app.ui_state.showPalettes);
}

TEST(DockingCommand, OperationsChangeTheStoredWorkspace) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // A null "before" appends at the end, a named one goes in front of that panel. Moving within
    // the stack keeps the height, while joining the tool sets' tabs drops it and makes the layers
    // active. The height limit of 1000000 is itself allowed, and -0.0 passes because it is not
    // below zero; its sign is kept. In a path, true takes the second part of a split, so [true]
    // reaches the one between canvas and palettes.
    const Case cases[] = {
        {R"({"operation": "close", "panel": "layers"})",
         "H<220([toolSets] | H>300([canvas] | {properties}))"},
        {R"({"operation": "activate", "panel": "properties"})", kDefault},
        // A zone that is not a string is a center move, which joins the group.
        {R"({"operation": "move", "panel": "layers", "target": "properties", "zone": 5})",
         "H<220([toolSets] | H>300([canvas] | {properties layers:280}))"},
        {R"({"operation": "move", "panel": "properties", "target": "layers", "before": "layers"})",
         "H<220([toolSets] | H>300([canvas] | {properties layers:280}))"},
        {R"({"operation": "move", "panel": "layers", "target": "toolSets", "before": null})",
         "H<220([toolSets layers*] | H>300([canvas] | {properties}))"},
        {R"({"operation": "move", "panel": "layers", "target": "canvas", "zone": "left"})",
         "H<220([toolSets] | H>300(H([layers] | [canvas]) | {properties}))"},
        {R"({"operation": "float", "panel": "layers", "rect": [10, 20, 300, 200]})",
         "H<220([toolSets] | H>300([canvas] | {properties})) ; [layers] @10,20,300,200"},
        {R"({"operation": "setStackOpen", "panel": "layers", "open": false})",
         "H<220([toolSets] | H>300([canvas] | {layers-:280 properties}))"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": null})",
         "H<220([toolSets] | H>300([canvas] | {layers properties}))"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": 1000000})",
         "H<220([toolSets] | H>300([canvas] | {layers:1e+06 properties}))"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": -0.0})",
         "H<220([toolSets] | H>300([canvas] | {layers:-0 properties}))"},
        {R"({"operation": "resizeSplit", "path": [], "size": {"FixedFirst": 240}})",
         "H<240([toolSets] | H>300([canvas] | {layers:280 properties}))"},
        {R"({"operation": "resizeSplit", "path": [true], "size": {"Ratio": 0.25}})",
         "H<220([toolSets] | H0.25([canvas] | {layers:280 properties}))"},
        // An action wins over an operation.
        {R"({"action": {"Close": {"panel": "properties"}}, "operation": "nothing"})",
         "H<220([toolSets] | H>300([canvas] | {layers:280}))"},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        const auto r = command(app, false, json::parse(c.args));
        ASSERT_TRUE(r) << c.args << ": " << r.error();
        EXPECT_EQ(show(app.ui_state.docking.layout), c.expected) << c.args;
        // The reply must match the stored state, not only the expected layout, so that a caller
        // can rely on it without asking again.
        EXPECT_EQ(r->get(), (json{{"docking", to_json(app.ui_state.docking)}})) << c.args;
    }
    // A floating window moves by its panel.
    CadApp app = make_app();
    ASSERT_TRUE(command(app, false, json::parse(R"({"operation": "float", "panel": "layers",
                                                   "rect": [10, 20, 300, 200]})")));
    ASSERT_TRUE(command(app, false, json::parse(R"({"operation": "moveFloating", "panel": "layers",
                                                   "rect": [-5.5, 0, 320, 240]})")));
    // The new rectangle replaces the old one completely, size included: 300 by 200 becomes 320 by
    // 240. A negative x is accepted, since coordinates are bounded on both sides of zero.
    EXPECT_EQ(show(app.ui_state.docking.layout),
              "H<220([toolSets] | H>300([canvas] | {properties})) ; [layers] @-5.5,0,320,240");
}

// The cases fix the order of the checks: first that there is an operation, then the panel, then
// the operation's name, then its own arguments. So "hide" without a panel asks for the panel, and
// "hide" with a known panel lists the operations. resizeSplit names no panel and goes straight to
// its path.
TEST(DockingCommand, BadArgumentsFailWithTheirMessageAndChangeNothing) {
    const std::string kOperations =
        "operation must be open, close, activate, float, move, moveFloating, resizeSplit, "
        "setStackOpen or resizeStack";
    struct Case {
        const char* args;
        std::string error;
    };
    // Bad geometry is caught at two levels with different messages. A rectangle value of 2e6 or
    // -1000001 fails the command's own bound, while a width of 0 passes it and is refused by the
    // docking model. A height of 1000000.5 is just over the limit. The path [false] leads to the
    // tool sets' tab group, which is not a split, so there is nothing to resize.
    const Case cases[] = {
        {"{}", "operation is required"},
        {"[]", "operation is required"},
        {"null", "operation is required"},
        {R"({"operation": 5, "panel": "layers"})", "operation is required"},
        {R"({"operation": "hide"})", "panel is required"},
        {R"({"operation": "open", "panel": 3})", "panel is required"},
        {R"({"operation": "hide", "panel": "layers"})", kOperations},
        {R"({"operation": "Open", "panel": "layers"})", kOperations},
        {R"({"operation": "open", "panel": "Layers"})", "Unknown panel: Layers"},
        // The panel is checked before the operation's name.
        {R"({"operation": "hide", "panel": "nope"})", "Unknown panel: nope"},
        {R"({"operation": "close", "panel": "canvas"})",
         "this panel does not allow the requested docking operation"},
        {R"({"operation": "move", "panel": "layers"})", "target is required"},
        {R"({"operation": "move", "panel": "layers", "target": 1})", "target is required"},
        {R"({"operation": "move", "panel": "layers", "target": "x"})", "Unknown panel: x"},
        {R"({"operation": "move", "panel": "layers", "target": "properties", "zone": "Left"})",
         "zone must be center, left, right, top or bottom"},
        {R"({"operation": "move", "panel": "layers", "target": "properties", "zone": "left",
             "before": null})",
         "before only applies to a center move"},
        {R"({"operation": "move", "panel": "layers", "target": "properties", "before": 2})",
         "before must be a panel ID or null"},
        {R"({"operation": "move", "panel": "layers", "target": "properties", "before": "x"})",
         "Unknown panel: x"},
        {R"({"operation": "float", "panel": "layers"})", "rect must be [x,y,width,height]"},
        {R"({"operation": "float", "panel": "layers", "rect": [0, 0, 300]})",
         "rect must be [x,y,width,height]"},
        {R"({"operation": "float", "panel": "layers", "rect": {"x": 0}})",
         "rect must be [x,y,width,height]"},
        {R"({"operation": "float", "panel": "layers", "rect": [0, 0, 300, "a"]})",
         "rect values must be finite and bounded"},
        {R"({"operation": "float", "panel": "layers", "rect": [0, 0, 300, 2e6]})",
         "rect values must be finite and bounded"},
        {R"({"operation": "moveFloating", "panel": "layers", "rect": [-1000001, 0, 3, 3]})",
         "rect values must be finite and bounded"},
        {R"({"operation": "float", "panel": "layers", "rect": [0, 0, 0, 100]})",
         "docking geometry is not finite and bounded"},
        {R"({"operation": "setStackOpen", "panel": "layers"})", "open must be a boolean"},
        {R"({"operation": "setStackOpen", "panel": "layers", "open": 1})",
         "open must be a boolean"},
        {R"({"operation": "resizeStack", "panel": "layers"})", "height is required"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": -1})",
         "height must be finite and bounded"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": 1000000.5})",
         "height must be finite and bounded"},
        {R"({"operation": "resizeStack", "panel": "layers", "height": "5"})",
         "height must be finite and bounded"},
        {R"({"operation": "resizeSplit"})", "path is required"},
        {R"({"operation": "resizeSplit", "path": [1]})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"operation": "resizeSplit", "path": []})", "size is required"},
        {R"({"operation": "resizeSplit", "path": [], "size": {"Half": 1}})",
         "unknown variant `Half`, expected one of `Ratio`, `FixedFirst`, `FixedSecond`"},
        {R"({"operation": "resizeSplit", "path": [], "size": {"Ratio": 2}})",
         "docking geometry is not finite and bounded"},
        {R"({"operation": "resizeSplit", "path": [false], "size": {"Ratio": 0.5}})",
         "docking destination is no longer present"},
        {R"({"action": "Close"})", "invalid type: unit variant, expected struct variant"},
        {R"({"action": {"Close": {}}})", "missing field `panel`"},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.ui_state.showPalettes = false; // the sync step would close two palettes
        // The flag is off while the palettes are still in the layout, so a command that stored its
        // synced workspace before failing would differ from this copy.
        const zendral_ui::UiState before = app.ui_state;
        const auto r = command(app, false, json::parse(c.args));
        ASSERT_FALSE(r) << c.args;
        EXPECT_EQ(r.error(), c.error) << c.args;
        // The whole interface state is compared, so the flags are covered along with the
        // workspace.
        EXPECT_EQ(app.ui_state, before) << c.args;
    }
}

TEST(DockingCommand, TheFlagsAreSyncedBeforeAndPublishedAfter) {
    // Without palettes any successful command closes both first.
    CadApp app = make_app();
    // Only the flag changes here; the layout still shows both palettes until the next command
    // brings the two into line.
    app.ui_state.showPalettes = false;
    // Activating the tool sets changes nothing in the layout by itself, so the expected difference
    // comes from the sync alone.
    ASSERT_TRUE(command(app, false, json{{"operation", "activate"}, {"panel", "toolSets"}}));
    EXPECT_EQ(show(app.ui_state.docking.layout), "H<220([toolSets] | [canvas])");
    EXPECT_EQ(app.ui_state.docking.hidden.size(), 2u);
    EXPECT_FALSE(app.ui_state.showPalettes);

    // Opening one brings the flag back; closing the tool sets clears theirs.
    ASSERT_TRUE(command(app, false, json{{"operation", "open"}, {"panel", "layers"}}));
    // The flags are set again from the resulting layout, so opening a single palette is enough to
    // turn this one on.
    EXPECT_TRUE(app.ui_state.showPalettes);
    ASSERT_TRUE(command(app, false, json{{"operation", "close"}, {"panel", "toolSets"}}));
    EXPECT_FALSE(app.ui_state.showToolsets);
    // A floating palette counts as shown.
    ASSERT_TRUE(command(
        app, false, json{{"operation", "float"}, {"panel", "layers"}, {"rect", {0, 0, 200, 200}}}));
    EXPECT_TRUE(app.ui_state.showPalettes);
}

TEST(DockingCommand, AStoredWorkspaceThatIsUnusableFailsTheCommand) {
    CadApp app = make_app();
    // Closing the properties would be allowed on a usable layout. The refusal comes from the
    // canvas and the layers sharing a group, which this close would not change.
    app.ui_state.docking = arranged("H([canvas layers] | [properties])");
    const zendral_ui::UiState before = app.ui_state;
    const auto r = command(app, false, json{{"operation", "close"}, {"panel", "properties"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "The document view cannot share a tab group");
    EXPECT_EQ(app.ui_state, before);
}

TEST(DockingCommand, ResetIgnoresItsArgumentsAndRestoresTheDefaults) {
    // An ordinary command refuses null and an unknown operation, so accepting them here shows that
    // a reset does not look at its arguments.
    for (const char* args : {"null", "5", R"({"operation": "nothing"})"}) {
        CadApp app = make_app();
        // A reset replaces the stored workspace without first requiring it to be usable, which
        // makes it the way out of a state that other commands refuse.
        app.ui_state.docking = arranged("[canvas layers]"); // not even usable
        // Both flags start off, so the reset has to turn them on itself. Left off, they would make
        // the next command close the restored panels again.
        app.ui_state.showToolsets = false;
        app.ui_state.showPalettes = false;
        const auto r = command(app, true, json::parse(args));
        ASSERT_TRUE(r) << args << ": " << r.error();
        EXPECT_EQ(app.ui_state.docking, Workspace::defaults()) << args;
        EXPECT_TRUE(app.ui_state.showToolsets) << args;
        EXPECT_TRUE(app.ui_state.showPalettes) << args;
        EXPECT_EQ(r->get(), (json{{"docking", to_json(Workspace::defaults())}})) << args;
    }
}

} // namespace
} // namespace docking_workspace_test
