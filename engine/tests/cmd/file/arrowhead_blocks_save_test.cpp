// The arrowhead blocks a drawing was read with stay through an edit and two
// saves, whether a dimension, a dimension style or nothing uses them (PURGE
// takes only one that nothing names): the
// public drawing's own open arrowhead "_OPEN", which after a move of the
// polyline its dimensions are drawn again without inserting, keeps its three
// lines, and the unused "_Open30" and the "_Oblique" a style names keep
// theirs. The program and the independent reader find each block as the
// file gave it, and the second save holds the very records of the first.

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace arrowhead_blocks_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::census_script;
using zendral_engine::test::corpus_file;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;

// The arrowhead blocks of the public drawing and the lines each holds.
const std::vector<std::pair<std::string, std::size_t>> kArrowheads = {
    {"_OPEN", 3}, {"_Open30", 3}, {"_Oblique", 1}};

// What each arrowhead block of the drawing draws: its entities' kinds.
std::vector<std::vector<zendral_model::EntityKind>> arrowhead_kinds(const Drawing& d) {
    std::vector<std::vector<zendral_model::EntityKind>> out;
    for (const auto& [name, lines] : kArrowheads) {
        const auto* block = d.block(name);
        EXPECT_NE(block, nullptr) << "no block " << name;
        out.emplace_back();
        if (block == nullptr) continue;
        for (const zendral_model::EntityPtr& e : (*block)->entities) out.back().push_back(e->kind);
        EXPECT_EQ(out.back().size(), lines) << name;
    }
    return out;
}

// The public drawing opened with the file hooks installed and a folder for
// its saves, and its polyline 74DF moved by (10, 5): the dimensions tied to
// it are drawn again, without their blocks' references to "_OPEN".
class ArrowheadBlocksSave : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
        file_test::ok(s, "open", {{"path", path.string()}});
        as_read = arrowhead_kinds(h.drawing());
        file_test::ok(s, "move", {{"handles", {"74DF"}}, {"delta", {10, 5}}});
    }
    const std::filesystem::path path = corpus_file("hostile/polyline_ties_lost_on_move.dxf");
    file_test::Routed io;
    file_test::TempDir dir;
    Harness h;
    Session& s = h.session();
    std::vector<std::vector<zendral_model::EntityKind>> as_read;
};

TEST_F(ArrowheadBlocksSave, ArrowheadBlocksReadStayThroughAMoveAndTwoSaves) {
    EXPECT_EQ(arrowhead_kinds(h.drawing()), as_read) << "the move changed an arrowhead";

    std::vector<std::string> files;
    for (const auto& [version, binary] : {std::pair{"2018", false}, std::pair{"2000", true}}) {
        const std::string first = dir.file(std::string("moved_") + version + ".dxf");
        const std::string again = dir.file(std::string("moved_") + version + "_again.dxf");
        SCOPED_TRACE(first);
        file_test::ok(s, "saveas", {{"path", first}, {"version", version}, {"binary", binary}});
        Harness reopened;
        file_test::ok(reopened.session(), "open", {{"path", first}});
        EXPECT_EQ(arrowhead_kinds(reopened.drawing()), as_read);
        file_test::ok(reopened.session(), "saveas",
                      {{"path", again}, {"version", version}, {"binary", binary}});
        Harness twice;
        file_test::ok(twice.session(), "open", {{"path", again}});
        EXPECT_EQ(arrowhead_kinds(twice.drawing()), as_read);
        files.push_back(first);
        files.push_back(again);
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::string script = file_test::io_data("dxf_kept_groups.py");
    std::vector<std::string> read = files;
    read.push_back(path.string());
    std::vector<json> found;
    for (auto& one : zendral_io::test::reader_arrays(script, read))
        found.push_back(one && one->size() == 1 ? (*one)[0]["arrowheads"] : json());
    const json original = found.back();
    ASSERT_TRUE(original.is_object());
    ASSERT_EQ(original.size(), kArrowheads.size());
    const std::vector<json> census = zendral_io::test::census_of(files, census_script());
    ASSERT_EQ(census.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        EXPECT_EQ(found[k], original);
        EXPECT_EQ(zendral_io::test::census_count(census[k], "dangling", "INSERT 2"), 0);
        if (k % 2 == 0 || !census[k].is_object() || !census[k - 1].is_object()) continue;
        for (const char* part : {"records", "pointers", "nulls", "dangling"})
            EXPECT_EQ(census[k][part], census[k - 1][part]) << part;
    }
}

// PURGE takes only the arrowhead block nothing names: "_Open30". The
// dimension styles name "_OPEN" and "_Oblique", which stay through the purge
// and the saves as the file gave them.
TEST_F(ArrowheadBlocksSave, PurgeRemovesOnlyTheArrowheadBlocksNoStyleNames) {
    const json purged = file_test::ok(s, "purge", {{"type", "blocks"}, {"names", "_*"}});
    EXPECT_TRUE(h.drawing().block("_Open30") == nullptr) << purged.dump();
    for (const char* kept : {"_OPEN", "_Oblique"})
        EXPECT_NE(h.drawing().block(kept), nullptr) << kept << " purged: " << purged.dump();

    const std::string first = dir.file("purged.dxf");
    const std::string again = dir.file("purged_again.dxf");
    file_test::ok(s, "saveas", {{"path", first}});
    Harness reopened;
    file_test::ok(reopened.session(), "open", {{"path", first}});
    file_test::ok(reopened.session(), "saveas", {{"path", again}});
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::string script = file_test::io_data("dxf_kept_groups.py");
    std::vector<json> found;
    for (auto& one : zendral_io::test::reader_arrays(script, {path.string(), first, again}))
        found.push_back(one && one->size() == 1 ? (*one)[0]["arrowheads"] : json());
    ASSERT_TRUE(found[0].is_object());
    json expected = found[0];
    expected.erase("_Open30");
    EXPECT_EQ(found[1], expected);
    EXPECT_EQ(found[2], expected);
}

} // namespace arrowhead_blocks_save
} // namespace
