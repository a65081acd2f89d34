// An attribute of a block reference keeps the layer its record gives through
// a save: one on layer "0" under a reference on another layer stays on "0"
// (that it shows on the reference's layer is how it is drawn, not what the
// record holds), in the program and in the independent reader
// (data/dxf_attrib_layers.py).

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "save_round_trip.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"

namespace zendral_io {
namespace {
namespace attrib_layer_save {

using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Handle;

// The layer each attribute's record gives, by the attribute's place: the
// reference's handle and the attribute's index; an attribute without a
// layer of its own has its reference's.
std::map<std::pair<Handle, std::size_t>, std::string> attribute_layers(const Drawing& d) {
    std::map<std::pair<Handle, std::size_t>, std::string> out;
    const auto store = [&](const zendral_model::EntityStore& entities) {
        for (const zendral_model::EntityPtr& e : entities) {
            const auto* insert = e->kind.get<zendral_model::Insert>();
            if (insert == nullptr) continue;
            for (std::size_t i = 0; i < insert->attribs.size(); ++i)
                out[{e->handle, i}] = insert->attribs[i].props.layer.value_or(e->common.layer);
        }
    };
    store(d.model);
    for (const zendral_model::Layout& layout : d.layouts) store(layout.entities);
    return out;
}

// The independent reader's layer of each attribute record, by its handle.
std::map<std::string, std::string> listed_layers(const json& listed) {
    std::map<std::string, std::string> out;
    for (const json& a : listed) out[a["handle"].get<std::string>()] = a["layer"].get<std::string>();
    return out;
}

class AttribLayerSave : public ::testing::TestWithParam<const char*> {};

TEST_P(AttribLayerSave, AttributesKeepTheLayerTheirRecordsGive) {
    const std::filesystem::path path = test::corpus_dir() / GetParam();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    const std::optional<Drawing> original = test::open_bytes(test::file_bytes(path), "the sample");
    ASSERT_TRUE(original);
    const auto layers = attribute_layers(*original);
    // The reference 704 on "Layer1" carries the attribute 705 on "0".
    const auto on_zero = layers.find({Handle{0x704}, 0});
    ASSERT_NE(on_zero, layers.end());
    ASSERT_EQ(on_zero->second, "0");

    std::vector<test::SaveWay> ways = test::every_save_way();
    std::erase_if(ways, [](const test::SaveWay& way) { return !way.streamed; });
    std::vector<std::string> files{path.string()};
    for (std::string& saved :
         test::save_each_way(*original, ways, test::save_folder() / "attrib_layers" / GetParam(),
                             [&](const Drawing& opened) {
                                 EXPECT_EQ(attribute_layers(opened), layers);
                             }))
        files.push_back(std::move(saved));

    if (!test::independent_reader_present()) GTEST_SKIP() << "the independent reader is missing";
    const auto listed =
        test::reader_arrays(zendral_test::data_dir() / "dxf_attrib_layers.py", files);
    ASSERT_EQ(listed.size(), files.size());
    ASSERT_TRUE(listed.front());
    const std::map<std::string, std::string> read = listed_layers(*listed.front());
    ASSERT_EQ(read.at("705"), "0");
    for (std::size_t k = 1; k < listed.size(); ++k) {
        SCOPED_TRACE(ways[k - 1].name());
        if (!listed[k]) continue; // the reader's failure was reported
        EXPECT_EQ(listed_layers(*listed[k]), read);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, AttribLayerSave,
                         ::testing::Values("sample_AC1032_ascii.dxf", "sample_AC1015_binary.dxf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name(info.param);
                             return name.substr(7, name.size() - 11);
                         });

} // namespace attrib_layer_save
} // namespace
} // namespace zendral_io
