// The JSON form of the panel workspace and of the panels: the docking form
// (docking_json.hpp) over the application's panels, and the hidden panels
// beside the layout.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "../panel_notation.hpp"
#include "zendral_base/json_text.hpp"
#include "zendral_ui/docking/docking.hpp"

namespace docking_workspace_json_test {
namespace {

using namespace zendral_ui::docking;
using docking_notation::show;
using nlohmann::json;

// Reads the text with the reader given and writes what it read in compact
// JSON, or gives the reading's message.
template <class T>
std::string round(const char* text, zendral_base::Result<T> (*read)(const json&)) {
    // json::parse throws on malformed text, so a case has to be well-formed JSON. Only what the
    // reader itself refuses comes back as a message.
    auto r = read(json::parse(text));
    if (!r) return "error: " + r.error();
    return zendral_base::json_text(to_json(*r));
}

using ReadFn = std::function<std::string(const char*)>;
template <class T>
ReadFn via(zendral_base::Result<T> (*read)(const json&)) {
    // The reader is captured by value, so the returned function does not depend on the parameter
    // of via, which is gone by the time a case runs.
    return [read](const char* text) { return round(text, read); };
}

// T is deduced from the reader's result type, so each reader is named once here. The cases point
// at these constants instead of copying the functions.
const ReadFn kWorkspace = via(&workspace_from_json);
const ReadFn kAction = via(&action_from_json<Panel>);
// A panel is written by panel_to_json, not by the to_json that round calls, so it needs a function
// of its own with the same "error: " prefix.
const ReadFn kPanel = [](const char* text) {
    auto r = panel_from_json(json::parse(text));
    return r ? zendral_base::json_text(panel_to_json(*r)) : "error: " + r.error();
};

// The comparison is by exact text. nlohmann::json keeps object keys sorted, so "hidden" stands
// before "layout" and "axis" before "first", and the compact form has no spaces between the joined
// pieces.
const char* const kDefault =
    R"({"hidden":[],"layout":{"floating":[],"root":{"Split":{"axis":"Horizontal","first":)"
    R"({"Tabs":{"active":0,"panels":["toolSets"]}},"second":{"Split":{"axis":"Horizontal",)"
    R"("first":{"Tabs":{"active":0,"panels":["canvas"]}},"second":{"Stack":{"entries":[)"
    R"({"height":280.0,"open":true,"panel":"layers"},{"height":null,"open":true,"panel":)"
    R"("properties"}]}},"size":{"FixedSecond":300.0}}},"size":{"FixedFirst":220.0}}}}})";

struct Case {
    const ReadFn* read;
    const char* text;
    std::string expected; // the compact form written back, or "error: " and the message
};

// EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the printed input
// tells which case it was.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ((*c.read)(c.text), c.expected) << c.text;
}

TEST(DockingWorkspaceJson, DefaultWorkspaceHasItsFixedForm) {
    EXPECT_EQ(zendral_base::json_text(to_json(Workspace::defaults())), kDefault);
    // The empty object and the empty array both give the complete default, so no field is required
    // in either form. The last case shows that the written default reads back to itself.
    run({
        {&kWorkspace, "{}", kDefault},
        {&kWorkspace, "[]", kDefault},
        {&kWorkspace, kDefault, kDefault},
    });
}

TEST(DockingWorkspaceJson, TheWorkspaceReadsItsObjectAndArrayForms) {
    // Defaults fill in whole workspace fields, not the inside of a layout that was given: with
    // "floating" alone the root is null, not the default's split. In the array form the layout
    // comes first and the hidden list second, whatever the order of the written keys.
    run({
        // Absent fields come from the default (only "layout": nothing hidden).
        {&kWorkspace, R"({"layout": {"floating": []}})",
         R"({"hidden":[],"layout":{"floating":[],"root":null}})"},
        {&kWorkspace, R"([{"floating": [], "root": null}])",
         R"({"hidden":[],"layout":{"floating":[],"root":null}})"},
        {&kWorkspace, "[[null, []], [], 1]",
         "error: invalid length 3, expected fewer elements in array"},
        {&kWorkspace, "5", "error: invalid type: integer `5`, expected struct Workspace"},
        // Hidden pairs.
        {&kWorkspace, R"({"hidden": [["veredAzuz"]]})",
         "error: invalid length 1, expected a tuple of size 2"},
        {&kWorkspace, R"({"hidden": [{"veredAzuz": {}}]})",
         "error: invalid type: map, expected a tuple of size 2"},
        {&kWorkspace, R"({"hidden": [["layers", {"placement": {"Tab": {}}}, 1]]})",
         "error: invalid length 3, expected fewer elements in array"},
    });
}

TEST(DockingWorkspaceJson, PanelsAreTheirNames) {
    const std::string panels = "`canvas`, `toolSets`, `veredAzuz`, `layers`, `properties`, "
                               "`externalReferences`";
    // Names are case-sensitive. An object with one name and a null value is accepted as well, but
    // it is written back as the plain string.
    run({
        {&kPanel, R"("layers")", R"("layers")"},
        {&kPanel, R"({"layers": null})", R"("layers")"},
        {&kPanel, R"("Layers")", "error: unknown variant `Layers`, expected one of " + panels},
        {&kPanel, R"({"layers": 1})", "error: invalid type: integer `1`, expected unit variant"},
        {&kPanel, R"({"layers": null, "canvas": null})",
         "error: invalid value: map, expected map with a single key"},
        {&kPanel, R"({})", "error: invalid value: map, expected map with a single key"},
        {&kPanel, R"(3)", "error: invalid type: integer `3`, expected string or map"},
        // Inside an action too.
        {&kAction, R"({"Close": {"panel": "layers"}})", R"({"Close":{"panel":"layers"}})"},
        {&kAction, R"({"Close": {"panel": "Layers"}})",
         "error: unknown variant `Layers`, expected one of " + panels},
    });
}

TEST(DockingWorkspaceJson, EveryValueWrittenReadsBackEqual) {
    Workspace ws;
    // The values are chosen to strain the number output: 0.3 and 0.1 have no exact binary form,
    // and the window sits at a large negative x. The closed stack entry checks that its open flag
    // and its height are kept independently.
    ws.layout = docking_notation::parse<Panel>(
        "V0.3(H<220([toolSets] | [canvas]) | {layers-:280 properties:0.1}) ; "
        "[veredAzuz] @-1e6,2.5,300,200");
    // All optional parts of the remembered place are filled in here, since the default workspace
    // hides nothing and so covers none of them.
    ws.hidden.push_back(
        {Panel::ExternalReferences, Location<Panel>{Rect{1, 2, 3, 4},
                                                    Panel::VeredAzuz,
                                                    Placement<Panel>::tab(Panel::VeredAzuz),
                                                    SplitSize::fixed_second(12.5f),
                                                    Location<Panel>::Stack{false, 7.0f},
                                                    {Panel::Canvas, Panel::Layers}}});
    const json written = to_json(ws);
    auto back = workspace_from_json(written);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, ws);
    // The equality above decides; the notation gives a readable difference if the layouts part.
    EXPECT_EQ(show(back->layout), show(ws.layout));
    // From text as well.
    auto again = workspace_from_json(json::parse(zendral_base::json_text(written)));
    // This trip adds printing and parsing of the numbers, which reading the in-memory value skips.
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, ws);
}

} // namespace
} // namespace docking_workspace_json_test
