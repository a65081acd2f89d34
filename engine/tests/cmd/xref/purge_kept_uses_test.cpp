// PURGE removes only what nothing uses, the records another program wrote
// and the program keeps as read included: an arc-length or large radial
// dimension keeps the block that draws it and its dimension style, a section
// view style the linetype and text style it points at, an application's
// record the layer it names. A save after the purge, opened in the program
// and in the independent reader, still has each of them where the kept
// record points, and saved again gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "cmd/xref/purge.hpp"
#include "dxf/save_round_trip.hpp"
#include "purge_save_twice.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/insert.hpp"

namespace {
namespace purge_kept_uses {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::census_script;
using zendral_engine::test::corpus_file;
using zendral_engine::test::purge_save::json_of;
using zendral_engine::test::purge_save::named_records;
using zendral_engine::test::purge_save::saved_twice;

// What a purge of the type took away: kind key -> names.
json purged(Session& s, const char* type) {
    auto r = s.execute("purge", {{"type", type}});
    EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().text());
    return r.ok() ? r->get()["purged"] : json();
}

TEST(PurgeKeptUses, AnArcLengthDimensionKeepsItsBlockAndStyle) {
    const std::filesystem::path path = corpus_file("hostile/arc_dimension_block_purged.dxf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    auto opened = s.execute("open", {{"path", path.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();

    // The blocks first, as the report says, then everything.
    EXPECT_EQ(purged(s, "blocks"), json::object());
    const json all = purged(s, "all");
    ASSERT_TRUE(all.contains("dimstyles")) << all.dump();
    for (const json& name : all["dimstyles"]) EXPECT_NE(name, "EZ_CURVED");
    EXPECT_FALSE(all.contains("blocks")) << all.dump();
    ASSERT_NE(h.drawing().block("*D1"), nullptr);
    ASSERT_NE(h.drawing().dim_style("EZ_CURVED"), nullptr);

    const std::vector<std::string> files = saved_twice(s, dir, "arc");
    for (const std::string& saved : files) {
        SCOPED_TRACE(saved);
        zendral_engine::testing::Harness again;
        ASSERT_TRUE(again.session().execute("open", {{"path", saved}}).ok());
        EXPECT_NE(again.drawing().block("*D1"), nullptr);
        EXPECT_NE(again.drawing().dim_style("EZ_CURVED"), nullptr);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const json arc = {{"type", "ARC_DIMENSION"},
                      {"block", "*D1"},
                      {"block_found", true},
                      {"style", "EZ_CURVED"},
                      {"style_found", true}};
    for (const json& found : named_records(files)) {
        if (!found.is_object()) continue; // the reader's failure was reported
        EXPECT_EQ(found["dimensions"], json::array({arc}));
    }
}

TEST(PurgeKeptUses, RecordsOfAnotherProgramHoldTheDefinitionsTheyPointAt) {
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const std::string path = (zendral_test::data_dir() / "kept_records_use_definitions.dxf").string();
    auto opened = s.execute("open", {{"path", path}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();

    // Only what nothing uses goes: the section view style's linetype and
    // text style, the application's layer and the large radial dimension's
    // block and style stay.
    EXPECT_EQ(purged(s, "all"), json_of(R"({"blocks": ["*D9"], "dimstyles": ["Spare"],
                                            "layers": ["Spare"], "linetypes": ["DASHED"],
                                            "textstyles": ["Unused"]})"));
    const std::vector<std::string> files = saved_twice(s, dir, "kept");
    for (const std::string& saved : files) {
        SCOPED_TRACE(saved);
        zendral_engine::testing::Harness again;
        ASSERT_TRUE(again.session().execute("open", {{"path", saved}}).ok());
        const zendral_model::Drawing& d = again.drawing();
        EXPECT_NE(d.linetype("PHANTOM2"), nullptr);
        EXPECT_NE(d.text_style("Callout"), nullptr);
        EXPECT_NE(d.layer("Hidden"), nullptr);
        EXPECT_NE(d.dim_style("Jogged"), nullptr);
        EXPECT_NE(d.block("*D2"), nullptr);
        EXPECT_EQ(d.linetype("DASHED"), nullptr);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> census = zendral_io::test::census_of(files, census_script());
    const std::vector<json> named = named_records(files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        using zendral_io::test::census_count;
        EXPECT_EQ(census_count(census[k], "pointers", "ACDBSECTIONVIEWSTYLE 340 LTYPE"), 2);
        EXPECT_EQ(census_count(census[k], "pointers", "ACDBSECTIONVIEWSTYLE 340 STYLE"), 2);
        EXPECT_EQ(census_count(census[k], "nulls", "ACDBSECTIONVIEWSTYLE 340"), 0);
        EXPECT_EQ(census_count(census[k], "pointers", "XRECORD 340 LAYER"), 1);
        EXPECT_EQ(census_count(census[k], "nulls", "XRECORD 340"), 0);
        if (!named[k].is_object()) continue;
        EXPECT_EQ(named[k]["dimensions"], json_of(R"([{"type": "LARGE_RADIAL_DIMENSION",
                                                      "block": "*D2", "block_found": true,
                                                      "style": "Jogged", "style_found": true}])"));
    }
}

// The walk takes what kept data names from where it hangs: a dimension
// block named only by a kept record inside an unused definition is a
// candidate with it, as the contents of an unused block are.
TEST(PurgeKeptUses, ABlockNamedOnlyFromInsideAnUnusedDefinitionGoesWithIt) {
    using zendral_engine::cmd::purge::candidates;
    using zendral_engine::cmd::purge::Kind;
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    for (const char* name : {"*D5", "Plate"})
        d.blocks[name] = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    auto plate = std::make_shared<zendral_model::Block>(*d.blocks["Plate"]);
    plate->entities.push(zendral_model::Entity{
        zendral_model::Handle{0x60}, {},
        zendral_model::EntityKind{zendral_model::Unknown{
            "ARC_DIMENSION", {{100, "AcDbDimension"}, {2, "*D5"}, {3, "Standard"}}}}});
    d.blocks["Plate"] = plate;
    EXPECT_EQ(candidates(d, Kind::Blocks), (std::vector<std::string>{"*D5", "Plate"}));

    zendral_model::Insert reference;
    reference.block = "Plate";
    ASSERT_TRUE(d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{reference}));
    EXPECT_EQ(candidates(d, Kind::Blocks), std::vector<std::string>{});
}

} // namespace purge_kept_uses
} // namespace
