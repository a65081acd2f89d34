// The dynamic blocks of real drawings, one per parameter kind: every file
// opens, its definition's graph reads with the parameter and action kinds
// the file holds, and its references show their stored values as custom
// properties and grips. Each editable property and draggable grip of them,
// changed through the commands, builds the variant with the expected
// geometry and visibility and leaves the definition alone; what cannot be
// changed is refused with the drawing kept; and the changed drawings saved
// as ASCII and binary DXF read back the same and audit clean.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dxf_audit_run.hpp"
#include "io_test_util.hpp"
#include "scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/dynblock_grips.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine {
namespace {

namespace dynblock = zendral_model::dynblock;
using nlohmann::json;
using zendral_model::Handle;

struct CorpusCase {
    const char* file;
    const char* block;
    std::vector<std::string> parameters; // kinds, in graph order
    std::vector<std::string> actions;
    const char* reference;   // handle of one reference
    const char* properties;  // its custom properties, JSON
    const char* grips;       // its grips, JSON
};

const CorpusCase kCases[] = {
    {"BLOCKALIGNMENTPARAMETER.dxf", "ALIGNMENT_PARAMETER", {"alignment"}, {}, "254", "[]", "[]"},
    {"BLOCKBASEPOINTPARAMETER.dxf", "BASE_POINT_PARAMETER", {"basePoint"}, {}, "261", "[]", "[]"},
    {"BLOCKFLIPPARAMETER.dxf", "BLOCK_FLIP_PARAMETER", {"flip"}, {"flip"}, "28B", "[]", "[]"},
    {"BLOCKLINEARPARAMETER.dxf", "LINEAR_PARAM", {"linear"}, {"scale"}, "284",
     R"([{"choices":[],"editable":true,"name":"my_distance_param","value":"7.5000"}])",
     R"([{"at":[15.0,0.0],"dir":[-1.0,0.0],"node":1,"part":"base","property":"my_distance_param","shape":"linear"},
         {"at":[22.5,0.0],"dir":[1.0,0.0],"node":1,"part":"end","property":"my_distance_param","shape":"linear"}])"},
    {"BLOCKLOOKUPPARAMETER.dxf", "My_Look_Block", {"linear", "lookup", "point", "lookup"}, {"stretch", "lookup", "move"},
     "38C",
     R"([{"choices":[],"editable":true,"name":"my_distance_label","value":"6.0000"},
         {"choices":["Size 5","Size 6 ","Size 8"],"editable":false,"name":"Lookup Label Name","value":"my_custom"},
         {"choices":[],"editable":true,"name":"Position1 X","value":"0.5354"},
         {"choices":[],"editable":true,"name":"Position1 Y","value":"-0.6617"},
         {"choices":["Alt size 5","Alt size 6","Alt size 8"],"editable":false,"name":"Lookup1","value":"Custom"}])",
     R"([{"at":[6.0,2.92099632166208],"dir":[1.0,0.0],"node":11,"part":"end","property":"my_distance_label","shape":"linear"},
         {"at":[5.947747566149139,3.0472563763408163],"choices":["Size 5","Size 6 ","Size 8"],"dir":[0.0,0.0],"node":20,"part":"at","property":"Lookup Label Name","shape":"list"},
         {"at":[0.5353643034168593,1.2593173762772825],"dir":[0.0,0.0],"node":29,"part":"at","property":"Position1","shape":"point"},
         {"at":[4.863544163284256,1.3646881009029894],"choices":["Alt size 5","Alt size 6","Alt size 8"],"dir":[0.0,0.0],"node":36,"part":"at","property":"Lookup1","shape":"list"}])"},
    {"BLOCKPOINTPARAMETER.dxf", "block_translation_parameter", {"point"}, {"move"}, "294",
     R"([{"choices":[],"editable":true,"name":"dynamic_pos X","value":"5.0000"},
         {"choices":[],"editable":true,"name":"dynamic_pos Y","value":"0.0000"}])",
     R"([{"at":[25.0,0.0],"dir":[0.0,0.0],"node":1,"part":"at","property":"dynamic_pos","shape":"point"}])"},
    {"BLOCKPOLARPARAMETER.dxf", "BLOCK_POLAR_PARAMETER", {"polar"}, {"polarStretch"}, "299", "[]", "[]"},
    {"BLOCKROTATIONPARAMETER.dxf", "dynamic_block", {"rotation"}, {"rotate"}, "2A6", "[]", "[]"},
    {"BLOCKVISIBILITYPARAMETER.dxf", "block_visibility_parameter", {"visibility"}, {}, "268",
     R"([{"choices":["VisibilityState0","VisibilityState1","HideAll","ShowAll"],"editable":true,"name":"Test visibility","value":"HideAll"}])",
     R"([{"at":[1.1968503937007873,0.1968503937007875],"choices":["VisibilityState0","VisibilityState1","HideAll","ShowAll"],"dir":[0.0,0.0],"node":1,"part":"at","property":"Test visibility","shape":"list"}])"},
    {"BLOCKXYPARAMETER.dxf", "BLOCK_XY_PARAMETER", {"xy"}, {"array"}, "2AE", "[]", "[]"},
};

// Numbers compared within a tolerance, everything else exactly.
void expect_json_near(const json& actual, const json& expected, const std::string& where) {
    if (expected.is_number()) {
        ASSERT_TRUE(actual.is_number()) << where << ": " << actual.dump();
        EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-9) << where;
        return;
    }
    ASSERT_EQ(actual.type(), expected.type()) << where << ": " << actual.dump();
    if (expected.is_array()) {
        ASSERT_EQ(actual.size(), expected.size()) << where << ": " << actual.dump();
        for (std::size_t i = 0; i < expected.size(); ++i)
            expect_json_near(actual[i], expected[i], where + "[" + std::to_string(i) + "]");
    } else if (expected.is_object()) {
        ASSERT_EQ(actual.size(), expected.size()) << where << ": " << actual.dump();
        for (const auto& [key, value] : expected.items()) {
            ASSERT_TRUE(actual.contains(key)) << where << ": no " << key;
            expect_json_near(actual[key], value, where + "." + key);
        }
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

TEST(DynblockCorpus, EveryParameterKindReads) {
    const std::filesystem::path dir = zendral_io::test::corpus_dir() / "dynamic-blocks";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    for (const CorpusCase& c : kCases) {
        const auto d = zendral_io::test::read_file(dir / c.file);
        ASSERT_TRUE(d.has_value()) << c.file;

        // Exactly the one definition is dynamic.
        std::vector<std::string> dynamic;
        for (const auto& [name, block] : d->blocks)
            if (dynblock::dynamic_block(*d, name)) dynamic.push_back(block->name);
        EXPECT_EQ(dynamic, std::vector<std::string>{c.block}) << c.file;

        const auto graph = dynblock::dynamic_block(*d, c.block);
        ASSERT_TRUE(graph.has_value()) << c.file;
        const json j = dynblock::to_json(*graph);
        std::vector<std::string> parameters, actions;
        for (const json& p : j["parameters"]) parameters.push_back(p["kind"]["type"]);
        for (const json& a : j["actions"]) actions.push_back(a["kind"]["type"]);
        EXPECT_EQ(parameters, c.parameters) << c.file;
        EXPECT_EQ(actions, c.actions) << c.file;
        // Grip members are kept by node for the grips.
        for (const auto& [node, handle] : graph->grip_nodes) EXPECT_NE(node, 0) << c.file << ' ' << handle.hex();

        const Handle ref = *Handle::parse_hex(c.reference);
        const auto r = dynblock::reference::reference(*d, ref);
        ASSERT_TRUE(r.has_value()) << c.file;
        EXPECT_EQ(r->block, c.block) << c.file;
        const auto props = dynblock::reference::custom_properties(*d, ref);
        ASSERT_TRUE(props.has_value()) << c.file;
        json shown = json::array();
        for (const auto& p : props->second) shown.push_back(dynblock::reference::to_json(p));
        EXPECT_EQ(shown, json::parse(c.properties)) << c.file;
        expect_json_near(dynblock::grips::to_json(dynblock::grips::grips(*d, ref)), json::parse(c.grips), c.file);
    }
}

// Stored values of the references differ from the definition's defaults
// and from each other: a linear parameter of 5 drawn at 7.5, a point moved.
TEST(DynblockCorpus, StoredValuesOfReferences) {
    const std::filesystem::path dir = zendral_io::test::corpus_dir() / "dynamic-blocks";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    const struct {
        const char* file;
        const char* reference;
        const char* values;
    } cases[] = {
        {"BLOCKLINEARPARAMETER.dxf", "254", "{}"},
        {"BLOCKLINEARPARAMETER.dxf", "284",
         R"({"1":{"type":"points","base":{"x":0.0,"y":0.0,"z":0.0},"end":{"x":7.5,"y":0.0,"z":0.0}},
             "8":{"type":"point","at":{"x":0.0,"y":0.0,"z":0.0}}})"},
        {"BLOCKPOINTPARAMETER.dxf", "281", R"({"1":{"type":"point","at":{"x":-2e-16,"y":5.0,"z":0.0}}})"},
        {"BLOCKVISIBILITYPARAMETER.dxf", "28C", R"({"1":{"type":"text","value":"ShowAll"}})"},
        {"BLOCKLOOKUPPARAMETER.dxf", "395",
         R"({"11":{"type":"points","base":{"x":0.0,"y":1.0,"z":0.0},"end":{"x":5.0,"y":1.0,"z":0.0}},
             "20":{"type":"text","value":"my_custom"},
             "29":{"type":"point","at":{"x":0.5353643034168593,"y":-0.6616789453847974,"z":0.0}},
             "36":{"type":"text","value":"Custom"}})"},
    };
    for (const auto& c : cases) {
        const auto d = zendral_io::test::read_file(dir / c.file);
        ASSERT_TRUE(d.has_value()) << c.file;
        const auto r = dynblock::reference::reference(*d, *Handle::parse_hex(c.reference));
        ASSERT_TRUE(r.has_value()) << c.file << ' ' << c.reference;
        expect_json_near(dynblock::reference::values_to_json(r->values), json::parse(c.values),
                         std::string(c.file) + " " + c.reference);
    }
}


// --- Changing the references of the corpus drawings through the commands,
// and saving the changed drawings. ---

namespace corpus_change {

using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::Insert;

std::filesystem::path dyn_corpus() { return zendral_io::test::corpus_dir() / "dynamic-blocks"; }

// The drawing open in a session of its own.
struct OpenCorpus {
    Harness h;
    explicit OpenCorpus(const Drawing& d) { h.session().open_drawing(d, "corpus", std::nullopt); }
    const Drawing& drawing() { return *h.session().state().value()->drawing; }
};

// The block reference with the handle; a missing one fails the test and
// reads as a reference of no block.
const Insert& insert_of(const Drawing& d, Handle h) {
    static const Insert none;
    const auto* e = d.entity(h);
    const Insert* ins = e ? (*e)->kind.get<Insert>() : nullptr;
    if (ins == nullptr) ADD_FAILURE() << "no block reference " << h.hex();
    return ins ? *ins : none;
}

std::vector<zendral_model::Entity> entities_of(const Drawing& d, std::string_view block) {
    std::vector<zendral_model::Entity> out;
    const auto* b = d.block(block);
    if (b == nullptr) return out;
    for (const auto& e : (*b)->entities) out.push_back(*e);
    return out;
}

json shown_properties(const Drawing& d, Handle h) {
    json out = json::array();
    if (const auto props = dynblock::reference::custom_properties(d, h))
        for (const auto& p : props->second) out.push_back(dynblock::reference::to_json(p));
    return out;
}

// One successful change: the command and its arguments (the handle added),
// the value the property shows afterwards, the entities of the variant that
// differ from the block shown before (index: kind, JSON), and the visible
// flags of all of them (empty: as before).
struct Change {
    const char* file;
    const char* reference;
    const char* command;
    json args;
    const char* property;
    const char* shows;
    std::vector<std::pair<std::size_t, const char*>> changed;
    std::vector<bool> visible;
};

std::vector<Change> corpus_changes() {
    return {
        // The stretch action follows the distance: the right edge of the
        // rectangle goes from x 6 to x 7.5.
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", " my_distance_label "}, {"value", "7.5"}},
         "my_distance_label", "7.5000",
         {{0, R"({"type":"lwPolyline","closed":true,"const_width":0.0,"elevation":0.0,"plinegen":false,"vertices":[
              {"bulge":0.0,"end_width":0.0,"p":{"x":0.0,"y":0.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":7.5,"y":0.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":7.5,"y":1.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":0.0,"y":1.0},"start_width":0.0}]})"}},
         {}},
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.grip", {{"node", 11}, {"part", "end"}, {"to", {1.25, 0.5}}},
         "my_distance_label", "1.2500",
         {{0, R"({"type":"lwPolyline","closed":true,"const_width":0.0,"elevation":0.0,"plinegen":false,"vertices":[
              {"bulge":0.0,"end_width":0.0,"p":{"x":0.0,"y":0.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":1.25,"y":0.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":1.25,"y":1.0},"start_width":0.0},
              {"bulge":0.0,"end_width":0.0,"p":{"x":0.0,"y":1.0},"start_width":0.0}]})"}},
         {}},
        // The move action carries the cross of two lines with the point by 1.5.
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", "Position1 x"}, {"value", 2.0354}},
         "Position1 X", "2.0354",
         {{1, R"({"type":"line","a":{"x":2.0354,"y":-0.4116789453847974,"z":0.0},"b":{"x":2.0354,"y":-0.9116789453847973,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":2.2854,"y":-0.6616789453847974,"z":0.0},"b":{"x":1.7854,"y":-0.6616789453847974,"z":0.0}})"}},
         {}},
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", "Position1 Y"}, {"value", "0.8383"}},
         "Position1 Y", "0.8383",
         {{1, R"({"type":"line","a":{"x":0.5353643034168593,"y":1.0883,"z":0.0},"b":{"x":0.5353643034168593,"y":0.5883,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":0.7853643034168593,"y":0.8383,"z":0.0},"b":{"x":0.2853643034168591,"y":0.8383,"z":0.0}})"}},
         {}},
        // The point grip, drawn 1.92099632166208 above the point, dragged to
        // (1.25, 0.5): the cross follows to block (1.25, -1.42099632166208).
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.grip", {{"node", 29}, {"part", "at"}, {"to", {1.25, 0.5}}},
         "Position1 Y", "-1.4210",
         {{1, R"({"type":"line","a":{"x":1.25,"y":-1.17099632166208,"z":0.0},"b":{"x":1.25,"y":-1.67099632166208,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":1.5,"y":-1.42099632166208,"z":0.0},"b":{"x":1.0,"y":-1.42099632166208,"z":0.0}})"}},
         {}},
        {"BLOCKPOINTPARAMETER.dxf", "294", "blocks.reference.set", {{"name", "dynamic_pos X"}, {"value", 6.5}},
         "dynamic_pos X", "6.5000",
         {{1, R"({"type":"line","a":{"x":6.5,"y":1.25,"z":0.0},"b":{"x":6.5,"y":-1.25,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":5.25,"y":0.0,"z":0.0},"b":{"x":7.75,"y":0.0,"z":0.0}})"}},
         {}},
        {"BLOCKPOINTPARAMETER.dxf", "294", "blocks.reference.set", {{"name", "dynamic_pos Y"}, {"value", 1.5}},
         "dynamic_pos Y", "1.5000",
         {{1, R"({"type":"line","a":{"x":5.0,"y":2.75,"z":0.0},"b":{"x":5.0,"y":0.25,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":3.75,"y":1.5,"z":0.0},"b":{"x":6.25,"y":1.5,"z":0.0}})"}},
         {}},
        // The point grip of the reference at drawing (25, 0) dragged to
        // (1.25, 0.5): the point moves by (-23.75, 0.5) in the block.
        {"BLOCKPOINTPARAMETER.dxf", "294", "blocks.reference.grip", {{"node", 1}, {"part", " AT"}, {"to", {1.25, 0.5}}},
         "dynamic_pos X", "-18.7500",
         {{1, R"({"type":"line","a":{"x":-18.75,"y":1.75,"z":0.0},"b":{"x":-18.75,"y":-0.75,"z":0.0}})"},
          {2, R"({"type":"line","a":{"x":-20.0,"y":0.5,"z":0.0},"b":{"x":-17.5,"y":0.5,"z":0.0}})"}},
         {}},
        // Each state shows the entities the file lists for it (elements 0 to
        // 4; element 4 is in every state). The reference shows HideAll.
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.set", {{"name", "Test visibility"}, {"value", "visibilitystate0"}},
         "Test visibility", "VisibilityState0", {}, {true, true, true, false, true}},
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.set", {{"name", "test VISIBILITY"}, {"value", "VisibilityState1"}},
         "Test visibility", "VisibilityState1", {}, {true, true, false, false, true}},
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.set", {{"name", "Test visibility"}, {"value", " ShowAll "}},
         "Test visibility", "ShowAll", {}, {true, true, false, false, true}},
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.set", {{"name", "Test visibility"}, {"value", "HideAll"}},
         "Test visibility", "HideAll", {}, {false, false, false, true, true}},
    };
}

std::string change_name(const Change& c) {
    return std::string(c.file) + " " + c.reference + " " + c.command + " " + c.args.dump();
}

// Runs the change in a session; the session's drawing afterwards, or none
// when the command failed (the test then fails too).
std::optional<Drawing> run_change(const Drawing& opened, const Change& c) {
    OpenCorpus s(opened);
    json args = c.args;
    args["handle"] = c.reference;
    const auto r = s.h.session().execute(c.command, args);
    EXPECT_TRUE(r.ok()) << change_name(c) << ": " << (r ? "" : r.error().text());
    if (!r) return std::nullopt;
    // The command answers with the properties the reference shows now.
    EXPECT_EQ(r.value().get()["properties"], shown_properties(s.drawing(), *Handle::parse_hex(c.reference)))
        << change_name(c);
    return s.drawing();
}

// What a changed reference shows, compared between two drawings: the
// variant it names with its geometry and visibility, its stored values and
// its custom properties.
// A variant built anew may take another name (`same_name` false).
void expect_same_reference(const Drawing& a, const Drawing& b, Handle ref, const std::string& where,
                           bool same_name = true) {
    const std::string variant = insert_of(a, ref).block;
    if (same_name) {
        EXPECT_EQ(insert_of(b, ref).block, variant) << where;
    }
    const auto ea = entities_of(a, variant), eb = entities_of(b, insert_of(b, ref).block);
    ASSERT_EQ(ea.size(), eb.size()) << where;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        expect_json_near(zendral_model::to_json_value(eb[i].kind), zendral_model::to_json_value(ea[i].kind),
                         where + " entity " + std::to_string(i));
        EXPECT_EQ(eb[i].common.visible, ea[i].common.visible) << where << " entity " << i;
    }
    const auto ra = dynblock::reference::reference(a, ref), rb = dynblock::reference::reference(b, ref);
    ASSERT_TRUE(ra.has_value() && rb.has_value()) << where;
    EXPECT_EQ(rb->block, ra->block) << where;
    expect_json_near(dynblock::reference::values_to_json(rb->values),
                     dynblock::reference::values_to_json(ra->values), where + " values");
    EXPECT_EQ(shown_properties(b, ref), shown_properties(a, ref)) << where;
}

TEST(DynblockCorpusChange, EachEditablePropertyAndGripBuildsTheExpectedVariant) {
    if (!std::filesystem::is_directory(dyn_corpus())) GTEST_SKIP() << "no corpus at " << dyn_corpus();
    for (const Change& c : corpus_changes()) {
        const std::string where = change_name(c);
        const auto opened = zendral_io::test::read_file(dyn_corpus() / c.file);
        ASSERT_TRUE(opened.has_value()) << c.file;
        const Handle ref = *Handle::parse_hex(c.reference);
        const std::string definition = dynblock::reference::reference(*opened, ref)->block;
        const std::string shown_before = insert_of(*opened, ref).block;

        const auto changed = run_change(*opened, c);
        if (!changed) continue;
        const Drawing& d = *changed;

        // The property shows its new value.
        json shows;
        for (const json& p : shown_properties(d, ref))
            if (p["name"] == c.property) shows = p["value"];
        EXPECT_EQ(shows, c.shows) << where;

        // The reference names a new variant of the unchanged definition.
        const std::string variant = insert_of(d, ref).block;
        EXPECT_NE(variant, shown_before) << where;
        EXPECT_EQ(variant.rfind("*U", 0), 0u) << where << ": " << variant;
        EXPECT_EQ(dynblock::reference::reference(d, ref)->block, definition) << where;
        EXPECT_EQ(entities_of(d, definition), entities_of(*opened, definition)) << where;
        EXPECT_EQ(dynblock::to_json(*dynblock::dynamic_block(d, definition)),
                  dynblock::to_json(*dynblock::dynamic_block(*opened, definition)))
            << where;

        // The variant is the block shown before with the expected entities
        // changed and the rest as they were.
        const auto before = entities_of(*opened, shown_before);
        const auto after = entities_of(d, variant);
        ASSERT_EQ(after.size(), before.size()) << where;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto expected = std::find_if(c.changed.begin(), c.changed.end(),
                                               [&](const auto& e) { return e.first == i; });
            const std::string at = where + " entity " + std::to_string(i);
            if (expected == c.changed.end())
                EXPECT_EQ(after[i].kind, before[i].kind) << at;
            else
                expect_json_near(zendral_model::to_json_value(after[i].kind), json::parse(expected->second), at);
            EXPECT_EQ(after[i].common.visible, c.visible.empty() ? before[i].common.visible : c.visible[i]) << at;
        }
    }
}

// A property or grip that cannot change the reference is refused with the
// reason, and the drawing stays as it was. The parameters that no move or
// stretch serves (alignment, base point, flip, polar, rotation, xy) show no
// property and no draggable grip.
TEST(DynblockCorpusChange, RefusedChangesKeepTheDrawing) {
    if (!std::filesystem::is_directory(dyn_corpus())) GTEST_SKIP() << "no corpus at " << dyn_corpus();
    const std::string set = "invalid parameters for `blocks.reference.set`: ";
    const std::string grip = "invalid parameters for `blocks.reference.grip`: ";
    const std::string no_drag = grip + "That grip can't be dragged.";
    const struct {
        const char* file;
        const char* reference;
        const char* command;
        json args;
        std::string error;
    } cases[] = {
        {"BLOCKALIGNMENTPARAMETER.dxf", "254", "blocks.reference.set", {{"name", "Alignment"}, {"value", 1}},
         set + "The reference has no property \"Alignment\"."},
        {"BLOCKALIGNMENTPARAMETER.dxf", "254", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKBASEPOINTPARAMETER.dxf", "261", "blocks.reference.set", {{"name", "Base Point X"}, {"value", 1}},
         set + "The reference has no property \"Base Point X\"."},
        {"BLOCKBASEPOINTPARAMETER.dxf", "261", "blocks.reference.grip", {{"node", 1}, {"part", "at"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKFLIPPARAMETER.dxf", "28B", "blocks.reference.set", {{"name", "Flip"}, {"value", "Flipped"}},
         set + "The reference has no property \"Flip\"."},
        {"BLOCKFLIPPARAMETER.dxf", "28B", "blocks.reference.grip", {{"node", 1}, {"part", "base"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKPOLARPARAMETER.dxf", "299", "blocks.reference.set", {{"name", "Polar"}, {"value", 2}},
         set + "The reference has no property \"Polar\"."},
        {"BLOCKPOLARPARAMETER.dxf", "299", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKROTATIONPARAMETER.dxf", "2A6", "blocks.reference.set", {{"name", "Rotation"}, {"value", 45}},
         set + "The reference has no property \"Rotation\"."},
        {"BLOCKROTATIONPARAMETER.dxf", "2A6", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKXYPARAMETER.dxf", "2AE", "blocks.reference.set", {{"name", "XY"}, {"value", 2}},
         set + "The reference has no property \"XY\"."},
        {"BLOCKXYPARAMETER.dxf", "2AE", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1, 1}}}, no_drag},
        // Properties that exist, given values they cannot take.
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.set", {{"name", "my_distance_param"}, {"value", "-2"}},
         set + "my_distance_param must be more than 0."},
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.set", {{"name", "my_distance_param"}, {"value", "wide"}},
         set + "\"wide\" is not a number."},
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.set", {{"name", "my_distance_param X"}, {"value", 3}},
         set + "Vantor CAD can't change my_distance_param X yet."},
        // The end grip pulled back past the base point.
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1.25, 0.5}}},
         grip + "my_distance_param must be more than 0."},
        // The distance drives only a scale action, which a variant does not
        // apply: the change is refused rather than recorded with the
        // geometry as it was, by its property and by its grips alike.
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.set", {{"name", "My_Distance_Param"}, {"value", 9}},
         set + "my_distance_param drives a scale action, which is not applied yet."},
        {"BLOCKLINEARPARAMETER.dxf", "284", "blocks.reference.grip", {{"node", 1}, {"part", "base"}, {"to", {1.25, 0.5}}},
         grip + "my_distance_param drives a scale action, which is not applied yet."},
        {"BLOCKPOINTPARAMETER.dxf", "294", "blocks.reference.set", {{"name", "dynamic_pos"}, {"value", 3}},
         set + "Vantor CAD can't change dynamic_pos yet."},
        {"BLOCKPOINTPARAMETER.dxf", "294", "blocks.reference.grip", {{"node", 1}, {"part", "end"}, {"to", {1, 1}}}, no_drag},
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.set", {{"name", "Test visibility"}, {"value", "Half"}},
         set + "\"Half\" is not a state of Test visibility: VisibilityState0, VisibilityState1, HideAll, ShowAll."},
        // The list grip of a visibility opens a menu; it is not dragged.
        {"BLOCKVISIBILITYPARAMETER.dxf", "268", "blocks.reference.grip", {{"node", 1}, {"part", "at"}, {"to", {1, 1}}}, no_drag},
        // The lookup rows set the X of the point Position1 (its "UpdatedX"),
        // which cannot be changed yet, so choosing a row is refused whole;
        // the message names the property as the reference shows it.
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", "Lookup Label Name"}, {"value", "Size 5"}},
         set + "A lookup table sets Position1 X, which Vantor CAD can't change yet."},
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", "Lookup1"}, {"value", "alt SIZE 8"}},
         set + "A lookup table sets Position1 X, which Vantor CAD can't change yet."},
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.set", {{"name", "Lookup1"}, {"value", "Size 7"}},
         set + "\"Size 7\" is not a value of Lookup1."},
        {"BLOCKLOOKUPPARAMETER.dxf", "38C", "blocks.reference.grip", {{"node", 20}, {"part", "at"}, {"to", {1, 1}}}, no_drag},
    };
    for (const auto& c : cases) {
        const auto opened = zendral_io::test::read_file(dyn_corpus() / c.file);
        ASSERT_TRUE(opened.has_value()) << c.file;
        OpenCorpus s(*opened);
        const auto before = s.h.session().state().value()->drawing;
        json args = c.args;
        args["handle"] = c.reference;
        const auto r = s.h.session().execute(c.command, args);
        ASSERT_FALSE(r.ok()) << c.file << ' ' << args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.file << ' ' << args.dump();
        EXPECT_EQ(s.h.session().state().value()->drawing, before) << c.file << ' ' << args.dump();
    }
}

// Every change saved as ASCII and as binary DXF and opened again: the
// reference still names its variant with the same geometry, values and
// properties, and the independent reader audits each saved file clean.
TEST(DynblockCorpusChange, ChangedReferencesSurviveADxfSaveAndReopen) {
    if (!std::filesystem::is_directory(dyn_corpus())) GTEST_SKIP() << "no corpus at " << dyn_corpus();
    const zendral_io::test::ScratchDir dir("zendral-dynblock-change");
    std::vector<std::string> saved;
    int n = 0;
    for (const Change& c : corpus_changes()) {
        const auto opened = zendral_io::test::read_file(dyn_corpus() / c.file);
        ASSERT_TRUE(opened.has_value()) << c.file;
        const auto changed = run_change(*opened, c);
        if (!changed) continue;
        for (const bool binary : {false, true}) {
            const std::string where = change_name(c) + (binary ? " binary" : " ascii");
            zendral_io::SaveAs as;
            as.binary = binary;
            const auto bytes = zendral_io::write_with(*changed, "changed.dxf", as);
            ASSERT_TRUE(bytes.ok()) << where;
            const auto back = zendral_io::read(*bytes, "changed.dxf");
            ASSERT_TRUE(back.ok()) << where;
            expect_same_reference(*changed, *back, *Handle::parse_hex(c.reference), where);
            // The reopened variant is built on again: the same change gives
            // the same result.
            if (const auto again = run_change(*back, c))
                expect_same_reference(*changed, *again, *Handle::parse_hex(c.reference), where + " again", false);
            const auto path = dir.path / (std::to_string(n++) + (binary ? "-binary.dxf" : "-ascii.dxf"));
            zendral_io::test::write_bytes(path, *bytes);
            saved.push_back(path.string());
        }
    }
    if (!zendral_io::test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    // The audit script is kept with the file library's test data.
    const std::filesystem::path script =
        zendral_test::data_dir().parent_path().parent_path().parent_path() /
        "io/tests/data/dxf_audit.py";
    const auto audit = zendral_io::test::run_dxf_audit(script, saved);
    ASSERT_TRUE(audit.has_value());
    EXPECT_EQ(audit->status, 0) << audit->output;
}

} // namespace corpus_change

} // namespace
} // namespace zendral_engine
