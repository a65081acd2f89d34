/*
 * Reads panel workspaces from JSON, checks them, writes them back and compares the results,
 * including the exact text of each error. Reading and validation are kept apart:
 * workspace_from_json judges only the shape of the JSON and fills in what is missing, while
 * Workspace::validate judges a workspace that has already been read and answers with a message or
 * nothing. The validation fixtures therefore pass through the reader first and must succeed there,
 * even those describing a forbidden arrangement. No toolkit context is needed, since these tests
 * deal in values and text alone.
 */
#include "zendral_ui/docking/docking.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

#include "zendral_base/json_text.hpp"

namespace {

using nlohmann::json;
using zendral_ui::docking::Panel;
using zendral_ui::docking::Workspace;
using zendral_ui::docking::workspace_from_json;

// A workspace read from its JSON form; a fixture that does not read fails the test.
Workspace with(const char* layout, const char* hidden = "[]") {
    // Each two-element list that starts with a string becomes a member, so the value is an object
    // with the keys "layout" and "hidden".
    json value = {{"layout", json::parse(layout)}, {"hidden", json::parse(hidden)}};
    auto ws = workspace_from_json(value);
    // An EXPECT rather than an ASSERT: a fatal gtest assertion returns without a value, which a
    // function returning a Workspace cannot do.
    EXPECT_TRUE(ws) << layout << " " << hidden << ": " << (ws ? "" : ws.error());
    // The test has already failed when the defaults are returned; they only let the caller carry
    // on without reading an empty result.
    return ws ? *ws : Workspace::defaults();
}

TEST(DockingWorkspace, DefaultHasItsFixedFormAndIsValid) {
    // Comparing text pins more than comparing JSON values would: 280 and 280.0 are equal as JSON
    // numbers but not as text, and the order of the keys counts too. to_json is found through the
    // namespace of its argument.
    EXPECT_EQ(zendral_base::json_text(to_json(Workspace::defaults())),
              R"({"hidden":[],"layout":{"floating":[],"root":{"Split":{"axis":"Horizontal",)"
              R"("first":{"Tabs":{"active":0,"panels":["toolSets"]}},"second":{"Split":{)"
              R"("axis":"Horizontal","first":{"Tabs":{"active":0,"panels":["canvas"]}},)"
              R"("second":{"Stack":{"entries":[{"height":280.0,"open":true,"panel":"layers"},)"
              R"({"height":null,"open":true,"panel":"properties"}]}},"size":{"FixedSecond":)"
              R"(300.0}}},"size":{"FixedFirst":220.0}}}}})");
    EXPECT_EQ(Workspace::validate(Workspace::defaults()), std::nullopt);
}

TEST(DockingWorkspace, ReadsObjectOrArrayWithDefaultsForWhatIsMissing) {
    auto empty = workspace_from_json(json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Workspace::defaults());
    // An empty array is accepted here because both members have defaults. A layout in array form
    // has none, so one of length 1 is refused in the next test.
    auto arr = workspace_from_json(json::array());
    ASSERT_TRUE(arr);
    EXPECT_EQ(*arr, Workspace::defaults());

    // The unknown key "x" is passed over, and the absent layout becomes the default one without
    // disturbing the hidden list that was given.
    auto only_hidden = workspace_from_json(
        json::parse(R"({"hidden": [["veredAzuz", {"placement": {"Split": "Right"}}]], "x": 1})"));
    ASSERT_TRUE(only_hidden) << only_hidden.error();
    EXPECT_EQ(only_hidden->layout, Workspace::defaults().layout);
    ASSERT_EQ(only_hidden->hidden.size(), 1u);
    EXPECT_EQ(only_hidden->hidden[0].first, Panel::VeredAzuz);

    // A layout in its array form; no tree is null. Only "layout" leaves nothing hidden.
    auto array_layout = workspace_from_json(json::parse(R"({"layout": [null, []]})"));
    // The array form goes by position, the root first and then the floating windows, so [null, []]
    // is the same as an object with a null root and an empty floating list.
    ASSERT_TRUE(array_layout) << array_layout.error();
    EXPECT_EQ(array_layout->layout, zendral_ui::docking::Layout<Panel>{});
    EXPECT_EQ(to_json(*array_layout)["layout"], json::parse(R"({"floating": [], "root": null})"));
    EXPECT_TRUE(array_layout->hidden.empty());

    // What is written reads back equal.
    auto back = workspace_from_json(to_json(*only_hidden));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *only_hidden);
}

TEST(DockingWorkspace, ReadingFailsOnTheWrongShapes) {
    // The messages are compared whole, so rewording one in the reader breaks its case here. Some
    // cases also fix which fault is named first: in "[{}, [], 1]" the layout {} lacks its
    // `floating` as well, yet the length is what gets reported.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "invalid type: integer `5`, expected struct Workspace"},
        {"[{}, [], 1]", "invalid length 3, expected fewer elements in array"},
        {R"({"layout": {"root": null}})", "missing field `floating`"},
        {R"({"layout": [null]})", "invalid length 1, expected struct Layout with 2 elements"},
        {R"({"layout": "x"})", "invalid type: string \"x\", expected struct Layout"},
        {R"({"hidden": {}})", "invalid type: map, expected a sequence"},
        {R"({"hidden": [["veredAzuz"]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"hidden": [{"veredAzuz": {}}]})", "invalid type: map, expected a tuple of size 2"},
        {R"({"hidden": [["layers", {}, 1]]})",
         "invalid length 3, expected fewer elements in array"},
        {R"({"hidden": [["Layers", {}]]})",
         "unknown variant `Layers`, expected one of `canvas`, `toolSets`, `veredAzuz`, `layers`, "
         "`properties`, `externalReferences`"},
        {R"({"hidden": [[{"layers": 1}, {}]]})",
         "invalid type: integer `1`, expected unit variant"},
    };
    for (const auto& [text, message] : cases) {
        auto r = workspace_from_json(json::parse(text));
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), message) << text;
    }

    // Hostile depths: a tree far deeper than any valid layout is refused
    // while reading, and a deep value where none is read is not walked.
    // Each level is put together member by member: a braced list makes and
    // converts a temporary array for every pair, which for 20000 levels took
    // most of this test's time.
    json tree = json::parse(R"({"Tabs": {"active": 0, "panels": []}})");
    const json size = {{"Ratio", 0.5}};
    const json second = {{"Stack", {{"entries", json::array()}}}};
    for (int i = 0; i < 20000; ++i) {
        json split = json::object();
        split["axis"] = "Vertical";
        split["size"] = size;
        // Moved, not copied: a copy would walk the whole tree built so far at every level, making
        // the work grow with the square of the depth.
        split["first"] = std::move(tree);
        split["second"] = second;
        tree = json::object();
        tree["Split"] = std::move(split);
    }
    auto r =
        workspace_from_json({{"layout", {{"floating", json::array()}, {"root", std::move(tree)}}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "docking layout exceeds its size or depth limit");

    auto deep = [] {
        // Starting from an empty array, each turn wraps the value in an array of one element, so
        // every level but the innermost has length 1.
        json v = json::array();
        for (int i = 0; i < 20000; ++i) v = json::array({std::move(v)});
        return v;
    };
    // Standing where a location belongs, the deep value is refused for the length of its outermost
    // array, 1 instead of 6, before anything inside it matters.
    auto located =
        workspace_from_json({{"hidden", json::array({json::array({"layers", deep()})})}});
    ASSERT_FALSE(located);
    EXPECT_EQ(located.error(), "invalid length 1, expected struct Location with 6 elements");
    // Under a key the reader does not know, the same depth does no harm and the defaults come
    // back.
    auto ignored = workspace_from_json({{"note", deep()}});
    ASSERT_TRUE(ignored);
    EXPECT_EQ(*ignored, Workspace::defaults());
}

TEST(DockingWorkspace, ValidateGuardsTheDocumentView) {
    // The smallest layout that passes: the canvas alone in its tab group. Cases about hidden
    // panels build on it, so that the hidden list is what decides their outcome.
    const char* kCanvas =
        R"({"floating": [], "root": {"Tabs": {"active": 0, "panels": ["canvas"]}}})";
    // A null message marks a workspace that must pass. Where several rules are broken the expected
    // message fixes their order: the last case hides seven entries, with "layers" three times, and
    // is refused for the number of entries rather than for the duplicates. A location may also be
    // an array, with the anchor second and the placement third, and a placement such as "Center"
    // may be written {"Center": null}.
    const std::pair<Workspace, const char*> cases[] = {
        {with(kCanvas), nullptr},
        {with(
             R"({"floating": [], "root": {"Tabs": {"active": 0, "panels": ["canvas", "layers"]}}})"),
         "The document view cannot share a tab group"},
        {with(R"({"floating": [], "root": {"Stack": {"entries": [{"panel": "canvas", "open": true,
              "height": null}]}}})"),
         "The document view cannot be collapsed"},
        {with(R"({"root": null, "floating": [{"panels": ["canvas"], "active": 0,
              "rect": [0, 0, 400, 300]}]})"),
         "The document view cannot float"},
        {with(R"({"floating": [], "root": {"Tabs": {"active": 0, "panels": ["layers"]}}})"),
         "The panel layout must contain its document view and bounded hidden panels"},
        {with(kCanvas, R"([["canvas", {"placement": {"Tab": {}}}]])"),
         "A hidden panel has an invalid or duplicate identity"},
        {with(
             kCanvas,
             R"([["layers", {"placement": {"Tab": {}}}], ["layers", {"placement": {"Tab": {}}}]])"),
         "A hidden panel has an invalid or duplicate identity"},
        {with(R"({"floating": [], "root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
              "first": {"Tabs": {"active": 0, "panels": ["canvas"]}},
              "second": {"Tabs": {"active": 0, "panels": ["layers"]}}}}})",
              R"([["layers", {"placement": {"Tab": {}}}]])"),
         "A hidden panel has an invalid or duplicate identity"},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Tab": {}}}]])"),
         "A hidden panel cannot restore over the document view"},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Split": "Center"}}]])"),
         "A hidden panel cannot restore over the document view"},
        {with(kCanvas,
              R"([["layers", [null, "canvas", {"Split": {"Center": null}}, null, null]]])"),
         "A hidden panel cannot restore over the document view"},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Split": "Right"}}]])"),
         nullptr},
        // The layout's own rules come first.
        {with(R"({"floating": [], "root": {"Tabs": {"active": 1, "panels": ["canvas"]}}})"),
         "active docking tab is out of bounds"},
        // A hidden panel must be able to go back, or fail only because its
        // destination has gone.
        {with(kCanvas, R"([["layers", {"anchor": "properties", "placement": {"Tab": {}}}]])"),
         nullptr},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Split": "Left"},
              "size": {"Ratio": 2}}]])"),
         "docking geometry is not finite and bounded"},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Split": "Left"},
              "sibling": ["canvas", "canvas"]}]])"),
         "docking destination does not support this placement"},
        {with(kCanvas, R"([["layers", {"anchor": "canvas", "placement": {"Split": "Top"},
              "floating": [0, 0, 300, 200]}]])"),
         nullptr}, // the canvas is in no floating window: the destination is gone
        {with(kCanvas, R"([["toolSets", [null, null, {"Tab": {}}, null, null]],
              ["veredAzuz", [null, null, {"Tab": {}}, null, null]], ["layers", [null, null, {"Tab": {}}, null, null]],
              ["properties", [null, null, {"Tab": {}}, null, null]],
              ["externalReferences", [null, null, {"Tab": {}}, null, null]],
              ["layers", [null, null, {"Tab": {}}, null, null]], ["layers", [null, null, {"Tab": {}}, null, null]]])"),
         "The panel layout must contain its document view and bounded hidden panels"},
    };
    for (const auto& [ws, message] : cases) {
        std::optional<std::string> got = Workspace::validate(ws);
        // The null case needs its own branch, because a null pointer cannot be compared with a
        // string's text.
        if (message)
            EXPECT_EQ(got, message) << to_json(ws).dump();
        else
            EXPECT_EQ(got, std::nullopt) << to_json(ws).dump();
    }
}

TEST(DockingPanel, ParsesExactNames) {
    auto p = zendral_ui::docking::parse_panel("toolSets");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, Panel::ToolSets);
    // Names are case-sensitive: "ToolSets" is the enumerator's spelling, not the stored name, and
    // the error repeats the text as it was given.
    auto bad = zendral_ui::docking::parse_panel("ToolSets");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Unknown panel: ToolSets");
    EXPECT_EQ(zendral_ui::docking::panel_to_json(Panel::ExternalReferences), "externalReferences");
}

} // namespace
