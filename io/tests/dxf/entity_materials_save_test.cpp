// The materials an entity of another program's drawing names (group 347)
// survive a save: the model holds no material of its own, so the pointer is
// kept with the entity and written to the material under its new handle.

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../io_test_util.hpp"
#include "save_round_trip.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"

namespace zendral_io {
namespace {

// Each entity of the ENTITIES section that names a material, as
// (its type, the material's name), in file order. Text files only.
std::vector<std::pair<std::string, std::string>> entity_materials(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string code;
    std::string value;
    const auto trimmed = [](std::string s) {
        const auto b = s.find_first_not_of(" \r");
        const auto e = s.find_last_not_of(" \r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, code) && std::getline(in, value))
        pairs.emplace_back(trimmed(code), trimmed(value));
    std::map<std::string, std::string> names; // MATERIAL handle -> name
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] != std::pair<std::string, std::string>{"0", "MATERIAL"}) continue;
        std::string handle;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) {
            if (pairs[j].first == "5") handle = pairs[j].second;
            if (pairs[j].first == "1") names[handle] = pairs[j].second;
        }
    }
    std::vector<std::pair<std::string, std::string>> out;
    bool in_entities = false;
    std::string type;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [c, v] = pairs[i];
        if (c == "2" && i > 0 && pairs[i - 1] == std::pair<std::string, std::string>{"0", "SECTION"})
            in_entities = v == "ENTITIES";
        if (!in_entities) continue;
        if (c == "0") type = v;
        if (c == "347") out.emplace_back(type, names.contains(v) ? names[v] : "(none: " + v + ")");
    }
    return out;
}

TEST(DxfEntityMaterials, TheMaterialsEntitiesNameAreSavedWithThem) {
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (sample.empty()) GTEST_SKIP() << "no corpus sample";
    const auto named = entity_materials(sample);
    ASSERT_FALSE(named.empty()) << "the sample's entities name no material";
    auto d = read(sample, "materials.dxf");
    ASSERT_TRUE(d) << d.error().display();
    const std::vector<test::Saved> saves =
        test::saved_twice(*d, {{{zendral_dxf::Version::R2018, "2018"}, false, true}}, "materials");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(entity_materials(test::file_bytes(saves[0].file)), named);
}

} // namespace
} // namespace zendral_io
