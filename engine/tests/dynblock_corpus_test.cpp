// The dynamic blocks of real drawings, one per parameter kind: every file
// opens, its definition's graph reads with the parameter and action kinds
// the file holds, and its references show their stored values as custom
// properties and grips.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "io_test_util.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/dynblock_grips.hpp"
#include "zendral_model/dynblock_reference.hpp"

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

} // namespace
} // namespace zendral_engine
