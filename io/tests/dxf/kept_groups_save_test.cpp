// What other programs' records hold that the model holds only in part
// survives a save: a dimension's own overrides of the text fill, the
// background fill of a multileader's text and the leader lines of a
// multileader that hides them, and the pointers of a layout viewport to its
// visual style, UCS, background and the like. Each drawing is opened from a
// real sample or from a file made the way another program writes it, saved
// through the file dispatch, opened again in the program and in the
// independent reader, and saved once more: the second save is the first.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "kept_saves.hpp"
#include "save_round_trip.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using nlohmann::json;
using test::entity_of;
using zendral_model::Drawing;
using zendral_model::RawTag;

std::filesystem::path groups_script() {
    return zendral_test::data_dir() / "dxf_kept_groups.py";
}

// ---- dimension overrides -------------------------------------------------------------------

const zendral_model::Dimension* dimension_of(const Drawing& d, const char* handle) {
    const zendral_model::Entity* e = entity_of(d, handle);
    return e ? e->kind.get<zendral_model::Dimension>() : nullptr;
}

// dimension_fill_overrides.dxf: three linear dimensions of another program;
// 100 overrides the text height (2.5) and fills its text with colour 97
// (DIMTFILL 2, DIMTFILLCLR 97), 101 fills its text with the window's colour
// (DIMTFILL 1), 102 overrides nothing. A sample of the corpus overrides the
// cursor placement of text (DIMUPT 1) of its dimensions 51F and 522.
TEST(DxfKeptGroupsSave, DimensionOverridesTheModelDoesNotHoldAreSavedAsRead) {
    struct Source {
        std::string what;
        std::string bytes;
        std::map<std::string, std::vector<RawTag>> kept; // handle -> kept overrides
    };
    std::vector<Source> sources{{"made dimensions",
                                 test::fixture_bytes("dimension_fill_overrides.dxf"),
                                 {{"100", {{69, "2"}, {70, "97"}}}, {"101", {{69, "1"}}}, {"102", {}}}}};
    const std::string sample = test::file_bytes(test::corpus_dir() / "sample_AC1032_ascii.dxf");
    if (!sample.empty())
        sources.push_back({"sample_AC1032_ascii.dxf", sample, {{"51F", {{288, "1"}}}, {"522", {{288, "1"}}}}});
    const bool reader = test::independent_reader_present();
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        auto d = read(source.bytes, "dimensions.dxf");
        ASSERT_TRUE(d) << d.error().display();
        for (const auto& [handle, kept] : source.kept) {
            const zendral_model::Dimension* dim = dimension_of(*d, handle.c_str());
            ASSERT_NE(dim, nullptr) << handle;
            EXPECT_EQ(dim->keptOverrides, kept) << handle;
        }
        if (source.kept.contains("100")) {
            EXPECT_EQ(dimension_of(*d, "100")->overrides.get(), json({{"textHeight", 2.5}}));
        }
        const std::vector<test::KeptSave> saves =
            test::saved_twice(*d, test::kept_save_ways(), "dimensions");
        for (const test::KeptSave& s : saves) {
            SCOPED_TRACE(s.way.name());
            for (const auto& [handle, kept] : source.kept) {
                const zendral_model::Dimension* was = dimension_of(*d, handle.c_str());
                const zendral_model::Dimension* back = dimension_of(s.opened, handle.c_str());
                ASSERT_NE(back, nullptr) << handle;
                EXPECT_EQ(back->keptOverrides, kept) << handle;
                EXPECT_EQ(back->overrides.get(), was->overrides.get()) << handle;
            }
        }
        if (!reader) continue;
        const test::KeptListing found =
            test::listed(groups_script(), source.bytes, saves, "dimensions");
        ASSERT_TRUE(found.original.is_object());
        const json original = found.original["dimension_overrides"];
        if (source.kept.contains("100")) {
            EXPECT_EQ(original["100"], json({{"dimtxt", 2.5}, {"dimtfill", 2}, {"dimtfillclr", 97}}));
            EXPECT_EQ(original["101"], json({{"dimtfill", 1}}));
        } else {
            EXPECT_EQ(original["51F"], json({{"dimupt", 1}}));
        }
        for (std::size_t k = 0; k < saves.size(); ++k) {
            SCOPED_TRACE(saves[k].file);
            if (!found.saves[k].is_object()) continue;
            EXPECT_EQ(found.saves[k]["dimension_overrides"], original);
        }
    }
}

} // namespace
} // namespace zendral_io
