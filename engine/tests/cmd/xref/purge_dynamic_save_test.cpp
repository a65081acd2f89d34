// PURGE keeps a dynamic block while the anonymous representations that show
// its states are referenced: the references still find their definition,
// and a save after the purge still points the representations' block
// records at it, in the program and in the independent reader.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "dxf/save_round_trip.hpp"
#include "../../corpus_files.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace purge_dynamic_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::census_script;
using zendral_engine::test::corpus_file;

// The definition the reference with the handle shows a state of, as
// "blocks.reference" names it; none when it names none.
std::optional<std::string> definition_of(Session& s, std::string_view handle) {
    auto r = s.execute("blocks.reference", {{"handle", handle}});
    EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().text());
    if (!r.ok() || !r->get().is_object() || !r->get().contains("definition")) return std::nullopt;
    return r->get()["definition"].get<std::string>();
}

// A sample whose references ABA and AC5 show states of a dynamic block
// through the anonymous blocks *U18 and *U19.
struct Sample {
    const char* file;
    std::string definition; // the dynamic block: anonymous itself before 2004
};

class PurgeDynamicSave : public ::testing::TestWithParam<Sample> {};

TEST_P(PurgeDynamicSave, TheDefinitionOfRepresentationsInUseStaysThroughPurgeAndSave) {
    const Sample& sample = GetParam();
    const std::filesystem::path path = corpus_file(sample.file);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    auto opened = s.execute("open", {{"path", path.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    ASSERT_NE(h.drawing().block(sample.definition), nullptr);
    ASSERT_EQ(definition_of(s, "ABA"), sample.definition);

    auto purged = s.execute("purge", {{"type", "blocks"}});
    ASSERT_TRUE(purged.ok()) << purged.error().text();
    const json report = purged->get();
    SCOPED_TRACE(report.dump());
    const json none = json::array();
    const json& gone = report["purged"].contains("blocks") ? report["purged"]["blocks"] : none;
    for (const json& name : gone) {
        EXPECT_NE(name.get<std::string>(), sample.definition);
        EXPECT_NE(name.get<std::string>(), "*U18");
        EXPECT_NE(name.get<std::string>(), "*U19");
    }
    EXPECT_NE(h.drawing().block(sample.definition), nullptr);
    EXPECT_EQ(definition_of(s, "ABA"), sample.definition);
    EXPECT_EQ(definition_of(s, "AC5"), sample.definition);

    std::vector<std::string> files;
    for (const auto& [version, binary] : {std::pair{"2018", false}, std::pair{"2000", true}}) {
        const std::string saved = dir.file(std::string("purged_") + version + ".dxf");
        auto r = s.execute("saveas", {{"path", saved}, {"version", version}, {"binary", binary}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        files.push_back(saved);
    }
    for (const std::string& saved : files) {
        SCOPED_TRACE(saved);
        zendral_engine::testing::Harness again;
        auto reopened = again.session().execute("open", {{"path", saved}});
        ASSERT_TRUE(reopened.ok()) << reopened.error().text();
        EXPECT_NE(again.drawing().block(sample.definition), nullptr);
        EXPECT_EQ(definition_of(again.session(), "ABA"), sample.definition);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    files.push_back(path.string());
    const std::vector<json> census = zendral_io::test::census_of(files, census_script());
    ASSERT_EQ(census.size(), files.size());
    const json& original = census.back();
    ASSERT_TRUE(original.is_object());
    const std::int64_t links =
        zendral_io::test::census_count(original, "pointers", "BLOCK_RECORD 1005 BLOCK_RECORD");
    ASSERT_GE(links, 2);
    for (std::size_t k = 0; k + 1 < census.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!census[k].is_object()) continue; // the census failure was reported
        EXPECT_EQ(zendral_io::test::census_count(census[k], "nulls", "BLOCK_RECORD 1005"), 0);
        EXPECT_EQ(zendral_io::test::census_count(census[k], "dangling", "BLOCK_RECORD 1005"), 0);
        EXPECT_EQ(zendral_io::test::census_count(census[k], "pointers",
                                                 "BLOCK_RECORD 1005 BLOCK_RECORD"),
                  links);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, PurgeDynamicSave,
                         ::testing::Values(Sample{"sample_AC1032_ascii.dxf", "my-dynamic-block"},
                                           Sample{"sample_AC1015_ascii.dxf", "*U17"}),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             return std::string(info.param.file).substr(7, 6);
                         });

} // namespace purge_dynamic_save
} // namespace
